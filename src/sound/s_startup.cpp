// Starting and shutting down the sound core.

#include "platform/i_system.h"
#include "resourcefiles/w_wad.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"
#include "sound/s_channel.h"
#include "sound/s_playlist.h"
#include "sound/s_sound.h"

namespace
{

void FreeSoundCurve()
{
	delete[] S_SoundCurve; // owned here: loaded by S_Init
	S_SoundCurve = nullptr;
	S_SoundCurveSize = 0;
}

void LoadSoundCurve()
{
	FreeSoundCurve();
	const int lump = Wads.CheckNumForName("SNDCURVE", NAMESPACE_GLOBAL);
	if (lump < 0)
		return;
	const int size = Wads.LumpLength(lump);
	if (size <= 0)
		return;
	S_SoundCurve = new uint8_t[size];
	Wads.ReadLump(lump, S_SoundCurve);
	S_SoundCurveSize = size;
}

} // namespace

void S_Init()
{
	static bool registered;
	if (!registered)
	{
		registered = true;
		addterm(S_Shutdown, "S_Shutdown");
	}
	LoadSoundCurve();
	while (Channels != nullptr)
		S_ReturnChannel(Channels);
	MusicIsPaused = false;
}

void S_Shutdown()
{
	FSoundChan *next;
	for (FSoundChan *chan = Channels; chan != nullptr; chan = next)
	{
		next = chan->NextChan;
		if (chan->SysChannel != nullptr && GSnd != nullptr)
		{
			if (!(chan->ChanFlags & SCF_EVICTED))
				chan->ChanFlags |= SCF_FORGET;
			GSnd->StopChannel(chan);
		}
		else
		{
			S_ReturnChannel(chan);
		}
	}
	// The back end hands the ends of what it stopped back here, so those
	// records are free before the free list goes.
	if (GSnd != nullptr)
		GSnd->UpdateSounds();
	while (FreeChannels != nullptr)
	{
		FSoundChan *chan = FreeChannels;
		S_UnlinkChannel(chan);
		delete chan; // made by S_GetChannel
	}
	FreeSoundCurve();
	S_DeletePlayList();
	S_StopMusic(true);
	CurrentMusic.Name = "";
	PreviousMusic = "";
}
