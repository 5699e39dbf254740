// Aiming. The trace through the map's geometry comes with the aiming code;
// until then the aim reports the actor placed in AimStandIn and records its
// question there.

#include "playsim/p_map.h"

#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/standinlog.h"

FAimStandIn AimStandIn;

DAngle P_AimLineAttack(AActor *t1, DAngle angle, double distance, FTranslatedLineTarget *pLineTarget, DAngle vrange,
    int flags, AActor *target, AActor *)
{
	StandInLog.Record("P_AimLineAttack", t1, angle, distance, vrange, flags, target);
	AimStandIn.Source = t1;
	AimStandIn.Angle = angle;
	AimStandIn.Distance = distance;
	AimStandIn.VRange = vrange;
	AimStandIn.Flags = flags;
	if (pLineTarget != nullptr)
	{
		*pLineTarget = FTranslatedLineTarget();
		pLineTarget->linetarget = AimStandIn.Target;
		pLineTarget->sourceAngle = pLineTarget->attackAngle = angle;
	}
	return AimStandIn.Pitch;
}
