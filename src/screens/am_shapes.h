#pragma once
// The automap's line shapes: the player arrows and the key shapes, read from
// the lumps GAMEINFO names.

#include "core/tarray.h"

// A point on the map, in map units.
struct mpoint_t
{
	double x, y;
};

struct mline_t
{
	mpoint_t a, b;
};

extern TArray<mline_t> MapArrow;
extern TArray<mline_t> CheatMapArrow;
extern TArray<mline_t> EasyKey;
extern TArray<mline_t> CheatKey;

// Appends the lines of the shape lump name; a name that finds no lump adds
// nothing.
void AM_ParseArrow(TArray<mline_t> &arrow, const char *name);
// Empties the four shapes and reads them from the lumps GAMEINFO names.
void AM_LoadShapes();
