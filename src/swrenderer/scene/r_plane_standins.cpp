// Until visplanes are collected: finding a plane notes the call with its
// arguments and hands out the one record that stands for every plane, which
// covers whatever range the wall code asks for and takes its rows.

#include "swrenderer/scene/r_plane.h"

#include <algorithm>

#include "core/calltrace.h"
#include "maploader/r_defs.h"
#include "swrenderer/scene/r_utility.h"

visplane_s *floorplane;
visplane_s *ceilingplane;

namespace
{

visplane_s PlaneStandInRecord;

} // namespace

visplane_s *R_FindPlane(const secplane_t &height, FTextureID picnum, int lightlevel, double alpha, bool additive,
    const FTransform &, int sky, FSectorPortal *portal)
{
	CallTrace.Note("R_FindPlane %g %g %g %g tex %d light %d alpha %g add %d sky %d portal %d", height.normal.X,
	    height.normal.Y, height.normal.Z, height.D, picnum.GetIndex(), lightlevel, alpha, int(additive), sky,
	    int(portal != nullptr));
	PlaneStandInRecord.left = viewwidth;
	PlaneStandInRecord.right = 0;
	return &PlaneStandInRecord;
}

visplane_s *R_CheckPlane(visplane_s *pl, int start, int stop)
{
	pl->left = std::min(pl->left, int32_t(start));
	pl->right = std::max(pl->right, int32_t(stop));
	return pl;
}
