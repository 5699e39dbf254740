#pragma once
// Collision between a moving actor and one actor near the spot it tries.

#include "playsim/p_blockiterators.h"

struct FCheckPosition;

// Whether cres.thing lets tm.thing stand at the tested spot; the touching,
// pickups, missile hits, rips, pushes, bumps and slams happen here.
bool PIT_CheckThing(FMultiBlockThingsIterator &it, FMultiBlockThingsIterator::CheckResult &cres,
    const FBoundingBox &box, FCheckPosition &tm);
