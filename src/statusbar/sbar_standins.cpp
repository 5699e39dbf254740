// What a later part of the status bars fills in: the alternative HUD. Until
// it exists it draws nothing and shows no clock or latency line.

#include "core/calltrace.h"
#include "statusbar/sbar.h"

CVAR(Bool, hud_althud, false, CVF_ARCHIVE)

void HUD_InitHud()
{
}

void DrawHUD()
{
	CallTrace.Note("DrawHUD");
}

bool ST_IsTimeVisible()
{
	return false;
}

bool ST_IsLatencyVisible()
{
	return false;
}
