// Until wall decals are drawn, making one records what would be made and
// makes nothing.

#include "combat/a_decals.h"

#include <cstdint>

#include "maploader/r_defs.h"
#include "playsim/standinlog.h"

namespace
{

// 0xAARRGGBB, the colour as a decal definition writes it.
int ColorValue(PalEntry color)
{
	return int((uint32_t(color.a) << 24) | (uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | color.b);
}

int SideIndex(const side_t *wall)
{
	return wall != nullptr ? wall->Index : -1;
}

} // namespace

DImpactDecal *DImpactDecal::StaticCreate(const FDecalBase *generator, const DVector3 &pos, side_t *wall,
    F3DFloor *ffloor, PalEntry color)
{
	// A generator is still the index of its name until the decal library
	// resolves it.
	StandInLog.Record("DImpactDecal::StaticCreate", int(reinterpret_cast<uintptr_t>(generator)), pos,
	    SideIndex(wall), ffloor != nullptr, ColorValue(color));
	return nullptr;
}

DImpactDecal *DImpactDecal::StaticCreate(const char *name, const DVector3 &pos, side_t *wall, F3DFloor *ffloor,
    PalEntry color)
{
	StandInLog.Record("DImpactDecal::StaticCreate", name, pos, SideIndex(wall), ffloor != nullptr,
	    ColorValue(color));
	return nullptr;
}
