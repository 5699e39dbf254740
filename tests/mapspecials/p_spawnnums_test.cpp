// Spawn numbers and conversation IDs: the MAPINFO blocks read over two
// lumps, their resolution into classes, the lookup with negated name
// indices, and the dumps.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_things.h"
#include "objects/objects_testing.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/fixed_class.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"

namespace
{

// SpawnableThings and CalvurTypes are global tables that outlive a test. SetUp and TearDown
// therefore resolve whatever entries are still pending and then empty both tables. The two classes
// exist under fixed names, so MAPINFO text can name them.
class SpawnNumsTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		Imp = FixedClass("SpawnNumImp", RUNTIME_CLASS(AActor));
		Orb = FixedClass("SpawnNumOrb", RUNTIME_CLASS(AActor));
		// Whatever an earlier case left pending is resolved away.
		Resolve();
		SpawnableThings.Clear();
		CalvurTypes.Clear();
	}
	void TearDown() override
	{
		// Resolving before clearing drops any pending entries left by a failed case, so they
		// cannot leak into the next test.
		Resolve();
		SpawnableThings.Clear();
		CalvurTypes.Clear();
		Wads.DeleteAll();
		ObjectTest::TearDown();
	}

	// Reads each text as the MAPINFO lump of a file of its own, in order;
	// the errors of the lumps, "" for each that was read.
	std::vector<std::string> ReadLumps(const std::vector<std::string> &texts)
	{
		// The files loaded by an earlier call are dropped, so the lump search below finds only the
		// lumps from these texts.
		Wads.DeleteAll();
		TArray<FString> names;
		int n = 0;
		for (const std::string &text : texts)
		{
			// The files are named spawns1.wad, spawns2.wad and so on. Script error messages quote
			// these names, for example "spawns1.wad:MAPINFO".
			const std::string name = "spawns" + std::to_string(++n) + ".wad";
			names.Push(FString(WriteArchive(Dir, name, WadBuilder().Lump("MAPINFO", TextBytes(text)).Build()).c_str()));
		}
		Wads.InitMultipleFiles(names);
		std::vector<std::string> errors;
		// FindLump advances lastlump, so the loop visits every MAPINFO lump in load order. Each
		// file holds one lump, so errors[i] belongs to texts[i]. Each lump gets its own parser and
		// fresh defaults, but all of them fill the same global tables, so a later lump overrides
		// an earlier one.
		int lastlump = 0, lump;
		while ((lump = Wads.FindLump("MAPINFO", &lastlump)) != -1)
		{
			FMapInfoParser parser;
			level_info_t gamedefaults, defaults;
			try
			{
				parser.ParseMapInfo(lump, gamedefaults, defaults);
				errors.push_back("");
			}
			catch (const CRecoverableError &err)
			{
				errors.push_back(err.GetMessage());
			}
		}
		return errors;
	}

	// The resolution's error, "" when it passed.
	static std::string Resolve()
	{
		try
		{
			// Pending names become classes here. A failure reaches the caller as a
			// CRecoverableError, not through a return value.
			InitSpawnablesFromMapinfo();
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}

	static PClassActor *Spawnable(int n)
	{
		PClassActor **found = SpawnableThings.CheckKey(n);
		// The -1 pointer marks a key that is missing from the table. It differs from a key that is
		// present with a null class, which is what a failed resolution leaves behind.
		return found != nullptr ? *found : reinterpret_cast<PClassActor *>(-1);
	}
	static PClassActor *Talker(int n)
	{
		PClassActor **found = CalvurTypes.CheckKey(n);
		return found != nullptr ? *found : reinterpret_cast<PClassActor *>(-1);
	}
	static PClassActor *Absent() { return reinterpret_cast<PClassActor *>(-1); }

	TempDir Dir;
	PClassActor *Imp = nullptr;
	PClassActor *Orb = nullptr;
};

// The second lump moves 2 to SpawnNumImp and sets 5 and 11 to None. None removes the entry instead
// of storing a null class, so only numbers 1 and 2 remain and the count is 2.
TEST_F(SpawnNumsTest, TwoLumpsFillBothTablesAndTheLaterWins)
{
	const std::vector<std::string> errors = ReadLumps({
	    "spawnnums { 1 = \"SpawnNumImp\" 2 = SpawnNumOrb 5 = SpawnNumImp }\n"
	    "conversationids { 10 = SpawnNumImp 11 = SpawnNumOrb }",
	    "spawnnums { 2 = SpawnNumImp 5 = None }\nconversationids { 11 = None }",
	});
	EXPECT_EQ(errors, (std::vector<std::string>{"", ""}));
	ASSERT_EQ(Resolve(), "");
	EXPECT_EQ(Spawnable(1), Imp);
	EXPECT_EQ(Spawnable(2), Imp);
	EXPECT_EQ(Spawnable(5), Absent());
	EXPECT_EQ(Talker(10), Imp);
	EXPECT_EQ(Talker(11), Absent());
	EXPECT_EQ(SpawnableThings.CountUsed(), 2u);
	// The pending entries went with the resolution: another one starts
	// from nothing.
	ASSERT_EQ(Resolve(), "");
	EXPECT_EQ(SpawnableThings.CountUsed(), 0u);
}

TEST_F(SpawnNumsTest, TheBlockReaderWarnsAndFails)
{
	struct Case
	{
		const char *text;
		const char *error;  // "": read
		const char *printed; // a part of what was printed, "" for nothing
	} cases[] = {
	    {"spawnnums { }", "", ""},
	    {"spawnnums { 3 = SpawnNumImp 3 = SpawnNumOrb }", "", "Spawn number 3 defined more than once"},
	    {"conversationids { 3 = SpawnNumImp 3 = SpawnNumOrb }", "", "Conversation ID 3 defined more than once"},
	    {"spawnnums { -4 = SpawnNumImp }", "", "Spawn number must be positive, got -4"},
	    {"conversationids { -4 = SpawnNumImp }", "", "Conversation ID must be positive, got -4"},
	    {"spawnnums { imp = SpawnNumImp }", "Number expected", ""},
	    {"spawnnums { 3 SpawnNumImp }", "Expected '='", ""},
	    {"spawnnums { 3 = SpawnNumImp", "Unexpected end of file in spawnnums definition", ""},
	    {"spawnnums { 3 = ", "Missing string", ""},
	    {"spawnnums 3 = SpawnNumImp", "Expected '{'", ""},
	    // The same number in two blocks replaces without a word.
	    {"spawnnums { 3 = SpawnNumImp }\nspawnnums { 3 = SpawnNumOrb }", "", ""},
	};
	// Duplicate and negative numbers are only printed as warnings and the lump still reads. Syntax
	// errors throw, and ReadLumps records the message.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		std::vector<std::string> errors;
		std::string text;
		{
			FPrintCapture printed;
			errors = ReadLumps({c.text});
			text = printed.Text();
		}
		ASSERT_EQ(errors.size(), 1u);
		if (c.error[0] == '\0')
			EXPECT_EQ(errors[0], "");
		else
			EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
		if (c.printed[0] != '\0')
			EXPECT_NE(text.find(c.printed), std::string::npos) << text;
		else
			EXPECT_EQ(text.find(" number"), std::string::npos) << text;
		// Clears anything this case left pending, so the next case resolves only its own text.
		Resolve();
	}
}

TEST_F(SpawnNumsTest, TheSecondOfARepeatWinsAndANegativeNumberIsStored)
{
	// The repeated 3 prints a warning but keeps the second class, SpawnNumOrb. The negative -4
	// prints a warning too but is still stored in the table.
	ReadLumps({"spawnnums { 3 = SpawnNumImp 3 = SpawnNumOrb -4 = SpawnNumOrb }"});
	ASSERT_EQ(Resolve(), "");
	EXPECT_EQ(Spawnable(3), Orb);
	EXPECT_EQ(Spawnable(-4), Orb);
	// A lookup of a negative number never reads the table: -4 is the class
	// of name 4, if any.
	EXPECT_EQ(P_GetSpawnableType(-4), dyn_cast<PClassActor>(PClass::FindClass(FName(4))));
	EXPECT_NE(P_GetSpawnableType(-4), Orb);
	EXPECT_EQ(P_GetSpawnableType(3), Orb);
}

TEST_F(SpawnNumsTest, OldSyntaxRefusesTheBlocks)
{
	for (const char *keyword : {"spawnnums", "conversationids"})
	{
		const std::string text = std::string("map MAP01 \"One\"\n") + keyword + " { 1 = SpawnNumImp }";
		const std::vector<std::string> errors = ReadLumps({text});
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_NE(errors[0].find(std::string(keyword) + " definitions not supported with old MAPINFO syntax"),
		    std::string::npos)
		    << errors[0];
	}
}

// Each unknown name is printed with its file and line before the one thrown error that counts
// them. Entry 1 still resolves to SpawnNumImp.
TEST_F(SpawnNumsTest, UnknownClassesAreAllReportedThenCounted)
{
	ReadLumps({"spawnnums { 1 = SpawnNumImp\n2 = NoSuchThing\n3 = NorThis }"});
	std::string text;
	{
		FPrintCapture printed;
		EXPECT_EQ(Resolve(), "2 unknown actor classes found");
		text = printed.Text();
	}
	EXPECT_NE(text.find("Script error, \"spawns1.wad:MAPINFO\" line 2:\nUnknown actor class NoSuchThing"),
	    std::string::npos)
	    << text;
	EXPECT_NE(text.find("Script error, \"spawns1.wad:MAPINFO\" line 3:\nUnknown actor class NorThis"), std::string::npos)
	    << text;
	EXPECT_EQ(Spawnable(1), Imp);
	// A failed entry stays in the table with a null class, so the lookup gives nullptr, not the
	// absent sentinel.
	EXPECT_EQ(Spawnable(2), nullptr);
	// The failed entries do not linger into the next start.
	EXPECT_EQ(Resolve(), "");
	EXPECT_EQ(SpawnableThings.CountUsed(), 0u);
	// A class that is no actor is as unknown.
	ReadLumps({"conversationids { 7 = Thinker }"});
	EXPECT_EQ(Resolve(), "1 unknown actor classes found");
	EXPECT_EQ(Talker(7), nullptr);
}

// The entry is inserted into the table directly, without MAPINFO. A positive number reads the
// table. A number -n looks up the class whose name has index n and returns it only when that class
// is an actor. Names that are not actor classes, indices past the name table, and INT_MIN all give
// nullptr.
TEST_F(SpawnNumsTest, NegativeNumbersNameClassesByIndex)
{
	SpawnableThings.Insert(1, Imp);
	struct Case
	{
		const char *what;
		int number;
		PClassActor *want;
	} cases[] = {
	    {"a spawn number", 1, Imp},
	    {"an absent one", 2, nullptr},
	    {"the negated index of an actor class", -Orb->TypeIdent.GetIndex(), Orb},
	    {"the negated index of a name that is no actor class", -FName("Thinker").GetIndex(), nullptr},
	    {"the negated index of a plain name", -FName("SpawnNumNoClass").GetIndex(), nullptr},
	    {"-1", -1, nullptr},
	    {"past the name table", -FName::NameData.NumNames, nullptr},
	    {"the most negative number", INT_MIN, nullptr},
	    {"the largest number", INT_MAX, nullptr},
	};
	for (const Case &c : cases)
		EXPECT_EQ(P_GetSpawnableType(c.number), c.want) << c.what;
}

TEST_F(SpawnNumsTest, TheDumpsListByNumber)
{
	// Before the game runs, commands wait for it.
	const int savedState = gamestate;
	// FullConsole lets C_DoCommand run both dump commands at once, so their output can be
	// captured.
	gamestate = FullConsole;
	auto dump = [] {
		testing::internal::CaptureStdout();
		C_DoCommand("dumpspawnables");
		C_DoCommand("dumpconversationids");
		return testing::internal::GetCapturedStdout();
	};
	// Both tables are empty, so neither command prints a line.
	EXPECT_EQ(dump(), "");
	SpawnableThings.Insert(30, Orb);
	SpawnableThings.Insert(2, Imp);
	SpawnableThings.Insert(-7, Imp);
	CalvurTypes.Insert(9, Orb);
	// Each table is printed in ascending order of its numbers, negative numbers included, with one
	// "number class" line per entry. The spawnables come first, then the conversation IDs.
	EXPECT_EQ(dump(), "-7 SpawnNumImp\n2 SpawnNumImp\n30 SpawnNumOrb\n9 SpawnNumOrb\n");
	// Restores the game state only here at the end, so an earlier failing EXPECT does not skip the
	// restore.
	gamestate = savedState;
}

} // namespace
