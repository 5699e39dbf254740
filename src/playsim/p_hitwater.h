#pragma once
// The splash of an actor meeting a liquid surface.

#include "core/vectors.h"

class AActor;
struct sector_t;

// The terrain splash of the sector's floor at pos for thing; true when the
// terrain there is liquid. checkabove: no splash for a surface above the
// thing's middle; alert: a player's splash wakes monsters; force: splash
// whatever the thing's speed.
bool P_HitWater(AActor *thing, sector_t *sec, const DVector3 &pos, bool checkabove = false, bool alert = true,
    bool force = false);
