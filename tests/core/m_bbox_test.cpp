// Bounding boxes: growing by points, and the side of a map line a box lies
// on.

#include <gtest/gtest.h>

#include "core/m_bbox.h"
#include "maploader/p_setup.h"
#include "maploader/r_defs.h"

namespace
{

struct Edges
{
	double top, bottom, left, right;
};

void ExpectEdges(const FBoundingBox &box, Edges expected)
{
	EXPECT_EQ(box.Top(), expected.top);
	EXPECT_EQ(box.Bottom(), expected.bottom);
	EXPECT_EQ(box.Left(), expected.left);
	EXPECT_EQ(box.Right(), expected.right);
}

FBoundingBox Box(double left, double bottom, double right, double top)
{
	FBoundingBox box;
	box.SetLeft(left);
	box.SetBottom(bottom);
	box.SetRight(right);
	box.SetTop(top);
	return box;
}

TEST(BoundingBoxTest, CentreAndRadius)
{
	ExpectEdges(FBoundingBox(10, -4, 2.5), { -1.5, -6.5, 7.5, 12.5 });
}

TEST(BoundingBoxTest, ClearedBoxTakesTheFirstPointOnAllEdges)
{
	FBoundingBox box;
	box.Clear();
	ExpectEdges(box, { -3.4028234663852886e38, 3.4028234663852886e38, 3.4028234663852886e38, -3.4028234663852886e38 });
	box.AddToBox(DVector2(3, -7));
	ExpectEdges(box, { -7, -7, 3, 3 });
}

TEST(BoundingBoxTest, AddToBoxMovesOnlyTheEdgesThePointPasses)
{
	struct Case
	{
		DVector2 point;
		Edges after;
	};
	const Case cases[] = {
		{ { 0.5, -0.5 }, { 1, -1, -1, 1 } },  // inside: nothing
		{ { 1, 1 }, { 1, -1, -1, 1 } },       // on a corner: nothing
		{ { 3, 4 }, { 4, -1, -1, 3 } },       // beyond a corner: two edges
		{ { -2, 0 }, { 1, -1, -2, 1 } },      // beyond one side: one edge
		{ { 0, -5 }, { 1, -5, -1, 1 } },
	};
	for (const Case &c : cases)
	{
		FBoundingBox box(0, 0, 1);
		box.AddToBox(c.point);
		SCOPED_TRACE(testing::Message() << c.point.X << "," << c.point.Y);
		ExpectEdges(box, c.after);
	}
}

class BoxOnLineSideTest : public ::testing::Test
{
protected:
	void TearDown() override { i_compatflags2 = 0; }

	int Side(const FBoundingBox &box, double x1, double y1, double dx, double dy)
	{
		vertex_t v1;
		v1.x = x1;
		v1.y = y1;
		line_t line;
		line.v1 = &v1;
		line.dx = dx;
		line.dy = dy;
		return box.BoxOnLineSide(&line);
	}
};

TEST_F(BoxOnLineSideTest, TableOfBoxesAndLines)
{
	const double e = 1. / 65536.;
	struct Case
	{
		const char *what;
		FBoundingBox box;
		double x1, y1, dx, dy;
		int side;
	};
	const Case cases[] = {
		// Vertical lines.
		{ "left edge on an upward line", Box(0, 0, 5, 5), 0, 0, 0, 10, 0 },
		{ "right edge on it, extending left", Box(-5, 0, 0, 5), 0, 0, 0, 10, -1 },
		{ "left of an upward line", Box(-5, 0, -1, 5), 0, 0, 0, 10, 1 },
		{ "right of a downward line", Box(1, 0, 5, 5), 0, 0, 0, -10, 1 },
		{ "left of a downward line", Box(-5, 0, -1, 5), 0, 0, 0, -10, 0 },
		// Horizontal lines.
		{ "above a line to the right", Box(0, 1, 5, 5), 0, 0, 10, 0, 1 },
		{ "below a line to the right", Box(0, -5, 5, -1), 0, 0, 10, 0, 0 },
		{ "across a line to the right", Box(0, -1, 5, 1), 0, 0, 10, 0, -1 },
		{ "above a line to the left", Box(0, 1, 5, 5), 0, 0, -10, 0, 0 },
		{ "top edge on a line to the right", Box(0, -5, 5, 0), 0, 0, 10, 0, 0 },
		{ "bottom edge on it, extending up", Box(0, 0, 5, 5), 0, 0, 10, 0, -1 },
		// Positive slopes: the corners top left and bottom right.
		{ "above y = x", Box(-5, 2, -1, 5), 0, 0, 10, 10, 1 },
		{ "below y = x", Box(1, -5, 5, -1), 0, 0, 10, 10, 0 },
		{ "across y = x", Box(-1, -1, 1, 1), 0, 0, 10, 10, -1 },
		{ "corner on y = x", Box(1, -3, 5, 1), 0, 0, 1, 1, 0 },
		{ "corner within 1/65536 above y = x", Box(1, -3, 5, 1 + e * 0.75), 0, 0, 1, 1, 0 },
		{ "corner beyond 1/65536 above y = x", Box(1, -3, 5, 1 + e * 1.5), 0, 0, 1, 1, -1 },
		{ "below y = x from the other end", Box(1, -5, 5, -1), 10, 10, -10, -10, 1 },
		// Negative slopes: the corners top right and bottom left.
		{ "above y = -x", Box(1, 1, 5, 5), 0, 0, 10, -10, 1 },
		{ "below y = -x", Box(-5, -5, -1, -1), 0, 0, 10, -10, 0 },
		{ "across y = -x", Box(-1, -1, 1, 1), 0, 0, 10, -10, -1 },
		{ "corner within 1/65536 of y = -x", Box(-5, -5, 2, -2 + e * 0.75), 0, 0, 1, -1, 0 },
		{ "corner beyond 1/65536 of y = -x", Box(-5, -5, 2, -2 + e * 1.5), 0, 0, 1, -1, -1 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(Side(c.box, c.x1, c.y1, c.dx, c.dy), c.side) << c.what;
}

TEST_F(BoxOnLineSideTest, CompatibilityBitUsesTheOldPointTest)
{
	// The old test puts a point on the line on side 1; the new one on side 0
	// unless it lies more than 1/65536 beyond.
	FBoundingBox onLine = Box(1, -3, 5, 1);
	FBoundingBox clear = Box(-5, 2, -1, 5);
	EXPECT_EQ(Side(onLine, 0, 0, 1, 1), 0);

	i_compatflags2 = COMPATF2_POINTONLINE;
	EXPECT_EQ(COMPATF2_POINTONLINE, 0x8);
	EXPECT_EQ(Side(onLine, 0, 0, 1, 1), -1);
	EXPECT_EQ(Side(clear, 0, 0, 10, 10), 1);
	// Vertical and horizontal lines never ask the point test.
	EXPECT_EQ(Side(Box(-5, 0, 0, 5), 0, 0, 0, 10), -1);

	i_compatflags2 = 0x100;
	EXPECT_EQ(Side(onLine, 0, 0, 1, 1), 0);
}

} // namespace
