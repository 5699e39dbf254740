// Moving and turning polyobjects as rigid bodies: each step is tried in full
// and undone when an actor blocks it; the actors in the way are pushed, and
// hurt or crushed where the polyobject's kind says.

#include <algorithm>
#include <cmath>
#include <limits>

#include "combat/p_interaction.h"
#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_setup.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dmidtex.h"
#include "mapspecials/po_actions.h"
#include "mapspecials/po_man.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_blocknode.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_map.h"

namespace
{

// The actors already handled by one blocking check; shared by all calls.
TArray<AActor *> PolyCheckedActors;

// The blockmap column of x, held inside the blockmap: at or left of the origin, or NaN, it gives
// 0, and past the last column it gives bmapwidth - 1. With bmaporgx 0 and more than three columns,
// x = 300 gives 2. PolyCheckRow does the same for rows.
int PolyCheckColumn(double x)
{
	const double cell = (x - bmaporgx) / 128;
	if (!(cell > 0)) // NaN too
		return 0;
	return cell >= bmapwidth - 1 ? bmapwidth - 1 : int(cell);
}

int PolyCheckRow(double y)
{
	const double cell = (y - bmaporgy) / 128;
	if (!(cell > 0))
		return 0;
	return cell >= bmapheight - 1 ? bmapheight - 1 : int(cell);
}

bool PolyActorHandled(AActor *actor)
{
	for (unsigned i = PolyCheckedActors.Size(); i-- > 0;)
	{
		if (PolyCheckedActors[i] == actor)
			return true;
	}
	return false;
}

// The side's ends in the direction it faces out of: the line's first and
// second vertex for a front side, swapped for a back side.
void PolySideSegment(const side_t *side, DVector2 &start, DVector2 &end)
{
	const line_t *line = side->linedef;
	const bool front = line->sidedef[0] == side;
	const vertex_t *a = front ? line->v1 : line->v2, *b = front ? line->v2 : line->v1;
	start = DVector2(a->x, a->y);
	end = DVector2(b->x, b->y);
}

// Whether the line itself would let the actor through.
bool PolyLinePassable(AActor *actor, const line_t *line)
{
	// A one-sided line or one marked blocking never lets the actor through; the other flags block
	// only players, monsters or floaters.
	if (line->backsector == nullptr || (line->flags & (ML_BLOCKING | ML_BLOCKEVERYTHING)))
		return false;
	if ((line->flags & ML_BLOCK_PLAYERS) && actor->player != nullptr)
		return false;
	if ((line->flags & ML_BLOCKMONSTERS) && (actor->flags3 & MF3_ISMONSTER))
		return false;
	if ((actor->flags & MF_FLOAT) && (line->flags & ML_BLOCK_FLOATERS))
		return false;
	if (!(line->flags & ML_3DMIDTEX))
		return true;
	// With a 3D middle texture, the opening starts as wide as possible for the midtex call to
	// narrow. The actor passes when it does not touch the midtex and its top is below the opening,
	// or when it is above the midtex and off its floor.
	FLineOpening open;
	open.top = 3.4028234663852886e38;
	open.bottom = -3.4028234663852886e38;
	const bool touches = P_LineOpening_3dMidtex(actor, line, open);
	return (!touches && actor->pos.Z + actor->Height < open.top) ||
	    (open.abovemidtex && actor->pos.Z > actor->floorz);
}

bool PolyHasPassablePortal(const line_t *line)
{
	return line->portalindex < linePortals.Size() && (linePortals[line->portalindex].mFlags & PortalFlagPassable);
}

} // namespace

// Position, centroid, extent and blockmap links are left to the caller. lastPositions is empty
// before translation, hence the size check.
void FPolyObj::DoMovePolyobj(const DVector2 &delta)
{
	for (unsigned i = 0; i < wallVertices.Size(); i++)
	{
		wallVertices[i]->x += delta.X;
		wallVertices[i]->y += delta.Y;
		if (i < lastPositions.Size())
			lastPositions[i] += delta;
	}
	for (line_t *line : wallLines)
	{
		line->bbox[BOXTOP] += delta.Y;
		line->bbox[BOXBOTTOM] += delta.Y;
		line->bbox[BOXLEFT] += delta.X;
		line->bbox[BOXRIGHT] += delta.X;
	}
}

namespace
{

FBoundingBox PolyUnionBox(const FBoundingBox &a, const FBoundingBox &b)
{
	FBoundingBox box;
	box.SetTop(std::max(a.Top(), b.Top()));
	box.SetBottom(std::min(a.Bottom(), b.Bottom()));
	box.SetLeft(std::min(a.Left(), b.Left()));
	box.SetRight(std::max(a.Right(), b.Right()));
	return box;
}

} // namespace

bool FPolyObj::MovePolyobj(const DVector2 &delta, bool force)
{
	const FBoundingBox oldExtent = extent;
	// Unlinked first, while blockBox still names the old cells; LinkPolyobj later takes extent and
	// blockBox from the moved vertices.
	UnLinkPolyobj();
	DoMovePolyobj(delta);
	if (!force)
	{
		bool blockedNow = false;
		// Every side is checked even after one blocks, so each actor in the way is thrust, not
		// only the first one found.
		for (side_t *side : wallSides)
			blockedNow |= CheckMobjBlocking(side);
		if (blockedNow)
		{
			// Undoing the shift leaves position and centroid untouched, since they change only
			// after a free move.
			DoMovePolyobj(-delta);
			LinkPolyobj();
			return false;
		}
	}
	position += delta;
	centroid += delta;
	LinkPolyobj();
	ClearSubsectorLinks();
	// The union of the old and new boxes is rescanned, so actors the polyobject left and those it
	// now covers both get new floors and ceilings.
	RecalcActorFloorCeil(PolyUnionBox(oldExtent, extent));
	return true;
}

bool FPolyObj::RotatePolyobj(DAngle delta, bool force)
{
	const FBoundingBox oldExtent = extent;
	// The total angle from the rest offsets every time, so repeated turns
	// gather no rounding error.
	const DAngle turned = angle + delta;
	// Each vertex becomes its rest offset rotated by the total angle, plus position: a rest offset
	// of (10, 0) at 90 degrees lands at position + (0, 10).
	const double s = turned.Sin(), c = turned.Cos();
	UnLinkPolyobj();
	const unsigned count = std::min(wallVertices.Size(), restOffsets.Size());
	for (unsigned i = 0; i < count; i++)
	{
		vertex_t *v = wallVertices[i];
		lastPositions[i] = DVector2(v->x, v->y);
		const DVector2 &rest = restOffsets[i];
		v->x = rest.X * c - rest.Y * s + position.X;
		v->y = rest.X * s + rest.Y * c + position.Y;
	}
	// Counted before the blocking check, so a blocked attempt counts too.
	turnCount++;
	// Line boxes are rebuilt before the check, which reads them to pick cells and test actors.
	UpdateBBox();
	if (!force)
	{
		bool blockedNow = false;
		for (side_t *side : wallSides)
			blockedNow |= CheckMobjBlocking(side);
		if (blockedNow)
		{
			for (unsigned i = 0; i < count; i++)
			{
				wallVertices[i]->x = lastPositions[i].X;
				wallVertices[i]->y = lastPositions[i].Y;
			}
			UpdateBBox();
			LinkPolyobj();
			return false;
		}
	}
	// angle changes only once the turn holds, so after a blocked turn the next attempt starts from
	// the same angle.
	angle += delta;
	LinkPolyobj();
	ClearSubsectorLinks();
	RecalcActorFloorCeil(PolyUnionBox(oldExtent, extent));
	return true;
}

bool FPolyObj::CheckMobjBlocking(side_t *side)
{
	line_t *line = side->linedef;
	bool blocking = false;
	if (blocklinks == nullptr || bmapwidth <= 0 || bmapheight <= 0)
		return false;
	const int top = PolyCheckRow(line->bbox[BOXTOP]), bottom = PolyCheckRow(line->bbox[BOXBOTTOM]);
	const int left = PolyCheckColumn(line->bbox[BOXLEFT]), right = PolyCheckColumn(line->bbox[BOXRIGHT]);
	// Cleared per side, so an actor in several cells is tested once per side, yet it may be thrust
	// by more than one side in the same move.
	PolyCheckedActors.Clear();
	const int lineGroup = line->frontsector != nullptr ? line->frontsector->PortalGroup : 0;
	for (int y = bottom; y <= top; y++)
	{
		for (int x = left; x <= right; x++)
		{
			for (FBlockNode *node = blocklinks[y * bmapwidth + x]; node != nullptr; node = node->nextactor)
			{
				AActor *mobj = node->actor;
				if (mobj == nullptr || PolyActorHandled(mobj))
					continue;
				PolyCheckedActors.Push(mobj);
				if (!(mobj->flags & MF_SOLID) || (mobj->flags & MF_NOCLIP))
					continue;
				bool push = !PolyLinePassable(mobj, line);
				const int group = mobj->Sector != nullptr ? mobj->Sector->PortalGroup : 0;
				// The actor's position is carried into the line's portal group before the box
				// tests.
				const DVector2 pos = DVector2(mobj->pos.X, mobj->pos.Y) + Displacements.OffsetBetween(group, lineGroup);
				const FBoundingBox box(pos.X, pos.Y, mobj->radius);
				if (box.Right() <= line->bbox[BOXLEFT] || box.Left() >= line->bbox[BOXRIGHT] ||
				    box.Top() <= line->bbox[BOXBOTTOM] || box.Bottom() >= line->bbox[BOXTOP])
					continue;
				// A box wholly on one side of the line is left alone; only a straddling box, -1,
				// goes on.
				if (box.BoxOnLineSide(line) != -1)
					continue;
				// Behind a passable portal, an actor that can stay where it is does not block.
				if (PolyHasPassablePortal(line) && P_TryMove(mobj, DVector2(mobj->pos.X, mobj->pos.Y), 0))
					continue;
				if (line->sidedef[1] != nullptr)
				{
					// A positive cross product puts the actor's centre on the back. For a line
					// from (0, 0) with dx 0 and dy 64, an actor at x = 10 gives -640, the front,
					// and at x = -10 it gives 640, the back.
					const double cross = (mobj->pos.Y - line->v1->y) * line->dx + (line->v1->x - mobj->pos.X) * line->dy;
					const int sideNumber = cross > 1. / 65536 ? 1 : 0;
					if (line->sidedef[sideNumber] != side)
						continue;
					// Through a passable line, the actor is pushed only when the far sector's
					// floor is above its feet or its ceiling is below its head.
					if (!push)
					{
						const side_t *other = line->sidedef[sideNumber ^ 1];
						const sector_t *sec = other != nullptr ? other->sector : nullptr;
						if (sec != nullptr && (sec->floorplane.ZatPoint(mobj->pos.X, mobj->pos.Y) > mobj->pos.Z ||
						                          sec->ceilingplane.ZatPoint(mobj->pos.X, mobj->pos.Y) <
						                              mobj->pos.Z + mobj->Height))
							push = true;
						else
							continue;
					}
				}
				ThrustMobj(mobj, side);
				blocking = true;
			}
		}
	}
	return blocking;
}

void FPolyObj::ThrustMobj(AActor *actor, side_t *side)
{
	// Actors that are neither shootable nor players return here, before any grind.
	if (!(actor->flags & MF_SHOOTABLE) && actor->player == nullptr)
		return;
	DVector2 start, end;
	PolySideSegment(side, start, end);
	// The push points 90 degrees clockwise of the side's direction, out of its face: a side from
	// (0, 0) to (0, 64) has direction 90, so the push is along +x.
	const DAngle direction = DAngle::FromRadians(std::atan2(end.Y - start.Y, end.X - start.X)) - DAngle(90.);
	double force = 1;
	if (DPolyAction *mover = specialdata.Get())
	{
		// The push grows with the running action's speed and is held between 1 and 4; with no
		// action it is 1. A move at speed 16 gives 2.
		force = mover->speed * (mover->IsKindOf(RUNTIME_CLASS(DRotatePoly)) ? 0.0439453125 : 0.125);
		// Written so that a NaN speed comes out as the smallest push.
		force = force > 4 ? 4 : force >= 1 ? force : 1;
	}
	const DVector2 thrust(direction.Cos() * force, direction.Sin() * force);
	actor->Vel.X += thrust.X;
	actor->Vel.Y += thrust.Y;
	if (crushDamage != 0)
	{
		const DVector2 pos = P_GetOffsetPosition(actor->pos.X, actor->pos.Y, thrust.X, thrust.Y);
		// Damage comes when the polyobject hurts on contact or the pushed spot is out of reach.
		// The bleed uses the damage dealt, or crushDamage when none was dealt.
		if (hurtOnContact || !P_CheckMove(actor, pos))
		{
			const int dealt = P_DamageMobj(actor, nullptr, nullptr, crushDamage, NAME_Crush);
			P_TraceBleed(dealt > 0 ? dealt : crushDamage, actor);
		}
	}
	// Grinding follows the level flag for every pushed actor, whether it crushes or not.
	if (level.flags2 & LEVEL2_POLYGRIND)
		actor->Grind(false);
}

void FPolyObj::RecalcActorFloorCeil(const FBoundingBox &box) const
{
	// Only the blockmap's own area holds actors; a polyobject sent far away
	// must not make the walk visit cells that do not exist.
	FBoundingBox walked;
	// One cell of margin is kept on each side. A box wholly outside leaves an empty range and
	// returns.
	walked.SetLeft(std::max(box.Left(), bmaporgx - 128));
	walked.SetRight(std::min(box.Right(), bmaporgx + bmapwidth * 128. + 128));
	walked.SetBottom(std::max(box.Bottom(), bmaporgy - 128));
	walked.SetTop(std::min(box.Top(), bmaporgy + bmapheight * 128. + 128));
	if (!(walked.Left() <= walked.Right() && walked.Bottom() <= walked.Top()))
		return;
	FBlockThingsIterator it(walked);
	while (AActor *actor = it.Next())
	{
		// The iterator yields the actors of whole cells, so each one is tested against the
		// unclamped box with its radius.
		if (actor->pos.X + actor->radius > box.Left() && actor->pos.X - actor->radius < box.Right() &&
		    actor->pos.Y + actor->radius > box.Bottom() && actor->pos.Y - actor->radius < box.Top())
			P_FindFloorCeiling(actor, 0);
	}
}

void FPolyObj::UpdateLinks()
{
	if (hasPortals != 2)
		return;
	// The groups shifted by this call; kept between calls for its storage.
	static TArray<int> processed;
	processed.Clear();
	for (line_t *line : wallLines)
	{
		if (line->portalindex >= linePortals.Size())
			continue;
		FLinePortal &port = linePortals[line->portalindex];
		if (port.mType != LinePortalLinked || !(port.mFlags & PortalFlagPassable) || port.mDestination == nullptr)
			continue;
		const DVector2 old = port.mDisplacement;
		const line_t *dest = port.mDestination;
		// The displacement runs from the origin line's v1 to the destination's v2, and the
		// destination's portal gets its negation.
		port.mDisplacement = DVector2(dest->v2->x - port.mOrigin->v1->x, dest->v2->y - port.mOrigin->v1->y);
		if (dest->portalindex < linePortals.Size())
			linePortals[dest->portalindex].mDisplacement = -port.mDisplacement;
		const int group = dest->frontsector != nullptr ? dest->frontsector->PortalGroup : 0;
		// A group is shifted once per call, by the change of the first portal found leading to it.
		if (processed.Find(group) < processed.Size())
			continue;
		processed.Push(group);
		if (Displacements.dimension >= 2)
			Displacements.ShiftGroup(group, port.mDisplacement - old);
	}
}

void FPolyObj::ClosestPoint(const DVector2 &p, DVector2 &out, side_t **side) const
{
	// Ties keep the first side. With no sides, out is (0, 0) and the side is null.
	double best = std::numeric_limits<double>::infinity();
	DVector2 bestPoint(0., 0.);
	side_t *bestSide = nullptr;
	for (side_t *sd : wallSides)
	{
		DVector2 a, b;
		PolySideSegment(sd, a, b);
		const DVector2 ab = b - a;
		const double lengthSq = ab.X * ab.X + ab.Y * ab.Y;
		DVector2 nearest = a;
		if (lengthSq != 0)
		{
			// u is the projection along the side, clamped to its ends: a side from (0, 0) to (10,
			// 0) and p = (4, 3) give u 0.4, nearest (4, 0) and distance squared 9. A zero-length
			// side uses its start.
			const double u = ((p.X - a.X) * ab.X + (p.Y - a.Y) * ab.Y) / lengthSq;
			nearest = u <= 0 ? a : u >= 1 ? b : a + ab * u;
		}
		const double dx = p.X - nearest.X, dy = p.Y - nearest.Y;
		const double distSq = dx * dx + dy * dy;
		if (distSq < best)
		{
			best = distSq;
			bestPoint = nearest;
			bestSide = sd;
		}
	}
	out = bestPoint;
	if (side != nullptr)
		*side = bestSide;
}
