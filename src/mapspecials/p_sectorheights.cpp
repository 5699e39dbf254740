// The lowest floor and the highest ceiling at a point, through the stacked
// linked portals above and below the sector.

#include <cfloat>

#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"

double sector_t::LowestFloorAt(const DVector2 &pos, sector_t **resultsec)
{
	sector_t *sec = this;
	DVector2 p = pos;
	// Each portal must lie below the one before, so a loop of portals ends.
	double limit = FLT_MAX;
	while (!sec->PortalBlocksMovement(sector_t::floor) && sec->GetPortalPlaneZ(sector_t::floor) < limit)
	{
		p += sec->GetPortalDisplacement(sector_t::floor);
		limit = sec->GetPortalPlaneZ(sector_t::floor);
		sec = P_PointInSubsector(p.X, p.Y)->sector;
	}
	if (resultsec != nullptr)
		*resultsec = sec;
	return sec->floorplane.ZatPoint(p.X, p.Y);
}

double sector_t::HighestCeilingAt(const DVector2 &pos, sector_t **resultsec)
{
	sector_t *sec = this;
	DVector2 p = pos;
	double limit = -FLT_MAX;
	while (!sec->PortalBlocksMovement(sector_t::ceiling) && sec->GetPortalPlaneZ(sector_t::ceiling) > limit)
	{
		p += sec->GetPortalDisplacement(sector_t::ceiling);
		limit = sec->GetPortalPlaneZ(sector_t::ceiling);
		sec = P_PointInSubsector(p.X, p.Y)->sector;
	}
	if (resultsec != nullptr)
		*resultsec = sec;
	return sec->ceilingplane.ZatPoint(p.X, p.Y);
}
