// Pausing and resuming sound and music: for menus, the pause command and the
// window's focus.

#include "console/g_state.h"
#include "core/standinlog.h"
#include "gameflow/g_game.h"
#include "music/musinfo.h"
#include "scripting/vm/vm.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"

bool MusicIsPaused;

namespace
{

void PauseMusic()
{
	MusInfo *song = CurrentMusic.Song;
	if (song != nullptr && !MusicIsPaused)
	{
		song->Pause();
		MusicIsPaused = true;
	}
}

// Stopping a song leaves the flag set, so the next resume reaches whatever
// song is current then.
void ResumeMusic()
{
	MusInfo *song = CurrentMusic.Song;
	if (song != nullptr && MusicIsPaused)
	{
		song->Resume();
		MusicIsPaused = false;
	}
}

} // namespace

// Pauses and resumes are noted among the game's other calls in test builds,
// where the order of a tic's or a new game's steps is checked.
void S_PauseSound(bool notmusic, bool notsfx)
{
	StandInRecord("S_PauseSound", notmusic, notsfx);
	if (!notmusic)
		PauseMusic();
	if (!notsfx)
	{
		EffectsPaused = true;
		if (GSnd != nullptr)
			GSnd->SetSfxPaused(true, 0);
	}
}

void S_ResumeSound(bool notsfx)
{
	StandInRecord("S_ResumeSound", notsfx);
	ResumeMusic();
	if (!notsfx)
	{
		EffectsPaused = false;
		if (GSnd != nullptr)
			GSnd->SetSfxPaused(false, 0);
	}
}

void S_SetSoundPaused(int state)
{
	if (paused == 0)
	{
		if (state != 0)
		{
			ResumeMusic();
			if (GSnd != nullptr)
				GSnd->SetInactive(SoundRenderer::Audible);
		}
		else
		{
			PauseMusic();
			if (GSnd != nullptr)
			{
				// In a level the mixer halts and picks up where it was; on
				// the other screens it plays on unheard.
				const bool inlevel = gamestate == InLevel || gamestate == TitleLevel;
				GSnd->SetInactive(inlevel ? SoundRenderer::Halted : SoundRenderer::Silenced);
			}
		}
	}
	if (!netgame)
		pauseext = state == 0;
}

namespace
{

int DObject_S_PauseSound(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	S_PauseSound(VMReadInt(params, defaults, numparams, 0) != 0, VMReadInt(params, defaults, numparams, 1) != 0);
	return 0;
}

int DObject_S_ResumeSound(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	S_ResumeSound(VMReadInt(params, defaults, numparams, 0) != 0);
	return 0;
}

VMNativeFunction *DObject_S_PauseSound_VMPtr;
const AFuncDesc DObject_S_PauseSound_Desc = {"DObject", "S_PauseSound", DObject_S_PauseSound, &DObject_S_PauseSound_VMPtr};
VMNativeFunction *DObject_S_ResumeSound_VMPtr;
const AFuncDesc DObject_S_ResumeSound_Desc = {"DObject", "S_ResumeSound", DObject_S_ResumeSound, &DObject_S_ResumeSound_VMPtr};

} // namespace

AREG_RECORD(DObject_S_PauseSound_Desc);
AREG_RECORD(DObject_S_ResumeSound_Desc);
