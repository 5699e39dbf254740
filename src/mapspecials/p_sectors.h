#pragma once
// Sector operations of the map specials that have no real body yet.

#include "core/tarray.h"

struct sector_t;

// No actor's feet are clipped by its floor's terrain yet: the sectors whose
// AdjustFloorClip was called are recorded here in order.
struct FFloorClipStandIn
{
	TArray<const sector_t *> Sectors;
};
extern FFloorClipStandIn FloorClipStandIn;
