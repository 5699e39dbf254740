#include "screens/wi_stuff.h"

#include "core/calltrace.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "core/standinlog.h"

// The statistics screen has no pictures or script yet.
void WI_Drawer()
{
	CallTrace.Note("WI_Drawer");
}

void WI_Ticker()
{
	StandInRecord("WI_Ticker");
}

void WI_Start(wbstartstruct_t *wbstartstruct)
{
	StandInRecord("WI_Start", wbstartstruct->current.GetChars(), wbstartstruct->next.GetChars());
	G_WorldDone();
}
