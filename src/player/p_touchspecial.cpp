// Until touching an item picks it up, the touch records its call.

#include "player/p_touchspecial.h"

#include "playsim/standinlog.h"

void P_TouchSpecialThing(AActor *special, AActor *toucher)
{
	StandInLog.Record("P_TouchSpecialThing", special, toucher);
}
