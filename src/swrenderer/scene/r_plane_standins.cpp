// The plane checks of the wall code, until visplanes are collected: a plane
// covers whatever range it is asked for, and the wall code writes its rows.

#include "swrenderer/scene/r_plane.h"

#include <algorithm>

visplane_s *floorplane;
visplane_s *ceilingplane;

visplane_s *R_CheckPlane(visplane_s *pl, int start, int stop)
{
	pl->left = std::min(pl->left, int32_t(start));
	pl->right = std::max(pl->right, int32_t(stop));
	return pl;
}
