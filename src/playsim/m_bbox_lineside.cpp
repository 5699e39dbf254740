// Which side of a map line a box lies on, with the play code's side test of
// the compatibility option for points on the line.

#include "core/m_bbox.h"

#include "maploader/p_setup.h"
#include "maploader/r_defs.h"
#include "playsim/p_maputl.h"

namespace
{

// Points within this distance of a sloped line count as lying on side 0.
constexpr double SIDE_EPSILON = 1. / 65536.;

int PointOnSide(double x, double y, const line_t *ld)
{
	if (i_compatflags2 & COMPATF2_POINTONLINE)
		return P_VanillaPointOnLineSide(x, y, ld);
	return (ld->v1->x - x) * ld->dy + (y - ld->v1->y) * ld->dx > SIDE_EPSILON;
}

} // namespace

int FBoundingBox::BoxOnLineSide(const line_t *ld) const
{
	int p1, p2;
	const double x1 = ld->v1->x;
	const double y1 = ld->v1->y;

	if (ld->dx == 0)
	{
		p1 = m_Box[BOXRIGHT] < x1;
		p2 = m_Box[BOXLEFT] < x1;
		if (ld->dy < 0)
		{
			p1 ^= 1;
			p2 ^= 1;
		}
	}
	else if (ld->dy == 0)
	{
		p1 = y1 < m_Box[BOXTOP];
		p2 = y1 < m_Box[BOXBOTTOM];
		if (ld->dx < 0)
		{
			p1 ^= 1;
			p2 ^= 1;
		}
	}
	else if (ld->dx * ld->dy >= 0)
	{
		p1 = PointOnSide(m_Box[BOXLEFT], m_Box[BOXTOP], ld);
		p2 = PointOnSide(m_Box[BOXRIGHT], m_Box[BOXBOTTOM], ld);
	}
	else
	{
		p1 = PointOnSide(m_Box[BOXRIGHT], m_Box[BOXTOP], ld);
		p2 = PointOnSide(m_Box[BOXLEFT], m_Box[BOXBOTTOM], ld);
	}
	return p1 == p2 ? p1 : -1;
}
