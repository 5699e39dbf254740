/*
 * Checks the static conversions between cvar value kinds (text, bool, int, float, GUID and
 * colour). Each call takes a UCVarValue together with the ECVarType tag that says which of its
 * members is set. Text is parsed into numbers, bools and GUIDs, numbers are narrowed or widened,
 * and ToString writes any kind back as text. The tables pin down the edge cases: number prefixes,
 * trailing characters, 64-bit readings cut to 32 bits, floats outside the int range, an unknown
 * tag, malformed GUIDs and the colour formats FColorCVar::ToInt2 accepts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "cvar_values.h"
#include "console/c_cvars.h"

namespace
{

// Sets only AsBool, so the result must be read under the CVT_Bool tag.
UCVarValue Bool(bool b)
{
	UCVarValue value;
	value.AsBool = b;
	return value;
}

// Only the word true counts as true. Any other text is read as an integer, so "1.5" reads 1 (true)
// while "0.9" reads 0 (false), and "yes" or "abc" read nothing and give false.
TEST(CVarConvert, TextToBool)
{
	const struct
	{
		const char *text;
		bool result;
	} cases[] = {
		{"TRUE", true}, {"true", true}, {"2", true}, {"0x10", true}, {"1.5", true}, {"-1", true},
		{"yes", false}, {"0.9", false}, {"", false}, {"abc", false}, {"FaLsE", false}, {"0", false},
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(FBaseCVar::ToBool(Text(c.text), CVT_String), c.result);
	}
}

// A 0x prefix reads hex and a leading 0 reads octal: "0x1F" gives 31 and "010" gives 8. Reading
// stops at the first character that is not a digit, so "1e3" gives 1 and "-7abc" gives -7.
// 4294967297 is 2^32 + 1, so its low 32 bits are 1.
TEST(CVarConvert, TextToInt)
{
	const struct
	{
		const char *text;
		int result;
	} cases[] = {
		{"0x1F", 31}, {"010", 8}, {"1e3", 1}, {"-7abc", -7}, {"true", 1}, {"False", 0}, {"", 0}, {"abc", 0},
		// Only the low 32 bits of the 64-bit reading are kept.
		{"4294967297", 1}, {"0xFFFFFFFF", -1},
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(FBaseCVar::ToInt(Text(c.text), CVT_String), c.result);
	}
}

// Unlike ToInt, the float reading takes exponents ("1e3" gives 1000), and the word true gives 0
// rather than 1.
TEST(CVarConvert, TextToFloat)
{
	EXPECT_EQ(FBaseCVar::ToFloat(Text("1e3"), CVT_String), 1000.f);
	EXPECT_EQ(FBaseCVar::ToFloat(Text("0.5"), CVT_String), 0.5f);
	EXPECT_EQ(FBaseCVar::ToFloat(Text("true"), CVT_String), 0.f);
	EXPECT_EQ(FBaseCVar::ToFloat(Text("abc"), CVT_String), 0.f);
}

// Float to int truncates toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN compares unequal to
// zero and so is true, while -0.0 compares equal to zero and is false. ToGUID gives null for an
// int and for text that is not a GUID.
TEST(CVarConvert, Numbers)
{
	EXPECT_EQ(FBaseCVar::ToInt(Float(2.9f), CVT_Float), 2);
	EXPECT_EQ(FBaseCVar::ToInt(Float(-2.9f), CVT_Float), -2);
	EXPECT_TRUE(FBaseCVar::ToBool(Float(NAN), CVT_Float));
	EXPECT_FALSE(FBaseCVar::ToBool(Float(0.f), CVT_Float));
	EXPECT_FALSE(FBaseCVar::ToBool(Float(-0.f), CVT_Float));
	EXPECT_TRUE(FBaseCVar::ToBool(Int(-3), CVT_Int));
	EXPECT_EQ(FBaseCVar::ToFloat(Int(-3), CVT_Int), -3.f);
	EXPECT_EQ(FBaseCVar::ToInt(Bool(true), CVT_Bool), 1);
	EXPECT_EQ(FBaseCVar::ToFloat(Bool(true), CVT_Bool), 1.f);
	EXPECT_EQ(FBaseCVar::ToGUID(Int(1), CVT_Int), nullptr);
	EXPECT_EQ(FBaseCVar::ToGUID(Text("true"), CVT_String), nullptr);
}

// Undefined for a plain cast; the engine's one truncation gives the
// processor's indefinite value, the same as a script cast would.
TEST(CVarConvert, FloatOutsideTheIntRange)
{
	// -2147483647 - 1 is the smallest int, written this way because the literal 2147483648 does
	// not fit in int. 1e20, -1e20 and NaN all land on it.
	EXPECT_EQ(FBaseCVar::ToInt(Float(1e20f), CVT_Float), -2147483647 - 1);
	EXPECT_EQ(FBaseCVar::ToInt(Float(-1e20f), CVT_Float), -2147483647 - 1);
	EXPECT_EQ(FBaseCVar::ToInt(Float(NAN), CVT_Float), -2147483647 - 1);
	// 2^31 - 128 is exactly representable as a float and lies inside the int range, so it comes
	// back unchanged.
	EXPECT_EQ(FBaseCVar::ToInt(Float(-2147483520.f), CVT_Float), -2147483520);

	FIntCVar var("test_convert_range", 5, 0);
	// ForceSet goes through the same truncation: 3e9 is above 2147483647 and stores the smallest
	// int.
	var.ForceSet(Float(3e9f), CVT_Float);
	EXPECT_EQ(*var, -2147483647 - 1);
	// The colour conversion shares this behaviour for floats: NaN gives the smallest int and -7.9
	// truncates to -7.
	EXPECT_EQ(FColorCVar::ToInt2(Float(NAN), CVT_Float), -2147483647 - 1);
	EXPECT_EQ(FColorCVar::ToInt2(Float(-7.9f), CVT_Float), -7);
}

TEST(CVarConvert, ToText)
{
	EXPECT_STREQ(FBaseCVar::ToString(Bool(true), CVT_Bool), "true");
	EXPECT_STREQ(FBaseCVar::ToString(Bool(false), CVT_Bool), "false");
	EXPECT_STREQ(FBaseCVar::ToString(Int(-42), CVT_Int), "-42");
	EXPECT_STREQ(FBaseCVar::ToString(Float(0.5f), CVT_Float), "0.5");
	// The float is widened to double and written in its shortest form.
	EXPECT_STREQ(FBaseCVar::ToString(Float(0.1f), CVT_Float), "0.10000000149011612");
	// Parsing "0.1" as text gives the same float as the literal 0.1f, so both print identically.
	float fromtext = FBaseCVar::ToFloat(Text("0.1"), CVT_String);
	EXPECT_STREQ(FBaseCVar::ToString(Float(fromtext), CVT_Float), "0.10000000149011612");

	// A text converts to itself, the same pointer.
	const char *text = "as it is";
	EXPECT_EQ(FBaseCVar::ToString(Text(text), CVT_String), text);
}

// A tag no conversion handles gives the fallback of each: false, 0, 0.0, the text "<huh?>" and a
// null GUID.
TEST(CVarConvert, UnknownTag)
{
	auto tag = ECVarType(7);
	EXPECT_FALSE(FBaseCVar::ToBool(Int(1), tag));
	EXPECT_EQ(FBaseCVar::ToInt(Int(1), tag), 0);
	EXPECT_EQ(FBaseCVar::ToFloat(Int(1), tag), 0.f);
	EXPECT_STREQ(FBaseCVar::ToString(Int(1), tag), "<huh?>");
	EXPECT_EQ(FBaseCVar::ToGUID(Int(1), tag), nullptr);
}

TEST(CVarConvert, GUIDText)
{
	const char *text = "{00112233-4455-6677-8899-aabbccddeeff}";
	const _GUID *guid = FBaseCVar::ToGUID(Text(text), CVT_String);
	ASSERT_NE(guid, nullptr);
	// Data1 takes the first eight hex digits, Data2 and Data3 take the next two groups, and the
	// eight Data4 bytes take the last two groups in order.
	EXPECT_EQ(guid->Data1, 0x112233u);
	EXPECT_EQ(guid->Data2, 0x4455u);
	EXPECT_EQ(guid->Data3, 0x6677u);
	const uint8_t bytes[8] = {0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
	EXPECT_EQ(memcmp(guid->Data4, bytes, 8), 0);

	// Back to text, and the other types.
	UCVarValue value;
	value.AsGUID = guid;
	_GUID copy = *guid;
	value.AsGUID = &copy;
	// Converting back writes lower-case digits between braces with dashes, matching the input
	// text.
	EXPECT_STREQ(FBaseCVar::ToString(value, CVT_GUID), text);
	EXPECT_FALSE(FBaseCVar::ToBool(value, CVT_GUID));
	EXPECT_EQ(FBaseCVar::ToInt(value, CVT_GUID), 0);
	// Under CVT_GUID the pointer passed in is returned as it is, not a copy.
	EXPECT_EQ(FBaseCVar::ToGUID(value, CVT_GUID), &copy);

	// Upper-case digits, and characters off the digit positions are not examined.
	guid = FBaseCVar::ToGUID(Text("[00112233x4455x6677x8899xAABBCCDDEEFF]"), CVT_String);
	ASSERT_NE(guid, nullptr);
	EXPECT_EQ(guid->Data4[2], 0xaa);
	EXPECT_EQ(guid->Data4[7], 0xff);

	// The cases are a text one character short, one character long, empty, and null; each is
	// refused with null.
	const char *wrong[] = {"{00112233-4455-6677-8899-aabbccddeef}", "{00112233-4455-6677-8899-aabbccddeeff}}", "", nullptr};
	for (const char *w : wrong)
	{
		SCOPED_TRACE(w != nullptr ? w : "null");
		EXPECT_EQ(FBaseCVar::ToGUID(Text(w), CVT_String), nullptr);
	}
}

TEST(CVarConvert, ColorText)
{
	// With a null name the variable is not put in the registry. The text form is two hex digits
	// per component, separated by spaces.
	FColorCVar color(nullptr, 0xFF8000, 0);
	EXPECT_STREQ(color.GetGenericRep(CVT_String).AsText, "ff 80 00");
	EXPECT_EQ(color.GetGenericRep(CVT_Int).AsInt, 0xFF8000);

	const struct
	{
		const char *text;
		int color;
	} cases[] = {
		{"ff 80 00", 0xFF8000}, {"#ff8000", 0xFF8000}, {"#f80", 0xFF8800}, {"ff8000", 0xFF8000},
		{"f 8 0", 0xFF8800}, {"12345 5 6", 0x125566}, {"#12345", 0},
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(FColorCVar::ToInt2(Text(c.text), CVT_String), c.color);
	}
	// Tags other than text fall back to the plain conversions: 2.9 truncates to 2, true gives 1,
	// and the CVT_GUID tag gives 0.
	EXPECT_EQ(FColorCVar::ToInt2(Float(2.9f), CVT_Float), 2);
	EXPECT_EQ(FColorCVar::ToInt2(Bool(true), CVT_Bool), 1);
	EXPECT_EQ(FColorCVar::ToInt2(Text("x"), CVT_GUID), 0);
	EXPECT_EQ(FColorCVar::FromInt2(0x0A0B0C, CVT_Float).AsFloat, float(0x0A0B0C));
}

} // namespace
