// Polyobject pieces for drawing: the sides cut along the BSP partitions into
// one piece per subsector they cover, made on demand and dropped whenever
// the polyobject moves. The node boxes on the way widen so that subsectors
// holding pieces are not culled.

#include <cmath>
#include <limits>

#include "core/calltrace.h"
#include "core/numconv.h"
#include "gameflow/d_dmflags.h"
#include "maploader/nodebuild.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/po_man.h"

#ifdef THYRREL_TEST_HOOKS
int po_SubsectorLinkClears;
#endif

namespace
{

// Within this distance of a partition a segment counts as lying on it.
constexpr double PolySplitEpsilon = 0.3125;

void WidenPolyBox(float *box, const float *by)
{
	if (by[BOXTOP] > box[BOXTOP])
		box[BOXTOP] = by[BOXTOP];
	if (by[BOXBOTTOM] < box[BOXBOTTOM])
		box[BOXBOTTOM] = by[BOXBOTTOM];
	if (by[BOXLEFT] < box[BOXLEFT])
		box[BOXLEFT] = by[BOXLEFT];
	if (by[BOXRIGHT] > box[BOXRIGHT])
		box[BOXRIGHT] = by[BOXRIGHT];
}

// The side of the partition the point lies on, 1 for the back, by the old
// fixed-point test. The differences wrap as 32-bit values and the products
// sum in 64 bits, so no map can overflow it.
int PolyPointSide(const DVector2 &point, const node_t &node)
{
	const int32_t px = FloatToFixed(point.X), py = FloatToFixed(point.Y);
	const int64_t ddy = int32_t(uint32_t(py) - uint32_t(node.y));
	const int64_t ddx = int32_t(uint32_t(node.x) - uint32_t(px));
	const int64_t value = int64_t(uint64_t(ddy * node.dx) + uint64_t(ddx * node.dy));
	return (value >> 32) > 0 ? 1 : 0;
}

// The split lists, reused by every split so that splitting allocates only
// the pieces' own segment arrays; freed at program exit.
TArray<FPolySeg> PolySplitFront, PolySplitBack;

// Puts each segment of the piece on its side of the node, cutting those that
// cross it.
void PolyPartition(const FPolyNode &piece, const node_t &node)
{
	PolySplitFront.Clear();
	PolySplitBack.Clear();
	const double x = node.x / 65536., y = node.y / 65536., dx = node.dx / 65536., dy = node.dy / 65536.;
	const double len = node.len;
	TArray<FPolySeg> *lists[2] = {&PolySplitFront, &PolySplitBack};
	for (const FPolySeg &seg : piece.segments)
	{
		const double d1 = std::fabs(-dy * (seg.v1.X - x) + dx * (seg.v1.Y - y)) / len;
		const double d2 = std::fabs(-dy * (seg.v2.X - x) + dx * (seg.v2.Y - y)) / len;
		if (d1 <= PolySplitEpsilon && d2 <= PolySplitEpsilon)
		{
			lists[PolyPointSide(piece.owner->centroid, node)]->Push(seg);
			continue;
		}
		if (d1 <= PolySplitEpsilon)
		{
			lists[PolyPointSide(seg.v2, node)]->Push(seg);
			continue;
		}
		if (d2 <= PolySplitEpsilon)
		{
			lists[PolyPointSide(seg.v1, node)]->Push(seg);
			continue;
		}
		const int side1 = PolyPointSide(seg.v1, node);
		const int side2 = PolyPointSide(seg.v2, node);
		if (side1 == side2)
		{
			lists[side1]->Push(seg);
			continue;
		}
		const double sx = seg.v2.X - seg.v1.X, sy = seg.v2.Y - seg.v1.Y;
		const double den = dy * sx - dx * sy;
		const double frac = den != 0 ? (dx * (seg.v1.Y - y) + dy * (x - seg.v1.X)) / den : -1;
		if (den == 0 || frac < 0 || frac > 1)
		{
			lists[side1]->Push(seg);
			continue;
		}
		const DVector2 cut(seg.v1.X + frac * sx, seg.v1.Y + frac * sy);
		PolySplitFront.Push(seg);
		PolySplitBack.Push(seg);
		lists[side1]->Last().v2 = cut;
		lists[side2]->Last().v1 = cut;
	}
}

void PolyLinkIntoLeaf(FPolyNode *piece, subsector_t *sub)
{
	piece->leaf = sub;
	piece->prevInLeaf = nullptr;
	piece->nextInLeaf = sub->polys;
	if (sub->polys != nullptr)
		sub->polys->prevInLeaf = piece;
	sub->polys = piece;
	piece->nextOfOwner = piece->owner->pieces;
	piece->owner->pieces = piece;
}

void PolyWidenBySegments(float *box, const FPolyNode &piece)
{
	float segbox[4] = {-std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
		std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
	for (const FPolySeg &seg : piece.segments)
	{
		for (const DVector2 &p : {seg.v1, seg.v2})
		{
			const float px = float(p.X), py = float(p.Y);
			if (py > segbox[BOXTOP])
				segbox[BOXTOP] = py;
			if (py < segbox[BOXBOTTOM])
				segbox[BOXBOTTOM] = py;
			if (px < segbox[BOXLEFT])
				segbox[BOXLEFT] = px;
			if (px > segbox[BOXRIGHT])
				segbox[BOXRIGHT] = px;
		}
	}
	WidenPolyBox(box, segbox);
}

// One step of the split. A map's own nodes may chain thousands of levels
// deep, so the descent keeps its frames on a list of its own instead of the
// call stack; the frames come off in the order the recursive form would
// run them, boxes widening after their subtrees.
struct FPolySplitFrame
{
	FPolyNode *piece; // null: widen box by from
	void *child;
	float *box;
	const float *from;
};
TArray<FPolySplitFrame> PolySplitStack;

void SplitPoly(FPolyNode *first, void *root, float *rootbox)
{
	PolySplitStack.Clear();
	PolySplitStack.Push({first, root, rootbox, nullptr});
	while (PolySplitStack.Size() > 0)
	{
		const FPolySplitFrame frame = PolySplitStack.Last();
		PolySplitStack.Pop();
		if (frame.piece == nullptr)
		{
			WidenPolyBox(frame.box, frame.from);
			continue;
		}
		if (IsLeafChild(frame.child))
		{
			PolyLinkIntoLeaf(frame.piece, ChildLeaf(frame.child));
			PolyWidenBySegments(frame.box, *frame.piece);
			continue;
		}
		node_t *node = static_cast<node_t *>(frame.child);
		PolyPartition(*frame.piece, *node);
		if (PolySplitBack.Size() == 0)
		{
			PolySplitStack.Push({nullptr, nullptr, frame.box, node->bbox[0]});
			PolySplitStack.Push({frame.piece, node->children[0], node->bbox[0], nullptr});
		}
		else if (PolySplitFront.Size() == 0)
		{
			PolySplitStack.Push({nullptr, nullptr, frame.box, node->bbox[1]});
			PolySplitStack.Push({frame.piece, node->children[1], node->bbox[1], nullptr});
		}
		else
		{
			FPolyNode *back = new FPolyNode; // owned by the polyobject's piece list once linked
			back->owner = frame.piece->owner;
			back->segments = PolySplitBack;
			frame.piece->segments = PolySplitFront;
			PolySplitStack.Push({nullptr, nullptr, frame.box, node->bbox[1]});
			PolySplitStack.Push({nullptr, nullptr, frame.box, node->bbox[0]});
			PolySplitStack.Push({frame.piece, node->children[0], node->bbox[0], nullptr});
			PolySplitStack.Push({back, node->children[1], node->bbox[1], nullptr});
		}
	}
}

void PolyClearPieces(FPolyObj &po)
{
	FPolyNode *piece = po.pieces;
	while (piece != nullptr)
	{
		FPolyNode *next = piece->nextOfOwner;
		subsector_t *sub = piece->leaf;
		if (sub != nullptr)
		{
			if (piece->prevInLeaf != nullptr)
				piece->prevInLeaf->nextInLeaf = piece->nextInLeaf;
			else
				sub->polys = piece->nextInLeaf;
			if (piece->nextInLeaf != nullptr)
				piece->nextInLeaf->prevInLeaf = piece->prevInLeaf;
			if (sub->BSP != nullptr)
				sub->BSP->bDirty = true;
		}
		delete piece;
		piece = next;
	}
	po.pieces = nullptr;
}

} // namespace

void FPolyObj::CreateSubsectorLinks()
{
	// A polyobject left without lines by a broken map takes part in nothing.
	if (wallLines.Size() == 0)
		return;
	FPolyNode *piece = new FPolyNode; // owned by pieces once linked
	piece->owner = this;
	for (side_t *side : wallSides)
	{
		const line_t *line = side->linedef;
		const bool front = line->sidedef[0] == side;
		const vertex_t *a = front ? line->v1 : line->v2, *b = front ? line->v2 : line->v1;
		piece->segments.Push({DVector2(a->x, a->y), DVector2(b->x, b->y), side});
	}
	// The old mode keeps the whole polyobject in the subsector that held its
	// centre at level start, wherever it has moved.
	if ((i_compatflags & COMPATF_POLYOBJ) && centroidSubsector != nullptr)
	{
		PolyLinkIntoLeaf(piece, centroidSubsector);
		return;
	}
	if (numnodes > 0)
	{
		float scratch[4] = {-std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
			std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
		SplitPoly(piece, &nodes[numnodes - 1], scratch);
		return;
	}
	// A map without nodes is one subsector: the whole piece goes there.
	if (numsubsectors > 0)
	{
		PolyLinkIntoLeaf(piece, &subsectors[0]);
		return;
	}
	delete piece;
}

void FPolyObj::ClearSubsectorLinks()
{
#ifdef THYRREL_TEST_HOOKS
	po_SubsectorLinkClears++;
#endif
	PolyClearPieces(*this);
}

void FPolyObj::ClearAllSubsectorLinks()
{
#ifdef THYRREL_TEST_HOOKS
	po_SubsectorLinkClears++;
#endif
	for (int i = 0; i < po_NumPolyobjs; i++)
		PolyClearPieces(polyobjs[i]);
}

unsigned PO_SplitListCapacity()
{
	return PolySplitFront.Max() + PolySplitBack.Max() + PolySplitStack.Max();
}

void PO_LinkToSubsectors()
{
	CallTrace.Note("PO_LinkToSubsectors");
	for (int i = 0; i < po_NumPolyobjs; i++)
	{
		if (polyobjs[i].pieces == nullptr)
			polyobjs[i].CreateSubsectorLinks();
	}
}
