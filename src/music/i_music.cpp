// Song objects' common operations, starting a song, music start-up and
// shutdown, and the music volume chain.

#include "music/i_music.h"

#include <csignal>
#include <cstdlib>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/stats.h"
#include "music/pseudo_devices.h"
#include "objects/dargs.h"
#include "platform/i_system.h"
#include "scripting/vm/vm.h"
#include "softsynths/timidity.h"
#include "softsynths/wildmidi_lib.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"
#include "sound/s_sound.h"
#include "sound/s_soundcore.h"

// Set only by MusInfo::Start when the song reached the playing state, and cleared by the song's
// destructor.
MusInfo *currSong;
// The factor applied at the moment; saved_relative_volume is the current song's own factor, and
// their ratio is the factor from scripts or testmusicvol.
float relative_volume = 1.f;
float saved_relative_volume = 1.f;
bool nomusic;

namespace
{
// Starts true, so a shutdown before I_InitMusic does nothing.
bool MusicDown = true;
bool MusicInitialized;
} // namespace

EXTERN_CVAR(Float, snd_mastervolume)

CUSTOM_CVAR(Float, snd_musicvolume, 0.5f, CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSTARTCALL)
{
	// A value out of range is only clamped here; the volume is applied in the branch for values
	// inside the range.
	if (self < 0.f)
	{
		self = 0.f;
	}
	else if (self > 1.f)
	{
		self = 1.f;
	}
	else
	{
		if (GSnd != nullptr)
		{
			// Example: a music volume of 0.5, a relative volume of 1.5 and a master volume of 1.0
			// give 0.75; a product above 1 is clamped to 1.
			float volume = self * relative_volume * snd_mastervolume;
			volume = volume < 0.f ? 0.f : volume > 1.f ? 1.f : volume;
			GSnd->SetMusicVolume(volume);
		}
		if (currSong != nullptr)
			currSong->MusicVolumeChanged();
		else
			S_RestartMusic();
	}
}

//===========================================================================
// MusInfo
//===========================================================================

MusInfo::~MusInfo()
{
	if (currSong == this)
		currSong = nullptr;
}

void MusInfo::Start(bool loop, float rel_vol, int subsong)
{
	if (nomusic)
		return;

	// A factor set by scripts or "testmusicvol" survives the change of song.
	if (rel_vol > 0.f)
	{
		// Example: relative 1.5 over saved 1.0 is a factor of 1.5; a new song volume of 0.8 makes
		// saved 0.8 and relative 1.2. A rel_vol of 0 or less keeps both values as they are.
		const float factor = relative_volume / saved_relative_volume;
		saved_relative_volume = rel_vol;
		relative_volume = factor * saved_relative_volume;
	}

	Stop();
	Play(loop, subsong);
	// Play sets Status; if the song did not start, no song counts as current.
	currSong = Status == STATE_Playing ? this : nullptr;
	// Applies the volume chain to the new song.
	snd_musicvolume.Callback();
}

int MusicOutputRate()
{
	// Falls back to 44100 when there is no sound back end.
	return GSnd != nullptr ? int(GSnd->GetOutputRate()) : 44100;
}

void MusInfo::MusicVolumeChanged()
{
}

void MusInfo::TimidityVolumeChanged()
{
}

bool MusInfo::IsMIDI() const
{
	return false;
}

bool MusInfo::SetPosition(unsigned int)
{
	return false;
}

bool MusInfo::SetSubsong(int)
{
	return false;
}

void MusInfo::Update()
{
}

FString MusInfo::GetStats()
{
	return "No stats available for this song";
}

MusInfo *MusInfo::GetOPLDumper(const char *)
{
	return nullptr;
}

MusInfo *MusInfo::GetWaveDumper(const char *, int)
{
	return nullptr;
}

void MusInfo::FluidSettingInt(const char *, int)
{
}

void MusInfo::FluidSettingNum(const char *, double)
{
}

void MusInfo::FluidSettingStr(const char *, const char *)
{
}

void MusInfo::WildMidiSetOption(int, int)
{
}

void MusInfo::GMEDepthChanged(float)
{
}

//===========================================================================
// Start-up and shutdown
//===========================================================================

void I_InitMusic()
{
	Timidity::LoadConfig();
	snd_musicvolume.Callback();
	// Checked again on each call; either switch turns music off.
	nomusic = Args != nullptr && (Args->CheckParm("-nomusic") != 0 || Args->CheckParm("-nosound") != 0);

	// The exit hook and the SIGCHLD handler are installed only once, however often music is
	// started up again.
	if (!MusicInitialized)
	{
		MusicInitialized = true;
		addterm(I_ShutdownMusicExit, "I_ShutdownMusicExit");
		signal(SIGCHLD, ChildSigHandler);
	}
	MusicDown = false;
}

void I_ShutdownMusic(bool onexit)
{
	if (MusicDown)
		return;
	MusicDown = true;
	if (currSong != nullptr)
		S_StopMusic(true);
	Timidity::FreeAll();
	// Timidity data is freed on every shutdown, WildMidi only when the program exits.
	if (onexit)
		WildMidi_Shutdown();
}

void I_ShutdownMusicExit()
{
	I_ShutdownMusic(true);
}

void I_UpdateMusic()
{
	if (currSong != nullptr)
		currSong->Update();
}

void I_SetMusicVolume(float factor)
{
	// The factor is clamped to 0–2 and scaled by the song's own volume: 2.5 with a saved volume of
	// 0.8 gives 1.6.
	factor = factor < 0.f ? 0.f : factor > 2.f ? 2.f : factor;
	relative_volume = factor * saved_relative_volume;
	snd_musicvolume.Callback();
}

CCMD(testmusicvol)
{
	if (argv.argc() > 1)
	{
		// Sets the relative volume directly and without clamping; Start keeps the resulting factor
		// across song changes.
		relative_volume = float(strtod(argv[1], nullptr));
		snd_musicvolume.Callback();
	}
	else
	{
		Printf("Current relative volume is %1.2f\n", relative_volume);
	}
}

namespace
{

class Stat_music : public FStat
{
public:
	Stat_music() : FStat("music") {}

	FString GetStats() override
	{
		return currSong != nullptr ? currSong->GetStats() : FString("No song playing");
	}
};

Stat_music StaticStat_music;

//===========================================================================
// Script natives
//===========================================================================

int DObject_SetMusicVolume(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	// Script native: its only parameter is the float factor, and it returns no values.
	I_SetMusicVolume(float(params[0].f));
	return 0;
}

VMNativeFunction *DObject_SetMusicVolume_VMPtr;
const AFuncDesc DObject_SetMusicVolume_Desc = {"DObject", "SetMusicVolume", DObject_SetMusicVolume,
	&DObject_SetMusicVolume_VMPtr};

} // namespace

AREG_RECORD(DObject_SetMusicVolume_Desc);
