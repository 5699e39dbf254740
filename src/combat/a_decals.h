#pragma once
// Decals that hits leave on walls.

#include "core/vectors.h"
#include "video/palentry.h"

class FDecalBase;
struct side_t;
struct F3DFloor;

class DImpactDecal
{
public:
	// A decal from the generator (an actor's decal generator), or the decal
	// of that name, on the wall side at pos, on the 3D floor when given;
	// coloured by color unless it is 0. Null when no decal was made.
	static DImpactDecal *StaticCreate(const FDecalBase *generator, const DVector3 &pos, side_t *wall,
	    F3DFloor *ffloor, PalEntry color = PalEntry{});
	static DImpactDecal *StaticCreate(const char *name, const DVector3 &pos, side_t *wall, F3DFloor *ffloor,
	    PalEntry color = PalEntry{});
};
