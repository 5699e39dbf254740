// The renderer's test of a line against the portal it is seen through.

#include "maploader/r_defs.h"
#include "mapspecials/portal.h"

namespace
{

// -1 right of the line (seen from its first vertex), +1 left, 0 within the
// slack of a fixed-point unit.
int ClipSide(const line_t *line, double x, double y)
{
	const double v = (y - line->v1->y) * line->dx + (line->v1->x - x) * line->dy;
	return v < -1 / 65536. ? -1 : v > 1 / 65536. ? 1 : 0;
}

} // namespace

bool P_ClipLineToPortal(line_t *line, line_t *portal, DVector2 view, bool, bool)
{
	int b1 = ClipSide(portal, line->v1->x, line->v1->y);
	int b2 = ClipSide(portal, line->v2->x, line->v2->y);
	if (b1 == 0 && b2 == 0)
		return true; // on the portal's own straight
	if (b2 == 0)
		b2 = b1;
	else if (b1 == 0)
		b1 = b2;
	if (b1 == b2)
		return b1 > 0; // wholly between the viewer and the portal, or wholly beyond it
	// The line crosses the portal's straight: it hides the portal's far side
	// only when the portal lies wholly on one side of it, away from the view.
	const int vs = ClipSide(line, view.X, view.Y);
	int p1 = ClipSide(line, portal->v1->x, portal->v1->y);
	int p2 = ClipSide(line, portal->v2->x, portal->v2->y);
	if (p1 == 0)
		p1 = p2;
	else if (p2 == 0)
		p2 = p1;
	return p1 == p2 && vs != p1;
}
