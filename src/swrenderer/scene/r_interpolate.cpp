#include "swrenderer/scene/r_interpolate.h"

#include "maploader/r_defs.h"

IMPLEMENT_CLASS(DInterpolation, false, false)

FInterpolator interpolator;

namespace
{

void MarkInterpolator()
{
	GC::Mark(interpolator.Head);
}

GC::FGCRootHook InterpolatorRoots(GC::ROOT_Interpolator, MarkInterpolator);

} // namespace

// Until offsets are drawn between tics, an interpolation only stands for
// the part it follows; the side keeps it so a second request reuses it.
DInterpolation *side_t::SetInterpolation(int position)
{
	if (textures[position].interpolation == nullptr)
		textures[position].interpolation = new DInterpolation;
	return textures[position].interpolation;
}
