// Script natives of the string type (struct StringStruct), the string
// table's Localize, the object natives GameType and BAM, and the object
// field bDestroyed.

#include <bit>
#include <cstdint>

#include "core/cmdlib.h"
#include "core/stringtable.h"
#include "objects/dobject.h"
#include "scripting/vm/stringformat.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"

namespace
{

FString &StringSelf(VMValue *params)
{
	return *static_cast<FString *>(params[0].a);
}

int ReturnString(VMReturn *rets, int numrets, const FString &value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetString(value);
	return 1;
}

int StringStruct_Replace(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	const FString &pattern = VMReadString(params, defaults, numparams, 1);
	const FString &replacement = VMReadString(params, defaults, numparams, 2);
	StringSelf(params).Substitute(pattern, replacement);
	return 0;
}

int StringStruct_Format(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	FString text = FStringFormat(params, defaults, numparams, rets, numrets);
	return ReturnString(rets, numrets, text);
}

int StringStruct_AppendFormat(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	StringSelf(params) += FStringFormat(params + 1, defaults, numparams - 1, rets, numrets);
	return 0;
}

// Positions and lengths are read as unsigned: a negative one stands for a
// huge one, which the string clamps to its end.
int StringStruct_Mid(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const unsigned pos = unsigned(VMReadInt(params, defaults, numparams, 1));
	const unsigned len = unsigned(VMReadInt(params, defaults, numparams, 2));
	return ReturnString(rets, numrets, StringSelf(params).Mid(pos, len));
}

int StringStruct_Left(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const unsigned len = unsigned(VMReadInt(params, defaults, numparams, 1));
	return ReturnString(rets, numrets, StringSelf(params).Left(len));
}

int StringStruct_Truncate(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	const unsigned len = unsigned(VMReadInt(params, defaults, numparams, 1));
	StringSelf(params).Truncate(len);
	return 0;
}

// The byte at pos, or -1 when pos is outside the string.
int ByteAt(const FString &text, int pos)
{
	if (pos < 0 || size_t(pos) >= text.Len())
		return -1;
	return uint8_t(text[pos]);
}

int StringStruct_CharAt(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const int byte = ByteAt(StringSelf(params), VMReadInt(params, defaults, numparams, 1));
	return ReturnString(rets, numrets, byte < 0 ? FString() : FString(char(byte)));
}

int StringStruct_CharCodeAt(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const int byte = ByteAt(StringSelf(params), VMReadInt(params, defaults, numparams, 1));
	return ReturnInt(rets, numrets, byte < 0 ? 0 : int(int8_t(uint8_t(byte))));
}

int StringStruct_Filter(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnString(rets, numrets, strbin1(StringSelf(params).GetChars()));
}

int StringTable_Localize(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FString &text = VMReadString(params, defaults, numparams, 0);
	const bool prefixed = VMReadInt(params, defaults, numparams, 1) != 0;
	if (!prefixed)
		return ReturnString(rets, numrets, GStrings(text.GetChars()));
	if (text[0] == '$')
		return ReturnString(rets, numrets, GStrings(text.GetChars() + 1));
	return ReturnString(rets, numrets, text);
}

int Object_GameType(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, ScriptNatives.GameType != nullptr ? *ScriptNatives.GameType : 0);
}

// Degrees to a binary angle (2^32 a turn), rounded to the nearest with
// ties to even in SSE2 doubles: adding 1.5 * 2^52 leaves the rounded
// integer in the low word of the sum, wrapping angles outside one turn.
int Object_BAM(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const double angle = VMReadFloat(params, defaults, numparams, 0);
	const double sum = angle * 11930464.711111112 + 6755399441055744.0;
	return ReturnInt(rets, numrets, int(uint32_t(std::bit_cast<uint64_t>(sum))));
}

#define STRING_NATIVE(cls, name, func) \
	VMNativeFunction *func##_VMPtr; \
	const AFuncDesc func##_Desc = {cls, name, func, &func##_VMPtr}

STRING_NATIVE("FStringStruct", "Replace", StringStruct_Replace);
STRING_NATIVE("FStringStruct", "Format", StringStruct_Format);
STRING_NATIVE("FStringStruct", "AppendFormat", StringStruct_AppendFormat);
STRING_NATIVE("FStringStruct", "Mid", StringStruct_Mid);
STRING_NATIVE("FStringStruct", "Left", StringStruct_Left);
STRING_NATIVE("FStringStruct", "Truncate", StringStruct_Truncate);
STRING_NATIVE("FStringStruct", "CharAt", StringStruct_CharAt);
STRING_NATIVE("FStringStruct", "CharCodeAt", StringStruct_CharCodeAt);
STRING_NATIVE("FStringStruct", "Filter", StringStruct_Filter);
STRING_NATIVE("FStringTable", "Localize", StringTable_Localize);
STRING_NATIVE("DObject", "GameType", Object_GameType);
STRING_NATIVE("DObject", "BAM", Object_BAM);

#undef STRING_NATIVE

} // namespace

AREG_RECORD(StringStruct_Replace_Desc);
AREG_RECORD(StringStruct_Format_Desc);
AREG_RECORD(StringStruct_AppendFormat_Desc);
AREG_RECORD(StringStruct_Mid_Desc);
AREG_RECORD(StringStruct_Left_Desc);
AREG_RECORD(StringStruct_Truncate_Desc);
AREG_RECORD(StringStruct_CharAt_Desc);
AREG_RECORD(StringStruct_CharCodeAt_Desc);
AREG_RECORD(StringStruct_Filter_Desc);
AREG_RECORD(StringTable_Localize_Desc);
AREG_RECORD(Object_GameType_Desc);
AREG_RECORD(Object_BAM_Desc);

// Whether an object was destroyed and waits to be freed: the one bit of the
// object flag word that scripts read as a field.
DEFINE_FIELD_RECORD(DObject, DObject, bDestroyed, ObjFlags, ObjDestroyed);
