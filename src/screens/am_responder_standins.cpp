// The least automap input: recorded, nothing taken.

#include "platform/d_event.h"
#include "core/standinlog.h"
#include "screens/am_map.h"

bool AM_Responder(event_t *ev, bool lastchance)
{
	StandInRecord("AM_Responder", int(ev->type), lastchance);
	return false;
}
