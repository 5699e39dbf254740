// Which side of a partition line a seg lies on.

#include <cmath>

#include "maploader/nodebuild.h"

int FNodeBuilder::ClassifyLine(const FPrivNode &node, const FPrivVert *v1, const FPrivVert *v2, int sidev[2]) const
{
	// Plain double: a wider type would move vertices across the line from
	// one build of the engine to another, and the tree with them.
	const double FAR_ENOUGH = 17179869184.0; // 2^34
	const double d_x1 = node.x, d_y1 = node.y, d_dx = node.dx, d_dy = node.dy;
	const double s1 = d_dx * (d_y1 - v1->y) - d_dy * (d_x1 - v1->x);
	const double s2 = d_dx * (d_y1 - v2->y) - d_dy * (d_x1 - v2->x);

	if (s1 <= -FAR_ENOUGH)
	{
		if (s2 <= -FAR_ENOUGH)
		{
			sidev[0] = sidev[1] = 1;
			return 1;
		}
		if (s2 >= FAR_ENOUGH)
		{
			sidev[0] = 1;
			sidev[1] = -1;
			return -1;
		}
	}
	else if (s1 >= FAR_ENOUGH)
	{
		if (s2 >= FAR_ENOUGH)
		{
			sidev[0] = sidev[1] = -1;
			return 0;
		}
		if (s2 <= -FAR_ENOUGH)
		{
			sidev[0] = -1;
			sidev[1] = 1;
			return -1;
		}
	}

	const auto sideOf = [&](double s) {
		if (PointOnLine(s, d_dx, d_dy))
			return 0;
		return s > 0 ? -1 : 1;
	};
	sidev[0] = sideOf(s1);
	sidev[1] = sideOf(s2);

	if ((sidev[0] | sidev[1]) == 0)
	{
		// Both on the line: in front when the seg runs the line's way.
		if (node.dx != 0)
			return (node.dx > 0 ? v2->x > v1->x : v2->x < v1->x) ? 0 : 1;
		if (node.dy != 0)
			return (node.dy > 0 ? v2->y > v1->y : v2->y < v1->y) ? 0 : 1;
		return 1;
	}
	if (sidev[0] <= 0 && sidev[1] <= 0)
		return 0;
	if (sidev[0] >= 0 && sidev[1] >= 0)
		return 1;
	return -1;
}
