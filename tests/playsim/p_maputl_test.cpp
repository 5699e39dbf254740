// The old fixed-point point-on-line-side test.

#include <gtest/gtest.h>

#include "maploader/r_defs.h"
#include "playsim/p_maputl.h"

namespace
{

TEST(VanillaPointOnLineSideTest, TableOfPointsAndLines)
{
	struct Case
	{
		const char *what;
		double x1, y1, dx, dy;
		double x, y;
		int side;
	};
	const Case cases[] = {
		// Vertical: left of an upward line is side 1, on it too.
		{ "left of an upward line", 0, 0, 0, 10, -1, 5, 1 },
		{ "on an upward line", 0, 0, 0, 10, 0, 5, 1 },
		{ "right of an upward line", 0, 0, 0, 10, 1, 5, 0 },
		{ "right of a downward line", 0, 0, 0, -10, 1, 5, 1 },
		{ "on a downward line", 0, 0, 0, -10, 0, 5, 0 },
		// Horizontal: below a line to the right is side 0, on it too.
		{ "below a line to the right", 0, 0, 10, 0, 5, -1, 0 },
		{ "on a line to the right", 0, 0, 10, 0, 5, 0, 0 },
		{ "above a line to the right", 0, 0, 10, 0, 5, 1, 1 },
		{ "on a line to the left", 0, 0, -10, 0, 5, 0, 1 },
		{ "above a line to the left", 0, 0, -10, 0, 5, 1, 0 },
		// Sloped: a point on the line counts as side 1.
		{ "above y = x", 0, 0, 10, 10, 1, 2, 1 },
		{ "on y = x", 0, 0, 10, 10, 3, 3, 1 },
		{ "below y = x", 0, 0, 10, 10, 2, 1, 0 },
		// The point is rounded to 1/65536: a hair below is still on it.
		{ "a hair below y = x", 0, 0, 10, 10, 3, 3 - 1. / 262144., 1 },
		{ "a step below y = x", 0, 0, 10, 10, 3, 3 - 1. / 65536., 0 },
		{ "above y = -x, away from the origin", 5, -5, 10, -10, 6, -5, 1 },
		// The products are shifted, so they round down: right, -10.98, is -11
		// and below left, -10.
		{ "a fraction below y = x, left of the origin", 0, 0, 10, 10, -1. / 256., -281. / 65536., 0 },
	};
	for (const Case &c : cases)
	{
		vertex_t v1;
		v1.x = c.x1;
		v1.y = c.y1;
		line_t line;
		line.v1 = &v1;
		line.dx = c.dx;
		line.dy = c.dy;
		EXPECT_EQ(P_VanillaPointOnLineSide(c.x, c.y, &line), c.side) << c.what;
	}
}

// Lines moved far can be longer than 24.8 holds; the delta saturates, and
// the side still follows its sign.
TEST(VanillaPointOnLineSideTest, DeltasTooLongForFixedPointSaturate)
{
	struct Case
	{
		double dx, dy;
		double x, y;
		int side;
	};
	const Case cases[] = {
		{1e8, 1e8, 0, 1, 1},
		{1e8, 1e8, 0, -0.5, 0},
		{-1e8, -1e8, 0, 1, 0},
		{-1e8, -1e8, 0, -0.5, 1},
	};
	for (const Case &c : cases)
	{
		vertex_t v1;
		line_t line;
		line.v1 = &v1;
		line.dx = c.dx;
		line.dy = c.dy;
		EXPECT_EQ(P_VanillaPointOnLineSide(c.x, c.y, &line), c.side) << c.dx << " " << c.y;
	}
}

} // namespace
