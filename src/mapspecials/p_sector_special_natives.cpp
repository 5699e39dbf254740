// The "_Sector" natives over a sector's damage special as one record, the
// reverb environment of its sound zone, and the heights at a point through
// its 3D floors.

#include <cstddef>

#include "maploader/p_setup.h"
#include "mapspecials/p_mapnatives.h"
#include "sound/s_environment.h"

// Scripts declare the record as a plain struct "SecSpecial" with these fields
// in this order; its natural layout is the engine's.
static_assert(sizeof(FName) == 4 && offsetof(secspecial_t, damagetype) == 0);
static_assert(offsetof(secspecial_t, damageamount) == 4 && offsetof(secspecial_t, special) == 8);
static_assert(offsetof(secspecial_t, damageinterval) == 10 && offsetof(secspecial_t, leakydamage) == 12);
static_assert(offsetof(secspecial_t, Flags) == 16 && sizeof(secspecial_t) == 20);

namespace
{

sector_t *SpecialSelf(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	return MapNativeSelf<sector_t>(params, defaults, numparams);
}

// Cell 1 is the script's SecSpecial record, read as a raw pointer. The offset and size assertions
// above are what let this cast line up field by field. A null record goes to NullParam under the
// name "spec".
secspecial_t *SpecialRecordParam(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	auto *spec = static_cast<secspecial_t *>(VMReadPointer(params, defaults, numparams, 1));
	if (spec == nullptr)
		NullParam("spec");
	return spec;
}

int Sector_GetSpecial(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	sector_t *self = SpecialSelf(params, defaults, numparams);
	// GetSpecial and SetSpecial take the same record pointer from cell 1, and neither returns a
	// value to the VM.
	self->GetSpecial(SpecialRecordParam(params, defaults, numparams));
	return 0;
}

int Sector_SetSpecial(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	sector_t *self = SpecialSelf(params, defaults, numparams);
	self->SetSpecial(SpecialRecordParam(params, defaults, numparams));
	return 0;
}

// A sector always belongs to a zone of a loaded level; one whose number is
// past the zone list (no zones flooded yet) would write other memory, so it
// ends the script as a bad index does.
zone_t &SectorSoundZone(const sector_t *self)
{
	if (self->ZoneNumber >= Zones.Size())
		ThrowAbortException(VMABORT_ARRAY_OUT_OF_BOUNDS, "Sector has no sound zone %d", int(self->ZoneNumber));
	return Zones[self->ZoneNumber];
}

int Sector_SetEnvironmentID(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	sector_t *self = SpecialSelf(params, defaults, numparams);
	const int id = VMReadInt(params, defaults, numparams, 1);
	// The environment is stored on the zone, not the sector, so every sector that shares this zone
	// number is affected. S_FindEnvironment's result for the id is stored whatever it is.
	SectorSoundZone(self).environment = S_FindEnvironment(id);
	return 0;
}

int Sector_SetEnvironment(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	sector_t *self = SpecialSelf(params, defaults, numparams);
	const FString &name = VMReadString(params, defaults, numparams, 1);
	// The name in cell 1 is passed as C characters to the string form of the same lookup, and the
	// result is stored on the zone the same way.
	SectorSoundZone(self).environment = S_FindEnvironment(name.GetChars());
	return 0;
}

int SectorReturnHeightAt(VMReturn *rets, int numrets, double height, sector_t *sector, F3DFloor *ffloor)
{
	if (numrets > 0)
		rets[0].SetFloat(height);
	if (numrets > 1)
		rets[1].SetPointer(sector);
	if (numrets > 2)
		rets[2].SetPointer(ffloor);
	// Fills up to three slots and clamps the count to 0..3. For example, numrets 2 fills the
	// height and sector and returns 2; numrets 7 returns 3; a negative count returns 0.
	return numrets < 0 ? 0 : (numrets > 3 ? 3 : numrets);
}

int Sector_NextHighestCeilingAt(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	sector_t *self = SpecialSelf(params, defaults, numparams);
	const double x = VMReadFloat(params, defaults, numparams, 1);
	const double y = VMReadFloat(params, defaults, numparams, 2);
	const double bottomz = VMReadFloat(params, defaults, numparams, 3);
	const double topz = VMReadFloat(params, defaults, numparams, 4);
	// Cells 1 to 5 in order are x, y, the bottom and top z, and the flags.
	const int flags = VMReadInt(params, defaults, numparams, 5);
	sector_t *resultsec = nullptr;
	// Both out-pointers start null, so whatever NextHighestCeilingAt leaves unwritten reaches the
	// script as null.
	F3DFloor *resultffloor = nullptr;
	const double height = self->NextHighestCeilingAt(x, y, bottomz, topz, flags, &resultsec, &resultffloor);
	return SectorReturnHeightAt(rets, numrets, height, resultsec, resultffloor);
}

int Sector_NextLowestFloorAt(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	sector_t *self = SpecialSelf(params, defaults, numparams);
	const double x = VMReadFloat(params, defaults, numparams, 1);
	const double y = VMReadFloat(params, defaults, numparams, 2);
	const double z = VMReadFloat(params, defaults, numparams, 3);
	const int flags = VMReadInt(params, defaults, numparams, 4);
	// The step height follows the flags here, so this native's cell order differs from
	// NextHighestCeilingAt's after cell 3.
	const double steph = VMReadFloat(params, defaults, numparams, 5);
	sector_t *resultsec = nullptr;
	F3DFloor *resultffloor = nullptr;
	const double height = self->NextLowestFloorAt(x, y, z, flags, steph, &resultsec, &resultffloor);
	return SectorReturnHeightAt(rets, numrets, height, resultsec, resultffloor);
}

#define SECTOR_SPECIAL_RECORD(name)                                                                                \
	VMNativeFunction *Sector_##name##_VMPtr;                                                                       \
	const AFuncDesc Sector_##name##_Desc = {"_Sector", #name, Sector_##name, &Sector_##name##_VMPtr};

// Each record pairs the script name with the native of the same suffix, and each has one
// AREG_RECORD registration below.
SECTOR_SPECIAL_RECORD(GetSpecial)
SECTOR_SPECIAL_RECORD(SetSpecial)
SECTOR_SPECIAL_RECORD(SetEnvironmentID)
SECTOR_SPECIAL_RECORD(SetEnvironment)
SECTOR_SPECIAL_RECORD(NextHighestCeilingAt)
SECTOR_SPECIAL_RECORD(NextLowestFloorAt)

#undef SECTOR_SPECIAL_RECORD

} // namespace

AREG_RECORD(Sector_GetSpecial_Desc);
AREG_RECORD(Sector_SetSpecial_Desc);
AREG_RECORD(Sector_SetEnvironmentID_Desc);
AREG_RECORD(Sector_SetEnvironment_Desc);
AREG_RECORD(Sector_NextHighestCeilingAt_Desc);
AREG_RECORD(Sector_NextLowestFloorAt_Desc);
