// Choosing the back end at start-up, its console variables and commands, and
// its statistics page.

#include "sound/i_sound.h"

#include <strings.h>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "core/stats.h"
#include "music/i_music.h"
#include "objects/dargs.h"
#include "platform/d_runstate.h"
#include "sound/mixer/mixer_renderer.h"
#include "sound/i_soundnull.h"
#include "sound/s_sound.h"
#include "sound/s_soundcore.h"

SoundRenderer *GSnd;
bool nosound;
bool nosfx;

CVAR(String, snd_backend, "fmod", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, snd_samplerate, 0, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, snd_buffersize, 0, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, snd_output, "default", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, snd_pitched, false, CVF_ARCHIVE)
CVAR(String, snd_aldevice, "Default", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, snd_efx, true, CVF_ARCHIVE | CVF_GLOBAL)

EXTERN_CVAR(Float, snd_mastervolume)

CUSTOM_CVAR(Float, snd_sfxvolume, 1.f, CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSTARTCALL)
{
	// Out-of-range values are clamped, and nothing reaches the back end in that call. An in-range
	// value goes to the back end scaled by the master volume, e.g. 0.5 with master 0.8 gives 0.4.
	// The silent back end and a missing one get nothing.
	if (self < 0.f)
		self = 0.f;
	else if (self > 1.f)
		self = 1.f;
	else if (GSnd != nullptr && !GSnd->IsNull())
		GSnd->SetSfxVolume(self * snd_mastervolume);
}

CUSTOM_CVAR(Float, snd_mastervolume, 1.f, CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSTARTCALL)
{
	if (self < 0.f)
		self = 0.f;
	else if (self > 1.f)
		self = 1.f;
	else
	{
		// The master volume is never sent directly: rerunning both volume callbacks makes each one
		// recompute its own product with the new master.
		snd_sfxvolume.Callback();
		snd_musicvolume.Callback();
	}
}

// Unloads the samples of every sound of the table.
static void SoundUnloadAll()
{
	for (unsigned i = 0; i < S_sfx.Size(); i++)
		S_UnloadSound(&S_sfx[i]);
}

void I_InitSound()
{
	nosound = Args != nullptr && Args->CheckParm("-nosound") != 0;
	nosfx = Args != nullptr && Args->CheckParm("-nosfx") != 0;
	GSnd = nullptr;

	// Batch runs and -nosound take the silent back end at once. Music still starts, but the sfx
	// volume callback at the end is not run.
	if (nosound || batchrun)
	{
		GSnd = new NullSoundRenderer;
		I_InitMusic();
		return;
	}

	if (strcasecmp(snd_backend, "null") == 0)
	{
		GSnd = new NullSoundRenderer;
	}
	else if (strcasecmp(snd_backend, "fmod") == 0)
	{
		GSnd = new MixerSoundRenderer;
	}
	else if (strcasecmp(snd_backend, "openal") == 0)
	{
		// The openal name is served by the mixer back end. snd_backend is rewritten, so the next
		// start picks the mixer directly.
		Printf("\034GOpenAL Sound init failed. Trying FMod Ex.\n");
		SoundUnloadAll();
		delete GSnd;
		GSnd = new MixerSoundRenderer;
		snd_backend = "fmod";
	}
	else
	{
		// An unknown name leaves GSnd null, so the check below installs the silent back end.
		// snd_backend becomes "null" for later starts.
		Printf("\034G%s: Unknown sound system specified\n", static_cast<const char *>(snd_backend));
		snd_backend = "null";
	}
	// A back end that fails its own check is replaced by the silent one after the samples are
	// unloaded, so no sample outlives the back end that loaded it.
	if (GSnd == nullptr || !GSnd->IsValid())
	{
		SoundUnloadAll();
		delete GSnd;
		GSnd = new NullSoundRenderer;
		Printf("\034GSound init failed. Using nosound.\n");
	}
	I_InitMusic();
	// Hands the stored sfx volume, times the master, to the back end just chosen.
	snd_sfxvolume.Callback();
}

void I_CloseSound()
{
	SoundUnloadAll();
	delete GSnd;
	GSnd = nullptr;
}

void I_ShutdownSound()
{
	if (GSnd == nullptr)
		return;
	// Channels are stopped while the back end still exists, because I_CloseSound deletes it.
	S_StopAllChannels();
	I_CloseSound();
}

bool IsFModExPresent()
{
	return true;
}

bool IsOpenALPresent()
{
	return false;
}

void I_BuildALDeviceList(TArray<FString> &names)
{
	names.Clear();
	names.Push("Default");
}

CCMD(snd_status)
{
	if (GSnd != nullptr)
		GSnd->PrintStatus();
}

CCMD(snd_listdrivers)
{
	if (GSnd != nullptr)
		GSnd->PrintDriversList();
}

// Order matters: music and channels are taken off the old back end, and samples are unloaded while
// it still exists. The new back end then gets the music back, then the evicted channels.
CCMD(snd_reset)
{
	I_ShutdownMusic(false);
	S_EvictAllChannels();
	SoundUnloadAll();
	delete GSnd;
	GSnd = nullptr;
	I_InitSound();
	S_RestartMusic();
	S_RestoreEvictedChannels();
}

class Stat_sound : public FStat
{
public:
	Stat_sound() : FStat("sound") {}

	FString GetStats() override
	{
		// With no back end, as between the steps of a reset, the page is empty text.
		return GSnd != nullptr ? GSnd->GatherStats() : FString();
	}
};

static Stat_sound StaticStat_sound;
