// Writing a built tree out: the level's runtime BSP arrays, or a
// polyobject mini-BSP. In GL mode every subsector is emitted as a closed
// loop, with connecting segs wherever two of its segs do not meet.

#include <cassert>
#include <cfloat>
#include <cstdint>
#include <cstring>

#include "core/numconv.h"
#include "maploader/nodebuild.h"

namespace
{
// Divides 16.16 back to map units: for example, x = 0x18000 gives 1.5.
void ConvertVertices(vertex_t *out, const TArray<FNodeBuilder::FPrivVert> &in)
{
	for (unsigned i = 0; i < in.Size(); i++)
	{
		out[i].x = in[i].x / 65536.0;
		out[i].y = in[i].y / 65536.0;
	}
}
} // namespace

void FNodeBuilder::ConvertNode(node_t &out, const FPrivNode &in, node_t *nodeBase, subsector_t *subBase) const
{
	out = node_t();
	out.x = in.x;
	out.y = in.y;
	// node_t keeps 32 bits; a longer partition keeps its direction, which
	// is all that the side tests read.
	int64_t dx = in.dx, dy = in.dy;
	// Both components are halved together until both fit. For example, dx = 3e9, dy = -1e9 becomes
	// 1.5e9, -5e8 after one round.
	while (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX)
	{
		dx /= 2;
		dy /= 2;
	}
	out.dx = int32_t(dx);
	out.dy = int32_t(dy);
	for (int j = 0; j < 2; j++)
	{
		for (int k = 0; k < 4; k++)
			out.bbox[j][k] = float(in.bbox[j][k] / 65536.0);
		const uint32_t child = in.intchildren[j];
		// With bit 31 set, the low bits index the new subsector array; otherwise the value is an
		// index into the new node array. Both arrays are allocated before any node is converted.
		if (child & 0x80000000u)
			out.children[j] = LeafChild(subBase + (child & 0x7FFFFFFFu));
		else
			out.children[j] = nodeBase + child;
	}
}

void FNodeBuilder::Extract(node_t *&outNodes, int &nodeCount, seg_t *&outSegs, int &segCount,
	subsector_t *&outSubs, int &subCount, TArray<vertex_t> &outVerts)
{
	// The old vertices go: the lines hold builder numbers until step 7.
	outVerts = TArray<vertex_t>();
	// The output vertices follow the builder's vertex order, so builder index i becomes
	// outVerts[i] for the segs and for the line loop at the end.
	outVerts.Resize(Vertices.Size());
	ConvertVertices(outVerts.Data(), Vertices);

	subCount = int(Subsectors.Size());
	outSubs = new subsector_t[subCount]();

	nodeCount = int(Nodes.Size());
	outNodes = new node_t[nodeCount]();
	for (int i = 0; i < nodeCount; i++)
		ConvertNode(outNodes[i], Nodes[i], outNodes, outSubs);

	TArray<uint32_t> firsts;
	firsts.Resize(subCount);
	// In GL mode CloseSubsector may add connecting segs, so seg counts and starts are taken from
	// what it pushes, not from Subsectors.
	if (GLNodes)
	{
		TArray<glseg_t> segs;
		segs.Grow(Segs.Size() * 5 / 4);
		for (int i = 0; i < subCount; i++)
		{
			const int n = CloseSubsector(segs, i, outVerts.Data());
			outSubs[i].numsegs = uint32_t(n);
			// Each subsector's segs were just pushed at the end. For example, a size of 10 after
			// pushing 4 gives a first of 6.
			firsts[i] = segs.Size() - uint32_t(n);
		}

		segCount = int(segs.Size());
		outSegs = new seg_t[segCount]();
		for (int i = 0; i < segCount; i++)
		{
			// Copying into seg_t drops Partner. The partner is then found through the builder
			// seg's outindex, which PushGLSeg set, and stays null when that seg was never emitted.
			outSegs[i] = segs[i];
			const int partner = segs[i].Partner;
			outSegs[i].partner = partner == -1 || Segs[partner].outindex == -1 ? nullptr : &outSegs[Segs[partner].outindex];
		}
	}
	else
	{
		// Without GL nodes the sorted seg list is written as is, so the builder's subsector ranges
		// carry over directly.
		for (int i = 0; i < subCount; i++)
		{
			outSubs[i].numsegs = Subsectors[i].numsegs;
			firsts[i] = Subsectors[i].first;
		}

		segCount = int(SegList.Size());
		outSegs = new seg_t[segCount]();
		for (int i = 0; i < segCount; i++)
		{
			const FPrivSeg &org = Segs[SegList[i]];
			seg_t &out = outSegs[i];
			out.v1 = &outVerts[org.v1];
			out.v2 = &outVerts[org.v2];
			out.sidedef = org.sidedef != -1 ? &Level.Sides[org.sidedef] : nullptr;
			out.linedef = org.linedef != -1 ? &Level.Lines[org.linedef] : nullptr;
			out.frontsector = org.frontsector;
			out.backsector = org.backsector;
			out.partner = nullptr;
		}
	}

	// Set only now, because outSegs did not exist when the subsectors were allocated.
	for (int i = 0; i < subCount; i++)
		outSubs[i].firstseg = outSegs + firsts[i];

	// Line vertex pointers still hold builder vertex numbers here; this turns them into pointers
	// to the new vertices.
	for (int i = 0; i < Level.NumLines; i++)
	{
		line_t &line = Level.Lines[i];
		line.v1 = &outVerts[VertexAsIndex(line.v1)];
		line.v2 = &outVerts[VertexAsIndex(line.v2)];
	}
}

void FNodeBuilder::ExtractMini(FMiniBSP *bsp)
{
	bsp->bDirty = false;
	bsp->Verts.Resize(Vertices.Size());
	ConvertVertices(bsp->Verts.Data(), Vertices);

	bsp->Subsectors.Resize(Subsectors.Size());
	for (subsector_t &sub : bsp->Subsectors)
		sub = subsector_t();

	bsp->Nodes.Resize(Nodes.Size());
	for (unsigned i = 0; i < Nodes.Size(); i++)
		ConvertNode(bsp->Nodes[i], Nodes[i], bsp->Nodes.Data(), bsp->Subsectors.Data());

	// The mini path writes SegList as it stands and expects it to be the same length as Segs.
	assert(SegList.Size() == Segs.Size());
	bsp->Segs.Resize(SegList.Size());
	for (unsigned i = 0; i < SegList.Size(); i++)
	{
		const FPrivSeg &org = Segs[SegList[i]];
		seg_t &out = bsp->Segs[i];
		out = seg_t();
		out.v1 = &bsp->Verts[org.v1];
		out.v2 = &bsp->Verts[org.v2];
		// A linedef is attached only to segs that have a sidedef; minisegs get neither.
		if (org.sidedef != -1)
		{
			out.sidedef = &Level.Sides[org.sidedef];
			out.linedef = org.linedef != -1 ? &Level.Lines[org.linedef] : nullptr;
		}
		out.frontsector = org.frontsector;
		out.backsector = org.backsector;
	}

	for (unsigned i = 0; i < Subsectors.Size(); i++)
	{
		// Pointers into bsp->Segs are taken after its Resize, so they hold until the next rebuild
		// resizes it.
		bsp->Subsectors[i].firstseg = bsp->Segs.Data() + Subsectors[i].first;
		bsp->Subsectors[i].numsegs = Subsectors[i].numsegs;
	}
}

// Returns the new seg's index in segs, which callers store as the builder seg's outindex.
int FNodeBuilder::PushGLSeg(TArray<glseg_t> &segs, const FPrivSeg *seg, vertex_t *outVerts)
{
	glseg_t newseg;
	newseg.v1 = outVerts + seg->v1;
	newseg.v2 = outVerts + seg->v2;
	newseg.frontsector = seg->frontsector;
	newseg.backsector = seg->backsector;
	if (seg->linedef != -1)
	{
		newseg.linedef = &Level.Lines[seg->linedef];
		newseg.sidedef = seg->sidedef != -1 ? &Level.Sides[seg->sidedef] : nullptr;
	}
	newseg.Partner = seg->partner;
	return int(segs.Push(newseg));
}

// A connecting seg has no line, side or sectors, and Partner stays -1.
void FNodeBuilder::PushConnectingGLSeg(TArray<glseg_t> &segs, vertex_t *v1, vertex_t *v2)
{
	glseg_t newseg;
	newseg.v1 = v1;
	newseg.v2 = v2;
	segs.Push(newseg);
}

int FNodeBuilder::CloseSubsector(TArray<glseg_t> &segs, int subsector, vertex_t *outVerts)
{
	const uint32_t first = Subsectors[subsector].first;
	const uint32_t max = first + Subsectors[subsector].numsegs;
	const uint32_t count = Subsectors[subsector].numsegs;
	// A set left empty by a split whose points all snapped to seg ends has
	// nothing to close (and no midpoint).
	if (count == 0)
		return 0;

	double accumx = 0, accumy = 0;
	for (uint32_t i = first; i < max; i++)
	{
		const FPrivSeg &seg = Segs[SegList[i]];
		accumx += double(Vertices[seg.v1].x) + double(Vertices[seg.v2].x);
		accumy += double(Vertices[seg.v1].y) + double(Vertices[seg.v2].y);
	}
	// The midpoint is the mean of all endpoints. For segs (0,0)-(4,0) and (4,0)-(4,4): x sums to
	// 12 and 12/2/2 = 3; y sums to 4, giving 1.
	const int32_t midx = TruncToInt32(accumx / count / 2);
	const int32_t midy = TruncToInt32(accumy / count / 2);

	FPrivSeg *seg = &Segs[SegList[first]];
	const int firstVert = seg->v1;
	uint32_t prevAngle = PointToAngle(Delta(Vertices[seg->v1].x, midx), Delta(Vertices[seg->v1].y, midy));
	seg->outindex = PushGLSeg(segs, seg, outVerts);
	int n = 1;
	FPrivSeg *prev = seg;

	bool diffplanes = false;
	// The segs span more than one plane as soon as any seg differs from the first seg's plane.
	for (uint32_t i = first + 1; i < max; i++)
	{
		if (Segs[SegList[i]].planenum != seg->planenum)
		{
			diffplanes = true;
			break;
		}
	}

	if (diffplanes)
	{
		// Around the midpoint, each time the seg whose start comes next.
		for (uint32_t j = 1; j < count; j++)
		{
			FPrivSeg *best = nullptr;
			uint32_t bestdiff = 0;
			FPrivSeg *taken = nullptr;
			uint32_t takendiff = 0;
			for (uint32_t i = first; i < max; i++)
			{
				seg = &Segs[SegList[i]];
				const FPrivVert &start = Vertices[seg->v1];
				// The unsigned subtraction wraps, so diff is the turn toward smaller angles from
				// prevAngle. The smallest positive diff is the next start met going that way.
				const uint32_t diff = prevAngle - PointToAngle(Delta(start.x, midx), Delta(start.y, midy));
				if (seg->v1 == prev->v2)
				{
					taken = seg;
					takendiff = diff;
					break;
				}
				if (diff > 0 && (best == nullptr || diff < bestdiff))
				{
					best = seg;
					bestdiff = diff;
				}
				taken = seg; // the last scanned, should nothing qualify
				takendiff = diff;
			}
			// A seg starting exactly at the previous end wins; otherwise the nearest start by
			// angle is used.
			if (taken->v1 != prev->v2 && best != nullptr)
			{
				taken = best;
				takendiff = bestdiff;
			}

			if (prev->v2 != taken->v1)
			{
				PushConnectingGLSeg(segs, outVerts + prev->v2, outVerts + taken->v1);
				n++;
			}
			// This leaves prevAngle equal to the angle of the taken seg's start.
			prevAngle -= takendiff;
			taken->outindex = PushGLSeg(segs, taken, outVerts);
			n++;
			prev = taken;
			// The loop is closed, and any remaining rounds are skipped.
			if (taken->v2 == firstVert)
				break;
		}
	}
	else
	{
		// All on one line (both faces of a thin wall): along it, back, and
		// along it again.
		n += OutputDegenerateSubsector(segs, subsector, true, 0, prev, outVerts);
		n += OutputDegenerateSubsector(segs, subsector, false, DBL_MAX, prev, outVerts);
		n += OutputDegenerateSubsector(segs, subsector, true, -DBL_MAX, prev, outVerts);
	}

	// Closes the loop back to the first seg's start whenever the last seg ends elsewhere.
	if (prev->v2 != firstVert)
	{
		PushConnectingGLSeg(segs, outVerts + prev->v2, outVerts + firstVert);
		n++;
	}
	return n;
}

int FNodeBuilder::OutputDegenerateSubsector(TArray<glseg_t> &segs, int subsector, bool bForward, double lastdot,
	FPrivSeg *&prev, vertex_t *outVerts)
{
	const uint32_t first = Subsectors[subsector].first;
	const uint32_t max = first + Subsectors[subsector].numsegs;
	const uint32_t count = Subsectors[subsector].numsegs;

	const FPrivSeg *seg0 = &Segs[SegList[first]];
	const double x1 = Vertices[seg0->v1].x, y1 = Vertices[seg0->v1].y;
	const double dx = double(Vertices[seg0->v2].x) - x1, dy = double(Vertices[seg0->v2].y) - y1;
	const bool wantside = bForward ? seg0->planefront : !seg0->planefront;

	int n = 0;
	for (uint32_t j = 1; j < count; j++)
	{
		FPrivSeg *best = nullptr;
		double bestdot = 0;
		for (uint32_t i = first + 1; i < max; i++)
		{
			FPrivSeg *seg = &Segs[SegList[i]];
			if (seg->planefront != wantside)
				continue;
			// Projects the seg's start onto the first seg's direction. For a first seg
			// (0,0)->(10,0), a start at (4,0) gives 40.
			const double dot = dx * (Vertices[seg->v1].x - x1) + dy * (Vertices[seg->v1].y - y1);
			// Forward picks the nearest start beyond lastdot, backward the nearest below it.
			// Starts with equal dots are taken only once per pass.
			if (bForward ? (dot > lastdot && (best == nullptr || dot < bestdot))
						 : (dot < lastdot && (best == nullptr || dot > bestdot)))
			{
				best = seg;
				bestdot = dot;
			}
		}
		if (best == nullptr)
			break; // later rounds would find nothing either: the last dot stays

		if (prev->v2 != best->v1)
		{
			PushConnectingGLSeg(segs, outVerts + prev->v2, outVerts + best->v1);
			n++;
		}
		best->outindex = PushGLSeg(segs, best, outVerts);
		n++;
		prev = best;
		lastdot = bestdot;
	}
	return n;
}
