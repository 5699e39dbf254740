// The least versions of the thing specials' world queries.

#include "mapspecials/mapspecials_standins.h"

#include "mapspecials/p_things.h"
#include "objects/dobjtype.h"
#include "playsim/standinlog.h"

FMapSpecialsStandIn MapSpecialsStandIn;

int P_Thing_CheckProximity(AActor *self, PClass *classname, double distance, int count, int flags, int ptr,
    bool counting)
{
	StandInLog.Record("P_Thing_CheckProximity", self, classname, distance, count, flags, ptr, counting);
	return MapSpecialsStandIn.Proximity;
}
