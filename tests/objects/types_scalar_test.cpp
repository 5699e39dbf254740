// Scalar types: layout, opcodes, constants and value conversions of the
// markers, integers, integer-coded kinds, floats and strings.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "objects/types.h"
#include "objects_testing.h"
#include "scripting/vm/vmops.h"

namespace
{

class ScalarTypesTest : public ObjectTest
{
protected:
	// Finds the named symbol in the type's own table and expects a numeric constant typed as that
	// very type. Any other outcome records a failure and yields null, so the caller's ASSERT stops
	// the case.
	static const PSymbolConstNumeric *Constant(PType *type, const char *name)
	{
		PSymbol *sym = type->TypeSymbols.FindSymbol(FName(name), false);
		auto *num = dyn_cast<PSymbolConstNumeric>(sym);
		EXPECT_NE(num, nullptr) << name;
		if (num != nullptr)
		{
			EXPECT_EQ(num->ConstType, type) << name;
		}
		return num;
	}
};

// Register kind 0 is for integer-coded kinds, 1 for floats, 2 for strings and 128 for the markers.
// Only 1- and 2-byte integers and 4-byte floats are member-only. The 8-byte integer has no load or
// store opcode. The default PInt reads "SInt32" where PInt(4, false) reads "SInt4", and the
// default PFloat reads "Float" where PFloat(8) reads "Float8".
TEST_F(ScalarTypesTest, LayoutOpcodesAndTexts)
{
	struct Case
	{
		PType *type;
		unsigned size, align;
		const char *text;
		int load, store, move, regkind;
		bool memberOnly, numeric;
	} cases[] = {
		{new PErrorType, 0, 1, "Type", 0, 0, 0, 128, false, false},
		{new PErrorType(2), 0, 2, "Type", 0, 0, 0, 128, false, false},
		{new PVoidType, 0, 1, "Type", 0, 0, 0, 128, false, false},
		{new PInt, 4, 4, "SInt32", 17, 46, 63, 0, false, true},
		{new PInt(1, false), 1, 1, "SInt1", 13, 42, 63, 0, true, true},
		{new PInt(1, true), 1, 1, "UInt1", 19, 42, 63, 0, true, true},
		{new PInt(2, false), 2, 2, "SInt2", 15, 44, 63, 0, true, true},
		{new PInt(2, true), 2, 2, "UInt2", 21, 44, 63, 0, true, true},
		{new PInt(4, false), 4, 4, "SInt4", 17, 46, 63, 0, false, true},
		{new PInt(4, true), 4, 4, "UInt4", 17, 46, 63, 0, false, true},
		{new PInt(8, false), 8, 8, "SInt8", 0, 0, 63, 0, false, true},
		{new PBool, 1, 1, "Bool", 19, 42, 63, 0, false, true},
		{new PName, 4, 4, "Name", 17, 46, 63, 0, false, false},
		{new PSound, 4, 4, "Sound", 17, 46, 63, 0, false, true},
		{new PColor, 4, 4, "Color", 17, 46, 63, 0, false, true},
		{new PTextureID, 4, 4, "TextureID", 17, 46, 63, 0, false, false},
		{new PSpriteID, 4, 4, "SpriteID", 17, 46, 63, 0, false, true},
		{new PStateLabel, 4, 4, "StateLabel", 17, 46, 63, 0, false, false},
		{new PEnum, 4, 4, "Enum", 17, 46, 63, 0, false, true},
		{new PEnum(FName("Colours"), nullptr), 4, 4, "Enum<Colours>", 17, 46, 63, 0, false, true},
		{new PFloat, 8, 8, "Float", 25, 50, 64, 1, false, true},
		{new PFloat(8), 8, 8, "Float8", 25, 50, 64, 1, false, true},
		{new PFloat(4), 4, 4, "Float4", 23, 48, 64, 1, true, true},
		{new PString, sizeof(FString), alignof(FString), "String", 27, 52, 65, 2, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(c.type->Size, c.size);
		EXPECT_EQ(c.type->Align, c.align);
		EXPECT_STREQ(c.type->DescriptiveName(), c.text);
		EXPECT_EQ(c.type->VmLoadOp, c.load);
		EXPECT_EQ(c.type->VmStoreOp, c.store);
		EXPECT_EQ(c.type->VmMoveOp, c.move);
		EXPECT_EQ(c.type->VmRegKind, c.regkind);
		EXPECT_EQ(c.type->VmRegCount, 1);
		EXPECT_EQ(c.type->OnlyAsMember, c.memberOnly);
		EXPECT_EQ(c.type->isNumeric(), c.numeric);
	}
	// The string is one pointer wide on this host.
	EXPECT_EQ(sizeof(FString), sizeof(void *));
	// Name counts as unsigned; state labels and enums are signed.
	auto *unsignedKinds = new PInt(4, true);
	EXPECT_TRUE(unsignedKinds->IsUnsigned);
	EXPECT_FALSE((new PStateLabel)->IsUnsigned);
	EXPECT_FALSE((new PEnum)->IsUnsigned);
	EXPECT_TRUE((new PName)->IsUnsigned);
}

TEST_F(ScalarTypesTest, IntegerLimits)
{
	struct Case
	{
		PType *type;
		const char *what;
		int min, max;
	} cases[] = {
		{new PInt, "default", INT32_MIN, INT32_MAX},
		{new PInt(1, false), "SInt1", -128, 127},
		{new PInt(1, true), "UInt1", 0, 255},
		{new PInt(2, false), "SInt2", -32768, 32767},
		{new PInt(2, true), "UInt2", 0, 65535},
		{new PInt(4, false), "SInt4", INT32_MIN, INT32_MAX},
		// All 32 bits set: 4,294,967,295.
		{new PInt(4, true), "UInt4", 0, -1},
		{new PInt(8, true), "UInt8", 0, 0},
		{new PName, "Name", 0, -1},
		{new PSound, "Sound", 0, -1},
		{new PStateLabel, "StateLabel", INT32_MIN, INT32_MAX},
		{new PBool, "Bool", 0, 255},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Each integer kind holds exactly Min and Max, as an int Value. The 8-byte unsigned kind
		// has 0 for both.
		const PSymbolConstNumeric *min = Constant(c.type, "Min");
		const PSymbolConstNumeric *max = Constant(c.type, "Max");
		ASSERT_NE(min, nullptr);
		ASSERT_NE(max, nullptr);
		EXPECT_EQ(min->Value, c.min);
		EXPECT_EQ(max->Value, c.max);
		EXPECT_EQ(c.type->TypeSymbols.Entries.CountUsed(), 2u);
	}
	// The all-bits Max, read as -1 above, is 4294967295 once cast to 32 unsigned bits.
	EXPECT_EQ(uint32_t(Constant(new PInt(4, true), "Max")->Value), 4294967295u);
}

TEST_F(ScalarTypesTest, FloatLimits)
{
	struct Limit
	{
		const char *name;
		double dbl, sgl;
	} floats[] = {
		{"Min_Normal", 2.2250738585072014e-308, 1.1754943508222875e-38},
		{"Max", 1.7976931348623157e+308, 3.4028234663852886e+38},
		{"Epsilon", 2.220446049250313e-16, 1.1920928955078125e-07},
		{"Infinity", INFINITY, INFINITY},
		{"Min_Denormal", 4.9406564584124654e-324, 1.401298464324817e-45},
	};
	struct IntLimit
	{
		const char *name;
		int dbl, sgl;
	} ints[] = {
		{"Dig", 15, 6},
		{"Min_Exp", -1021, -125},
		{"Max_Exp", 1024, 128},
		{"Mant_Dig", 53, 24},
		{"Min_10_Exp", -307, -37},
		{"Max_10_Exp", 308, 38},
	};
	PFloat *dbl = new PFloat(8), *sgl = new PFloat(4), *plain = new PFloat;
	// The plain PFloat carries the double limits; only the 4-byte type takes the single-precision
	// column.
	for (PFloat *type : {dbl, sgl, plain})
	{
		SCOPED_TRACE(type->DescriptiveName());
		const bool single = type == sgl;
		// Worked count: five float limits, NaN and six integer limits make 12.
		EXPECT_EQ(type->TypeSymbols.Entries.CountUsed(), 12u);
		for (const Limit &l : floats)
		{
			const PSymbolConstNumeric *sym = Constant(type, l.name);
			ASSERT_NE(sym, nullptr);
			// Compared exactly, since each single-precision limit is stored as the double of a
			// float value.
			EXPECT_EQ(sym->Float, single ? l.sgl : l.dbl) << l.name;
		}
		const PSymbolConstNumeric *nan = Constant(type, "NaN");
		ASSERT_NE(nan, nullptr);
		// NaN never equals itself, so it is checked with isnan.
		EXPECT_TRUE(std::isnan(nan->Float));
		for (const IntLimit &l : ints)
		{
			const PSymbolConstNumeric *sym = Constant(type, l.name);
			ASSERT_NE(sym, nullptr);
			EXPECT_EQ(sym->Value, single ? l.sgl : l.dbl) << l.name;
		}
	}
}

TEST_F(ScalarTypesTest, IntegerStoresTheLowBytesAndReadsBySign)
{
	// SetValue writes only the type's size in low bytes, little-endian. The read is sign- or
	// zero-extended by signedness: 0x18000 in two bytes is 00 80, which reads as -32768 signed and
	// 32768 unsigned, and 0x1234 in one unsigned byte keeps 0x34.
	uint8_t mem[8];
	struct Case
	{
		unsigned size;
		bool unsign;
		int stored;
		std::vector<uint8_t> bytes;
		int readback;
	} cases[] = {
		{1, false, -1, {0xFF}, -1},
		{1, true, -1, {0xFF}, 255},
		{1, true, 0x1234, {0x34}, 0x34},
		{2, false, 0x18000, {0x00, 0x80}, -32768},
		{2, true, 0x18000, {0x00, 0x80}, 32768},
		{4, false, -2, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
		{4, true, -1, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
		// Sign-extended to 64 bits; the first 32 bits read back.
		{8, false, -3, {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -3},
		{8, true, 5, {5, 0, 0, 0, 0, 0, 0, 0}, 5},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.size << (c.unsign ? "u " : "s ") << c.stored);
		// Filled with 0xAA so a write past the value shows.
		memset(mem, 0xAA, sizeof(mem));
		auto *type = new PInt(c.size, c.unsign);
		type->SetValue(mem, c.stored);
		EXPECT_EQ(std::vector<uint8_t>(mem, mem + c.bytes.size()), c.bytes);
		// Nothing past the value is touched.
		for (size_t i = c.bytes.size(); i < sizeof(mem); i++)
			EXPECT_EQ(mem[i], 0xAA);
		EXPECT_EQ(type->GetValueInt(mem), c.readback);
		// The float read is the integer read converted.
		EXPECT_EQ(type->GetValueFloat(mem), double(c.readback));
	}

	// Sizes without a storage rule keep their bytes and read as 0.
	auto *odd = new PInt(3, false);
	memset(mem, 0x11, sizeof(mem));
	odd->SetValue(mem, -1);
	// The first byte keeps 0x11, so nothing was written.
	EXPECT_EQ(mem[0], 0x11);
	EXPECT_EQ(odd->GetValueInt(mem), 0);
}

TEST_F(ScalarTypesTest, DoublesConvertToIntegersDefinedly)
{
	auto *type = new PInt(4, false);
	auto *narrow = new PInt(2, false);
	int32_t word = 0;
	int16_t half = 0;
	// In-range values are cut toward zero, so 3.99 gives 3 and -3.99 gives -3. Every out-of-range
	// value, NaN and infinity gives INT32_MIN.
	struct Case
	{
		double value;
		int expected;
	} cases[] = {
		{3.99, 3},
		{-3.99, -3},
		{2147483647.0, INT32_MAX},
		{-2147483648.0, INT32_MIN},
		{-2147483648.9, INT32_MIN},
		// What the processor's truncation gives for values it cannot hold.
		{2147483648.0, INT32_MIN},
		{1e300, INT32_MIN},
		{-1e300, INT32_MIN},
		{NAN, INT32_MIN},
		{INFINITY, INT32_MIN},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.value);
		type->SetValue(&word, c.value);
		EXPECT_EQ(word, c.expected);
		// Then cut to the field's size.
		narrow->SetValue(&half, c.value);
		// Worked cut: INT32_MIN kept to 16 bits is 0, while 3 stays 3.
		EXPECT_EQ(half, int16_t(c.expected));
	}
}

TEST_F(ScalarTypesTest, FloatValues)
{
	auto *single = new PFloat(4);
	auto *dbl = new PFloat(8);
	float f = 0;
	double d = 0;

	// The single type rounds the double to float precision; the int forms convert exactly.
	single->SetValue(&f, 3.99);
	EXPECT_EQ(f, 3.99f);
	EXPECT_EQ(single->GetValueFloat(&f), double(3.99f));
	single->SetValue(&f, 7);
	EXPECT_EQ(f, 7.0f);
	dbl->SetValue(&d, 3.99);
	EXPECT_EQ(d, 3.99);
	dbl->SetValue(&d, -12);
	EXPECT_EQ(d, -12.0);

	struct Case
	{
		double value;
		int expected;
	} cases[] = {
		{-2.7, -2},
		{2.7, 2},
		{2.99999999, 3},
		{-2.99999999, -3},
		{0.0, 0},
		{1.0, 1},
		{-1.0, -1},
		{100000.5, 100000},
	};
	// Most values are cut toward zero, 2.7 giving 2. A value only a tiny step below a whole
	// number, such as 2.99999999, reads as that whole number, 3.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.value);
		d = c.value;
		EXPECT_EQ(dbl->GetValueInt(&d), c.expected);
		// These values keep their integer part in single precision.
		f = float(c.value);
		EXPECT_EQ(single->GetValueInt(&f), c.expected);
	}
}

TEST_F(ScalarTypesTest, StringValues)
{
	auto *type = new PString;
	alignas(FString) uint8_t mem[3 * sizeof(FString)];
	TArray<FTypeAndOffset> specials;

	// With memory given, an empty string is built at base plus offset, here the second slot. With
	// a list given, the type and offset are listed.
	type->SetDefaultValue(mem, sizeof(FString), &specials);
	ASSERT_EQ(specials.Size(), 1u);
	EXPECT_EQ(specials[0].Type, type);
	EXPECT_EQ(specials[0].Offset, sizeof(FString));
	auto *def = reinterpret_cast<FString *>(mem + sizeof(FString));
	EXPECT_TRUE(def->IsEmpty());
	// Only the list, no memory; only the memory, no list.
	type->SetDefaultValue(nullptr, 0, &specials);
	EXPECT_EQ(specials.Size(), 2u);
	type->SetDefaultValue(mem, 2 * sizeof(FString), nullptr);
	EXPECT_EQ(specials.Size(), 2u);

	*def = "a default text";
	// Copies the default into the first slot, sharing its character buffer.
	type->InitializeValue(mem, def);
	auto *copy = reinterpret_cast<FString *>(mem);
	EXPECT_STREQ(copy->GetChars(), "a default text");
	EXPECT_EQ(copy->GetChars(), def->GetChars()) << "the copy shares the buffer";
	type->DestroyValue(copy);
	// A null default gives an empty string.
	type->InitializeValue(copy, nullptr);
	EXPECT_TRUE(copy->IsEmpty());
	type->DestroyValue(copy);
	// Destroys the default and the third slot built earlier, so each string constructed here is
	// destroyed once.
	type->DestroyValue(def);
	type->DestroyValue(mem + 2 * sizeof(FString));

	// Other scalars have no construction.
	uint8_t plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	(new PInt)->SetDefaultValue(plain, 0, &specials);
	(new PFloat)->SetDefaultValue(plain, 0, &specials);
	// Ints and floats list nothing and leave the memory untouched.
	EXPECT_EQ(specials.Size(), 2u);
	EXPECT_EQ(plain[0], 1);
}

TEST_F(ScalarTypesTest, EveryEnumIsANewDescriptor)
{
	auto *scope = new PNamespace(7);
	FName name("Direction");
	// NewEnum does not intern: the same name and scope give two descriptors, both filed under
	// PEnum.
	PEnum *first = NewEnum(name, scope);
	PEnum *second = NewEnum(name, scope);
	EXPECT_NE(first, second);
	for (PEnum *type : {first, second})
	{
		EXPECT_EQ(type->Scope, scope);
		EXPECT_EQ(type->TypeIdent, name);
		EXPECT_STREQ(type->DescriptiveName(), "Enum<Direction>");
		EXPECT_EQ(type->TableMetatype, RUNTIME_CLASS(PEnum));
		EXPECT_EQ(type->Size, 4u);
		EXPECT_FALSE(type->IsUnsigned);
		EXPECT_TRUE(type->isNumeric());
		// Filed types are kept in the table rather than the object list.
		EXPECT_FALSE(InObjectList(type)) << "filed types belong to the table";
	}
	// A null scope is the root namespace.
	PEnum *rooted = NewEnum(name, nullptr);
	EXPECT_EQ(rooted->Scope, Namespaces.RootNamespace);
	ASSERT_NE(Namespaces.RootNamespace, nullptr);
}

TEST_F(ScalarTypesTest, OverridingOneSetValueFormChangesBoth)
{
	// The double form reaches the int form through the virtual table.
	class PCountingInt : public PInt
	{
	public:
		PCountingInt() : PInt(4, false) {}
		// The override doubles the value, so the path shows in the result.
		void SetValue(void *addr, int val) override
		{
			Calls++;
			// Worked: 4.5 becomes 4 in the double form, then 8 here.
			PInt::SetValue(addr, val * 2);
		}
		using PInt::SetValue;
		int Calls = 0;
	};
	auto *type = new PCountingInt;
	int value = 0;
	// Called through a PType pointer with a double. One counted call and the value 8 show that the
	// double form went through the virtual int form.
	static_cast<PType *>(type)->SetValue(&value, 4.5);
	EXPECT_EQ(type->Calls, 1);
	EXPECT_EQ(value, 8);
}

} // namespace
