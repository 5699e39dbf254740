// Linking actors into the world: their sector's thing list, the sectors
// they touch and the blockmap cells they cover, in their own portal group
// and every linked group they reach. Every change of position goes through
// unlinking, moving and linking again.

#include <cmath>

#include "console/c_console.h"
#include "core/cmath.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/p_lineindex.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "playsim/p_blocknode.h"
#include "playsim/p_map.h"
#include "playsim/p_maputl.h"
#include "playsim/p_secnodes.h"
#include "swrenderer/view/r_viewpoint.h"

namespace
{

// What an unlinked actor's sprevlink holds: never dereferenced; a second
// unlink without a link in between sees it and leaves the lists alone.
AActor **const UnlinkedMarker = reinterpret_cast<AActor **>(uintptr_t(0xBEEFCAFE));

// Makes the previous position, angles and portal group equal the current ones, so the next frame
// does not interpolate from the old spot; an actor with no sector gets group 0.
void ResetInterpolation(AActor *actor)
{
	actor->Prev = actor->pos;
	actor->PrevAngles = {actor->pitch, actor->angle, actor->roll};
	actor->PrevPortalGroup = actor->Sector != nullptr ? actor->Sector->PortalGroup : 0;
}

// Planes count as equal only when normal and D match exactly; there is no tolerance.
bool SamePlane(const secplane_t &a, const secplane_t &b)
{
	return a.normal == b.normal && a.D == b.D;
}

// The cells of one position's box, added at the heads of their chains and at
// the end of the actor's own chain.
void LinkIntoCells(AActor *actor, const DVector3 &at, int group, FBlockNode **&tail)
{
	// Cell range of the box, 128 units per cell: radius 20 at X = bmaporgx + 250 gives x1 =
	// trunc(230/128) = 1 and x2 = trunc(270/128) = 2, so two columns.
	int x1 = TruncToInt32((at.X - actor->radius - bmaporgx) / 128.);
	int x2 = TruncToInt32((at.X + actor->radius - bmaporgx) / 128.);
	int y1 = TruncToInt32((at.Y - actor->radius - bmaporgy) / 128.);
	int y2 = TruncToInt32((at.Y + actor->radius - bmaporgy) / 128.);
	// A box wholly outside the grid links nothing and leaves tail unchanged; a box partly outside
	// is clamped to the grid's edges.
	if (x1 >= bmapwidth || x2 < 0 || y1 >= bmapheight || y2 < 0)
		return;
	x1 = x1 < 0 ? 0 : x1;
	y1 = y1 < 0 ? 0 : y1;
	x2 = x2 >= bmapwidth ? bmapwidth - 1 : x2;
	y2 = y2 >= bmapheight ? bmapheight - 1 : y2;
	for (int y = y1; y <= y2; y++)
	{
		for (int x = x1; x <= x2; x++)
		{
			// Each node sits in two lists: its cell's chain, where prevlink points at the pointer
			// that points to the node so it can be unlinked without a search, and the actor's own
			// chain through nextblock.
			FBlockNode **link = &blocklinks[y * bmapwidth + x];
			FBlockNode *node = FBlockNode::Create(actor, x, y, group);
			node->prevlink = link;
			node->nextactor = *link;
			// The old head's back-pointer moves to the new node's nextactor, keeping *prevlink ==
			// node for every node in the chain.
			if (*link != nullptr)
				(*link)->prevlink = &node->nextactor;
			*link = node;

			// tail always points at the last nextblock of the actor's chain, so nodes from later
			// calls for other portal groups are appended in order.
			node->blockprevlink = tail;
			*tail = node;
			tail = &node->nextblock;
		}
	}
}

} // namespace

void AActor::UnlinkFromWorld(FLinkContext *ctx)
{
	// The context is emptied first, so a caller never receives stale lists when the actor was in
	// no thing list.
	if (ctx != nullptr)
		ctx->sectorlist = ctx->renderlist = nullptr;
	// An actor unlinked already (destroyed before it was linked again) is in
	// no thing list: its marker is never followed.
	if (!(flags & MF_NOSECTOR) && sprevlink != nullptr && sprevlink != UnlinkedMarker)
	{
		// sprevlink points at whichever pointer holds this actor, the sector's head or the
		// previous actor's snext, so the actor is spliced out without knowing its sector.
		AActor *next = snext;
		*sprevlink = next;
		if (next != nullptr)
			next->sprevlink = sprevlink;
		snext = nullptr;
		sprevlink = UnlinkedMarker;

		// With a context the touching-sector lists are handed over, so LinkToWorld can pass them
		// to P_CreateSecNodeList; without one they are deleted here.
		if (ctx != nullptr)
		{
			ctx->sectorlist = touchingSectors;
			ctx->renderlist = touchingSectorPortals;
		}
		else
		{
			P_DelSeclist(touchingSectors, &sector_t::touching_thinglist);
			P_DelSeclist(touchingSectorPortals, &sector_t::touching_renderthings);
		}
		touchingSectors = nullptr;
		touchingSectorPortals = nullptr;
	}
	if (!(flags & MF_NOBLOCKMAP))
	{
		// Each node is removed from its cell chain through its back-pointer; nextblock is read
		// before Release, as the node may not be usable afterwards.
		FBlockNode *block = BlockLinks;
		while (block != nullptr)
		{
			if (block->nextactor != nullptr)
				block->nextactor->prevlink = block->prevlink;
			*block->prevlink = block->nextactor;
			FBlockNode *next = block->nextblock;
			block->Release();
			block = next;
		}
		BlockLinks = nullptr;
	}
	// The render lists are cleared whatever the flags say.
	ClearRenderSectorList();
	ClearRenderLineList();
}

void AActor::LinkToWorld(FLinkContext *ctx, bool spawningmapthing, sector_t *sector)
{
	// A given sector wins. A spawning map thing uses the fixed-point BSP walk, unless
	// FIXMAPTHINGPOS is set and FixMapthingPos moved it off a line, in which case the new position
	// goes through the regular lookup.
	if (sector == nullptr)
	{
		if (spawningmapthing && (flags4 & MF4_FIXMAPTHINGPOS) && FixMapthingPos())
			sector = P_PointInSubsector(pos.X, pos.Y)->sector;
		else if (spawningmapthing && numgamenodes > 0)
			sector = P_PointInSectorBuggy(pos.X, pos.Y);
		else
			sector = P_PointInSubsector(pos.X, pos.Y)->sector;
	}
	Sector = sector;
	// subsector comes from a separate lookup on fixed-point coordinates and is not checked against
	// Sector.
	subsector = R_PointInSubsector(FloatToFixed(pos.X), FloatToFixed(pos.Y));

	// The saved lists are taken out of the context at once, so it is empty whichever branch runs.
	msecnode_t *oldsectors = ctx != nullptr ? ctx->sectorlist : nullptr;
	msecnode_t *oldrender = ctx != nullptr ? ctx->renderlist : nullptr;
	if (ctx != nullptr)
		ctx->sectorlist = ctx->renderlist = nullptr;
	if (!(flags & MF_NOSECTOR))
	{
		// Head insertion, the mirror of the unlink splice: sprevlink points at the sector's head
		// pointer and the old head's sprevlink at this actor's snext.
		AActor **link = &sector->thinglist;
		AActor *next = *link;
		snext = next;
		if (next != nullptr)
			next->sprevlink = &snext;
		sprevlink = link;
		*link = this;

		touchingSectors = P_CreateSecNodeList(this, radius, oldsectors, &sector_t::touching_thinglist);
		// A negative renderradius means no render list, and any old one is deleted; otherwise the
		// list uses the larger of renderradius and radius, and the last argument is true only when
		// renderradius is 0.
		if (renderradius >= 0)
		{
			touchingSectorPortals = P_CreateSecNodeList(this, renderradius > radius ? renderradius : radius,
			    oldrender, &sector_t::touching_renderthings, renderradius == 0);
		}
		else
		{
			touchingSectorPortals = nullptr;
			P_DelSeclist(oldrender, &sector_t::touching_renderthings);
		}
	}
	else
	{
		// Lists handed over by an unlink made before NOSECTOR was set would
		// keep the actor in the sectors' lists for good.
		P_DelSeclist(oldsectors, &sector_t::touching_thinglist);
		P_DelSeclist(oldrender, &sector_t::touching_renderthings);
	}

	if (!(flags & MF_NOBLOCKMAP))
	{
		// The actor is linked at pos in its own group, then in every group collected, at its
		// position shifted into that group; all nodes hang on the one chain from BlockLinks, so an
		// unlink frees them in a single walk.
		FPortalGroupArray check;
		P_CollectConnectedGroups(Sector->PortalGroup, pos, pos.Z + Height, radius, check);
		BlockLinks = nullptr;
		FBlockNode **tail = &BlockLinks;
		LinkIntoCells(this, pos, Sector->PortalGroup, tail);
		for (unsigned i = 0; i < check.Size(); i++)
		{
			// Entries carry flag bits beside the group number; the mask keeps only the number.
			const int group = check[i] & PortalGroupMask;
			LinkIntoCells(this, PosRelative(group), group, tail);
		}
	}

	if (!spawningmapthing)
		UpdateRenderSectorList();
}

void AActor::SetOrigin(double x, double y, double z, bool moving)
{
	// The context carries the touching-sector lists from the unlink to the link. Floor and ceiling
	// are then found at the new spot, and a move with moving false also resets interpolation so
	// the actor jumps instead of sliding.
	FLinkContext ctx;
	UnlinkFromWorld(&ctx);
	pos = DVector3(x, y, z);
	LinkToWorld(&ctx);
	P_FindFloorCeiling(this, FLOORCEIL_SPAWNPOS);
	if (!moving)
		ResetInterpolation(this);
}

bool AActor::FixMapthingPos()
{
	// secstart, from the fixed-point walk, decides below which way a line pushes.
	sector_t *secstart = P_PointInSectorBuggy(pos.X, pos.Y);
	// Only the one cell holding the centre is scanned; a centre outside the grid returns false
	// without moving.
	const int blockx = TruncToInt32((pos.X - bmaporgx) / 128.);
	const int blocky = TruncToInt32((pos.Y - bmaporgy) / 128.);
	if (blockx < 0 || blocky < 0 || blockx >= bmapwidth || blocky >= bmapheight)
		return false;

	bool moved = false;
	// The cell's value is an offset into blockmaplump; the first entry there is skipped, and the
	// list ends at -1.
	for (const int32_t *entry = blockmaplump + blockmap[blocky * bmapwidth + blockx] + 1; *entry != -1; entry++)
	{
		line_t *ld = &level.lines[unsigned(*entry)];
		// Lines with the same sector on both sides, or with identical floor and ceiling planes on
		// both sides, and lines whose bounding box the actor's box misses are all skipped.
		if (ld->frontsector == ld->backsector)
			continue;
		if (ld->backsector != nullptr && SamePlane(ld->frontsector->floorplane, ld->backsector->floorplane) &&
		    SamePlane(ld->frontsector->ceilingplane, ld->backsector->ceilingplane))
			continue;
		if (pos.X + radius <= ld->bbox[BOXLEFT] || pos.X - radius >= ld->bbox[BOXRIGHT] ||
		    pos.Y + radius <= ld->bbox[BOXBOTTOM] || pos.Y - radius >= ld->bbox[BOXTOP])
			continue;

		// Perpendicular distance to the line's infinite extension, |cross product| / length; a
		// line with dx 64, dy 0, v1.y 100 and pos.Y 110 gives |64 × 10| / 64 = 10. A zero-length
		// line gives 0.
		const double length = c_sqrt(ld->dx * ld->dx + ld->dy * ld->dy);
		double distance =
		    length == 0 ? 0. : std::fabs(ld->dy * (ld->v1->x - pos.X) + ld->dx * (pos.Y - ld->v1->y)) / length;
		if (distance >= radius)
			continue;

		DPrintf(3, "%s at (%f,%f) lies on %s line %d, distance = %f\n", GetClass()->TypeIdent.GetChars(), pos.X, pos.Y,
		    ld->dx == 0 ? "vertical" : ld->dy == 0 ? "horizontal" : "diagonal", LineIndex(ld), distance);
		// A quarter turn from the line's direction, one way or the other by whether secstart is
		// the back sector. The push of radius - distance leaves the centre exactly radius from the
		// line: radius 20 at distance 12 moves 8 units. Each close line in the cell pushes in
		// turn.
		DAngle ang = DAngle::FromRadians(c_atan2(ld->dy, ld->dx));
		ang = ld->backsector != nullptr && ld->backsector == secstart ? ang + DAngle(90.) : ang - DAngle(90.);
		distance = radius - distance;
		pos.X += distance * ang.Cos();
		pos.Y += distance * ang.Sin();
		ResetInterpolation(this);
		moved = true;
	}
	return moved;
}
