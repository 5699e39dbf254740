// Sector operations of the map specials.

#include "mapspecials/p_sectors.h"

#include "maploader/r_defs.h"

FFloorClipStandIn FloorClipStandIn;

void sector_t::AdjustFloorClip() const
{
	FloorClipStandIn.Sectors.Push(this);
}
