#include "screens/wi_stuff.h"

#include "core/calltrace.h"
#include "playsim/standinlog.h"

// The statistics screen has no pictures or script yet.
void WI_Drawer()
{
	CallTrace.Note("WI_Drawer");
}

void WI_Ticker()
{
	StandInLog.Record("WI_Ticker");
}
