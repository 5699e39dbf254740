// The level's sector portal table: the two default skies and the entries
// that sky viewpoints, stacked sectors and portal specials append.

#include <cfloat>

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"

namespace
{

// A plane without a height of its own: stacked and plain portals.
constexpr double NoPlaneZ = FLT_MAX;

FSectorPortal &AppendSectorPortal()
{
	return level.sectorPortals[level.sectorPortals.Reserve(1)];
}

unsigned LastSectorPortal()
{
	return level.sectorPortals.Size() - 1;
}

// Viewpoints of the older compatible kind draw on every plane, sky or not.
bool IsSkyCamCompat(AActor *actor)
{
	return actor->GetClass()->FindParentClass(FName("SkyCamCompat")) != nullptr;
}

} // namespace

void P_ResetSectorPortals()
{
	level.sectorPortals.Clear();
	// Entry 0 is every plane's default sky; entry 1 forces an ordinary sky
	// where a sector's portal would otherwise show.
	for (int i = 0; i < 2; i++)
		AppendSectorPortal().mFlags = PORTSF_SKYFLATONLY;
}

unsigned P_GetSkyboxPortal(AActor *actor)
{
	if (actor == nullptr)
		return 1;
	for (unsigned i = 0; i < level.sectorPortals.Size(); i++)
	{
		// Reading the pointer clears one to a destroyed viewpoint.
		if (level.sectorPortals[i].mSkybox == actor)
			return i;
	}
	FSectorPortal &portal = AppendSectorPortal();
	portal.mType = SectorPortalSkyViewpoint;
	portal.mFlags = IsSkyCamCompat(actor) ? 0 : PORTSF_SKYFLATONLY;
	portal.mSkybox = actor;
	portal.mDestination = actor->Sector;
	return LastSectorPortal();
}

unsigned P_GetPortal(int type, int plane, sector_t *from, sector_t *to, const DVector2 &displacement)
{
	FSectorPortal &portal = AppendSectorPortal();
	portal.mType = type;
	portal.mPlane = plane;
	portal.mOrigin = from;
	portal.mDestination = to;
	portal.mDisplacement = displacement;
	portal.mPlaneZ = type == SectorPortalLinked ? from->planes[plane].TexZ : NoPlaneZ;
	return LastSectorPortal();
}

unsigned P_GetStackPortal(AActor *point, int plane)
{
	FSectorPortal &portal = AppendSectorPortal();
	portal.mType = SectorPortalStacked;
	portal.mPlane = plane;
	portal.mOrigin = point->target->Sector;
	portal.mDestination = point->Sector;
	portal.mPlaneZ = NoPlaneZ;
	portal.mSkybox = point;
	return LastSectorPortal();
}

namespace
{

int SectorPortal_GetSkyboxPortal(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	auto *actor = VMReadObject<AActor>(params, defaults, numparams, 0);
	const unsigned index = P_GetSkyboxPortal(actor);
	if (numrets < 1)
		return 0;
	rets[0].SetInt(int(index));
	return 1;
}

VMNativeFunction *SectorPortal_GetSkyboxPortal_VMPtr;
const AFuncDesc SectorPortal_GetSkyboxPortal_Desc = {"FSectorPortal", "GetSkyboxPortal",
    SectorPortal_GetSkyboxPortal, &SectorPortal_GetSkyboxPortal_VMPtr};

} // namespace

AREG_RECORD(SectorPortal_GetSkyboxPortal_Desc);

// The fields scripts read, in the record's order.
DEFINE_FIELD_RECORD(FSectorPortal, FSectorPortal, mType, mType, 0);
DEFINE_FIELD_RECORD(FSectorPortal, FSectorPortal, mFlags, mFlags, 0);
DEFINE_FIELD_RECORD(FSectorPortal, FSectorPortal, mPartner, mPartner, 0);
DEFINE_FIELD_RECORD(FSectorPortal, FSectorPortal, mPlane, mPlane, 0);
DEFINE_FIELD_RECORD(FSectorPortal, FSectorPortal, mOrigin, mOrigin, 0);
DEFINE_FIELD_RECORD(FSectorPortal, FSectorPortal, mDestination, mDestination, 0);
DEFINE_FIELD_RECORD(FSectorPortal, FSectorPortal, mDisplacement, mDisplacement, 0);
DEFINE_FIELD_RECORD(FSectorPortal, FSectorPortal, mPlaneZ, mPlaneZ, 0);
DEFINE_FIELD_RECORD(FSectorPortal, FSectorPortal, mSkybox, mSkybox, 0);
