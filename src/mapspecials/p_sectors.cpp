// Sector operations of the map specials.

#include "mapspecials/p_sectors.h"

#include "maploader/r_defs.h"
#include "video/v_colormaps.h"

FFloorClipStandIn FloorClipStandIn;

void sector_t::AdjustFloorClip() const
{
	FloorClipStandIn.Sectors.Push(this);
}

// Sectors share one colormap per combination of light, fade and
// desaturation. No 3D floor carries a light of its own yet, so there are no
// attached lights to recompute.
void sector_t::SetColor(int r, int g, int b, int desat)
{
	const uint32_t light = uint32_t(r << 16 | g << 8 | b) & 0xFFFFFF;
	const PalEntry fade = ColorMap != nullptr ? ColorMap->FadeColor : NormalLight.FadeColor;
	ColorMap = GetSpecialLights(MakePalEntry(light), fade, desat);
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
