// Until visplanes exist, finding a plane notes the call with its arguments
// and hands out the one record that stands for every plane.

#include "core/calltrace.h"
#include "maploader/r_defs.h"
#include "swrenderer/scene/r_plane.h"

swrenderer::visplane_s *floorplane;
swrenderer::visplane_s *ceilingplane;

namespace
{

// Never read through: callers only keep and compare the pointer.
alignas(16) unsigned char PlaneStandInRecord[64];

} // namespace

swrenderer::visplane_s *R_FindPlane(const secplane_t &height, FTextureID picnum, int lightlevel, double alpha,
    bool additive, const FTransform &, int sky, FSectorPortal *portal)
{
	CallTrace.Note("R_FindPlane %g %g %g %g tex %d light %d alpha %g add %d sky %d portal %d", height.normal.X,
	    height.normal.Y, height.normal.Z, height.D, picnum.GetIndex(), lightlevel, alpha, int(additive), sky,
	    int(portal != nullptr));
	return reinterpret_cast<swrenderer::visplane_s *>(PlaneStandInRecord);
}
