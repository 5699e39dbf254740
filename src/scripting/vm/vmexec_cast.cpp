// The conversions of cast and castb.

#include <cstdint>

#include "console/v_getcolor.h"
#include "core/foundationimports.h"
#include "core/name.h"
#include "objects/dobjtype.h"
#include "scripting/vm/vmexec.h"
#include "scripting/vm/vmexec_support.h"

namespace
{

// "null" for a null pointer, "Pointer<address>" for any tag other than ATAG_OBJECT, "Class<name>"
// when the object is a class descriptor, else "Object<address>".
FString PointerText(void *ptr, int tag)
{
	FString text;
	if (ptr == nullptr)
		text = "null";
	else if (tag != ATAG_OBJECT)
		text.Format("%s<%p>", "Pointer", ptr);
	else if (auto *cls = dyn_cast<PClass>(static_cast<DObject *>(ptr)))
		text.Format("Class<%s>", cls->TypeIdent.GetChars());
	else
		text.Format("Object<%p>", ptr);
	return text;
}

} // namespace

// Truncation toward zero; NaN and values outside the 32-bit range give the
// processor's "integer indefinite" 0x80000000.
int VMFloatToInt(double v)
{
	// Both bounds lie one past the int range, so truncation still fits: -2147483648.5 gives
	// INT32_MIN, 2147483647.9 gives 2147483647, and NaN fails both comparisons.
	if (v > -2147483649.0 && v < 2147483648.0)
		return int(v);
	return INT32_MIN;
}

// Through a 64-bit integer, as the unsigned conversion of 32-bit values
// needs; out of that range it gives 2^63, whose low word is 0.
int VMFloatToUnsigned(double v)
{
	// For example, -1.0 becomes int64 -1, whose low word is 0xFFFFFFFF, so the register holds -1.
	// 4294967295.0 gives the same low word.
	if (v > -9223372036854775809.0 && v < 9223372036854775808.0)
		return int(uint32_t(uint64_t(int64_t(v))));
	return 0;
}

void VMDoCast(const VMRegisters &reg, int a, int b, int cast)
{
	switch (cast)
	{
	case CAST_I2F:
		reg.f[a] = double(reg.d[b]);
		break;
	case CAST_I2S:
		reg.s[a].Format("%d", reg.d[b]);
		break;
	case CAST_U2F:
		// The register is read as unsigned, so -1 converts to 4294967295.0.
		reg.f[a] = double(unsigned(reg.d[b]));
		break;
	case CAST_U2S:
		reg.s[a].Format("%u", unsigned(reg.d[b]));
		break;
	case CAST_F2I:
		reg.d[a] = VMFloatToInt(reg.f[b]);
		break;
	case CAST_F2U:
		reg.d[a] = VMFloatToUnsigned(reg.f[b]);
		break;
	case CAST_F2S:
		reg.s[a].Format("%.5f", reg.f[b]);
		break;
	case CAST_P2S:
		reg.s[a] = PointerText(reg.a[b], reg.atag[b]);
		break;
	case CAST_S2I:
		reg.d[a] = int(reg.s[b].ToLong(0));
		break;
	case CAST_S2F:
		reg.f[a] = reg.s[b].ToDouble();
		break;
	case CAST_S2N:
		// The empty string maps to index 0 without making a name.
		reg.d[a] = reg.s[b].Len() == 0 ? 0 : FName(reg.s[b].GetChars()).GetIndex();
		break;
	case CAST_N2S:
	{
		const unsigned index = unsigned(reg.d[b]);
		// The index is compared as unsigned, so a negative register is also out of range. Both
		// cases give the empty string.
		if (index < unsigned(FName::NameData.NumNames))
			reg.s[a] = FName(int(index)).GetChars();
		else
			reg.s[a] = "";
		break;
	}
	case CAST_S2COLOR:
		reg.d[a] = FoundationImports.ScriptValue.GetColor(reg.s[b].GetChars(), nullptr);
		break;
	case CAST_S2SOUND:
		reg.d[a] = FoundationImports.ScriptValue.FindSound(reg.s[b].GetChars());
		break;
	case CAST_COLOR2S:
	{
		const unsigned color = unsigned(reg.d[b]);
		// Example: 0x00FF8040 gives "ff 80 40". The top byte is dropped.
		reg.s[a].Format("%02x %02x %02x", (color >> 16) & 0xff, (color >> 8) & 0xff, color & 0xff);
		break;
	}
	case CAST_SOUND2S:
	{
		// An id outside the table names no sound.
		reg.s[a] = FoundationImports.ScriptValue.SoundName(unsigned(reg.d[b]));
		break;
	}
	case CAST_V22S:
		// A vector spans consecutive float registers starting at b.
		reg.s[a].Format("(%.5f, %.5f)", reg.f[b], reg.f[b + 1]);
		break;
	case CAST_V32S:
		reg.s[a].Format("(%.5f, %.5f, %.5f)", reg.f[b], reg.f[b + 1], reg.f[b + 2]);
		break;
	case CAST_SPRITE2S:
	{
		const char *name = FoundationImports.ScriptValue.SpriteName(unsigned(reg.d[b]));
		reg.s[a] = name != nullptr ? name : "TNT1";
		break;
	}
	case CAST_TEXTURE2S:
	{
		const char *name = FoundationImports.ScriptValue.TextureName(int(unsigned(reg.d[b])));
		reg.s[a] = name != nullptr ? name : "(null)";
		break;
	}
	default:
		break;
	}
}

int VMDoCastB(const VMRegisters &reg, int b, int cast)
{
	switch (cast)
	{
	case CASTB_I:
		return reg.d[b] != 0;
	case CASTB_F:
		return reg.f[b] != 0; // NaN is true
	case CASTB_A:
		return reg.a[b] != nullptr;
	default:
		// Any code other than the three above tests whether the string is non-empty.
		return reg.s[b].Len() != 0;
	}
}
