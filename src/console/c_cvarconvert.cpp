// Conversions between the value types of tagged values. They never fail:
// unusable text gives false, 0, 0.0 or no GUID.

#include <strings.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "console/c_cvars.h"
#include "console/c_cvarconvert.h"
#include "core/cmdlib.h"
#include "core/numconv.h"
#include "core/stringformat.h"

namespace
{

// One conversion at a time: a result lives until the next conversion, and
// callers copy what they keep. 40 bytes hold the longest "%H" float and a
// GUID in braces.
char ConversionText[40];
_GUID ParsedGUID;

// Our own conversions (%H) are outside what the compiler's printf checking
// knows, so the format goes through an unchecked entry.
int FormatConversion(const char *format, ...)
{
	va_list argptr;
	va_start(argptr, format);
	int count = myvsnprintf(ConversionText, sizeof(ConversionText), format, argptr);
	va_end(argptr);
	return count;
}

const char *NonNullText(const char *text)
{
	return text != nullptr ? text : "";
}

// The text form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", 38 characters.
// Only the digit positions are examined.
bool ParseGUID(const char *text, _GUID &guid)
{
	if (text == nullptr || strlen(text) != 38)
		return false;

	auto hexvalue = [](char c) -> unsigned {
		int value = HexValue(c);
		return value < 0 ? 0 : unsigned(value);
	};
	// A number reaches as far as hexadecimal digits go.
	auto readhex = [&](const char *p) -> uint32_t {
		uint32_t value = 0;
		for (; isxdigit(static_cast<unsigned char>(*p)); ++p)
			value = value << 4 | hexvalue(*p);
		return value;
	};

	guid.Data1 = readhex(text + 1);
	guid.Data2 = uint16_t(readhex(text + 10));
	guid.Data3 = uint16_t(readhex(text + 15));
	static const int bytepos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
	for (int i = 0; i < 8; i++)
		guid.Data4[i] = uint8_t(hexvalue(text[bytepos[i]]) << 4 | hexvalue(text[bytepos[i] + 1]));
	return true;
}

bool TextToBool(const char *text)
{
	if (strcasecmp(text, "true") == 0)
		return true;
	if (strcasecmp(text, "false") == 0)
		return false;
	return strtoll(text, nullptr, 0) != 0;
}

int TextToInt(const char *text)
{
	if (strcasecmp(text, "true") == 0)
		return 1;
	if (strcasecmp(text, "false") == 0)
		return 0;
	return int(uint32_t(strtoll(text, nullptr, 0)));
}

// What a tag that names no value type converts to.
UCVarValue Unknown(ECVarType wanted)
{
	UCVarValue ret;
	switch (wanted)
	{
	case CVT_Bool: ret.AsBool = false; break;
	case CVT_Int: ret.AsInt = 0; break;
	case CVT_Float: ret.AsFloat = 0.f; break;
	case CVT_String: ret.AsText = "<huh?>"; break;
	default: ret.AsGUID = nullptr; break;
	}
	return ret;
}

UCVarValue Convert(UCVarValue value, ECVarType type, ECVarType wanted)
{
	switch (type)
	{
	case CVT_Bool: return FBaseCVar::FromBool(value.AsBool, wanted);
	case CVT_Int: return FBaseCVar::FromInt(value.AsInt, wanted);
	case CVT_Float: return FBaseCVar::FromFloat(value.AsFloat, wanted);
	case CVT_String: return FBaseCVar::FromString(value.AsText, wanted);
	case CVT_GUID:
		if (value.AsGUID == nullptr)
			return Unknown(wanted);
		return FBaseCVar::FromGUID(*value.AsGUID, wanted);
	default: return Unknown(wanted);
	}
}

} // namespace

bool FBaseCVar::ToBool(UCVarValue value, ECVarType type)
{
	return Convert(value, type, CVT_Bool).AsBool;
}

int FBaseCVar::ToInt(UCVarValue value, ECVarType type)
{
	return Convert(value, type, CVT_Int).AsInt;
}

float FBaseCVar::ToFloat(UCVarValue value, ECVarType type)
{
	return Convert(value, type, CVT_Float).AsFloat;
}

const char *FBaseCVar::ToString(UCVarValue value, ECVarType type)
{
	return Convert(value, type, CVT_String).AsText;
}

const _GUID *FBaseCVar::ToGUID(UCVarValue value, ECVarType type)
{
	return Convert(value, type, CVT_GUID).AsGUID;
}

UCVarValue FBaseCVar::FromBool(bool value, ECVarType type)
{
	UCVarValue ret;
	switch (type)
	{
	case CVT_Bool: ret.AsBool = value; break;
	case CVT_Int: ret.AsInt = value ? 1 : 0; break;
	case CVT_Float: ret.AsFloat = value ? 1.f : 0.f; break;
	case CVT_String: ret.AsText = value ? "true" : "false"; break;
	default: ret.AsGUID = nullptr; break;
	}
	return ret;
}

UCVarValue FBaseCVar::FromInt(int value, ECVarType type)
{
	UCVarValue ret;
	switch (type)
	{
	case CVT_Bool: ret.AsBool = value != 0; break;
	case CVT_Int: ret.AsInt = value; break;
	case CVT_Float: ret.AsFloat = float(value); break;
	case CVT_String:
		FormatConversion("%i", value);
		ret.AsText = ConversionText;
		break;
	default: ret.AsGUID = nullptr; break;
	}
	return ret;
}

UCVarValue FBaseCVar::FromFloat(float value, ECVarType type)
{
	UCVarValue ret;
	switch (type)
	{
	// A NaN is not 0.0, so it reads as true.
	case CVT_Bool: ret.AsBool = !(value == 0.f); break;
	case CVT_Int: ret.AsInt = TruncToInt32(value); break;
	case CVT_Float: ret.AsFloat = value; break;
	case CVT_String:
		// The shortest digits that read back as this value widened to double.
		FormatConversion("%H", double(value));
		ret.AsText = ConversionText;
		break;
	default: ret.AsGUID = nullptr; break;
	}
	return ret;
}

UCVarValue FBaseCVar::FromString(const char *value, ECVarType type)
{
	value = NonNullText(value);
	UCVarValue ret;
	switch (type)
	{
	case CVT_Bool: ret.AsBool = TextToBool(value); break;
	case CVT_Int: ret.AsInt = TextToInt(value); break;
	case CVT_Float: ret.AsFloat = float(strtod(value, nullptr)); break;
	case CVT_String: ret.AsText = value; break;
	default: ret.AsGUID = ParseGUID(value, ParsedGUID) ? &ParsedGUID : nullptr; break;
	}
	return ret;
}

UCVarValue FBaseCVar::FromGUID(const _GUID &value, ECVarType type)
{
	UCVarValue ret;
	switch (type)
	{
	case CVT_Bool: ret.AsBool = false; break;
	case CVT_Int: ret.AsInt = 0; break;
	case CVT_Float: ret.AsFloat = 0.f; break;
	case CVT_String:
		FormatGUID(ConversionText, sizeof(ConversionText), value);
		ret.AsText = ConversionText;
		break;
	default: ret.AsGUID = &value; break;
	}
	return ret;
}

//==========================================================================
// Colours: 0xRRGGBB, written as three hexadecimal bytes
//==========================================================================

UCVarValue FColorCVar::FromInt2(int value, ECVarType type)
{
	if (type != CVT_String)
		return FromInt(value, type);
	FormatConversion("%02x %02x %02x", (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
	UCVarValue ret;
	ret.AsText = ConversionText;
	return ret;
}

const char *FormatFloatHuman(float value, int precision)
{
	FormatConversion("%.*g", precision < 0 ? 6 : precision, double(value));
	return ConversionText;
}
