#pragma once
// The BSP walk of one pass: clearing the solid column ranges and the draw
// segments, walking the tree from a node, and the height-transferred view
// of a sector.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/vectors.h"

struct sector_t;
struct seg_t;
struct subsector_t;

// The current seg projected to the screen.
struct FWallCoords
{
	// View-space ends: x lateral, y depth times the focal tangent.
	TVector2<float> left, right;
	// Depths of the visible ends after clipping to the view.
	float leftDepth, rightDepth;
	// First screen column and end column (exclusive).
	int16_t firstColumn, endColumn;
};

// Texture coordinate over depth and inverse depth at the view's centre
// column, and their change per screen column.
struct FWallTmapVals
{
	float UOverZOrigin, UOverZStep;
	float InvZOrigin, InvZStep;
};

extern FWallCoords WallC;
extern FWallTmapVals WallT;

// The seg being offered to the wall code and the sectors as the renderer
// sees them, with their plane heights at the seg's two vertices.
extern seg_t *curline;
extern sector_t *frontsector;
extern sector_t *backsector;
extern double rw_frontcz1, rw_frontcz2, rw_frontfz1, rw_frontfz2;
extern double rw_backcz1, rw_backcz2, rw_backfz1, rw_backfz2;
// An upper (lower) part exists and wallupper (walllower) was filled.
extern bool rw_havehigh, rw_havelow;
extern bool rw_mustmarkfloor, rw_mustmarkceiling;
// The wall code has prepared the current seg.
extern bool rw_prepped;
extern int doorclosed;
// Row codes of the front ceiling and floor (see R_CreateWallSegmentY).
extern int rw_ceilstat, rw_floorstat;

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
