#pragma once
// The BSP walk of one pass: the level from the nearest subsector to the
// farthest, the projection of each seg, the list of screen columns already
// closed by solid walls, and the height-transferred view of a sector.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/vectors.h"
#include "swrenderer/scene/r_main.h"

struct line_t;
struct sector_t;
struct seg_t;
struct subsector_t;

// Columns first .. last - 1 are covered by solid walls.
struct cliprange_t
{
	int16_t first;
	int16_t last;
};

// Ranges of single columns with single gaps between them fill at most half
// the widest screen, plus the two sentinels.
constexpr int MAXSOLIDRANGES = MAXWIDTH / 2 + 2;
// Ordered by column and not overlapping; the sentinels {-32767, left} and
// {right, 32767} stop every search inside the array.
extern cliprange_t SolidRanges[MAXSOLIDRANGES];
// One past the last range in use.
extern cliprange_t *SolidRangesEnd;

// A wall projected into view space and onto the screen's columns.
struct FWallCoords
{
	// x: lateral position, y: depth scaled by the focal tangent.
	TVector2<float> left;
	TVector2<float> right;
	// Depth of the visible ends after clipping to the view.
	float leftDepth;
	float rightDepth;
	// First screen column and end column (exclusive).
	int16_t firstColumn;
	int16_t endColumn;

	// Projects the wall from p1 to p2 (relative to the eye); true when it
	// is not visible, or any visible end is nearer than tooClose.
	bool Init(const DVector2 &p1, const DVector2 &p2, double tooClose);
};

// Texture position over depth and inverse depth at the view's centre
// column, and their changes per column.
struct FWallTmapVals
{
	float UOverZOrigin;
	float UOverZStep;
	float InvZOrigin;
	float InvZStep;

	// A seg that is its whole line.
	void InitFromWallCoords(const FWallCoords *wallc);
	// A seg that is part of the line from left to right (relative to the
	// eye).
	void InitFromLine(const DVector2 &left, const DVector2 &right);
};

extern FWallCoords WallC;
extern FWallTmapVals WallT;

// The seg being offered to the wall code and its sectors as the renderer
// sees them (substitutes for height-transferred sectors).
extern seg_t *curline;
extern sector_t *frontsector;
extern sector_t *backsector;
// Ceiling and floor heights of the front and back sector at the seg's
// first (1) and second (2) vertex.
extern double rw_frontcz1, rw_frontcz2, rw_frontfz1, rw_frontfz2;
extern double rw_backcz1, rw_backcz2, rw_backfz1, rw_backfz2;
// An upper (lower) part exists and wallupper (walllower) holds its rows.
extern bool rw_havehigh, rw_havelow;
extern bool rw_mustmarkfloor, rw_mustmarkceiling;
// The wall code prepared this seg already.
extern bool rw_prepped;
// The back sector is a closed door seen with its upper and lower textures.
extern int doorclosed;
// The row computations' results for the front ceiling and floor.
extern int rw_ceilstat, rw_floorstat;

// The outermost subsector being walked; null between subsectors.
extern subsector_t *InSubsector;
// A door into deep water was found during this render; stays set for the
// rest of it.
extern bool r_fakingunderwater;
// Where the eye is against the last R_FakeFlat's fake planes: 0 between
// them, 1 below the fake floor, 2 above the fake ceiling.
extern uint8_t FakeFlatSide;
// The substitute for back sectors, kept for the whole run.
extern sector_t BackScratchSector;
// Walls, floors and ceilings in flat colours.
EXTERN_CVAR(Bool, r_drawflat)

// Columns left .. right - 1 are open again.
void R_ClearClipSegs(int16_t left, int16_t right);
// Hands the parts of [first, last) that no solid range covers to the wall
// code; a solid seg outside the 3D-floor passes then covers the range.
// Whether anything was handed over.
bool R_ClipWallSegment(int first, int last, bool solid);
// Whether [first, last) is not wholly inside one solid range.
bool R_CheckClipWallSegment(int first, int last);
void R_ClearDrawSegs();
// Whether the bounding box (top, bottom, left, right) may show a column
// not yet covered by solid walls.
bool R_CheckBBox(const float *bspcoord);
// Walks the tree from node front to back; null is a level without nodes
// (its first subsector).
void R_RenderBSPNode(void *node);
void R_Subsector(subsector_t *sub);
// Projects the seg and hands its visible column ranges to the wall code.
void R_AddLine(seg_t *line);
// Offers each seg of the subsector with a side that is not a polyobject's.
void R_FakeDrawLoop(subsector_t *sub);
// The sector as seen from the view, with the planes of its height-transfer
// control sector put in, copied into tempsec; sec itself when it has none.
// The two light pointers may be null.
sector_t *R_FakeFlat(sector_t *sec, sector_t *tempsec, int *floorlightlevel, int *ceilinglightlevel, bool back);
// Whether the sky portals of the two sectors differ so that a wall must
// stand between them.
bool R_SkyboxCompare(sector_t *frontsector, sector_t *backsector);
