// Cutting polyobjects into subsector pieces along a BSP built by hand.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "gameflow/d_dmflags.h"
#include "maploader/nodebuild.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/po_man.h"

namespace
{

// A polyobject of its own vertices, lines and sides over a tree of its own;
// the level's tree and table are put back afterwards.
class PolySplitTest : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedNodes = nodes;
		SavedNumNodes = numnodes;
		SavedSubs = subsectors;
		SavedNumSubs = numsubsectors;
		SavedPolys = polyobjs;
		SavedNumPolys = po_NumPolyobjs;
		SavedCompat = i_compatflags;
		polyobjs = &Poly;
		po_NumPolyobjs = 1;
		i_compatflags = 0;
	}
	void TearDown() override
	{
		FPolyObj::ClearAllSubsectorLinks();
		nodes = SavedNodes;
		numnodes = SavedNumNodes;
		subsectors = SavedSubs;
		numsubsectors = SavedNumSubs;
		polyobjs = SavedPolys;
		po_NumPolyobjs = SavedNumPolys;
		i_compatflags = SavedCompat;
	}

	// A box of the given corners, counter-clockwise from the south-west.
	void MakeBox(double x0, double y0, double x1, double y1)
	{
		Verts[0] = {x0, y0};
		Verts[1] = {x1, y0};
		Verts[2] = {x1, y1};
		Verts[3] = {x0, y1};
		for (int i = 0; i < 4; i++)
		{
			Lines[i].v1 = &Verts[i];
			Lines[i].v2 = &Verts[(i + 1) % 4];
			Lines[i].sidedef[0] = &Sides[i];
			Sides[i].linedef = &Lines[i];
			Poly.wallSides.Push(&Sides[i]);
			Poly.wallLines.Push(&Lines[i]);
			Poly.wallVertices.Push(&Verts[i]);
		}
		Poly.CalcCenter();
	}

	// One node with a vertical partition at x, 64 units long: west of it is
	// the back (leaf 1), east the front (leaf 0).
	void OneNode(double x)
	{
		Node.x = int32_t(x * 65536);
		Node.y = 0;
		Node.dx = 0;
		Node.dy = 64 << 16;
		Node.len = 64;
		const float boxes[2][4] = {{100, -100, 0, 100}, {100, -100, -100, 0}};
		for (int s = 0; s < 2; s++)
			for (int i = 0; i < 4; i++)
				Node.bbox[s][i] = boxes[s][i];
		Node.children[0] = LeafChild(&Leaves[0]);
		Node.children[1] = LeafChild(&Leaves[1]);
		nodes = &Node;
		numnodes = 1;
		subsectors = Leaves;
		numsubsectors = 2;
	}

	static std::vector<std::pair<DVector2, DVector2>> Segments(const FPolyNode *piece)
	{
		std::vector<std::pair<DVector2, DVector2>> out;
		for (const FPolySeg &seg : piece->segments)
			out.push_back({seg.v1, seg.v2});
		return out;
	}

	static int PiecesOf(const subsector_t &sub)
	{
		int count = 0;
		for (FPolyNode *p = sub.polys; p != nullptr; p = p->nextInLeaf)
			count++;
		return count;
	}

	FPolyObj Poly;
	vertex_t Verts[4];
	line_t Lines[4];
	side_t Sides[4];
	node_t Node;
	subsector_t Leaves[2];

private:
	node_t *SavedNodes = nullptr;
	int SavedNumNodes = 0;
	subsector_t *SavedSubs = nullptr;
	int SavedNumSubs = 0;
	FPolyObj *SavedPolys = nullptr;
	int SavedNumPolys = 0;
	int SavedCompat = 0;
};

TEST_F(PolySplitTest, APolyobjectInsideOneSubsectorIsOnePiece)
{
	MakeBox(32, 0, 64, 32);
	OneNode(0);
	Poly.CreateSubsectorLinks();
	ASSERT_NE(Poly.pieces, nullptr);
	EXPECT_EQ(Poly.pieces->nextOfOwner, nullptr);
	EXPECT_EQ(Poly.pieces->leaf, &Leaves[0]);
	EXPECT_EQ(Leaves[0].polys, Poly.pieces);
	EXPECT_EQ(Leaves[1].polys, nullptr);
	const std::vector<std::pair<DVector2, DVector2>> expected = {{{32, 0}, {64, 0}}, {{64, 0}, {64, 32}},
		{{64, 32}, {32, 32}}, {{32, 32}, {32, 0}}};
	EXPECT_EQ(Segments(Poly.pieces), expected);
	// The front box widened to the piece; its right edge was already further.
	EXPECT_EQ(Node.bbox[0][BOXTOP], 100.f);
	EXPECT_EQ(Node.bbox[0][BOXRIGHT], 100.f);
	EXPECT_EQ(Node.bbox[0][BOXLEFT], 0.f);
}

TEST_F(PolySplitTest, APolyobjectAcrossAPartitionIsCutIntoTwoPiecesMeetingAtTheCut)
{
	MakeBox(-16, -16, 16, 16);
	OneNode(0);
	Poly.CreateSubsectorLinks();
	// The back piece is made and linked first, so the front one heads the
	// polyobject's list.
	FPolyNode *front = Poly.pieces;
	ASSERT_NE(front, nullptr);
	FPolyNode *back = front->nextOfOwner;
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->nextOfOwner, nullptr);
	EXPECT_EQ(front->leaf, &Leaves[0]);
	EXPECT_EQ(back->leaf, &Leaves[1]);
	const std::vector<std::pair<DVector2, DVector2>> frontSegs = {{{0, -16}, {16, -16}}, {{16, -16}, {16, 16}},
		{{16, 16}, {0, 16}}};
	const std::vector<std::pair<DVector2, DVector2>> backSegs = {{{-16, -16}, {0, -16}}, {{0, 16}, {-16, 16}},
		{{-16, 16}, {-16, -16}}};
	EXPECT_EQ(Segments(front), frontSegs);
	EXPECT_EQ(Segments(back), backSegs);

	FPolyObj::ClearAllSubsectorLinks();
	EXPECT_EQ(Poly.pieces, nullptr);
	EXPECT_EQ(Leaves[0].polys, nullptr);
	EXPECT_EQ(Leaves[1].polys, nullptr);
}

TEST_F(PolySplitTest, BoxesWidenToThePiecesOnly)
{
	struct Case
	{
		const char *what;
		double x0, y0, x1, y1;
		float front[4], back[4];
	};
	// The back box starts wholly below and left of the partition.
	const Case cases[] = {
		// Entirely negative: no edge is pulled to 0.
		{"negative", -64, -64, -32, -32, {100, -100, 0, 100}, {-32, -200, -200, -32}},
		{"across and beyond", -300, -50, 200, 250, {250, -100, 0, 200}, {250, -200, -300, 0}},
	};
	for (const Case &c : cases)
	{
		Poly = FPolyObj();
		MakeBox(c.x0, c.y0, c.x1, c.y1);
		OneNode(0);
		const float backStart[4] = {-100, -200, -200, -100};
		for (int i = 0; i < 4; i++)
			Node.bbox[1][i] = backStart[i];
		Poly.CreateSubsectorLinks();
		for (int i = 0; i < 4; i++)
		{
			EXPECT_EQ(Node.bbox[0][i], c.front[i]) << c.what << " front " << i;
			EXPECT_EQ(Node.bbox[1][i], c.back[i]) << c.what << " back " << i;
		}
		FPolyObj::ClearAllSubsectorLinks();
	}
}

TEST_F(PolySplitTest, ADoorFlushWithAPartitionStaysWholeOnItsCentresSide)
{
	// The west side lies 0.2 units behind the partition: on it, as far as
	// splitting goes, so the door stays with its centre in front.
	MakeBox(-0.2, 0, 31.8, 32);
	OneNode(0);
	Poly.CreateSubsectorLinks();
	ASSERT_NE(Poly.pieces, nullptr);
	EXPECT_EQ(Poly.pieces->nextOfOwner, nullptr);
	EXPECT_EQ(Poly.pieces->leaf, &Leaves[0]);
	EXPECT_EQ(Poly.pieces->segments.Size(), 4u);

	// Past the margin it is cut.
	FPolyObj::ClearAllSubsectorLinks();
	Verts[0].x = Verts[3].x = -0.4;
	Poly.CreateSubsectorLinks();
	ASSERT_NE(Poly.pieces, nullptr);
	EXPECT_NE(Poly.pieces->nextOfOwner, nullptr);
}

TEST_F(PolySplitTest, TheOldModeAndAMapWithoutNodesKeepOnePiece)
{
	MakeBox(-16, -16, 16, 16);
	OneNode(0);
	Poly.centroidSubsector = &Leaves[1];
	// Wherever it moved, the old mode keeps it where its centre started.
	for (vertex_t &v : Verts)
		v.x += 200;
	i_compatflags = COMPATF_POLYOBJ;
	Poly.CreateSubsectorLinks();
	ASSERT_NE(Poly.pieces, nullptr);
	EXPECT_EQ(Poly.pieces->nextOfOwner, nullptr);
	EXPECT_EQ(Poly.pieces->leaf, &Leaves[1]);
	EXPECT_EQ(Poly.pieces->segments.Size(), 4u);
	EXPECT_EQ(Node.bbox[1][BOXRIGHT], 0.f) << "no box widens";
	FPolyObj::ClearAllSubsectorLinks();

	i_compatflags = 0;
	numnodes = 0;
	Poly.CreateSubsectorLinks();
	ASSERT_NE(Poly.pieces, nullptr);
	EXPECT_EQ(Poly.pieces->leaf, &Leaves[0]);
	EXPECT_EQ(Poly.pieces->segments.Size(), 4u);
	EXPECT_EQ(Node.bbox[0][BOXRIGHT], 100.f);
}

TEST_F(PolySplitTest, ClearingUnlinksFromTheMiddleOfALeafListAndMarksItsTreeDirty)
{
	MakeBox(32, 0, 64, 32);
	OneNode(0);
	FPolyNode before, after;
	Leaves[0].polys = &after;
	Poly.CreateSubsectorLinks();
	// Put the piece between two others of another polyobject.
	FPolyNode *piece = Poly.pieces;
	Leaves[0].polys = &before;
	before.nextInLeaf = piece;
	piece->prevInLeaf = &before;
	after.prevInLeaf = piece;
	FMiniBSP bsp;
	Leaves[0].BSP = &bsp;
	Poly.ClearSubsectorLinks();
	EXPECT_EQ(Poly.pieces, nullptr);
	EXPECT_EQ(Leaves[0].polys, &before);
	EXPECT_EQ(before.nextInLeaf, &after);
	EXPECT_EQ(after.prevInLeaf, &before);
	EXPECT_TRUE(bsp.bDirty);
	Leaves[0].BSP = nullptr;
	Leaves[0].polys = nullptr;
}

TEST_F(PolySplitTest, ATreeThousandsOfNodesDeepIsSplitWithoutDeepRecursion)
{
	// Every node sends the polyobject to its front child, the next node.
	const int depth = 5000;
	std::vector<node_t> chain(depth);
	for (int i = 0; i < depth; i++)
	{
		node_t &n = chain[size_t(i)];
		n.x = -1000 << 16;
		n.dy = 64 << 16;
		n.len = 64;
		for (int s = 0; s < 2; s++)
		{
			n.bbox[s][BOXTOP] = n.bbox[s][BOXRIGHT] = -1000;
			n.bbox[s][BOXBOTTOM] = n.bbox[s][BOXLEFT] = -1001;
		}
		n.children[0] = i == 0 ? LeafChild(&Leaves[0]) : static_cast<void *>(&chain[size_t(i - 1)]);
		n.children[1] = LeafChild(&Leaves[1]);
	}
	nodes = chain.data();
	numnodes = depth;
	subsectors = Leaves;
	numsubsectors = 2;
	MakeBox(32, 0, 64, 32);
	Poly.CreateSubsectorLinks();
	ASSERT_NE(Poly.pieces, nullptr);
	EXPECT_EQ(Poly.pieces->leaf, &Leaves[0]);
	// Every front box on the way took in the piece, after its subtree.
	for (int i = 0; i < depth; i++)
	{
		EXPECT_EQ(chain[size_t(i)].bbox[0][BOXRIGHT], 64.f) << i;
		EXPECT_EQ(chain[size_t(i)].bbox[0][BOXTOP], 32.f) << i;
		EXPECT_EQ(chain[size_t(i)].bbox[0][BOXLEFT], -1001.f) << i;
		EXPECT_EQ(chain[size_t(i)].bbox[1][BOXRIGHT], -1000.f) << i;
	}
	FPolyObj::ClearAllSubsectorLinks();
}

} // namespace
