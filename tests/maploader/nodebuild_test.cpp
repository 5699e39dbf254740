// Partitioning: classification, splitter scores and choice, splitting,
// synthesized splitters and the order of a subsector's segs.

#include "maploader/nodebuild_testing.h"

#include <algorithm>

namespace
{
constexpr double FIX = 1.0 / 65536; // one fixed unit in map units
}

TEST_F(MiniSetTest, ClassifyLineBySideOfTheLine)
{
	// The line runs east along y = 0; its front is the south side.
	const FNodeBuilder::FPrivNode east = Line(0, 0, 64, 0);
	const FNodeBuilder::FPrivNode north = Line(0, 0, 0, 64);
	struct Case
	{
		const char *what;
		const FNodeBuilder::FPrivNode *node;
		double x1, y1, x2, y2;
		int result, side1, side2;
	};
	const Case cases[] = {
		{"far south", &east, 0, -10, 50, -20, 0, -1, -1},
		{"far north", &east, 0, 10, 50, 20, 1, 1, 1},
		{"crossing south to north", &east, 0, -10, 5, 10, -1, -1, 1},
		{"crossing north to south", &east, 0, 10, 5, -10, -1, 1, -1},
		// Near enough to be on the line: within 6.5536 fixed units.
		{"start on the line", &east, 0, 6 * FIX, 10, -10, 0, 0, -1},
		{"start 7 units north", &east, 0, 7 * FIX, 10, 10, 1, 1, 1},
		{"start 7 units north, end south", &east, 0, 7 * FIX, 10, -10, -1, 1, -1},
		{"end on the line from the north", &east, 0, 10, 10, -6 * FIX, 1, 1, 0},
		{"on the line, same way", &east, 10, 0, 20, 0, 0, 0, 0},
		{"on the line, other way", &east, 20, 0, 10, 0, 1, 0, 0},
		{"vertical line, same way", &north, 0, 10, 0, 20, 0, 0, 0},
		{"vertical line, other way", &north, 0, 20, 0, 10, 1, 0, 0},
		{"vertical line, east is front", &north, 5, 0, 6, 50, 0, -1, -1},
	};
	for (const Case &c : cases)
	{
		Builder->Clear();
		Add({{c.x1, c.y1, c.x2, c.y2, 0}});
		const auto &v = Builder->GetVertices();
		int sidev[2] = {9, 9};
		EXPECT_EQ(Builder->ClassifyLine(*c.node, &v[0], &v[1], sidev), c.result) << c.what;
		EXPECT_EQ(sidev[0], c.side1) << c.what;
		EXPECT_EQ(sidev[1], c.side2) << c.what;
	}
}

TEST_F(MiniSetTest, FarPointsAreDecidedBySignAlone)
{
	// A full-length diagonal: 9 fixed units across the axes is 6.36 units
	// from the line, near enough by distance, but s is past 2^34 and its
	// sign decides.
	FNodeBuilder::FPrivNode diagonal;
	diagonal.dx = diagonal.dy = INT32_MAX;
	Add({{100 + 9 * FIX, 100, 200 + 9 * FIX, 200, 0}, {100 + 9 * FIX, 100 + 8 * FIX, 200, 200 + 8 * FIX, 1}});
	const auto &v = Builder->GetVertices();
	int sidev[2];
	EXPECT_EQ(Builder->ClassifyLine(diagonal, &v[0], &v[1], sidev), 0);
	EXPECT_EQ(sidev[0], -1);
	EXPECT_EQ(sidev[1], -1);
	// One fixed unit off: s is small and the point is on the line.
	EXPECT_EQ(Builder->ClassifyLine(diagonal, &v[2], &v[3], sidev), 0);
	EXPECT_EQ(sidev[0], 0);
	EXPECT_EQ(sidev[1], 0);
}

// Two walls facing each other across x = 64, of lines 0 and 1 between
// sectors 0 and 1, scored against the line x = 64 running north (front:
// east).
class HeuristicTest : public MiniSetTest
{
protected:
	const FNodeBuilder::FPrivNode Middle = Line(64, 0, 0, 64);

	void Walls(std::vector<SegDesc> extra)
	{
		std::vector<SegDesc> segs = {{0, 0, 0, 64, 0, 0, 1}, {128, 64, 128, 0, 1, 0, 1}};
		segs.insert(segs.end(), extra.begin(), extra.end());
		Add(segs);
		Chain();
	}
};

TEST_F(HeuristicTest, ScoresCountSegsAndBalance)
{
	struct Case
	{
		const char *what;
		std::vector<SegDesc> extra;
		int score;
	};
	const int base = 1000000;
	const Case cases[] = {
		// 8 per real seg, balance 2 * min(1, 1).
		{"one each side", {}, base + 16 + 2},
		// A miniseg adds 2; balance (2 + 1) - 1.
		{"and a miniseg in front", {{100, 0, 100, 64, -1}}, base + 16 + 2 + 2},
		// A seg split in its middle counts on both sides: balance 4.
		{"and a crossing seg", {{32, 32, 96, 32, 2, 0, 1}}, base + 16 + 4},
		// Sixteen more segs in front: + 18 / 16 for the axis-aligned line.
		{"and sixteen in front",
			{{100, 0, 100, 1, 2}, {101, 0, 101, 1, 2}, {102, 0, 102, 1, 2}, {103, 0, 103, 1, 2}, {104, 0, 104, 1, 2},
				{105, 0, 105, 1, 2}, {106, 0, 106, 1, 2}, {107, 0, 107, 1, 2}, {108, 0, 108, 1, 2}, {109, 0, 109, 1, 2},
				{110, 0, 110, 1, 2}, {111, 0, 111, 1, 2}, {112, 0, 112, 1, 2}, {113, 0, 113, 1, 2}, {114, 0, 114, 1, 2},
				{115, 0, 115, 1, 2}},
			base + 18 * 8 + 1 + 2},
	};
	for (const Case &c : cases)
	{
		Builder->Clear();
		Walls(c.extra);
		FNodeBuilder::FPrivNode node = Middle;
		EXPECT_EQ(Builder->Heuristic(node, 0, true), c.score) << c.what;
	}
}

TEST_F(HeuristicTest, OnlyAxisAlignedLinesGetTheCountBonus)
{
	std::vector<SegDesc> extra;
	for (int i = 0; i < 30; i++)
		extra.push_back({100 + double(i), 0, 100 + double(i), 1, 2});
	Walls(extra);
	FNodeBuilder::FPrivNode straight = Middle;
	FNodeBuilder::FPrivNode slanted = Line(64, 0, 1 * FIX, 64);
	const int a = Builder->Heuristic(straight, 0, true);
	const int b = Builder->Heuristic(slanted, 0, true);
	EXPECT_EQ(a - b, 32 / 16);
}

TEST_F(HeuristicTest, EmptyOrUnrealSidesAreRefused)
{
	struct Case
	{
		const char *what;
		std::vector<SegDesc> segs;
		bool honour;
		int score;
	};
	const Case cases[] = {
		{"everything east", {{100, 0, 100, 64, 0, 0, 1}, {120, 64, 120, 0, 1, 0, 1}}, true, 0},
		{"only a miniseg west", {{100, 0, 100, 64, 0, 0, 1}, {0, 64, 0, 0, -1}}, true, -1},
		{"only special segs west", {{100, 0, 100, 64, 0, 0, 1}, {0, 64, 0, 0, 1, 2, 2}}, true, -1},
		{"only special segs west, no honour", {{100, 0, 100, 64, 0, 0, 1}, {0, 64, 0, 0, 1, 2, 2}}, false,
			1000000 + 16 + 2},
	};
	for (const Case &c : cases)
	{
		Builder->Clear();
		Add(c.segs);
		Chain();
		FNodeBuilder::FPrivNode node = Middle;
		EXPECT_EQ(Builder->Heuristic(node, 0, c.honour), c.score) << c.what;
	}
}

TEST_F(HeuristicTest, SplitsNearAnEndArePenalizedOrRefused)
{
	// A seg along y = 32 starting `offset` fixed units west of the line,
	// `length` fixed units long; it comes last in the set.
	struct Case
	{
		int offset, length;
		bool atEnd; // the crossing is near the seg's end rather than its start
		int score;
	};
	const int base = 1000000 + 16 + 4;
	const Case cases[] = {
		// f = 2^-10 exactly: trunc(1 / f) = 1024.
		{1000, 1024000, false, base - 1024},
		{8, 1048576, false, base - 131072},
		// 7 units from an end: refused.
		{7, 1048576, false, -1},
		// The same near the far end: f = 1 - 2^-10.
		{1024000 - 1000, 1024000, true, base - 1024},
		{1048576 - 7, 1048576, true, -1},
		// A penalty above the score leaves 1, and the walk goes on from there.
		{8, 8 << 20, false, 1 + 4},
		// Past 0.1 % no penalty.
		{2048, 1024000, false, base},
	};
	for (const Case &c : cases)
	{
		Builder->Clear();
		const double x1 = 64 - c.offset * FIX;
		Walls({{x1, 32, x1 + c.length * FIX, 32, 2, 0, 1}});
		FNodeBuilder::FPrivNode node = Middle;
		EXPECT_EQ(Builder->Heuristic(node, 0, true), c.score) << c.offset << "/" << c.length;
	}
}

TEST_F(MiniSetTest, EqualScoresKeepTheEarlierSegAndPlanesAreTriedOnce)
{
	// A square room: every wall's plane scores the same (everything on one
	// side: 0), so the set is convex.
	Add({{0, 0, 0, 64, 0}, {0, 64, 64, 64, 1}, {64, 64, 64, 0, 2}, {64, 0, 0, 0, 3}});
	Chain();
	FNodeBuilder::FPrivNode node;
	int splitseg = -1;
	EXPECT_EQ(Builder->SelectSplitter(0, node, splitseg, 0, true), 0);

	// Two facing pairs: the lines x = 32 and x = 96 score alike; the first
	// tested wins.
	Builder->Clear();
	Add({{32, 0, 32, 64, 0, 0, 1}, {96, 64, 96, 0, 1, 0, 1}, {0, 64, 0, 0, 2, 0, 1}, {128, 64, 128, 0, 3, 0, 1}});
	Chain();
	FNodeBuilder::FPrivNode a = Line(32, 0, 0, 64), b = Line(96, 64, 0, -64);
	ASSERT_EQ(Builder->Heuristic(a, 0, true), Builder->Heuristic(b, 0, true));
	ASSERT_EQ(Builder->SelectSplitter(0, node, splitseg, 0, true), 1);
	EXPECT_EQ(splitseg, 0);
	EXPECT_EQ(node.x, 32 * 65536);
	EXPECT_EQ(node.dy, 64 * 65536);

	// Grouped planes: a seg on a plane already tested is skipped and the
	// next seg tested in its place. With step 2 the walk tests seg 0 (x =
	// 32), passes seg 1, finds seg 2 on seg 0's plane and tests seg 3 (x =
	// 96, the best split) instead.
	Builder->Clear();
	Add({{32, 0, 32, 64, 0, 0, 1}, {200, 0, 200, 64, 1, 0, 1}, {32, 100, 32, 164, 2, 0, 1},
		{96, 64, 96, 0, 3, 0, 1}, {0, 64, 0, 0, 4, 0, 1}, {128, 64, 128, 0, 5, 0, 1}});
	Builder->GroupSegPlanes();
	ASSERT_EQ(Builder->GetSegs()[2].planenum, Builder->GetSegs()[0].planenum);
	ASSERT_EQ(Builder->SelectSplitter(0, node, splitseg, 2, true), 1);
	EXPECT_EQ(splitseg, 3);
	// With step 4 only segs 0 and 4 are tried, and x = 0 splits nothing.
	ASSERT_EQ(Builder->SelectSplitter(0, node, splitseg, 4, true), 1);
	EXPECT_EQ(splitseg, 0);
}

TEST_F(MiniSetTest, AConvexRoomIsOneSubsector)
{
	Add({{0, 0, 0, 64, 0}, {0, 64, 64, 64, 1}, {64, 64, 64, 0, 2}, {64, 0, 0, 0, 3}});
	Builder->BuildMini(false);
	EXPECT_EQ(Builder->GetNodes().Size(), 0u);
	ASSERT_EQ(Builder->GetSubsectors().Size(), 1u);
	EXPECT_EQ(Builder->GetSubsectors()[0].numsegs, 4u);
}

TEST_F(MiniSetTest, ARoomWithAPillarIsPartitioned)
{
	// The room faces in, the pillar out; no convex leaf may hold both a
	// room wall and a pillar wall that faces away from it.
	Add({{0, 0, 0, 128, 0}, {0, 128, 128, 128, 1}, {128, 128, 128, 0, 2}, {128, 0, 0, 0, 3},
		{48, 48, 80, 48, 4}, {80, 48, 80, 80, 5}, {80, 80, 48, 80, 6}, {48, 80, 48, 48, 7}});
	Builder->BuildMini(false);
	EXPECT_GT(Builder->GetNodes().Size(), 0u);
	EXPECT_GE(Builder->GetSubsectors().Size(), 4u);
	// Every seg in exactly one subsector.
	std::vector<int> seen(Builder->GetSegs().Size(), 0);
	for (int seg : Builder->GetSegList())
		seen[seg]++;
	for (size_t i = 0; i < seen.size(); i++)
		EXPECT_EQ(seen[i], 1) << i;
}

TEST_F(MiniSetTest, SplitPointsSnappingToAnEndDoNotSplit)
{
	// The diagonal y = x, and a seg across it whose start is 5 fixed units
	// off each axis from the crossing (7.07 units away: not on the line),
	// so the split point snaps back to that start.
	FNodeBuilder::FPrivNode diagonal = Line(0, 0, 64, 64);
	for (bool frontFirst : {false, true})
	{
		Builder->Clear();
		std::vector<SegDesc> segs = {{10 + 5 * FIX, 10 - 5 * FIX, -40, 60, 0}};
		if (frontFirst)
			segs.insert(segs.begin(), {100, 64, 100, 0, 1});
		Add(segs);
		Chain();
		const int crossing = frontFirst ? 1 : 0;
		const auto &v = Builder->GetVertices();
		int sidev[2];
		ASSERT_EQ(Builder->ClassifyLine(diagonal, &v[Segs()[crossing].v1], &v[Segs()[crossing].v2], sidev), -1);

		int out0, out1;
		unsigned c0, c1;
		const unsigned before = Builder->GetSegs().Size();
		Builder->SplitSegs(0, diagonal, -1, out0, out1, c0, c1);
		EXPECT_EQ(Builder->GetSegs().Size(), before);
		if (frontFirst)
		{
			// The front set already has a seg: the whole seg goes behind.
			EXPECT_EQ(SetOf(out0), std::vector<int>{0});
			EXPECT_EQ(SetOf(out1), std::vector<int>{crossing});
		}
		else
		{
			EXPECT_EQ(SetOf(out0), std::vector<int>{crossing});
			EXPECT_EQ(out1, -1);
			EXPECT_EQ(c0, 1u);
		}
	}
}

TEST_F(MiniSetTest, SplittingASegRelinksItsVertices)
{
	// Seg 0 runs east from (0, 10) to (100, 10) across x = 64: the start is
	// behind the line (west), so the new seg is the east piece, in front.
	Add({{0, 10, 100, 10, 0}, {100, 64, 100, 0, 1}, {0, 0, 0, 64, 2}});
	Chain();
	FNodeBuilder::FPrivNode node = Line(64, 0, 0, 64);
	int out0, out1;
	unsigned c0, c1;
	Builder->SplitSegs(0, node, -1, out0, out1, c0, c1);
	const auto &segs = Builder->GetSegs();
	const auto &verts = Builder->GetVertices();
	ASSERT_EQ(segs.Size(), 4u);
	const auto &oldSeg = segs[0], &newSeg = segs[3];
	EXPECT_EQ(verts[oldSeg.v2].x, 64 * 65536);
	EXPECT_EQ(newSeg.v1, oldSeg.v2);
	EXPECT_EQ(verts[newSeg.v2].x, 100 * 65536);
	EXPECT_EQ(newSeg.linedef, 0);
	EXPECT_EQ(c0, 2u);
	EXPECT_EQ(c1, 2u);
	const std::vector<int> front = SetOf(out0);
	EXPECT_NE(std::find(front.begin(), front.end(), 3), front.end());

	// The vertex lists know the pieces: the split vertex starts the new seg
	// and ends the old; the old end vertex's ending list holds the new seg.
	const auto listOf = [&](int head, bool starting) {
		std::vector<int> out;
		for (int s = head; s != -1; s = starting ? segs[s].nextatv1 : segs[s].nextatv2)
			out.push_back(s);
		return out;
	};
	const int split = oldSeg.v2;
	EXPECT_EQ(listOf(verts[split].segsfrom, true), std::vector<int>{3});
	EXPECT_EQ(listOf(verts[split].segsto, false), std::vector<int>{0});
	const auto endList = listOf(verts[newSeg.v2].segsto, false);
	EXPECT_NE(std::find(endList.begin(), endList.end(), 3), endList.end());
	EXPECT_EQ(std::find(endList.begin(), endList.end(), 0), endList.end());
}

TEST_F(MiniSetTest, PartnersAreSplitTogetherAndRepaired)
{
	// One two-sided line between sectors 0 and 1, crossing x = 64, and
	// walls on either side.
	Add({{0, 10, 100, 10, 0, 0, 1}, {100, 10, 0, 10, 0, 1, 0}, {120, 64, 120, 0, 1}, {-20, 0, -20, 64, 2}});
	Chain();
	auto &segs = Segs();
	segs[0].partner = 1;
	segs[1].partner = 0;
	FNodeBuilder::FPrivNode node = Line(64, 0, 0, 64);
	int out0, out1;
	unsigned c0, c1;
	Builder->SplitSegs(0, node, -1, out0, out1, c0, c1);
	ASSERT_EQ(segs.Size(), 6u);
	for (unsigned i = 0; i < 6; i++)
	{
		if (i == 2 || i == 3)
			continue;
		const int p = segs[i].partner;
		ASSERT_GE(p, 0) << i;
		EXPECT_EQ(segs[p].partner, int(i));
		EXPECT_EQ(segs[p].v1, segs[i].v2);
		EXPECT_EQ(segs[p].v2, segs[i].v1);
	}
	// All four pieces ended up in the sets, each once.
	std::vector<int> all = SetOf(out0);
	const std::vector<int> back = SetOf(out1);
	all.insert(all.end(), back.begin(), back.end());
	std::sort(all.begin(), all.end());
	EXPECT_EQ(all, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(MiniSetTest, TwoSectorsInAConvexSetAreSeparated)
{
	// A convex square whose east wall faces sector 1: the builder splits
	// along it and forces it behind.
	Add({{0, 0, 0, 64, 0, 0}, {0, 64, 64, 64, 1, 0}, {64, 64, 64, 0, 2, 1}, {64, 0, 0, 0, 3, 0}});
	Builder->BuildMini(false);
	ASSERT_EQ(Builder->GetNodes().Size(), 1u);
	const auto &node = Builder->GetNodes()[0];
	EXPECT_EQ(node.x, 64 * 65536);
	EXPECT_EQ(node.dy, -64 * 65536);
	ASSERT_EQ(Builder->GetSubsectors().Size(), 2u);
	const auto &back = Builder->GetSubsectors()[node.intchildren[1] & 0x7FFFFFFF];
	ASSERT_EQ(back.numsegs, 1u);
	EXPECT_EQ(Builder->GetSegs()[Builder->GetSegList()[back.first]].linedef, 2);
	EXPECT_EQ(Builder->HackSeg, -1);
}

TEST_F(MiniSetTest, OverlappingSegsAreSeparatedInGLMode)
{
	// One sector, two segs with the same ends (a line drawn twice): only GL
	// builds look for them.
	for (bool gl : {false, true})
	{
		Builder->Clear();
		Add({{0, 0, 0, 64, 0}, {0, 64, 64, 64, 1}, {64, 64, 64, 0, 2}, {64, 0, 0, 0, 3}, {64, 64, 64, 0, 4}});
		Builder->BuildMini(gl);
		EXPECT_EQ(Builder->GetNodes().Size(), gl ? 1u : 0u) << gl;
	}
}

TEST_F(MiniSetTest, CreateNodeFallsBackToSplittersThatIgnoreHonour)
{
	// Every real seg has the same sector on both sides: honoured splitters
	// are all refused, and the builder still partitions the room with a
	// pillar.
	Add({{0, 0, 0, 128, 0, 0, 0}, {0, 128, 128, 128, 1, 0, 0}, {128, 128, 128, 0, 2, 0, 0}, {128, 0, 0, 0, 3, 0, 0},
		{48, 48, 80, 48, 4, 0, 0}, {80, 48, 80, 80, 5, 0, 0}, {80, 80, 48, 80, 6, 0, 0}, {48, 80, 48, 48, 7, 0, 0}});
	Chain();
	FNodeBuilder::FPrivNode node;
	int splitseg;
	EXPECT_EQ(Builder->SelectSplitter(0, node, splitseg, 0, true), -1);
	EXPECT_EQ(Builder->SelectSplitter(0, node, splitseg, 0, false), 1);
	Builder->Clear();
	Add({{0, 0, 0, 128, 0, 0, 0}, {0, 128, 128, 128, 1, 0, 0}, {128, 128, 128, 0, 2, 0, 0}, {128, 0, 0, 0, 3, 0, 0},
		{48, 48, 80, 48, 4, 0, 0}, {80, 48, 80, 80, 5, 0, 0}, {80, 80, 48, 80, 6, 0, 0}, {48, 80, 48, 48, 7, 0, 0}});
	Builder->BuildMini(false);
	EXPECT_GT(Builder->GetNodes().Size(), 0u);
}

TEST_F(MiniSetTest, SubsectorSegsSortByTypeThenLine)
{
	// A convex set: two-sector lines first by number, then one-sector lines,
	// then minisegs in their set order.
	Add({
		{0, 0, 0, 64, 5, 0, 0},     // 0: one sector
		{0, 64, 32, 64, -1},        // 1: miniseg
		{32, 64, 64, 64, 3, 0, 1},  // 2: two sectors
		{64, 64, 64, 0, -1},        // 3: miniseg
		{64, 0, 32, 0, 1, 0, 1},    // 4: two sectors
		{32, 0, 0, 0, 7, 0, -1},    // 5: one-sided: two sectors, one of them none
	});
	Builder->BuildMini(false);
	ASSERT_EQ(Builder->GetSubsectors().Size(), 1u);
	std::vector<int> order(Builder->GetSegList().begin(), Builder->GetSegList().end());
	EXPECT_EQ(order, (std::vector<int>{4, 2, 5, 0, 1, 3}));
}
