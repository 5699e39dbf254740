// The lowest floor and the highest ceiling at a point. Until sector portals
// are stacked, they are the sector's own planes.

#include "maploader/r_defs.h"

double sector_t::LowestFloorAt(const DVector2 &pos, sector_t **resultsec)
{
	if (resultsec != nullptr)
		*resultsec = this;
	return floorplane.ZatPoint(pos.X, pos.Y);
}

double sector_t::HighestCeilingAt(const DVector2 &pos, sector_t **resultsec)
{
	if (resultsec != nullptr)
		*resultsec = this;
	return ceilingplane.ZatPoint(pos.X, pos.Y);
}
