#pragma once
// Starting and stopping music playback. No song plays yet: the calls are
// noted in CallTrace.

#include "console/c_cvars.h"

void I_InitMusic();
void I_ShutdownMusic(bool onexit = false);

EXTERN_CVAR(Float, snd_musicvolume)
