// The least advance of an intermission: recorded.

#include "platform/d_event.h"
#include "core/standinlog.h"
#include "screens/intermission.h"

void F_AdvanceIntermission()
{
	StandInRecord("F_AdvanceIntermission");
}

bool F_Responder(event_t *ev)
{
	StandInRecord("F_Responder", int(ev->type));
	return false;
}
