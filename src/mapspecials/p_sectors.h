#pragma once
// Sector and side operations of the map specials beyond the records' own.

#include "core/tarray.h"

class FSerializer;
struct sector_t;
struct secspecial_t;

// Aligns the plane (0 floor, 1 ceiling) of the sector on that side of the
// line to the line; false when the line has no sector there.
bool P_AlignFlat(int linenum, int side, int fc);
// Replaces a texture everywhere in the level; the flags keep parts: 1
// lower, 2 middle and 4 upper walls, 8 floors, 16 ceilings.
void P_ReplaceTextures(const char *fromname, const char *toname, int flags);
// The savegame form of a damage special, as an object under key.
FSerializer &Serialize(FSerializer &arc, const char *key, secspecial_t &spec, secspecial_t *def);
