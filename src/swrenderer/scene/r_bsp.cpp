// The BSP walk: subtrees hidden behind solid walls are cut off by their
// bounding boxes, each subsector hands its planes, 3D floors, things and
// segs on, and each seg's uncovered column ranges go to the wall code.

#include "swrenderer/scene/r_bsp.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "combat/p_effects.h"
#include "core/calltrace.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/nodebuild.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "playsim/p_playdefs.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_particle.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_portal.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"
#include "textures/r_sky.h"
#include "video/v_colormaps.h"

// Walks the BSP tree front to back from the eye, skipping far subtrees whose boxes lie on columns
// that are already closed. Each leaf goes to R_Subsector, which fakes transferred heights with
// R_FakeFlat, finds visplanes, runs the 3D-floor passes, adds sprites and particles, and sends
// each seg to R_AddLine. R_AddLine projects the seg into WallC and WallT and sets the rw_ heights
// and the front and back sectors as globals for the wall code. R_ClipWallSegment then gives
// R_StoreWallRange each uncovered gap and widens SolidRanges for solid walls. R_ClearClipSegs and
// R_ClearDrawSegs ready that state before a walk.
cliprange_t SolidRanges[MAXSOLIDRANGES];
// SolidRanges holds sorted, disjoint half-open column ranges [first, last) that solid walls
// already cover, with a sentinel at each end from R_ClearClipSegs so every search stops;
// SolidRangesEnd points one past the last used entry.
cliprange_t *SolidRangesEnd = SolidRanges;
// The projection and texture mapping of the current seg, filled by R_AddLine and read by the wall
// code it calls.
FWallCoords WallC;
FWallTmapVals WallT;
// The seg being added; R_FakeFlat reads its vertices and front sector when faking a back sector.
seg_t *curline;
sector_t *frontsector;
sector_t *backsector;
// Plane heights at the current seg's first (1) and second (2) vertex, for the front sector and
// then for its back sector.
double rw_frontcz1, rw_frontcz2, rw_frontfz1, rw_frontfz2;
double rw_backcz1, rw_backcz2, rw_backfz1, rw_backfz2;
// Set when R_AddLine has filled wallupper or walllower for an upper or lower wall.
bool rw_havehigh, rw_havelow;
bool rw_mustmarkfloor, rw_mustmarkceiling;
bool rw_prepped;
// Set to 1 by BspSolidOrWindow when a closed back sector shuts the seg, else left at the 0 set for
// each two-sided seg.
int doorclosed;
int rw_ceilstat, rw_floorstat;
// The main-tree subsector being drawn, null between them; subsectors of a polyobject's tree are
// drawn inside it and leave it set.
subsector_t *InSubsector;
// Set by R_FakeFlat once a door into deep water shows through an open column; nothing in this file
// clears it.
bool r_fakingunderwater;
// Which side of a control sector the last R_FakeFlat call put the eye on: 0 none, 1 below the fake
// floor, 2 above the fake ceiling. Each call resets it.
uint8_t FakeFlatSide;
// Holds the faked back sector, so backsector may point here only until the next seg is faked.
sector_t BackScratchSector;
CVAR(Bool, r_drawflat, false, 0)

namespace
{

// Bits of sector_t::MoreFlags that the walk reads and writes.
constexpr uint16_t BspFakeFloorOnly = 0x2, BspClipFakePlanes = 0x4, BspNoFakeLight = 0x8,
    BspIgnoreHeightSec = 0x10, BspSectorSeen = 0x80;
// The plane flags that do not change how a plane looks across a window.
constexpr uint32_t BspPlaneFlagsIgnored = 0x2 | 0x10 | 0x20 | 0x100;
constexpr uint32_t BspPlaneAdditive = 0x4;
// The eye this near a plane or nearer counts as behind it.
constexpr double BspPlaneEpsilon = 1. / 65536;
// The nearest depth a wall may be drawn at.
constexpr double BspTooClose = 0.0078125;

// Index of the subsector in the level's array, negative or beyond the
// count for one of a polyobject's tree.
ptrdiff_t BspSubsectorIndex(const subsector_t *sub)
{
	// Worked on integers, so a pointer into another array, such as a polyobject tree's subsectors,
	// gives an out-of-range index and no pointers from different arrays are compared.
	return (reinterpret_cast<intptr_t>(sub) - reinterpret_cast<intptr_t>(subsectors)) /
	    ptrdiff_t(sizeof(subsector_t));
}

bool BspInMainTree(const subsector_t *sub)
{
	const ptrdiff_t index = BspSubsectorIndex(sub);
	return subsectors != nullptr && index >= 0 && index < numsubsectors;
}

// A floor turned into a ceiling just below it, seen from under it.
secplane_t BspFloorAsCeiling(const secplane_t &floor)
{
	secplane_t flipped;
	flipped.normal = -floor.normal;
	flipped.D = -(floor.D + floor.normal.Z / 65536);
	flipped.negiC = -floor.negiC;
	return flipped;
}

// A ceiling turned into a floor just above it, seen from over it.
secplane_t BspCeilingAsFloor(const secplane_t &ceiling)
{
	secplane_t flipped;
	flipped.normal = -ceiling.normal;
	flipped.D = -ceiling.D + ceiling.normal.Z / 65536;
	flipped.negiC = -ceiling.negiC;
	return flipped;
}

bool BspPalSet(PalEntry colour)
{
	// Any non-zero channel, alpha included, counts as a set colour.
	return (colour.r | colour.g | colour.b | colour.a) != 0;
}

bool BspHasLightList(const sector_t *sector)
{
	// Sectors without extra data have no list.
	return sector->e != nullptr && sector->e->XFloor.lightlist.Size() > 0;
}

// The far children still to be tested, of every walk in progress: a walk
// of a polyobject's tree starts on top of the walk that reached it.
struct BspPending
{
	// Either a node_t or a child tagged as a leaf, as IsLeafChild tells them apart.
	void *node;
	// The far child's box, tested only when popped, so it is checked against the ranges closed by
	// the whole near subtree drawn before it.
	const float *bbox;
};
// Used in place of recursion; nested walks share it.
TArray<BspPending> BspWalkStack;

// Puts the stack back to where its walk began, also when an error leaves
// the walk.
struct BspWalkScope
{
	// The size at entry: the walk ends when its own entries are gone and never pops those of an
	// outer walk.
	unsigned bottom = BspWalkStack.Size();
	~BspWalkScope() { BspWalkStack.Resize(bottom); }
};

// 1 when the eye is on the node's left side (its back), else 0: the old
// fixed-point test, whose products may wrap for far points.
int BspPointOnSide(const node_t *node)
{
	// The view and the node's point and direction are 16.16 fixed point, so each product is 32.32;
	// the multiplies are done unsigned so a wrap is well defined.
	const int64_t x = FloatToFixed(ViewPos.X), y = FloatToFixed(ViewPos.Y);
	const int64_t cross = int64_t(uint64_t(y - node->y) * uint64_t(int64_t(node->dx)) +
	    uint64_t(int64_t(node->x) - x) * uint64_t(int64_t(node->dy)));
	// Only the whole-unit part counts: a sum from 0 up to just under 2^32 still gives 0 (front),
	// and so does any negative sum.
	return (cross >> 32) > 0 ? 1 : 0;
}

// Walks the tree in base[0 .. count) from node; the root is visited first,
// near children before far ones. A tree's walk visits every node at most
// once, so more visits, or a child outside the array, is a broken tree.
void BspRenderTree(void *node, const node_t *base, size_t count)
{
	BspWalkScope scope;
	// Counts the nodes entered; more than count can only come from a cycle. A count of 0 with a
	// node as root fails at once.
	size_t visits = 0;
	for (;;)
	{
		while (!IsLeafChild(node))
		{
			const node_t *bsp = static_cast<const node_t *>(node);
			if (bsp < base || bsp >= base + count || ++visits > count)
			{
				I_Error("R_RenderBSPNode: the tree is broken at node %td of %zu",
				    (reinterpret_cast<intptr_t>(bsp) - reinterpret_cast<intptr_t>(base)) / ptrdiff_t(sizeof(node_t)),
				    count);
			}
			// side selects the child that holds the eye; its sibling and that sibling's box are
			// pushed, to be tested after the near side is drawn.
			const int side = BspPointOnSide(bsp);
			BspWalkStack.Push(BspPending{bsp->children[side ^ 1], bsp->bbox[side ^ 1]});
			node = bsp->children[side];
		}
		R_Subsector(ChildLeaf(node));
		// Pops far children until one has a box that may show, discarding hidden subtrees whole.
		for (;;)
		{
			if (BspWalkStack.Size() == scope.bottom)
				return;
			BspPending far{};
			BspWalkStack.Pop(far);
			if (R_CheckBBox(far.bbox))
			{
				node = far.node;
				break;
			}
		}
	}
}

// The corners of a box that bound it as seen from each of the nine areas
// around and in it (4 * boxy + boxx): x1, y1, x2, y2 as indexes of top (0),
// bottom (1), left (2) and right (3). The view inside (5) always passes.
constexpr uint8_t BspBoxCorners[11][4] = {
    {3, 0, 2, 1}, {3, 0, 2, 0}, {3, 1, 2, 0}, {0, 0, 0, 0}, {2, 0, 2, 1}, {0, 0, 0, 0},
    {3, 1, 3, 0}, {0, 0, 0, 0}, {2, 0, 3, 1}, {2, 1, 3, 1}, {2, 1, 3, 0},
};

// Front heights of the current seg and its back sector's.
void BspSegHeights(const seg_t *line)
{
	// Reads frontsector, which must already be set, at the seg's two vertices.
	const vertex_t *v1 = line->v1, *v2 = line->v2;
	rw_frontcz1 = frontsector->ceilingplane.ZatPoint(v1->x, v1->y);
	rw_frontfz1 = frontsector->floorplane.ZatPoint(v1->x, v1->y);
	rw_frontcz2 = frontsector->ceilingplane.ZatPoint(v2->x, v2->y);
	rw_frontfz2 = frontsector->floorplane.ZatPoint(v2->x, v2->y);
}

void BspBackHeights(const seg_t *line)
{
	const vertex_t *v1 = line->v1, *v2 = line->v2;
	rw_backcz1 = backsector->ceilingplane.ZatPoint(v1->x, v1->y);
	rw_backfz1 = backsector->floorplane.ZatPoint(v1->x, v1->y);
	rw_backcz2 = backsector->ceilingplane.ZatPoint(v2->x, v2->y);
	rw_backfz2 = backsector->floorplane.ZatPoint(v2->x, v2->y);
}

// Whether anything that shows on a window differs between the two sides.
bool BspLooksDifferent(const sector_t *front, const sector_t *back, const side_t *side)
{
	// A mid texture on the seg's side, or a light list in either sector, counts as a difference,
	// so such windows are always drawn.
	const sector_t::splane &ff = front->planes[sector_t::floor], &bf = back->planes[sector_t::floor];
	const sector_t::splane &fc = front->planes[sector_t::ceiling], &bc = back->planes[sector_t::ceiling];
	return front->lightlevel != back->lightlevel || ff.Texture != bf.Texture || fc.Texture != bc.Texture ||
	    side->GetTexture(side_t::mid).isValid() || front->GetXform(sector_t::floor) != back->GetXform(sector_t::floor) ||
	    front->GetXform(sector_t::ceiling) != back->GetXform(sector_t::ceiling) || ff.Light != bf.Light ||
	    fc.Light != bc.Light || (ff.Flags & ~BspPlaneFlagsIgnored) != (bf.Flags & ~BspPlaneFlagsIgnored) ||
	    (fc.Flags & ~BspPlaneFlagsIgnored) != (bc.Flags & ~BspPlaneFlagsIgnored) || front->ColorMap != back->ColorMap ||
	    BspHasLightList(front) || BspHasLightList(back);
}

bool BspIsVisibleLinePortal(const line_t *line)
{
	// A portalindex beyond the list means the line has no portal.
	return line->portalindex < linePortals.Size() && (linePortals[line->portalindex].mFlags & PortalFlagVisible) != 0;
}

// Whether the seg closes the view, or leaves openings; -1 when it changes
// nothing that shows. Sets doorclosed.
int BspSolidOrWindow(const seg_t *line)
{
	const side_t *side = line->sidedef;
	// A visible line portal seen from its front side fills the opening, so it closes the view like
	// a wall.
	if (BspIsVisibleLinePortal(line->linedef) && side == line->linedef->sidedef[0])
		return 1;
	// The back sector lies wholly above or below the front opening at both ends. For example, a
	// front floor at 0 and a back ceiling at 0 at each vertex leave no opening.
	if ((rw_backcz1 <= rw_frontfz1 && rw_backcz2 <= rw_frontfz2) || (rw_backfz1 >= rw_frontcz1 && rw_backfz2 >= rw_frontcz2))
		return 1;
	const bool bothsky = frontsector->GetTexture(sector_t::ceiling) == skyflatnum &&
	    backsector->GetTexture(sector_t::ceiling) == skyflatnum;
	// A back sector shut to zero height at both ends closes the view when its upper and lower
	// parts are each hidden by the front planes or covered by a texture. With sky on both ceilings
	// it stays a window, so the sky shows above the door.
	if (!bothsky && rw_backcz1 <= rw_backfz1 && rw_backcz2 <= rw_backfz2 &&
	    ((rw_backcz1 >= rw_frontcz1 && rw_backcz2 >= rw_frontcz2) || side->GetTexture(side_t::top).isValid()) &&
	    ((rw_backfz1 <= rw_frontfz1 && rw_backfz2 <= rw_frontfz2) || side->GetTexture(side_t::bottom).isValid()))
	{
		doorclosed = 1;
		return 1;
	}
	// Different planes or portals make a window that must be drawn and marked.
	if (frontsector->ceilingplane != backsector->ceilingplane || frontsector->floorplane != backsector->floorplane ||
	    R_SkyboxCompare(frontsector, backsector))
		return 0;
	if (BspLooksDifferent(frontsector, backsector, side))
		return 0;
	// Same planes and same look: the seg is invisible and adds no range.
	return -1;
}

// The light list entry in force at the plane, as the colormap of what is
// drawn and the light level (kept when it is the sector's own).
void BspPlaneLight(sector_t *sector, const secplane_t &plane, int &lightlevel)
{
	const lightentry_t &light = *P_GetPlaneLight(sector, &plane, false);
	basecolormap = light.colormap;
	// The level is replaced only when the entry points at a level other than the sector's own, so
	// the value from R_FakeFlat, which may be a control sector's light, stays otherwise.
	if (light.lightLevel != &sector->lightlevel)
		lightlevel = *light.lightLevel;
}

// The colormap for a plane of the sector outside the 3D-floor passes.
void BspPlaneColormap(sector_t *sector, const secplane_t &plane, int &lightlevel)
{
	// The last fallback uses frontsector, the faked copy set by R_Subsector, not sector.
	if (fixedlightlev < 0 && BspHasLightList(sector))
		BspPlaneLight(sector, plane, lightlevel);
	else if (fixedlightlev >= 0 && r_fullbrightignoresectorcolor)
		basecolormap = &FullNormalLight;
	else
		basecolormap = frontsector->ColorMap;
}

// The walk's own height-sector sky test: a control sector that is not
// ignored shows the sky on this plane.
bool BspHeightSecSky(const sector_t *sector, int pos)
{
	const sector_t *heightsec = sector->heightsec;
	return heightsec != nullptr && !(heightsec->MoreFlags & BspIgnoreHeightSec) &&
	    heightsec->GetTexture(pos) == skyflatnum;
}

void BspFindPlanes(sector_t *sector, int floorlight, int ceilinglight)
{
	BspPlaneColormap(sector, frontsector->ceilingplane, ceilinglight);
	FSectorPortal *portal = frontsector->ValidatePortal(sector_t::ceiling);
	const sector_t::splane &ceiling = frontsector->planes[sector_t::ceiling];
	// A ceiling visplane is made when the eye is more than BspPlaneEpsilon on its visible side, or
	// when it shows sky or a portal, including a control sector whose floor texture is sky, since
	// these are drawn even from behind. Otherwise it is null and no ceiling is marked.
	if (frontsector->ceilingplane.PointToDist(ViewPos) > BspPlaneEpsilon || ceiling.Texture == skyflatnum ||
	    portal != nullptr || BspHeightSecSky(frontsector, sector_t::floor))
	{
		ceilingplane = R_FindPlane(frontsector->ceilingplane, ceiling.Texture, ceilinglight + r_actualextralight,
		    ceiling.alpha, (ceiling.Flags & BspPlaneAdditive) != 0, frontsector->GetXform(sector_t::ceiling),
		    frontsector->sky, portal);
	}
	else
	{
		ceilingplane = nullptr;
	}

	BspPlaneColormap(sector, frontsector->floorplane, floorlight);
	portal = frontsector->ValidatePortal(sector_t::floor);
	const sector_t::splane &floor = frontsector->planes[sector_t::floor];
	// The same test for the floor, with the control sector's ceiling texture as its sky check.
	if (frontsector->floorplane.PointToDist(ViewPos) > BspPlaneEpsilon || floor.Texture == skyflatnum ||
	    portal != nullptr || BspHeightSecSky(frontsector, sector_t::ceiling))
	{
		floorplane = R_FindPlane(frontsector->floorplane, floor.Texture, floorlight + r_actualextralight, floor.alpha,
		    (floor.Flags & BspPlaneAdditive) != 0, frontsector->GetXform(sector_t::floor), frontsector->sky, portal);
	}
	else
	{
		floorplane = nullptr;
	}
}

bool BspSlopedPlane(const secplane_t *plane)
{
	// Any horizontal part of the normal means a tilt; the passes skip 3D floors whose tested plane
	// is sloped.
	return plane->normal.X != 0 || plane->normal.Y != 0;
}

// The clip copies of a 3D floor are taken once per pass that meets it.
void BspEnter3DFloor(F3DFloor *rover)
{
	fakeFloor = rover;
	// Alpha 0 to 255 becomes 16.16, capped at one: 128 gives 128 * 65536 / 255 = 32896, and 255
	// gives 65536.
	fakeAlpha = std::min(rover->alpha * 65536 / 255, 65536);
	// validcount stamps the floor, so its clip copy is taken from the clips as they stand when it
	// is first met in this pass.
	if (rover->validCount != validcount)
	{
		rover->validCount = validcount;
		R_3D_NewClip();
	}
}

// The scratch sector as the 3D floor's slab: the model with the floor's
// top as its floor and its bottom as its ceiling.
void BspSlabSector(sector_t &scratch, const F3DFloor *rover)
{
	scratch = *rover->model;
	scratch.floorplane = *rover->top.plane;
	scratch.ceilingplane = *rover->bottom.plane;
}

// Step one of the 3D floors: their tops seen from above as floors.
void BspFloorPass(subsector_t *sub, sector_t *sector, sector_t &scratch, sector_t *front, int floorlight)
{
	const DVector2 &spot = sector->centerspot;
	TArray<F3DFloor *> &ffloors = sector->e->XFloor.ffloors;
	for (unsigned i = 0; i < ffloors.Size(); i++)
	{
		F3DFloor *rover = ffloors[i];
		// The floor pass skips a 3D floor with a sloped bottom.
		if (!(rover->flags & F3D_EXISTS) || rover->model == nullptr || BspSlopedPlane(rover->bottom.plane))
			continue;
		// Each 3D floor adds its top as a height; it is left out only when NOLIGHT is set and
		// neither draw flag is.
		if ((rover->flags & (F3D_DRAWSIDES | F3D_DRAWPLANES | F3D_NOLIGHT)) != F3D_NOLIGHT)
			R_3D_AddHeight(rover->top.plane, sector);
		// The height is already recorded, so it is kept even for a floor whose planes are not
		// drawn.
		if (!(rover->flags & F3D_DRAWPLANES) || rover->alpha == 0 ||
		    ((rover->flags & F3D_UPSIDEDOWN) && (rover->flags & F3D_INSIDE)))
			continue;
		// The clip copy is taken before the height test, so a 3D floor whose top is not in view
		// still gets one.
		BspEnter3DFloor(rover);
		const double height = rover->top.plane->ZatPoint(spot.X, spot.Y);
		// Tested at the sector's centre spot only: the top must be below the eye and above the
		// real floor there.
		if (!(height < ViewPos.Z && height > sector->floorplane.ZatPoint(spot.X, spot.Y)))
			continue;

		fake3D = 1;
		BspSlabSector(scratch, rover);
		int xformpos = sector_t::floor;
		// A plain 3D floor shows its model's ceiling texture on top, so the slab's floor takes
		// that texture and its transform comes from the ceiling; AdjustFloorClip runs only when
		// the texture changed.
		if (!(rover->flags & (F3D_INSIDE | F3D_UPSIDEDOWN)))
		{
			const FTextureID ceilingtex = scratch.GetTexture(sector_t::ceiling);
			if (scratch.GetTexture(sector_t::floor) != ceilingtex)
			{
				scratch.SetTexture(sector_t::floor, ceilingtex);
				scratch.AdjustFloorClip();
			}
			xformpos = sector_t::ceiling;
		}
		// R_FakeDrawLoop draws the segs against the slab; frontsector is put back after each
		// floor.
		frontsector = &scratch;
		int light = floorlight;
		if (fixedlightlev < 0 && BspHasLightList(sector))
		{
			const lightentry_t &entry = *P_GetPlaneLight(sector, &scratch.floorplane, false);
			basecolormap = entry.colormap;
			light = *entry.lightLevel;
		}
		const sector_t::splane &floor = scratch.planes[sector_t::floor];
		// This pass marks only the floor visplane.
		ceilingplane = nullptr;
		floorplane = R_FindPlane(scratch.floorplane, floor.Texture, light + r_actualextralight, floor.alpha,
		    (rover->flags & F3D_ADDITIVE) != 0, scratch.GetXform(xformpos), scratch.sky, nullptr);
		R_FakeDrawLoop(sub);
		fake3D = 0;
		frontsector = front;
	}
}

// Step two: their bottoms seen from below as ceilings.
void BspCeilingPass(subsector_t *sub, sector_t *sector, sector_t &scratch, sector_t *front, int ceilinglight)
{
	const DVector2 &spot = sector->centerspot;
	TArray<F3DFloor *> &ffloors = sector->e->XFloor.ffloors;
	for (unsigned i = 0; i < ffloors.Size(); i++)
	{
		F3DFloor *rover = ffloors[i];
		// The ceiling pass skips a 3D floor with a sloped top.
		if (!(rover->flags & F3D_EXISTS) || rover->model == nullptr || BspSlopedPlane(rover->top.plane))
			continue;
		if ((rover->flags & (F3D_DRAWSIDES | F3D_DRAWPLANES | F3D_NOLIGHT)) != F3D_NOLIGHT)
			R_3D_AddHeight(rover->bottom.plane, sector);
		// Upside-down liquid that is not flagged INSIDE shows no underside.
		if (!(rover->flags & F3D_DRAWPLANES) || rover->alpha == 0 ||
		    (rover->flags & (F3D_INSIDE | F3D_UPSIDEDOWN | F3D_LIQUID)) == (F3D_UPSIDEDOWN | F3D_LIQUID))
			continue;
		BspEnter3DFloor(rover);
		const double height = rover->bottom.plane->ZatPoint(spot.X, spot.Y);
		// The bottom must be above the eye and below the real ceiling at the centre spot.
		if (!(height > ViewPos.Z && height < sector->ceilingplane.ZatPoint(spot.X, spot.Y)))
			continue;

		fake3D = 2;
		BspSlabSector(scratch, rover);
		int xformpos = sector_t::ceiling;
		// With INSIDE and UPSIDEDOWN both set or both clear, the underside shows the model's floor
		// texture and transform. For example, a plain 3D floor sets neither.
		if (!(rover->flags & F3D_INSIDE) == !(rover->flags & F3D_UPSIDEDOWN))
		{
			scratch.SetTexture(sector_t::ceiling, scratch.GetTexture(sector_t::floor));
			xformpos = sector_t::floor;
		}
		frontsector = &scratch;
		int light = ceilinglight;
		if (fixedlightlev < 0 && BspHasLightList(sector))
		{
			// The light under the surface, not the band the surface starts.
			const double savedD = scratch.ceilingplane.D;
			scratch.ceilingplane.D += scratch.ceilingplane.normal.Z / 65536;
			const lightentry_t &entry =
			    *P_GetPlaneLight(sector, &scratch.ceilingplane, false);
			scratch.ceilingplane.D = savedD;
			basecolormap = entry.colormap;
			light = *entry.lightLevel;
		}
		const sector_t::splane &ceiling = scratch.planes[sector_t::ceiling];
		// This pass marks only the ceiling visplane.
		floorplane = nullptr;
		ceilingplane = R_FindPlane(scratch.ceilingplane, ceiling.Texture, light + r_actualextralight, ceiling.alpha,
		    (rover->flags & F3D_ADDITIVE) != 0, scratch.GetXform(xformpos), scratch.sky, nullptr);
		R_FakeDrawLoop(sub);
		fake3D = 0;
		frontsector = front;
	}
}

// The sides of the back sector's 3D floors, seen across the seg, before the
// seg's own wall.
void BspBackFloorPasses(seg_t *line, sector_t &scratch)
{
	// The sector's visplanes are set aside and nulled so the 3D floors' sides mark no planes, and
	// they are put back at the end.
	visplane_s *const keptfloor = floorplane, *const keptceiling = ceilingplane;
	floorplane = ceilingplane = nullptr;
	TArray<F3DFloor *> &ffloors = line->backsector->e->XFloor.ffloors;
	for (unsigned i = 0; i < ffloors.Size(); i++)
	{
		F3DFloor *rover = ffloors[i];
		if (!(rover->flags & F3D_EXISTS) || !(rover->flags & F3D_DRAWPLANES) || rover->model == nullptr)
			continue;
		// Bit 4 makes R_AddLine keep the slab as an unfaked backsector. With any of the low three
		// bits set, R_ClipWallSegment adds no solid range, so the seg's own wall is still drawn
		// afterwards.
		fake3D = 4;
		BspSlabSector(scratch, rover);
		backsector = &scratch;
		fakeFloor = rover;
		// The same one-copy-per-pass stamp as BspEnter3DFloor, without setting fakeAlpha.
		if (rover->validCount != validcount)
		{
			rover->validCount = validcount;
			R_3D_NewClip();
		}
		R_AddLine(line);
	}
	fakeFloor = nullptr;
	fake3D = 0;
	floorplane = keptfloor;
	ceilingplane = keptceiling;
}

void BspMarkDrawn()
{
	// Null outside a subsector, where nothing is marked.
	if (InSubsector != nullptr)
		InSubsector->flags |= SSECF_DRAWN;
}

} // namespace

//==========================================================================
// Solid column ranges
//==========================================================================

void R_ClearClipSegs(int16_t left, int16_t right)
{
	CallTrace.Note("R_ClearClipSegs %d %d", left, right);
	// Two sentinels close everything below left and from right on, so with half-open ranges the
	// open columns are [left, right).
	SolidRanges[0].first = -0x7fff;
	SolidRanges[0].last = left;
	SolidRanges[1].first = right;
	SolidRanges[1].last = 0x7fff;
	SolidRangesEnd = SolidRanges + 2;
}

bool R_ClipWallSegment(int first, int last, bool solid)
{
	// Only a solid wall outside the 3D-floor passes closes columns; 3D-floor walls are drawn but
	// hide nothing.
	const bool add = solid && (fake3D & 7) == 0;
	// Finds the first range not wholly before first; the right sentinel ends the search.
	cliprange_t *start = SolidRanges;
	while (start->last < first)
		start++;

	bool stored = false;
	if (first < start->first)
	{
		// The wall ends before this range, so all of it shows. A wall that touches the range
		// widens it; any other wall becomes a new range in front of it.
		if (last <= start->first)
		{
			R_StoreWallRange(first, last);
			if (add)
			{
				if (last == start->first)
				{
					start->first = int16_t(first);
				}
				else
				{
					// Only a gap on either side makes a new range, so the
					// ranges never outnumber half the columns.
					assert(SolidRangesEnd < SolidRanges + MAXSOLIDRANGES);
					memmove(start + 1, start, (SolidRangesEnd - start) * sizeof(*start));
					SolidRangesEnd++;
					start->first = int16_t(first);
					start->last = int16_t(last);
				}
			}
			return true;
		}
		// Draws the part before the range and widens the range leftward.
		R_StoreWallRange(first, start->first);
		if (add)
			start->first = int16_t(first);
		stored = true;
	}

	// The rest is covered; the result tells whether the front part was drawn.
	if (last <= start->last)
		return stored;

	cliprange_t *next = start;
	bool covered = false;
	// Draws each gap up to the wall's end. For example, with ranges [0,10), [20,30) and [40,50), a
	// solid wall [5,45) draws [10,20) and [30,40), last becomes 50, and the merge leaves [0,50).
	while (last >= (next + 1)->first)
	{
		R_StoreWallRange(next->last, (next + 1)->first);
		next++;
		if (last <= next->last)
		{
			last = next->last;
			covered = true;
			break;
		}
	}
	// The wall ends in open columns past the last range reached.
	if (!covered)
		R_StoreWallRange(next->last, last);

	// The start range grows to cover the wall, and the ranges it swallowed are removed.
	if (add)
	{
		start->last = int16_t(last);
		if (next != start)
		{
			memmove(start + 1, next + 1, (SolidRangesEnd - (next + 1)) * sizeof(*start));
			SolidRangesEnd -= next - start;
		}
	}
	return true;
}

bool R_CheckClipWallSegment(int first, int last)
{
	const cliprange_t *start = SolidRanges;
	while (start->last < first)
		start++;
	// True when some column of [first, last) is open: the span starts before the range found or
	// runs past its end. Nothing is changed.
	return first < start->first || last > start->last;
}

void R_ClearDrawSegs()
{
	CallTrace.Note("R_ClearDrawSegs");
	if (drawsegs == nullptr)
	{
		// Allocated on the first call only; later calls just reset the fill pointer and the list
		// of interesting segs.
		MaxDrawSegs = 256;
		// Freed with free() at shut-down, and grown with realloc().
		drawsegs = static_cast<drawseg_t *>(std::malloc(MaxDrawSegs * sizeof(drawseg_t)));
		if (drawsegs == nullptr)
			I_FatalError("Could not allocate %zu draw segments", MaxDrawSegs);
		firstdrawseg = drawsegs;
	}
	FirstInterestingDrawseg = 0;
	InterestingDrawsegs.Clear();
	ds_p = drawsegs;
}

//==========================================================================
// Projection
//==========================================================================

bool FWallCoords::Init(const DVector2 &pt1, const DVector2 &pt2, double tooClose)
{
	// View-space coordinates: X runs across the view and Y is the depth, scaled so that the screen
	// edges are the lines X = -Y and X = Y.
	left.X = float(pt1.X * ViewSin - pt1.Y * ViewCos);
	left.Y = float(pt1.X * ViewTanCos + pt1.Y * ViewTanSin);
	right.X = float(pt2.X * ViewSin - pt2.Y * ViewCos);
	right.Y = float(pt2.X * ViewTanCos + pt2.Y * ViewTanSin);
	// Under a mirror the ends swap and X flips, keeping left before right on screen.
	if (MirrorFlags & 1)
	{
		const TVector2<float> oldleft = left;
		left = TVector2<float>(-right.X, right.Y);
		right = TVector2<float>(-oldleft.X, oldleft.Y);
	}

	const double lx = left.X, ly = left.Y, rx = right.X, ry = right.Y;
	// Returns true when nothing shows. An end inside the left edge projects straight, so X = 0
	// lands on CenterX; otherwise the seg is cut where it crosses X = -Y, with its depth
	// interpolated, at column 0.
	if (lx >= -ly)
	{
		if (lx > ly || ly == 0)
			return true;
		firstColumn = int16_t(std::lrint(CenterX + lx * CenterX / ly));
		leftDepth = left.Y;
	}
	else
	{
		if (rx < -ry)
			return true;
		const double d = lx - rx - ry + ly;
		if (d == 0)
			return true;
		firstColumn = 0;
		leftDepth = float(ly + (ry - ly) * (lx + ly) / d);
	}
	if (leftDepth < tooClose)
		return true;

	// The right end is handled the same way, cut at X = Y so it ends at viewwidth.
	if (rx <= ry)
	{
		if (rx < -ry || ry == 0)
			return true;
		endColumn = int16_t(std::lrint(CenterX + rx * CenterX / ry));
		rightDepth = right.Y;
	}
	else
	{
		if (lx > ly)
			return true;
		const double d = ry - ly - rx + lx;
		if (d == 0)
			return true;
		endColumn = int16_t(viewwidth);
		rightDepth = float(ly + (ry - ly) * (lx - ly) / d);
	}
	// An end that is too close, or an empty column span, hides the seg.
	return rightDepth < tooClose || firstColumn >= endColumn;
}

void FWallTmapVals::InitFromWallCoords(const FWallCoords *wallc)
{
	const TVector2<float> *left = &wallc->left, *right = &wallc->right;
	if (MirrorFlags & 1)
		std::swap(left, right);
	// Terms the wall code uses to step the texture position across the columns; the mirror swap
	// undoes Init's swap, so the mapping runs from the seg's real start.
	UOverZOrigin = float(double(left->X) * centerx);
	UOverZStep = -left->Y;
	InvZOrigin = float(centerx * (double(left->X) - right->X));
	InvZStep = right->Y - left->Y;
}

void FWallTmapVals::InitFromLine(const DVector2 &left, const DVector2 &right)
{
	// The same terms built from a whole linedef's ends, so a split seg's texture lines up with the
	// rest of its line.
	const double mirror = (MirrorFlags & 1) ? -1 : 1;
	const double a = mirror * (left.X * ViewSin - left.Y * ViewCos);
	const double b = left.X * ViewTanCos + left.Y * ViewTanSin;
	const double c = mirror * (right.X * ViewSin - right.Y * ViewCos);
	UOverZOrigin = float(a * centerx);
	UOverZStep = float(-b);
	InvZOrigin = float(centerx * (a - c));
	InvZStep = float((right.X * ViewTanCos + right.Y * ViewTanSin) - b);
}

//==========================================================================
// The walk
//==========================================================================

bool R_CheckBBox(const float *bspcoord)
{
	// boxx is 0, 1 or 2 for an eye left of, across or right of the box, and boxy likewise for
	// above, across or below; 3 and 7 never occur.
	const int boxx = ViewPos.X <= bspcoord[2] ? 0 : ViewPos.X < bspcoord[3] ? 1 : 2;
	const int boxy = ViewPos.Y >= bspcoord[0] ? 0 : ViewPos.Y > bspcoord[1] ? 1 : 2;
	const int boxpos = (boxy << 2) + boxx;
	if (boxpos == 5)
		return true;

	// Picks the two corners that bound the box as seen from the eye. For example, an eye above and
	// to the left (0) takes right, top and left, bottom.
	const uint8_t *corners = BspBoxCorners[boxpos];
	const double x1 = bspcoord[corners[0]] - ViewPos.X, y1 = bspcoord[corners[1]] - ViewPos.Y;
	const double x2 = bspcoord[corners[2]] - ViewPos.X, y2 = bspcoord[corners[3]] - ViewPos.Y;
	// The view on the line through the silhouette's corners sees the box.
	if (y1 * (x1 - x2) + x1 * (y2 - y1) >= -1. / 65536)
		return true;

	// Projected as in FWallCoords::Init, but here any span off the screen rejects the box.
	double rx1 = x1 * ViewSin - y1 * ViewCos, rx2 = x2 * ViewSin - y2 * ViewCos;
	double ry1 = x1 * ViewTanCos + y1 * ViewTanSin, ry2 = x2 * ViewTanCos + y2 * ViewTanSin;
	if (MirrorFlags & 1)
	{
		const double t = -rx1;
		rx1 = -rx2;
		rx2 = t;
		std::swap(ry1, ry2);
	}

	int sx1, sx2;
	if (rx1 >= -ry1)
	{
		if (rx1 > ry1 || ry1 == 0)
			return false;
		sx1 = int(std::lrint(CenterX + rx1 * CenterX / ry1));
	}
	else
	{
		if (rx2 < -ry2 || rx1 - rx2 - ry2 + ry1 == 0)
			return false;
		sx1 = 0;
	}
	if (rx2 <= ry2)
	{
		if (rx2 < -ry2 || ry2 == 0)
			return false;
		sx2 = int(std::lrint(CenterX + rx2 * CenterX / ry2));
	}
	else
	{
		if (rx1 > ry1 || ry2 - ry1 - rx2 + rx1 == 0)
			return false;
		sx2 = viewwidth;
	}
	if (sx2 <= sx1)
		return false;

	// Hidden only when the whole span [sx1, sx2) lies in the one range that holds sx2.
	const cliprange_t *start = SolidRanges;
	while (start->last < sx2)
		start++;
	return !(sx1 >= start->first && sx2 <= start->last);
}

void R_RenderBSPNode(void *node)
{
	CallTrace.Note("R_RenderBSPNode %s", node != nullptr ? "root" : "none");
	// A map without nodes is drawn as its first subsector.
	if (node == nullptr)
	{
		if (numsubsectors > 0)
			R_Subsector(subsectors);
		return;
	}
	BspRenderTree(node, nodes, size_t(std::max(numnodes, 0)));
}

void R_Subsector(subsector_t *sub)
{
	// Only the outermost call checks the index and clears InSubsector; calls for a polyobject
	// tree's subsectors nest inside it.
	const bool outersubsector = InSubsector == nullptr;
	if (outersubsector)
	{
		InSubsector = sub;
		const ptrdiff_t index = BspSubsectorIndex(sub);
		if (index < 0 || index >= numsubsectors)
			I_Error("R_Subsector: ss %ti with numss = %i", index, numsubsectors);
	}

	if (sub->polys != nullptr)
	{
		// The polyobject's tree is built on demand and rebuilt when dirty. Its root is its last
		// node, and its subsectors, drawn with InSubsector still set, keep their polyobject segs.
		if (sub->BSP == nullptr || sub->BSP->bDirty)
			sub->BuildPolyBSP();
		FMiniBSP *bsp = sub->BSP;
		if (bsp->Nodes.Size() > 0)
			BspRenderTree(&bsp->Nodes.Last(), &bsp->Nodes[0], bsp->Nodes.Size());
		else if (bsp->Subsectors.Size() > 0)
			R_Subsector(&bsp->Subsectors[0]);
		if (outersubsector)
			InSubsector = nullptr;
		return;
	}

	sector_t *sector = sub->sector;
	sector_t tempsec;
	int floorlight, ceilinglight;
	sector->MoreFlags |= BspSectorSeen;
	// frontsector may point at tempsec, which lives only for this call.
	frontsector = R_FakeFlat(sector, &tempsec, &floorlight, &ceilinglight, false);
	sector_t *const front = frontsector;
	// The fake side of this subsector's own sector: the back sectors of its
	// segs, faked on the way, must not decide how its things are clipped.
	const uint8_t fakeside = FakeFlatSide;

	foggy = BspPalSet(level.FadeColor) || (sector->ColorMap != nullptr && BspPalSet(sector->ColorMap->FadeColor)) ||
	    (level.flags & LEVEL_HASFADETABLE);
	// Fog turns off extra light; otherwise each step of extralight adds 16, so 2 gives 32.
	r_actualextralight = foggy ? 0 : extralight << 4;

	BspFindPlanes(sector, floorlight, ceilinglight);

	if (r_3dfloors && sector->e != nullptr && sector->e->XFloor.ffloors.Size() > 0)
	{
		// The passes change the visplanes and frontsector; the sector's own planes are put back
		// for its segs.
		visplane_s *const keptfloor = floorplane, *const keptceiling = ceilingplane;
		BspFloorPass(sub, sector, tempsec, front, floorlight);
		BspCeilingPass(sub, sector, tempsec, front, ceilinglight);
		fakeFloor = nullptr;
		floorplane = keptfloor;
		ceilingplane = keptceiling;
	}

	basecolormap = frontsector->ColorMap;
	// Things take the ceiling light under a sky ceiling, and the floor light otherwise.
	R_AddSprites(sub->sector, frontsector->GetTexture(sector_t::ceiling) == skyflatnum ? ceilinglight : floorlight,
	    fakeside);

	const ptrdiff_t index = BspSubsectorIndex(sub);
	// Only main-tree subsectors have a particle chain.
	if (BspInMainTree(sub) && size_t(index) < ParticlesInSubsec.Size())
	{
		// For example, a floor light of 160 and a ceiling light of 192 with no extra light average
		// 176, giving (244 - 176) << 14 = 1114112.
		const int shade = (244 - ((floorlight + ceilinglight) / 2 + r_actualextralight)) * (1 << 14);
		// A chain never holds more particles than the pool.
		unsigned left = Particles.Size();
		// left bounds the walk by the pool size, so a looping chain still ends.
		for (uint16_t i = ParticlesInSubsec[index]; i != NO_PARTICLE && i < Particles.Size() && left > 0;
		     i = Particles[i].NextInSubsector, left--)
			R_ProjectParticle(&Particles[i], sub->sector, shade, fakeside);
	}

	seg_t *line = sub->firstseg;
	for (uint32_t count = sub->numsegs; count > 0; count--, line++)
	{
		// Polyobject segs are drawn by the polyobject's tree, not by its outer subsector.
		if (outersubsector && line->sidedef != nullptr && (line->sidedef->Flags & WALLF_POLYOBJ))
			continue;
		if (r_3dfloors && line->backsector != nullptr && frontsector->e != nullptr && line->backsector->e != nullptr &&
		    line->backsector->e->XFloor.ffloors.Size() > 0)
		{
			sector_t backscratch;
			// The sides of the back sector's 3D floors are added before the seg's own wall.
			BspBackFloorPasses(line, backscratch);
		}
		R_AddLine(line);
	}

	if (outersubsector)
		InSubsector = nullptr;
}

void R_FakeDrawLoop(subsector_t *sub)
{
	seg_t *line = sub->firstseg;
	for (uint32_t count = sub->numsegs; count > 0; count--, line++)
	{
		// Minisegs and polyobject segs are skipped in the 3D-floor passes.
		if (line->sidedef != nullptr && !(line->sidedef->Flags & WALLF_POLYOBJ))
			R_AddLine(line);
	}
}

void R_AddLine(seg_t *line)
{
	curline = line;
	if (ViewImports.Scene.dc_color != nullptr)
	{
		// Its number in the level's segs; a seg of a polyobject's tree
		// still gets some colour.
		const uintptr_t number = (reinterpret_cast<uintptr_t>(line) - reinterpret_cast<uintptr_t>(segs)) / sizeof(seg_t);
		*ViewImports.Scene.dc_color = int((number * 8 + 4) & 255);
	}

	const DVector2 pt1(line->v1->x - ViewPos.X, line->v1->y - ViewPos.Y);
	const DVector2 pt2(line->v2->x - ViewPos.X, line->v2->y - ViewPos.Y);
	// Facing away, or seen edge-on.
	if (pt1.Y * (pt1.X - pt2.X) + pt1.X * (pt2.Y - pt1.Y) >= 0)
		return;
	// Init returns true when the seg shows no columns.
	if (WallC.Init(pt1, pt2, BspTooClose))
		return;
	if (WallC.firstColumn >= WindowRight || WallC.endColumn <= WindowLeft)
		return;

	// A miniseg draws nothing, but it marks the subsector drawn when any of its columns is still
	// open.
	if (line->linedef == nullptr)
	{
		if (R_CheckClipWallSegment(WallC.firstColumn, WallC.endColumn))
			BspMarkDrawn();
		return;
	}

	// In a line portal's view, segs that P_ClipLineToPortal puts behind the destination line are
	// dropped.
	if (!CurrentPortalInSkybox && CurrentPortal != nullptr && CurrentPortal->destLine != nullptr &&
	    P_ClipLineToPortal(line->linedef, CurrentPortal->destLine, DVector2(ViewPos.X, ViewPos.Y), true, true))
		return;

	vertex_t *v1 = line->linedef->v1, *v2 = line->linedef->v2;
	// A seg that spans its whole line maps its texture from the projection; a seg that covers only
	// part of a line uses the full line, turned to the seg's side.
	if ((line->v1 == v1 && line->v2 == v2) || (line->v2 == v1 && line->v1 == v2))
	{
		WallT.InitFromWallCoords(&WallC);
	}
	else
	{
		if (line->sidedef != line->linedef->sidedef[0])
			std::swap(v1, v2);
		WallT.InitFromLine(DVector2(v1->x - ViewPos.X, v1->y - ViewPos.Y), DVector2(v2->x - ViewPos.X, v2->y - ViewPos.Y));
	}

	// In the back 3D-floor pass, backsector is already the slab and stays unfaked.
	if (!(fake3D & 4))
		backsector = line->backsector;
	BspSegHeights(line);
	rw_mustmarkfloor = rw_mustmarkceiling = false;
	rw_havehigh = rw_havelow = false;

	bool solid = true;
	if (backsector != nullptr)
	{
		if (!(fake3D & 4))
			backsector = R_FakeFlat(backsector, &BackScratchSector, nullptr, nullptr, true);
		doorclosed = 0;
		BspBackHeights(line);

		// For a slab, the back floor is the 3D floor's top and the back ceiling is its bottom. 0x8
		// marks a top at or below the front floor at both ends, and 0x10 a bottom at or above the
		// front ceiling; otherwise the bottom gives an upper wall.
		if (fake3D & 4)
		{
			if (rw_backfz1 <= rw_frontfz1 && rw_backfz2 <= rw_frontfz2)
				fake3D |= 8;
			if (rw_backcz1 >= rw_frontcz1 && rw_backcz2 >= rw_frontcz2)
			{
				fake3D |= 0x10;
			}
			else
			{
				rw_havehigh = true;
				R_CreateWallSegmentYSloped(wallupper, backsector->ceilingplane, &WallC);
			}
		}
		else if (rw_backcz1 < rw_frontcz1 || rw_backcz2 < rw_frontcz2)
		{
			rw_havehigh = true;
			R_CreateWallSegmentYSloped(wallupper, backsector->ceilingplane, &WallC);
		}
		// A back floor above the front floor at either end leaves a lower wall.
		if (rw_backfz1 > rw_frontfz1 || rw_backfz2 > rw_frontfz2)
		{
			rw_havelow = true;
			R_CreateWallSegmentYSloped(walllower, backsector->floorplane, &WallC);
		}

		const int kind = BspSolidOrWindow(line);
		if (kind < 0)
		{
			// Nothing to draw; GL nodes still need the subsector marked.
			if (hasglnodes && InSubsector != nullptr && !(InSubsector->flags & SSECF_DRAWN) &&
			    R_CheckClipWallSegment(WallC.firstColumn, WallC.endColumn))
				BspMarkDrawn();
			return;
		}
		// A window leaves its columns open for what lies beyond.
		solid = kind > 0;
	}

	rw_prepped = false;
	if (line->linedef->special == Line_Horizon)
	{
		// The floor and the ceiling meet at the horizon.
		std::fill(walltop + WallC.firstColumn, walltop + WallC.endColumn, int16_t(centery));
		std::fill(wallbottom + WallC.firstColumn, wallbottom + WallC.endColumn, int16_t(centery));
	}
	else
	{
		rw_ceilstat = R_CreateWallSegmentYSloped(walltop, frontsector->ceilingplane, &WallC);
		rw_floorstat = R_CreateWallSegmentYSloped(wallbottom, frontsector->floorplane, &WallC);
	}

	// Marks the subsector drawn only when some column was drawn.
	if (R_ClipWallSegment(WallC.firstColumn, WallC.endColumn, solid))
		BspMarkDrawn();
}

//==========================================================================
// Transferred heights
//==========================================================================

sector_t *R_FakeFlat(sector_t *sec, sector_t *tempsec, int *floorlightlevel, int *ceilinglightlevel, bool back)
{
	// The sector's own lights are reported first, so every return leaves them in place unless the
	// control sector's light is copied.
	if (floorlightlevel != nullptr)
		*floorlightlevel = sec->GetFloorLight();
	if (ceilinglightlevel != nullptr)
		*ceilinglightlevel = sec->GetCeilingLight();
	// Reset on each call, so callers read it before the next one, as R_Subsector does.
	FakeFlatSide = 0;

	sector_t *s = sec->GetHeightSec();
	if (s == nullptr)
		return sec;

	const sector_t *heightsec = viewsector != nullptr ? viewsector->heightsec : nullptr;
	// The eye counts as under water when faking is already on, or when it is at or below the view
	// sector's control floor.
	const bool underwater =
	    r_fakingunderwater || (heightsec != nullptr && heightsec->floorplane.PointToDist(ViewPos) <= BspPlaneEpsilon);
	const bool difftex = (s->MoreFlags & BspClipFakePlanes) != 0;
	const bool floorOnly = (s->MoreFlags & BspFakeFloorOnly) != 0;

	*tempsec = *sec;
	auto copylight = [&] {
		// NoFakeLight keeps the sector's own lights.
		if (s->MoreFlags & BspNoFakeLight)
			return;
		tempsec->lightlevel = s->lightlevel;
		if (floorlightlevel != nullptr)
			*floorlightlevel = s->GetFloorLight();
		if (ceilinglightlevel != nullptr)
			*ceilinglightlevel = s->GetCeilingLight();
	};

	// Without ClipFakePlanes the control planes simply replace the real ones, the ceiling only
	// when the control is not floor-only.
	if (!difftex)
	{
		tempsec->floorplane = s->floorplane;
		if (!floorOnly)
			tempsec->ceilingplane = s->ceilingplane;
	}
	else if (s->floorplane.CopyPlaneIfValid(&tempsec->floorplane, &sec->ceilingplane))
	{
		tempsec->SetTexture(sector_t::floor, s->GetTexture(sector_t::floor));
		if (!floorOnly && s->ceilingplane.CopyPlaneIfValid(&tempsec->ceilingplane, &sec->floorplane))
			tempsec->SetTexture(sector_t::ceiling, s->GetTexture(sector_t::ceiling));
	}
	else if (floorOnly)
	{
		// A floor-only control whose floor could not be used changes only what an eye under water
		// sees.
		if (!underwater)
			return sec;
		tempsec->ColorMap = s->ColorMap;
		copylight();
		FakeFlatSide = 1;
		return tempsec;
	}
	else if (s->ceilingplane.CopyPlaneIfValid(&tempsec->ceilingplane, &sec->floorplane))
	{
		tempsec->SetTexture(sector_t::ceiling, s->GetTexture(sector_t::ceiling));
	}

	// A door into deep water seen from a dry room: once an open column
	// shows it, the rest of the render is drawn as under water.
	bool doorunderwater = false;
	// Applies only to a back sector, while not yet faking, seen from a seg whose front sector has
	// no control sector.
	if (back && !r_fakingunderwater && curline->frontsector->heightsec == nullptr)
	{
		const vertex_t *v1 = curline->v1, *v2 = curline->v2;
		// A front ceiling at or below the control floor at both vertices puts the whole opening
		// under the water line; one open column is then enough.
		if (rw_frontcz1 <= s->floorplane.ZatPoint(v1->x, v1->y) && rw_frontcz2 <= s->floorplane.ZatPoint(v2->x, v2->y))
		{
			for (int x = WallC.firstColumn; x < WallC.endColumn; x++)
			{
				if (ceilingclip[x] < floorclip[x])
				{
					r_fakingunderwater = true;
					doorunderwater = true;
					break;
				}
			}
		}
	}

	// Under water the real floor stays, and the ceiling becomes the control floor seen from below.
	if (underwater || doorunderwater)
	{
		tempsec->floorplane = sec->floorplane;
		tempsec->ceilingplane = BspFloorAsCeiling(s->floorplane);
		tempsec->ColorMap = s->ColorMap;
		// A back sector seen while under water keeps these planes and this colormap, leaves the
		// textures as they are, and goes on to the next test.
		if (doorunderwater || !back)
		{
			// The head is below the fake floor: its water surface is the
			// ceiling.
			tempsec->SetTexture(sector_t::floor, difftex ? sec->GetTexture(sector_t::floor) : s->GetTexture(sector_t::floor));
			tempsec->SetXform(sector_t::floor, s->GetXform(sector_t::floor));
			tempsec->ceilingplane = BspFloorAsCeiling(s->floorplane);
			// With a sky control ceiling, the floor is raised to the control floor and the ceiling
			// copies its look.
			if (s->GetTexture(sector_t::ceiling) == skyflatnum)
			{
				tempsec->floorplane = s->floorplane;
				tempsec->SetTexture(sector_t::ceiling, tempsec->GetTexture(sector_t::floor));
				tempsec->SetXform(sector_t::ceiling, tempsec->GetXform(sector_t::floor));
			}
			else
			{
				tempsec->SetTexture(sector_t::ceiling,
				    difftex ? s->GetTexture(sector_t::floor) : s->GetTexture(sector_t::ceiling));
				tempsec->SetXform(sector_t::ceiling, s->GetXform(sector_t::ceiling));
			}
			copylight();
			FakeFlatSide = 1;
			return tempsec;
		}
	}

	// The eye is at or above the view's control ceiling, and the real ceiling is higher than the
	// control ceiling under the eye.
	if (heightsec != nullptr && heightsec->ceilingplane.PointToDist(ViewPos) <= BspPlaneEpsilon &&
	    sec->ceilingplane.ZatPoint(ViewPos.X, ViewPos.Y) > s->ceilingplane.ZatPoint(ViewPos.X, ViewPos.Y) && !floorOnly)
	{
		// The head is above the fake ceiling: it is seen as a floor.
		tempsec->ceilingplane = s->ceilingplane;
		tempsec->floorplane = BspCeilingAsFloor(s->ceilingplane);
		tempsec->ColorMap = s->ColorMap;
		tempsec->SetTexture(sector_t::ceiling, difftex ? sec->GetTexture(sector_t::ceiling) : s->GetTexture(sector_t::ceiling));
		tempsec->SetTexture(sector_t::floor, s->GetTexture(sector_t::ceiling));
		tempsec->SetXform(sector_t::ceiling, s->GetXform(sector_t::ceiling));
		tempsec->SetXform(sector_t::floor, s->GetXform(sector_t::ceiling));
		// Unless the control floor is sky, the real ceiling comes back and the floor shows the
		// control floor's texture.
		if (s->GetTexture(sector_t::floor) != skyflatnum)
		{
			tempsec->ceilingplane = sec->ceilingplane;
			tempsec->SetTexture(sector_t::floor, s->GetTexture(sector_t::floor));
			tempsec->SetXform(sector_t::floor, s->GetXform(sector_t::floor));
		}
		copylight();
		FakeFlatSide = 2;
		return tempsec;
	}
	// With no special view, the copy carrying the control planes is returned.
	return tempsec;
}

bool R_SkyboxCompare(sector_t *frontsector, sector_t *backsector)
{
	auto portalof = [](const sector_t *sector, int plane) -> const FSectorPortal * {
		const unsigned index = unsigned(sector->Portals[plane]);
		// The index is taken unsigned, so a negative one is out of range and gives no portal.
		return index < level.sectorPortals.Size() ? &level.sectorPortals[index] : nullptr;
	};
	auto plain = [](const FSectorPortal *portal) {
		// Stacked portals, and sky viewpoints with flag bit 0x1, count as plain.
		return portal != nullptr && (portal->mType == SectorPortalStacked ||
		    (portal->mType == SectorPortalSkyViewpoint && (portal->mFlags & 0x1)));
	};
	const FSectorPortal *frontc = portalof(frontsector, sector_t::ceiling);
	const FSectorPortal *frontf = portalof(frontsector, sector_t::floor);
	const FSectorPortal *backc = portalof(backsector, sector_t::ceiling);
	const FSectorPortal *backf = portalof(backsector, sector_t::floor);
	// Returns true when the sides differ. A front ceiling that is not plain must have the same
	// portal on the back; the floor is then checked the same way; with both front portals plain,
	// the back must have both plain as well.
	if (!plain(frontc))
		return frontc != backc;
	if (!plain(frontf))
		return frontf != backf;
	return !(plain(backc) && plain(backf));
}
