#pragma once
// Music start-up and shutdown, the per-frame update and the music volume.

#include "console/c_cvars.h"
#include "music/musinfo.h"

void I_InitMusic();
void I_ShutdownMusic(bool onexit = false);
// I_ShutdownMusic(true), the exit function music start-up registers.
void I_ShutdownMusicExit();
// Update() of the current song, once per frame.
void I_UpdateMusic();
// The rate songs render at: the sound back end's output rate, or 44,100 Hz
// when there is no back end (such a song gets no stream and stays silent).
int MusicOutputRate();

EXTERN_CVAR(Float, snd_musicvolume)

// Sets the relative volume to factor (clamped to 0..2) times the factor of
// the current song, and applies the music volume; the dialogue code and
// scripts call it.
void I_SetMusicVolume(float factor);

