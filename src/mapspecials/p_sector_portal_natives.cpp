// The "_Sector" natives over the portals of a sector's planes.

#include "gameflow/g_level.h"
#include "mapspecials/p_mapnatives.h"
#include "mapspecials/portal.h"

namespace
{

// The sector and the plane of cells 0 and 1.
struct FSectorPlaneArgs
{
	sector_t *sector;
	int plane;
};

// Reads self from cell 0 and the plane index from cell 1 through MapNativePlane. Every native in
// this file starts here, so cell 1 always holds the plane and cell 2 onward would hold any further
// arguments.
FSectorPlaneArgs SectorPortalArgs(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	sector_t *self = MapNativeSelf<sector_t>(params, defaults, numparams);
	return {self, MapNativePlane(params, defaults, numparams, 1)};
}

// The plane's entry of the table; null for an index outside it.
const FSectorPortal *SectorNativePortal(const FSectorPlaneArgs &args)
{
	// The cast turns a negative entry into a very large unsigned value, so the single comparison
	// below rejects indices that are negative as well as those past the end of the table.
	const unsigned index = unsigned(args.sector->Portals[args.plane]);
	return index < level.sectorPortals.Size() ? &level.sectorPortals[index] : nullptr;
}

// Whether the plane's flags under the mask leave it a passable linked
// plane.
int SectorPortalBlocks(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets,
    uint32_t mask)
{
	const FSectorPlaneArgs args = SectorPortalArgs(params, defaults, numparams);
	// This compares the whole masked value rather than testing one bit. The result is 0 only when
	// the flags under the mask equal PLANEF_LINKED exactly. If the link bit is clear, or any other
	// masked bit is set alongside it, the result is 1.
	return MapNativeReturnInt(rets, numrets, (args.sector->planes[args.plane].Flags & mask) != PLANEF_LINKED);
}

int Sector_PortalBlocksSight(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// The three blocking natives differ only in the mask they pass, so the mask alone decides
	// which plane flags count against passing through.
	return SectorPortalBlocks(params, defaults, numparams, rets, numrets, 0x1D8);
}

int Sector_PortalBlocksMovement(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	return SectorPortalBlocks(params, defaults, numparams, rets, numrets, 0x1D0);
}

int Sector_PortalBlocksSound(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return SectorPortalBlocks(params, defaults, numparams, rets, numrets, 0x1E0);
}

int Sector_PortalBlocksView(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FSectorPlaneArgs args = SectorPortalArgs(params, defaults, numparams);
	// View blocking is the other way round from SectorPortalBlocks. Here a plane that is not
	// linked never blocks, while there a plane without the linked flag yields 1. A linked plane
	// blocks view only when at least one of the listed bits is also set.
	const bool blocks = args.sector->PortalIsLinked(args.plane) &&
	                    (args.sector->planes[args.plane].Flags & (0x8 | 0x40 | 0x80)) != 0;
	return MapNativeReturnInt(rets, numrets, blocks);
}

int Sector_PortalIsLinked(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FSectorPlaneArgs args = SectorPortalArgs(params, defaults, numparams);
	return MapNativeReturnInt(rets, numrets, args.sector->PortalIsLinked(args.plane));
}

// The default sky is no linked entry: the plane loses its linked and
// obstructed marks with it, or movement would follow it into nowhere.
int Sector_ClearPortal(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	const FSectorPlaneArgs args = SectorPortalArgs(params, defaults, numparams);
	// Both writes go to the same plane index, so clearing one plane leaves the other plane's entry
	// and flags untouched.
	args.sector->Portals[args.plane] = 0;
	args.sector->planes[args.plane].Flags &= ~uint32_t(PLANEF_LINKED | PLANEF_OBSTRUCTED);
	return 0;
}

int Sector_GetPortalPlaneZ(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FSectorPlaneArgs args = SectorPortalArgs(params, defaults, numparams);
	return MapNativeReturnFloat(rets, numrets, args.sector->GetPortalPlaneZ(args.plane));
}

int Sector_GetPortalDisplacement(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const FSectorPlaneArgs args = SectorPortalArgs(params, defaults, numparams);
	// With no return slot, the displacement is not computed and 0 values are reported. Otherwise
	// slot 0 gets the 2D vector and the count is 1.
	if (numrets < 1)
		return 0;
	rets[0].SetVector2(args.sector->GetPortalDisplacement(args.plane));
	return 1;
}

int Sector_GetPortalType(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FSectorPortal *portal = SectorNativePortal(SectorPortalArgs(params, defaults, numparams));
	// A plane whose entry falls outside the level's portal table reports type 0 instead of reading
	// past the table.
	return MapNativeReturnInt(rets, numrets, portal != nullptr ? portal->mType : 0);
}

int Sector_GetOppositePortalGroup(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const FSectorPlaneArgs args = SectorPortalArgs(params, defaults, numparams);
	return MapNativeReturnInt(rets, numrets, args.sector->GetOppositePortalGroup(args.plane));
}

int Sector_CheckPortalPlane(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	const FSectorPlaneArgs args = SectorPortalArgs(params, defaults, numparams);
	// Nothing goes back to the VM; the check works only on the sector itself.
	args.sector->CheckPortalPlane(args.plane);
	return 0;
}

// Declares the VM pointer slot and a descriptor that binds the stringized name under "_Sector" to
// the native Sector_<name>. Because the function name is pasted from the same token, a record
// without a matching native fails to compile.
#define SECTOR_PORTAL_RECORD(name)                                                                                 \
	VMNativeFunction *Sector_##name##_VMPtr;                                                                       \
	const AFuncDesc Sector_##name##_Desc = {"_Sector", #name, Sector_##name, &Sector_##name##_VMPtr};

SECTOR_PORTAL_RECORD(PortalBlocksView)
SECTOR_PORTAL_RECORD(PortalBlocksSight)
SECTOR_PORTAL_RECORD(PortalBlocksMovement)
SECTOR_PORTAL_RECORD(PortalBlocksSound)
SECTOR_PORTAL_RECORD(PortalIsLinked)
SECTOR_PORTAL_RECORD(ClearPortal)
SECTOR_PORTAL_RECORD(GetPortalPlaneZ)
SECTOR_PORTAL_RECORD(GetPortalDisplacement)
SECTOR_PORTAL_RECORD(GetPortalType)
SECTOR_PORTAL_RECORD(GetOppositePortalGroup)
SECTOR_PORTAL_RECORD(CheckPortalPlane)

#undef SECTOR_PORTAL_RECORD

} // namespace

// The descriptors have internal linkage but are registered from outside the anonymous namespace.
// Each of the eleven records above has exactly one registration line here.
AREG_RECORD(Sector_PortalBlocksView_Desc);
AREG_RECORD(Sector_PortalBlocksSight_Desc);
AREG_RECORD(Sector_PortalBlocksMovement_Desc);
AREG_RECORD(Sector_PortalBlocksSound_Desc);
AREG_RECORD(Sector_PortalIsLinked_Desc);
AREG_RECORD(Sector_ClearPortal_Desc);
AREG_RECORD(Sector_GetPortalPlaneZ_Desc);
AREG_RECORD(Sector_GetPortalDisplacement_Desc);
AREG_RECORD(Sector_GetPortalType_Desc);
AREG_RECORD(Sector_GetOppositePortalGroup_Desc);
AREG_RECORD(Sector_CheckPortalPlane_Desc);
