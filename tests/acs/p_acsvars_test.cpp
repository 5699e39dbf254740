// World and global script variables, their clearing and savegame form, and
// the level snapshot of the modules' map variables and arrays.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "acs/acs_testing.h"
#include "core/i_error.h"
#include "objects/serializer.h"
#include "objects/serializer_testing.h"

namespace
{

using Header = AcsAssembler::Header;

class ACSVarsTest : public ACSTest
{
protected:
	// Clearing with true also resets the globals and empties the string pool, as
	// ClearingForANewGameAndForAnotherHub checks, so every test starts with nothing written and
	// WriteDocument output holds only that test's own values.
	void SetUp() override { P_ClearACSVars(true); }

	// Runs the body and returns the message of a CRecoverableError it throws, or an empty string
	// if it returns normally; other exception types pass through. Tests compare with "" to mean no
	// error was raised.
	static std::string ErrorOf(const std::function<void()> &body)
	{
		try
		{
			body();
		}
		catch (const CRecoverableError &error)
		{
			return error.GetMessage();
		}
		return "";
	}

	// Reads the text with the body, the reader closed after it.
	static void ReadDocument(const std::string &text, const std::function<void(FSerializer &)> &body)
	{
		FSerializer arc;
		// An ASSERT in this void helper returns only from the helper, so the body is skipped when
		// the text fails to open; the text is streamed so the failing document shows in the
		// output.
		ASSERT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
		body(arc);
	}
};

TEST_F(ACSVarsTest, FixedTablesCheckScriptedIndexes)
{
	// The world table holds 256 arrays and the global table 64; an array index outside these
	// raises a recoverable error with the VM's out-of-bounds message.
	EXPECT_EQ(ACS_WorldArrays.Size(), 256u);
	EXPECT_EQ(ACS_GlobalArrays.Size(), 64u);
	// 64 is one past the global end, -1 is below the start and 1 << 30 is far past; all three must
	// give the same message.
	for (int index : {64, -1, 1 << 30})
		EXPECT_EQ(ErrorOf([index] { ACS_GlobalArrays[index][0] = 1; }), "Out of bounds memory access in ACS VM")
		    << index;
	EXPECT_EQ(ErrorOf([] { ACS_WorldArrays[256].Clear(); }), "Out of bounds memory access in ACS VM");
	// Sparse arrays take any element index and read 0 where nothing was
	// written.
	ACS_WorldArrays[255][-100] = 4;
	// An element index of 1 << 30 is taken as a key, so it needs no matching size.
	ACS_WorldArrays[255][1 << 30] = 5;
	EXPECT_EQ(ACS_WorldArrays[255][-100], 4);
	EXPECT_EQ(ACS_WorldArrays[255][7], 0);
}

TEST_F(ACSVarsTest, ClearingForANewGameAndForAnotherHub)
{
	// fill puts a pooled string in a world var, a plain value in a world array, and pooled strings
	// in a global var and a global array element at a negative index.
	auto fill = [] {
		ACS_WorldVars[1] = GlobalACSStrings.AddString("world only");
		ACS_WorldArrays[3][9] = 1;
		ACS_GlobalVars[2] = GlobalACSStrings.AddString("global");
		ACS_GlobalArrays[4][-2] = GlobalACSStrings.AddString("global element");
	};
	fill();
	const int locked = GlobalACSStrings.AddString("locked");
	GlobalACSStrings.LockString(locked);
	// A hub change (false) clears world vars and arrays but keeps globals. Strings still
	// referenced from globals survive in the pool, as does the locked string, while the string
	// referenced only by the cleared world var is freed.
	P_ClearACSVars(false);
	EXPECT_EQ(ACS_WorldVars[1], 0);
	EXPECT_EQ(ACS_WorldArrays[3].CountUsed(), 0u);
	EXPECT_EQ(PoolText(ACS_GlobalVars[2]), "global");
	EXPECT_EQ(PoolText(ACS_GlobalArrays[4][-2]), "global element");
	EXPECT_EQ(PoolText(locked), "locked");
	EXPECT_EQ(GlobalACSStrings.GetString(0x7FF00000), nullptr); // the world's string

	fill();
	// A new game (true) clears globals as well and empties the pool completely: no entries, first
	// free slot 0 and every hash bucket back to NO_ENTRY, so handles are issued again from the
	// start.
	P_ClearACSVars(true);
	EXPECT_EQ(ACS_GlobalVars[2], 0);
	EXPECT_EQ(ACS_GlobalArrays[4].CountUsed(), 0u);
	EXPECT_EQ(GlobalACSStrings.Count(), 0u);
	EXPECT_EQ(GlobalACSStrings.GetFirstFreeEntry(), 0u);
	for (unsigned b = 0; b < ACSStringPool::NUM_BUCKETS; b++)
		ASSERT_EQ(GlobalACSStrings.Bucket(b), ACSStringPool::NO_ENTRY);
}

TEST_F(ACSVarsTest, WorldAndGlobalStateRoundTripInItsOrder)
{
	ACS_WorldVars[3] = 7;
	ACS_WorldVars[10] = 1;
	ACS_GlobalVars[63] = -4;
	ACS_WorldArrays[0][-1] = 11;
	ACS_WorldArrays[0][1000] = 12;
	ACS_GlobalArrays[63][5] = 13;
	const int text = GlobalACSStrings.AddString("saved");
	const std::string doc = WriteDocument([](FSerializer &arc) { P_WriteACSVars(arc); });
	// World vars are written as a plain array that ends at the last non-zero slot: slot 10 is the
	// last one set, so there are 11 values, with 7 at index 3 and zeros in between.
	EXPECT_NE(doc.find(R"("acsworldvars":[0,0,0,7,0,0,0,0,0,0,1])"), std::string::npos) << doc;
	// The five sections must appear in this fixed order: world vars, global vars, world arrays,
	// global arrays, then the string pool.
	const size_t order[] = {doc.find("\"acsworldvars\""), doc.find("\"acsglobalvars\""), doc.find("\"acsworldarrays\""),
	    doc.find("\"acsglobalarrays\""), doc.find("\"acsglobalstrings\"")};
	for (size_t i = 0; i < 5; i++)
	{
		ASSERT_NE(order[i], std::string::npos) << i << doc;
		if (i > 0)
		{
			EXPECT_LT(order[i - 1], order[i]) << doc;
		}
	}
	// Sparse array elements are keyed by their index written as a string, negative indexes
	// included.
	EXPECT_NE(doc.find(R"("-1":11)"), std::string::npos) << doc;
	EXPECT_NE(doc.find(R"("1000":12)"), std::string::npos) << doc;

	P_ClearACSVars(true);
	// Slot 200 lies past the 11 saved values. Reading must zero it, which shows that a read
	// replaces the whole table instead of overlaying it.
	ACS_WorldVars[200] = 5; // reading replaces everything
	ReadDocument(doc, [](FSerializer &arc) { P_ReadACSVars(arc); });
	EXPECT_EQ(ACS_WorldVars[3], 7);
	EXPECT_EQ(ACS_WorldVars[10], 1);
	EXPECT_EQ(ACS_WorldVars[200], 0);
	EXPECT_EQ(ACS_GlobalVars[63], -4);
	// A count of 2 shows that only the saved elements were recreated.
	EXPECT_EQ(ACS_WorldArrays[0].CountUsed(), 2u);
	EXPECT_EQ(ACS_WorldArrays[0][-1], 11);
	EXPECT_EQ(ACS_WorldArrays[0][1000], 12);
	EXPECT_EQ(ACS_GlobalArrays[63][5], 13);
	// The handle issued before saving gives the same text after the pool was emptied and read
	// back, so handles kept in variables stay valid across a load.
	EXPECT_EQ(PoolText(text), "saved");
}

TEST_F(ACSVarsTest, NothingIsWrittenForEmptyState)
{
	// With everything cleared, no key containing "acs" is written, so an empty state leaves no
	// sections at all.
	const std::string doc = WriteDocument([](FSerializer &arc) { P_WriteACSVars(arc); });
	EXPECT_EQ(doc.find("acs"), std::string::npos) << doc;
}

TEST_F(ACSVarsTest, DamagedWorldArraysStoreNothingOutsideTheTables)
{
	// Each vars list carries 67 values: the world table keeps the 67th at slot 66, while the
	// global table stops at slot 63, so its last three values are dropped.
	const std::string doc = R"({"acsworldvars":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63,64,65,66,67],
		"acsglobalvars":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63,64,65,66,67],
		"acsworldarrays":{"x":{"1":1},"300":{"1":1},"-1":{"1":1},"255":{"7":3,"x":4,"1e3":5,"99999999999":6,"-8":9},"2":5},
		"acsglobalarrays":{"64":{"1":1},"63":{"0":2}}})";
	// Arrays named "x", 300 or -1 and array "2" given as a plain number are skipped. In array 255
	// the keys "x", "1e3" and "99999999999" are not taken, leaving only 7 and -8. Global array 64
	// is out of range and skipped, while 63 is read.
	ReadDocument(doc, [](FSerializer &arc) { P_ReadACSVars(arc); });
	EXPECT_EQ(ACS_WorldVars[66], 67);
	EXPECT_EQ(ACS_GlobalVars[63], 64);
	// Arrays 0 to 254 must stay empty, showing that none of the rejected entries landed in another
	// array.
	unsigned used = 0;
	for (unsigned i = 0; i < 255; i++)
		used += ACS_WorldArrays[i].CountUsed();
	EXPECT_EQ(used, 0u);
	EXPECT_EQ(ACS_WorldArrays[255].CountUsed(), 2u);
	EXPECT_EQ(ACS_WorldArrays[255][7], 3);
	EXPECT_EQ(ACS_WorldArrays[255][-8], 9);
	EXPECT_EQ(ACS_GlobalArrays[63][0], 2);
}

//===========================================================================
// Value sets and module states
//===========================================================================

TEST_F(ACSVarsTest, ValueSetsWriteTheSpanOfNonZeroValues)
{
	// SerializeVarSet writes count as the length from the first to the last non-zero value, first
	// as that first index, and only the values in between. An all-zero buffer writes count 0
	// alone. For span, the non-zero values sit at 1 and 4, so count is 4 and values are [3,0,0,4].
	int32_t zeros[8] = {};
	int32_t one[128] = {};
	one[5] = 42;
	int32_t span[6] = {0, 3, 0, 0, 4, 0};
	EXPECT_NE(WriteDocument([&](FSerializer &arc) {
		arc.BeginArray("sets");
		FBehavior::SerializeVarSet(arc, zeros, 8);
		FBehavior::SerializeVarSet(arc, one, 128);
		FBehavior::SerializeVarSet(arc, span, 6);
		arc.EndArray();
	}).find(R"("sets":[{"count":0},{"count":1,"first":5,"values":[42]},{"count":4,"first":1,"values":[3,0,0,4]}])"),
	    std::string::npos);
}

TEST_F(ACSVarsTest, ReadingValueSetsStaysInsideTheBuffer)
{
	// Each case reads one set into the first 8 of 10 slots that start at 7. Expected is those 8
	// slots afterwards: unwritten ones become 0, and slots 8 and 9 must stay 7.
	struct Case
	{
		const char *what;
		const char *json;
		std::vector<int32_t> expected; // into 8 elements
	} cases[] = {
	    {"saved 10 read into 8", R"({"count":4,"first":6,"values":[1,2,3,4]})", {0, 0, 0, 0, 0, 0, 1, 2}},
	    {"zero count", R"({"count":0,"first":1,"values":[1]})", {0, 0, 0, 0, 0, 0, 0, 0}},
	    {"negative first", R"({"count":2,"first":-1,"values":[1,2]})", {0, 0, 0, 0, 0, 0, 0, 0}},
	    {"first past the end", R"({"count":1,"first":8,"values":[1]})", {0, 0, 0, 0, 0, 0, 0, 0}},
	    {"negative count", R"({"count":-5,"first":0,"values":[1,2]})", {0, 0, 0, 0, 0, 0, 0, 0}},
	    {"huge count", R"({"count":2147483647,"first":7,"values":[1,2]})", {0, 0, 0, 0, 0, 0, 0, 1}},
	    {"values shorter than count", R"({"count":5,"first":0,"values":[9]})", {9, 0, 0, 0, 0, 0, 0, 0}},
	    {"no values", R"({"count":3,"first":2})", {0, 0, 0, 0, 0, 0, 0, 0}},
	};
	// Take "saved 10 read into 8": first 6 with count 4 stores only 1 and 2, at slots 6 and 7.
	// With the huge count, first 7 leaves room for just one value. A rejected first or count
	// leaves all 8 slots zero, and values shorter than count store only what is given.
	for (const Case &c : cases)
	{
		int32_t buffer[10] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
		ReadDocument(std::string("{\"sets\":[") + c.json + "]}", [&](FSerializer &arc) {
			ASSERT_TRUE(arc.BeginArray("sets"));
			FBehavior::SerializeVarSet(arc, buffer, 8);
			arc.EndArray();
		});
		EXPECT_EQ(std::vector<int32_t>(buffer, buffer + 8), c.expected) << c.what;
		EXPECT_EQ(buffer[8], 7) << c.what;
		EXPECT_EQ(buffer[9], 7) << c.what;
	}
}

// The module has map var 10 set to 5 and array 0 of size 3 set to {0,8}. bigger also sets map var
// 20, which changes DataSize but keeps var 10 and array 0 where they are.
AcsAssembler::Bytes StateModule(bool bigger = false)
{
	AcsAssembler a(Header::Enhanced);
	a.MapVarInit(10, {5}).Array(0, 3).ArrayInit(0, {0, 8});
	if (bigger)
		a.MapVarInit(20, {1});
	return a.Build();
}

TEST_F(ACSVarsTest, ModuleStatesRoundTripAndRefuseAnotherSetOfModules)
{
	// Two libraries are identical builds under different names; BIGLIB is the bigger build.
	LoadArchive({{"STATELIB", StateModule()}, {"OTHERLIB", StateModule()}, {"BIGLIB", StateModule(true)}});
	FBehavior *module = LoadBehavior(StateModule());
	ASSERT_NE(module, nullptr);
	ASSERT_NE(FBehavior::StaticLoadModule(Wads.CheckNumForName("STATELIB", NAMESPACE_ACS)), nullptr);
	// With the initial 8 at element 1, the writes below give the sets {count 1, first 10, [6]} and
	// {count 2, first 1, [8,9]}. Element 0 is zero, so the array's span starts at 1.
	module->MapVarStorage[10] = 6;
	module->SetArrayVal(0, 2, 9);
	// STATELIB is built from the same bytes as this module, so this is also the size the save
	// records for it, which the changed-module message quotes.
	const int savedSize = module->DataSize;
	const std::string doc = WriteDocument([](FSerializer &arc) { FBehavior::StaticSerializeModuleStates(arc); });
	EXPECT_NE(doc.find(R"({"modname":"BEHAVIOR","modsize":)" + std::to_string(module->DataSize) +
	                   R"(,"variables":[{"count":1,"first":10,"values":[6]},{"count":2,"first":1,"values":[8,9]}]})"),
	    std::string::npos)
	    << doc;
	// The read must undo these edits. Var 11 lies outside the saved span yet returns to 0, so the
	// read clears the storage before applying each span.
	module->MapVarStorage[10] = 0;
	module->MapVarStorage[11] = 3;
	module->SetArrayVal(0, 0, 1);
	ReadDocument(doc, [](FSerializer &arc) { FBehavior::StaticSerializeModuleStates(arc); });
	EXPECT_EQ(module->MapVarStorage[10], 6);
	EXPECT_EQ(module->MapVarStorage[11], 0);
	EXPECT_EQ(module->GetArrayVal(0, 0), 0);
	EXPECT_EQ(module->GetArrayVal(0, 2), 9);

	struct Case
	{
		const char *library;
		const char *message;
	} cases[] = {
	    {nullptr, "Level was saved with a different number of ACS modules. (Have 1, save has 2)"},
	    {"OTHERLIB", "Level was saved with a different set or order of ACS modules. (Have OTHERLIB, save has STATELIB)"},
	    {"BIGLIB", nullptr},
	};
	// Each case reloads the main module, optionally adds one library, and reads the save made with
	// two modules. With one module the count differs, with OTHERLIB the name differs, and with
	// BIGLIB renamed the size differs.
	for (const Case &c : cases)
	{
		FBehavior::StaticUnloadModules();
		ASSERT_NE(LoadBehavior(StateModule()), nullptr);
		if (c.library != nullptr)
		{
			ASSERT_NE(FBehavior::StaticLoadModule(Wads.CheckNumForName(c.library, NAMESPACE_ACS)), nullptr);
		}
		std::string expected = c.message != nullptr ? c.message : "";
		if (c.message == nullptr)
		{
			// Same name in another case, another size.
			FBehavior *big = FBehavior::StaticModules[1];
			// Renaming to lower-case statelib makes the name check pass against the saved
			// STATELIB, so the names compare without case, and the size check is what fails.
			strcpy(big->ModuleName, "statelib");
			expected = "ACS module statelib has changed from what was saved. (Have " + std::to_string(big->DataSize) +
			           " bytes, save has " + std::to_string(savedSize) + " bytes)";
		}
		// The outer ErrorOf catches the error thrown from inside the nested read.
		EXPECT_EQ(ErrorOf([&] { ReadDocument(doc, [](FSerializer &arc) { FBehavior::StaticSerializeModuleStates(arc); }); }),
		    expected);
	}
}

} // namespace
