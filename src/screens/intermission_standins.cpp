// The least advance of an intermission: recorded.

#include "platform/d_event.h"
#include "playsim/standinlog.h"
#include "screens/intermission.h"

void F_AdvanceIntermission()
{
	StandInLog.Record("F_AdvanceIntermission");
}

bool F_Responder(event_t *ev)
{
	StandInLog.Record("F_Responder", int(ev->type));
	return false;
}
