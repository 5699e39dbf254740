// GL work of the node builder: the event tree, intersections, segs cut
// along the splitter, and minisegs.

#include "maploader/nodebuild_testing.h"

#include <algorithm>

namespace
{
using FEvent = FNodeBuilder::FEvent;
constexpr double FIXED_UNIT = 1.0 / 65536;
} // namespace

TEST(NodeBuildEventTreeTest, EventsComeOutInOrderAndAreRecycled)
{
	FNodeBuilder::FEventTree tree;
	EXPECT_EQ(tree.GetMinimum(), nullptr);
	const double distances[] = {5, 1, 9, 3, 7, 8, 2};
	for (double d : distances)
	{
		FEvent *event = tree.GetNewNode();
		event->distance = d;
		event->vertex = int(d * 10);
		tree.Insert(event);
	}
	EXPECT_EQ(tree.Allocated(), 7u);

	std::vector<double> forward, backward;
	FEvent *last = nullptr;
	for (FEvent *e = tree.GetMinimum(); e != &tree.Nil; e = tree.Successor(e))
	{
		forward.push_back(e->distance);
		last = e;
	}
	for (FEvent *e = last; e != &tree.Nil; e = tree.Predecessor(e))
		backward.push_back(e->distance);
	EXPECT_EQ(forward, (std::vector<double>{1, 2, 3, 5, 7, 8, 9}));
	EXPECT_EQ(backward, (std::vector<double>{9, 8, 7, 5, 3, 2, 1}));

	ASSERT_NE(tree.FindEvent(7), nullptr);
	EXPECT_EQ(tree.FindEvent(7)->vertex, 70);
	EXPECT_EQ(tree.FindEvent(4), nullptr);

	// Emptying keeps the nodes: the same number again allocates nothing.
	tree.DeleteAll();
	EXPECT_EQ(tree.GetMinimum(), nullptr);
	EXPECT_EQ(tree.FindEvent(7), nullptr);
	for (int i = 0; i < 7; i++)
	{
		FEvent *event = tree.GetNewNode();
		event->distance = i;
		tree.Insert(event);
	}
	EXPECT_EQ(tree.Allocated(), 7u);
	FEvent *extra = tree.GetNewNode();
	extra->distance = 100;
	tree.Insert(extra);
	EXPECT_EQ(tree.Allocated(), 8u);
}

TEST(NodeBuildEventTreeTest, AnOrderedRunEmptiesWithoutRecursion)
{
	// Distances in order make a tree as deep as it is long.
	FNodeBuilder::FEventTree tree;
	for (int i = 0; i < 30000; i++)
	{
		FEvent *event = tree.GetNewNode();
		event->distance = i;
		tree.Insert(event);
	}
	tree.DeleteAll();
	EXPECT_EQ(tree.GetMinimum(), nullptr);
	EXPECT_EQ(tree.Allocated(), 30000u);
}

TEST_F(MiniSetTest, EqualDistancesShareTheFirstEvent)
{
	// Mirror images across the line are equally far along it.
	Add({{10, 5, 10, -5, 0}, {20, 0, 30, 0, 1}});
	const FNodeBuilder::FPrivNode node = Line(0, 0, 64, 0);
	const double a = Builder->AddIntersection(node, 0);
	const double b = Builder->AddIntersection(node, 1);
	EXPECT_EQ(a, b);
	Builder->AddIntersection(node, 2);
	const auto &events = Builder->GetEvents();
	ASSERT_NE(events.FindEvent(a), nullptr);
	EXPECT_EQ(events.FindEvent(a)->vertex, 0);
	int count = 0;
	for (FEvent *e = FNodeBuilderTestAccess::Events(*Builder).GetMinimum(); e != &events.Nil; e = events.Successor(e))
		count++;
	EXPECT_EQ(count, 2);
}

TEST_F(MiniSetTest, PlainSplitsRecordNoEventsAndGLSplitsRecycleThem)
{
	// A room with a pillar, split along the pillar's south wall.
	const std::vector<SegDesc> room = {{0, 0, 0, 128, 0}, {0, 128, 128, 128, 1}, {128, 128, 128, 0, 2},
		{128, 0, 0, 0, 3}, {48, 48, 80, 48, 4}, {80, 48, 80, 80, 5}, {80, 80, 48, 80, 6}, {48, 80, 48, 48, 7}};
	for (bool gl : {false, true})
	{
		Builder->Clear();
		Add(room);
		Chain();
		FNodeBuilderTestAccess::GLNodes(*Builder) = gl;
		FNodeBuilder::FPrivNode node = Line(48, 48, 32, 0);
		int out0, out1;
		unsigned c0, c1;
		const unsigned before = Builder->GetSegs().Size();
		Builder->SplitSegs(0, node, 4, out0, out1, c0, c1);
		auto &events = FNodeBuilderTestAccess::Events(*Builder);
		int minisegs = 0;
		for (const auto &seg : Builder->GetSegs())
			minisegs += seg.linedef == -1;
		if (!gl)
		{
			EXPECT_EQ(events.GetMinimum(), nullptr);
			EXPECT_EQ(minisegs, 0);
			EXPECT_EQ(Builder->GetSegs().Size(), before + 2); // the two side walls cut
			continue;
		}
		// Events at both room walls and both pillar corners; the gaps from
		// the walls to the pillar are closed by two miniseg pairs.
		int found = 0;
		for (FEvent *e = events.GetMinimum(); e != &events.Nil; e = events.Successor(e))
			found++;
		EXPECT_EQ(found, 4);
		EXPECT_EQ(minisegs, 4);
		const unsigned allocated = events.Allocated();

		// A second split reuses the nodes.
		Builder->Clear();
		Add(room);
		Chain();
		node = Line(48, 48, 32, 0);
		Builder->SplitSegs(0, node, 4, out0, out1, c0, c1);
		EXPECT_EQ(events.Allocated(), allocated);
	}
}

TEST_F(MiniSetTest, ASegOnTheSplitterIsCutAtEveryIntersection)
{
	// Line 0 runs from (0, 0) to (256, 0) between sectors 0 and 1, with its
	// partner; three walls leave it southwards at x = 64, 128 and 192.
	Add({{0, 0, 256, 0, 0, 0, 1}, {256, 0, 0, 0, 0, 1, 0}, {64, 0, 64, -64, 1, 0}, {128, 0, 128, -64, 2, 0},
		{192, 0, 192, -64, 3, 0}});
	Chain();
	auto &segs = Segs();
	segs[0].partner = 1;
	segs[1].partner = 0;
	FNodeBuilderTestAccess::GLNodes(*Builder) = true;
	FNodeBuilder::FPrivNode node = Line(0, 0, 256, 0);
	int out0, out1;
	unsigned c0, c1;
	Builder->SplitSegs(0, node, 0, out0, out1, c0, c1);

	const auto &verts = Builder->GetVertices();
	std::vector<std::pair<int, int>> pieces, partnerPieces;
	for (unsigned i = 0; i < segs.Size(); i++)
	{
		const auto &seg = segs[i];
		if (seg.linedef != 0)
			continue;
		const int x1 = verts[seg.v1].x / 65536, x2 = verts[seg.v2].x / 65536;
		(x1 < x2 ? pieces : partnerPieces).push_back({x1, x2});
		ASSERT_GE(seg.partner, 0);
		EXPECT_EQ(segs[seg.partner].partner, int(i));
		EXPECT_EQ(segs[seg.partner].v1, seg.v2);
		EXPECT_EQ(segs[seg.partner].v2, seg.v1);
	}
	std::sort(pieces.begin(), pieces.end());
	std::sort(partnerPieces.begin(), partnerPieces.end());
	EXPECT_EQ(pieces, (std::vector<std::pair<int, int>>{{0, 64}, {64, 128}, {128, 192}, {192, 256}}));
	EXPECT_EQ(partnerPieces, (std::vector<std::pair<int, int>>{{64, 0}, {128, 64}, {192, 128}, {256, 192}}));
}

TEST_F(MiniSetTest, TheAngleToleranceIsFiveThousand)
{
	// At the origin: CheckLoopEnd looks for the seg leaving it nearest to
	// the reversed splitter (west), turning one way, and ignores those
	// within 5000 of that direction.
	const int32_t X = 1 << 24;
	const uint32_t west = FNodeBuilder::PointToAngle(-X, 0);
	// Directions just below west by a growing angle.
	const auto offBy = [&](uint32_t want) {
		for (int32_t k = 1; k < 100000; k++)
		{
			if (FNodeBuilder::PointToAngle(-X, -k) - west >= want)
				return k;
		}
		return 0;
	};
	const int32_t k4 = offBy(4000), k5 = offBy(5000), k9 = offBy(9000);
	ASSERT_LT(FNodeBuilder::PointToAngle(-X, -k4) - west, 5000u);
	ASSERT_GE(FNodeBuilder::PointToAngle(-X, -k5) - west, 5000u);

	for (int32_t near : {k4, k5})
	{
		Builder->Clear();
		Add({{0, 0, -X * FIXED_UNIT, -near * FIXED_UNIT, 0}, {0, 0, -X * FIXED_UNIT, -k9 * FIXED_UNIT, 1}});
		const int expected = near == k4 ? 1 : 0;
		EXPECT_EQ(Builder->CheckLoopEnd(65536, 0, 0), expected) << near;
	}
}

// Two square rooms with a strip of void between them.
TEST_F(MiniSetTest, NoMinisegsCrossTheVoid)
{
	Add({{0, 0, 0, 64, 0, 0}, {0, 64, 64, 64, 1, 0}, {64, 64, 64, 0, 2, 0}, {64, 0, 0, 0, 3, 0},
		{128, 0, 128, 64, 4, 1}, {128, 64, 192, 64, 5, 1}, {192, 64, 192, 0, 6, 1}, {192, 0, 128, 0, 7, 1}});
	Builder->BuildMini(true);
	const auto &verts = Builder->GetVertices();
	int minisegs = 0;
	for (const auto &seg : Builder->GetSegs())
	{
		if (seg.linedef != -1)
			continue;
		minisegs++;
		const double mx = (double(verts[seg.v1].x) + verts[seg.v2].x) / 2 / 65536;
		EXPECT_FALSE(mx > 64 && mx < 128) << "miniseg at x " << mx;
		EXPECT_NE(seg.frontsector, nullptr);
		EXPECT_NE(seg.backsector, nullptr);
	}
	EXPECT_GT(Builder->GetNodes().Size(), 0u);
	(void)minisegs;
}
