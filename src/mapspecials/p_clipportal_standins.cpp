// Until line portals are drawn with their own clipping, the test of a line
// against a portal's line is the plain side test of both its ends.

#include "mapspecials/portal.h"

#include "maploader/r_defs.h"

namespace
{

// Positive left of the line (seen from its first vertex), negative right,
// 0 on it.
double ClipPortalSide(const line_t *line, double x, double y)
{
	return (y - line->v1->y) * line->dx - (x - line->v1->x) * line->dy;
}

} // namespace

bool P_ClipLineToPortal(line_t *line, line_t *portal, DVector2 view, bool partial, bool samebehind)
{
	const double viewside = ClipPortalSide(portal, view.X, view.Y);
	auto behind = [&](const vertex_t *v) {
		const double side = ClipPortalSide(portal, v->x, v->y);
		if (side == 0)
			return samebehind;
		return (side > 0) == (viewside > 0);
	};
	const bool behind1 = behind(line->v1);
	const bool behind2 = behind(line->v2);
	return partial ? behind1 && behind2 : behind1 || behind2;
}
