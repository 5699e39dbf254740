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
	// Every active interpolation keeps its current position as the previous
	// one, at the start of each play tic.
	void UpdateInterpolations();
};

extern FInterpolator interpolator;
