// Saving and reading values through their type descriptors: what each kind
// writes, what it accepts back and what it reports.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "actors/sprites.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "serializer_testing.h"
#include "sound/s_sound.h"
#include "support/developer_level.h"

namespace
{

// Suffix source shared by every test here; each use increments it, so names built from it differ
// within one run.
int Counter;

// Appends the next Counter value to stem, so "SavedStruct" becomes "SavedStruct0" and later
// "SavedStruct1", keeping each test's type name apart from any registered earlier.
FName TypesSerializeFresh(const char *stem)
{
	return FName((std::string(stem) + std::to_string(Counter++)).c_str());
}

class TypeSerializeTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		// The built-in type descriptors are built once and reused by later tests; a null
		// TypeSInt32 marks that they do not exist yet.
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
	}
};

// The document a type writes for the value at addr under the key "v".
std::string WriteTyped(const PType *type, const void *addr)
{
	return WriteDocument([&](FSerializer &arc) { type->WriteValue(arc, "v", addr); });
}

// Reads "v" of the document into addr; the result, what was printed and the
// error count come back.
struct ReadOutcome
{
	bool result;
	std::string printed;
	// Copied from the serializer after the read, which is then reset to zero.
	int errors;
};

ReadOutcome ReadTyped(const PType *type, const std::string &text, void *addr)
{
	FSerializer arc;
	EXPECT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
	// Prepares the document's objects before ReadValue runs, which the object pointer test needs
	// to get a DTestNode back.
	arc.ReadObjects(false);
	// Capture starts just before ReadValue, so printed holds only what the read itself reports.
	FPrintCapture capture;
	ReadOutcome out;
	out.result = type->ReadValue(arc, "v", addr);
	out.printed = capture.Text();
	out.errors = arc.ErrorCount;
	arc.ErrorCount = 0;
	return out;
}

std::string Doc(const std::string &json)
{
	// Wraps a JSON value as the one-key document WriteTyped produces, so Doc("5") is {"v":5}.
	return "{\"v\":" + json + "}";
}

//===========================================================================
// Integers
//===========================================================================

TEST_F(TypeSerializeTest, IntegersAreWrittenWidenedBySign)
{
	// The second argument picks unsigned, as the expected texts show; both types are soft-rooted
	// so the collector keeps them until the end of the test.
	PInt *sint64 = new PInt(8, false);
	PInt *uint64 = new PInt(8, true);
	GC::AddSoftRoot(sint64);
	GC::AddSoftRoot(uint64);
	// bits is a raw pattern and only the type's Size low bytes reach the value, so 0xFFFFFFFF
	// writes as -1 when signed and 4294967295 when unsigned.
	struct Case
	{
		const char *name;
		PType *type;
		uint64_t bits;
		const char *json;
	} cases[] = {
		{"signed 32, -1", TypeSInt32, 0xFFFFFFFFu, "-1"},
		{"unsigned 32, all ones", TypeUInt32, 0xFFFFFFFFu, "4294967295"},
		{"signed 8", TypeSInt8, 0x80, "-128"},
		{"unsigned 8", TypeUInt8, 0xFF, "255"},
		{"signed 16", TypeSInt16, 0xFFFE, "-2"},
		{"unsigned 16", TypeUInt16, 0xFFFF, "65535"},
		{"bool", TypeBool, 1, "1"},
		{"colour", TypeColor, 0xFF00FF00u, "4278255360"},
		{"state label", TypeStateLabel, 0xFFFFFFFBu, "-5"},
		{"signed 64", sint64, 0xFFFFFFFFFFFFFFFFull, "-1"},
		{"unsigned 64", uint64, 0xFFFFFFFFFFFFFFFFull, "18446744073709551615"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		uint8_t value[8] = {};
		// Bytes of value past Size stay zero.
		memcpy(value, &c.bits, c.type->Size);
		std::string text = WriteTyped(c.type, value);
		EXPECT_EQ(text, Doc(c.json));

		// Back bit for bit, and nothing beyond the value's size is touched.
		uint8_t back[12];
		// The 0xAA fill beyond Size exposes a read that writes wider than its type.
		memset(back, 0xAA, sizeof(back));
		ReadOutcome out = ReadTyped(c.type, text, back);
		EXPECT_TRUE(out.result);
		EXPECT_EQ(memcmp(back, value, c.type->Size), 0);
		for (size_t i = c.type->Size; i < sizeof(back); i++)
			EXPECT_EQ(back[i], 0xAA) << i;
	}
	// Dropping the soft roots lets the two types be collected after the test.
	GC::DelSoftRoot(sint64);
	GC::DelSoftRoot(uint64);
}

TEST_F(TypeSerializeTest, IntegersReadTheLowBytesOfAnyNumber)
{
	PInt *sint64 = new PInt(8, false);
	GC::AddSoftRoot(sint64);
	// A read converts the number, then keeps only the type's Size bytes: 5000000000 minus 2^32
	// leaves 705032704, which is 0x2A05F200; 511 as a byte keeps 0xFF; 3.7 and -3.7 truncate
	// toward zero to 3 and -3. Texts and null return false without writing.
	struct Case
	{
		const char *name;
		PType *type;
		const char *json;
		bool result;
		uint64_t bits; // the value after the read, starting from 0x1111...
	} cases[] = {
		{"float truncated", TypeSInt32, "3.7", true, 3},
		{"negative float truncated", TypeSInt32, "-3.7", true, 0xFFFFFFFDu},
		{"wider than the member", TypeSInt32, "5000000000", true, 0x2A05F200u},
		{"byte keeps the low byte", TypeUInt8, "511", true, 0xFF},
		{"NaN", sint64, "NaN", true, 0x8000000000000000ull},
		{"out of range", sint64, "1e300", true, 0x8000000000000000ull},
		{"NaN into 4 bytes", TypeSInt32, "NaN", true, 0},
		{"text", TypeSInt32, "\"12\"", false, 0x11111111u},
		{"null", TypeSInt32, "null", false, 0x11111111u},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Starts from a 0x11 pattern so every byte the read leaves alone is visible.
		uint64_t value = 0x1111111111111111ull;
		ReadOutcome out = ReadTyped(c.type, Doc(c.json), &value);
		EXPECT_EQ(out.result, c.result);
		uint64_t expected = 0x1111111111111111ull;
		// The case's low Size bytes over the same fill, so bytes past the type's size must still
		// read 0x11.
		memcpy(&expected, &c.bits, c.type->Size);
		EXPECT_EQ(value, expected);
	}

	// An absent key returns false and does not write.
	int32_t untouched = 42;
	EXPECT_FALSE(ReadTyped(TypeSInt32, "{}", &untouched).result);
	EXPECT_EQ(untouched, 42);
	GC::DelSoftRoot(sint64);
}

//===========================================================================
// Floating-point numbers and texts
//===========================================================================

TEST_F(TypeSerializeTest, FloatsByTheirSize)
{
	double d = 0.1;
	// Each type writes from its own width: a double for TypeFloat64 and a float for TypeFloat32,
	// both in short decimal form.
	EXPECT_EQ(WriteTyped(TypeFloat64, &d), Doc("0.1"));
	float f = 0.5f;
	EXPECT_EQ(WriteTyped(TypeFloat32, &f), Doc("0.5"));

	// Both integral and fractional numbers are accepted; the largest unsigned 64-bit number reads
	// as the nearest double and the nearest float.
	struct Case
	{
		const char *json;
		double asDouble;
		float asFloat;
	} cases[] = {
		{"0.1", 0.1, 0.1f},
		{"3", 3.0, 3.0f},
		{"-7", -7.0, -7.0f},
		{"18446744073709551615", 18446744073709551615.0, 18446744073709551615.0f},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.json);
		// Both start at 9, so a read that wrote nothing fails the comparison.
		double backd = 9;
		float backf = 9;
		EXPECT_TRUE(ReadTyped(TypeFloat64, Doc(c.json), &backd).result);
		EXPECT_TRUE(ReadTyped(TypeFloat32, Doc(c.json), &backf).result);
		EXPECT_EQ(backd, c.asDouble);
		EXPECT_EQ(backf, c.asFloat);
	}
	// A text value and an absent key both return false and leave 2.5 in place.
	double untouched = 2.5;
	EXPECT_FALSE(ReadTyped(TypeFloat64, Doc("\"x\""), &untouched).result);
	EXPECT_FALSE(ReadTyped(TypeFloat64, "{}", &untouched).result);
	EXPECT_EQ(untouched, 2.5);
}

TEST_F(TypeSerializeTest, StringsAndNames)
{
	FString text = "abc";
	EXPECT_EQ(WriteTyped(TypeString, &text), Doc("\"abc\""));
	FString back = "old";
	EXPECT_TRUE(ReadTyped(TypeString, Doc("\"xyz\""), &back).result);
	EXPECT_STREQ(back.GetChars(), "xyz");
	// null and a number are refused, and the string keeps "xyz" from the last good read.
	EXPECT_FALSE(ReadTyped(TypeString, Doc("null"), &back).result);
	EXPECT_FALSE(ReadTyped(TypeString, Doc("5"), &back).result);
	EXPECT_STREQ(back.GetChars(), "xyz");

	// A name value is its index, written out as the name's text.
	int name = FName("SomeSavedName").GetIndex();
	EXPECT_EQ(WriteTyped(TypeName, &name), Doc("\"SomeSavedName\""));
	// A name first met in the file is created.
	const std::string fresh = "NameOnlyInTheSave" + std::to_string(Counter++);
	// The lookup with true must give NAME_None, so the name does not exist until the read below
	// adds it.
	ASSERT_EQ(FName(fresh.c_str(), true), NAME_None);
	int readname = 0;
	EXPECT_TRUE(ReadTyped(TypeName, Doc("\"" + fresh + "\""), &readname).result);
	EXPECT_STREQ(FName(readname).GetChars(), fresh.c_str());
	// null is refused and the index read before stays.
	EXPECT_FALSE(ReadTyped(TypeName, Doc("null"), &readname).result);
	EXPECT_STREQ(FName(readname).GetChars(), fresh.c_str());
}

TEST_F(TypeSerializeTest, SoundsByName)
{
	// Three entries: 0 left unnamed, 1 and 2 named, then hashed so reads can find sounds by name.
	S_sfx.Clear();
	S_sfx.Resize(3);
	S_sfx[1].Name = "weapons/pistol";
	S_sfx[2].Name = "misc/secret";
	S_HashSounds();

	// Sound 0 writes null rather than a name.
	int none = 0;
	EXPECT_EQ(WriteTyped(TypeSound, &none), Doc("null"));
	int pistol = 1;
	EXPECT_EQ(WriteTyped(TypeSound, &pistol), Doc("\"weapons/pistol\""));

	// Names match regardless of case, so MISC/SECRET finds 2; an unknown name still returns true
	// but sets 0; null returns false and keeps 7.
	struct Case
	{
		const char *json;
		bool result;
		int sound;
	} cases[] = {
		{"\"MISC/SECRET\"", true, 2},
		{"\"weapons/pistol\"", true, 1},
		{"\"not/a/sound\"", true, 0},
		{"null", false, 7}, // sound 0 reads back as nothing
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.json);
		int sound = 7;
		EXPECT_EQ(ReadTyped(TypeSound, Doc(c.json), &sound).result, c.result);
		EXPECT_EQ(sound, c.sound);
	}
	// Cleared so later tests see an empty sound table.
	S_sfx.Clear();
}

TEST_F(TypeSerializeTest, SpritesTexturesAndStatesUseTheirOperations)
{
	sprites.Clear();
	// Two sprites with four-character names; NumStdSprites is set to the same count.
	for (const char *name : {"TNT1", "PLAY"})
	{
		spritedef_t def = {};
		memcpy(def.name, name, 4);
		sprites.Push(def);
	}
	NumStdSprites = 2;
	int sprite = 1;
	// A sprite index writes as its four-letter name.
	EXPECT_EQ(WriteTyped(TypeSpriteID, &sprite), Doc("\"PLAY\""));
	int back = 0;
	EXPECT_TRUE(ReadTyped(TypeSpriteID, Doc("\"PLAY\""), &back).result);
	EXPECT_EQ(back, 1);
	// Always true, even when nothing matched.
	EXPECT_TRUE(ReadTyped(TypeSpriteID, "{}", &back).result);
	EXPECT_EQ(back, 1);
	// Reset so later tests see no sprites.
	sprites.Clear();
	NumStdSprites = 0;

	int texture = 0;
	// The texture type also returns true on an absent key.
	EXPECT_TRUE(ReadTyped(TypeTextureID, "{}", &texture).result);

	// A state pointer reports the state operation's own success.
	FState *state = reinterpret_cast<FState *>(&back);
	EXPECT_EQ(WriteTyped(TypeState, &state), Doc("null"));
	// The state type reads null back as nullptr with true, and reports false on an absent key.
	EXPECT_TRUE(ReadTyped(TypeState, Doc("null"), &state).result);
	EXPECT_EQ(state, nullptr);
	EXPECT_FALSE(ReadTyped(TypeState, "{}", &state).result);
}

//===========================================================================
// Pointers
//===========================================================================

TEST_F(TypeSerializeTest, ClassPointersAreClassReferences)
{
	PClass *cls = RUNTIME_CLASS(DTestNode);
	// The pointer type is declared for DObject and holds a DTestNode class, which is written by
	// its name without the D.
	PType *type = NewClassPointer(RUNTIME_CLASS(DObject));
	EXPECT_EQ(WriteTyped(type, &cls), Doc("\"TestNode\""));
	PClass *back = nullptr;
	EXPECT_TRUE(ReadTyped(type, Doc("\"TestNode\""), &back).result);
	EXPECT_EQ(back, cls);
	// Reading a class always reports success, even when nothing is there.
	EXPECT_TRUE(ReadTyped(type, "{}", &back).result);
	EXPECT_EQ(back, cls);
}

TEST_F(TypeSerializeTest, ObjectPointersGoThroughTheObjectTable)
{
	PType *type = NewPointer(RUNTIME_CLASS(DObject));
	auto *node = new DTestNode;
	node->Items.Push(nullptr);
	DObject *ptr = node;
	std::string text = WriteTyped(type, &ptr);
	// The value is written as the number 0 with more content after it in the same document, so the
	// object travels with the write.
	EXPECT_EQ(text.substr(0, 7), "{\"v\":0,");

	DObject *back = nullptr;
	ReadOutcome out = ReadTyped(type, text, &back);
	EXPECT_TRUE(out.result);
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->GetClass(), RUNTIME_CLASS(DTestNode));
	// Reading builds a new DTestNode instead of handing back the saved one.
	EXPECT_NE(back, ptr);

	// Nothing under the key: false, and the pointer stays.
	DObject *kept = node;
	EXPECT_FALSE(ReadTyped(type, "{}", &kept).result);
	EXPECT_EQ(kept, node);

	// A field typed for one class takes no object of another.
	PType *typed = NewPointer(RUNTIME_CLASS(DTestNodeA));
	DObject *wrong = node;
	ReadOutcome refused = ReadTyped(typed, text, &wrong);
	// The class mismatch nulls the pointer, counts one error and prints the message naming key v.
	EXPECT_EQ(wrong, nullptr);
	EXPECT_EQ(refused.errors, 1);
	EXPECT_EQ(refused.printed, "\034GInvalid object reference for 'v'\n");
	// Both the saved and the read object are destroyed and collected so neither lingers into later
	// tests.
	node->Destroy();
	back->Destroy();
	GC::FullGC();
}

struct FHookedThing
{
	int Value;
};

// Records each hook call in order, so the test can check which hook ran with which key.
std::string HookLog;

void SaveThing(FSerializer &ar, const char *key, const void *addr)
{
	// addr points at the pointer member, not the struct, so it is dereferenced once; a null
	// pointer saves -1.
	const FHookedThing *thing = *static_cast<FHookedThing *const *>(addr);
	int value = thing != nullptr ? thing->Value : -1;
	HookLog += std::string("save ") + key + ";";
	// Writes the int under the caller's key, so the output matches that of an int member.
	Serialize(ar, key, value, static_cast<int *>(nullptr));
}

bool LoadThing(FSerializer &, const char *key, void *)
{
	// Reads nothing and returns true; a null key is logged as (null).
	HookLog += std::string("load ") + (key != nullptr ? key : "(null)") + ";";
	return true;
}

TEST_F(TypeSerializeTest, OtherPointersNeedAHook)
{
	// A fresh name keeps this native struct apart from any registered earlier.
	PStruct *target = NewNativeStruct(TypesSerializeFresh("HookedThing"), nullptr);
	PPointer *type = NewPointer(target);
	FHookedThing thing = {12};
	FHookedThing *ptr = &thing;

	// Without hooks: saving is fatal, reading reports nothing read.
	try
	{
		// With no SaveHook the write throws CRecoverableError naming the target type.
		WriteTyped(type, &ptr);
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_EQ(std::string(err.GetMessage()),
		    std::string("Attempt to save pointer to unhandled type ") + target->DescriptiveName());
	}
	EXPECT_FALSE(ReadTyped(type, Doc("12"), &ptr).result);

	type->SaveHook = SaveThing;
	type->LoadHook = LoadThing;
	HookLog.clear();
	// With hooks, the output is whatever SaveThing wrote and the read result is LoadThing's true.
	EXPECT_EQ(WriteTyped(type, &ptr), Doc("12"));
	EXPECT_TRUE(ReadTyped(type, Doc("12"), &ptr).result);
	EXPECT_EQ(HookLog, "save v;load v;");
	// Clearing both hooks leaves the pointer type as it was found.
	type->SaveHook = nullptr;
	type->LoadHook = nullptr;
}

//===========================================================================
// Arrays
//===========================================================================

TEST_F(TypeSerializeTest, FixedArraysKeepTheirSizeInMemory)
{
	PArray *type = NewArray(TypeSInt32, 3);
	int32_t values[3] = {1, 2, 3};
	// A fixed array writes all of its elements as a JSON array.
	EXPECT_EQ(WriteTyped(type, values), Doc("[1,2,3]"));

	// Raises the developer level while the test runs; the oversize message expected in the first
	// case is printed at this level.
	DeveloperLevel level(2);
	// Extra elements on disk are dropped with a message; fewer fill only the front; an empty array
	// returns false; a non-number element is skipped, leaving its 1, while the rest still read; a
	// non-array prints an error and returns false.
	struct Case
	{
		const char *json;
		bool result;
		int32_t after[3];
		const char *printed;
	} cases[] = {
		{"[9,8,7,6,5]", true, {9, 8, 7}, "Array on disk (5) is bigger than in memory (3)\n"},
		{"[4,5]", true, {4, 5, 3}, ""},
		{"[]", false, {1, 2, 3}, ""},
		{"[\"a\",6]", true, {1, 6, 3}, ""},
		{"5", false, {1, 2, 3}, "\034GArray expected for 'v'\n"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.json);
		// A fourth slot of 77 that must never change shows that reads stop at three elements.
		int32_t back[4] = {1, 2, 3, 77};
		ReadOutcome out = ReadTyped(type, Doc(c.json), back);
		EXPECT_EQ(out.result, c.result);
		EXPECT_EQ(std::vector<int32_t>(back, back + 3), std::vector<int32_t>(c.after, c.after + 3));
		EXPECT_EQ(back[3], 77);
		EXPECT_EQ(out.printed, c.printed);
	}
	int32_t untouched[3] = {1, 2, 3};
	// An absent key returns false.
	EXPECT_FALSE(ReadTyped(type, "{}", untouched).result);
}

TEST_F(TypeSerializeTest, DynamicArraysReplaceTheirContents)
{
	PDynArray *strings = NewDynArray(TypeString);
	TArray<FString> list;
	EXPECT_EQ(WriteTyped(strings, &list), "{}"); // not even the key
	list.Push("a");
	list.Push("b");
	EXPECT_EQ(WriteTyped(strings, &list), Doc("[\"a\",\"b\"]"));

	TArray<FString> back;
	for (const char *old : {"x", "y", "z"})
		back.Push(old);
	// The read replaces all three old strings; a null element leaves a default-constructed string.
	EXPECT_TRUE(ReadTyped(strings, Doc("[\"p\",null,\"q\"]"), &back).result);
	ASSERT_EQ(back.Size(), 3u);
	EXPECT_STREQ(back[0].GetChars(), "p");
	EXPECT_STREQ(back[1].GetChars(), ""); // constructed empty, nothing read
	EXPECT_STREQ(back[2].GetChars(), "q");

	// An absent key, an empty array: emptied, nothing read.
	EXPECT_FALSE(ReadTyped(strings, "{}", &back).result);
	EXPECT_EQ(back.Size(), 0u);
	back.Push("again");
	EXPECT_FALSE(ReadTyped(strings, Doc("[]"), &back).result);
	EXPECT_EQ(back.Size(), 0u);

	// For ints a text element reads as 0 and 3.9 truncates to 3; the test expects true when some
	// element was read and false for [null], where none was, although the array still grows to one
	// element.
	PDynArray *ints = NewDynArray(TypeSInt32);
	TArray<int32_t> numbers;
	EXPECT_TRUE(ReadTyped(ints, Doc("[1,\"x\",3.9]"), &numbers).result);
	ASSERT_EQ(numbers.Size(), 3u);
	EXPECT_EQ(numbers[0], 1);
	EXPECT_EQ(numbers[1], 0);
	EXPECT_EQ(numbers[2], 3);
	EXPECT_FALSE(ReadTyped(ints, Doc("[null]"), &numbers).result);
	EXPECT_EQ(numbers.Size(), 1u);
}

//===========================================================================
// Structs
//===========================================================================

struct FSavedStruct
{
	// Matches the four fields added to the script struct, in the same order; the test asserts that
	// the sizes agree before using it as the value.
	int32_t A;
	FString S;
	int32_t T;
	int32_t M;
};

TEST_F(TypeSerializeTest, StructsSaveTheirSavableFields)
{
	PStruct *type = NewStruct(TypesSerializeFresh("SavedStruct"), nullptr);
	type->AddField("a", TypeSInt32);
	type->AddField("s", TypeString);
	// Transient and meta fields are left out of the write, and a read that names them is refused,
	// as the cases show.
	type->AddField("t", TypeSInt32, VFLAG_Transient);
	type->AddField("m", TypeSInt32, VFLAG_Meta);
	// A constant symbol named k, so a key that is a symbol but not a field can be tried.
	type->TypeSymbols.AddSymbol(new PSymbolConstNumeric("k", TypeSInt32, 5));
	ASSERT_EQ(type->Size, sizeof(FSavedStruct));

	FSavedStruct value = {1, "x", 2, 3};
	EXPECT_EQ(WriteTyped(type, &value), Doc("{\"a\":1,\"s\":\"x\"}"));

	// The struct's generated name, which the expected messages quote.
	const std::string name = type->TypeIdent.GetChars();
	DeveloperLevel level(1);
	// Unknown keys, non-field symbols and non-savable fields each print a message; the result is
	// false when every key is bad and true for {} or when good keys sit beside bad ones. A
	// repeated key is read twice and the last value, 3, wins.
	struct Case
	{
		const char *json;
		bool result;
		int32_t a;
		int32_t t;
		std::string printed;
	} cases[] = {
		{"{\"a\":5}", true, 5, 2, ""},
		{"{}", true, 1, 2, ""},
		{"{\"nosuchkey\":5}", false, 1, 2, "Cannot find field nosuchkey in " + name + "\n"},
		{"{\"k\":5}", false, 1, 2, "Symbol k in " + name + " is not a field\n"},
		{"{\"t\":5,\"m\":6}", false, 1, 2,
		    "Symbol t in " + name + " is not a serializable field\nSymbol m in " + name +
		        " is not a serializable field\n"},
		{"{\"zz\":1,\"a\":9,\"a\":3}", true, 3, 2, "Cannot find field zz in " + name + "\n"},
		{"[1]", false, 1, 2, "\034GObject expected for 'v'\n"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.json);
		FSavedStruct back = {1, "x", 2, 3};
		ReadOutcome out = ReadTyped(type, Doc(c.json), &back);
		EXPECT_EQ(out.result, c.result);
		EXPECT_EQ(back.A, c.a);
		EXPECT_EQ(back.T, c.t);
		// M is written by none of the read cases.
		EXPECT_EQ(back.M, 3);
		EXPECT_EQ(out.printed, c.printed);
	}
	FSavedStruct untouched = {1, "x", 2, 3};
	// An absent key returns false, although {} as the value returns true.
	EXPECT_FALSE(ReadTyped(type, "{}", &untouched).result);
}

TEST_F(TypeSerializeTest, KindsWithoutValuesWriteAndReadNothing)
{
	// Error, void, map and prototype types hold no stored value: writing yields an empty document
	// and reading returns false.
	PType *kinds[] = {TypeError, TypeVoid, NewMap(TypeName, TypeSInt32),
	    NewPrototype(TArray<PType *>(), TArray<PType *>())};
	for (PType *type : kinds)
	{
		SCOPED_TRACE(type->DescriptiveName());
		uint64_t value[4] = {};
		EXPECT_EQ(WriteTyped(type, value), "{}");
		EXPECT_FALSE(ReadTyped(type, Doc("1"), value).result);
	}
}

} // namespace
