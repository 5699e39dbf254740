// Intercepts of the portal lines a path enters from the front.

#include "mapspecials/p_lineportaltraverse.h"

#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "swrenderer/view/r_viewpoint.h"

void FLinePortalTraverse::AddLineIntercepts(int bx, int by)
{
	const FPortalCell *cell = PortalBlockmap.Cell(bx, by);
	if (cell == nullptr)
		return;
	// The lines are not stamped here: a line in two cells may come twice,
	// and the nearest intercept is the same either way.
	for (line_t *ld : cell->portalLines)
	{
		if (ld->validcount == validcount)
			continue;
		if (P_PointOnDivlineSide(ld->v1->x, ld->v1->y, &trace) == P_PointOnDivlineSide(ld->v2->x, ld->v2->y, &trace))
			continue;
		const divline_t dl = P_LineDivline(ld);
		if (P_PointOnDivlineSide(trace.x, trace.y, &dl) != 0 ||
		    P_PointOnDivlineSide(trace.x + trace.dx, trace.y + trace.dy, &dl) != 1)
			continue;
		const double frac = P_InterceptVector(&trace, &dl);
		if (frac < 0 || frac > 1)
			continue;
		intercept_t in;
		in.fraction = frac;
		in.isLine = true;
		in.done = false;
		in.d.line = ld;
		intercepts.Push(in);
	}
}
