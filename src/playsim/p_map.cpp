// Aiming and the floor and ceiling search. The trace through the map's
// geometry comes with the path traverser; until then the aim reports the
// actor placed in AimStandIn and records its question there.

#include "playsim/p_map.h"

#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/standinlog.h"

FAimStandIn AimStandIn;

void P_FindFloorCeiling(AActor *actor, int)
{
	sector_t *sector = P_PointInSubsector(actor->pos.X, actor->pos.Y)->sector;
	actor->floorz = actor->dropoffz = sector->floorplane.ZatPoint(actor->pos.X, actor->pos.Y);
	actor->ceilingz = sector->ceilingplane.ZatPoint(actor->pos.X, actor->pos.Y);
	actor->floorpic = sector->GetTexture(sector_t::floor);
	actor->ceilingpic = sector->GetTexture(sector_t::ceiling);
	// A sector without a terrain of its own leaves it to the floor's texture,
	// which a negative value asks for.
	actor->floorterrain = sector->terrainnum[sector_t::floor];
	actor->floorsector = actor->ceilingsector = sector;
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
