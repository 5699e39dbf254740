// The editor numbers: "yelkednums" blocks read from MAPINFO lumps, their
// resolution into actor classes, and the "dumpmapthings" listing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/g_editornums.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/print_capture.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "video/gi.h"

namespace
{

// Each test starts with empty editor-number maps and in the console game state. SetUp saves the
// resolved table and the game state, and TearDown puts both back and unloads the WADs, so tests
// that insert into or resolve YelkEdMap leave nothing for later tests.
class EdNumsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		SavedGameState = gamestate;
		// Commands typed during start-up wait for the game.
		gamestate = FullConsole;
		// The copy is taken before the clear, because TearDown assigns it back over whatever a
		// test left in the table.
		SavedEdMap = YelkEdMap;
		YelkEdMap.Clear();
		MapinfoEdMap.Clear();
	}
	void TearDown() override
	{
		MapinfoEdMap.Clear();
		YelkEdMap = SavedEdMap;
		gamestate = SavedGameState;
		Wads.DeleteAll();
	}

	// Reads the lumps, each a MAPINFO lump of its own WAD, in order; the
	// error text, or "" when all were read. Printed keeps the warnings.
	std::string Read(const std::vector<std::string> &texts)
	{
		// Only WADs are dropped here, not MapinfoEdMap, so entries from an earlier Read in the
		// same test stay until a later lump overrides them.
		Wads.DeleteAll();
		TArray<FString> names;
		for (size_t i = 0; i < texts.size(); i++)
		{
			WadBuilder wad;
			wad.Lump("MAPINFO", TextBytes(texts[i]));
			// The index gives each file its name, so the first lump's entries report the source
			// file "ednums0.wad:MAPINFO".
			names.Push(FString(WriteArchive(Dir, "ednums" + std::to_string(i) + ".wad", wad.Build()).c_str()));
		}
		Wads.InitMultipleFiles(names);
		FPrintCapture capture;
		std::string error;
		try
		{
			// FindLump advances lastlump on each call, so the loop visits every MAPINFO lump in
			// load order and ends when it returns -1.
			for (int lump = -1; (lump = Wads.FindLump("MAPINFO", &lastlump)) != -1;)
			{
				FMapInfoParser parser;
				level_info_t gamedefaults, defaults;
				// A fresh parser and fresh defaults are made for each lump, so only the global
				// MapinfoEdMap carries over from one lump to the next.
				parser.ParseMapInfo(lump, gamedefaults, defaults);
			}
		}
		catch (const CRecoverableError &err)
		{
			// The first script error leaves the loop, so lumps after the failing one are not
			// parsed.
			error = err.GetMessage();
		}
		// Resetting the cursor makes the next Read search from the first lump again.
		lastlump = 0;
		Printed = capture.Text();
		return error;
	}
	std::string Read(const std::string &text) { return Read(std::vector<std::string>{text}); }

	static std::string Block(const std::string &entries) { return "yelkednums\n{\n" + entries + "}\n"; }

	static const MapinfoEdMapItem &Item(int ednum)
	{
		// A missing key records a failure and then yields a static default item, so the caller's
		// field checks fail instead of dereferencing null.
		const MapinfoEdMapItem *item = MapinfoEdMap.CheckKey(ednum);
		static const MapinfoEdMapItem missing;
		EXPECT_NE(item, nullptr) << ednum;
		return item != nullptr ? *item : missing;
	}

	// What the resolution printed and raised.
	std::string Resolve(std::string &printed)
	{
		FPrintCapture capture;
		std::string error;
		try
		{
			InitActorNumsFromMapinfo();
		}
		catch (const CRecoverableError &err)
		{
			error = err.GetMessage();
		}
		printed = capture.Text();
		return error;
	}

	static std::string Dump()
	{
		FPrintCapture capture;
		// The command runs at once only because SetUp set gamestate to FullConsole.
		C_DoCommand("dumpmapthings");
		return capture.Text();
	}

	TempDir Dir;
	std::string Printed;
	// Search cursor for FindLump, shared across one Read's loop.
	int lastlump = 0;
	TMap<int, FYelkEdEntry> SavedEdMap;
	int SavedGameState = Startup;
};

bool EdNumsHas(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// Expected outcome of parsing a single entry at number 1234; args holds all five ArgValues.
struct EdNumsEntryCase
{
	const char *name;
	const char *entry;
	int special;
	int argsgiven;
	std::vector<int> args;
	const char *warning; // "" for none
};

const int EdNumsDoorOpen = 11;

// For example, a class alone gives SpecialNum -1 and ArgsGiven 0. With "+" after Door_Open,
// ArgsGiven is 2, the count of values given; other entries with a special or values give 5. A
// special thing's number is its 1-based position in SpecialMapthingNames ($PolyAnchor, the
// eleventh, gives 11) unless a line special follows it.
const EdNumsEntryCase EdNumsEntryCases[] = {
    {"class alone", "1234 = SomeActor\n", -1, 0, {0, 0, 0, 0, 0}, ""},
    {"class with arguments", "1234 = SomeActor, 7, 8\n", 0, 5, {7, 8, 0, 0, 0}, ""},
    {"special with a plus", "1234 = SomeActor, Door_Open, 3, 16, +\n", EdNumsDoorOpen, 2, {3, 16, 0, 0, 0}, ""},
    {"special without its arguments", "1234 = SomeActor, Door_Open\n", EdNumsDoorOpen, 5, {0, 0, 0, 0, 0},
        "Incorrect number of args for special Door_Open, min = 2, max = 3, found = 0"},
    {"special with too many arguments", "1234 = SomeActor, Door_Open, 1, 2, 3, 4\n", EdNumsDoorOpen, 5,
        {1, 2, 3, 4, 0}, "Incorrect number of args for special Door_Open, min = 2, max = 3, found = 4"},
    {"unknown special", "1234 = SomeActor, No_Such_Special, 1\n", 0, 5, {1, 0, 0, 0, 0},
        "Invalid special No_Such_Special for Editor Number 1234"},
    {"special thing in any case", "1234 = \"$polyanchor\"\n", 11, 0, {0, 0, 0, 0, 0}, ""},
    {"special thing with a line special", "1234 = \"$Player1Start\", Door_Open, 1, 2\n", EdNumsDoorOpen, 5,
        {1, 2, 0, 0, 0}, ""},
    {"special thing with arguments", "1234 = \"$PolySpawn\", 5\n", 12, 5, {5, 0, 0, 0, 0}, ""},
    {"six values keep five", "1234 = A, 1, 2, 3, 4, 5, 6\n", 0, 5, {1, 2, 3, 4, 5}, ""},
};

class EdNumsEntryTest : public EdNumsTest, public ::testing::WithParamInterface<EdNumsEntryCase>
{
};

TEST_P(EdNumsEntryTest, TheEntryIsStoredAsWritten)
{
	const EdNumsEntryCase &c = GetParam();
	ASSERT_EQ(Read(Block(c.entry)), "");
	const MapinfoEdMapItem &item = Item(1234);
	EXPECT_EQ(item.SpecialNum, c.special);
	EXPECT_EQ(item.ArgsGiven, c.argsgiven);
	EXPECT_EQ(std::vector<int>(item.ArgValues, item.ArgValues + 5), c.args);
	if (c.warning[0] != '\0')
		EXPECT_TRUE(EdNumsHas(Printed, c.warning)) << Printed;
	else
		EXPECT_EQ(Printed, "");
	EXPECT_EQ(item.SourceFile, "ednums0.wad:MAPINFO");
	EXPECT_EQ(item.SourceLine, 3);
}

// Test names may hold only letters, digits and underscores, so "class alone" becomes
// "class_alone".
INSTANTIATE_TEST_SUITE_P(Entries, EdNumsEntryTest, ::testing::ValuesIn(EdNumsEntryCases),
    [](const ::testing::TestParamInfo<EdNumsEntryCase> &info) {
	    std::string name = info.param.name;
	    for (char &c : name)
		    if (!isalnum(static_cast<unsigned char>(c)))
			    c = '_';
	    return name;
    });

TEST_F(EdNumsTest, AClassEntryKeepsTheClassName)
{
	ASSERT_EQ(Read(Block("7 = SomeActor\n8 = \"$EDThing\"\n")), "");
	EXPECT_EQ(Item(7).ClassName, FName("SomeActor"));
	// A special-thing entry stores no class name; $EDThing, the 25th and last name, gives
	// SpecialNum 25.
	EXPECT_EQ(Item(8).ClassName, FName(NAME_None));
	EXPECT_EQ(Item(8).SpecialNum, 25);
}

TEST_F(EdNumsTest, AnUnknownSpecialThingIsAScriptError)
{
	// The name match ignores case, but a misspelt name is a script error rather than a warning.
	const std::string error = Read(Block("11 = \"$PolyAnchr\"\n"));
	EXPECT_TRUE(EdNumsHas(error, "Unknown keyword '$PolyAnchr'")) << error;
}

TEST_F(EdNumsTest, AValueAfterTheSixthMakesTheNextEntryFail)
{
	// After the sixth value the parser stops taking values, so the leftover ", 7" stands where the
	// next entry's number is expected.
	const std::string error = Read(Block("5 = A, 1, 2, 3, 4, 5, 6, 7\n"));
	EXPECT_TRUE(EdNumsHas(error, "Number expected")) << error;
}

TEST_F(EdNumsTest, AnEntryMustStartWithANumber)
{
	const std::string error = Read(Block("SomeActor = 5\n"));
	EXPECT_TRUE(EdNumsHas(error, "Number expected")) << error;
}

TEST_F(EdNumsTest, ANumberTwiceInOneBlockWarnsAndTheSecondWins)
{
	ASSERT_EQ(Read(Block("5 = First\n5 = Second\n")), "");
	EXPECT_TRUE(EdNumsHas(Printed, "Editor Number 5 defined more than once")) << Printed;
	EXPECT_EQ(Item(5).ClassName, FName("Second"));
}

TEST_F(EdNumsTest, ANumberInTwoBlocksOrLumpsKeepsTheLaterSilently)
{
	ASSERT_EQ(Read(Block("5 = First\n") + Block("5 = Second\n")), "");
	EXPECT_EQ(Printed, "");
	EXPECT_EQ(Item(5).ClassName, FName("Second"));

	// Entry 5 from the first Read is still in MapinfoEdMap here, because Read does not clear it.
	ASSERT_EQ(Read({Block("6 = First\n"), Block("6 = Third\n")}), "");
	EXPECT_EQ(Printed, "");
	EXPECT_EQ(Item(6).ClassName, FName("Third"));
}

TEST_F(EdNumsTest, TheBlockIsOfTheNewSyntaxOnly)
{
	// A map defined in the old syntax ahead of the block makes the lump fail, and entry 5 is never
	// stored.
	const std::string error = Read("map MAP01 \"One\"\nnext MAP02\n" + Block("5 = A\n"));
	EXPECT_NE(error, "");
	EXPECT_EQ(MapinfoEdMap.CheckKey(5), nullptr);
}

TEST_F(EdNumsTest, TheSpecialThingNamesAreTheTwentyFiveInOrder)
{
	const std::vector<std::string> expected = {"$Player1Start", "$Player2Start", "$Player3Start", "$Player4Start",
	    "$Player5Start", "$Player6Start", "$Player7Start", "$Player8Start", "$DeathmatchStart", "$SSeqOverride",
	    "$PolyAnchor", "$PolySpawn", "$PolySpawnCrush", "$PolySpawnHurt", "$SlopeFloorPointLine",
	    "$SlopeCeilingPointLine", "$SetFloorSlope", "$SetCeilingSlope", "$VavoomFloor", "$VavoomCeiling",
	    "$CopyFloorPlane", "$CopyCeilingPlane", "$VertexFloorZ", "$VertexCeilingZ", "$EDThing"};
	// Order matters because each name's 1-based position is the SpecialNum it stores.
	ASSERT_EQ(std::size(SpecialMapthingNames), expected.size());
	for (size_t i = 0; i < expected.size(); i++)
		EXPECT_EQ(SpecialMapthingNames[i], expected[i]) << i;
}

TEST_F(EdNumsTest, ResolvingFillsTheTableAndEmptiesTheItems)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "EdNumsThing");
	const std::string name = cls->TypeIdent.GetChars();
	ASSERT_EQ(Read(Block("3000 = " + name + ", 4, 5\n1 = \"$Player1Start\"\n")), "");
	// A stale entry placed before resolving shows that resolution rebuilds the table rather than
	// adding to it.
	YelkEdMap.Insert(9999, FYelkEdEntry{nullptr, 1, 0, {}});
	std::string printed;
	EXPECT_EQ(Resolve(printed), "");
	EXPECT_EQ(printed, "");
	EXPECT_EQ(YelkEdMap.CheckKey(9999), nullptr);
	const FYelkEdEntry *entry = YelkEdMap.CheckKey(3000);
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->ActorClass, cls);
	EXPECT_EQ(entry->SpecialNum, 0);
	EXPECT_EQ(entry->ArgsGiven, 5);
	EXPECT_EQ(entry->ArgValues[0], 4);
	EXPECT_EQ(entry->ArgValues[1], 5);
	const FYelkEdEntry *start = YelkEdMap.CheckKey(1);
	ASSERT_NE(start, nullptr);
	EXPECT_EQ(start->ActorClass, nullptr);
	EXPECT_EQ(start->SpecialNum, 1);
	// A successful resolution empties the parsed items.
	EXPECT_EQ(MapinfoEdMap.CountUsed(), 0u);
}

TEST_F(EdNumsTest, UnknownClassesAreReportedInNumberOrderThenCounted)
{
	ASSERT_EQ(Read(Block("900 = NoSuchThingB\n\n20 = NoSuchThingA\n30 = Object\n")), "");
	std::string printed;
	const std::string error = Resolve(printed);
	EXPECT_EQ(error, "3 unknown actor classes found");
	EXPECT_EQ(printed, "\034GScript error, \"ednums0.wad:MAPINFO\" line 5:\nUnknown actor class NoSuchThingA\n"
	                   "\034GScript error, \"ednums0.wad:MAPINFO\" line 6:\nUnknown actor class Object\n"
	                   "\034GScript error, \"ednums0.wad:MAPINFO\" line 3:\nUnknown actor class NoSuchThingB\n");
	// The failed resolution still filled the table, with null classes.
	ASSERT_NE(YelkEdMap.CheckKey(20), nullptr);
	EXPECT_EQ(YelkEdMap.CheckKey(20)->ActorClass, nullptr);
	// On failure the parsed items are kept, unlike the successful case above.
	EXPECT_NE(MapinfoEdMap.CountUsed(), 0u);
}

TEST_F(EdNumsTest, TwoUnknownClassesGiveTheCountTwo)
{
	ASSERT_EQ(Read(Block("1 = NoSuchThingA\n2 = NoSuchThingB\n")), "");
	std::string printed;
	EXPECT_EQ(Resolve(printed), "2 unknown actor classes found");
}

TEST_F(EdNumsTest, DumpListsTheEntriesInNumberOrder)
{
	EXPECT_EQ(Dump(), "No map things registered\n");
	PClassActor *cls = NewActorClass(RootActorClass(), "EdNumsDumped");
	// For example, SpecialNum 9 prints $DeathmatchStart and 25 prints $EDThing, while 0 and 26,
	// outside the 25 names, print "none". An entry with a class prints the class name. Numbers are
	// right-aligned to six places, so -4 sorts first, and 1000000, at seven digits, gets no
	// padding.
	YelkEdMap.Insert(300, FYelkEdEntry{cls, -2, 0, {}});
	YelkEdMap.Insert(2, FYelkEdEntry{nullptr, 9, 0, {}});
	YelkEdMap.Insert(-4, FYelkEdEntry{nullptr, 0, 0, {}});
	YelkEdMap.Insert(40, FYelkEdEntry{nullptr, 26, 0, {}});
	YelkEdMap.Insert(1000000, FYelkEdEntry{nullptr, 25, 0, {}});
	const std::string expected = "    -4 none\n"
	                             "     2 $DeathmatchStart\n"
	                             "    40 none\n"
	                             "   300 " + std::string(cls->TypeIdent.GetChars()) + "\n"
	                             "1000000 $EDThing\n";
	EXPECT_EQ(Dump(), expected);
}

} // namespace
