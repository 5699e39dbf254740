#pragma once
// The vertical gap at a two-sided line: what a position check, a move or an
// aim may pass through there.

#include "core/vectors.h"
#include "maploader/r_defs.h"
#include "textures/textures.h"

class AActor;

// The heights an open floor or ceiling portal gives: the largest
// single-precision float, so that no real plane reaches them.
constexpr double LINEOPEN_MAX = 3.4028234663852886e38;
constexpr double LINEOPEN_MIN = -LINEOPEN_MAX;

// Every field has a defined value: a one-sided line writes only range, and
// an opening past an open floor portal may leave lowestfloor alone.
struct FLineOpening
{
	double top = 0;
	double bottom = 0;
	double range = 0;
	double lowestfloor = 0;
	sector_t *bottomsector = nullptr;
	sector_t *topsector = nullptr;
	FTextureID ceilingpic;
	FTextureID floorpic;
	secplane_t frontfloorplane;
	secplane_t backfloorplane;
	int floorterrain = -1;
	bool touchmidtex = false;
	bool abovemidtex = false;
};

// The opening at pos; ref decides between two sloped floors of one height.
// The FLOORCEIL_ flags choose what counts.
void P_LineOpening(FLineOpening &open, AActor *thing, const line_t *linedef, const DVector2 &xy,
    const DVector2 *ref = nullptr, int flags = 0);

// Where to measure the opening for an actor at pos: pos itself between flat
// sectors without portals, else the nearest point of the line.
DVector2 LineOpeningRefPoint(const line_t *ld, const DVector2 &pos);
