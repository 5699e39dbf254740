// Carrying positions through line portals.

#include "maploader/r_defs.h"
#include "mapspecials/portal.h"

void P_TranslatePortalXY(const line_t *src, double &x, double &y)
{
	if (src->portalindex >= linePortals.Size())
		return;
	const FLinePortal &portal = linePortals[src->portalindex];
	x += portal.mDisplacement.X;
	y += portal.mDisplacement.Y;
}

void P_TranslatePortalZ(const line_t *, double &)
{
}

void P_TranslatePortalVXVY(const line_t *, double &, double &)
{
}

void P_TranslatePortalAngle(const line_t *, DAngle &)
{
}
