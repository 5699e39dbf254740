#include "swrenderer/scene/r_interpolate.h"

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
