// Openings of two-sided lines: which ceiling and floor bound them, what a
// one-sided line leaves alone, open portals and sloped floors.

#include <gtest/gtest.h>

#include "gameflow/d_dmflags.h"
#include "mapspecials/portal.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_map.h"
#include "playsim/p_traverse.h"
#include "playsim/playsim_testing.h"

namespace
{

class LineOpeningTest : public GridLevelTest
{
protected:
	void TearDown() override
	{
		// The point-on-line test below sets COMPATF2_POINTONLINE; clearing the flags here keeps
		// that option from reaching later tests.
		i_compatflags2 = 0;
		GridLevelTest::TearDown();
	}

	// Cells 0 and 1 of the bottom row with these floors and ceilings.
	void LoadPair(int16_t floor0, int16_t ceiling0, int16_t floor1, int16_t ceiling1)
	{
		GridLevelDesc desc;
		// The list covers six cells, and only the first two take the given heights. The rest stay
		// 0 to 128, so the pair's line is bounded by the pair alone.
		desc.heights = {{floor0, ceiling0}, {floor1, ceiling1}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
		Load(desc);
		line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		// The shared line has one x along its length, so this point lies on the line at the bottom
		// row's middle.
		mid = DVector2(line->v1->x, Grid->CenterY(0));
	}

	line_t *line = nullptr;
	DVector2 mid;
};

TEST_F(LineOpeningTest, TakesTheLowerCeilingAndTheHigherFloor)
{
	struct Case
	{
		int16_t floor0, ceiling0, floor1, ceiling1;
		int topCell, bottomCell;
		double top, bottom, lowest;
	};
	// In the first case, ceilings 128 and 96 give top 96 from cell 1, and floors 0 and 24 give
	// bottom 24 from cell 1. The lowest floor is 0 and the range is 72. In the last case both
	// sides are equal, so topCell -1 skips the sector checks.
	const Case cases[] = {
	    {0, 128, 24, 96, 1, 1, 96, 24, 0},
	    {24, 96, 0, 128, 0, 0, 96, 24, 0},
	    {0, 96, 24, 128, 0, 1, 96, 24, 0},
	    {16, 200, 16, 200, -1, -1, 200, 16, 16},
	};
	for (const Case &c : cases)
	{
		LoadPair(c.floor0, c.ceiling0, c.floor1, c.ceiling1);
		FLineOpening open;
		P_LineOpening(open, nullptr, line, mid);
		EXPECT_EQ(open.top, c.top);
		EXPECT_EQ(open.bottom, c.bottom);
		EXPECT_EQ(open.lowestfloor, c.lowest);
		EXPECT_EQ(open.range, c.top - c.bottom);
		if (c.topCell >= 0)
		{
			EXPECT_EQ(open.topsector, Grid->Cell(c.topCell, 0));
			EXPECT_EQ(open.bottomsector, Grid->Cell(c.bottomCell, 0));
		}
		EXPECT_EQ(open.ceilingpic, open.topsector->GetTexture(sector_t::ceiling));
		EXPECT_EQ(open.floorpic, open.bottomsector->GetTexture(sector_t::floor));
		EXPECT_EQ(open.floorterrain, open.bottomsector->terrainnum[sector_t::floor]);
		EXPECT_EQ(open.frontfloorplane.D, line->frontsector->floorplane.D);
		EXPECT_EQ(open.backfloorplane.D, line->backsector->floorplane.D);
		EXPECT_FALSE(open.touchmidtex);
		// Each case loads a new level, so the fixture is torn down and set up again between cases,
		// which also resets the compat flags.
		TearDown();
		SetUp();
	}
}

TEST_F(LineOpeningTest, AOneSidedLineWritesOnlyTheRange)
{
	LoadPair(0, 128, 0, 128);
	// A null neighbour picks cell 0's one-sided outer wall.
	line_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr);
	ASSERT_NE(wall, nullptr);
	FLineOpening open;
	// The defaults are checked first, so the later checks show which fields the call left alone.
	EXPECT_EQ(open.bottomsector, nullptr);
	EXPECT_EQ(open.floorterrain, -1);
	EXPECT_FALSE(open.floorpic.Exists());
	// Both fields are seeded with nonzero values. Afterwards range is 0 while top keeps 77, so
	// only the range is written for a one-sided line.
	open.top = 77;
	open.range = 5;
	P_LineOpening(open, nullptr, wall, DVector2(wall->v1->x, wall->v1->y));
	EXPECT_EQ(open.range, 0);
	EXPECT_EQ(open.top, 77);
	EXPECT_EQ(open.topsector, nullptr);
}

TEST_F(LineOpeningTest, OnlyThe3DFloorsGiveAnOpenDummy)
{
	LoadPair(0, 128, 24, 96);
	FLineOpening open;
	// With FLOORCEIL_3DONLY and no 3D floors, the result is the fully open opening: the MAX bounds
	// above, the MIN bound below, and no ceiling sector or picture.
	P_LineOpening(open, nullptr, line, mid, nullptr, FLOORCEIL_3DONLY);
	EXPECT_EQ(open.top, LINEOPEN_MAX);
	EXPECT_EQ(open.bottom, LINEOPEN_MIN);
	EXPECT_EQ(open.lowestfloor, LINEOPEN_MAX);
	EXPECT_EQ(open.range, LINEOPEN_MAX);
	EXPECT_EQ(open.topsector, nullptr);
	EXPECT_FALSE(open.ceilingpic.Exists());
	EXPECT_EQ(open.frontfloorplane.ZatPoint(0, 0), LINEOPEN_MIN);
}

TEST_F(LineOpeningTest, AnOpenPortalCountsOnlyAcrossAConnectingLine)
{
	GridLevelDesc desc;
	desc.heights = {{0, 128}, {0, 128}, {0, 128}, {40, 128}, {0, 128}, {0, 128}};
	Load(desc);
	// Cell 0's ceiling opens into cell 3, whose floor opens back down.
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(0, 1), 0, 0, 128);
	line_t *lower = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	line_t *upper = Grid->Between(Grid->Cell(0, 1), Grid->Cell(1, 1));
	const DVector2 at(lower->v1->x, Grid->CenterY(0));
	const DVector2 above(upper->v1->x, Grid->CenterY(1));

	FLineOpening open;
	// The line lacks ML_PORTALCONNECT, so cell 0's portal ceiling plays no part and the ceilings
	// at 128 bound the top.
	P_LineOpening(open, nullptr, lower, at);
	EXPECT_EQ(open.top, 128);

	lower->flags |= ML_PORTALCONNECT;
	upper->flags |= ML_PORTALCONNECT;
	// With both lines connecting, the top still comes out at 128, bounded by cell 1's ceiling.
	P_LineOpening(open, nullptr, lower, at);
	EXPECT_EQ(open.top, 128);
	EXPECT_EQ(open.topsector, Grid->Cell(1, 0));
	P_LineOpening(open, nullptr, lower, at, nullptr, FLOORCEIL_NOPORTALS);
	EXPECT_EQ(open.top, 128);

	// Above, the floor of cell 3 is open: the other floor bounds the
	// opening and the dropoff is the floor found below the portal, cell 0's.
	P_LineOpening(open, nullptr, upper, above);
	EXPECT_EQ(open.bottomsector, Grid->Cell(1, 1));
	EXPECT_EQ(open.bottom, 0);
	EXPECT_EQ(open.lowestfloor, 0);
	// Seeding lowestfloor shows that FLOORCEIL_NODROPOFF leaves it unwritten.
	open.lowestfloor = 55;
	P_LineOpening(open, nullptr, upper, above, nullptr, FLOORCEIL_NODROPOFF);
	EXPECT_EQ(open.lowestfloor, 55);
	// Ignoring portals, the upper cell's own floor at 40 bounds the bottom, while the lowest floor
	// of 0 comes from the other side.
	P_LineOpening(open, nullptr, upper, above, nullptr, FLOORCEIL_NOPORTALS);
	EXPECT_EQ(open.bottom, 40);
	EXPECT_EQ(open.lowestfloor, 0);
}

TEST_F(LineOpeningTest, ACeilingPortalOpensTheTop)
{
	GridLevelDesc desc;
	Load(desc);
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(0, 1), 0, 0, 128);
	// Marking the neighbour's ceiling as linked too means the test expects no ceiling bound at
	// all, so top and range both reach LINEOPEN_MAX.
	Grid->Cell(1, 0)->planes[sector_t::ceiling].Flags |= PLANEF_LINKED;
	line_t *lower = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	lower->flags |= ML_PORTALCONNECT;
	FLineOpening open;
	P_LineOpening(open, nullptr, lower, DVector2(lower->v1->x, Grid->CenterY(0)));
	EXPECT_EQ(open.top, LINEOPEN_MAX);
	EXPECT_EQ(open.range, LINEOPEN_MAX);
}

TEST_F(LineOpeningTest, TwoSlopedFloorsOfOneHeightGoByTheReferenceSide)
{
	LoadPair(0, 128, 0, 128);
	const double lx = line->v1->x;
	// Both floors pass through height 0 along the line, rising away
	// from it on each side.
	sector_t *left = Grid->Cell(0, 0), *right = Grid->Cell(1, 0);
	left->floorplane.set(-0.1, 0, 1, 0.1 * lx);
	right->floorplane.set(0.1, 0, 1, -0.1 * lx);
	// The two reference points lie 10 units west and 10 units east of the line, one on each side.
	const DVector2 leftRef(lx - 10, mid.Y), rightRef(lx + 10, mid.Y);
	FLineOpening open;
	P_LineOpening(open, nullptr, line, mid, &leftRef);
	EXPECT_EQ(open.bottomsector, left);
	P_LineOpening(open, nullptr, line, mid, &rightRef);
	EXPECT_EQ(open.bottomsector, right);
	// Without a reference point the higher floor wins, the front on a tie.
	P_LineOpening(open, nullptr, line, mid);
	EXPECT_EQ(open.bottomsector, line->backsector);

	// A flat floor goes first.
	left->floorplane.set(0, 0, 1, 0);
	P_LineOpening(open, nullptr, line, mid, &rightRef);
	EXPECT_EQ(open.bottomsector, left);
}

TEST_F(LineOpeningTest, ThePointOnTheLineGoesByTheOldTestUnderItsOption)
{
	LoadPair(0, 128, 0, 128);
	const double lx = line->v1->x;
	line->frontsector->floorplane.set(-0.1, 0, 1, 0.1 * lx);
	line->backsector->floorplane.set(0.1, 0, 1, -0.1 * lx);
	FLineOpening open;
	// When mid is the reference, it lies exactly on the line, and the default test picks the front
	// sector.
	P_LineOpening(open, nullptr, line, mid, &mid);
	EXPECT_EQ(open.bottomsector, line->frontsector);
	// The old test puts a point on a vertical line on its left side, which
	// is the back when the line runs upward.
	i_compatflags2 = COMPATF2_POINTONLINE;
	P_LineOpening(open, nullptr, line, mid, &mid);
	EXPECT_EQ(open.bottomsector, line->dy > 0 ? line->backsector : line->frontsector);
}

TEST_F(LineOpeningTest, TheRefPointIsTheNearestPointOfTheLineUnlessAllIsFlat)
{
	LoadPair(0, 128, 24, 96);
	const DVector2 off(line->v1->x - 30, Grid->CenterY(0) + 1000);
	DVector2 ref = LineOpeningRefPoint(line, off);
	// While every plane is flat, the given point comes back unchanged, even 1000 units off the
	// line.
	EXPECT_EQ(ref, off);
	// A sloped back ceiling makes the function clamp the point onto the line. A point far past the
	// line's end lands on the endpoint with the greater y.
	line->backsector->ceilingplane.set(0, 0.01, -1, 96);
	ref = LineOpeningRefPoint(line, off);
	EXPECT_EQ(ref.X, line->v1->x);
	EXPECT_EQ(ref.Y, std::max(line->v1->y, line->v2->y));
	// A point 7 units beside the line projects straight across onto it, keeping its y.
	const DVector2 beside(line->v1->x + 7, Grid->CenterY(0));
	ref = LineOpeningRefPoint(line, beside);
	EXPECT_DOUBLE_EQ(ref.X, line->v1->x);
	EXPECT_DOUBLE_EQ(ref.Y, Grid->CenterY(0));
}

} // namespace
