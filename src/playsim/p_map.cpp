// Aiming. The trace through the map's geometry comes with the blockmap and
// the path traverser; until then the aim reports the actor placed in
// AimStandIn and records its question there.

#include "playsim/actor.h"
#include "playsim/standinlog.h"

FAimStandIn AimStandIn;
FLinkStandIn LinkStandIn;

void AActor::UnlinkFromWorld(FLinkContext *)
{
	LinkStandIn.Calls.Push({this, false, flags});
}

void AActor::LinkToWorld(FLinkContext *, bool, sector_t *)
{
	LinkStandIn.Calls.Push({this, true, flags});
}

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
