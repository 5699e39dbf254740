// The solid column list, the draw-segment reset, the projection of walls,
// the bounding-box test and the walk order over a hand-made tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <utility>
#include <vector>

#include "bsp_testing.h"

namespace
{

using BspRanges = std::vector<std::pair<int, int>>;

BspRanges BspSolidRanges()
{
	BspRanges ranges;
	for (const cliprange_t *range = SolidRanges; range < SolidRangesEnd; range++)
		ranges.emplace_back(range->first, range->last);
	return ranges;
}

void BspSetRanges(const BspRanges &ranges)
{
	SolidRangesEnd = SolidRanges;
	for (const auto &range : ranges)
	{
		SolidRangesEnd->first = int16_t(range.first);
		SolidRangesEnd->last = int16_t(range.second);
		SolidRangesEnd++;
	}
}

std::vector<std::string> BspStores(const std::vector<std::pair<int, int>> &ranges)
{
	std::vector<std::string> calls;
	for (const auto &range : ranges)
		calls.push_back("R_StoreWallRange " + std::to_string(range.first) + " " + std::to_string(range.second) + " seg 0");
	return calls;
}

class BspClipTest : public testing::Test
{
protected:
	void SetUp() override { MakeCurrentWall(320); }

	// The list hands the uncovered parts to the wall code, which draws the
	// seg the walk offered last: a one-sided wall ahead that spans a view
	// of the width given, stored once and the list cleared again.
	void MakeCurrentWall(int width)
	{
		viewwidth = width;
		centerx = width / 2;
		CenterX = width / 2;
		InvZtoScale = width / 2;
		WindowRight = width;
		if (Front == nullptr)
		{
			Front = &Map.AddSector(0, 128, 160);
			line_t &line = Map.AddLine(-100000, 100, 100000, 100, Front);
			Map.AddSubsector(Front, {Map.MakeSeg(line, 0)});
			Map.Install();
			InSubsector = &Map.SubArray[0];
			frontsector = Front;
		}
		R_ClearClipSegs(0, int16_t(width));
		R_AddLine(Map.SubArray[0].firstseg);
		R_ClearClipSegs(0, int16_t(width));
	}

	BspWalkState State;
	BspLevel Map;
	sector_t *Front = nullptr;
};

TEST_F(BspClipTest, TheSolidListHoldsHalfTheWidestScreenAndTwoSentinels)
{
	static_assert(sizeof(cliprange_t) == 4);
	static_assert(std::is_same_v<decltype(cliprange_t::first), int16_t>);
	EXPECT_EQ(std::size(SolidRanges), 2882u);

	R_ClearClipSegs(12, 300);
	EXPECT_EQ(BspSolidRanges(), (BspRanges{{-32767, 12}, {300, 32767}}));
}

TEST_F(BspClipTest, ClippingAWallStoresTheUncoveredPartsAndUpdatesTheList)
{
	const BspRanges three = {{-32767, 0}, {100, 120}, {150, 170}, {200, 220}, {320, 32767}};
	struct Case
	{
		const char *what;
		BspRanges before;
		int first, last;
		bool solid;
		int fake3d;
		std::vector<std::pair<int, int>> stores;
		BspRanges after;
		bool result;
	} cases[] = {
	    {"visible in a gap", three, 20, 50, true, 0, {{20, 50}},
	        {{-32767, 0}, {20, 50}, {100, 120}, {150, 170}, {200, 220}, {320, 32767}}, true},
	    {"touching the next range extends it", three, 50, 100, true, 0, {{50, 100}},
	        {{-32767, 0}, {50, 120}, {150, 170}, {200, 220}, {320, 32767}}, true},
	    {"visible only above a range", three, 80, 110, true, 0, {{80, 100}},
	        {{-32767, 0}, {80, 120}, {150, 170}, {200, 220}, {320, 32767}}, true},
	    {"spanning gaps up into a range merges them", three, 110, 210, true, 0, {{120, 150}, {170, 200}},
	        {{-32767, 0}, {100, 220}, {320, 32767}}, true},
	    {"spanning everything up to a gap", three, 50, 250, true, 0, {{50, 100}, {120, 150}, {170, 200}, {220, 250}},
	        {{-32767, 0}, {50, 250}, {320, 32767}}, true},
	    {"into the right sentinel", three, 250, 400, true, 0, {{250, 320}},
	        {{-32767, 0}, {100, 120}, {150, 170}, {200, 220}, {250, 32767}}, true},
	    {"wholly covered", three, 105, 115, true, 0, {}, three, false},
	    {"a window stores but covers nothing", three, 20, 160, false, 0, {{20, 100}, {120, 150}}, three, true},
	    {"a solid seg in a 3D-floor pass", three, 20, 50, true, 1, {{20, 50}}, three, true},
	    {"a solid seg in a back 3D-floor pass", three, 110, 210, true, 4 | 8, {{120, 150}, {170, 200}}, three, true},
	    {"after a 3D-floor pass the list changes again", three, 20, 50, true, 8 | 0x10, {{20, 50}},
	        {{-32767, 0}, {20, 50}, {100, 120}, {150, 170}, {200, 220}, {320, 32767}}, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		BspSetRanges(c.before);
		fake3D = c.fake3d;
		CallTrace.Start();
		EXPECT_EQ(R_ClipWallSegment(c.first, c.last, c.solid), c.result);
		EXPECT_EQ(BspCalls(), BspStores(c.stores));
		CallTrace.Stop();
		EXPECT_EQ(BspSolidRanges(), c.after);
	}
}

TEST_F(BspClipTest, OneColumnWallsAndGapsNeverOverflowTheList)
{
	// The widest screen, every odd column a wall: the most ranges there can
	// be, then the gaps close them all into one.
	MakeCurrentWall(MAXWIDTH);
	R_ClearClipSegs(0, MAXWIDTH);
	size_t most = 0;
	for (int x = 1; x < MAXWIDTH; x += 2)
	{
		EXPECT_TRUE(R_ClipWallSegment(x, x + 1, true));
		most = std::max(most, size_t(SolidRangesEnd - SolidRanges));
	}
	EXPECT_LE(most, std::size(SolidRanges));
	EXPECT_EQ(most, size_t(MAXWIDTH / 2 + 1));
	for (int x = 0; x < MAXWIDTH; x += 2)
		EXPECT_TRUE(R_ClipWallSegment(x, x + 1, true));
	EXPECT_EQ(BspSolidRanges(), (BspRanges{{-32767, 32767}}));

	// 320 columns, the calls checked too.
	MakeCurrentWall(320);
	R_ClearClipSegs(0, 320);
	CallTrace.Start();
	for (int x = 1; x < 320; x += 2)
		R_ClipWallSegment(x, x + 1, true);
	for (int x = 0; x < 320; x += 2)
		R_ClipWallSegment(x, x + 1, true);
	std::vector<std::pair<int, int>> expected;
	for (int x = 1; x < 320; x += 2)
		expected.emplace_back(x, x + 1);
	for (int x = 0; x < 320; x += 2)
		expected.emplace_back(x, x + 1);
	EXPECT_EQ(BspCalls(), BspStores(expected));
	CallTrace.Stop();
	EXPECT_EQ(BspSolidRanges(), (BspRanges{{-32767, 32767}}));
	EXPECT_FALSE(R_CheckClipWallSegment(0, 320));
}

TEST_F(BspClipTest, CheckingARangeIsTrueUnlessOneRangeHoldsIt)
{
	BspSetRanges({{-32767, 0}, {100, 120}, {150, 170}, {320, 32767}});
	struct Case
	{
		int first, last;
		bool open;
	} cases[] = {
	    {100, 120, false}, {105, 110, false}, {-5, 0, false}, {320, 400, false}, {99, 110, true}, {110, 121, true},
	    {110, 160, true}, {120, 150, true}, {0, 1, true}, {300, 330, true},
	};
	for (const Case &c : cases)
		EXPECT_EQ(R_CheckClipWallSegment(c.first, c.last), c.open) << c.first << ".." << c.last;
}

TEST_F(BspClipTest, ClearingTheDrawSegmentsAllocatesOnceAndRewindsEveryView)
{
	std::free(drawsegs);
	drawsegs = nullptr;
	MaxDrawSegs = 0;
	R_ClearDrawSegs();
	ASSERT_NE(drawsegs, nullptr);
	EXPECT_EQ(MaxDrawSegs, 256u);
	EXPECT_GE(malloc_usable_size(drawsegs), 256 * sizeof(drawseg_t));
	EXPECT_EQ(firstdrawseg, drawsegs);
	EXPECT_EQ(ds_p, drawsegs);
	EXPECT_EQ(FirstInterestingDrawseg, 0u);
	EXPECT_EQ(InterestingDrawsegs.Size(), 0u);

	drawseg_t *const first = drawsegs;
	ds_p = drawsegs + 7;
	InterestingDrawsegs.Push(3);
	InterestingDrawsegs.Push(5);
	FirstInterestingDrawseg = 1;
	R_ClearDrawSegs();
	EXPECT_EQ(drawsegs, first);
	EXPECT_EQ(MaxDrawSegs, 256u);
	EXPECT_EQ(ds_p, drawsegs);
	EXPECT_EQ(FirstInterestingDrawseg, 0u);
	EXPECT_EQ(InterestingDrawsegs.Size(), 0u);
}

//==========================================================================
// Projection
//==========================================================================

class BspProjectionTest : public testing::Test
{
protected:
	BspWalkState State;
};

TEST_F(BspProjectionTest, WallCoordinatesFollowTheProjectionAndItsClipping)
{
	// Looking north with a 90 degree field: view x is map x, depth is map
	// y, and column = 160 + 160 x / depth.
	struct Case
	{
		const char *what;
		DVector2 p1, p2;
		bool mirrored;
		bool hidden;
		int first, end;
		double leftDepth, rightDepth;
	} cases[] = {
	    {"both ends in view", {-50, 100}, {50, 200}, false, false, 80, 200, 100, 200},
	    // d = -200 - 50 - 200 + 100; depth = 100 + 100 * (-200 + 100) / d.
	    {"left end beyond the left edge", {-200, 100}, {50, 200}, false, false, 0, 200, 100 + 100 * -100. / -350, 200},
	    // d = 200 - 100 - 300 - 50; depth = 100 + 100 * (-50 - 100) / d.
	    {"right end beyond the right edge", {-50, 100}, {300, 200}, false, false, 80, 320, 100, 100 + 100 * -150. / -250},
	    {"behind the view", {-50, -100}, {50, -100}, false, true, 0, 0, 0, 0},
	    {"an end at the eye", {0, 0}, {50, 100}, false, true, 0, 0, 0, 0},
	    {"edge-on: pointing at the eye", {0, 100}, {0, 200}, false, true, 0, 0, 0, 0},
	    {"nearer than the limit", {-0.002, 0.005}, {0.002, 0.005}, false, true, 0, 0, 0, 0},
	    {"just far enough", {-0.002, 0.0078125}, {0.002, 0.0078125}, false, false, 119, 201, 0.0078125, 0.0078125},
	    // Mirrored: the ends swap and the lateral positions change sign.
	    {"mirrored", {-50, 100}, {50, 200}, true, false, 120, 240, 200, 100},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		MirrorFlags = c.mirrored ? 1 : 0;
		FWallCoords wallc;
		const bool hidden = wallc.Init(c.p1, c.p2, 0.0078125);
		EXPECT_EQ(hidden, c.hidden);
		if (hidden || c.hidden)
			continue;
		EXPECT_EQ(wallc.firstColumn, c.first);
		EXPECT_EQ(wallc.endColumn, c.end);
		EXPECT_FLOAT_EQ(wallc.leftDepth, float(c.leftDepth));
		EXPECT_FLOAT_EQ(wallc.rightDepth, float(c.rightDepth));
	}
}

TEST_F(BspProjectionTest, AnAngledViewProjectsThroughTheViewSineAndCosine)
{
	// 30 degrees to the left of north; the expected values from the
	// rotation in double.
	ViewAngle = DAngle(120.);
	R_SetViewAngle();
	const DVector2 p1(-80, 90), p2(30, 160);
	FWallCoords wallc;
	ASSERT_FALSE(wallc.Init(p1, p2, 0.0078125));
	const double lx = float(p1.X * ViewSin - p1.Y * ViewCos), ly = float(p1.X * ViewTanCos + p1.Y * ViewTanSin);
	const double rx = float(p2.X * ViewSin - p2.Y * ViewCos), ry = float(p2.X * ViewTanCos + p2.Y * ViewTanSin);
	EXPECT_FLOAT_EQ(wallc.left.X, float(lx));
	EXPECT_FLOAT_EQ(wallc.right.Y, float(ry));
	ASSERT_LE(rx, ry);
	EXPECT_EQ(wallc.endColumn, int(std::lrint(160 + rx * 160 / ry)));
	ASSERT_GE(lx, -ly);
	EXPECT_EQ(wallc.firstColumn, int(std::lrint(160 + lx * 160 / ly)));
}

TEST_F(BspProjectionTest, TextureMappingFromTheWallOrFromItsLine)
{
	struct Case
	{
		bool mirrored;
	} cases[] = {{false}, {true}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.mirrored ? "mirrored" : "plain");
		MirrorFlags = c.mirrored ? 1 : 0;
		FWallCoords wallc;
		ASSERT_FALSE(wallc.Init(DVector2(-50, 100), DVector2(50, 200), 0.0078125));
		FWallTmapVals tmap;
		tmap.InitFromWallCoords(&wallc);
		const TVector2<float> l = c.mirrored ? wallc.right : wallc.left;
		const TVector2<float> r = c.mirrored ? wallc.left : wallc.right;
		EXPECT_FLOAT_EQ(tmap.UOverZOrigin, float(double(l.X) * 160));
		EXPECT_FLOAT_EQ(tmap.UOverZStep, -l.Y);
		EXPECT_FLOAT_EQ(tmap.InvZOrigin, float(160 * (double(l.X) - r.X)));
		EXPECT_FLOAT_EQ(tmap.InvZStep, r.Y - l.Y);

		// A longer line through the same points, at an angle.
		ViewAngle = DAngle(100.);
		R_SetViewAngle();
		const DVector2 a(-90, 80), b(120, 260);
		tmap.InitFromLine(a, b);
		const double sign = c.mirrored ? -1 : 1;
		const double ua = sign * (a.X * ViewSin - a.Y * ViewCos);
		const double ub = a.X * ViewTanCos + a.Y * ViewTanSin;
		const double uc = sign * (b.X * ViewSin - b.Y * ViewCos);
		EXPECT_FLOAT_EQ(tmap.UOverZOrigin, float(ua * 160));
		EXPECT_FLOAT_EQ(tmap.UOverZStep, float(-ub));
		EXPECT_FLOAT_EQ(tmap.InvZOrigin, float(160 * (ua - uc)));
		EXPECT_FLOAT_EQ(tmap.InvZStep, float(b.X * ViewTanCos + b.Y * ViewTanSin - ub));
		BspWalkState::LookNorth();
	}
}

TEST(BspPlaneCompareTest, PlanesDifferInAnyComponentAndTransformsCompareTheirSums)
{
	secplane_t a;
	a.set(0.25, 0, 0.75, -64);
	secplane_t b = a;
	EXPECT_FALSE(a != b);
	// negiC alone does not make planes differ.
	b.negiC = 5;
	EXPECT_FALSE(a != b);
	const int fields = 4;
	for (int i = 0; i < fields; i++)
	{
		secplane_t c = a;
		(i == 0 ? c.normal.X : i == 1 ? c.normal.Y : i == 2 ? c.normal.Z : c.D) += 1. / 1024;
		EXPECT_TRUE(a != c) << i;
	}

	FTransform x;
	x.xOffset = 1, x.yOffset = 2, x.baseyOffset = 3, x.xScale = 1, x.yScale = 2, x.Angle = 10, x.baseAngle = 20;
	FTransform y = x;
	// Offsets and angles count as their sums with the bases.
	y.yOffset = 4, y.baseyOffset = 1, y.Angle = 25, y.baseAngle = 5;
	EXPECT_TRUE(x == y);
	struct Case
	{
		double FTransform::*field;
	} cases[] = {{&FTransform::xOffset}, {&FTransform::yOffset}, {&FTransform::baseyOffset}, {&FTransform::xScale},
	    {&FTransform::yScale}, {&FTransform::Angle}, {&FTransform::baseAngle}};
	for (const Case &c : cases)
	{
		FTransform z = x;
		z.*c.field += 0.5;
		EXPECT_FALSE(x == z);
	}
}

TEST(BspSkyboxCompareTest, PlainPortalsNeedNoWallOthersOnlyWhenTheyDiffer)
{
	BspWalkState state;
	// 0: the default sky (type 0 with flag 1) and 1: stacked sectors are
	// plain; 2: a plane portal and 3: a sky viewpoint without the flag are
	// not.
	level.sectorPortals.Resize(4);
	level.sectorPortals[0].mType = SectorPortalSkyViewpoint;
	level.sectorPortals[0].mFlags = 1;
	level.sectorPortals[1].mType = SectorPortalStacked;
	level.sectorPortals[2].mType = SectorPortalPlane;
	level.sectorPortals[3].mType = SectorPortalSkyViewpoint;
	struct Case
	{
		int frontCeiling, frontFloor, backCeiling, backFloor;
		bool differ;
	} cases[] = {
	    {0, 0, 0, 0, false},  // all plain
	    {1, 0, 0, 1, false},  // all plain, different entries
	    {0, 0, 2, 0, true},   // the back ceiling is not plain
	    {0, 0, 0, 3, true},   // the back floor is not plain
	    {2, 0, 2, 3, false},  // a non-plain front ceiling: the same entry behind
	    {2, 0, 3, 0, true},   // ... another entry behind
	    {0, 3, 2, 3, false},  // a plain front ceiling, non-plain floor: the same floor behind
	    {0, 3, 0, 2, true},   // ... another floor behind
	    {0, 0, 9, 0, true},   // an entry outside the table is not plain
	};
	for (const Case &c : cases)
	{
		sector_t front, back;
		front.Portals[sector_t::ceiling] = c.frontCeiling;
		front.Portals[sector_t::floor] = c.frontFloor;
		back.Portals[sector_t::ceiling] = c.backCeiling;
		back.Portals[sector_t::floor] = c.backFloor;
		EXPECT_EQ(R_SkyboxCompare(&front, &back), c.differ)
		    << c.frontCeiling << " " << c.frontFloor << " " << c.backCeiling << " " << c.backFloor;
	}
}

//==========================================================================
// The bounding-box test and the walk
//==========================================================================

class BspBoxTest : public testing::Test
{
protected:
	BspWalkState State;
	// top, bottom, left, right
	const float Box[4] = {64, -64, -64, 64};
};

TEST_F(BspBoxTest, EveryAreaAroundTheBoxPassesFacingItAndFailsFacingAway)
{
	// The nine areas: x left of, inside, right of the box; y above, inside,
	// below it. The view looks at the box's centre, then away from it.
	const double xs[3] = {-200, 0, 200}, ys[3] = {200, 0, -200};
	for (int by = 0; by < 3; by++)
	{
		for (int bx = 0; bx < 3; bx++)
		{
			const int p = 4 * by + bx;
			SCOPED_TRACE(p);
			ViewPos = DVector3(xs[bx], ys[by], 41);
			const double toward = p == 5 ? 90 : std::atan2(-ViewPos.Y, -ViewPos.X) * 180 / M_PI;
			ViewAngle = DAngle(toward);
			R_SetViewAngle();
			EXPECT_TRUE(R_CheckBBox(Box));
			ViewAngle = DAngle(toward + 180);
			R_SetViewAngle();
			// Inside the box it always passes.
			EXPECT_EQ(R_CheckBBox(Box), p == 5);
		}
	}
}

TEST_F(BspBoxTest, TheSilhouetteLinePassesWithinOneFractionalUnit)
{
	// Above the box (p = 1), looking away: on the line through the top
	// corners the box passes; a little above it is tested and fails.
	BspWalkState::LookNorth();
	struct Case
	{
		double above;
		bool passes;
	} cases[] = {{0, true}, {1. / (1 << 24), true}, {1. / (1 << 20), false}, {1, false}};
	for (const Case &c : cases)
	{
		ViewPos = DVector3(0, 64 + c.above, 41);
		EXPECT_EQ(R_CheckBBox(Box), c.passes) << c.above;
	}
}

TEST_F(BspBoxTest, MirroringExchangesTheColumnsAndACoveringRangeHidesTheBox)
{
	// Ahead on the right: columns 160 + 160 * 50 / 200 = 200 and beyond.
	const float right[4] = {300, 200, 50, 150};
	const float left[4] = {300, 200, -150, -50};
	ViewPos = DVector3(0, 0, 41);
	BspWalkState::LookNorth();
	BspSetRanges({{-32767, 160}, {320, 32767}});
	struct Case
	{
		const float *box;
		int mirror;
		bool passes;
	} cases[] = {{right, 0, true}, {left, 0, false}, {right, 1, false}, {left, 1, true}};
	for (const Case &c : cases)
	{
		MirrorFlags = int16_t(c.mirror);
		EXPECT_EQ(R_CheckBBox(c.box), c.passes) << (c.box == right ? "right" : "left") << " mirror " << c.mirror;
	}

	// A box narrower than a column fails: no column between its edges.
	MirrorFlags = 0;
	const float thin[4] = {1000.f, 999.f, 100.f, 100.01f};
	EXPECT_FALSE(R_CheckBBox(thin));
	// Partly covered passes; wholly covered fails.
	const float across[4] = {300, 200, -150, 150};
	EXPECT_TRUE(R_CheckBBox(across));
	// Columns 150 to 320 closed too: the whole view.
	BspSetRanges({{-32767, 32767}});
	EXPECT_FALSE(R_CheckBBox(across));
}

// A 256-unit square around the origin in four quadrants: the root splits
// at x = 0 (west is its back), each half at y = 0 (north is the back).
class BspWalkTest : public testing::Test
{
protected:
	void SetUp() override
	{
		for (int i = 0; i < 4; i++)
		{
			Map.AddSector(0, 128);
			Map.AddSubsector(&Map.Sectors[i], {});
		}
		Map.Install();
		// Subsectors: 0 south-east, 1 north-east, 2 south-west, 3 north-west.
		Tree[0] = MakeNode(0, 0, 1, 0, {0, -128, 0, 128}, {128, 0, 0, 128}, 0, 1);
		Tree[1] = MakeNode(0, 0, 1, 0, {0, -128, -128, 0}, {128, 0, -128, 0}, 2, 3);
		node_t &root = Tree[2];
		root.x = 0, root.y = 0, root.dx = 0, root.dy = 1 << 16;
		const float east[4] = {128, -128, 0, 128}, west[4] = {128, -128, -128, 0};
		std::copy(east, east + 4, root.bbox[0]);
		std::copy(west, west + 4, root.bbox[1]);
		root.children[0] = &Tree[0];
		root.children[1] = &Tree[1];
		nodes = Tree;
		numnodes = 3;
	}

	node_t MakeNode(int x, int y, int dx, int dy, std::array<float, 4> front, std::array<float, 4> back, int frontsub,
	    int backsub)
	{
		node_t node;
		node.x = x << 16, node.y = y << 16, node.dx = dx << 16, node.dy = dy << 16;
		std::copy(front.begin(), front.end(), node.bbox[0]);
		std::copy(back.begin(), back.end(), node.bbox[1]);
		node.children[0] = LeafChild(&Map.SubArray[frontsub]);
		node.children[1] = LeafChild(&Map.SubArray[backsub]);
		return node;
	}

	// The sectors of the subsectors walked, in order.
	std::vector<int> Walk()
	{
		// A frame copies its view for the planes before the walk; planes of
		// equal surfaces then share a record.
		const DVector3 savedStacked = stacked_viewpos;
		stacked_viewpos = ViewPos;
		CallTrace.Start();
		R_RenderBSPNode(&nodes[numnodes - 1]);
		stacked_viewpos = savedStacked;
		std::vector<int> order;
		for (const std::string &call : BspCallsOf("R_AddSprites"))
			order.push_back(std::stoi(call.substr(call.find("sector ") + 7)));
		CallTrace.Stop();
		return order;
	}

	BspWalkState State;
	BspLevel Map;
	node_t Tree[3];
};

TEST_F(BspWalkTest, TheNearChildComesFirstAndHiddenFarBoxesAreSkipped)
{
	struct Case
	{
		const char *what;
		double x, y;
		bool south;
		std::vector<int> order;
	} cases[] = {
	    // In the south-east looking north: its own quadrant, then the
	    // north-east; the west is seen past the root's line, south-west
	    // first as the near side of its half.
	    {"south-east looking north", 64, -64, false, {0, 1, 2, 3}},
	    // In the north-east looking north: the south-east lies behind, and
	    // the west half's box ends at the view's left edge.
	    {"north-east looking north", 64, 64, false, {1}},
	    {"south-west looking north", -64, -64, false, {2, 3, 0, 1}},
	    // Looking south from the north-west: the east half is ahead on the
	    // left; its near quadrant, the north-east, is walked without a box
	    // test, though it lies beside the view.
	    {"north-west looking south", -64, 64, true, {3, 2, 1, 0}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		ViewPos = DVector3(c.x, c.y, 41);
		if (c.south)
			BspWalkState::LookSouth();
		else
			BspWalkState::LookNorth();
		EXPECT_EQ(Walk(), c.order);
	}
}

TEST_F(BspWalkTest, ASolidViewCutsOffEveryFarSubtree)
{
	ViewPos = DVector3(64, -64, 41);
	BspSetRanges({{-32767, 32767}});
	EXPECT_EQ(Walk(), (std::vector<int>{0}));
}

TEST_F(BspWalkTest, ALevelWithoutNodesDrawsItsFirstSubsector)
{
	CallTrace.Start();
	R_RenderBSPNode(nullptr);
	EXPECT_EQ(BspCallsOf("R_AddSprites"), (std::vector<std::string>{"R_AddSprites sector 0 light 160 side 0"}));
	EXPECT_EQ(BspCalls().front(), "R_RenderBSPNode none");
	CallTrace.Stop();
	EXPECT_EQ(InSubsector, nullptr);
}

TEST_F(BspWalkTest, TheSideTestRoundsTheEyeToFixedPointTiesToEven)
{
	// The root's line at x = 1/65536, long enough (2^14 units) that one
	// fixed-point unit decides the side: only the product's upper 32 bits
	// count, so the eye is west (the back) from x = -3/65536 on. Rounding
	// to nearest, ties to even, puts -2.5 at -2 (east) and -2.75 at -3
	// (west); truncation would put both at -2, rounding ties away -2.5 at
	// -3.
	Tree[2].x = 1;
	Tree[2].dy = 1 << 30;
	struct Case
	{
		double x;
		int first;
	} cases[] = {{-2.5, 0}, {-2.75, 2}, {-3.5, 2}, {-2.25, 0}};
	for (const Case &c : cases)
	{
		ViewPos = DVector3(c.x / 65536, -64, 41);
		EXPECT_EQ(Walk().front(), c.first) << c.x;
	}
}

TEST_F(BspWalkTest, BrokenTreesRaiseAnErrorInsteadOfLoopingOrReadingAstray)
{
	// A child pointing back at the root: a cycle.
	Tree[0].children[1] = &Tree[2];
	ViewPos = DVector3(64, 64, 41);
	try
	{
		Walk();
		FAIL() << "no error";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "R_RenderBSPNode: the tree is broken at node 0 of 3");
	}
	CallTrace.Stop();
	// A child outside the node array.
	Tree[0].children[1] = &Tree[2] + 5;
	try
	{
		Walk();
		FAIL() << "no error";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "R_RenderBSPNode: the tree is broken at node 7 of 3");
	}
	CallTrace.Stop();
	InSubsector = nullptr;

	// The walk is usable again afterwards.
	Tree[0].children[1] = LeafChild(&Map.SubArray[1]);
	EXPECT_EQ(Walk(), (std::vector<int>{1}));
}

TEST_F(BspWalkTest, ADeepTreeIsWalkedWithoutDeepRecursion)
{
	// A chain of 50,000 nodes, each with one leaf and the next node; the
	// eye is on the leaf side of every one, so the walk goes all the way
	// down before any far child.
	const int count = 50000;
	std::vector<node_t> chain(count);
	for (int i = 0; i < count; i++)
	{
		node_t &node = chain[i];
		node.x = 0, node.y = 0, node.dx = 0, node.dy = 1 << 16;
		const float all[4] = {128, -128, -128, 128};
		std::copy(all, all + 4, node.bbox[0]);
		std::copy(all, all + 4, node.bbox[1]);
		// The eye is east: side 0 is the next node, side 1 a leaf.
		node.children[0] = i > 0 ? static_cast<void *>(&chain[i - 1]) : LeafChild(&Map.SubArray[0]);
		node.children[1] = LeafChild(&Map.SubArray[1 + i % 3]);
	}
	nodes = chain.data();
	numnodes = count;
	ViewPos = DVector3(64, 0, 41);
	const std::vector<int> order = Walk();
	ASSERT_EQ(order.size(), size_t(count + 1));
	EXPECT_EQ(order.front(), 0);
	EXPECT_EQ(order.back(), 1 + (count - 1) % 3);
	nodes = Tree;
	numnodes = 3;
}

} // namespace
