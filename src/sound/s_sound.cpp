// Pausing the sound core with the window and the game.

#include "sound/s_sound.h"

#include "core/standinlog.h"
#include "sound/s_channel.h"

int SoundPausedState = 1;

void S_SetSoundPaused(int state)
{
	SoundPausedState = state;
}

void S_PauseSound(bool sfxOnly, bool pausableOnly)
{
	StandInRecord("S_PauseSound", sfxOnly, pausableOnly);
}

void S_ResumeSound(bool pausableOnly)
{
	StandInRecord("S_ResumeSound", pausableOnly);
}
