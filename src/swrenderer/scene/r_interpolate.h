#pragma once
// Interpolation of moving geometry between tics.

#include "objects/dobject.h"

class DInterpolation : public DObject
{
	DECLARE_CLASS(DInterpolation, DObject)
};

struct FInterpolator
{
	// The first active interpolation.
	TGCPtr<DInterpolation> Head;

	// Ends every interpolation of the level.
	void ClearInterpolations();
};

extern FInterpolator interpolator;
