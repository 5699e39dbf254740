// The "_Sector" natives that ask about a sector's surroundings and the
// state of its planes.

#include <algorithm>

#include "maploader/p_bsp.h"
#include "mapspecials/p_mapnatives.h"
#include "playsim/actor.h"

namespace
{

// Reads the sector the native was called on from cell 0. Every native here except PointInSector
// goes through this helper, so their own arguments begin at cell 1.
sector_t *QuerySelf(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	return MapNativeSelf<sector_t>(params, defaults, numparams);
}

// A height and the vertex it was found at, each written only when asked.
int QueryReturnHeightVertex(VMReturn *rets, int numrets, double height, vertex_t *vertex)
{
	// Each value is written only when its slot exists. The return is the number of slots filled,
	// capped at 2: for example, numrets 0 gives 0, 1 gives 1 (height only), 5 gives 2, and a
	// negative count gives 0.
	if (numrets > 0)
		rets[0].SetFloat(height);
	if (numrets > 1)
		rets[1].SetPointer(vertex);
	return numrets < 2 ? std::max(numrets, 0) : 2;
}

// This uses the same slot counting as the vertex form, but the second slot carries the sector that
// was found.
int QueryReturnHeightSector(VMReturn *rets, int numrets, double height, sector_t *sector)
{
	if (numrets > 0)
		rets[0].SetFloat(height);
	if (numrets > 1)
		rets[1].SetPointer(sector);
	return numrets < 2 ? std::max(numrets, 0) : 2;
}

// Generates one native per sector method that reports a height and a vertex through an
// out-pointer. The pointer starts null, so if the method leaves it unset, slot 1 returns null
// rather than an uninitialised value.
#define SECTOR_HEIGHT_VERTEX(name)                                                                                 \
	int Sector_##name(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)       \
	{                                                                                                              \
		vertex_t *vertex = nullptr;                                                                                \
		const double height = QuerySelf(params, defaults, numparams)->name(&vertex);                               \
		return QueryReturnHeightVertex(rets, numrets, height, vertex);                                             \
	}

// Each argument is both the native's suffix and the sector_t method called. Each name must
// therefore be a method of exactly that spelling that takes a vertex_t pointer-to-pointer and
// returns a height.
SECTOR_HEIGHT_VERTEX(FindLowestFloorSurrounding)
SECTOR_HEIGHT_VERTEX(FindHighestFloorSurrounding)
SECTOR_HEIGHT_VERTEX(FindNextHighestFloor)
SECTOR_HEIGHT_VERTEX(FindNextLowestFloor)
SECTOR_HEIGHT_VERTEX(FindNextLowestCeiling)
SECTOR_HEIGHT_VERTEX(FindNextHighestCeiling)
SECTOR_HEIGHT_VERTEX(FindLowestCeilingSurrounding)
SECTOR_HEIGHT_VERTEX(FindHighestCeilingSurrounding)
SECTOR_HEIGHT_VERTEX(FindHighestFloorPoint)
SECTOR_HEIGHT_VERTEX(FindLowestCeilingPoint)

#undef SECTOR_HEIGHT_VERTEX

int Sector_FindShortestTextureAround(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	// The single float result goes back through the shared helper, which handles a call that asks
	// for no return value.
	return MapNativeReturnFloat(rets, numrets, QuerySelf(params, defaults, numparams)->FindShortestTextureAround());
}

int Sector_FindShortestUpperAround(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	return MapNativeReturnFloat(rets, numrets, QuerySelf(params, defaults, numparams)->FindShortestUpperAround());
}

int Sector_FindModelFloorSector(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const sector_t *self = QuerySelf(params, defaults, numparams);
	// The float in cell 1 is passed straight to the sector's search, and the sector it finds goes
	// back as a pointer in slot 0.
	return MapNativeReturnPointer(rets, numrets,
	    self->FindModelFloorSector(VMReadFloat(params, defaults, numparams, 1)));
}

int Sector_FindModelCeilingSector(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const sector_t *self = QuerySelf(params, defaults, numparams);
	return MapNativeReturnPointer(rets, numrets,
	    self->FindModelCeilingSector(VMReadFloat(params, defaults, numparams, 1)));
}

int Sector_FindMinSurroundingLight(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const sector_t *self = QuerySelf(params, defaults, numparams);
	// The int in cell 1 is passed unchanged to the light search, and its int result fills slot 0.
	return MapNativeReturnInt(rets, numrets, self->FindMinSurroundingLight(VMReadInt(params, defaults, numparams, 1)));
}

int Sector_NextSpecialSector(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const sector_t *self = QuerySelf(params, defaults, numparams);
	const int special = VMReadInt(params, defaults, numparams, 1);
	// Cell 2 arrives as an untyped pointer and is cast to a sector before NextSpecialSector
	// receives it along with the special from cell 1.
	const auto *prev = static_cast<const sector_t *>(VMReadPointer(params, defaults, numparams, 2));
	return MapNativeReturnPointer(rets, numrets, self->NextSpecialSector(special, prev));
}

int Sector_HighestCeilingAt(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	sector_t *self = QuerySelf(params, defaults, numparams);
	// Cells 1 and 2 form the 2D point. The order in which the two reads are evaluated is
	// unspecified, but each read names its own cell, so the result does not depend on that order.
	const DVector2 pos(VMReadFloat(params, defaults, numparams, 1), VMReadFloat(params, defaults, numparams, 2));
	// Starts null so that slot 1 returns null when HighestCeilingAt writes no sector.
	sector_t *result = nullptr;
	const double height = self->HighestCeilingAt(pos, &result);
	return QueryReturnHeightSector(rets, numrets, height, result);
}

int Sector_LowestFloorAt(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	sector_t *self = QuerySelf(params, defaults, numparams);
	const DVector2 pos(VMReadFloat(params, defaults, numparams, 1), VMReadFloat(params, defaults, numparams, 2));
	// As with HighestCeilingAt, this starts null so that an unwritten result comes back as null in
	// slot 1.
	sector_t *result = nullptr;
	const double height = self->LowestFloorAt(pos, &result);
	return QueryReturnHeightSector(rets, numrets, height, result);
}

int Sector_GetFriction(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const sector_t *self = QuerySelf(params, defaults, numparams);
	const int plane = MapNativePlane(params, defaults, numparams, 1);
	// Zeroed first so slot 1 holds 0 if GetFriction leaves it unwritten. The return count follows
	// the same 0, 1 or 2 capping as the height helpers.
	double movefactor = 0;
	const double friction = self->GetFriction(plane, &movefactor);
	if (numrets > 0)
		rets[0].SetFloat(friction);
	if (numrets > 1)
		rets[1].SetFloat(movefactor);
	return numrets < 2 ? std::max(numrets, 0) : 2;
}

int Sector_GetTerrain(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const sector_t *self = QuerySelf(params, defaults, numparams);
	// The plane from cell 1 is read through the same plane helper the portal natives use before
	// the terrain lookup.
	return MapNativeReturnInt(rets, numrets, self->GetTerrain(MapNativePlane(params, defaults, numparams, 1)));
}

int Sector_PlaneMoving(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	sector_t *self = QuerySelf(params, defaults, numparams);
	return MapNativeReturnInt(rets, numrets, self->PlaneMoving(MapNativePlane(params, defaults, numparams, 1)));
}

int Sector_GetHeightSec(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return MapNativeReturnPointer(rets, numrets, QuerySelf(params, defaults, numparams)->GetHeightSec());
}

int Sector_TriggerSectorActions(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	sector_t *self = QuerySelf(params, defaults, numparams);
	// Cell 1 is read as an AActor through the not-null reader under the argument name "thing". The
	// chain returns true when any action in it answered, which reaches the script as 1.
	AActor *thing = VMReadObjectNotNull<AActor>(params, defaults, numparams, 1, "thing");
	const int activation = VMReadInt(params, defaults, numparams, 2);
	return MapNativeReturnInt(rets, numrets, self->TriggerSectorActions(thing, activation));
}

int Sector_RemoveForceField(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Natives that report nothing return 0, the number of slots filled.
	QuerySelf(params, defaults, numparams)->RemoveForceField();
	return 0;
}

int Sector_AdjustFloorClip(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	QuerySelf(params, defaults, numparams)->AdjustFloorClip();
	return 0;
}

int Sector_CenterFloor(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const sector_t *self = QuerySelf(params, defaults, numparams);
	// Samples the floor plane at the sector's stored centre spot, so on a sloped floor the result
	// is the height at that one point.
	return MapNativeReturnFloat(rets, numrets, self->floorplane.ZatPoint(self->centerspot.X, self->centerspot.Y));
}

int Sector_CenterCeiling(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const sector_t *self = QuerySelf(params, defaults, numparams);
	// Samples the ceiling plane at the same centre spot the floor native uses.
	return MapNativeReturnFloat(rets, numrets,
	    self->ceilingplane.ZatPoint(self->centerspot.X, self->centerspot.Y));
}

// Static: cells 0 and 1 are the point.
int Sector_PointInSector(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// There is no self here, so the point's coordinates start at cell 0. The sector comes from the
	// subsector that contains the point.
	const double x = VMReadFloat(params, defaults, numparams, 0);
	const double y = VMReadFloat(params, defaults, numparams, 1);
	return MapNativeReturnPointer(rets, numrets, P_PointInSubsector(x, y)->sector);
}

// This produces the same kind of descriptor as the portal file, with the stringized name under
// "_Sector" bound to Sector_<name>.
#define SECTOR_QUERY_RECORD(name)                                                                                  \
	VMNativeFunction *Sector_##name##_VMPtr;                                                                       \
	const AFuncDesc Sector_##name##_Desc = {"_Sector", #name, Sector_##name, &Sector_##name##_VMPtr};

SECTOR_QUERY_RECORD(FindLowestFloorSurrounding)
SECTOR_QUERY_RECORD(FindHighestFloorSurrounding)
SECTOR_QUERY_RECORD(FindNextHighestFloor)
SECTOR_QUERY_RECORD(FindNextLowestFloor)
SECTOR_QUERY_RECORD(FindNextLowestCeiling)
SECTOR_QUERY_RECORD(FindNextHighestCeiling)
SECTOR_QUERY_RECORD(FindLowestCeilingSurrounding)
SECTOR_QUERY_RECORD(FindHighestCeilingSurrounding)
SECTOR_QUERY_RECORD(FindHighestFloorPoint)
SECTOR_QUERY_RECORD(FindLowestCeilingPoint)
SECTOR_QUERY_RECORD(FindShortestTextureAround)
SECTOR_QUERY_RECORD(FindShortestUpperAround)
SECTOR_QUERY_RECORD(FindModelFloorSector)
SECTOR_QUERY_RECORD(FindModelCeilingSector)
SECTOR_QUERY_RECORD(FindMinSurroundingLight)
SECTOR_QUERY_RECORD(NextSpecialSector)
SECTOR_QUERY_RECORD(HighestCeilingAt)
SECTOR_QUERY_RECORD(LowestFloorAt)
SECTOR_QUERY_RECORD(GetFriction)
SECTOR_QUERY_RECORD(GetTerrain)
SECTOR_QUERY_RECORD(PlaneMoving)
SECTOR_QUERY_RECORD(GetHeightSec)
SECTOR_QUERY_RECORD(TriggerSectorActions)
SECTOR_QUERY_RECORD(RemoveForceField)
SECTOR_QUERY_RECORD(AdjustFloorClip)
SECTOR_QUERY_RECORD(CenterFloor)
SECTOR_QUERY_RECORD(CenterCeiling)
SECTOR_QUERY_RECORD(PointInSector)

#undef SECTOR_QUERY_RECORD

} // namespace

// The 28 records above each have exactly one registration line here.
AREG_RECORD(Sector_FindLowestFloorSurrounding_Desc);
AREG_RECORD(Sector_FindHighestFloorSurrounding_Desc);
AREG_RECORD(Sector_FindNextHighestFloor_Desc);
AREG_RECORD(Sector_FindNextLowestFloor_Desc);
AREG_RECORD(Sector_FindNextLowestCeiling_Desc);
AREG_RECORD(Sector_FindNextHighestCeiling_Desc);
AREG_RECORD(Sector_FindLowestCeilingSurrounding_Desc);
AREG_RECORD(Sector_FindHighestCeilingSurrounding_Desc);
AREG_RECORD(Sector_FindHighestFloorPoint_Desc);
AREG_RECORD(Sector_FindLowestCeilingPoint_Desc);
AREG_RECORD(Sector_FindShortestTextureAround_Desc);
AREG_RECORD(Sector_FindShortestUpperAround_Desc);
AREG_RECORD(Sector_FindModelFloorSector_Desc);
AREG_RECORD(Sector_FindModelCeilingSector_Desc);
AREG_RECORD(Sector_FindMinSurroundingLight_Desc);
AREG_RECORD(Sector_NextSpecialSector_Desc);
AREG_RECORD(Sector_HighestCeilingAt_Desc);
AREG_RECORD(Sector_LowestFloorAt_Desc);
AREG_RECORD(Sector_GetFriction_Desc);
AREG_RECORD(Sector_GetTerrain_Desc);
AREG_RECORD(Sector_PlaneMoving_Desc);
AREG_RECORD(Sector_GetHeightSec_Desc);
AREG_RECORD(Sector_TriggerSectorActions_Desc);
AREG_RECORD(Sector_RemoveForceField_Desc);
AREG_RECORD(Sector_AdjustFloorClip_Desc);
AREG_RECORD(Sector_CenterFloor_Desc);
AREG_RECORD(Sector_CenterCeiling_Desc);
AREG_RECORD(Sector_PointInSector_Desc);
