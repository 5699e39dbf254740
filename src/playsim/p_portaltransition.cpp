// Carrying an actor through the linked portals of sector planes, and the
// sector actions of entering and leaving sectors.

#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"

namespace
{

// Whether the plane is a linked portal that lets actors pass.
bool Passes(const sector_t *sec, int plane)
{
	return !sec->PortalBlocksMovement(plane);
}

// The actor's own x, y as the group beyond the plane of sec sees them.
DVector2 Beyond(const AActor *actor, const sector_t *sec, int plane)
{
	return actor->pos.XY() + Displacements.OffsetBetween(actor->Sector->PortalGroup, sec->GetOppositePortalGroup(plane));
}

// The sector's action target, cleared when it is gone.
AActor *LiveActionTarget(sector_t *sec)
{
	AActor *target = sec->SecActTarget;
	if (target == nullptr && sec->SecActTarget.ForceGet() != nullptr)
		sec->SecActTarget = nullptr;
	return target;
}

} // namespace

DVector3 AActor::GetPortalTransition(double byoffset, sector_t **pSector)
{
	const double testz = pos.Z + byoffset;
	DVector3 newpos = pos;
	sector_t *sec = Sector;
	bool moved = false;
	// Each pass starts from the actor's own x, y, so a chain of portals is
	// crossed with the displacement to the last group reached.
	while (Passes(sec, sector_t::ceiling) && testz >= sec->GetPortalPlaneZ(sector_t::ceiling))
	{
		const DVector2 at = Beyond(this, sec, sector_t::ceiling);
		newpos = DVector3(at.X, at.Y, pos.Z);
		sec = P_PointInSubsector(at.X, at.Y)->sector;
		moved = true;
	}
	if (!moved)
	{
		while (Passes(sec, sector_t::floor) && testz < sec->GetPortalPlaneZ(sector_t::floor))
		{
			const DVector2 at = Beyond(this, sec, sector_t::floor);
			newpos = DVector3(at.X, at.Y, pos.Z);
			sec = P_PointInSubsector(at.X, at.Y)->sector;
		}
	}
	if (pSector != nullptr)
		*pSector = sec;
	return newpos;
}

void AActor::CheckPortalTransition(bool islinked)
{
	FLinkContext ctx;
	bool moved = false;
	auto cross = [&](int plane) {
		if (islinked && !moved)
			UnlinkFromWorld(&ctx);
		const DVector2 offset = Displacements.OffsetBetween(Sector->PortalGroup, Sector->GetOppositePortalGroup(plane));
		pos.X += offset.X;
		pos.Y += offset.Y;
		// The interpolation start moves along, so the view does not jump.
		Prev.X += offset.X;
		Prev.Y += offset.Y;
		Sector = P_PointInSubsector(pos.X, pos.Y)->sector;
		PrevPortalGroup = Sector->PortalGroup;
		moved = true;
	};
	while (Passes(Sector, sector_t::ceiling) && pos.Z >= Sector->GetPortalPlaneZ(sector_t::ceiling))
		cross(sector_t::ceiling);
	if (!moved)
	{
		// An actor standing on something above the plane does not fall
		// through it.
		while (Passes(Sector, sector_t::floor) && pos.Z < Sector->GetPortalPlaneZ(sector_t::floor) &&
		       floorz < Sector->GetPortalPlaneZ(sector_t::floor))
			cross(sector_t::floor);
	}
	if (islinked && moved)
		LinkToWorld(&ctx);
}

void AActor::CheckSectorTransition(sector_t *oldsec)
{
	if (oldsec == Sector)
		return;
	// Activation bits of sector actions.
	enum
	{
		SECSPAC_Enter = 1,
		SECSPAC_Exit = 2,
		SECSPAC_HitFloor = 4,
		SECSPAC_HitCeiling = 8,
		SECSPAC_HitFakeFloor = 0x400,
	};
	if (oldsec != nullptr && LiveActionTarget(oldsec) != nullptr)
		oldsec->TriggerSectorActions(this, SECSPAC_Exit);
	if (LiveActionTarget(Sector) != nullptr)
	{
		int act = SECSPAC_Enter;
		if (pos.Z <= Sector->floorplane.ZatPoint(pos.X, pos.Y))
			act |= SECSPAC_HitFloor;
		if (pos.Z + Height >= Sector->ceilingplane.ZatPoint(pos.X, pos.Y))
			act |= SECSPAC_HitCeiling;
		// The raw height sector counts, whether or not it is in effect.
		if (Sector->heightsec != nullptr && pos.Z == Sector->heightsec->floorplane.ZatPoint(pos.X, pos.Y))
			act |= SECSPAC_HitFakeFloor;
		Sector->TriggerSectorActions(this, act);
	}
	if (pos.Z == floorz)
		P_CheckFor3DFloorHit(this, pos.Z);
	if (pos.Z + Height == ceilingz)
		P_CheckFor3DCeilingHit(this, pos.Z + Height);
}
