// The node builder's life and its recursive partitioning: choosing a
// splitter for a set of segs, splitting the set, and recording the leaves.

#include "maploader/nodebuild.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/m_bbox.h"
#include "core/numconv.h"

namespace
{
// Heuristic refuses a crossing whose point lies within 7 units of an end on both the x and the y
// axis.
constexpr double SPLIT_NEAR_END = 7;  // fixed units: a crossing this close to an end is refused
// Crossings with a fraction outside FRACTION_LOW to FRACTION_HIGH get the near-end checks and
// penalty in Heuristic.
constexpr double FRACTION_LOW = 0.001;
constexpr double FRACTION_HIGH = 0.999;

// The box starts inverted so that the first point given to AddSegToBBox sets all four sides.
void ClearBox(int32_t bbox[4])
{
	bbox[BOXTOP] = INT_MIN;
	bbox[BOXBOTTOM] = INT_MAX;
	bbox[BOXLEFT] = INT_MAX;
	bbox[BOXRIGHT] = INT_MIN;
}

// A sort below this size is an insertion sort: stable like the merge sort
// and, unlike it, without a scratch buffer, so mini-BSP rebuilds allocate
// nothing. Both give the one stable order.
constexpr unsigned SMALL_SORT = 32;
} // namespace

// Does the whole build in the constructor. The steps run in this order and end in BuildTree, which
// needs Segs, Vertices and Planes already filled.
FNodeBuilder::FNodeBuilder(FLevel &level, TArray<FPolyStart> &polyspots, TArray<FPolyStart> &anchors,
	bool makeGLNodes)
	: GLNodes(makeGLNodes), Level(level)
{
	VertexMap = std::make_unique<FVertexMap>(*this, Level.minx, Level.miny, Level.maxx, Level.maxy);
	FindUsedVertices(Level.Vertices, Level.NumVertices);
	MakeSegsFromSides();
	FindPolyContainers(polyspots, anchors);
	GroupSegPlanes();
	BuildTree();
}

// Leaves every array empty and VertexMap null; Clear then gives it a simple vertex map before
// BuildMini is used.
FNodeBuilder::FNodeBuilder(FLevel &level) : Level(level)
{
}

FNodeBuilder::~FNodeBuilder() = default;

void FNodeBuilder::BuildTree()
{
	// -1 means that no seg is forced behind the splitter.
	HackSeg = HackMate = -1;
	int32_t bbox[4];
	// The root set is the seg list starting at seg 0, and the root's box is not needed.
	CreateNode(0, Segs.Size(), bbox);
	// Leaf sets are gathered during the recursion and are turned into SegList ranges only after
	// the whole tree exists.
	CreateSubsectorsForReal();
}

void FNodeBuilder::Clear()
{
	Nodes.Clear();
	Subsectors.Clear();
	SubsectorSets.Clear();
	Segs.Clear();
	Vertices.Clear();
	SegList.Clear();
	PlaneChecked.Clear();
	Planes.Clear();
	Touched.Clear();
	Colinear.Clear();
	SplitSharers.Clear();
	// An existing vertex map is kept; only a builder that has none gets a simple one.
	if (VertexMap == nullptr)
		VertexMap = std::make_unique<FVertexMapSimple>(*this);
}

int *FNodeBuilder::GetOldVertexTable()
{
	// release hands ownership to the caller, so a second call returns null.
	return OldVertexTable.release();
}

void FNodeBuilder::BuildMini(bool makeGLNodes)
{
	// Sets the seg planes up the simple way, with no polyobject container search, before the tree
	// is built.
	GLNodes = makeGLNodes;
	GroupSegPlanesSimple();
	// A subsector always has segs; an empty call leaves an empty tree rather
	// than reading a seg that is not there.
	if (Segs.Size() == 0)
		return;
	BuildTree();
}

int FNodeBuilder::CreateNode(int set, unsigned count, int32_t bbox[4])
{
	FPrivNode node;
	int splitseg = -1;
	// With 200 segs, skip is 3 and every third seg of an unscored plane is tried; under 64 segs,
	// skip is 0 and every one is tried.
	const int skip = int(count / 64);
	int selstat;

	// The attempts run in this order: honor polyobject loops while skipping segs, then honor them
	// trying every seg. Only if the last of those found a forbidden split are loops ignored, again
	// with skipping first. Last, CheckSubsector may force a split inside a would-be leaf.
	if ((selstat = SelectSplitter(set, node, splitseg, skip, true)) > 0
		|| (skip > 0 && (selstat = SelectSplitter(set, node, splitseg, 1, true)) > 0)
		|| (selstat < 0
			&& (SelectSplitter(set, node, splitseg, skip, false) > 0
				|| (skip > 0 && SelectSplitter(set, node, splitseg, 1, false) > 0)))
		|| CheckSubsector(set, node, splitseg))
	{
		int set1, set2;
		unsigned count1, count2;
		// Child 0 takes the front set and child 1 the back set; each recursive call fills the
		// matching node.bbox entry.
		SplitSegs(set, node, splitseg, set1, set2, count1, count2);
		node.intchildren[0] = uint32_t(CreateNode(set1, count1, node.bbox[0]));
		node.intchildren[1] = uint32_t(CreateNode(set2, count2, node.bbox[1]));
		// The parent's box is the union of its two children's boxes.
		bbox[BOXTOP] = std::max(node.bbox[0][BOXTOP], node.bbox[1][BOXTOP]);
		bbox[BOXBOTTOM] = std::min(node.bbox[0][BOXBOTTOM], node.bbox[1][BOXBOTTOM]);
		bbox[BOXLEFT] = std::min(node.bbox[0][BOXLEFT], node.bbox[1][BOXLEFT]);
		bbox[BOXRIGHT] = std::max(node.bbox[0][BOXRIGHT], node.bbox[1][BOXRIGHT]);
		// Children are pushed before their parent, so the root ends up as the last node.
		return int(Nodes.Push(node));
	}
	// A leaf is returned as its subsector index with the top bit set; subsector 5 gives
	// 0x80000005.
	return int(0x80000000u | uint32_t(CreateSubsector(set, bbox)));
}

int FNodeBuilder::SelectSplitter(int set, FPrivNode &node, int &splitseg, int step, bool nosplit)
{
	// One bit per plane, cleared on every call, so each plane is scored at most once per call.
	if (PlaneChecked.Size() > 0)
		memset(PlaneChecked.Data(), 0, PlaneChecked.Size());

	int bestseg = -1;
	// Starting at 0 means only a positive score can be chosen.
	int bestvalue = 0;
	bool nosplitters = false;
	int stepleft = 0;

	for (int seg = set; seg != -1; seg = Segs[seg].next)
	{
		if (--stepleft > 0)
			continue;

		const FPrivSeg *pseg = &Segs[seg];
		const int pnum = pseg->planenum;
		if (pnum >= 0 && (PlaneChecked[pnum >> 3] & (1 << (pnum & 7))))
		{
			stepleft = 0; // this plane was scored: try the next seg instead
			continue;
		}
		// Marks the plane so later segs of the set on the same plane are not scored again. A seg
		// with no plane is always scored.
		if (pnum >= 0)
			PlaneChecked[pnum >> 3] |= uint8_t(1 << (pnum & 7));
		stepleft = step;

		FPrivNode candidate;
		SetNodeFromSeg(candidate, pseg);
		const int value = Heuristic(candidate, set, nosplit);
		if (value > bestvalue)
		{
			bestvalue = value;
			bestseg = seg;
		}
		else if (value < 0)
		{
			// Set even if a later seg scores well; the flag only matters when no seg wins, and it
			// turns the result into -1.
			nosplitters = true;
		}
	}

	// Returns 1 when a splitter was found, -1 when none was found and some seg was forbidden, and
	// 0 otherwise.
	if (bestseg < 0)
		return nosplitters ? -1 : 0;

	splitseg = bestseg;
	SetNodeFromSeg(node, &Segs[bestseg]);
	return 1;
}

void FNodeBuilder::SetNodeFromSeg(FPrivNode &node, const FPrivSeg *pseg) const
{
	// A grouped seg uses its plane's line, so every seg on one plane gives the same splitter.
	if (pseg->planenum >= 0)
	{
		const FSimpleLine &plane = Planes[pseg->planenum];
		node.x = plane.x;
		node.y = plane.y;
		node.dx = plane.dx;
		node.dy = plane.dy;
	}
	else
	{
		const FPrivVert &v1 = Vertices[pseg->v1];
		const FPrivVert &v2 = Vertices[pseg->v2];
		node.x = v1.x;
		node.y = v1.y;
		node.dx = Delta(v2.x, v1.x);
		node.dy = Delta(v2.y, v1.y);
	}
}

// The score starts at 1000000. Each seg on one side adds 8 for a line seg or 2 for a miniseg, a
// near-end crossing subtracts a penalty, and a balance term is added at the end. The result is 0
// when the line does not divide the set and -1 when the split is forbidden.
int FNodeBuilder::Heuristic(FPrivNode &node, int set, bool honorNoSplit)
{
	int score = 1000000;
	int segsInSet = 0;
	int counts[2] = {0, 0};
	int realSegs[2] = {0, 0};
	int specialSegs[2] = {0, 0};
	bool splitter = false;

	Touched.Clear();
	Colinear.Clear();

	for (int i = set; i != -1; i = Segs[i].next)
	{
		segsInSet++;
		const FPrivSeg *test = &Segs[i];
		int sidev[2];
		int side;
		// The forced seg counts as lying on the line, on the back side.
		if (i == HackSeg)
		{
			side = 1;
			sidev[0] = sidev[1] = 0;
		}
		else
		{
			side = ClassifyLine(node, &Vertices[test->v1], &Vertices[test->v2], sidev);
		}

		if (side >= 0)
		{
			// For loop segs, records each loop that has a seg lying on the line and each loop that
			// only touches it at one end.
			if (test->loopnum != 0 && honorNoSplit)
			{
				if (sidev[0] == 0 && sidev[1] == 0)
				{
					if (Colinear.Find(test->loopnum) == Colinear.Size())
						Colinear.Push(test->loopnum);
				}
				else if (sidev[0] == 0 || sidev[1] == 0)
				{
					if (Touched.Find(test->loopnum) == Touched.Size())
						Touched.Push(test->loopnum);
				}
			}
			counts[side]++;
			if (test->linedef != -1)
			{
				realSegs[side]++;
				// A line seg with the same sector on both sides is counted as special.
				if (test->frontsector == test->backsector)
					specialSegs[side]++;
				score += 8;
			}
			else
			{
				score += 2;
			}
			continue;
		}

		// The line crosses the seg.
		if (test->loopnum != 0)
		{
			// When polyobject loops are honored, cutting a loop seg rules out the whole splitter.
			if (honorNoSplit)
				return -1;
			splitter = true;
		}

		const double frac = InterceptVector(node, *test);
		if (frac < FRACTION_LOW || frac > FRACTION_HIGH)
		{
			const FPrivVert &v1 = Vertices[test->v1];
			const FPrivVert &v2 = Vertices[test->v2];
			const double x = v1.x + frac * (double(v2.x) - v1.x);
			const double y = v1.y + frac * (double(v2.y) - v1.y);
			if ((fabs(x - v1.x) <= SPLIT_NEAR_END && fabs(y - v1.y) <= SPLIT_NEAR_END)
				|| (fabs(x - v2.x) <= SPLIT_NEAR_END && fabs(y - v2.y) <= SPLIT_NEAR_END))
				return -1;
			// Worked case: frac 0.0005 and frac 0.9995 both give a penalty of 2000, leaving 998000
			// of the starting score.
			const double penalty = std::trunc(frac > FRACTION_HIGH ? 1 / (1 - frac) : 1 / frac);
			// Only as low as 1: a near-end split is bad, not forbidden.
			score = double(score) - penalty < 1 ? 1 : score - int(penalty);
		}

		// A crossing seg counts on both sides, since it will be cut in two.
		counts[0]++;
		counts[1]++;
		if (test->linedef != -1)
		{
			realSegs[0]++;
			realSegs[1]++;
			if (test->frontsector == test->backsector)
			{
				specialSegs[0]++;
				specialSegs[1]++;
			}
		}
	}

	// Every seg on one side means no division at all.
	if (counts[0] == 0 || counts[1] == 0)
		return 0;
	// A side of only minisegs would be a leaf with nothing to draw.
	if (realSegs[0] == 0 || realSegs[1] == 0)
		return -1;
	// When loops are honored, a side whose real segs all have the same sector on both sides is
	// refused.
	if (honorNoSplit && (specialSegs[0] == realSegs[0] || specialSegs[1] == realSegs[1]))
		return -1;

	// A line that touches a polyobject's container loop must run along it.
	if (Touched.Size() != 0 && Colinear.Size() == 0)
		return -1;
	// Every touched loop must also have a seg lying along the line.
	for (int loop : Touched)
	{
		if (Colinear.Find(loop) == Colinear.Size())
			return -1;
	}

	// An axis-aligned line gets a bonus: 160 segs give +10, or +1280 if it cuts a loop seg, which
	// can happen only when loops are not honored.
	if (node.dx == 0 || node.dy == 0)
		score += splitter ? segsInSet * 8 : segsInSet / 16;

	// Rewards balance: 30 segs against 10 gives 40 - 20 = 20, while 20 against 20 gives 40.
	score += (counts[0] + counts[1]) - std::abs(counts[0] - counts[1]);
	return score;
}

// Returns the fraction along the seg, from v1 to v2, where the splitter's endless line meets it.
// The math is done in doubles so the products of large coordinates cannot overflow.
double FNodeBuilder::InterceptVector(const FPrivNode &splitter, const FPrivSeg &seg) const
{
	const FPrivVert &v1 = Vertices[seg.v1];
	const FPrivVert &v2 = Vertices[seg.v2];
	const double v2x = v2.x, v2y = v2.y, v1x = v1.x, v1y = v1.y;
	const double splitx = splitter.x, splity = splitter.y, splitdx = splitter.dx, splitdy = splitter.dy;

	const double den = (v2x - v1x) * splitdy - splitdx * (v2y - v1y);
	if (den == 0)
		return 0; // parallel
	const double num = (v1y - splity) * splitdx + (splitx - v1x) * splitdy;
	return num / den;
}

void FNodeBuilder::SplitSegs(int set, FPrivNode &node, int splitseg, int &outset0, int &outset1, unsigned &count0,
	unsigned &count1)
{
	// Both output lists start empty. Segs are pushed at the head of a list, so each output list is
	// in reverse order of handling.
	outset0 = outset1 = -1;
	count0 = count1 = 0;
	Events.DeleteAll();
	SplitSharers.Clear();

	while (set != -1)
	{
		// next is saved first, because relinking the seg overwrites its next.
		const int next = Segs[set].next;
		int sidev[2];
		int side;
		bool hack = false;
		bool split = false;
		int splitvert = -1;

		if (HackSeg == set)
		{
			// The forced seg is used once and then cleared.
			HackSeg = -1;
			side = 1;
			sidev[0] = sidev[1] = 0;
			hack = true;
		}
		else
		{
			side = ClassifyLine(node, &Vertices[Segs[set].v1], &Vertices[Segs[set].v2], sidev);
		}

		if (side == -1)
		{
			const double frac = InterceptVector(node, Segs[set]);
			const FPrivVert &v1 = Vertices[Segs[set].v1];
			const FPrivVert &v2 = Vertices[Segs[set].v2];
			FPrivVert newvert;
			// The offset from v1 can pass 2^31 on a seg longer than 32767
			// units; the point itself lies between the ends and fits.
			newvert.x = int32_t(v1.x + int64_t(frac * (double(v2.x) - v1.x)));
			newvert.y = int32_t(v1.y + int64_t(frac * (double(v2.y) - v1.y)));
			// The vertex map gives the vertex to use for the crossing point.
			splitvert = VertexMap->SelectVertexClose(newvert);

			if (splitvert == Segs[set].v1 || splitvert == Segs[set].v2)
			{
				// The point snapped to one of the seg's own ends: keep it whole.
				side = count0 == 0 ? 0 : 1;
			}
			else
			{
				// The new seg always joins the front list and the original joins the back list;
				// sidev[0] decides which piece is which.
				const int newseg = SplitSeg(set, splitvert, sidev[0]);
				Segs[newseg].next = outset0;
				outset0 = newseg;
				Segs[set].next = outset1;
				outset1 = set;
				count0++;
				count1++;
				split = true;

				// The partner is cut at the same vertex. Its new piece is linked right after it
				// and becomes the partner of the front piece.
				const int partner = Segs[set].partner;
				if (partner != -1)
				{
					const int endpartner = SplitSeg(partner, splitvert, sidev[1]);
					Segs[endpartner].next = Segs[partner].next;
					Segs[partner].next = endpartner;
					Segs[newseg].partner = endpartner;
					Segs[endpartner].partner = newseg;
				}
			}
		}

		if (side == 0)
		{
			Segs[set].next = outset0;
			outset0 = set;
			count0++;
		}
		else if (side == 1)
		{
			Segs[set].next = outset1;
			outset1 = set;
			count1++;
		}

		// For GL nodes, every point where a seg meets the splitter is recorded, for the minisegs
		// added later.
		if (GLNodes)
		{
			if (split)
			{
				AddIntersection(node, splitvert);
			}
			else if (sidev[0] == 0)
			{
				const double dist1 = AddIntersection(node, Segs[set].v1);
				if (sidev[1] == 0)
				{
					const double dist2 = AddIntersection(node, Segs[set].v2);
					// A seg lying on the splitter is recorded with the distance of its start and
					// whether it runs forward along the splitter.
					SplitSharers.Push({dist1, set, dist2 > dist1});
				}
			}
			else if (sidev[1] == 0)
			{
				AddIntersection(node, Segs[set].v2);
			}

			// Adds a back miniseg from v2 to v1 behind the forced seg. Its front partner is a new
			// miniseg, or the mate seg when there is one. Both take the forced seg's front sector
			// on both sides.
			if (hack)
			{
				const int newback = AddMiniseg(Segs[set].v2, Segs[set].v1, -1, set, splitseg);
				int newfront;
				if (HackMate == -1)
				{
					newfront = AddMiniseg(Segs[set].v1, Segs[set].v2, newback, set, splitseg);
					Segs[newfront].next = outset0;
					outset0 = newfront;
				}
				else
				{
					newfront = HackMate;
					Segs[newfront].partner = newback;
					Segs[newback].partner = newfront;
				}
				sector_t *sector = Segs[set].frontsector;
				Segs[newback].frontsector = Segs[newback].backsector = sector;
				Segs[newfront].frontsector = Segs[newfront].backsector = sector;
				Segs[newback].next = outset1;
				outset1 = newback;
			}
		}
		set = next;
	}

	// Runs for both kinds of node; only GL nodes get minisegs.
	FixSplitSharers(node);
	if (GLNodes)
		AddMinisegs(node, splitseg, outset0, outset1);
}

// Cuts seg A→B at S and returns the new seg's index. Either the new seg is A→S and the old one
// becomes S→B, or the new seg is S→B and the old one becomes A→S. The per-vertex lists are
// relinked so each seg stays on its endpoints' lists.
int FNodeBuilder::SplitSeg(int segnum, int splitvert, int v1InFront)
{
	FPrivSeg newseg = Segs[segnum];
	const int newnum = int(Segs.Size());

	if (v1InFront <= 0)
	{
		// The new seg is the start piece; the old one keeps the end.
		const int oldv1 = Segs[segnum].v1;
		newseg.v2 = splitvert;
		Segs[segnum].v1 = splitvert;

		// Finds the old seg on its old start vertex's list and unlinks it, since it now starts at
		// the split vertex.
		int *link = &Vertices[oldv1].segsfrom;
		while (*link != segnum)
		{
			assert(*link != -1);
			link = &Segs[*link].nextatv1;
		}
		*link = Segs[segnum].nextatv1;

		// The new piece joins the from-list of the old start and the to-list of the split vertex,
		// and the old piece joins the split vertex's from-list.
		newseg.nextatv1 = Vertices[oldv1].segsfrom;
		Vertices[oldv1].segsfrom = newnum;
		newseg.nextatv2 = Vertices[splitvert].segsto;
		Vertices[splitvert].segsto = newnum;
		Segs[segnum].nextatv1 = Vertices[splitvert].segsfrom;
		Vertices[splitvert].segsfrom = segnum;
	}
	else
	{
		// The new seg is the end piece; the old one keeps the start.
		const int oldv2 = Segs[segnum].v2;
		newseg.v1 = splitvert;
		Segs[segnum].v2 = splitvert;

		// The mirror case: the old seg is unlinked from its old end vertex's to-list.
		int *link = &Vertices[oldv2].segsto;
		while (*link != segnum)
		{
			assert(*link != -1);
			link = &Segs[*link].nextatv2;
		}
		*link = Segs[segnum].nextatv2;

		newseg.nextatv2 = Vertices[oldv2].segsto;
		Vertices[oldv2].segsto = newnum;
		newseg.nextatv1 = Vertices[splitvert].segsfrom;
		Vertices[splitvert].segsfrom = newnum;
		Segs[segnum].nextatv2 = Vertices[splitvert].segsto;
		Vertices[splitvert].segsto = segnum;
	}

	Segs.Push(newseg);
	return newnum;
}

bool FNodeBuilder::CheckSubsector(int set, FPrivNode &node, int &splitseg)
{
	const sector_t *sec = nullptr;
	bool haveSector = false;
	int seg = set;

	// Minisegs are skipped; the loop stops at the first line seg whose front sector differs from
	// the first line seg's.
	for (; seg != -1; seg = Segs[seg].next)
	{
		if (Segs[seg].linedef == -1)
			continue;
		if (!haveSector)
		{
			sec = Segs[seg].frontsector;
			haveSector = true;
		}
		else if (Segs[seg].frontsector != sec)
		{
			break;
		}
	}

	if (seg == -1)
		return GLNodes ? CheckSubsectorOverlappingSegs(set, node, splitseg) : false;

	// Two sectors in one convex set: split along the first seg of the second.
	splitseg = -1;
	return ShoveSegBehind(set, node, seg, -1);
}

bool FNodeBuilder::CheckSubsectorOverlappingSegs(int set, FPrivNode &node, int &splitseg)
{
	// Looks for two segs with the same v1 and v2, the first of them a line seg. The check is
	// quadratic in the size of the set.
	for (int i = set; i != -1; i = Segs[i].next)
	{
		if (Segs[i].linedef == -1)
			continue;
		const int v1 = Segs[i].v1, v2 = Segs[i].v2;
		for (int j = Segs[i].next; j != -1; j = Segs[j].next)
		{
			if (Segs[j].v1 != v1 || Segs[j].v2 != v2)
				continue;
			splitseg = -1;
			// A miniseg copy lets the line seg be forced behind with the miniseg as its mate;
			// otherwise the later line seg is forced.
			if (Segs[j].linedef == -1)
				return ShoveSegBehind(set, node, i, j);
			return ShoveSegBehind(set, node, j, i);
		}
	}
	return false;
}

bool FNodeBuilder::ShoveSegBehind(int set, FPrivNode &node, int seg, int mate)
{
	// The splitter runs along the forced seg, and setting HackSeg makes Heuristic and SplitSegs
	// put that seg on the back.
	SetNodeFromSeg(node, &Segs[seg]);
	HackSeg = seg;
	HackMate = mate;
	if (!Segs[seg].planefront)
	{
		// The start moves to the seg's end, a vertex, so it fits.
		node.x = int32_t(node.x + node.dx);
		node.y = int32_t(node.y + node.dy);
		node.dx = -node.dx;
		node.dy = -node.dy;
	}
	// Loops are ignored here, and only a positive score is accepted.
	return Heuristic(node, set, false) > 0;
}

void FNodeBuilder::AddSegToBBox(int32_t bbox[4], const FPrivSeg *seg) const
{
	for (int v : {seg->v1, seg->v2})
	{
		const FPrivVert &vert = Vertices[v];
		if (vert.x < bbox[BOXLEFT])
			bbox[BOXLEFT] = vert.x;
		if (vert.x > bbox[BOXRIGHT])
			bbox[BOXRIGHT] = vert.x;
		if (vert.y < bbox[BOXBOTTOM])
			bbox[BOXBOTTOM] = vert.y;
		if (vert.y > bbox[BOXTOP])
			bbox[BOXTOP] = vert.y;
	}
}

int FNodeBuilder::CreateSubsector(int set, int32_t bbox[4])
{
	// The set is only recorded here; CreateSubsectorsForReal turns it into a SegList range later.
	ClearBox(bbox);
	const int ssnum = int(SubsectorSets.Push(set));
	for (int seg = set; seg != -1; seg = Segs[seg].next)
		AddSegToBBox(bbox, &Segs[seg]);
	return ssnum;
}

void FNodeBuilder::CreateSubsectorsForReal()
{
	Subsectors.Clear();
	for (int set : SubsectorSets)
	{
		FPrivSubsector sub;
		// Each subsector is a contiguous run of SegList, sorted in place after it is filled.
		sub.first = SegList.Size();
		for (int seg = set; seg != -1; seg = Segs[seg].next)
			SegList.Push(seg);
		sub.numsegs = SegList.Size() - sub.first;
		SortSegs(SegList.Data() + sub.first, sub.numsegs);
		Subsectors.Push(sub);
	}
}

void FNodeBuilder::SortSegs(int *first, unsigned count)
{
	// Two-sector lines, then one-sector lines, then minisegs; lines by number.
	const auto type = [this](int seg) {
		const FPrivSeg &s = Segs[seg];
		if (s.linedef == -1)
			return 2;
		return s.frontsector != s.backsector ? 0 : 1;
	};
	const auto less = [&](int a, int b) {
		const int ta = type(a), tb = type(b);
		if (ta != tb)
			return ta < tb;
		// Minisegs compare equal, so the stable sort keeps them in list order.
		if (ta == 2)
			return false;
		return Segs[a].linedef < Segs[b].linedef;
	};

	if (count < SMALL_SORT)
	{
		for (unsigned i = 1; i < count; i++)
		{
			const int seg = first[i];
			unsigned j = i;
			// The strict less stops at equal elements, so the insertion sort stays stable.
			for (; j > 0 && less(seg, first[j - 1]); j--)
				first[j] = first[j - 1];
			first[j] = seg;
		}
		return;
	}
	std::stable_sort(first, first + count, less);
}
