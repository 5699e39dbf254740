// Music playback's start and stop. No song plays yet, so there is nothing
// to start, stop or make louder; the calls are noted.

#include "music/i_music.h"

#include "core/calltrace.h"

CUSTOM_CVAR(Float, snd_musicvolume, 0.5f, CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSTARTCALL)
{
	CallTrace.Note("snd_musicvolume");
}

float I_MusicVolumeFactor = 1.f;

void I_SetMusicVolume(float factor)
{
	I_MusicVolumeFactor = factor;
}

void I_InitMusic()
{
	CallTrace.Note("I_InitMusic");
}

void I_ShutdownMusic(bool onexit)
{
	CallTrace.Note("I_ShutdownMusic %d", int(onexit));
}
