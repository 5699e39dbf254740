/*
 * Tests how the serializer writes and reads each kind of value: every test builds a small JSON
 * document through WriteDocument, reads it with a fresh reader, and compares the exact text, the
 * captured printed messages and the reader's ErrorCount. WriteValue and ReadValue put one value
 * either under the key "v" of the top-level object or as the single element of the array "a".
 * RoundTrip runs both containers with no default, a different default and an equal default. Tests
 * that fill global engine tables (sounds, textures, level arrays, states, sprites, terrains,
 * dialogue pages) clear or reset them before returning, because those tables outlive the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "actors/info.h"
#include "actors/sprites.h"
#include "actors/states.h"
#include "core/vectors.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "mapspecials/po_man.h"
#include "player/a_weapons.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "serializer_testing.h"
#include "sound/s_sound.h"
#include "support/texture_builder.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"
#include "video/v_font.h"

namespace
{

// Adds nothing of its own: every test below runs with ObjectTest's setup and teardown.
class SerializerValueTest : public ObjectTest
{
};

// Writes value under "v" (inside the top-level object) or as the one
// element of the array "a", with the default when one is given.
template<class T>
std::string WriteValue(T value, T *defval, bool inArray)
{
	// The lambda captures by reference, so value and defval are used while the writer is still
	// open inside WriteDocument.
	return WriteDocument([&](FSerializer &arc) {
		if (inArray)
			arc.BeginArray("a");
		// Inside the array the key "v" does not appear in the text (RoundTrip expects
		// {"a":[...]}), and a default equal to value skips the key only in an object; in an array
		// the element is still written.
		Serialize(arc, "v", value, defval);
		if (inArray)
			arc.EndArray();
	});
}

// Reads "v" of the document (or the first element of "a") into value; the
// printed text and the error count come back.
template<class T>
std::string ReadValue(const std::string &text, T &value, int &errors, bool inArray = false)
{
	// EXPECT rather than ASSERT because ASSERT_TRUE only compiles in functions returning void; if
	// the open fails, the read below still runs and reports its own failures.
	FSerializer arc;
	EXPECT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
	// The object table is read first so that object references in the document can resolve to
	// created objects.
	arc.ReadObjects(false);
	// The capture starts after opening, so the returned text holds only the messages printed by
	// this one read.
	FPrintCapture capture;
	if (inArray)
	{
		// The reader stays inside "a", so the keyless read below takes the array's first element;
		// the array is never ended before the reader is destroyed.
		EXPECT_TRUE(arc.BeginArray("a"));
	}
	Serialize(arc, "v", value, static_cast<T *>(nullptr));
	// The count is copied out, then zeroed on the reader before it is destroyed on return.
	errors = arc.ErrorCount;
	arc.ErrorCount = 0;
	return capture.Text();
}

// Round trips value in both containers, with no default, a different
// default and an equal one; checks what was written and what came back.
template<class T, class Same>
void RoundTrip(const char *name, T value, T other, const std::string &json, Same same)
{
	// Example: RoundTrip<int8_t>("int8", -5, 3, "-5") expects {"v":-5}, {"v":-5} and {} in an
	// object, and {"a":[-5]} all three times in an array.
	SCOPED_TRACE(name);
	for (bool inArray : {false, true})
	{
		SCOPED_TRACE(inArray ? "in an array" : "in an object");
		T equal = value;
		// One pass per default: null (always written), a pointer to other (differs, so written),
		// and a pointer to a copy of value (skipped only when not in an array).
		struct Variant
		{
			T *defval;
			bool skipped;
		} variants[] = {{nullptr, false}, {&other, false}, {&equal, !inArray}};
		for (const Variant &variant : variants)
		{
			std::string text = WriteValue(value, variant.defval, inArray);
			std::string expected = inArray ? "{\"a\":[" + json + "]}" : "{\"v\":" + json + "}";
			if (variant.skipped)
				expected = "{}";
			EXPECT_EQ(text, expected);
			if (variant.skipped)
				continue;
			// The read starts from other, so a read that leaves the target alone fails the
			// comparison with value.
			T back = other;
			int errors = 0;
			EXPECT_EQ(ReadValue(text, back, errors, inArray), "");
			EXPECT_EQ(errors, 0);
			EXPECT_TRUE(same(back, value));
		}
		// An absent key leaves the value alone (a script number reads as
		// none instead).
		if constexpr (std::is_same_v<T, NumericValue>)
			continue;
		// Reading from an empty object or an empty array must leave the target exactly as it was
		// and count no error.
		T untouched = other;
		int errors = 0;
		ReadValue(inArray ? std::string("{\"a\":[]}") : std::string("{}"), untouched, errors, inArray);
		EXPECT_TRUE(same(untouched, other));
		EXPECT_EQ(errors, 0);
	}
}

// Overload for types with operator==; types such as DAngle pass their own comparison instead.
template<class T>
void RoundTrip(const char *name, T value, T other, const std::string &json)
{
	RoundTrip(name, value, other, json, [](const T &a, const T &b) { return a == b; });
}

//===========================================================================
// Round trips over every value kind
//===========================================================================

TEST_F(SerializerValueTest, NumbersBooleansAndTextsRoundTrip)
{
	// The default passed for bool is false, so true differs from it and is written in both
	// non-equal variants.
	RoundTrip<bool>("bool", true, false, "true");
	RoundTrip<int8_t>("int8", -5, 3, "-5");
	RoundTrip<uint8_t>("uint8", 200, 3, "200");
	RoundTrip<int16_t>("int16", -30000, 3, "-30000");
	RoundTrip<uint16_t>("uint16", 65535, 3, "65535");
	RoundTrip<int32_t>("int32", INT32_MIN, 3, "-2147483648");
	RoundTrip<uint32_t>("uint32", UINT32_MAX, 3, "4294967295");
	RoundTrip<int64_t>("int64", INT64_MIN, 3, "-9223372036854775808");
	RoundTrip<uint64_t>("uint64", UINT64_MAX, 3, "18446744073709551615");
	// The written text carries enough digits for the exact double to be read back.
	RoundTrip<double>("double", -2836.6108296712238, 1, "-2836.6108296712238");
	// An integral double is written with ".0"; NumberClassesOfTheReader shows a plain "3" is
	// refused where a double is read, so the fraction mark is what lets it come back.
	RoundTrip<double>("integral double", 3, 1, "3.0");
	// A float is widened to double before writing, so 0.1f appears with the double's digits and
	// reads back to the same float.
	RoundTrip<float>("float", 0.1f, 1, "0.10000000149011612");
	RoundTrip<FName>("name", FName("SomeName"), FName("Other"), "\"SomeName\"");
	// The single byte 0xE9 in the string is written as the two bytes C3 A9 in the text and comes
	// back as the one byte.
	RoundTrip<FString>("string", FString("caf\xE9"), FString("x"), "\"caf\xC3\xA9\"");
}

// With no default there is nothing to compare against, so zero and false are written like any
// other value.
TEST_F(SerializerValueTest, NarrowValuesWithoutADefaultAreAlwaysWritten)
{
	EXPECT_EQ(WriteValue<int8_t>(0, nullptr, false), "{\"v\":0}");
	EXPECT_EQ(WriteValue<float>(0, nullptr, false), "{\"v\":0.0}");
	EXPECT_EQ(WriteValue<bool>(false, nullptr, false), "{\"v\":false}");
}

// NaN and the infinities are written as the bare tokens NaN, Infinity and -Infinity, which the
// reader accepts back without errors.
TEST_F(SerializerValueTest, NonFiniteDoublesAreWrittenAndReadBack)
{
	const double inf = std::numeric_limits<double>::infinity();
	const double nan = std::numeric_limits<double>::quiet_NaN();
	for (bool pretty : {false, true})
	{
		SCOPED_TRACE(pretty ? "pretty" : "compact");
		std::string text = WriteDocument(
		    [&](FSerializer &arc) {
			    double values[] = {nan, inf, -inf, 1.0};
			    double zero = 0;
			    // A NaN equals no default, its own included.
			    Serialize(arc, "nan", values[0], &values[0]);
			    // Infinity differs from the default 0, so it is written.
			    Serialize(arc, "inf", values[1], &zero);
			    Serialize(arc, "minf", values[2], static_cast<double *>(nullptr));
			    float fnan = std::numeric_limits<float>::quiet_NaN();
			    Serialize(arc, "fnan", fnan, static_cast<float *>(nullptr));
			    Serialize(arc, "after", values[3], static_cast<double *>(nullptr));
		    },
		    pretty);
		// Only the compact text is compared exactly; the pretty form differs in layout but must
		// read back the same.
		if (!pretty)
		{
			EXPECT_EQ(text, "{\"nan\":NaN,\"inf\":Infinity,\"minf\":-Infinity,\"fnan\":NaN,\"after\":1.0}");
		}

		// No ReadObjects here: the document holds no object table.
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
		double a = 0, b = 0, c = 0, d = 0;
		float f = 0;
		Serialize(arc, "nan", a, static_cast<double *>(nullptr));
		Serialize(arc, "inf", b, static_cast<double *>(nullptr));
		Serialize(arc, "minf", c, static_cast<double *>(nullptr));
		Serialize(arc, "fnan", f, static_cast<float *>(nullptr));
		Serialize(arc, "after", d, static_cast<double *>(nullptr));
		EXPECT_TRUE(std::isnan(a));
		EXPECT_EQ(b, inf);
		EXPECT_EQ(c, -inf);
		EXPECT_TRUE(std::isnan(f));
		EXPECT_EQ(d, 1.0);
		EXPECT_EQ(arc.ErrorCount, 0);
	}
}

TEST_F(SerializerValueTest, DoublesComeBackBitForBit)
{
	// A fixed seed gives the same sequence of values on every run.
	std::mt19937_64 random(20261212);
	std::vector<double> values;
	for (int i = 0; i < 20000; i++)
	{
		uint64_t bits = random();
		double d;
		memcpy(&d, &bits, sizeof(d));
		// Random bit patterns include NaNs and infinities; only finite ones are kept, since NaN
		// bits need not survive and infinities are tested above.
		if (std::isfinite(d))
			values.push_back(d);
	}
	// Game-like values: fixed-point fractions and thirds of map units.
	for (int i = -20000; i < 20000; i += 7)
	{
		// For i = 7: 7/65536 + 21 = 21.000106811523438..., 7/3 and 0.7, values with long binary
		// fractions.
		values.push_back(i / 65536.0 + i * 3);
		values.push_back(i / 3.0);
		values.push_back(i * 0.1);
	}
	values.push_back(-2836.6108296712238);
	values.push_back(std::numeric_limits<double>::denorm_min());
	values.push_back(std::numeric_limits<double>::max());
	// The smallest denormal, the largest double and negative zero test the edges of the text form.
	values.push_back(-0.0);

	std::string text = WriteDocument([&](FSerializer &arc) {
		arc.BeginArray("values");
		for (double &d : values)
			Serialize(arc, nullptr, d, static_cast<double *>(nullptr));
		arc.EndArray();
	});
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
	ASSERT_TRUE(arc.BeginArray("values"));
	// The array must hold exactly one element per written value before the element-wise
	// comparison.
	ASSERT_EQ(arc.ArraySize(), values.size());
	int mismatches = 0;
	for (double expected : values)
	{
		double back = 0;
		Serialize(arc, nullptr, back, static_cast<double *>(nullptr));
		// Every mismatch is counted, but only the first five are reported so a broken formatter
		// does not flood the output.
		if (memcmp(&back, &expected, sizeof(back)) != 0 && mismatches++ < 5)
			ADD_FAILURE() << "wrote " << expected << ", read " << back;
	}
	EXPECT_EQ(mismatches, 0);
	EXPECT_EQ(arc.ErrorCount, 0);
}

// Each case says which target types accept the JSON number: for example "4294967295" fits uint32,
// int64 and uint64 but not int32, "-2147483649" fits only int64, and "3" and "1e3" are split
// between the integer types and double.
TEST_F(SerializerValueTest, NumberClassesOfTheReader)
{
	struct Case
	{
		const char *json;
		bool intOk, uintOk, int64Ok, uint64Ok, doubleOk;
	} cases[] = {
		{"3", true, true, true, true, false},
		{"3.0", false, false, false, false, true},
		{"-1", true, false, true, false, false},
		{"4294967295", false, true, true, true, false},
		{"-2147483649", false, false, true, false, false},
		{"18446744073709551615", false, false, false, true, false},
		{"1e3", false, false, false, false, true},
		{"\"3\"", false, false, false, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.json);
		std::string text = std::string("{\"v\":") + c.json + "}";
		int errors = 0;
		int32_t i = 42;
		// A refused value prints a message that starts with the escape byte \034 and a letter,
		// names the key and counts one error.
		EXPECT_EQ(ReadValue(text, i, errors), c.intOk ? "" : "\034Ginteger type expected for 'v'\n");
		EXPECT_EQ(errors, c.intOk ? 0 : 1);
		// Each target starts at 42, which none of the accepted numbers equals, so a change shows
		// the value was taken.
		EXPECT_EQ(i != 42, c.intOk);
		uint32_t u = 42;
		ReadValue(text, u, errors);
		EXPECT_EQ(errors, c.uintOk ? 0 : 1);
		EXPECT_EQ(u != 42, c.uintOk);
		int64_t i64 = 42;
		ReadValue(text, i64, errors);
		EXPECT_EQ(errors, c.int64Ok ? 0 : 1);
		uint64_t u64 = 42;
		ReadValue(text, u64, errors);
		EXPECT_EQ(errors, c.uint64Ok ? 0 : 1);
		double d = 42;
		EXPECT_EQ(ReadValue(text, d, errors), c.doubleOk ? "" : "\034Gfloat type expected for 'v'\n");
		EXPECT_EQ(errors, c.doubleOk ? 0 : 1);
		EXPECT_EQ(d != 42, c.doubleOk);
	}
}

//===========================================================================
// Messages of values of the wrong kind
//===========================================================================

TEST_F(SerializerValueTest, WrongKindsPrintTheirMessageAndFallBack)
{
	// An object where a plain value is expected: each kind prints its own message, and most reset
	// the target to their empty form.
	const std::string wrong = "{\"v\":{\"no\":1}}";
	int errors = 0;

	// A boolean is the one kind here that keeps its old value after the wrong kind.
	bool b = true;
	EXPECT_EQ(ReadValue(wrong, b, errors), "\034Gboolean type expected for 'v'\n");
	EXPECT_TRUE(b);
	EXPECT_EQ(errors, 1);

	// A name falls back to NAME_None and a string to empty.
	FName name = "Kept";
	EXPECT_EQ(ReadValue(wrong, name, errors), "\034GString expected for 'v'\n");
	EXPECT_EQ(name, NAME_None);
	EXPECT_EQ(errors, 1);

	FString text = "kept";
	EXPECT_EQ(ReadValue(wrong, text, errors), "\034Gstring expected for 'v'\n");
	EXPECT_TRUE(text.IsEmpty());
	EXPECT_EQ(errors, 1);

	// The owned text pointer is set to null, not freed; kept is a stack array.
	char kept[] = "kept";
	char *owned = kept;
	EXPECT_EQ(ReadValue(wrong, owned, errors), "\034Gstring expected for 'v'\n");
	EXPECT_EQ(owned, nullptr);
	EXPECT_EQ(errors, 1);

	FString sharedKept = "kept";
	FString *shared = &sharedKept;
	EXPECT_EQ(ReadValue(wrong, shared, errors), "\034Gstring expected for 'v'\n");
	EXPECT_EQ(shared, nullptr);
	EXPECT_EQ(errors, 1);

	// A sound falls back to index 0, and both class pointer kinds to null.
	FSoundID sound(5);
	EXPECT_EQ(ReadValue(wrong, sound, errors), "\034Gstring type expected for 'v'\n");
	EXPECT_EQ(sound.GetIndex(), 0);
	EXPECT_EQ(errors, 1);

	PClass *cls = RUNTIME_CLASS(DThinker);
	EXPECT_EQ(ReadValue(wrong, cls, errors), "\034Gstring type expected for 'v'\n");
	EXPECT_EQ(cls, nullptr);
	EXPECT_EQ(errors, 1);

	auto *actorcls = static_cast<PClassActor *>(RUNTIME_CLASS(AActor));
	EXPECT_EQ(ReadValue(wrong, actorcls, errors), "\034Gstring type expected for 'v'\n");
	EXPECT_EQ(actorcls, nullptr);
	EXPECT_EQ(errors, 1);

	FCalvurDialogueNode node;
	FCalvurDialogueNode *page = &node;
	EXPECT_EQ(ReadValue(wrong, page, errors), "\034Ginteger expected for 'v'\n");
	EXPECT_EQ(page, nullptr);
	EXPECT_EQ(errors, 1);

	// A texture falls back to index 0 here, whereas a null value gives -1 (see the next test).
	FTextureID tex(7);
	EXPECT_EQ(ReadValue(wrong, tex, errors), "\034Gobject does not represent a texture for 'v'\n");
	EXPECT_EQ(tex.GetIndex(), 0);
	EXPECT_EQ(errors, 1);

	// A colormap prints its message but counts no error, and falls back to NormalLight.
	FDynamicColormap *colormap = nullptr;
	EXPECT_EQ(ReadValue(wrong, colormap, errors), "\034Gobject does not represent a colormap for 'v'\n");
	EXPECT_EQ(colormap, &NormalLight);
	EXPECT_EQ(errors, 0);

	// A negative number other than -1 is no valid reference; it yields null with one error.
	DObject *obj = nullptr;
	EXPECT_EQ(ReadValue(std::string("{\"v\":-7}"), obj, errors), "\034GInvalid object reference for 'v'\n");
	EXPECT_EQ(obj, nullptr);
	EXPECT_EQ(errors, 1);

	// A state needs an array whose second element is a number: the first read fails on the text
	// "x", the second on the object not being an array.
	FState *state = nullptr;
	EXPECT_EQ(ReadValue(std::string("{\"v\":[1,\"x\"]}"), state, errors),
	    "\034Gdata does not represent a state for 'v'\n");
	EXPECT_EQ(errors, 1);
	EXPECT_EQ(ReadValue(wrong, state, errors), "\034Garray type expected for 'v'\n");
	EXPECT_EQ(errors, 1);
}

// Unlike the wrong kinds above, null resets every kind to its empty form without any message or
// error.
TEST_F(SerializerValueTest, NullReadsAsTheEmptyFormOfEachKind)
{
	const std::string null = "{\"v\":null}";
	int errors = 0;
	FString text = "kept";
	ReadValue(null, text, errors);
	EXPECT_TRUE(text.IsEmpty());
	char kept[] = "kept";
	char *owned = kept;
	ReadValue(null, owned, errors);
	EXPECT_EQ(owned, nullptr);
	FSoundID sound(3);
	ReadValue(null, sound, errors);
	EXPECT_EQ(sound.GetIndex(), 0);
	PClass *cls = RUNTIME_CLASS(DThinker);
	ReadValue(null, cls, errors);
	EXPECT_EQ(cls, nullptr);
	FTextureID tex(4);
	ReadValue(null, tex, errors);
	// The invalid texture id (-1), not the null texture 0.
	EXPECT_EQ(tex.GetIndex(), -1);
	FCalvurDialogueNode node;
	FCalvurDialogueNode *page = &node;
	ReadValue(null, page, errors);
	EXPECT_EQ(page, nullptr);
	EXPECT_EQ(errors, 0);
}

//===========================================================================
// Engine data
//===========================================================================

TEST_F(SerializerValueTest, OwnedAndSharedTexts)
{
	// The owned text is written as UTF-8 and null as null; the default comparison goes by content,
	// so two different pointers to equal text are equal.
	char kept[] = "caf\xE9";
	char *owned = kept;
	char *nullText = nullptr;
	EXPECT_EQ(WriteValue(owned, static_cast<char **>(nullptr), false), "{\"v\":\"caf\xC3\xA9\"}");
	// A null text with no default is written as null rather than left out.
	EXPECT_EQ(WriteValue(nullText, static_cast<char **>(nullptr), false), "{\"v\":null}");
	// Two null texts are equal; null differs from any text.
	EXPECT_EQ(WriteValue(nullText, &nullText, false), "{}");
	EXPECT_EQ(WriteValue(nullText, &owned, false), "{\"v\":null}");
	EXPECT_EQ(WriteValue(owned, &nullText, false), "{\"v\":\"caf\xC3\xA9\"}");
	// A separate array with the same bytes, so equality here cannot come from pointer identity.
	char same[] = "caf\xE9";
	char *sameText = same;
	EXPECT_EQ(WriteValue(owned, &sameText, false), "{}");

	int errors = 0;
	char *back = nullptr;
	ReadValue(std::string("{\"v\":\"caf\xC3\xA9\"}"), back, errors);
	ASSERT_NE(back, nullptr);
	EXPECT_STREQ(back, "caf\xE9");
	// The reader allocated the text, and the test frees it with delete[], so ownership passes to
	// the caller.
	delete[] back;

	// Shared texts compare by content too, and null equals only null.
	FString one = "shared", two = "shared";
	FString *sharedOne = &one, *sharedTwo = &two, *sharedNull = nullptr;
	EXPECT_EQ(WriteValue(sharedOne, &sharedTwo, false), "{}");
	EXPECT_EQ(WriteValue(sharedNull, &sharedOne, false), "{\"v\":null}");
	EXPECT_EQ(WriteValue(sharedNull, &sharedNull, false), "{}");
	FString *a = nullptr, *b = nullptr;
	ReadValue(std::string("{\"v\":\"shared text\"}"), a, errors);
	ReadValue(std::string("{\"v\":\"shared text\"}"), b, errors);
	// Both reads of the same text must give the same stored string.
	ASSERT_NE(a, nullptr);
	EXPECT_STREQ(a->GetChars(), "shared text");
	// One stored copy per distinct text.
	EXPECT_EQ(a, b);
}

TEST_F(SerializerValueTest, SoundsByName)
{
	// Four entries: only 1 and 2 get names, so 0 and 3 test the nameless cases; hashing makes the
	// names findable when reading.
	S_sfx.Clear();
	S_sfx.Resize(4);
	S_sfx[1].Name = "world/door";
	S_sfx[2].Name = "misc/\xE9";
	S_HashSounds();

	RoundTrip("named sound", FSoundID(1), FSoundID(2), "\"world/door\"");
	RoundTrip("8-bit name", FSoundID(2), FSoundID(1), "\"misc/\xC3\xA9\"");
	EXPECT_EQ(WriteValue(FSoundID(0), static_cast<FSoundID *>(nullptr), false), "{\"v\":null}");
	// Index 3 exists but has no name, so it is written as null like index 0.
	EXPECT_EQ(WriteValue(FSoundID(3), static_cast<FSoundID *>(nullptr), false), "{\"v\":null}"); // no name

	int errors = 0;
	FSoundID sound(2);
	// The lookup ignores case.
	ReadValue(std::string("{\"v\":\"WORLD/DOOR\"}"), sound, errors);
	EXPECT_EQ(sound.GetIndex(), 1);
	// An unknown name reads as index 0 without a message or an error.
	ReadValue(std::string("{\"v\":\"no/such\"}"), sound, errors);
	EXPECT_EQ(sound.GetIndex(), 0);
	EXPECT_EQ(errors, 0);
	S_sfx.Clear();
}

TEST_F(SerializerValueTest, FontsByName)
{
	// The font is found by its name when reading, ignoring case, as the read of "testfonta" below
	// shows.
	FFont font(FName("TestFontA"));
	FFont *value = &font;
	FFont *none = nullptr;
	EXPECT_EQ(WriteValue(value, static_cast<FFont **>(nullptr), false), "{\"v\":\"TestFontA\"}");
	// No default: the font is always written.
	EXPECT_EQ(WriteValue(value, &value, false), "{\"v\":\"TestFontA\"}");
	// A null font is written as the name "None", which reads back as null.
	EXPECT_EQ(WriteValue(none, static_cast<FFont **>(nullptr), false), "{\"v\":\"None\"}");

	int errors = 0;
	FFont *back = nullptr;
	ReadValue(std::string("{\"v\":\"testfonta\"}"), back, errors);
	EXPECT_EQ(back, &font);
	ReadValue(std::string("{\"v\":\"None\"}"), back, errors);
	EXPECT_EQ(back, nullptr);
	back = &font;
	// An unknown font name reads as null without an error.
	ReadValue(std::string("{\"v\":\"NoSuchFontAnywhere\"}"), back, errors);
	EXPECT_EQ(back, nullptr);
	EXPECT_EQ(errors, 0);
}

TEST_F(SerializerValueTest, ClassesByName)
{
	// Classes are written by name without the C++ leading letter: DThinker as "Thinker" and
	// AWeapon as "Weapon".
	PClass *thinker = RUNTIME_CLASS(DThinker);
	PClass *none = nullptr;
	RoundTrip("class", thinker, none, "\"Thinker\"");
	auto *weapon = static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon));
	PClassActor *noactor = nullptr;
	RoundTrip("actor class", weapon, noactor, "\"Weapon\"");

	int errors = 0;
	PClassActor *actor = weapon;
	// A class that is no actor class reads as null.
	ReadValue(std::string("{\"v\":\"Thinker\"}"), actor, errors);
	EXPECT_EQ(actor, nullptr);
	PClass *cls = thinker;
	// An unknown class name reads as null without an error.
	ReadValue(std::string("{\"v\":\"NoSuchClassName\"}"), cls, errors);
	EXPECT_EQ(cls, nullptr);
	EXPECT_EQ(errors, 0);
}

TEST_F(SerializerValueTest, DialoguePagesByNumber)
{
	// Pages are written by ThisNodeNum and read back through CalvurDialogues; null is written as
	// null.
	FCalvurDialogueNode first, second;
	first.ThisNodeNum = 0;
	second.ThisNodeNum = 1;
	CalvurDialogues.Clear();
	CalvurDialogues.Push(&first);
	CalvurDialogues.Push(&second);
	FCalvurDialogueNode *page = &second, *none = nullptr;
	RoundTrip("page", page, none, "1");
	RoundTrip("no page", none, page, "null");
	int errors = 0;
	page = &first;
	// 2 is past the two pushed pages, so the read gives null, and counts no error.
	ReadValue(std::string("{\"v\":2}"), page, errors);
	EXPECT_EQ(page, nullptr);
	EXPECT_EQ(errors, 0);
	CalvurDialogues.Clear();
}

TEST_F(SerializerValueTest, TextureIds)
{
	// Init empties the registry, so the two added textures get the ids the expected texts use.
	TexMan.Init();
	FTextureID wall = TexMan.AddTexture(new FTestTexture("STARTAN", TEXUSE_Wall));
	FTextureID flat = TexMan.AddTexture(new FTestTexture("FLOOR\xE9", TEXUSE_Flat));
	// The invalid id -1 is written as null, while the null texture 0 is written as the number 0.
	RoundTrip("invalid", FTextureID(-1), wall, "null");
	RoundTrip("null texture", FTextureID(0), wall, "0");
	// A registered texture is written as a two-element array of its name and a number; the name is
	// encoded as UTF-8 like other texts.
	RoundTrip("wall", wall, flat, "[\"STARTAN\",1]");
	RoundTrip("8-bit name", flat, wall, "[\"FLOOR\xC3\xA9\",2]");
	// An id past the registry saves as no texture.
	EXPECT_EQ(WriteValue(FTextureID(1000), static_cast<FTextureID *>(nullptr), false), "{\"v\":0}");

	int errors = 0;
	FTextureID value = wall;
	// An unknown name prints a plain message without the escape prefix, yields
	// TexMan.DefaultTexture and counts no error.
	EXPECT_EQ(ReadValue(std::string("{\"v\":[\"NOSUCH\",1]}"), value, errors), "Unknown texture: \"NOSUCH\"\n");
	EXPECT_EQ(value, TexMan.DefaultTexture);
	EXPECT_EQ(errors, 0);
	// A texture of the name but another use type stands in.
	value.SetInvalid();
	ReadValue(std::string("{\"v\":[\"STARTAN\",2]}"), value, errors);
	EXPECT_EQ(value, wall);
	struct Case
	{
		const char *json;
	} wrong[] = {{"[\"STARTAN\"]"}, {"[]"}, {"[1,1]"}, {"[\"STARTAN\",\"1\"]"}, {"5"}, {"\"STARTAN\""}};
	// Each malformed form (wrong length, wrong element types, a bare number or a bare name) gives
	// index 0 with one error.
	for (const Case &c : wrong)
	{
		SCOPED_TRACE(c.json);
		value = wall;
		EXPECT_EQ(ReadValue(std::string("{\"v\":") + c.json + "}", value, errors),
		    "\034Gobject does not represent a texture for 'v'\n");
		EXPECT_EQ(value.GetIndex(), 0);
		EXPECT_EQ(errors, 1);
	}
	// A second Init leaves no test textures for later tests.
	TexMan.Init();
}

TEST_F(SerializerValueTest, Colormaps)
{
	// The array holds the two colours as integers and then 12: 0xff0000 is 16711680 and 0x102030
	// is 1056816.
	FDynamicColormap *red = GetSpecialLights(MakePalEntry(0xff0000), MakePalEntry(0x102030), 12);
	FDynamicColormap *normal = &NormalLight;
	RoundTrip("colormap", red, normal, "[16711680,1056816,12]");
	// Equal components count as equal, whichever object holds them.
	FDynamicColormap copy = *red;
	FDynamicColormap *copyptr = &copy;
	EXPECT_EQ(WriteValue(red, &copyptr, false), "{}");

	// Every malformed form, null included, falls back to NormalLight and prints the message but
	// counts no error.
	struct Case
	{
		const char *json;
	} wrong[] = {{"[1,2]"}, {"[1,2,-3]"}, {"[1,\"2\",3]"}, {"7"}, {"null"}};
	for (const Case &c : wrong)
	{
		SCOPED_TRACE(c.json);
		FDynamicColormap *value = red;
		int errors = 0;
		EXPECT_EQ(ReadValue(std::string("{\"v\":") + c.json + "}", value, errors),
		    "\034Gobject does not represent a colormap for 'v'\n");
		EXPECT_EQ(value, &NormalLight);
		EXPECT_EQ(errors, 0);
	}
}

TEST_F(SerializerValueTest, NumericValuesKeepTheirKind)
{
	// A default-constructed NumericValue is the "none" kind and is written as null.
	NumericValue s, u, f, none;
	s.type = NumericValue::NM_signed;
	s.signedval = -5;
	u.type = NumericValue::NM_unsigned;
	u.unsignedval = 18446744073709551615ull;
	f.type = NumericValue::NM_float;
	f.floatval = 2.5;
	RoundTrip("signed", s, u, "-5");
	RoundTrip("unsigned", u, s, "18446744073709551615");
	RoundTrip("float", f, s, "2.5");
	RoundTrip("none", none, s, "null");

	struct Case
	{
		const char *json;
		int type;
	} cases[] = {{"5", NumericValue::NM_unsigned}, {"-5", NumericValue::NM_signed}, {"5.0", NumericValue::NM_float},
	    {"\"5\"", NumericValue::NM_invalid}, {"true", NumericValue::NM_invalid}};
	// The kind read back follows the text: a non-negative integer becomes unsigned, a negative one
	// signed, a number with a fraction float, and anything else invalid, with no message or error.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.json);
		NumericValue value = s;
		int errors = 0;
		EXPECT_EQ(ReadValue(std::string("{\"v\":") + c.json + "}", value, errors), "");
		EXPECT_EQ(value.type, c.type);
		EXPECT_EQ(errors, 0);
	}
	// The one value an absent key resets.
	NumericValue value = s;
	int errors = 0;
	ReadValue(std::string("{}"), value, errors);
	// Both the kind and the stored number are cleared.
	EXPECT_EQ(value.type, NumericValue::NM_invalid);
	EXPECT_EQ(value.signedval, 0);
}

TEST_F(SerializerValueTest, LevelElementsAndPlayersByIndex)
{
	// Level elements are written as their index into the matching level array; null sectors are
	// written as -1 rather than null.
	level.sectors.Resize(3);
	level.sides.Resize(2);
	level.vertexes.Resize(4);
	level.lines.Resize(2);
	FPolyObj polys[2];
	// polyobjs points at this local array, so it must be reset before the test returns.
	polyobjs = polys;
	po_NumPolyobjs = 2;

	sector_t *sector = &level.sectors[2], *nosector = nullptr;
	RoundTrip("sector", sector, nosector, "2");
	RoundTrip("no sector", nosector, sector, "-1");
	side_t *side = &level.sides[1], *noside = nullptr;
	RoundTrip("side", side, noside, "1");
	vertex_t *vertex = &level.vertexes[3], *novertex = nullptr;
	RoundTrip("vertex", vertex, novertex, "3");
	line_t *line = &level.lines[0], *noline = nullptr;
	RoundTrip("line", line, noline, "0");
	const sector_t *csector = &level.sectors[1], *cnone = nullptr;
	RoundTrip("read-only sector", csector, cnone, "1");
	FPolyObj *poly = &polys[1], *nopoly = nullptr;
	RoundTrip("polyobject", poly, nopoly, "1");
	// Player references are indices into players; index 8 is refused below.
	player_t *player = &players[7], *noplayer = nullptr;
	RoundTrip("player", player, noplayer, "7");

	int errors = 0;
	sector = &level.sectors[0];
	// 3 is one past the three sectors: null, a message and one error.
	EXPECT_EQ(ReadValue(std::string("{\"v\":3}"), sector, errors), "\034GInvalid object reference for 'v'\n");
	EXPECT_EQ(sector, nullptr);
	EXPECT_EQ(errors, 1);
	player = &players[0];
	ReadValue(std::string("{\"v\":8}"), player, errors);
	EXPECT_EQ(player, nullptr);
	EXPECT_EQ(errors, 1);
	poly = &polys[0];
	ReadValue(std::string("{\"v\":2}"), poly, errors);
	EXPECT_EQ(poly, nullptr);
	EXPECT_EQ(errors, 1);
	sector = &level.sectors[0];
	// Text where an index is expected leaves the pointer unchanged, unlike the out-of-range
	// indices above.
	EXPECT_EQ(ReadValue(std::string("{\"v\":\"1\"}"), sector, errors), "\034Ginteger type expected for 'v'\n");
	EXPECT_EQ(sector, &level.sectors[0]);
	EXPECT_EQ(errors, 1);

	// Puts back the empty state, so no later test sees the local polyobjects or the resized
	// arrays.
	polyobjs = nullptr;
	po_NumPolyobjs = 0;
	level.sectors.Clear();
	level.sides.Clear();
	level.vertexes.Clear();
	level.lines.Clear();
}

TEST_F(SerializerValueTest, StatesByOwnerAndIndex)
{
	// The weapon class is given a local state array, so states[2] is written as its owner's name
	// and its index.
	auto *weapon = static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon));
	FState states[3];
	weapon->StateArray = states;
	weapon->StateCount = 3;

	FState *state = &states[2], *none = nullptr;
	RoundTrip("state", state, none, "[\"Weapon\",2]");
	RoundTrip("no state", none, state, "null");
	FState orphan;
	FState *orphanptr = &orphan;
	// A state in no class's array cannot be named and is written as null.
	EXPECT_EQ(WriteValue(orphanptr, static_cast<FState **>(nullptr), false), "{\"v\":null}");

	int errors = 0;
	state = &states[0];
	// An index past StateCount prints a message with a different letter after \034, sets null and
	// counts no error.
	EXPECT_EQ(ReadValue(std::string("{\"v\":[\"Weapon\",3]}"), state, errors),
	    "\034IInvalid state 'Weapon+3' for 'v'\n");
	EXPECT_EQ(state, nullptr);
	EXPECT_EQ(errors, 0);
	state = &states[0];
	EXPECT_EQ(ReadValue(std::string("{\"v\":[\"Thinker\",0]}"), state, errors),
	    "\034IInvalid state 'Thinker+0' for 'v'\n");
	EXPECT_EQ(state, nullptr);
	state = &states[0];
	// A missing index is malformed data: another message, null, and one error.
	EXPECT_EQ(ReadValue(std::string("{\"v\":[\"Weapon\"]}"), state, errors),
	    "\034Gdata does not represent a state for 'v'\n");
	EXPECT_EQ(state, nullptr);
	EXPECT_EQ(errors, 1);

	// The class must not keep pointing at the local array after the test.
	weapon->StateArray = nullptr;
	weapon->StateCount = 0;
}

TEST_F(SerializerValueTest, StateSuccessFlag)
{
	// The extra bool tells whether the key held a state form: null and arrays are handled (a
	// malformed array also counts an error), while a number or text is not handled and leaves the
	// pointer alone.
	struct Case
	{
		const char *json;
		bool handled;
		int errors;
	} cases[] = {{"null", true, 0}, {"[\"Weapon\",0]", true, 0}, {"[1,2]", true, 1}, {"5", false, 0},
	    {"\"text\"", false, 0}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.json);
		std::string text = std::string("{\"v\":") + c.json + "}";
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
		FPrintCapture capture;
		FState kept;
		FState *state = &kept;
		// Starts at the opposite of the expected flag, so the check shows the call set it.
		bool handled = !c.handled;
		Serialize(arc, "v", state, static_cast<FState **>(nullptr), &handled);
		EXPECT_EQ(handled, c.handled);
		EXPECT_EQ(arc.ErrorCount, c.errors);
		if (!c.handled)
		{
			EXPECT_EQ(state, &kept);
		}
		arc.ErrorCount = 0;
	}

	// Writing: set when written, not when the default rule skips it.
	FSerializer arc;
	// When writing, the flag records whether anything was written.
	arc.OpenWriter(false);
	FState *state = nullptr;
	bool written = false;
	// null equals the default null, so nothing is written and the flag stays false.
	Serialize(arc, "skipped", state, &state, &written);
	EXPECT_FALSE(written);
	Serialize(arc, "written", state, static_cast<FState **>(nullptr), &written);
	EXPECT_TRUE(written);
}

//===========================================================================
// Object references
//===========================================================================

TEST_F(SerializerValueTest, DeadAndTransientObjectsAreWrittenAsNothing)
{
	// Destroyed and transient objects are written as nothing: in an object their keys are left out
	// like null, and in an array they become null.
	auto *dead = new DSerialNode;
	dead->Destroy();
	auto *transient = new DSerialNode;
	transient->ObjFlags |= ObjTransient;
	auto *live = new DSerialNode;
	std::string text = WriteDocument([&](FSerializer &arc) {
		// WP_NOCHANGE is written as -1, and the one live object as index 0 into the object table
		// appended under "objects".
		DObject *refs[] = {nullptr, dead, transient, live, reinterpret_cast<DObject *>(WP_NOCHANGE)};
		const char *keys[] = {"null", "dead", "transient", "live", "nochange"};
		for (int i = 0; i < 5; i++)
			Serialize(arc, keys[i], refs[i], static_cast<DObject **>(nullptr));
		arc.BeginArray("list");
		for (DObject *&ref : refs)
			Serialize(arc, nullptr, ref, static_cast<DObject **>(nullptr));
		arc.EndArray();
	});
	// The object table entry holds the class name and the node's own fields; its null link does
	// not appear, its empty name does.
	EXPECT_EQ(text, "{\"live\":0,\"nochange\":-1,\"list\":[null,null,null,0,-1],"
	                "\"objects\":[{\"classtype\":\"SerialNode\",\"name\":\"\"}]}");
}

TEST_F(SerializerValueTest, ReferencesReadBack)
{
	// The object table comes first, and "big" and "minus" are numbers outside it.
	const char text[] = "{\"objects\":[{\"classtype\":\"SerialNode\"},{\"classtype\":\"SerialThinker\"}],"
	                    "\"node\":0,\"thinker\":1,\"null\":null,\"marker\":-1,\"text\":\"0\",\"big\":5,"
	                    "\"huge\":9999999999,\"minus\":-2}";
	struct Case
	{
		const char *key;
		bool withFlag;
		bool flag;      // the success flag afterwards
		int result;     // -2 unchanged, -1 null, 0 and 1 the objects, 2 the marker
		int errors;
	} cases[] = {
		{"node", false, true, 0, 0},
		{"node", true, true, 0, 0},
		{"thinker", true, true, 1, 0},
		{"null", true, true, -1, 0},
		{"marker", true, true, 2, 0},
		{"absent", true, false, -2, 0},
		{"absent", false, true, -1, 0},
		{"text", true, false, -2, 0},
		{"text", false, true, -1, 0},
		{"big", true, false, -1, 1},
		{"huge", true, false, -1, 1},
		{"minus", false, true, -1, 1},
	};
	// The placeholder stands for "unchanged": a read that leaves the target alone keeps it.
	auto *placeholder = new DSerialNode;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.key) + (c.withFlag ? " with flag" : ""));
		FSerializer arc;
		OpenDocument(arc, text);
		// Reading "node" and "thinker" first gets the objects the reader created from the table,
		// to compare against.
		DObject *table[2] = {};
		Serialize(arc, "node", table[0], static_cast<DObject **>(nullptr));
		Serialize(arc, "thinker", table[1], static_cast<DObject **>(nullptr));
		FPrintCapture capture;
		DObject *value = placeholder;
		// The flag starts at the opposite of the expected value, so every case shows it was set.
		bool flag = !c.flag;
		Serialize(arc, c.key, value, static_cast<DObject **>(nullptr), c.withFlag ? &flag : nullptr);
		// Without a flag an absent key or text reads as null silently; with a flag the target is
		// left unchanged and the flag is false.
		DObject *expected = c.result == -2   ? placeholder
		                    : c.result == -1 ? nullptr
		                    : c.result == 2  ? reinterpret_cast<DObject *>(WP_NOCHANGE)
		                                     : table[c.result];
		EXPECT_EQ(value, expected);
		if (c.withFlag)
		{
			EXPECT_EQ(flag, c.flag);
		}
		EXPECT_EQ(arc.ErrorCount, c.errors);
		// Only bad numbers print, each naming its key.
		EXPECT_EQ(capture.Text(), c.errors ? std::string("\034GInvalid object reference for '") + c.key + "'\n" : "");
		arc.ErrorCount = 0;
	}
}

TEST_F(SerializerValueTest, TypedReferencesTakeOnlyTheirClass)
{
	const char text[] = "{\"objects\":[{\"classtype\":\"SerialNode\"},{\"classtype\":\"SerialThinker\"}],"
	                    "\"node\":0,\"thinker\":1,\"marker\":-1}";
	FSerializer arc;
	OpenDocument(arc, text);
	FPrintCapture capture;
	// A reference reads into a typed pointer only when the object is of that class or a subclass.
	DThinker *thinker = nullptr;
	Serialize(arc, "thinker", thinker, static_cast<DThinker **>(nullptr));
	ASSERT_NE(thinker, nullptr);
	EXPECT_EQ(thinker->GetClass(), RUNTIME_CLASS(DSerialThinker));

	// A node is no thinker: null, flag false, and one error.
	DThinker *wrong = thinker;
	bool flag = true;
	Serialize(arc, "node", wrong, static_cast<DThinker **>(nullptr), &flag);
	EXPECT_EQ(wrong, nullptr);
	EXPECT_FALSE(flag);

	// The thinker is refused by the node-typed pointer, which then accepts the node.
	TGCPtr<DSerialNode> held;
	Serialize(arc, "thinker", held, static_cast<TGCPtr<DSerialNode> *>(nullptr));
	EXPECT_EQ(held.Get(), nullptr);
	Serialize(arc, "node", held, static_cast<TGCPtr<DSerialNode> *>(nullptr));
	EXPECT_NE(held.Get(), nullptr);

	// The no-change marker is a class descriptor: only a weapon reference
	// (whose holders test for it) takes it. A thinker or actor reference
	// would use it as one of theirs.
	AWeapon *pending = nullptr;
	Serialize(arc, "marker", pending, static_cast<AWeapon **>(nullptr));
	EXPECT_EQ(pending, WP_NOCHANGE);
	DSerialNode *notweapon = nullptr;
	Serialize(arc, "marker", notweapon, static_cast<DSerialNode **>(nullptr));
	EXPECT_EQ(notweapon, nullptr);
	AActor *actor = nullptr;
	Serialize(arc, "marker", actor, static_cast<AActor **>(nullptr));
	EXPECT_EQ(actor, nullptr);
	DThinker *ancestor = nullptr;
	Serialize(arc, "marker", ancestor, static_cast<DThinker **>(nullptr));
	EXPECT_EQ(ancestor, nullptr);

	// Five errors: the node and thinker refused above and the three marker reads other than the
	// weapon's.
	EXPECT_EQ(arc.ErrorCount, 5);
	EXPECT_EQ(capture.Text(), "\034GInvalid object reference for 'node'\n"
	                          "\034GInvalid object reference for 'thinker'\n"
	                          "\034GInvalid object reference for 'marker'\n"
	                          "\034GInvalid object reference for 'marker'\n"
	                          "\034GInvalid object reference for 'marker'\n");
	arc.ErrorCount = 0;
}

//===========================================================================
// Special forms
//===========================================================================

TEST_F(SerializerValueTest, ScriptNumbersAreNamesWhenNegative)
{
	// A negative script number is the negated index of a name and is written as that name; one
	// with no such name stays a number.
	int nameIndex = FName("SomeScript").GetIndex();
	std::string text = WriteDocument([&](FSerializer &arc) {
		int positive = 12, negative = -nameIndex, bogus = -2000000000;
		arc.ScriptNum("positive", positive);
		arc.ScriptNum("negative", negative);
		arc.ScriptNum("bogus", bogus); // no such name: kept as a number
	});
	EXPECT_EQ(text, "{\"positive\":12,\"negative\":\"SomeScript\",\"bogus\":-2000000000}");

	// Reading accepts an integer or a name; 1.5 is refused with one error and leaves the value,
	// and an absent key leaves it too.
	const char doc[] = "{\"n\":7,\"s\":\"SomeScript\",\"bad\":1.5}";
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(doc, strlen(doc)));
	int n = 0, s = 0, bad = 3, absent = 4;
	FPrintCapture capture;
	arc.ScriptNum("n", n);
	arc.ScriptNum("s", s);
	arc.ScriptNum("bad", bad);
	arc.ScriptNum("absent", absent);
	EXPECT_EQ(n, 7);
	// A name comes back as its negated name index.
	EXPECT_EQ(s, -nameIndex);
	EXPECT_EQ(bad, 3);
	EXPECT_EQ(absent, 4);
	EXPECT_EQ(capture.Text(), "\034GInteger expected for 'bad'\n");
	EXPECT_EQ(arc.ErrorCount, 1);
	arc.ErrorCount = 0;
}

TEST_F(SerializerValueTest, TerrainsByName)
{
	// Terrains are written by name and read back by index into Terrains.
	Terrains.Clear();
	Terrains.Reserve(2);
	Terrains[0].TerrainName = "Water";
	Terrains[1].TerrainName = "Lava";
	std::string text = WriteDocument([](FSerializer &arc) {
		int lava = 1, water = 0, def = 0;
		arc.Terrain("lava", lava, &def);
		arc.Terrain("water", water, &def); // equal to the default
		arc.BeginArray("list");
		arc.Terrain(nullptr, water, &def); // skipped inside arrays too
		arc.Terrain(nullptr, lava);
		arc.EndArray();
	});
	// water equals its default and is skipped both in the object and in the array.
	EXPECT_EQ(text, "{\"lava\":\"Lava\",\"list\":[\"Lava\"]}");

	const char doc[] = "{\"a\":\"lava\",\"b\":\"Mud\"}";
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(doc, strlen(doc)));
	int a = 0, b = 0, absent = 1;
	// The lookup ignores case; an unknown name gives -1 and an absent key leaves the value.
	arc.Terrain("a", a);
	arc.Terrain("b", b);
	arc.Terrain("absent", absent);
	EXPECT_EQ(a, 1);
	EXPECT_EQ(b, -1);
	EXPECT_EQ(absent, 1);
	Terrains.Clear();
}

TEST_F(SerializerValueTest, SpritesByName)
{
	// "TROO" appears at 0 and 2, and "MODS" at 3, past the three standard sprites.
	sprites.Clear();
	for (const char *name : {"TROO", "PLAY", "TROO", "MODS"})
	{
		spritedef_t def = {};
		memcpy(def.name, name, 4);
		sprites.Push(def);
	}
	// Only the first three entries are searched when reading; writing still names "MODS".
	NumStdSprites = 3;
	std::string text = WriteDocument([](FSerializer &arc) {
		int play = 1, def = 1, mods = 3;
		arc.Sprite("play", play, nullptr);
		// Equal to its default, so not written.
		arc.Sprite("skipped", play, &def);
		arc.Sprite("mods", mods, nullptr);
	});
	EXPECT_EQ(text, "{\"play\":\"PLAY\",\"mods\":\"MODS\"}");

	struct Case
	{
		const char *json;
		int result;
	} cases[] = {
		{"\"PLAY\"", 1},
		{"\"TROO\"", 2},     // searched from the last standard sprite down
		{"\"PLAYER\"", 1},   // the first four bytes count
		{"\"MODS\"", 9},     // not a standard sprite
		{"\"PLA\"", 9},      // too short to match anything
		{"\"play\"", 9},     // bytes, not letters
		{"5", 9},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.json);
		std::string doc = std::string("{\"s\":") + c.json + "}";
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(doc.data(), doc.size()));
		// 9 marks the value left unchanged.
		int sprite = 9;
		arc.Sprite("s", sprite, nullptr);
		EXPECT_EQ(sprite, c.result);
		EXPECT_EQ(arc.ErrorCount, 0);
	}
	sprites.Clear();
	NumStdSprites = 0;
}

TEST_F(SerializerValueTest, SpecialArguments)
{
	// The first argument holds a negated name index, written as the name for some specials and as
	// a number for others.
	int nameIndex = FName("ScriptFive").GetIndex();
	std::string text = WriteDocument([&](FSerializer &arc) {
		int script[5] = {-nameIndex, 1, 2, 3, 4};
		int plain[5] = {-nameIndex, 1, 2, 3, 4};
		int zero[5] = {};
		int defaults[5] = {};
		// With 80 and 226 the first argument is written as the script name; with 79 it stays a
		// number.
		arc.Args("script", script, nullptr, 80);
		arc.Args("acs226", script, nullptr, 226);
		arc.Args("plain", plain, nullptr, 79);
		// All five equal the defaults, so "zero" does not appear.
		arc.Args("zero", zero, defaults, 80);
	});
	std::string name = "\"ScriptFive\"";
	std::string number = std::to_string(-nameIndex);
	EXPECT_EQ(text, "{\"script\":[" + name + ",1,2,3,4],\"acs226\":[" + name + ",1,2,3,4],\"plain\":[" + number +
	                    ",1,2,3,4]}");

	// Reading fills from the start: fewer elements keep the rest, extra ones are ignored, a bad
	// element prints with its index and keeps its value, and a non-array changes nothing.
	struct Case
	{
		const char *json;
		int expected[5];
		const char *printed;
	} cases[] = {
		{"[\"ScriptFive\",1,2,3,4]", {-nameIndex, 1, 2, 3, 4}, ""},
		{"[7,8]", {7, 8, 30, 40, 50}, ""},
		{"[]", {10, 20, 30, 40, 50}, ""},
		{"[1,2,3,4,5,6,7]", {1, 2, 3, 4, 5}, ""},
		{"[1,\"x\",3]", {1, 20, 3, 40, 50}, "\034GInteger expected for 'args[1]'\n"},
		{"[1.5]", {10, 20, 30, 40, 50}, "\034GInteger expected for 'args[0]'\n"},
		{"5", {10, 20, 30, 40, 50}, "\034Garray expected for 'args'\n"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.json);
		std::string doc = std::string("{\"args\":") + c.json + "}";
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(doc.data(), doc.size()));
		// Each case starts from the same five distinct values, so every kept element is visible.
		int args[5] = {10, 20, 30, 40, 50};
		FPrintCapture capture;
		arc.Args("args", args, nullptr, 80);
		EXPECT_EQ(std::vector<int>(args, args + 5), std::vector<int>(c.expected, c.expected + 5));
		EXPECT_EQ(capture.Text(), c.printed);
		EXPECT_EQ(arc.ErrorCount, *c.printed ? 1 : 0);
		arc.ErrorCount = 0;
	}
}

//===========================================================================
// Vectors, angles and arrays
//===========================================================================

TEST_F(SerializerValueTest, VectorsAndAngles)
{
	// Vectors are written as arrays of doubles and the angle as degrees.
	RoundTrip("vector2", DVector2(1.5, -2), DVector2(0, 0), "[1.5,-2.0]");
	RoundTrip("vector3", DVector3(1, 2, 3.25), DVector3(0, 0, 0), "[1.0,2.0,3.25]");
	// DAngle is compared by its Degrees field.
	RoundTrip("angle", DAngle(90), DAngle(0), "90.0",
	    [](const DAngle &a, const DAngle &b) { return a.Degrees == b.Degrees; });
	// One component different is enough to write all.
	DVector3 partial(1, 2, 0);
	DVector3 pos(1, 2, 3);
	EXPECT_EQ(WriteValue(pos, &partial, false), "{\"v\":[1.0,2.0,3.0]}");

	int errors = 0;
	DVector3 short3(7, 8, 9);
	// A short array leaves the trailing components, a long one has its extras ignored, and neither
	// counts an error.
	ReadValue(std::string("{\"v\":[1.0,2.0]}"), short3, errors);
	EXPECT_EQ(short3, DVector3(1, 2, 9));
	DVector2 short2(7, 8);
	ReadValue(std::string("{\"v\":[1.0]}"), short2, errors);
	EXPECT_EQ(short2, DVector2(1, 8));
	DVector2 longer(7, 8);
	ReadValue(std::string("{\"v\":[1.0,2.0,3.0]}"), longer, errors);
	EXPECT_EQ(longer, DVector2(1, 2));
	EXPECT_EQ(errors, 0);
}

TEST_F(SerializerValueTest, FixedArrays)
{
	// A fixed array is compared whole with its default: equal means skipped in an object but still
	// written in an array.
	int values[3] = {1, 2, 3};
	int same[3] = {1, 2, 3};
	int other[3] = {1, 2, 4};
	std::string text = WriteDocument([&](FSerializer &arc) {
		Serialize(arc, "same", values, &same);
		Serialize(arc, "other", values, &other);
		Serialize(arc, "nodef", values, static_cast<int(*)[3]>(nullptr));
		arc.BeginArray("inarray");
		Serialize(arc, nullptr, values, &same);
		arc.EndArray();
	});
	EXPECT_EQ(text, "{\"other\":[1,2,3],\"nodef\":[1,2,3],\"inarray\":[[1,2,3]]}");

	// A short array overwrites only the front; a long one fills all three and ignores the rest; an
	// empty or absent one leaves the values.
	const char doc[] = "{\"short\":[7],\"long\":[4,5,6,7],\"empty\":[]}";
	FSerializer arc;
	OpenDocument(arc, doc);
	int shortv[3] = {1, 2, 3}, longv[3] = {1, 2, 3}, emptyv[3] = {1, 2, 3}, absentv[3] = {1, 2, 3};
	Serialize(arc, "short", shortv, static_cast<int(*)[3]>(nullptr));
	Serialize(arc, "long", longv, static_cast<int(*)[3]>(nullptr));
	Serialize(arc, "empty", emptyv, static_cast<int(*)[3]>(nullptr));
	Serialize(arc, "absent", absentv, static_cast<int(*)[3]>(nullptr));
	EXPECT_EQ(std::vector<int>(shortv, shortv + 3), (std::vector<int>{7, 2, 3}));
	EXPECT_EQ(std::vector<int>(longv, longv + 3), (std::vector<int>{4, 5, 6}));
	EXPECT_EQ(std::vector<int>(emptyv, emptyv + 3), (std::vector<int>{1, 2, 3}));
	EXPECT_EQ(std::vector<int>(absentv, absentv + 3), (std::vector<int>{1, 2, 3}));
	EXPECT_EQ(arc.ErrorCount, 0);

	// Up to three object references, as interpolations keep them.
	auto *node = new DSerialNode;
	text = WriteDocument([&](FSerializer &arc2) {
		// The same object twice gets the same index 0 and one table entry; null stays null.
		DObject *refs[3] = {node, nullptr, node};
		Serialize(arc2, "refs", refs, static_cast<DObject *(*)[3]>(nullptr));
	});
	EXPECT_EQ(text, "{\"refs\":[0,null,0],\"objects\":[{\"classtype\":\"SerialNode\",\"name\":\"\"}]}");
}

TEST_F(SerializerValueTest, GrowableArrays)
{
	// An empty growable array is left out in an object but written as [] in an array.
	TArray<FString> names;
	names.Push("one");
	names.Push("tw\xF6");
	TArray<FString> empty;
	std::string text = WriteDocument([&](FSerializer &arc) {
		Serialize(arc, "names", names, static_cast<TArray<FString> *>(nullptr));
		Serialize(arc, "empty", empty, static_cast<TArray<FString> *>(nullptr));
		arc.BeginArray("nested");
		Serialize(arc, nullptr, empty, static_cast<TArray<FString> *>(nullptr));
		arc.EndArray();
	});
	// "empty" is missing while "nested" holds [[]].
	EXPECT_EQ(text, "{\"names\":[\"one\",\"tw\xC3\xB6\"],\"nested\":[[]]}");

	FSerializer arc;
	OpenDocument(arc, text);
	TArray<FString> back, absent;
	back.Push("old");
	back.Push("old");
	back.Push("old");
	absent.Push("old");
	// Reading resizes to the document's count: three old entries become two.
	Serialize(arc, "names", back, static_cast<TArray<FString> *>(nullptr));
	// Unlike a fixed array, an absent growable array is emptied.
	Serialize(arc, "absent", absent, static_cast<TArray<FString> *>(nullptr));
	ASSERT_EQ(back.Size(), 2u);
	EXPECT_EQ(back[0], "one");
	EXPECT_EQ(back[1], "tw\xF6");
	EXPECT_EQ(absent.Size(), 0u);
}

} // namespace
