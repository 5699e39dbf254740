// The render tree's point lookup: the side test of each node and the
// leaves it ends in, also at the far corners of the 16.16 range.

#include <gtest/gtest.h>

#include <string>

#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

constexpr int32_t PointFrac = 1 << 16;

// Lends the tree globals a hand-made tree for one case.
class PointInSubsectorFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedNodes = nodes;
		SavedNumNodes = numnodes;
		SavedSubsectors = subsectors;
		SavedNumSubsectors = numsubsectors;
		subsectors = Leaves;
		numsubsectors = 4;
	}
	void TearDown() override
	{
		nodes = SavedNodes;
		numnodes = SavedNumNodes;
		subsectors = SavedSubsectors;
		numsubsectors = SavedNumSubsectors;
	}

	static node_t Partition(int32_t x, int32_t y, int32_t dx, int32_t dy, void *front, void *back)
	{
		node_t node;
		node.x = x * PointFrac;
		node.y = y * PointFrac;
		node.dx = dx * PointFrac;
		node.dy = dy * PointFrac;
		node.children[0] = front;
		node.children[1] = back;
		return node;
	}

	// Four quadrants: the root splits along the north-going y axis, each
	// half along the east-going x axis. Side 1 is left of a partition.
	void UseQuadrants()
	{
		Tree[0] = Partition(0, 0, 1, 0, LeafChild(&Leaves[0]), LeafChild(&Leaves[1]));
		Tree[1] = Partition(0, 0, 1, 0, LeafChild(&Leaves[2]), LeafChild(&Leaves[3]));
		Tree[2] = Partition(0, 0, 0, 1, &Tree[0], &Tree[1]);
		nodes = Tree;
		numnodes = 3;
	}

	subsector_t Leaves[4];
	node_t Tree[3];
	node_t *SavedNodes = nullptr;
	int SavedNumNodes = 0;
	subsector_t *SavedSubsectors = nullptr;
	int SavedNumSubsectors = 0;
};

TEST_F(PointInSubsectorFixture, EachQuadrantEndsInItsLeaf)
{
	UseQuadrants();
	struct Case
	{
		int32_t x, y;
		int leaf;
	};
	const Case cases[] = {
	    {10, -10, 0},
	    {10, 10, 1},
	    {-10, -10, 2},
	    {-10, 10, 3},
	    // On a partition line the point is on side 0.
	    {0, 10, 1},
	    {10, 0, 0},
	    {0, 0, 0},
	    {-10, 0, 2},
	    // The far corners of the map.
	    {32767, 32767, 1},
	    {32767, -32768, 0},
	    {-32768, -32768, 2},
	    {-32768, 32767, 3},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(R_PointInSubsector(c.x * PointFrac, c.y * PointFrac), &Leaves[c.leaf])
		    << "(" << c.x << ", " << c.y << ")";
	}
	// Only the whole part of the side test counts: a point a fraction of a
	// unit left of a partition still lies on side 0.
	EXPECT_EQ(R_PointInSubsector(-PointFrac / 2, 10 * PointFrac), &Leaves[1]);
	EXPECT_EQ(R_PointInSubsector(-PointFrac - 1, 10 * PointFrac), &Leaves[3]);
}

TEST_F(PointInSubsectorFixture, WithoutNodesTheFirstLeafHoldsEveryPoint)
{
	nodes = nullptr;
	numnodes = 0;
	EXPECT_EQ(R_PointInSubsector(0, 0), &Leaves[0]);
	EXPECT_EQ(R_PointInSubsector(-32768 * PointFrac, 32767 * PointFrac), &Leaves[0]);
}

TEST_F(PointInSubsectorFixture, DistancesAcrossTheWholeMapDoNotWrap)
{
	// The partition lies at one edge and the point at the other, so the
	// coordinate difference alone needs more than 32 bits.
	struct Case
	{
		node_t partition;
		int32_t x, y;
		int leaf;
	};
	const Case cases[] = {
	    {Partition(32767, 0, 0, 1, LeafChild(&Leaves[0]), LeafChild(&Leaves[1])), -32767, 0, 1},
	    {Partition(32767, 0, 0, 1, LeafChild(&Leaves[0]), LeafChild(&Leaves[1])), 32767, 0, 0},
	    {Partition(0, -32767, 1, 0, LeafChild(&Leaves[0]), LeafChild(&Leaves[1])), 0, 32767, 1},
	    {Partition(0, 32767, 1, 0, LeafChild(&Leaves[0]), LeafChild(&Leaves[1])), 0, -32767, 0},
	    {Partition(-32767, -32767, 1, 1, LeafChild(&Leaves[0]), LeafChild(&Leaves[1])), -32767, 32767, 1},
	    {Partition(-32767, -32767, 1, 1, LeafChild(&Leaves[0]), LeafChild(&Leaves[1])), 32767, -32767, 0},
	};
	for (const Case &c : cases)
	{
		Tree[0] = c.partition;
		nodes = Tree;
		numnodes = 1;
		EXPECT_EQ(R_PointInSubsector(c.x * PointFrac, c.y * PointFrac), &Leaves[c.leaf])
		    << "(" << c.x << ", " << c.y << ") against (" << c.partition.x / PointFrac << ", "
		    << c.partition.y / PointFrac << ")";
	}
}

} // namespace
