// The 3D floors as the play simulation asks about them. Until they are
// built from their control lines no sector holds any; the floor and ceiling
// searches of a sector already honour those in its list.

#include "mapspecials/p_3dfloors.h"

#include <cmath>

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

// Portals are not followed yet: the search ends in this sector.
double sector_t::NextHighestCeilingAt(double x, double y, double bottomz, double topz, int, sector_t **resultsec,
    F3DFloor **resultffloor)
{
	const double c = ceilingplane.ZatPoint(x, y);
	if (e != nullptr)
	{
		for (unsigned i = e->XFloor.ffloors.Size(); i-- > 0;)
		{
			F3DFloor *rover = e->XFloor.ffloors[i];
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
				if (resultsec != nullptr)
					*resultsec = this;
				if (resultffloor != nullptr)
					*resultffloor = rover;
				return b;
			}
		}
	}
	if (resultsec != nullptr)
		*resultsec = this;
	if (resultffloor != nullptr)
		*resultffloor = nullptr;
	return c;
}

// Portals are not followed yet: the search ends in this sector.
double sector_t::NextLowestFloorAt(double x, double y, double z, int flags, double steph, sector_t **resultsec,
    F3DFloor **resultffloor)
{
	const double f = floorplane.ZatPoint(x, y);
	if (e != nullptr)
	{
		for (F3DFloor *rover : e->XFloor.ffloors)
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
				if (resultsec != nullptr)
					*resultsec = this;
				if (resultffloor != nullptr)
					*resultffloor = rover;
				return t;
			}
		}
	}
	if (resultsec != nullptr)
		*resultsec = this;
	if (resultffloor != nullptr)
		*resultffloor = nullptr;
	return f;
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
