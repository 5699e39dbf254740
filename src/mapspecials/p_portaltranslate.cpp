// Carrying positions, velocities, angles and heights through line portals.

#include "maploader/r_defs.h"
#include "mapspecials/portal.h"

namespace
{

// The record that can move something: one with a destination. A record
// whose end rides a polyobject gets its turn recomputed first.
FLinePortal *MovingPortalOf(const line_t *line)
{
	if (line == nullptr || line->portalindex >= linePortals.Size())
		return nullptr;
	FLinePortal *port = &linePortals[line->portalindex];
	if (port->mDestination == nullptr)
		return nullptr;
	if (port->mFlags & PortalFlagPolyobj)
		RefreshPortalRotation(port);
	return port;
}

} // namespace

void P_TranslatePortalXY(const line_t *src, double &x, double &y)
{
	const FLinePortal *port = MovingPortalOf(src);
	if (port == nullptr)
		return;
	// The origin's first vertex lands on the destination's second: the two
	// lines face each other.
	const double rx = x - src->v1->x, ry = y - src->v1->y;
	const vertex_t *dest = port->mDestination->v2;
	x = rx * port->mRotationCos - ry * port->mRotationSin + dest->x;
	y = ry * port->mRotationCos + rx * port->mRotationSin + dest->y;
}

void P_TranslatePortalVXVY(const line_t *src, double &vx, double &vy)
{
	const FLinePortal *port = MovingPortalOf(src);
	if (port == nullptr)
		return;
	const double x = vx, y = vy;
	vx = x * port->mRotationCos - y * port->mRotationSin;
	vy = y * port->mRotationCos + x * port->mRotationSin;
}

void P_TranslatePortalAngle(const line_t *src, DAngle &angle)
{
	const FLinePortal *port = MovingPortalOf(src);
	if (port == nullptr)
		return;
	// Through the 32-bit angle, as every stored angle is: rounded to the
	// nearest step and wrapped into [0, 360).
	angle = (angle + DAngle(port->mRotation)).Normalized360();
}

void P_TranslatePortalZ(const line_t *src, double &z)
{
	if (src == nullptr || src->portalindex >= linePortals.Size())
		return;
	const FLinePortal &port = linePortals[src->portalindex];
	if (port.mDestination == nullptr || port.mHeightAlign == 0)
		return;
	// The planes' heights now, since sectors move.
	const line_t *dest = port.mDestination;
	const bool floors = port.mHeightAlign == 1;
	const secplane_t &from = floors ? src->frontsector->floorplane : src->frontsector->ceilingplane;
	const secplane_t &to = floors ? dest->frontsector->floorplane : dest->frontsector->ceilingplane;
	z = z - from.ZatPoint(src->v1->x, src->v1->y) + to.ZatPoint(dest->v2->x, dest->v2->y);
}
