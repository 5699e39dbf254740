// Until thing specials run, activating one records the call and runs
// nothing.

#include "playsim/p_thingspecial.h"

#include "playsim/standinlog.h"

bool ThingSpecialStandInActivates = false;

bool P_ActivateThingSpecial(AActor *thing, AActor *trigger, bool death)
{
	StandInLog.Record("P_ActivateThingSpecial", thing, trigger, death);
	return ThingSpecialStandInActivates;
}
