#include "platform/d_eventqueue.h"

event_t events[MAXEVENTS];
int eventhead;
int eventtail;

// Mouse motion is queued as it comes: turning it into view angles at once
// needs the game's view, which the game flow supplies later.
void D_PostEvent(const event_t *ev)
{
	// A burst of device changes needs handling once.
	if (ev->type == EV_DeviceChange && events[eventhead].type == EV_DeviceChange)
		return;
	events[eventhead] = *ev;
	eventhead = (eventhead + 1) & (MAXEVENTS - 1);
}
