// The path traverser: the cell walk, what it collects, the order Next hands
// it out in, nesting over the shared store, and continuing behind portals.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gameflow/d_dmflags.h"
#include "maploader/p_blockmap.h"
#include "mapspecials/portal.h"
#include "playsim/p_traverse.h"
#include "playsim/playsim_testing.h"
#include "support/shifting_portal.h"

namespace
{

// Each case gives the trace divline, then the line, and expects the fraction of the trace's delta
// at which the two meet. In the first case the trace runs from (0, 0) by (10, 0) and the line
// stands at x 5, so 5 / 10 gives 0.5. In the third the trace runs from x 2 by -4 and meets the
// line at x -1, 3 units along, so the fraction is 3 / 4. A line parallel to the trace gives 0, not
// a division by zero.
TEST(InterceptVector, GivesTheFractionAlongTheFirstDivline)
{
	struct Case
	{
		divline_t trace, line;
		double expected;
	};
	const Case cases[] = {
	    {{0, 0, 10, 0}, {5, -1, 0, 2}, 0.5},
	    {{0, 0, 10, 10}, {0, 10, 10, -10}, 0.5},
	    {{2, 0, -4, 0}, {-1, -3, 0, 6}, 0.75},
	    {{0, 0, 10, 0}, {0, 1, 5, 0}, 0.0}, // parallel
	};
	for (const Case &c : cases)
		EXPECT_DOUBLE_EQ(P_InterceptVector(&c.trace, &c.line), c.expected);
}

// The line runs along the x axis from the origin. A point 1 above it is on side 1 and a point 1
// below it is on side 0. A point only 1/65536 above it still counts as side 0, and 2/65536 above
// it does not, so a point within that slack of the line is treated like one behind it.
TEST(PointOnDivlineSide, AllowsTheSlackOnTheLine)
{
	const divline_t line = {0, 0, 1, 0};
	EXPECT_EQ(P_PointOnDivlineSide(5, 1, &line), 1);
	EXPECT_EQ(P_PointOnDivlineSide(5, -1, &line), 0);
	EXPECT_EQ(P_PointOnDivlineSide(5, 1 / 65536., &line), 0);
	EXPECT_EQ(P_PointOnDivlineSide(5, 2 / 65536., &line), 1);
}

// The exact length of (3, 4) is 5, but the estimate gives 6. Negating a component or swapping the
// components does not change the estimate, and a distance along one axis comes back exact.
TEST(AproxDistance, IsTheOctagonalEstimate)
{
	EXPECT_EQ(P_AproxDistance(3, 4), 6);
	EXPECT_EQ(P_AproxDistance(-4, 3), 6);
	EXPECT_EQ(P_AproxDistance(10, 0), 10);
}

// One intercept copied out of the traverser. The line or actor is kept as an untyped pointer, so
// it can be compared with either kind.
struct Hit
{
	bool isLine;
	const void *what;
	double fraction;
};

// This calls Next until it returns null, so the vector holds the intercepts in the order Next
// hands them out. Only the fields are copied, so later calls on the traverser cannot change the
// result.
std::vector<Hit> Collect(FPathTraverse &trav)
{
	std::vector<Hit> hits;
	while (intercept_t *in = trav.Next())
		hits.push_back({in->isLine, in->isLine ? static_cast<const void *>(in->d.line) : in->d.thing, in->fraction});
	return hits;
}

// The teardown clears the compatibility flags and the line portals that some cases set, so they do
// not carry into the next test.
class PathTraverseTest : public GridLevelTest
{
protected:
	void TearDown() override
	{
		i_compatflags = 0;
		linePortals.Clear();
		GridLevelTest::TearDown();
	}
};

// The trace runs from the centre of cell 2 back to the centre of cell 0, 10 units off the row's
// centre line. It crosses two lines, and Next must hand out the one nearer the start first. Each
// fraction is the distance from the start to the line's x, divided by the whole length of the
// trace.
TEST_F(PathTraverseTest, HandsOutTheCrossedLinesNearestFirst)
{
	Load();
	const double y = Grid->CenterY(0) + 10;
	const double x1 = Grid->CenterX(2), x2 = Grid->CenterX(0);
	FPathTraverse trav(x1, y, x2, y, TRAVERSE_LINES);
	const std::vector<Hit> hits = Collect(trav);
	ASSERT_EQ(hits.size(), 2u);
	const line_t *near = Grid->Between(Grid->Cell(2, 0), Grid->Cell(1, 0));
	const line_t *far = Grid->Between(Grid->Cell(1, 0), Grid->Cell(0, 0));
	EXPECT_EQ(hits[0].what, near);
	EXPECT_EQ(hits[1].what, far);
	EXPECT_DOUBLE_EQ(hits[0].fraction, (x1 - near->v1->x) / (x1 - x2));
	EXPECT_DOUBLE_EQ(hits[1].fraction, (x1 - far->v1->x) / (x1 - x2));
	EXPECT_EQ(trav.Next(), nullptr);
}

// The segment crosses only the line between cells 0 and 1. When the traversal is started past that
// line's fraction, it hands out nothing. The trace itself still starts at x1, because the start
// fraction filters what is handed out without moving the segment.
TEST_F(PathTraverseTest, LeavesOutWhatLiesBehindTheStartOrBeyondTheEnd)
{
	Load();
	const double y = Grid->CenterY(0);
	const line_t *mid = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	const line_t *right = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
	// From the middle of cell 0 to just short of the second line, resumed
	// past the first line.
	const double x1 = Grid->CenterX(0), x2 = right->v1->x - 1;
	const double fmid = (mid->v1->x - x1) / (x2 - x1);
	{
		FPathTraverse all(x1, y, x2, y, TRAVERSE_LINES);
		const std::vector<Hit> hits = Collect(all);
		ASSERT_EQ(hits.size(), 1u);
		EXPECT_EQ(hits[0].what, mid);
	}
	FPathTraverse resumed(x1, y, x2, y, TRAVERSE_LINES, fmid + 0.01);
	EXPECT_EQ(resumed.Next(), nullptr);
	EXPECT_DOUBLE_EQ(resumed.Trace().x, x1);
}

// The actor's box reaches 16 units either side of cx. A trace 128 long that starts 64 away meets
// that edge after 48 units, at 48 / 128, whichever way it runs. In the resumed case the trace runs
// from cx - 20 to cx + 20 and starts at a quarter, inside the box. It still reports the fraction 4
// / 40, where the trace entered the box, which is below the start fraction. An expected value of
// -1 marks the case where nothing is met.
TEST_F(PathTraverseTest, ActorsAreMetAtTheEdgeFacingTheStart)
{
	Load();
	const double y = Grid->CenterY(1);
	AActor *actor = Place(Grid->CenterX(1), y, 16);
	struct Case
	{
		double x1, x2, startfrac, expected;
	};
	const double cx = actor->pos.X;
	const Case cases[] = {
	    {cx - 64, cx + 64, 0, 48 / 128.},   // enters through the left edge
	    {cx + 64, cx - 64, 0, 48 / 128.},   // through the right edge
	    {cx, cx + 64, 0, 0},                // starts inside the box
	    {cx - 20, cx + 20, 0.25, 4 / 40.},  // resumed inside: where it entered
	    {cx - 64, cx - 32, 0, -1},          // stops short of it
	};
	for (const Case &c : cases)
	{
		FPathTraverse trav(c.x1, y, c.x2, y, TRAVERSE_THINGS, c.startfrac);
		const std::vector<Hit> hits = Collect(trav);
		if (c.expected < 0)
		{
			EXPECT_TRUE(hits.empty()) << c.x1;
			continue;
		}
		ASSERT_EQ(hits.size(), 1u) << c.x1;
		EXPECT_EQ(hits[0].what, actor);
		EXPECT_DOUBLE_EQ(hits[0].fraction, c.expected) << c.x1;
	}
}

// With TRAVERSE_DELTA the last two coordinates are a delta, so (0, 0) makes the segment zero
// length. The start lies 5 units inside the first actor's 16 radius, so only that actor is
// reported, at fraction 0. The actor 40 units away is not reported, and no line is either.
TEST_F(PathTraverseTest, AZeroLengthSegmentFindsOnlyActorsAroundItsStart)
{
	Load();
	AActor *around = Place(Grid->CenterX(0), Grid->CenterY(0), 16);
	Place(Grid->CenterX(0) + 40, Grid->CenterY(0), 16);
	FPathTraverse trav(around->pos.X + 5, around->pos.Y, 0, 0, TRAVERSE_THINGS | TRAVERSE_LINES | TRAVERSE_DELTA);
	const std::vector<Hit> hits = Collect(trav);
	ASSERT_EQ(hits.size(), 1u);
	EXPECT_EQ(hits[0].what, around);
	EXPECT_EQ(hits[0].fraction, 0.);
}

// The actor stands 16 units right of the line with a radius of 16, so its box edge and the line
// are met at the same fraction. The line must come out first.
TEST_F(PathTraverseTest, ALineComesBeforeAnActorAtTheSameFraction)
{
	Load();
	const line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	const double y = Grid->CenterY(0);
	// The actor's left edge lies on the line.
	AActor *actor = Place(line->v1->x + 16, y, 16);
	FPathTraverse trav(Grid->CenterX(0), y, Grid->CenterX(1), y, TRAVERSE_THINGS | TRAVERSE_LINES);
	const std::vector<Hit> hits = Collect(trav);
	ASSERT_EQ(hits.size(), 2u);
	EXPECT_EQ(hits[0].what, line);
	EXPECT_EQ(hits[1].what, actor);
	EXPECT_EQ(hits[0].fraction, hits[1].fraction);
}

TEST_F(PathTraverseTest, CellsRoundTowardMinusInfinity)
{
	Load();
	// The actor's box reaches 15 units left of the blockmap; a trace that
	// stays more than that left of it walks only cell -1, which is empty,
	// though truncation would have put its start in cell 0.
	AActor *actor = Place(bmaporgx + 5, Grid->CenterY(0), 20);
	// This end lies within the 15 units the box reaches past the blockmap. The walk still stays in
	// cell -1, which holds nothing, so the actor is not met.
	FPathTraverse outside(bmaporgx - 50, actor->pos.Y, bmaporgx - 10, actor->pos.Y, TRAVERSE_THINGS);
	EXPECT_EQ(outside.Next(), nullptr);
	// Ending one unit inside the blockmap takes the walk into cell 0, where the actor is found.
	FPathTraverse inside(bmaporgx - 50, actor->pos.Y, bmaporgx + 1, actor->pos.Y, TRAVERSE_THINGS);
	intercept_t *in = inside.Next();
	ASSERT_NE(in, nullptr);
	EXPECT_EQ(in->d.thing, actor);
}

// Scripts choose where a trace ends; an end whose cell number does not fit
// an int still walks the cells from the start toward it.
TEST_F(PathTraverseTest, FarEndsStillWalkTheCellsFromTheStart)
{
	Load();
	const double y = Grid->CenterY(0) + 10;
	const line_t *left = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	const line_t *right = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
	struct Case
	{
		double x1, x2;
		const line_t *first, *second;
	};
	// A cell number near 1e12 is already beyond the range of an int, and 1e300 is far beyond it.
	// Both ends are tried in each direction, and only the first two lines after the start are
	// checked.
	const Case cases[] = {
		{Grid->CenterX(0), 1e12, left, right},
		{Grid->CenterX(0), 1e300, left, right},
		{Grid->CenterX(2), -1e12, right, left},
		{Grid->CenterX(2), -1e300, right, left},
	};
	for (const Case &c : cases)
	{
		FPathTraverse trav(c.x1, y, c.x2, y, TRAVERSE_LINES);
		const std::vector<Hit> hits = Collect(trav);
		ASSERT_GE(hits.size(), 2u) << c.x2;
		EXPECT_EQ(hits[0].what, c.first) << c.x2;
		EXPECT_EQ(hits[1].what, c.second) << c.x2;
	}
}

// On the two-by-two grid, the delta (128, 128) from the centre of cell 0 runs through the corner
// that the four cells share. The actor in cell (1, 1) beyond the corner is missed only when the
// traversal asks for compatibility and COMPATF_HITSCAN is on together; either one alone still lets
// the walk pass the corner.
TEST_F(PathTraverseTest, AnExactDiagonalGoesOnThroughTheCornerUnlessCompatible)
{
	GridLevelDesc desc;
	desc.columns = 2;
	desc.rows = 2;
	Load(desc);
	const double x0 = Grid->CenterX(0), y0 = Grid->CenterY(0);
	AActor *beyond = Place(Grid->CenterX(1), Grid->CenterY(1), 8);
	struct Case
	{
		int flags;
		int compatflags;
		bool found;
	};
	const Case cases[] = {
	    {TRAVERSE_THINGS, 0, true},
	    {TRAVERSE_THINGS | TRAVERSE_COMPAT, 0, true},
	    {TRAVERSE_THINGS, COMPATF_HITSCAN, true},
	    {TRAVERSE_THINGS | TRAVERSE_COMPAT, COMPATF_HITSCAN, false},
	};
	for (const Case &c : cases)
	{
		i_compatflags = c.compatflags;
		FPathTraverse trav(x0, y0, 128, 128, c.flags | TRAVERSE_DELTA);
		const std::vector<Hit> hits = Collect(trav);
		EXPECT_EQ(hits.size() == 1 && hits[0].what == beyond, c.found) << c.flags << ' ' << c.compatflags;
	}
}

// Each line met lies on the corner, halfway along the delta. Even though the walk touches several
// cells there, none of these lines may come out twice.
TEST_F(PathTraverseTest, EveryLineThroughTheCornerComesOnce)
{
	GridLevelDesc desc;
	desc.columns = 2;
	desc.rows = 2;
	Load(desc);
	FPathTraverse trav(Grid->CenterX(0), Grid->CenterY(0), 128, 128, TRAVERSE_LINES | TRAVERSE_DELTA);
	const std::vector<Hit> hits = Collect(trav);
	ASSERT_FALSE(hits.empty());
	for (size_t i = 0; i < hits.size(); i++)
	{
		EXPECT_DOUBLE_EQ(hits[i].fraction, 0.5);
		for (size_t j = 0; j < i; j++)
			EXPECT_NE(hits[i].what, hits[j].what);
	}
}

// Other traversals share the intercept store. The inner traversal pushes past the store's
// capacity, so the store has to grow while the outer traversal still holds an entry. Afterwards
// the held entry must still show its line, its fraction and the done mark that Next set, and the
// outer walk must go on with the two lines it has left.
TEST_F(PathTraverseTest, HeldEntriesSurviveANestedTraversalThatGrowsTheStore)
{
	// More lines than the store holds already, whatever traversed before.
	const int columns = std::max(150, int(FPathTraverse::intercepts.Capacity()) + 8);
	GridLevelDesc desc;
	desc.columns = columns;
	desc.rows = 1;
	desc.cellsize = 16;
	Load(desc);
	const double y = Grid->CenterY(0);
	FPathTraverse outer(Grid->CenterX(0), y, Grid->CenterX(3), y, TRAVERSE_LINES);
	intercept_t *held = outer.Next();
	ASSERT_NE(held, nullptr);
	const line_t *heldLine = held->d.line;
	const double heldFraction = held->fraction;
	const unsigned afterOuter = FPathTraverse::intercepts.Size();
	const unsigned capacity = FPathTraverse::intercepts.Capacity();
	{
		FPathTraverse inner(Grid->CenterX(0), y, Grid->CenterX(columns - 1), y, TRAVERSE_LINES);
		EXPECT_GT(FPathTraverse::intercepts.Size(), capacity);
		EXPECT_EQ(Collect(inner).size(), size_t(columns - 1));
	}
	EXPECT_EQ(FPathTraverse::intercepts.Size(), afterOuter);
	EXPECT_EQ(held->d.line, heldLine);
	EXPECT_EQ(held->fraction, heldFraction);
	EXPECT_TRUE(held->done);
	EXPECT_EQ(Collect(outer).size(), 2u);
}

// The constructor collects all intercepts at once, so the store has already grown by the two lines
// crossed. When the traversal ends, the store is cut back to its size from before.
TEST_F(PathTraverseTest, EndingATraversalCutsTheStoreBackToItsStart)
{
	Load();
	const unsigned before = FPathTraverse::intercepts.Size();
	{
		FPathTraverse trav(Grid->CenterX(0), Grid->CenterY(0), Grid->CenterX(2), Grid->CenterY(0), TRAVERSE_LINES);
		EXPECT_EQ(FPathTraverse::intercepts.Size(), before + 2);
	}
	EXPECT_EQ(FPathTraverse::intercepts.Size(), before);
}

// A line portal with a displacement of (0, 128), so a trace relocated through it continues in the
// row above.
class PortalRelocateTest : public PathTraverseTest
{
protected:
	// A trace across the line between cells 0 and 1 of the bottom row,
	// from its front; the line carries portal 0.
	void SetUpPortal(int type, int portalflags)
	{
		Load();
		// Left to right across the line of cells 0 and 1 when its front
		// faces left, else right to left across that of cells 1 and 2: the
		// trace then has one more line to cross behind the portal.
		line_t *left = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		const divline_t dl = P_LineDivline(left);
		const bool leftInFront = P_PointOnDivlineSide(Grid->CenterX(0), Grid->CenterY(0), &dl) == 0;
		portalLine = leftInFront ? left : Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
		afterPortal = leftInFront ? Grid->Between(Grid->Cell(1, 1), Grid->Cell(2, 1))
		                          : Grid->Between(Grid->Cell(0, 1), Grid->Cell(1, 1));
		frontx = leftInFront ? Grid->CenterX(0) : Grid->CenterX(2);
		backx = leftInFront ? Grid->CenterX(2) : Grid->CenterX(0);
		linePortals.Resize(1);
		linePortals[0] = FLinePortal();
		linePortals[0].mOrigin = portalLine;
		linePortals[0].mType = type;
		linePortals[0].mFlags = portalflags;
		MakeShiftingPortal(linePortals[0], DVector2(0, 128));
		portalLine->portalindex = 0;
	}

	// The line that carries portal 0.
	line_t *portalLine = nullptr;
	// The line that the relocated trace still has to cross in the upper row.
	line_t *afterPortal = nullptr;
	// Where a trace starts and ends when it crosses portalLine from its front.
	double frontx = 0, backx = 0;
};

// Both passable portal types move the trace up by 128 and restart it just past the crossing, at
// the crossing's fraction plus EQUAL_EPSILON. A linked portal returns 1 and an interactive one
// returns -1. The point passed in is shifted by the same displacement, so (1, 2, 3) becomes (1,
// 130, 3). TearDown and SetUp rebuild the level between the two types.
TEST_F(PortalRelocateTest, ContinuesBehindAPassablePortalCrossedFromTheFront)
{
	struct Case
	{
		int type;
		int expected;
	};
	for (const Case c : {Case{LinePortalLinked, 1}, Case{LinePortalInteractive, -1}})
	{
		SetUpPortal(c.type, PortalFlagPassable);
		const double y = Grid->CenterY(0);
		FPathTraverse trav(frontx, y, backx, y, TRAVERSE_LINES);
		intercept_t *in = trav.Next();
		ASSERT_NE(in, nullptr);
		ASSERT_EQ(in->d.line, portalLine);
		const double frac = in->fraction;
		DVector3 point(1, 2, 3);
		EXPECT_EQ(trav.PortalRelocate(in, TRAVERSE_LINES, &point), c.expected);
		EXPECT_DOUBLE_EQ(trav.Trace().x, frontx);
		EXPECT_DOUBLE_EQ(trav.Trace().y, y + 128);
		EXPECT_DOUBLE_EQ(trav.StartFraction(), frac + EQUAL_EPSILON);
		EXPECT_EQ(point.X, 1);
		EXPECT_EQ(point.Y, 130);
		EXPECT_EQ(point.Z, 3);
		// In the top row the walk goes on behind the crossing only.
		const std::vector<Hit> hits = Collect(trav);
		ASSERT_EQ(hits.size(), 1u);
		EXPECT_EQ(hits[0].what, afterPortal);
		EXPECT_GT(hits[0].fraction, frac);
		TearDown();
		SetUp();
	}
}

// The portal must be left alone in three cases: when it is not passable, when it is crossed from
// its back, and when its index of 5 lies past the single portal defined. Each returns 0 and keeps
// the trace in its own row.
TEST_F(PortalRelocateTest, LeavesTheTraversalAloneWhereThereIsNoWayThrough)
{
	struct Case
	{
		const char *what;
		int portalflags;
		bool fromBack;
		unsigned portalindex;
	};
	const Case cases[] = {
	    {"not passable", PortalFlagVisible, false, 0},
	    {"from the back", PortalFlagPassable, true, 0},
	    {"index out of range", PortalFlagPassable, false, 5},
	};
	for (const Case &c : cases)
	{
		SetUpPortal(LinePortalLinked, c.portalflags);
		portalLine->portalindex = c.portalindex;
		const double y = Grid->CenterY(0);
		const double x1 = c.fromBack ? backx : frontx, x2 = c.fromBack ? frontx : backx;
		FPathTraverse trav(x1, y, x2, y, TRAVERSE_LINES);
		intercept_t *in = trav.Next();
		// From the back, the trace meets the other line before the portal line, so intercepts are
		// skipped until the portal line comes up.
		while (in != nullptr && in->d.line != portalLine)
			in = trav.Next();
		ASSERT_NE(in, nullptr) << c.what;
		EXPECT_EQ(trav.PortalRelocate(in, TRAVERSE_LINES), 0) << c.what;
		EXPECT_EQ(trav.Trace().y, y) << c.what;
		TearDown();
		SetUp();
	}
}

// The intercept handed out is the actor, not the portal line, so the passable portal is not used
// and the call returns 0.
TEST_F(PortalRelocateTest, AnActorIsNoPortal)
{
	SetUpPortal(LinePortalLinked, PortalFlagPassable);
	Place(Grid->CenterX(1), Grid->CenterY(0), 16);
	FPathTraverse trav(frontx, Grid->CenterY(0), backx, Grid->CenterY(0), TRAVERSE_THINGS);
	intercept_t *in = trav.Next();
	ASSERT_NE(in, nullptr);
	EXPECT_EQ(trav.PortalRelocate(in, TRAVERSE_THINGS), 0);
}

// The trace runs from the centre of cell 0 to the centre of cell 2, so the column lines lie at
// fractions 0.25 and 0.75. After a shift of 128 with a start fraction of 0.6, only the upper row's
// line at 0.75 is still ahead.
TEST_F(PathTraverseTest, TheDisplacementFormShiftsTheSegment)
{
	Load();
	const double y = Grid->CenterY(0);
	FPathTraverse trav(Grid->CenterX(0), y, Grid->CenterX(2), y, TRAVERSE_LINES);
	trav.PortalRelocate(DVector2(0, 128), TRAVERSE_LINES, 0.6);
	EXPECT_DOUBLE_EQ(trav.Trace().y, y + 128);
	EXPECT_DOUBLE_EQ(trav.StartFraction(), 0.6);
	const std::vector<Hit> hits = Collect(trav);
	ASSERT_EQ(hits.size(), 1u);
	EXPECT_EQ(hits[0].what, Grid->Between(Grid->Cell(1, 1), Grid->Cell(2, 1)));
}

} // namespace
