// GL work of the node builder: the vertices met on each splitter, segs on
// the splitter cut at them, and the minisegs that close the gaps between
// them where both sides are open sector space.

#include "maploader/nodebuild.h"

namespace
{
// About 0.0004 degrees: directions closer than this count as one.
constexpr uint32_t ANGLE_EPSILON = 5000;

} // namespace

// Keys the event by the vertex's projection onto the splitter direction, not divided by its
// length, so it only orders vertices along this splitter: origin (0,0), direction (2,0) and vertex
// (3,5) give 6. If FindEvent already finds an event at that distance, that event's vertex stays
// and none is added; the distance is returned either way.
double FNodeBuilder::AddIntersection(const FPrivNode &node, int vertex)
{
	const FPrivVert &v = Vertices[vertex];
	const double dist = (double(v.x) - node.x) * node.dx + (double(v.y) - node.y) * node.dy;
	if (Events.FindEvent(dist) == nullptr)
	{
		FEvent *event = Events.GetNewNode();
		event->distance = dist;
		event->vertex = vertex;
		Events.Insert(event);
	}
	return dist;
}

// PushSeg can grow Segs, so segs are reached only by index after it. Giving a partner also points
// that partner back at the new seg, so the second seg of a pair must be made after the first.
int FNodeBuilder::AddMiniseg(int v1, int v2, int partner, int seg1, int splitseg)
{
	(void)seg1; // the seg of the set the gap was found beside; the miniseg takes nothing from it
	FPrivSeg newseg;
	newseg.v1 = v1;
	newseg.v2 = v2;
	newseg.partner = partner;
	newseg.planenum = splitseg != -1 ? Segs[splitseg].planenum : -1;
	newseg.planefront = true;
	const int nseg = PushSeg(newseg);
	if (partner != -1)
		Segs[partner].partner = nseg;
	return nseg;
}

// Cuts each recorded sharer at every vertex the events hold between its start and its far end,
// walking forward or back as recorded. With events at 0, 10, 20 and 30 and a forward sharer at 0,
// cuts fall at 10 and 20: the last event is never a cut, and meeting the seg's own v2 ends the
// walk early. The partner runs the other way, so seg pairs with the partner's new piece and the
// new piece with the old partner.
void FNodeBuilder::FixSplitSharers(const FPrivNode &node)
{
	(void)node;
	for (unsigned i = 0; i < SplitSharers.Size(); i++)
	{
		int seg = SplitSharers[i].Seg;
		const bool forward = SplitSharers[i].Forward;
		FEvent *event = Events.FindEvent(SplitSharers[i].Distance);
		if (event == nullptr)
			continue;

		const auto step = [&](FEvent *e) { return forward ? Events.Successor(e) : Events.Predecessor(e); };
		FEvent *next = step(event);
		if (next == &Events.Nil)
			continue;
		FEvent *nextnext = step(next);
		if (nextnext == &Events.Nil)
			continue;

		while (nextnext != &Events.Nil)
		{
			if (next->vertex == Segs[seg].v2)
				break;

			const int newseg = SplitSeg(seg, next->vertex, 1);
			Segs[newseg].next = Segs[seg].next;
			Segs[seg].next = newseg;

			const int partner = Segs[seg].partner;
			if (partner != -1)
			{
				const int endpartner = SplitSeg(partner, next->vertex, 1);
				Segs[endpartner].next = Segs[partner].next;
				Segs[partner].next = endpartner;
				Segs[seg].partner = endpartner;
				Segs[endpartner].partner = seg;
				Segs[partner].partner = newseg;
				Segs[newseg].partner = partner;
			}

			// Further cuts fall on the piece that holds the rest of the seg.
			seg = newseg;
			next = nextnext;
			nextnext = step(next);
		}
	}
}

// Each pair of neighbouring events, in rising distance, bounds a gap on the splitter. Minisegs
// close it only when all four checks, at both ends and from both sides, find open space; any -1
// drops the gap. The forward miniseg goes on the head of the front set and its partner on the head
// of the back set.
void FNodeBuilder::AddMinisegs(const FPrivNode &node, int splitseg, int &fset, int &bset)
{
	const int64_t dx = node.dx, dy = node.dy;
	const int64_t rdx = -dx, rdy = -dy;
	FEvent *prev = nullptr;
	for (FEvent *event = Events.GetMinimum(); event != nullptr && event != &Events.Nil;
		 prev = event, event = Events.Successor(event))
	{
		if (prev == nullptr)
			continue;
		const int fseg = CheckLoopStart(dx, dy, prev->vertex, event->vertex);
		if (fseg == -1)
			continue;
		const int bseg = CheckLoopStart(rdx, rdy, event->vertex, prev->vertex);
		if (bseg == -1)
			continue;
		if (CheckLoopEnd(dx, dy, event->vertex) == -1 || CheckLoopEnd(rdx, rdy, prev->vertex) == -1)
			continue;

		const int fnew = AddMiniseg(prev->vertex, event->vertex, -1, fseg, splitseg);
		const int bnew = AddMiniseg(event->vertex, prev->vertex, fnew, bseg, splitseg);
		// Each miniseg faces the sector found on its own side and backs onto the other.
		Segs[fnew].frontsector = Segs[fseg].frontsector;
		Segs[fnew].backsector = Segs[bseg].frontsector;
		Segs[bnew].frontsector = Segs[bseg].frontsector;
		Segs[bnew].backsector = Segs[fseg].frontsector;
		Segs[fnew].next = fset;
		fset = fnew;
		Segs[bnew].next = bset;
		bset = bnew;
	}
}

// Among segs arriving at the vertex, takes the one whose angle lies least below the splitter's,
// counted round the full turn: with the splitter at 0x40000000, a seg at 0x30000000 gives
// 0x10000000 and one at 0x50000000 gives 0xF0000000, so the first wins. Ties go to the seg met
// later.
int FNodeBuilder::CheckLoopStart(int64_t dx, int64_t dy, int vertex, int vertex2)
{
	const FPrivVert &v = Vertices[vertex];
	const uint32_t splitAngle = PointToAngle(dx, dy);
	const double ddx = dx, ddy = dy;

	int bestseg = -1;
	uint32_t bestang = 0;
	for (int segnum = v.segsto; segnum != -1; segnum = Segs[segnum].nextatv2)
	{
		const FPrivVert &start = Vertices[Segs[segnum].v1];
		const uint32_t segAngle = PointToAngle(Delta(start.x, v.x), Delta(start.y, v.y));
		const uint32_t diff = splitAngle - segAngle;
		if (diff < ANGLE_EPSILON)
		{
			const double c = ddx * (double(v.y) - start.y) - ddy * (double(v.x) - start.x);
			if (PointOnLine(c, ddx, ddy))
				continue; // lies along the splitter
		}
		if (bestseg == -1 || diff <= bestang)
		{
			bestang = diff;
			bestseg = segnum;
		}
	}
	if (bestseg == -1)
		return -1;

	for (int segnum = v.segsfrom; segnum != -1; segnum = Segs[segnum].nextatv1)
	{
		if (Segs[segnum].v2 == vertex2)
			return -1; // already joined
		const FPrivVert &end = Vertices[Segs[segnum].v2];
		const uint32_t segAngle = PointToAngle(Delta(end.x, v.x), Delta(end.y, v.y));
		if (splitAngle - segAngle < bestang && Segs[bestseg].partner != segnum)
			return -1; // a wall leaves between the splitter and the best seg: outside
	}
	return bestseg;
}

int FNodeBuilder::CheckLoopEnd(int64_t dx, int64_t dy, int vertex)
{
	const FPrivVert &v = Vertices[vertex];
	// Half a turn reverses the splitter; the search mirrors CheckLoopStart with leaving and
	// arriving segs swapped.
	const uint32_t splitAngle = PointToAngle(dx, dy) + (1u << 31);

	int bestseg = -1;
	uint32_t bestang = 0;
	for (int segnum = v.segsfrom; segnum != -1; segnum = Segs[segnum].nextatv1)
	{
		const FPrivVert &end = Vertices[Segs[segnum].v2];
		const uint32_t diff = PointToAngle(Delta(end.x, v.x), Delta(end.y, v.y)) - splitAngle;
		if (diff < ANGLE_EPSILON)
			continue;
		if (bestseg == -1 || diff <= bestang)
		{
			bestang = diff;
			bestseg = segnum;
		}
	}
	if (bestseg == -1)
		return -1;

	for (int segnum = v.segsto; segnum != -1; segnum = Segs[segnum].nextatv2)
	{
		const FPrivVert &start = Vertices[Segs[segnum].v1];
		const uint32_t segAngle = PointToAngle(Delta(start.x, v.x), Delta(start.y, v.y));
		if (segAngle - splitAngle < bestang && Segs[bestseg].partner != segnum)
			return -1;
	}
	return bestseg;
}
