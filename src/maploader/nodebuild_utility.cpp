// The node builder's input: map bounds, the level's vertices and sides as
// working vertices and segs, mini-BSP input, planes of colinear segs, and the
// seg loops that hold polyobjects.

#include <cassert>
#include <climits>
#include <cmath>

#include "console/c_console.h"
#include "core/cmath.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "maploader/nodebuild.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/po_man.h"

namespace
{
constexpr int PLANE_HASH_SIZE = 4096;

} // namespace

// Every line vertex must fit 16.16 fixed point before the bounds are converted; one outside stops
// the load through I_Error.
void FNodeBuilder::FLevel::FindMapBounds()
{
	for (int i = 0; i < NumLines; i++)
	{
		for (const vertex_t *v : {Lines[i].v1, Lines[i].v2})
		{
			if (!InFixedRange(v->x) || !InFixedRange(v->y))
				I_Error("Vertex %d (%f, %f) is outside the node builder's range\n", int(v - Vertices), v->x, v->y);
		}
	}

	// The bounds start at a line's vertex, not at vertex 0: a vertex no line
	// uses is never checked above and must not stretch the grid.
	const vertex_t *start = NumLines > 0 ? Lines[0].v1 : (NumVertices > 0 ? Vertices : nullptr);
	// Reached only with no lines and no vertices; with vertices but no lines, the loop below never
	// runs and the bounds shrink to vertex 0.
	if (start == nullptr)
	{
		minx = miny = maxx = maxy = 0;
		return;
	}
	double loX = start->x, hiX = start->x, loY = start->y, hiY = start->y;
	for (int i = 0; i < NumLines; i++)
	{
		for (const vertex_t *v : {Lines[i].v1, Lines[i].v2})
		{
			if (v->x < loX)
				loX = v->x;
			else if (v->x > hiX)
				hiX = v->x;
			if (v->y < loY)
				loY = v->y;
			else if (v->y > hiY)
				hiY = v->y;
		}
	}
	minx = FloatToFixed(loX);
	miny = FloatToFixed(loY);
	maxx = FloatToFixed(hiX);
	maxy = FloatToFixed(hiY);
}

// Half a turn scales to 2^30 and the doubling makes a full turn wrap at 2^32: (0,1) gives 2^29,
// doubled to 0x40000000, and (0,-1) gives -2^29, which becomes 0xC0000000.
uint32_t FNodeBuilder::PointToAngle(int64_t dx, int64_t dy)
{
	const double rad2bam = double(1 << 30) / M_PI;
	const double ang = c_atan2(double(dy), double(dx));
	// Within +-2^30, so the truncation fits; the doubling wraps as unsigned.
	return uint32_t(TruncToInt32(ang * rad2bam)) << 1;
}

// d is the cross product of the line's direction with the point's offset, so d squared over the
// squared direction length is the squared distance from the line. A large |d| returns false before
// dividing; a zero-length direction makes the quotient infinite or NaN, so the answer is false.
bool FNodeBuilder::PointOnLine(double d, double dx, double dy)
{
	const double FAR_ENOUGH = 17179869184.0; // 2^34
	if (fabs(d) >= FAR_ENOUGH)
		return false;
	// Squared distance below 6.5536 fixed units squared.
	return d * d / (dx * dx + dy * dy) < 42.94967296;
}

FNodeBuilder::FPrivVert FNodeBuilder::FixedVertex(double x, double y) const
{
	FPrivVert vert;
	vert.x = FloatToFixed(x);
	vert.y = FloatToFixed(y);
	return vert;
}

// Maps each old vertex number to a builder vertex, -1 until a line uses it, and writes that index
// into the line through IndexAsVertex, which MakeSegsFromSides reads back with VertexAsIndex. Old
// vertices with the same fixed coordinates share one builder vertex through SelectVertexExact.
void FNodeBuilder::FindUsedVertices(vertex_t *oldverts, int max)
{
	OldVertexTable.reset(new int[max > 0 ? max : 0]);
	for (int i = 0; i < max; i++)
		OldVertexTable[i] = -1;

	for (int i = 0; i < Level.NumLines; i++)
	{
		line_t &line = Level.Lines[i];
		vertex_t **ends[2] = {&line.v1, &line.v2};
		for (vertex_t **end : ends)
		{
			const ptrdiff_t v = *end - oldverts;
			assert(v >= 0 && v < max);
			if (OldVertexTable[v] == -1)
			{
				FPrivVert newvert = FixedVertex(oldverts[v].x, oldverts[v].y);
				OldVertexTable[v] = VertexMap->SelectVertexExact(newvert);
			}
			*end = IndexAsVertex(OldVertexTable[v]);
		}
	}
}

// Each seg goes on the head of its v1's leaving list and its v2's arriving list, so those lists
// run newest first. The reference is taken after Push, since Push may move the array.
int FNodeBuilder::PushSeg(const FPrivSeg &seg)
{
	const int segnum = int(Segs.Push(seg));
	FPrivSeg &added = Segs[segnum];
	added.nextatv1 = Vertices[added.v1].segsfrom;
	Vertices[added.v1].segsfrom = segnum;
	added.nextatv2 = Vertices[added.v2].segsto;
	Vertices[added.v2].segsto = segnum;
	return segnum;
}

// The front side runs v1 to v2, the back side v2 to v1 with the sectors swapped, and the two are
// partners when both exist; a line with only a back side gets partner -1.
void FNodeBuilder::MakeSegsFromSides()
{
	if (Level.NumLines <= 0)
		I_Error("Map is empty.\n");

	for (int i = 0; i < Level.NumLines; i++)
	{
		const line_t &line = Level.Lines[i];
		int frontseg = -1;
		if (line.sidedef[0] != nullptr)
		{
			FPrivSeg seg;
			seg.v1 = VertexAsIndex(line.v1);
			seg.v2 = VertexAsIndex(line.v2);
			seg.linedef = i;
			seg.sidedef = int(line.sidedef[0] - Level.Sides);
			seg.frontsector = line.frontsector;
			seg.backsector = line.backsector;
			frontseg = PushSeg(seg);
		}
		else
		{
			Printf("Linedef %d does not have a front side.\n", i);
		}

		if (line.sidedef[1] != nullptr)
		{
			FPrivSeg seg;
			seg.v1 = VertexAsIndex(line.v2);
			seg.v2 = VertexAsIndex(line.v1);
			seg.linedef = i;
			seg.sidedef = int(line.sidedef[1] - Level.Sides);
			seg.frontsector = line.backsector;
			seg.backsector = line.frontsector;
			seg.partner = frontseg;
			const int backseg = PushSeg(seg);
			if (frontseg != -1)
				Segs[frontseg].partner = backseg;
		}
	}

	// Lines with no side at all leave nothing to partition, and the tree
	// would have no leaf for the play code to find.
	if (Segs.Size() == 0)
		I_Error("Map is empty.\n");
}

void FNodeBuilder::AddSegs(seg_t *segs, int count)
{
	for (int i = 0; i < count; i++)
	{
		FPrivVert v1 = FixedVertex(segs[i].v1->x, segs[i].v1->y);
		FPrivVert v2 = FixedVertex(segs[i].v2->x, segs[i].v2->y);
		FPrivSeg seg;
		seg.v1 = VertexMap->SelectVertexExact(v1);
		seg.v2 = VertexMap->SelectVertexExact(v2);
		seg.linedef = segs[i].linedef != nullptr ? int(segs[i].linedef - Level.Lines) : -1;
		seg.sidedef = segs[i].sidedef != nullptr ? int(segs[i].sidedef - Level.Sides) : -1;
		seg.frontsector = segs[i].frontsector;
		seg.backsector = segs[i].backsector;
		PushSeg(seg);
	}
}

void FNodeBuilder::AddPolySegs(FPolySeg *segs, int count)
{
	for (int i = 0; i < count; i++)
	{
		FPrivVert v1 = FixedVertex(segs[i].v1.X, segs[i].v1.Y);
		FPrivVert v2 = FixedVertex(segs[i].v2.X, segs[i].v2.Y);
		side_t *side = segs[i].wall;
		const line_t *line = side->linedef;
		FPrivSeg seg;
		seg.v1 = VertexMap->SelectVertexExact(v1);
		seg.v2 = VertexMap->SelectVertexExact(v2);
		seg.sidedef = int(side - Level.Sides);
		seg.linedef = int(line - Level.Lines);
		seg.frontsector = side->sector;
		// The back sector is whichever of the line's sectors the side does not face; when both are
		// the side's sector it is the line's back sector.
		seg.backsector = side->sector == line->frontsector ? line->backsector : line->frontsector;
		PushSeg(seg);
	}
}

// Chains every seg in index order and gives each a plane number, sharing an earlier one when both
// endpoints lie on that plane's first seg. Only the first seg of a plane is filed in a bucket, and
// only segs in the same angle bucket are compared.
void FNodeBuilder::GroupSegPlanes()
{
	const int numsegs = int(Segs.Size());
	int buckets[PLANE_HASH_SIZE];
	for (int &bucket : buckets)
		bucket = -1;

	for (int i = 0; i < numsegs; i++)
	{
		Segs[i].next = i + 1;
		Segs[i].hashnext = -1;
	}
	if (numsegs > 0)
		Segs[numsegs - 1].next = -1;

	int planenum = 0;
	for (int i = 0; i < numsegs; i++)
	{
		FPrivSeg *seg = &Segs[i];
		const FPrivVert &v1 = Vertices[seg->v1];
		const FPrivVert &v2 = Vertices[seg->v2];
		uint32_t ang = PointToAngle(Delta(v2.x, v1.x), Delta(v2.y, v1.y));
		// A line and its reverse must meet in one bucket.
		if (ang >= 1u << 31)
			ang -= 1u << 31;
		// Folded angles stay below 2^31, so shifting by 19 gives buckets 0 to 4095: a seg at
		// 0xC0000000 folds to 0x40000000, bucket 2048, as does its reverse at 0x40000000.
		const unsigned bucket = ang >> 19;

		int check = buckets[bucket];
		for (; check != -1; check = Segs[check].hashnext)
		{
			const FPrivSeg &other = Segs[check];
			const FPrivVert &o1 = Vertices[other.v1];
			const FPrivVert &o2 = Vertices[other.v2];
			const double dx = double(o2.x) - o1.x, dy = double(o2.y) - o1.y;
			const double d1 = dx * (double(o1.y) - v1.y) - dy * (double(o1.x) - v1.x);
			const double d2 = dx * (double(o1.y) - v2.y) - dy * (double(o1.x) - v2.x);
			if (PointOnLine(d1, dx, dy) && PointOnLine(d2, dx, dy))
				break;
		}

		if (check != -1)
		{
			seg->planenum = Segs[check].planenum;
			const FSimpleLine &plane = Planes[seg->planenum];
			// Whether the seg points the same way as its plane's first seg, judged on x unless the
			// plane is vertical; a plane with no length gives false.
			if (plane.dx != 0)
				seg->planefront = plane.dx > 0 ? v2.x > v1.x : v2.x < v1.x;
			else if (plane.dy != 0)
				seg->planefront = plane.dy > 0 ? v2.y > v1.y : v2.y < v1.y;
			else
				seg->planefront = false;
		}
		else
		{
			seg->hashnext = buckets[bucket];
			buckets[bucket] = i;
			seg->planefront = true;
			seg->planenum = planenum++;
			Planes.Push({v1.x, v1.y, Delta(v2.x, v1.x), Delta(v2.y, v1.y)});
		}
	}

	// One bit per plane, rounded up to whole bytes: 9 planes take 2.
	PlaneChecked.Reserve((planenum + 7) / 8);
}

void FNodeBuilder::GroupSegPlanesSimple()
{
	const int numsegs = int(Segs.Size());
	Planes.Resize(numsegs);
	for (int i = 0; i < numsegs; i++)
	{
		FPrivSeg &seg = Segs[i];
		const FPrivVert &v1 = Vertices[seg.v1];
		const FPrivVert &v2 = Vertices[seg.v2];
		seg.next = i + 1;
		seg.hashnext = -1;
		seg.planenum = i;
		seg.planefront = true;
		Planes[i] = {v1.x, v1.y, Delta(v2.x, v1.x), Delta(v2.y, v1.y)};
	}
	if (numsegs > 0)
		Segs[numsegs - 1].next = -1;
	PlaneChecked.Reserve((numsegs + 7) / 8);
}

bool FNodeBuilder::GetPolyExtents(int polynum, int32_t bbox[4])
{
	const unsigned numsegs = Segs.Size();
	// Starting inverted lets the first seg added set every side; with no seg found the box stays
	// inverted and false is returned.
	bbox[BOXTOP] = INT_MIN;
	bbox[BOXBOTTOM] = INT_MAX;
	bbox[BOXLEFT] = INT_MAX;
	bbox[BOXRIGHT] = INT_MIN;

	auto lineOf = [&](const FPrivSeg &seg) -> const line_t * {
		return seg.linedef != -1 ? &Level.Lines[seg.linedef] : nullptr;
	};

	unsigned i;
	for (i = 0; i < numsegs; i++)
	{
		const line_t *line = lineOf(Segs[i]);
		if (line != nullptr && line->special == Polyobj_StartLine && line->args[0] == polynum)
			break;
	}

	if (i < numsegs)
	{
		// Follow the loop from the start line; the step limit ends a chain
		// that never comes back.
		const int start = Segs[i].v1;
		unsigned seg = i;
		unsigned steps = 0;
		for (;;)
		{
			AddSegToBBox(bbox, &Segs[seg]);
			const int v2 = Segs[seg].v2;
			// The next seg is the newest one leaving the end vertex; the walk stops at a dead end,
			// back at the start vertex, or after as many steps as there are segs, and returns true
			// in each case.
			const int nextseg = Vertices[v2].segsfrom;
			steps++;
			if (nextseg == -1 || v2 == start || steps >= numsegs)
				break;
			seg = unsigned(nextseg);
		}
		return true;
	}

	// Without a start line, the box covers every seg of an explicit line with this number.
	bool found = false;
	for (i = 0; i < numsegs; i++)
	{
		const line_t *line = lineOf(Segs[i]);
		if (line != nullptr && line->special == Polyobj_ExplicitLine && line->args[0] == polynum)
		{
			AddSegToBBox(bbox, &Segs[i]);
			found = true;
		}
	}
	return found;
}

void FNodeBuilder::FindPolyContainers(TArray<FPolyStart> &spots, TArray<FPolyStart> &anchors)
{
	int loop = 1;
	for (const FPolyStart &spot : spots)
	{
		int32_t bbox[4];
		if (!GetPolyExtents(spot.polynum, bbox))
			continue;

		const FPolyStart *anchor = nullptr;
		for (const FPolyStart &a : anchors)
		{
			if (a.polynum == spot.polynum)
			{
				anchor = &a;
				break;
			}
		}
		if (anchor == nullptr)
			continue;

		// Taken in 64 bits so the sums cannot overflow; the moved point is where the centre lands
		// once the anchor is put on the spot.
		const int64_t centerx = int64_t(bbox[BOXLEFT]) + (int64_t(bbox[BOXRIGHT]) - bbox[BOXLEFT]) / 2;
		const int64_t centery = int64_t(bbox[BOXBOTTOM]) + (int64_t(bbox[BOXTOP]) - bbox[BOXBOTTOM]) / 2;
		const int64_t movedx = centerx - anchor->x + spot.x;
		const int64_t movedy = centery - anchor->y + spot.y;

		// A ray runs along +x at the moved point's height; the nearest non-horizontal seg crossing
		// that height, with the point on it or on its positive side, whose crossing lies at or
		// right of the spot's x, gives the loop to mark.
		int closestseg = -1;
		int64_t closestdist = INT64_MAX;
		for (unsigned j = 0; j < Segs.Size(); j++)
		{
			const FPrivSeg &seg = Segs[j];
			const FPrivVert &v1 = Vertices[seg.v1];
			const FPrivVert &v2 = Vertices[seg.v2];
			const int64_t dy = int64_t(v2.y) - v1.y;
			if (dy == 0)
				continue;
			if ((v1.y < movedy && v2.y < movedy) || (v1.y > movedy && v2.y > movedy))
				continue;

			const int64_t dx = int64_t(v2.x) - v1.x;
			const double ddx = double(dx), ddy = double(dy);
			const double d = ddx * (double(v1.y) - double(movedy)) - ddy * (double(v1.x) - double(movedx));
			if (!PointOnLine(d, ddx, ddy) && !(d > 0))
				continue;

			// t is the seg's fraction at the ray's height, scaled by 2^30: v1.y 0, v2.y 100 and
			// height 25 give 2^28, and a dx of 40 puts the crossing 10 right of v1.x.
			const int64_t t = ((movedy - v1.y) * (int64_t(1) << 30)) / dy;
			const int64_t x = v1.x + ((dx * t) >> 30);
			const int64_t dist = x - spot.x;
			if (dist >= 0 && dist < closestdist)
			{
				closestdist = dist;
				closestseg = int(j);
			}
		}
		if (closestseg >= 0)
			loop = MarkLoop(closestseg, loop);
	}
}

// Marks each seg with the loop number, stepping at its end to the leaving seg in the same front
// sector that turns least from it, and stops with no such seg or on a seg already marked. An
// already-marked first seg uses up no number; otherwise the next number is returned.
int FNodeBuilder::MarkLoop(int firstseg, int loopnum)
{
	if (Segs[firstseg].loopnum != 0)
		return loopnum;

	const sector_t *sec = Segs[firstseg].frontsector;
	int seg = firstseg;
	do
	{
		FPrivSeg *s1 = &Segs[seg];
		s1->loopnum = loopnum;

		const FPrivVert &v1 = Vertices[s1->v1];
		const FPrivVert &v2 = Vertices[s1->v2];
		const uint32_t segangle = PointToAngle(Delta(v2.x, v1.x), Delta(v2.y, v1.y));

		int bestseg = -1;
		uint32_t bestang = UINT32_MAX;
		for (int j = v2.segsfrom; j != -1; j = Segs[j].nextatv1)
		{
			const FPrivSeg &s2 = Segs[j];
			if (s2.frontsector != sec)
				continue;
			const FPrivVert &a = Vertices[s2.v1];
			const FPrivVert &b = Vertices[s2.v2];
			const uint32_t s2angle = PointToAngle(Delta(a.x, b.x), Delta(a.y, b.y));
			if (s2angle == segangle)
				continue; // straight back along the seg just taken
			const uint32_t diff = s2angle - segangle;
			if (bestseg == -1 || diff < bestang)
			{
				bestang = diff;
				bestseg = j;
			}
		}
		seg = bestseg;
	} while (seg != -1 && Segs[seg].loopnum == 0);

	return loopnum + 1;
}
