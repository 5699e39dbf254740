#pragma once
// The BSP walk of one pass: clearing the solid column ranges and the draw
// segments, walking the tree from a node, and the height-transferred view
// of a sector.

#include <cstdint>

#include "console/c_cvars.h"

struct sector_t;
struct subsector_t;

// The outermost subsector being walked; null between subsectors.
extern subsector_t *InSubsector;
// A door into deep water was found during this render.
extern bool r_fakingunderwater;
// Walls, floors and ceilings in flat colours.
EXTERN_CVAR(Bool, r_drawflat)

// Columns left .. right - 1 are open again.
void R_ClearClipSegs(int16_t left, int16_t right);
void R_ClearDrawSegs();
// Walks the tree from node; null is a level without nodes (its first
// subsector).
void R_RenderBSPNode(void *node);
// The sector as seen from the view, with its height-transfer control
// sector's planes; the two light pointers may be null.
sector_t *R_FakeFlat(sector_t *sec, sector_t *tempsec, int *floorlightlevel, int *ceilinglightlevel, bool back);
