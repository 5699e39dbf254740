#pragma once
// Polyobjects: movable groups of lines.

#include "objects/dobject.h"

class DInterpolation;

struct FPolyObj
{
	// The interpolation of the polyobject's movement, if one runs.
	TGCPtr<DInterpolation> interpolation;

	// Unlinks every polyobject from the subsectors it was linked into, so
	// that the next frame links them anew.
	static void ClearAllSubsectorLinks();
};

// How often the links were cleared. Until polyobjects are linked into
// subsectors there is nothing else to clear.
extern int po_SubsectorLinkClears;

// The map's polyobjects.
extern FPolyObj *polyobjs;
extern int po_NumPolyobjs;
