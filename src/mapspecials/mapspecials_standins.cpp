// The least versions of the thing specials' world queries.

#include "mapspecials/mapspecials_standins.h"

#include "mapspecials/p_teleport.h"
#include "mapspecials/p_things.h"
#include "objects/dobjtype.h"
#include "playsim/standinlog.h"

// Holds the answers the functions below return; callers set its fields to choose them.
FMapSpecialsStandIn MapSpecialsStandIn;

int P_Thing_CheckProximity(AActor *self, PClass *classname, double distance, int count, int flags, int ptr,
    bool counting)
{
	// Every argument is logged; the answer ignores them all and is Proximity, 0 unless a caller
	// changed it.
	StandInLog.Record("P_Thing_CheckProximity", self, classname, distance, count, flags, ptr, counting);
	return MapSpecialsStandIn.Proximity;
}

bool P_Thing_Warp(AActor *caller, AActor *reference, double xofs, double yofs, double zofs, DAngle angle, int flags,
    double heightoffset, double radiusoffset, DAngle pitch)
{
	StandInLog.Record("P_Thing_Warp", caller, reference, xofs, yofs, zofs, angle, flags, heightoffset, radiusoffset,
	    pitch);
	// Warped starts true, so a warp reports success unless it was set false.
	return MapSpecialsStandIn.Warped;
}

