// The variable kinds: how each stores, presents and changes its value.

#include <cstring>

#include "console/c_console.h"
#include "console/c_cvarconvert.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "console/v_getcolor.h"
#include "core/cmdlib.h"
#include "core/colormatcher.h"
#include "core/foundationimports.h"
#include "core/numconv.h"

namespace
{

// Wraps an int for the paths that already hold the int form and need no conversion: the favourite
// representations of Int and Mask, and writes into a host variable.
UCVarValue IntValue(int value)
{
	UCVarValue ret;
	ret.AsInt = value;
	return ret;
}

// A change of a server-information variable during a game goes through the
// network, not straight into the variable.
bool GoesThroughNetwork(const FBaseCVar &var)
{
	return (var.GetFlags() & CVF_SERVERINFO) && gamestate != Startup && !demoplayback;
}

// Palette indices and colour names wait for the display.
bool ScreenExists()
{
	return *FoundationImports.FrameBuffer.Screen != nullptr;
}

bool MayChangeServerSettings()
{
	// Outside a net game anyone may change server settings; in one, only the player the imports
	// report as settings controller may.
	return !netgame || FoundationImports.ConsolePlayer.SettingsController();
}

// Callbacks are stored untyped in the base; each kind calls them back with
// the type they were given as (the cast through void (*)() is the
// sanctioned way to change a function pointer's type and back).
template<class Kind>
void CallTyped(void (*onchange)(FBaseCVar &), Kind &var)
{
	// A null callback is skipped, so a variable built without one does nothing when it changes.
	if (onchange != nullptr)
		reinterpret_cast<void (*)(Kind &)>(reinterpret_cast<void (*)()>(onchange))(var);
}

template<class Kind>
void (*Untyped(void (*callback)(Kind &)))(FBaseCVar &)
{
	// The inverse of CallTyped: each constructor stores its callback through this, and each kind's
	// Callback gives back its own class as Kind, so the pointer is called with the type it was
	// made with.
	return reinterpret_cast<void (*)(FBaseCVar &)>(reinterpret_cast<void (*)()>(callback));
}

} // namespace

//==========================================================================
// Bool
//==========================================================================

FBoolCVar::FBoolCVar(const char *name, bool def, uint32_t flags, void (*callback)(FBoolCVar &))
	: FBaseCVar(name, flags, Untyped(callback)), CurValue(def), DefValue(def)
{
}

UCVarValue FBoolCVar::GetGenericRep(ECVarType type) const
{
	return FromBool(CurValue, type);
}

UCVarValue FBoolCVar::GetFavoriteRep(ECVarType *type) const
{
	*type = CVT_Bool;
	// Bool is this kind's natural type; ResetToDefault and C_SetCVarsToDefaults pass the default
	// back through SetGenericRep with the type reported here.
	return FromBool(CurValue, CVT_Bool);
}

UCVarValue FBoolCVar::GetGenericRepDefault(ECVarType type) const
{
	return FromBool(DefValue, type);
}

UCVarValue FBoolCVar::GetFavoriteRepDefault(ECVarType *type) const
{
	*type = CVT_Bool;
	return FromBool(DefValue, CVT_Bool);
}

void FBoolCVar::SetGenericRepDefault(UCVarValue value, ECVarType type)
{
	// The default always changes, but the current value follows only while the variable is still
	// at its default.
	DefValue = ToBool(value, type);
	if (Flags & CVF_ATDEFAULT)
	{
		SetGenericRep(value, type);
		// ForceSet clears CVF_ATDEFAULT after the change, so it is set again to keep the variable
		// counted as at its default.
		Flags |= CVF_ATDEFAULT;
	}
}

void FBoolCVar::DoSet(UCVarValue value, ECVarType type)
{
	// Only stores the value; ForceSet, which calls this, handles the user-information notice, the
	// callback and the saved text.
	CurValue = ToBool(value, type);
}

void FBoolCVar::Callback()
{
	CallTyped(OnChange, *this);
}

//==========================================================================
// Int
//==========================================================================

FIntCVar::FIntCVar(const char *name, int def, uint32_t flags, void (*callback)(FIntCVar &))
	: FBaseCVar(name, flags, Untyped(callback)), CurValue(def), DefValue(def)
{
}

UCVarValue FIntCVar::GetGenericRep(ECVarType type) const
{
	return FromInt(CurValue, type);
}

UCVarValue FIntCVar::GetFavoriteRep(ECVarType *type) const
{
	*type = CVT_Int;
	// Already an int, so no conversion through FromInt is needed.
	return IntValue(CurValue);
}

UCVarValue FIntCVar::GetGenericRepDefault(ECVarType type) const
{
	return FromInt(DefValue, type);
}

UCVarValue FIntCVar::GetFavoriteRepDefault(ECVarType *type) const
{
	*type = CVT_Int;
	return IntValue(DefValue);
}

void FIntCVar::SetGenericRepDefault(UCVarValue value, ECVarType type)
{
	DefValue = ToInt(value, type);
	if (Flags & CVF_ATDEFAULT)
	{
		SetGenericRep(value, type);
		Flags |= CVF_ATDEFAULT;
	}
}

void FIntCVar::DoSet(UCVarValue value, ECVarType type)
{
	CurValue = ToInt(value, type);
}

void FIntCVar::Callback()
{
	CallTyped(OnChange, *this);
}

//==========================================================================
// Float
//==========================================================================

FFloatCVar::FFloatCVar(const char *name, float def, uint32_t flags, void (*callback)(FFloatCVar &))
	: FBaseCVar(name, flags, Untyped(callback)), CurValue(def), DefValue(def)
{
}

UCVarValue FFloatCVar::GetGenericRep(ECVarType type) const
{
	return FromFloat(CurValue, type);
}

UCVarValue FFloatCVar::GetFavoriteRep(ECVarType *type) const
{
	*type = CVT_Float;
	return FromFloat(CurValue, CVT_Float);
}

UCVarValue FFloatCVar::GetGenericRepDefault(ECVarType type) const
{
	return FromFloat(DefValue, type);
}

UCVarValue FFloatCVar::GetFavoriteRepDefault(ECVarType *type) const
{
	*type = CVT_Float;
	return FromFloat(DefValue, CVT_Float);
}

void FFloatCVar::SetGenericRepDefault(UCVarValue value, ECVarType type)
{
	DefValue = ToFloat(value, type);
	if (Flags & CVF_ATDEFAULT)
	{
		SetGenericRep(value, type);
		Flags |= CVF_ATDEFAULT;
	}
}

const char *FFloatCVar::GetHumanString(int precision) const
{
	return FormatFloatHuman(CurValue, precision);
}

const char *FFloatCVar::GetHumanStringDefault(int precision) const
{
	return FormatFloatHuman(DefValue, precision);
}

void FFloatCVar::DoSet(UCVarValue value, ECVarType type)
{
	CurValue = ToFloat(value, type);
}

void FFloatCVar::Callback()
{
	CallTyped(OnChange, *this);
}

//==========================================================================
// String
//==========================================================================

FStringCVar::FStringCVar(const char *name, const char *def, uint32_t flags, void (*callback)(FStringCVar &))
	: FBaseCVar(name, flags, Untyped(callback)), CurValue(copystring(def)), DefValue(copystring(def))
{
}

FStringCVar::~FStringCVar()
{
	// Both texts are owned copies made by copystring; DoSet and SetGenericRepDefault replace each
	// with a fresh copy before freeing the old one.
	delete[] CurValue;
	delete[] DefValue;
}

UCVarValue FStringCVar::GetGenericRep(ECVarType type) const
{
	return FromString(CurValue, type);
}

UCVarValue FStringCVar::GetFavoriteRep(ECVarType *type) const
{
	*type = CVT_String;
	return FromString(CurValue, CVT_String);
}

UCVarValue FStringCVar::GetGenericRepDefault(ECVarType type) const
{
	return FromString(DefValue, type);
}

UCVarValue FStringCVar::GetFavoriteRepDefault(ECVarType *type) const
{
	*type = CVT_String;
	return FromString(DefValue, CVT_String);
}

void FStringCVar::SetGenericRepDefault(UCVarValue value, ECVarType type)
{
	// Copied before the old text goes: the value may be that very text.
	char *copy = copystring(ToString(value, type));
	delete[] DefValue;
	DefValue = copy;
	if (Flags & CVF_ATDEFAULT)
	{
		// Sets from the stored copy rather than from value, so the current text matches DefValue
		// exactly whatever type the default came in as.
		SetGenericRep(FromString(DefValue, CVT_String), CVT_String);
		Flags |= CVF_ATDEFAULT;
	}
}

void FStringCVar::DoSet(UCVarValue value, ECVarType type)
{
	// Copy first for the same reason as for the default: ToString's result may point into
	// CurValue, which is freed next.
	char *copy = copystring(ToString(value, type));
	delete[] CurValue;
	CurValue = copy;
}

void FStringCVar::Callback()
{
	CallTyped(OnChange, *this);
}

//==========================================================================
// Color
//==========================================================================

FColorCVar::FColorCVar(const char *name, int def, uint32_t flags, void (*callback)(FColorCVar &))
	: FIntCVar(name, def, flags, reinterpret_cast<void (*)(FIntCVar &)>(reinterpret_cast<void (*)()>(callback)))
{
}

UCVarValue FColorCVar::GetGenericRep(ECVarType type) const
{
	// Presents the packed colour through FromInt2 rather than FIntCVar's FromInt; the favourite
	// representation is still inherited as Int.
	return FromInt2(CurValue, type);
}

UCVarValue FColorCVar::GetGenericRepDefault(ECVarType type) const
{
	return FromInt2(DefValue, type);
}

void FColorCVar::SetGenericRepDefault(UCVarValue value, ECVarType type)
{
	DefValue = ToInt2(value, type);
	if (Flags & CVF_ATDEFAULT)
	{
		SetGenericRep(value, type);
		Flags |= CVF_ATDEFAULT;
	}
}

void FColorCVar::DoSet(UCVarValue value, ECVarType type)
{
	CurValue = ToInt2(value, type);
	// Without a screen PaletteIndex keeps whatever it held before. With one, 0x00FF8000 is split
	// into red 255, green 128 and blue 0 for the match.
	if (ScreenExists())
		PaletteIndex = ColorMatcher.Pick((CurValue >> 16) & 0xff, (CurValue >> 8) & 0xff, CurValue & 0xff);
}

void FColorCVar::Callback()
{
	CallTyped(OnChange, *this);
}

// Turns any representation into a packed colour: true gives 1, a float is truncated, a null text
// counts as empty, and an unknown type gives 0.
int FColorCVar::ToInt2(UCVarValue value, ECVarType type)
{
	switch (type)
	{
	case CVT_Bool: return value.AsBool ? 1 : 0;
	case CVT_Int: return value.AsInt;
	case CVT_Float: return TruncToInt32(value.AsFloat);
	case CVT_String:
	{
		const char *text = value.AsText != nullptr ? value.AsText : "";
		// Colour names need the lump directory, which comes with the display.
		if (ScreenExists())
		{
			FString named = V_GetColorStringByName(text);
			if (named.IsNotEmpty())
				return V_GetColorFromString(nullptr, named.GetChars());
		}
		// Text that names no colour, or any text before the display exists, is parsed as given.
		return V_GetColorFromString(nullptr, text);
	}
	default: return 0;
	}
}

//==========================================================================
// GUID
//==========================================================================

FGUIDCVar::FGUIDCVar(const char *name, const _GUID *def, uint32_t flags, void (*callback)(FGUIDCVar &))
	: FBaseCVar(name, flags, Untyped(callback))
{
	// Without a default both values start as all-zero GUIDs.
	if (def != nullptr)
		CurValue = DefValue = *def;
	else
		memset(&CurValue, 0, sizeof(CurValue)), memset(&DefValue, 0, sizeof(DefValue));
}

UCVarValue FGUIDCVar::GetGenericRep(ECVarType type) const
{
	return FromGUID(CurValue, type);
}

UCVarValue FGUIDCVar::GetFavoriteRep(ECVarType *type) const
{
	*type = CVT_GUID;
	return FromGUID(CurValue, CVT_GUID);
}

UCVarValue FGUIDCVar::GetGenericRepDefault(ECVarType type) const
{
	return FromGUID(DefValue, type);
}

UCVarValue FGUIDCVar::GetFavoriteRepDefault(ECVarType *type) const
{
	*type = CVT_GUID;
	return FromGUID(DefValue, CVT_GUID);
}

// Only text that passes the GUID text rule and a real GUID change a GUID;
// anything else leaves it as it was.
static void StoreGUID(_GUID &to, UCVarValue value, ECVarType type)
{
	if (type != CVT_String && type != CVT_GUID)
		return;
	// The parsed GUID is copied into the variable at once, since ToGUID's result is not the
	// variable's own storage.
	if (const _GUID *guid = FBaseCVar::ToGUID(value, type))
		to = *guid;
}

void FGUIDCVar::SetGenericRepDefault(UCVarValue value, ECVarType type)
{
	StoreGUID(DefValue, value, type);
	if (Flags & CVF_ATDEFAULT)
	{
		SetGenericRep(value, type);
		Flags |= CVF_ATDEFAULT;
	}
}

void FGUIDCVar::DoSet(UCVarValue value, ECVarType type)
{
	StoreGUID(CurValue, value, type);
}

void FGUIDCVar::Callback()
{
	CallTyped(OnChange, *this);
}

//==========================================================================
// Flag: one bit of an integer variable
//==========================================================================

// The highest set bit; 0 for 0 and 1.
static int HighestBit(uint32_t bits)
{
	// Shifts right until nothing is left and counts the shifts: 0x10 gives 4 and 0x18 also gives
	// 4. The flag variable sends this as its bit number over the network.
	int shift = 0;
	while (bits >>= 1)
		shift++;
	return shift;
}

// Zero bits below the lowest set bit; 0 for an empty mask, which then
// reads 0 and changes nothing.
static int LowestBit(uint32_t bits)
{
	// Counts trailing zero bits: 0x30 gives 4, so a field value of 2 is stored as 0x20.
	if (bits == 0)
		return 0;
	int shift = 0;
	while (!(bits & 1))
		bits >>= 1, shift++;
	return shift;
}

FFlagCVar::FFlagCVar(const char *name, FIntCVar &realvar, uint32_t bitval)
	: FBaseCVar(name, 0, nullptr), HostVar(realvar), BitMask(bitval), BitShift(HighestBit(bitval))
{
	// A flag carries no flags of its own, so its own SetGenericRep always goes straight to
	// ForceSet and DoSet. The host's flags then decide latching and the network path, through
	// GoesThroughNetwork and the host's SetGenericRep.
	Flags = 0;
}

UCVarValue FFlagCVar::GetGenericRep(ECVarType type) const
{
	return FromBool(**this, type);
}

UCVarValue FFlagCVar::GetFavoriteRep(ECVarType *type) const
{
	*type = CVT_Bool;
	return FromBool(**this, CVT_Bool);
}

UCVarValue FFlagCVar::GetGenericRepDefault(ECVarType type) const
{
	ECVarType dummy;
	int def = HostVar.GetFavoriteRepDefault(&dummy).AsInt;
	// The flag's default is its bit in the host's default: a host default of 0x5 with mask 0x4
	// gives true.
	return FromBool((uint32_t(def) & BitMask) != 0, type);
}

UCVarValue FFlagCVar::GetFavoriteRepDefault(ECVarType *type) const
{
	*type = CVT_Bool;
	return GetGenericRepDefault(CVT_Bool);
}

void FFlagCVar::SetGenericRepDefault(UCVarValue value, ECVarType type)
{
	bool newdef = ToBool(value, type);
	ECVarType dummy;
	uint32_t def = uint32_t(HostVar.GetFavoriteRepDefault(&dummy).AsInt);
	// Only this flag's bits change in the host's default; the host's SetGenericRepDefault then
	// also moves the host's current value if that is at its default.
	def = newdef ? def | BitMask : def & ~BitMask;
	HostVar.SetGenericRepDefault(IntValue(int(def)), CVT_Int);
}

void FFlagCVar::DoSet(UCVarValue value, ECVarType type)
{
	bool newval = ToBool(value, type);
	// The refusal and the network message both leave the host untouched; the message carries only
	// the bit number and its new state, not the whole host value.
	if (GoesThroughNetwork(HostVar))
	{
		if (!MayChangeServerSettings())
		{
			Printf("Only setting controllers can change %s\n", VarName);
			return;
		}
		FoundationImports.ConsolePlayer.SendServerFlagChange(&HostVar, BitShift, newval);
		return;
	}
	uint32_t hostval = uint32_t(int(HostVar));
	hostval = newval ? hostval | BitMask : hostval & ~BitMask;
	// Writing through the host's SetGenericRep applies the host's latch and server-information
	// rules, its callback and its saved text. With host 0x5 and mask 0x2, true writes 0x7.
	HostVar.SetGenericRep(IntValue(int(hostval)), CVT_Int);
}

//==========================================================================
// Mask: a bit field of an integer variable
//==========================================================================

FMaskCVar::FMaskCVar(const char *name, FIntCVar &realvar, uint32_t bitval)
	: FBaseCVar(name, 0, nullptr), HostVar(realvar), BitMask(bitval), BitShift(LowestBit(bitval))
{
	Flags = 0;
}

UCVarValue FMaskCVar::GetGenericRep(ECVarType type) const
{
	return FromInt(**this, type);
}

UCVarValue FMaskCVar::GetFavoriteRep(ECVarType *type) const
{
	*type = CVT_Int;
	return IntValue(**this);
}

UCVarValue FMaskCVar::GetGenericRepDefault(ECVarType type) const
{
	ECVarType dummy;
	uint32_t def = uint32_t(HostVar.GetFavoriteRepDefault(&dummy).AsInt);
	// With host default 0x25 and mask 0x30, the field is 0x20 shifted down by 4, that is 2.
	return FromInt(int((def & BitMask) >> BitShift), type);
}

UCVarValue FMaskCVar::GetFavoriteRepDefault(ECVarType *type) const
{
	*type = CVT_Int;
	return GetGenericRepDefault(CVT_Int);
}

void FMaskCVar::SetGenericRepDefault(UCVarValue value, ECVarType type)
{
	// The value is shifted into place and clipped to the mask: with mask 0x30, a value of 5
	// becomes 0x50 & 0x30 = 0x10, so its high bit is lost.
	uint32_t bits = (uint32_t(ToInt(value, type)) << BitShift) & BitMask;
	ECVarType dummy;
	uint32_t def = uint32_t(HostVar.GetFavoriteRepDefault(&dummy).AsInt);
	HostVar.SetGenericRepDefault(IntValue(int((def & ~BitMask) | bits)), CVT_Int);
}

void FMaskCVar::DoSet(UCVarValue value, ECVarType type)
{
	uint32_t bits = (uint32_t(ToInt(value, type)) << BitShift) & BitMask;
	if (GoesThroughNetwork(HostVar))
	{
		if (!MayChangeServerSettings())
		{
			Printf("Only setting controllers can change %s\n", VarName);
			return;
		}
		// One flag change goes out for each bit of the mask: for mask 0x30 and bits 0x20, bit 4 is
		// sent as false and bit 5 as true.
		for (int i = 0; i < 32; i++)
		{
			if (BitMask & (1u << i))
				FoundationImports.ConsolePlayer.SendServerFlagChange(&HostVar, i, (bits & (1u << i)) != 0);
		}
		return;
	}
	uint32_t hostval = uint32_t(int(HostVar));
	// The field is cleared in the host's current value and the new bits are put in; the host's
	// other bits stay as they were.
	HostVar.SetGenericRep(IntValue(int((hostval & ~BitMask) | bits)), CVT_Int);
}
