// What later parts of the status bars fill in: the SBARINFO scripts and the
// alternative HUD. Until they exist there is nothing to read, and the
// alternative HUD draws nothing and shows no clock or latency line.

#include "core/calltrace.h"
#include "statusbar/sbar.h"

CVAR(Bool, hud_althud, false, CVF_ARCHIVE)

void SBarInfo::Load()
{
}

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
