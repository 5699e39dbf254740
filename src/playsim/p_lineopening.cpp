// Openings of two-sided lines.

#include "playsim/p_lineopening.h"

#include <algorithm>
#include <cmath>

#include "gameflow/d_dmflags.h"
#include "mapspecials/p_3dfloors.h"
#include "playsim/p_map.h"
#include "playsim/p_maputl.h"
#include "playsim/p_traverse.h"

namespace
{

// A normal with no horizontal part means a level plane, the same height at every point.
bool IsFlat(const secplane_t &plane)
{
	return plane.normal.X == 0 && plane.normal.Y == 0;
}

// The opening the 3D floors start from when only they count: open above
// and below, the floors far below anything real.
void DummyOpening(FLineOpening &open)
{
	open.topsector = open.bottomsector = nullptr;
	open.ceilingpic.SetInvalid();
	open.floorpic.SetInvalid();
	open.floorterrain = -1;
	open.top = LINEOPEN_MAX;
	open.bottom = LINEOPEN_MIN;
	open.lowestfloor = LINEOPEN_MAX;
	secplane_t dummy;
	dummy.normal = DVector3(0, 0, 1);
	dummy.D = LINEOPEN_MAX;
	dummy.negiC = -1;
	open.frontfloorplane = open.backfloorplane = dummy;
}

bool UseFrontFloor(double ff, double bf, const line_t *linedef, const DVector2 *ref)
{
	const sector_t *front = linedef->frontsector, *back = linedef->backsector;
	if (ff == LINEOPEN_MIN || bf == LINEOPEN_MIN || ref == nullptr || std::fabs(ff - bf) > 1. / 256)
		return ff > bf;
	if (IsFlat(front->floorplane))
		return true;
	if (IsFlat(back->floorplane))
		return false;
	// Two sloped floors meeting at the line: the side the actor stands on.
	if (i_compatflags2 & COMPATF2_POINTONLINE)
		return P_VanillaPointOnLineSide(ref->X, ref->Y, linedef) == 0;
	const divline_t dl = P_LineDivline(linedef);
	return P_PointOnDivlineSide(ref->X, ref->Y, &dl) == 0;
}

void TakeFloor(FLineOpening &open, sector_t *floorsec, sector_t *othersec, double floorz, double otherz,
    const DVector2 &xy, int flags)
{
	// lowestfloor becomes the other side's floor; when that side is an open portal, it is the next
	// floor below its portal plane, unless FLOORCEIL_NODROPOFF leaves it untouched.
	open.bottom = floorz;
	open.bottomsector = floorsec;
	open.floorpic = floorsec->GetTexture(sector_t::floor);
	open.floorterrain = floorsec->terrainnum[sector_t::floor];
	if (otherz != LINEOPEN_MIN)
		open.lowestfloor = otherz;
	else if (!(flags & FLOORCEIL_NODROPOFF))
		open.lowestfloor = othersec->NextLowestFloorAt(xy.X, xy.Y,
		    othersec->GetPortalPlaneZ(sector_t::floor) - EQUAL_EPSILON);
}

} // namespace

void P_LineOpening(FLineOpening &open, AActor *actor, const line_t *linedef, const DVector2 &xy,
    const DVector2 *ref, int flags)
{
	if (flags & FLOORCEIL_3DONLY)
	{
		DummyOpening(open);
	}
	else
	{
		if (linedef->backsector == nullptr)
		{
			// A one-sided line has no gap: only range is written and the other fields keep their
			// earlier values.
			open.range = 0;
			return;
		}
		sector_t *front = linedef->frontsector, *back = linedef->backsector;
		double fc = 0, ff = 0, bc = 0, bf = 0;
		// An open portal plane gives its side a height past any real plane, so that side never
		// limits the gap.
		if (!(flags & FLOORCEIL_NOPORTALS) && (linedef->flags & ML_PORTALCONNECT))
		{
			if (!front->PortalBlocksMovement(sector_t::ceiling))
				fc = LINEOPEN_MAX;
			if (!back->PortalBlocksMovement(sector_t::ceiling))
				bc = LINEOPEN_MAX;
			if (!front->PortalBlocksMovement(sector_t::floor))
				ff = LINEOPEN_MIN;
			if (!back->PortalBlocksMovement(sector_t::floor))
				bf = LINEOPEN_MIN;
		}
		// Zero marks a height no portal has set, which is then read from the plane at xy; a plane
		// truly at 0 is read the same way.
		if (fc == 0)
			fc = front->ceilingplane.ZatPoint(xy.X, xy.Y);
		if (bc == 0)
			bc = back->ceilingplane.ZatPoint(xy.X, xy.Y);
		if (ff == 0)
			ff = front->floorplane.ZatPoint(xy.X, xy.Y);
		if (bf == 0)
			bf = back->floorplane.ZatPoint(xy.X, xy.Y);

		// The lower ceiling bounds the gap; on a tie the back sector's is taken.
		open.topsector = fc < bc ? front : back;
		open.top = fc < bc ? fc : bc;
		open.ceilingpic = open.topsector->GetTexture(sector_t::ceiling);

		if (UseFrontFloor(ff, bf, linedef, ref))
			TakeFloor(open, front, back, ff, bf, xy, flags);
		else
			TakeFloor(open, back, front, bf, ff, xy, flags);
		open.frontfloorplane = front->floorplane;
		open.backfloorplane = back->floorplane;
	}

	if (actor != nullptr)
	{
		const bool restrict = (flags & FLOORCEIL_3DLIMIT) != 0;
		// 3D floors and 3D middle textures narrow the opening only when an actor is given, and
		// both get the FLOORCEIL_3DLIMIT setting as restrict.
		P_LineOpening_XFloors(open, actor, linedef, xy.X, xy.Y, restrict);
		if (linedef->frontsector != nullptr && linedef->backsector != nullptr && (linedef->flags & ML_3DMIDTEX))
			open.touchmidtex = P_LineOpening_3dMidtex(actor, linedef, open, restrict);
		else
			open.touchmidtex = open.abovemidtex = false;
	}
	else
	{
		open.touchmidtex = open.abovemidtex = false;
	}
	// The range is top minus bottom, clamped to the portal extremes; it is negative when the floor
	// stands above the ceiling.
	open.range = std::clamp(open.top - open.bottom, LINEOPEN_MIN, LINEOPEN_MAX);
}

DVector2 LineOpeningRefPoint(const line_t *ld, const DVector2 &pos)
{
	const sector_t *front = ld->frontsector, *back = ld->backsector;
	const bool flat = IsFlat(front->floorplane) && IsFlat(front->ceilingplane) &&
	                  (back == nullptr || (IsFlat(back->floorplane) && IsFlat(back->ceilingplane)));
	// Only the front sector's portals are checked here; the back sector needs only flat planes and
	// no 3D floors.
	if (flat && !P_Has3DFloors(front) && (back == nullptr || !P_Has3DFloors(back)) &&
	    front->PortalBlocksMovement(sector_t::ceiling) && front->PortalBlocksMovement(sector_t::floor))
		return pos;
	const double len2 = ld->dx * ld->dx + ld->dy * ld->dy;
	// Otherwise pos is projected onto the segment: for v1 at (0,0), dx 10, dy 0 and pos (15,3), u
	// = 150 / 100 = 1.5, clamped to 1, gives (10,0); a zero-length line gives v1.
	double u = len2 == 0 ? 0 : ((pos.X - ld->v1->x) * ld->dx + (pos.Y - ld->v1->y) * ld->dy) / len2;
	u = std::clamp(u, 0., 1.);
	return DVector2(ld->v1->x + u * ld->dx, ld->v1->y + u * ld->dy);
}
