// The 3D floors as the play simulation asks about them.

#include "mapspecials/p_3dfloors.h"

#include "maploader/r_defs.h"
#include "playsim/standinlog.h"

bool P_Has3DFloors(const sector_t *sector)
{
	return sector->e != nullptr && sector->e->XFloor.ffloors.Size() > 0;
}

void P_LineOpening_XFloors(FLineOpening &, AActor *, const line_t *, double, double, bool)
{
}

bool P_LineOpening_3dMidtex(AActor *, const line_t *, FLineOpening &, bool)
{
	return false;
}

double sector_t::NextHighestCeilingAt(double x, double y, double, double, int, sector_t **resultsec,
    F3DFloor **resultffloor)
{
	if (resultsec != nullptr)
		*resultsec = this;
	if (resultffloor != nullptr)
		*resultffloor = nullptr;
	return ceilingplane.ZatPoint(x, y);
}

double sector_t::NextLowestFloorAt(double x, double y, double, int, double, sector_t **resultsec, F3DFloor **resultffloor)
{
	if (resultsec != nullptr)
		*resultsec = this;
	if (resultffloor != nullptr)
		*resultffloor = nullptr;
	return floorplane.ZatPoint(x, y);
}

bool P_GetMidTexturePosition(const line_t *, int, double *, double *)
{
	return false;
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
