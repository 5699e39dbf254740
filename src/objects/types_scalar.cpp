// Scalar types: the markers, void, integers and the integer-coded special
// values, floating-point numbers and strings.

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "core/numconv.h"
#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "objects/types.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmops.h"

//===========================================================================
// Integers
//===========================================================================

PInt::PInt() : PBasicType(4, 4), IsUnsigned(false), CountsAsNumber(true)
{
	DescriptiveText = "SInt32";
	AddLimits();
	SetOps();
}

PInt::PInt(unsigned int size, bool unsign, bool compatible)
    : PBasicType(size, size), IsUnsigned(unsign), CountsAsNumber(compatible)
{
	// The number in the text is the byte count, not bits: size 2 unsigned gives "UInt2".
	DescriptiveText.Format("%cInt%d", unsign ? 'U' : 'S', size);
	// Types narrower than four bytes may only be members; PBool sets this back to false for
	// itself.
	OnlyAsMember = size < 4;
	AddLimits();
	SetOps();
}

// "Min" and "Max" of the width, kept as 32-bit constants: an unsigned
// 4-byte maximum has all 32 bits set, and the 8-byte limits keep only what
// fits.
void PInt::AddLimits()
{
	int minval, maxval;
	if (IsUnsigned)
	{
		minval = 0;
		// Examples: size 1 gives 255 and size 2 gives 65535, size 4 gives -1 (all 32 bits set),
		// and size 8 gives 0.
		maxval = Size < 4 ? int((1u << (8 * Size)) - 1) : Size == 4 ? -1 : 0;
	}
	else
	{
		int64_t lowest = Size < 8 ? -(int64_t(1) << (8 * Size - 1)) : INT64_MIN;
		int64_t highest = Size < 8 ? (int64_t(1) << (8 * Size - 1)) - 1 : INT64_MAX;
		// Only the low 32 bits are kept: size 2 keeps -32768 and 32767 unchanged, while size 8
		// gives 0 for Min and -1 for Max.
		minval = int(uint32_t(uint64_t(lowest)));
		maxval = int(uint32_t(uint64_t(highest)));
	}
	TypeSymbols.AddSymbol(new PSymbolConstNumeric(NAME_Min, this, minval));
	TypeSymbols.AddSymbol(new PSymbolConstNumeric(NAME_Max, this, maxval));
}

void PInt::SetOps()
{
	// Every integer width uses the integer registers and the plain move; only the load and store
	// depend on the width.
	VmMoveOp = OP_MOV;
	VmRegKind = REGT_INT;
	switch (Size)
	{
	case 1:
		// Only loads have signed and unsigned forms, because they must fill the upper register
		// bits; a store just drops those bits.
		VmLoadOp = IsUnsigned ? OP_LBU : OP_LB;
		VmStoreOp = OP_SB;
		break;
	case 2:
		VmLoadOp = IsUnsigned ? OP_LHU : OP_LH;
		VmStoreOp = OP_SH;
		break;
	case 4:
		VmLoadOp = OP_LW;
		VmStoreOp = OP_SW;
		break;
	// Any other width, eight bytes included, gets 0 as both its load op and its store op.
	default:
		VmLoadOp = 0;
		VmStoreOp = 0;
		break;
	}
}

void PInt::SetValue(void *addr, int val)
{
	switch (Size)
	{
	// Each width keeps the low bytes of val; the wider cases copy through memcpy, which places no
	// alignment demand on addr.
	case 1: *static_cast<uint8_t *>(addr) = uint8_t(val); break;
	case 2: {
		uint16_t v = uint16_t(val);
		memcpy(addr, &v, 2);
		break;
	}
	case 4: memcpy(addr, &val, 4); break;
	case 8: {
		// An eight-byte slot gets val sign-extended, so -1 fills all eight bytes.
		int64_t v = val;
		memcpy(addr, &v, 8);
		break;
	}
	default: break;
	}
}

void PInt::SetValue(void *addr, double val)
{
	// The double is first made an int by TruncToInt32, and then the integer store's width rules
	// apply to that result.
	SetValue(addr, TruncToInt32(val));
}

int PInt::GetValueInt(void *addr) const
{
	switch (Size)
	{
	case 1: {
		uint8_t v = *static_cast<const uint8_t *>(addr);
		// Narrow values are widened according to the type's signedness: the byte 0xFF reads as 255
		// when unsigned and as -1 when signed.
		return IsUnsigned ? int(v) : int(int8_t(v));
	}
	case 2: {
		uint16_t v;
		memcpy(&v, addr, 2);
		return IsUnsigned ? int(v) : int(int16_t(v));
	}
	case 4:
	// An eight-byte slot gives only its first four bytes, read the same way as a four-byte slot.
	case 8: {
		int v;
		memcpy(&v, addr, 4);
		return v;
	}
	// Widths other than 1, 2, 4 and 8 read as 0.
	default: return 0;
	}
}

double PInt::GetValueFloat(void *addr) const
{
	// The float value is the integer value converted, so the same width rules apply.
	return GetValueInt(addr);
}

// A bool may be a local or an argument although it is one byte.
PBool::PBool() : PInt(1, true, true)
{
	DescriptiveText = "Bool";
	OnlyAsMember = false;
}

// Name, TextureID and StateLabel pass false for compatible, so they do not count as numbers;
// Sound, Color, SpriteID and Enum pass true.
PName::PName() : PInt(4, true, false)
{
	DescriptiveText = "Name";
}

PSound::PSound() : PInt(4, true, true)
{
	DescriptiveText = "Sound";
}

PColor::PColor() : PInt(4, true, true)
{
	DescriptiveText = "Color";
}

PTextureID::PTextureID() : PInt(4, true, false)
{
	DescriptiveText = "TextureID";
}

PSpriteID::PSpriteID() : PInt(4, true, true)
{
	DescriptiveText = "SpriteID";
}

PStateLabel::PStateLabel() : PInt(4, false, false)
{
	DescriptiveText = "StateLabel";
}

PEnum::PEnum() : PInt(4, false, true)
{
	DescriptiveText = "Enum";
}

PEnum::PEnum(FName name, PTypeBase *outer) : PInt(4, false, true), Scope(outer), TypeIdent(name)
{
	DescriptiveText.Format("Enum<%s>", name.GetChars());
}

// Enums have no identity test, so the lookup never finds one: every
// declaration gets its own descriptor, filed where its (scope, name) hashes.
PEnum *NewEnum(FName name, PTypeBase *outer)
{
	// A null scope means the root namespace, so two top-level enums with the same name get the
	// same key.
	if (outer == nullptr)
		outer = Namespaces.RootNamespace;
	// FindType is called only for the bucket number that AddType needs, and its result is ignored.
	size_t bucket;
	PClass *metatype = RUNTIME_CLASS(PEnum);
	const auto id1 = reinterpret_cast<uintptr_t>(outer);
	const auto id2 = uintptr_t(name.GetIndex());
	TypeTable.FindType(metatype, id1, id2, &bucket);
	auto *type = new PEnum(name, outer);
	TypeTable.AddType(type, metatype, id1, id2, bucket);
	return type;
}

//===========================================================================
// Floating-point numbers
//===========================================================================

PFloat::PFloat() : PBasicType(8, 8)
{
	DescriptiveText = "Float";
	// Plain Float is the eight-byte double and gets the double limits as its constants.
	SetDoubleSymbols();
	SetOps();
}

PFloat::PFloat(unsigned int size) : PBasicType(size, size)
{
	DescriptiveText.Format("Float%d", size);
	if (size == 8)
	{
		SetDoubleSymbols();
	}
	else
	{
		// Any size other than 8 is member-only and gets float limits; only size 4 also gets a load
		// op and a store op.
		OnlyAsMember = true;
		SetSingleSymbols();
	}
	SetOps();
}

void PFloat::SetDoubleSymbols()
{
	static const SymbolInitF symf[] = {
		{NAME_Min_Normal, DBL_MIN},
		{NAME_Max, DBL_MAX},
		{NAME_Epsilon, DBL_EPSILON},
		{NAME_NaN, std::numeric_limits<double>::quiet_NaN()},
		{NAME_Infinity, std::numeric_limits<double>::infinity()},
		{NAME_Min_Denormal, std::numeric_limits<double>::denorm_min()},
	};
	static const SymbolInitI symi[] = {
		{NAME_Dig, DBL_DIG},
		{NAME_Min_Exp, DBL_MIN_EXP},
		{NAME_Max_Exp, DBL_MAX_EXP},
		{NAME_Mant_Dig, DBL_MANT_DIG},
		{NAME_Min_10_Exp, DBL_MIN_10_EXP},
		{NAME_Max_10_Exp, DBL_MAX_10_EXP},
	};
	// The real-valued and the integer constants are added in two batches, one through each
	// SetSymbols overload.
	SetSymbols(symf, std::size(symf));
	SetSymbols(symi, std::size(symi));
}

void PFloat::SetSingleSymbols()
{
	static const SymbolInitF symf[] = {
		{NAME_Min_Normal, FLT_MIN},
		{NAME_Max, FLT_MAX},
		{NAME_Epsilon, FLT_EPSILON},
		{NAME_NaN, std::numeric_limits<float>::quiet_NaN()},
		{NAME_Infinity, std::numeric_limits<float>::infinity()},
		{NAME_Min_Denormal, std::numeric_limits<float>::denorm_min()},
	};
	static const SymbolInitI symi[] = {
		{NAME_Dig, FLT_DIG},
		{NAME_Min_Exp, FLT_MIN_EXP},
		{NAME_Max_Exp, FLT_MAX_EXP},
		{NAME_Mant_Dig, FLT_MANT_DIG},
		{NAME_Min_10_Exp, FLT_MIN_10_EXP},
		{NAME_Max_10_Exp, FLT_MAX_10_EXP},
	};
	SetSymbols(symf, std::size(symf));
	SetSymbols(symi, std::size(symi));
}

void PFloat::SetSymbols(const SymbolInitF *syms, size_t count)
{
	for (size_t i = 0; i < count; i++)
		TypeSymbols.AddSymbol(new PSymbolConstNumeric(syms[i].Name, this, syms[i].Value));
}

void PFloat::SetSymbols(const SymbolInitI *syms, size_t count)
{
	for (size_t i = 0; i < count; i++)
		TypeSymbols.AddSymbol(new PSymbolConstNumeric(syms[i].Name, this, syms[i].Value));
}

void PFloat::SetOps()
{
	switch (Size)
	{
	case 4:
		VmLoadOp = OP_LSP;
		VmStoreOp = OP_SSP;
		break;
	case 8:
		VmLoadOp = OP_LDP;
		VmStoreOp = OP_SDP;
		break;
	default:
		VmLoadOp = 0;
		VmStoreOp = 0;
		break;
	}
	// Floats of every size share the float move and the float register kind; only the memory ops
	// depend on the size.
	VmMoveOp = OP_MOVF;
	VmRegKind = REGT_FLOAT;
}

void PFloat::SetValue(void *addr, int val)
{
	SetValue(addr, double(val));
}

void PFloat::SetValue(void *addr, double val)
{
	if (Size == 4)
	{
		// A four-byte slot stores val rounded to float, so precision beyond about seven
		// significant digits is lost.
		float f = float(val);
		memcpy(addr, &f, 4);
	}
	else
	{
		// Every size other than 4 is written as a full eight-byte double.
		memcpy(addr, &val, 8);
	}
}

double PFloat::GetValueFloat(void *addr) const
{
	if (Size == 4)
	{
		float f;
		memcpy(&f, addr, 4);
		return f;
	}
	double d;
	memcpy(&d, addr, 8);
	return d;
}

// Adding 1.5 * 2^52 leaves the integer part in the low bits of the
// mantissa; the bias makes that truncation toward zero for all but values
// within a hair of the next integer away from zero.
int PFloat::GetValueInt(void *addr) const
{
	double x = GetValueFloat(addr);
	x += x < 0 ? 0.499999985 : -0.499999985;
	x += 6755399441055744.0;
	// The low 32 bits of the sum's bit pattern hold the integer in two's complement: 2.7 yields 2,
	// and -2.5 yields -2.
	return int(uint32_t(std::bit_cast<uint64_t>(x)));
}

//===========================================================================
// Strings
//===========================================================================

PString::PString() : PBasicType(sizeof(FString), alignof(FString))
{
	DescriptiveText = "String";
	// Strings have their own load, store and move ops and their own register kind, apart from the
	// numeric types.
	VmLoadOp = OP_LS;
	VmStoreOp = OP_SS;
	VmMoveOp = OP_MOVS;
	VmRegKind = REGT_STRING;
}

void PString::SetDefaultValue(void *base, unsigned offset, TArray<FTypeAndOffset> *special) const
{
	// With a null base, the string's offset is only recorded; otherwise an empty FString is built
	// in place at base + offset.
	if (base != nullptr)
		::new (static_cast<uint8_t *>(base) + offset) FString;
	// Each string offset is pushed to special whenever the caller passes a list.
	if (special != nullptr)
		special->Push({const_cast<PString *>(this), offset});
}

void PString::InitializeValue(void *addr, const void *def) const
{
	// The string is copy-constructed from the default when one is given, else built empty; addr
	// must be raw storage, because nothing there is destroyed first.
	if (def != nullptr)
		::new (addr) FString(*static_cast<const FString *>(def));
	else
		::new (addr) FString;
}

void PString::DestroyValue(void *addr) const
{
	// Only the destructor runs; the storage stays, and InitializeValue can build a new string in
	// it.
	static_cast<FString *>(addr)->~FString();
}
