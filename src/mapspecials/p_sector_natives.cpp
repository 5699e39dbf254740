// The "_Sector" natives over a sector's own records: the texture placement,
// flags, light and texture of its planes, its light level, colour and
// special, its plane portals and its number.

#include <algorithm>

#include "gameflow/g_level.h"
#include "mapspecials/p_mapnatives.h"
#include "mapspecials/portal.h"

namespace
{

// Every native here gets its sector from this helper.
sector_t *SectorSelf(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	return MapNativeSelf<sector_t>(params, defaults, numparams);
}

// The plane record a native works on: cell 1 is always the plane.
sector_t::splane &SectorNativePlane(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	// The plane index comes from MapNativePlane on cell 1 and picks the plane record directly.
	sector_t *self = SectorSelf(params, defaults, numparams);
	return self->planes[MapNativePlane(params, defaults, numparams, 1)];
}

using SectorPlaneField = double sector_t::splane::*;

// A pointer to member lets one helper read any double field of a plane record.
int SectorGetPlaneField(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets,
    SectorPlaneField field)
{
	return MapNativeReturnFloat(rets, numrets, SectorNativePlane(params, defaults, numparams).*field);
}

// The new value is cell 2. With xOffset 10 and a value of 3, an add gives 13 and a set gives 3.
int SectorChangePlaneField(VMValue *params, TArray<VMValue> &defaults, int numparams, SectorPlaneField field,
    bool add)
{
	sector_t::splane &plane = SectorNativePlane(params, defaults, numparams);
	const double value = VMReadFloat(params, defaults, numparams, 2);
	plane.*field = add ? plane.*field + value : value;
	return 0;
}

// Each use defines a native Sector_ followed by the name, which reads the named field; the changer
// macro below writes it.
#define SECTOR_GETTER(name, field)                                                                                 \
	int Sector_##name(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)       \
	{                                                                                                              \
		return SectorGetPlaneField(params, defaults, numparams, rets, numrets, &sector_t::splane::field);         \
	}
#define SECTOR_CHANGER(name, field, add)                                                                           \
	int Sector_##name(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)                   \
	{                                                                                                              \
		return SectorChangePlaneField(params, defaults, numparams, &sector_t::splane::field, add);                \
	}

// GetYOffset and GetAngle are written out below because they take a base flag. SetAngle changes
// only Angle, never baseAngle.
SECTOR_GETTER(GetXOffset, xOffset)
SECTOR_CHANGER(SetXOffset, xOffset, false)
SECTOR_CHANGER(AddXOffset, xOffset, true)
SECTOR_CHANGER(SetYOffset, yOffset, false)
SECTOR_CHANGER(AddYOffset, yOffset, true)
SECTOR_GETTER(GetXScale, xScale)
SECTOR_CHANGER(SetXScale, xScale, false)
SECTOR_GETTER(GetYScale, yScale)
SECTOR_CHANGER(SetYScale, yScale, false)
SECTOR_CHANGER(SetAngle, Angle, false)
SECTOR_GETTER(GetAlpha, alpha)
SECTOR_CHANGER(SetAlpha, alpha, false)
SECTOR_GETTER(GetPlaneTexZ, TexZ)
SECTOR_CHANGER(SetPlaneTexZ, TexZ, false)

#undef SECTOR_GETTER
#undef SECTOR_CHANGER

// Cell 2: whether the base set by "SetBase" counts.
int Sector_GetYOffset(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const sector_t::splane &plane = SectorNativePlane(params, defaults, numparams);
	const bool addbase = VMReadInt(params, defaults, numparams, 2) != 0;
	// With yOffset 5 and baseYOffset 2, the result is 7 when cell 2 is set and 5 when it is not.
	return MapNativeReturnFloat(rets, numrets, plane.yOffset + (addbase ? plane.baseYOffset : 0.));
}

int Sector_GetAngle(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const sector_t::splane &plane = SectorNativePlane(params, defaults, numparams);
	const bool addbase = VMReadInt(params, defaults, numparams, 2) != 0;
	// The same base rule as GetYOffset: Angle plus baseAngle, the sum ScrollPlane rotates by.
	return MapNativeReturnFloat(rets, numrets, plane.Angle + (addbase ? plane.baseAngle : 0.));
}

int Sector_SetBase(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	sector_t::splane &plane = SectorNativePlane(params, defaults, numparams);
	// Both bases are replaced, not added to: cell 2 is the y offset and cell 3 the angle.
	plane.baseYOffset = VMReadFloat(params, defaults, numparams, 2);
	plane.baseAngle = VMReadFloat(params, defaults, numparams, 3);
	return 0;
}

int Sector_GetFlags(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return MapNativeReturnInt(rets, numrets, int(SectorNativePlane(params, defaults, numparams).Flags));
}

int Sector_GetVisFlags(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const uint32_t hidden = 0x2 | 0x10 | 0x20 | 0x100;
	// The same flags with the bits in hidden cleared, so flags 0x13 come back as 0x01.
	return MapNativeReturnInt(rets, numrets, int(SectorNativePlane(params, defaults, numparams).Flags & ~hidden));
}

// Movement follows a plane marked linked into the group beyond its portal
// entry; an entry of another kind has no such group, so the mark is only
// given where the entry is linked.
int Sector_ChangeFlags(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	sector_t *self = SectorSelf(params, defaults, numparams);
	const int pos = MapNativePlane(params, defaults, numparams, 1);
	const uint32_t clear = uint32_t(VMReadInt(params, defaults, numparams, 2));
	uint32_t set = uint32_t(VMReadInt(params, defaults, numparams, 3));
	// Only the linked bit is dropped; any other bits in set are still applied.
	if (!self->PortalIsLinked(pos))
		set &= ~uint32_t(PLANEF_LINKED);
	// Clear is applied before set, so a bit named in both ends up set.
	self->planes[pos].Flags = (self->planes[pos].Flags & ~clear) | set;
	return 0;
}

int Sector_GetPlaneLight(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return MapNativeReturnInt(rets, numrets, SectorNativePlane(params, defaults, numparams).Light);
}

int Sector_SetPlaneLight(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Plane light is stored as given, with no clamp, unlike the sector's light level.
	SectorNativePlane(params, defaults, numparams).Light = VMReadInt(params, defaults, numparams, 2);
	return 0;
}

int Sector_GetTexture(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return MapNativeReturnInt(rets, numrets, SectorNativePlane(params, defaults, numparams).Texture.GetIndex());
}

// Only a new floor texture can change how deep feet sink in.
int Sector_SetTexture(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	sector_t *self = SectorSelf(params, defaults, numparams);
	const int pos = MapNativePlane(params, defaults, numparams, 1);
	const FTextureID texture(VMReadInt(params, defaults, numparams, 2));
	const bool floorclip = VMReadInt(params, defaults, numparams, 3) != 0;
	// Computed before SetTexture, since afterwards the two would always be equal.
	const bool changed = !(self->GetTexture(pos) == texture);
	self->SetTexture(pos, texture);
	if (pos == sector_t::floor && changed && floorclip)
		self->AdjustFloorClip();
	return 0;
}

// Light levels are 16-bit; the sum is taken wide so a large delta cannot
// wrap before it is clamped.
int16_t SectorClampedLight(int64_t level)
{
	// 32767 plus 10 stays 32767, and -40000 becomes -32768.
	return int16_t(std::clamp<int64_t>(level, -32768, 32767));
}

int Sector_GetLightLevel(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return MapNativeReturnInt(rets, numrets, SectorSelf(params, defaults, numparams)->lightlevel);
}

int Sector_SetLightLevel(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	sector_t *self = SectorSelf(params, defaults, numparams);
	// A plain set is clamped too, so 40000 is stored as 32767.
	self->lightlevel = SectorClampedLight(VMReadInt(params, defaults, numparams, 1));
	return 0;
}

int Sector_ChangeLightLevel(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	sector_t *self = SectorSelf(params, defaults, numparams);
	// A light level of 32000 plus 1000 clamps to 32767 instead of wrapping negative.
	self->lightlevel = SectorClampedLight(int64_t(self->lightlevel) + VMReadInt(params, defaults, numparams, 1));
	return 0;
}

int Sector_GetFloorLight(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return MapNativeReturnInt(rets, numrets, SectorSelf(params, defaults, numparams)->GetFloorLight());
}

int Sector_GetCeilingLight(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return MapNativeReturnInt(rets, numrets, SectorSelf(params, defaults, numparams)->GetCeilingLight());
}

// Colours arrive as packed 0xRRGGBB words.
int Sector_SetColor(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	sector_t *self = SectorSelf(params, defaults, numparams);
	const uint32_t color = uint32_t(VMReadInt(params, defaults, numparams, 1));
	const int desat = VMReadInt(params, defaults, numparams, 2);
	// 0x336699 unpacks to red 0x33, green 0x66 and blue 0x99. Bits above the low 24 are ignored,
	// and desat is passed on as read.
	self->SetColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, desat);
	return 0;
}

int Sector_SetFade(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	sector_t *self = SectorSelf(params, defaults, numparams);
	const uint32_t color = uint32_t(VMReadInt(params, defaults, numparams, 1));
	// The same unpacking as SetColor, with no desaturation argument.
	self->SetFade((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
	return 0;
}

int Sector_TransferSpecial(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	sector_t *self = SectorSelf(params, defaults, numparams);
	auto *model = static_cast<sector_t *>(VMReadPointer(params, defaults, numparams, 1));
	// A null model is reported through NullParam before anything is transferred.
	if (model == nullptr)
		NullParam("model");
	self->TransferSpecial(model);
	return 0;
}

int Sector_ClearSpecial(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	SectorSelf(params, defaults, numparams)->ClearSpecial();
	return 0;
}

// Compared unsigned, so a pointer before the list is past its end too.
int Sector_Index(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const sector_t *self = SectorSelf(params, defaults, numparams);
	// A pointer one sector before the start gives a difference of -1, which as size_t is the
	// largest value. It fails the check and the script aborts.
	const size_t index = size_t(self - level.sectors.Data());
	if (index >= level.sectors.Size())
		ThrowAbortException(VMABORT_ARRAY_OUT_OF_BOUNDS, "Accessed invalid sector");
	return MapNativeReturnInt(rets, numrets, int(index));
}

// Each use makes a pointer slot and a descriptor binding the method name of "_Sector" to its
// native.
#define SECTOR_RECORD(name)                                                                                        \
	VMNativeFunction *Sector_##name##_VMPtr;                                                                       \
	const AFuncDesc Sector_##name##_Desc = {"_Sector", #name, Sector_##name, &Sector_##name##_VMPtr};

// A new native needs a line here and a matching AREG_RECORD below; otherwise it is never recorded.
SECTOR_RECORD(GetXOffset)
SECTOR_RECORD(SetXOffset)
SECTOR_RECORD(AddXOffset)
SECTOR_RECORD(GetYOffset)
SECTOR_RECORD(SetYOffset)
SECTOR_RECORD(AddYOffset)
SECTOR_RECORD(GetXScale)
SECTOR_RECORD(SetXScale)
SECTOR_RECORD(GetYScale)
SECTOR_RECORD(SetYScale)
SECTOR_RECORD(GetAngle)
SECTOR_RECORD(SetAngle)
SECTOR_RECORD(SetBase)
SECTOR_RECORD(GetAlpha)
SECTOR_RECORD(SetAlpha)
SECTOR_RECORD(GetFlags)
SECTOR_RECORD(GetVisFlags)
SECTOR_RECORD(ChangeFlags)
SECTOR_RECORD(GetPlaneLight)
SECTOR_RECORD(SetPlaneLight)
SECTOR_RECORD(GetTexture)
SECTOR_RECORD(SetTexture)
SECTOR_RECORD(GetPlaneTexZ)
SECTOR_RECORD(SetPlaneTexZ)
SECTOR_RECORD(GetLightLevel)
SECTOR_RECORD(SetLightLevel)
SECTOR_RECORD(ChangeLightLevel)
SECTOR_RECORD(GetFloorLight)
SECTOR_RECORD(GetCeilingLight)
SECTOR_RECORD(SetColor)
SECTOR_RECORD(SetFade)
SECTOR_RECORD(TransferSpecial)
SECTOR_RECORD(ClearSpecial)
SECTOR_RECORD(Index)

#undef SECTOR_RECORD

} // namespace

// One AREG_RECORD per descriptor made above.
AREG_RECORD(Sector_GetXOffset_Desc);
AREG_RECORD(Sector_SetXOffset_Desc);
AREG_RECORD(Sector_AddXOffset_Desc);
AREG_RECORD(Sector_GetYOffset_Desc);
AREG_RECORD(Sector_SetYOffset_Desc);
AREG_RECORD(Sector_AddYOffset_Desc);
AREG_RECORD(Sector_GetXScale_Desc);
AREG_RECORD(Sector_SetXScale_Desc);
AREG_RECORD(Sector_GetYScale_Desc);
AREG_RECORD(Sector_SetYScale_Desc);
AREG_RECORD(Sector_GetAngle_Desc);
AREG_RECORD(Sector_SetAngle_Desc);
AREG_RECORD(Sector_SetBase_Desc);
AREG_RECORD(Sector_GetAlpha_Desc);
AREG_RECORD(Sector_SetAlpha_Desc);
AREG_RECORD(Sector_GetFlags_Desc);
AREG_RECORD(Sector_GetVisFlags_Desc);
AREG_RECORD(Sector_ChangeFlags_Desc);
AREG_RECORD(Sector_GetPlaneLight_Desc);
AREG_RECORD(Sector_SetPlaneLight_Desc);
AREG_RECORD(Sector_GetTexture_Desc);
AREG_RECORD(Sector_SetTexture_Desc);
AREG_RECORD(Sector_GetPlaneTexZ_Desc);
AREG_RECORD(Sector_SetPlaneTexZ_Desc);
AREG_RECORD(Sector_GetLightLevel_Desc);
AREG_RECORD(Sector_SetLightLevel_Desc);
AREG_RECORD(Sector_ChangeLightLevel_Desc);
AREG_RECORD(Sector_GetFloorLight_Desc);
AREG_RECORD(Sector_GetCeilingLight_Desc);
AREG_RECORD(Sector_SetColor_Desc);
AREG_RECORD(Sector_SetFade_Desc);
AREG_RECORD(Sector_TransferSpecial_Desc);
AREG_RECORD(Sector_ClearSpecial_Desc);
AREG_RECORD(Sector_Index_Desc);
