// User keys of lines, sides and sectors: how a value is stored, where keys
// are kept, the lookups, the level object's natives and the clearing.

#include <cstring>

#include "scripting/vm/vm.h"
#include "support/native_lookup.h"
#include "uymf_testing.h"

namespace
{

// Tests user-defined keys on lines, sides and sectors: how a key's value is stored at once as
// integer, float and string, which namespaces keep them, and how they are looked up by object
// kind, index and name. Parsing fills userKeyMaps, one map per kind from object index to an
// FUYMFKeys list; GetUYMFInt, GetUYMFFloat and GetUYMFString read those maps, and the level
// object's natives return the same values. P_ClearUYMFKeys and P_FreeLevelData both empty the
// maps, so tests that parse more than once clear them between parses.
class UserKeyTest : public UYMFTest
{
};

TEST_F(UserKeyTest, AValueIsStoredInAllThreeForms)
{
	const struct Case
	{
		const char *value;
		// The stored kind as a number: the table expects 0 for integers and booleans, 1 for floats
		// and 2 for quoted strings.
		int type;
		int intValue;
		double floatValue;
		const char *stringValue;
	} cases[] = {
		{"7", 0, 7, 7.0, ""},
		{"-7", 0, -7, -7.0, ""},
		{"2.5", 1, 2, 2.5, ""},
		{"-2.5", 1, -2, -2.5, ""},
		{"1e20", 1, INT32_MIN, 1e20, ""},
		{"\"12abc\"", 2, 12, 12.0, "12abc"},
		{"\"0x1F\"", 2, 31, 31.0, "0x1F"},
		{"\"017\"", 2, 15, 17.0, "017"},
		{"\"4294967297\"", 2, 1, 4294967297.0, "4294967297"},
		{"\"text\"", 2, 0, 0.0, "text"},
		{"true", 0, 1, 1.0, ""},
		{"false", 0, 0, 0.0, ""},
	};
	for (const Case &c : cases)
	{
		// Cleared on each pass, so a value left by the previous case cannot satisfy the lookups.
		P_ClearUYMFKeys();
		const std::string line = std::string("user_value = ") + c.value + ";";
		std::string output = ParseRoomWith("Quorvane", "sector", {line});
		ASSERT_EQ(Error, "") << c.value;
		EXPECT_EQ(output, "") << c.value;
		// CheckKey gives null when sector 0 has no keys; the assertion stops the test before that
		// pointer is used.
		FUYMFKeys *keys = userKeyMaps[UYMF_Sector].CheckKey(0);
		ASSERT_NE(keys, nullptr) << c.value;
		FUYMFKey *key = keys->Find("user_value");
		ASSERT_NE(key, nullptr) << c.value;
		EXPECT_EQ(key->type, c.type) << c.value;
		EXPECT_EQ(key->intValue, c.intValue) << c.value;
		EXPECT_EQ(key->floatValue, c.floatValue) << c.value;
		EXPECT_STREQ(key->stringValue.GetChars(), c.stringValue) << c.value;
		EXPECT_EQ(GetUYMFInt(UYMF_Sector, 0, "user_value"), c.intValue) << c.value;
		EXPECT_EQ(GetUYMFFloat(UYMF_Sector, 0, "user_value"), c.floatValue) << c.value;
		EXPECT_STREQ(GetUYMFString(UYMF_Sector, 0, "user_value").GetChars(), c.stringValue) << c.value;
	}
}

TEST_F(UserKeyTest, ABareWordIsNoValue)
{
	// The bare word draws a message and is not stored, but parsing continues, so the next key is
	// still kept.
	std::string output = ParseRoomWith("Quorvane", "sector", {"user_word = something;", "user_other = 3;"});
	ASSERT_EQ(Error, "");
	EXPECT_TRUE(Contains(output, "String value expected for key 'user_word'")) << output;
	EXPECT_EQ(userKeyMaps[UYMF_Sector][0].Find("user_word"), nullptr);
	EXPECT_EQ(GetUYMFInt(UYMF_Sector, 0, "user_other"), 3);
}

TEST_F(UserKeyTest, AKeyGivenTwiceIsStoredOnceWithTheSecondValue)
{
	// The second name differs only in case, so it replaces the first entry instead of adding one,
	// and its type becomes string.
	ParseRoomWith("Quorvane", "sector", {"user_twice = 1;", "USER_TWICE = \"two\";"});
	ASSERT_EQ(Error, "");
	FUYMFKeys &keys = userKeyMaps[UYMF_Sector][0];
	ASSERT_EQ(keys.keys.Size(), 1u);
	EXPECT_EQ(keys.keys[0].type, FUYMFKey::UYMF_String);
	EXPECT_STREQ(GetUYMFString(UYMF_Sector, 0, "user_twice").GetChars(), "two");
}

TEST_F(UserKeyTest, OnlyTheQuorvaneNamespacesKeepUserKeys)
{
	const struct Case
	{
		const char *ns;
		bool kept;
	} cases[] = {
		{"Quorvane", true}, {"QuorvaneTranslated", true}, {"Yelk", false}, {"Valtrin", false}, {"Orsek", false},
		{"Calvur", false}, {"Vavoom", false},
	};
	for (const Case &c : cases)
	{
		P_ClearUYMFKeys();
		TextMapOptions options;
		options.ns = c.ns;
		// Extra lines are added to the block of the given kind and index; mixed-case names here
		// are found below under their lowercase spelling.
		options.extra[{"linedef", 1}] = {"User_Line = 10;"};
		options.extra[{"sidedef", 2}] = {"user_side = 20;"};
		options.extra[{"sector", 0}] = {"uSeR_sector = 30;"};
		std::string output = ParseMap(Room(), options);
		ASSERT_EQ(Error, "") << c.ns;
		EXPECT_EQ(GetUYMFInt(UYMF_Line, 1, "user_line"), c.kept ? 10 : 0) << c.ns;
		EXPECT_EQ(GetUYMFInt(UYMF_Side, 2, "user_side"), c.kept ? 20 : 0) << c.ns;
		EXPECT_EQ(GetUYMFInt(UYMF_Sector, 0, "user_sector"), c.kept ? 30 : 0) << c.ns;
		// Dropped without a message elsewhere.
		EXPECT_EQ(output.find("user_"), std::string::npos) << c.ns << output;
		// The other objects have none.
		EXPECT_EQ(GetUYMFInt(UYMF_Line, 0, "user_line"), 0) << c.ns;
		EXPECT_EQ(GetUYMFInt(UYMF_Side, 1, "user_side"), 0) << c.ns;
	}
}

// Room gives five level sides; linedef 1 also uses sidedef 0 as its back side, so two level sides
// carry index 0.
TEST_F(UserKeyTest, ASideKeepsTheKeysOfItsSidedefInItsIndex)
{
	// Two lines use sidedef 0: both level sides carry its number, so both
	// find its key.
	TextMapOptions options;
	options.ns = "Quorvane";
	options.extra[{"linedef", 1}] = {"sideback = 0;"};
	options.extra[{"sidedef", 0}] = {"user_shared = 5;"};
	ParseMap(Room(), options);
	ASSERT_EQ(Error, "");
	ASSERT_EQ(level.sides.Size(), 5u);
	int found = 0;
	for (const side_t &side : level.sides)
	{
		if (GetUYMFInt(UYMF_Side, side.Index, "user_shared") == 5)
			found++;
	}
	EXPECT_EQ(found, 2);
}

TEST_F(UserKeyTest, FindSortsByNameNumberOnFirstUse)
{
	FUYMFKeys keys;
	// Names made in this order get rising numbers; store them the other way.
	FName names[] = {"user_sortfirst", "user_sortsecond", "user_sortthird"};
	// Pushed in reverse, so the list starts unsorted and only Find's sort can put it in rising
	// name-number order.
	for (int i = 2; i >= 0; i--)
	{
		FUYMFKey key;
		key.key = names[i];
		key.intValue = i;
		keys.keys.Push(key);
	}
	EXPECT_FALSE(keys.sorted);
	ASSERT_NE(keys.Find(names[1]), nullptr);
	// The first Find sorts the list and sets the flag; later lookups rely on the sorted order.
	EXPECT_TRUE(keys.sorted);
	for (unsigned i = 1; i < keys.keys.Size(); i++)
		EXPECT_LT(keys.keys[i - 1].key.GetIndex(), keys.keys[i].key.GetIndex());
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(keys.Find(names[i])->intValue, i);
	EXPECT_EQ(keys.Find("user_sortabsent"), nullptr);
}

TEST_F(UserKeyTest, MissingObjectsKeysAndKindsGiveZero)
{
	ParseRoomWith("Quorvane", "sector", {"user_here = 4;"});
	ASSERT_EQ(Error, "");
	const struct Case
	{
		int kind;
		int index;
		const char *key;
	} cases[] = {
		{UYMF_Sector, -1, "user_here"}, {UYMF_Sector, 1, "user_here"}, {UYMF_Sector, 0, "user_absent"},
		{UYMF_Line, 0, "user_here"},    {UYMF_Thing, 0, "user_here"},  {-1, 0, "user_here"},
		{4, 0, "user_here"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(GetUYMFInt(c.kind, c.index, c.key), 0) << c.kind << " " << c.index << " " << c.key;
		EXPECT_EQ(GetUYMFFloat(c.kind, c.index, c.key), 0.0) << c.kind << " " << c.index << " " << c.key;
		EXPECT_STREQ(GetUYMFString(c.kind, c.index, c.key).GetChars(), "") << c.kind << " " << c.index;
	}
	EXPECT_EQ(GetUYMFInt(UYMF_Sector, 0, "user_here"), 4);
}

TEST_F(UserKeyTest, ClearingEmptiesEveryKind)
{
	TextMapOptions options;
	options.ns = "Quorvane";
	options.extra[{"linedef", 0}] = {"user_a = 1;"};
	options.extra[{"sidedef", 0}] = {"user_a = 1;"};
	options.extra[{"sector", 0}] = {"user_a = 1;"};
	ParseMap(Room(), options);
	ASSERT_EQ(Error, "");
	// The parse gives things no user keys, so one is pushed by hand to give every kind exactly one
	// used entry before clearing.
	userKeyMaps[UYMF_Thing][0].keys.Push(FUYMFKey());
	for (auto &map : userKeyMaps)
		EXPECT_EQ(map.CountUsed(), 1u);
	P_ClearUYMFKeys();
	for (auto &map : userKeyMaps)
		EXPECT_EQ(map.CountUsed(), 0u);
	EXPECT_EQ(GetUYMFInt(UYMF_Sector, 0, "user_a"), 0);
}

TEST_F(UserKeyTest, FreeingTheLevelForgetsTheKeys)
{
	ParseRoomWith("Quorvane", "sector", {"user_a = 1;"});
	ASSERT_EQ(GetUYMFInt(UYMF_Sector, 0, "user_a"), 1);
	// Freeing the level empties the key maps too, so the lookup afterwards falls back to 0.
	P_FreeLevelData();
	EXPECT_EQ(GetUYMFInt(UYMF_Sector, 0, "user_a"), 0);
}

// The natives take the level, then kind, index and the key's name number.
TEST_F(UserKeyTest, TheLevelObjectsNativesReadTheSameValues)
{
	ParseRoomWith("Quorvane", "sector", {"user_n = 6;", "user_f = 1.5;", "user_s = \"word\";"}, 0);
	ASSERT_EQ(Error, "");
	// Finds the native by class and name and calls it with four arguments (level pointer, kind,
	// index, name number) and one result slot pointing at result; the return value is the number
	// of results written, expected to be 1.
	auto call = [](const char *func, int kind, int index, const char *key, void *result) {
		const AFuncDesc *desc = FindNativeRecord("FLevelLocals", func);
		EXPECT_NE(desc, nullptr) << func;
		// Returns 0 so the other checks still run when a native is not found.
		if (desc == nullptr)
			return 0;
		VMValue params[4] = {VMValue(static_cast<void *>(&level)), VMValue(kind), VMValue(index),
			VMValue(FName(key).GetIndex())};
		TArray<VMValue> defaults;
		VMReturn ret;
		ret.Target = result;
		return desc->Function(params, defaults, 4, &ret, 1);
	};
	int intResult = -1;
	double floatResult = -1;
	FString stringResult;
	EXPECT_EQ(call("GetUYMFInt", UYMF_Sector, 0, "user_n", &intResult), 1);
	EXPECT_EQ(intResult, 6);
	EXPECT_EQ(call("GetUYMFFloat", UYMF_Sector, 0, "user_f", &floatResult), 1);
	EXPECT_EQ(floatResult, 1.5);
	EXPECT_EQ(call("GetUYMFString", UYMF_Sector, 0, "user_s", &stringResult), 1);
	EXPECT_STREQ(stringResult.GetChars(), "word");
	// A failed lookup writes 0 over the 6 left in intResult by the first call; the string call
	// below likewise replaces "word" with an empty string.
	call("GetUYMFInt", UYMF_Sector, -1, "user_n", &intResult);
	EXPECT_EQ(intResult, 0);
	call("GetUYMFString", UYMF_Line, 0, "user_s", &stringResult);
	EXPECT_STREQ(stringResult.GetChars(), "");
}

} // namespace
