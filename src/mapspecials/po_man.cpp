#include "mapspecials/po_man.h"

FPolyObj *polyobjs;
FPolyBlockLink **PolyBlockMap;
int po_NumPolyobjs;
FPolySpawnRecord *polyspawns;
int po_SubsectorLinkClears;

void FPolyObj::ClearAllSubsectorLinks()
{
	po_SubsectorLinkClears++;
}

void FPolyObj::ClearSubsectorLinks()
{
	po_SubsectorLinkClears++;
}

namespace
{

// The collector's sector marker walks the polyobjects in slices.
struct FPolyobjMarkingInstaller
{
	FPolyobjMarkingInstaller()
	{
		GC::PolyobjMarking = {
			[]() -> unsigned { return polyobjs != nullptr && po_NumPolyobjs > 0 ? unsigned(po_NumPolyobjs) : 0; },
			sizeof(FPolyObj), [](unsigned index) { GC::Mark(polyobjs[index].interpolation); }};
	}
} PolyobjMarkingInstaller;

} // namespace
