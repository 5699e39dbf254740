#include "platform/i_cd.h"

bool CD_Init()
{
	return false;
}

bool CD_Init(int)
{
	return false;
}

bool CD_InitID(unsigned int, int)
{
	return false;
}

bool CD_UnEject()
{
	return false;
}

bool CD_Play(int, bool)
{
	return false;
}

bool CD_PlayCD(bool)
{
	return false;
}

bool CD_Resume()
{
	return false;
}

bool CD_CheckTrack(int)
{
	return false;
}

int CD_GetMode()
{
	return 0;
}

void CD_Close() {}
void CD_Eject() {}
void CD_Stop() {}
void CD_PlayNoWait(int, bool) {}
void CD_PlayCDNoWait(bool) {}
void CD_Pause() {}
