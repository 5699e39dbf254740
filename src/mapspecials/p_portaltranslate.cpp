// Carrying positions, velocities and angles through line portals.

#include "maploader/r_defs.h"
#include "mapspecials/portal.h"

namespace
{

const FLinePortal *PortalOf(const line_t *line)
{
	return line != nullptr && line->portalindex < linePortals.Size() ? &linePortals[line->portalindex] : nullptr;
}

// Only a portal with somewhere to lead can turn what passes it.
bool Turns(const FLinePortal &portal)
{
	return portal.mRotation != 0 && portal.mDestination != nullptr;
}

} // namespace

void P_TranslatePortalXY(const line_t *src, double &x, double &y)
{
	const FLinePortal *portal = PortalOf(src);
	if (portal == nullptr)
		return;
	if (!Turns(*portal))
	{
		x += portal->mDisplacement.X;
		y += portal->mDisplacement.Y;
		return;
	}
	// The two lines face each other: the origin's first vertex lands on the
	// destination's second.
	const double rx = x - src->v1->x, ry = y - src->v1->y;
	const vertex_t *dest = portal->mDestination->v2;
	x = rx * portal->mRotationCos - ry * portal->mRotationSin + dest->x;
	y = ry * portal->mRotationCos + rx * portal->mRotationSin + dest->y;
}

void P_TranslatePortalZ(const line_t *, double &)
{
}

void P_TranslatePortalVXVY(const line_t *src, double &vx, double &vy)
{
	const FLinePortal *portal = PortalOf(src);
	if (portal == nullptr || !Turns(*portal))
		return;
	const double x = vx, y = vy;
	vx = x * portal->mRotationCos - y * portal->mRotationSin;
	vy = y * portal->mRotationCos + x * portal->mRotationSin;
}

void P_TranslatePortalAngle(const line_t *src, DAngle &angle)
{
	const FLinePortal *portal = PortalOf(src);
	if (portal == nullptr || !Turns(*portal))
		return;
	// Through the binary angle, as every stored angle is.
	angle = (angle + DAngle(portal->mRotation)).Normalized360();
}
