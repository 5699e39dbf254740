// Sector operations of the map specials.

#include "mapspecials/p_sectors.h"

#include "maploader/r_defs.h"

FFloorClipStandIn FloorClipStandIn;

void sector_t::AdjustFloorClip() const
{
	FloorClipStandIn.Sectors.Push(this);
}

// Until the height-transfer specials can switch themselves off, the sector's
// control sector is always in effect.
sector_t *sector_t::GetHeightSec() const
{
	return heightsec;
}

int sector_t::GetTerrain(int pos) const
{
	return terrainnum[pos];
}
