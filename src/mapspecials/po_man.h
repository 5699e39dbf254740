#pragma once
// Polyobjects: movable groups of lines.

#include "objects/dobject.h"

class DInterpolation;

struct FPolyObj
{
	// The interpolation of the polyobject's movement, if one runs.
	TGCPtr<DInterpolation> interpolation;
};

// The map's polyobjects.
extern FPolyObj *polyobjs;
extern int po_NumPolyobjs;
