#pragma once
// Starting and stopping music playback. No song plays yet: the calls are
// noted in CallTrace.

#include "console/c_cvars.h"

void I_InitMusic();
void I_ShutdownMusic(bool onexit = false);

EXTERN_CVAR(Float, snd_musicvolume)

// Scales the music volume by factor (0 to 1), as dialogue voices do. No song
// plays yet: the factor is kept in I_MusicVolumeFactor.
void I_SetMusicVolume(float factor);
extern float I_MusicVolumeFactor;

// The current song's own per-frame work (streaming songs refill, finished
// ones stop). No song plays yet: the call is noted in CallTrace.
void I_UpdateMusic();
