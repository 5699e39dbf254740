/*
 * No wipe ever starts, and advancing one reports it already finished.
 */
#include "platform/f_wipe.h"

bool wipe_StartScreen(int)
{
	return false;
}

void wipe_EndScreen()
{
}

bool wipe_ScreenWipe(int)
{
	return true;
}

void wipe_Cleanup()
{
}
