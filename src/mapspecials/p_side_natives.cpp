// The "_Side" natives: scripts read and change the texture parts of a side.

#include "gameflow/g_level.h"
#include "mapspecials/p_mapnatives.h"

namespace
{

side_t *SideSelf(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	return MapNativeSelf<side_t>(params, defaults, numparams);
}

// The offset or scale of one axis of a part, as the table below names it.
using SidePartField = double side_t::part::*;

// The part comes from parameter 1, and the member pointer picks which offset or scale of that part
// is returned as a float.
int SideGetField(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets,
    SidePartField field)
{
	side_t *self = SideSelf(params, defaults, numparams);
	const int part = MapNativePart(params, defaults, numparams, 1);
	return MapNativeReturnFloat(rets, numrets, self->textures[part].*field);
}

enum class ESideChange
{
	Set,
	Add,
	Multiply,
	SetScale, // a scale of exactly 0 would make the part vanish; it stores 1
};

// The part comes from parameter 1 and the value from parameter 2. The native returns 0 because it
// hands nothing back.
int SideChangeField(VMValue *params, TArray<VMValue> &defaults, int numparams, SidePartField field,
    ESideChange change)
{
	side_t *self = SideSelf(params, defaults, numparams);
	const int part = MapNativePart(params, defaults, numparams, 1);
	const double value = VMReadFloat(params, defaults, numparams, 2);
	double &target = self->textures[part].*field;
	switch (change)
	{
	case ESideChange::Set: target = value; break;
	case ESideChange::Add: target += value; break;
	case ESideChange::Multiply: target *= value; break;
	// Example: a scale of 0 is stored as 1, while 0.5 or a negative value is stored as given.
	case ESideChange::SetScale: target = value == 0 ? 1 : value; break;
	}
	return 0;
}

// Each getter expands to a native named Side_ followed by the name, reading one field of the part
// through SideGetField.
#define SIDE_GETTER(name, field)                                                                                   \
	int Side_##name(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)         \
	{                                                                                                              \
		return SideGetField(params, defaults, numparams, rets, numrets, &side_t::part::field);                     \
	}
// Each changer expands to a native that pairs one field with one kind of change through
// SideChangeField.
#define SIDE_CHANGER(name, field, change)                                                                          \
	int Side_##name(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)                     \
	{                                                                                                              \
		return SideChangeField(params, defaults, numparams, &side_t::part::field, ESideChange::change);            \
	}

// Offsets take Set and Add, and scales take SetScale and Multiply.
SIDE_GETTER(GetTextureXOffset, xOffset)
SIDE_GETTER(GetTextureYOffset, yOffset)
SIDE_GETTER(GetTextureXScale, xScale)
SIDE_GETTER(GetTextureYScale, yScale)
SIDE_CHANGER(SetTextureXOffset, xOffset, Set)
SIDE_CHANGER(SetTextureYOffset, yOffset, Set)
SIDE_CHANGER(AddTextureXOffset, xOffset, Add)
SIDE_CHANGER(AddTextureYOffset, yOffset, Add)
SIDE_CHANGER(SetTextureXScale, xScale, SetScale)
SIDE_CHANGER(SetTextureYScale, yScale, SetScale)
SIDE_CHANGER(MultiplyTextureXScale, xScale, Multiply)
SIDE_CHANGER(MultiplyTextureYScale, yScale, Multiply)

#undef SIDE_GETTER
#undef SIDE_CHANGER

int Side_GetTexture(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	side_t *self = SideSelf(params, defaults, numparams);
	const int part = MapNativePart(params, defaults, numparams, 1);
	// The texture is handed to scripts as its plain index.
	return MapNativeReturnInt(rets, numrets, self->GetTexture(part).GetIndex());
}

int Side_SetTexture(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	side_t *self = SideSelf(params, defaults, numparams);
	const int part = MapNativePart(params, defaults, numparams, 1);
	// Parameter 2 is taken as a texture index and becomes an FTextureID.
	self->SetTexture(part, FTextureID(VMReadInt(params, defaults, numparams, 2)));
	return 0;
}

// The line's vertices as this side sees them: the back side runs the line
// the other way.
bool SideIsFront(const side_t *self)
{
	// A side with no line counts as a front side.
	return self->linedef == nullptr || self->linedef->sidedef[0] == self;
}

vertex_t *SideVertex(const side_t *self, bool first)
{
	if (self->linedef == nullptr)
		return nullptr;
	// Example: the back side, sidedef[1], asking for its first vertex gets the line's v2.
	return first == SideIsFront(self) ? self->linedef->v1 : self->linedef->v2;
}

int Side_V1(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return MapNativeReturnPointer(rets, numrets, SideVertex(SideSelf(params, defaults, numparams), true));
}

int Side_V2(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return MapNativeReturnPointer(rets, numrets, SideVertex(SideSelf(params, defaults, numparams), false));
}

// Sides are never checked against the list: a script only reaches real ones.
int Side_Index(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const side_t *self = SideSelf(params, defaults, numparams);
	// The index is the side's offset from the start of level.sides.
	return MapNativeReturnInt(rets, numrets, int(self - level.sides.Data()));
}

// Each record binds the script name, under the "_Side" type, to its native and to a slot for the
// VM's function pointer.
#define SIDE_RECORD(name)                                                                                          \
	VMNativeFunction *Side_##name##_VMPtr;                                                                         \
	const AFuncDesc Side_##name##_Desc = {"_Side", #name, Side_##name, &Side_##name##_VMPtr};

SIDE_RECORD(GetTexture)
SIDE_RECORD(SetTexture)
SIDE_RECORD(GetTextureXOffset)
SIDE_RECORD(GetTextureYOffset)
SIDE_RECORD(SetTextureXOffset)
SIDE_RECORD(SetTextureYOffset)
SIDE_RECORD(AddTextureXOffset)
SIDE_RECORD(AddTextureYOffset)
SIDE_RECORD(GetTextureXScale)
SIDE_RECORD(GetTextureYScale)
SIDE_RECORD(SetTextureXScale)
SIDE_RECORD(SetTextureYScale)
SIDE_RECORD(MultiplyTextureXScale)
SIDE_RECORD(MultiplyTextureYScale)
SIDE_RECORD(V1)
SIDE_RECORD(V2)
SIDE_RECORD(Index)

#undef SIDE_RECORD

} // namespace

// Every descriptor is registered once here, outside the anonymous namespace.
AREG_RECORD(Side_GetTexture_Desc);
AREG_RECORD(Side_SetTexture_Desc);
AREG_RECORD(Side_GetTextureXOffset_Desc);
AREG_RECORD(Side_GetTextureYOffset_Desc);
AREG_RECORD(Side_SetTextureXOffset_Desc);
AREG_RECORD(Side_SetTextureYOffset_Desc);
AREG_RECORD(Side_AddTextureXOffset_Desc);
AREG_RECORD(Side_AddTextureYOffset_Desc);
AREG_RECORD(Side_GetTextureXScale_Desc);
AREG_RECORD(Side_GetTextureYScale_Desc);
AREG_RECORD(Side_SetTextureXScale_Desc);
AREG_RECORD(Side_SetTextureYScale_Desc);
AREG_RECORD(Side_MultiplyTextureXScale_Desc);
AREG_RECORD(Side_MultiplyTextureYScale_Desc);
AREG_RECORD(Side_V1_Desc);
AREG_RECORD(Side_V2_Desc);
AREG_RECORD(Side_Index_Desc);
