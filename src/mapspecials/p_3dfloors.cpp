// The 3D floors as the play simulation asks about them. Until they are
// built from their control lines no sector holds any; the floor and ceiling
// searches of a sector already honour those in its list, and follow the
// stacked linked portals into the sectors beyond.

#include "mapspecials/p_3dfloors.h"

#include <cfloat>
#include <cmath>

#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_sectors.h"
#include "playsim/p_map.h"
#include "playsim/standinlog.h"

int P_GetPlaneLight(sector_t *sector, const secplane_t *plane, bool underside)
{
	const TArray<lightlist_t> &lights = sector->e->XFloor.lightlist;
	const DVector2 &spot = sector->centerspot;
	double height = plane->ZatPoint(spot.X, spot.Y);
	if (underside)
		height -= 1. / 65536;
	// The bands run down from their planes, top first: the last one that
	// starts at or above the height holds it.
	int found = 0;
	for (unsigned i = 1; i < lights.Size(); i++)
	{
		if (lights[i].plane.ZatPoint(spot.X, spot.Y) >= height)
			found = int(i);
	}
	return found;
}

bool P_Has3DFloors(const sector_t *sector)
{
	return sector->e != nullptr && sector->e->XFloor.ffloors.Size() > 0;
}

void P_LineOpening_XFloors(FLineOpening &, AActor *, const line_t *, double, double, bool)
{
}

namespace
{


// Only a 3D floor that is there and stops actors is stood on or bumped
// into.
bool StopsActors(const F3DFloor *rover)
{
	return (rover->flags & (F3D_EXISTS | F3D_SOLID)) == (F3D_EXISTS | F3D_SOLID);
}

} // namespace

namespace
{

void StoreResult(sector_t **resultsec, sector_t *sec, F3DFloor **resultffloor, F3DFloor *rover)
{
	if (resultsec != nullptr)
		*resultsec = sec;
	if (resultffloor != nullptr)
		*resultffloor = rover;
}

} // namespace

double sector_t::NextHighestCeilingAt(double x, double y, double bottomz, double topz, int flags, sector_t **resultsec,
    F3DFloor **resultffloor)
{
	sector_t *sec = this;
	// Each portal must lie above the one before, so a loop of portals ends.
	double limit = -FLT_MAX;
	while (true)
	{
		const double c = sec->ceilingplane.ZatPoint(x, y);
		if (sec->e != nullptr)
		{
			for (unsigned i = sec->e->XFloor.ffloors.Size(); i-- > 0;)
			{
				F3DFloor *rover = sec->e->XFloor.ffloors[i];
				if (!StopsActors(rover))
					continue;
				const double b = rover->bottom.plane->ZatPoint(x, y);
				if (!(b < c))
					continue;
				// A floor whose middle is nearer the top of the range than
				// its bottom lies above it.
				const double m = b + (rover->top.plane->ZatPoint(x, y) - b) / 2;
				if (std::fabs(bottomz - m) > std::fabs(topz - m))
				{
					StoreResult(resultsec, sec, resultffloor, rover);
					return b;
				}
			}
		}
		if ((flags & FLOORCEIL_NOPORTALS) || sec->PortalBlocksMovement(sector_t::ceiling) ||
		    limit >= sec->GetPortalPlaneZ(sector_t::ceiling))
		{
			StoreResult(resultsec, sec, resultffloor, nullptr);
			return c;
		}
		const DVector2 shift = sec->GetPortalDisplacement(sector_t::ceiling);
		x += shift.X;
		y += shift.Y;
		limit = sec->GetPortalPlaneZ(sector_t::ceiling);
		sec = P_PointInSubsector(x, y)->sector;
	}
}

double sector_t::NextLowestFloorAt(double x, double y, double z, int flags, double steph, sector_t **resultsec,
    F3DFloor **resultffloor)
{
	sector_t *sec = this;
	double limit = FLT_MAX;
	while (true)
	{
		const double f = sec->floorplane.ZatPoint(x, y);
		if (sec->e != nullptr)
		{
			for (F3DFloor *rover : sec->e->XFloor.ffloors)
			{
				if (!StopsActors(rover))
					continue;
				const double t = rover->top.plane->ZatPoint(x, y);
				bool below;
				if (flags & FLOORCEIL_3DLIMIT)
					below = f < t && z >= t;
				else
					below = t > f && (z >= t || (rover->bottom.plane->ZatPoint(x, y) < z && t < z + steph));
				if (below)
				{
					StoreResult(resultsec, sec, resultffloor, rover);
					return t;
				}
			}
		}
		if ((flags & FLOORCEIL_NOPORTALS) || sec->PortalBlocksMovement(sector_t::floor) ||
		    sec->GetPortalPlaneZ(sector_t::floor) >= limit)
		{
			StoreResult(resultsec, sec, resultffloor, nullptr);
			return f;
		}
		const DVector2 shift = sec->GetPortalDisplacement(sector_t::floor);
		x += shift.X;
		y += shift.Y;
		limit = sec->GetPortalPlaneZ(sector_t::floor);
		sec = P_PointInSubsector(x, y)->sector;
	}
}

bool P_CheckFor3DFloorHit(AActor *mo, double z)
{
	StandInLog.Record("P_CheckFor3DFloorHit", mo, z);
	return false;
}

bool P_CheckFor3DCeilingHit(AActor *mo, double z)
{
	StandInLog.Record("P_CheckFor3DCeilingHit", mo, z);
	return false;
}

secplane_t P_FindFloorPlane(sector_t *sector, const DVector3 &)
{
	return sector->floorplane;
}

void P_Recalculate3DFloors(sector_t *sector)
{
	StandInLog.Record("P_Recalculate3DFloors", sector->sectornum);
}

void P_RecalculateAttached3DFloors(sector_t *sector)
{
	if (sector->e == nullptr)
		return;
	for (sector_t *attached : sector->e->XFloor.attached)
		P_Recalculate3DFloors(attached);
	P_RecalculateAttachedLights(sector);
}
