#pragma once
// The two single-plane constructors of the slope things. The level-wide
// steps (P_SetSlopes, P_SpawnSlopeMakers, P_CopySlopes) are declared with
// level setup.

#include "core/vectors.h"
#include "maploader/r_defs.h"

// The plane through pos tilted by the two angles, in whole degrees: the z
// angle from the horizontal (clamped to 1 ... 179; a ceiling adds 180), the
// xy angle the direction it faces.
void P_SetSlope(secplane_t *plane, bool setCeil, int xyangi, int zangi, const DVector3 &pos);
// The floor (which 0) or ceiling (1) of sec through pos and the first line
// of sec whose first argument is lineid, at the plane's own height there.
void P_VavoomSlope(sector_t *sec, int lineid, const DVector3 &pos, int which);
