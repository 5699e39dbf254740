#pragma once
// The CD audio interface. This platform plays no CD audio: every query says
// no and every command does nothing.

bool CD_Init();
bool CD_Init(int device);
bool CD_InitID(unsigned int id, int guess);
bool CD_UnEject();
bool CD_Play(int track, bool looping);
bool CD_PlayCD(bool looping);
bool CD_Resume();
bool CD_CheckTrack(int track);
int CD_GetMode();
void CD_Close();
void CD_Eject();
void CD_Stop();
void CD_PlayNoWait(int track, bool looping);
void CD_PlayCDNoWait(bool looping);
void CD_Pause();
