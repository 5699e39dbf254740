// The selectable player classes: the list built from the game information,
// the KEYCONF commands that change it, and the colour sets of the pawn
// classes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/info.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "support/print_capture.h"
#include "support/state_table_driver.h"
#include "video/gi.h"

namespace
{

// Fixture that saves the global player-class list, the game-info class list, the colour sets, the
// KEYCONF flag and the game state, then empties the three lists. TearDown puts every saved value
// back, so a test neither sees the program's own classes nor leaves its changes behind.
class PlayerClassesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedClasses = PlayerClasses;
		SavedList = gameinfo.PlayerClassList;
		SavedColorSets = ColorSets;
		SavedKeyConf = ParsingKeyConf;
		// Commands run at once, as they do once the game runs.
		SavedState = gamestate;
		gamestate = FullConsole;
		// Clearing happens only after the saves above; reversing the order would restore empty
		// lists in TearDown.
		PlayerClasses.Clear();
		gameinfo.PlayerClassList.Clear();
		ColorSets.Clear();

		// Each of the four classes gives one validation outcome. Named is a pawn with a display
		// name, and Nameless is a pawn without one. Hidden derives from Named, has its own display
		// name and has NOMENU on its defaults. Walker has a display name but is not a pawn.
		auto *pawn = static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn));
		Named = NewActorClass(pawn, "ClassesNamed");
		Named->DisplayName = "Named One";
		Nameless = NewActorClass(pawn, "ClassesNameless");
		Hidden = NewActorClass(Named, "ClassesHidden");
		Hidden->DisplayName = "Hidden One";
		// The flag is set on the class defaults. Setup turns it into PCLASS_NOMENU, while
		// addplayerclass ignores it.
		GetDefaultByType(Hidden)->flags6 |= MF6_NOMENU;
		Walker = NewActorClass(RootActorClass(), "ClassesWalker");
		Walker->DisplayName = "Not a Pawn";
	}
	void TearDown() override
	{
		PlayerClasses = SavedClasses;
		gameinfo.PlayerClassList = SavedList;
		ColorSets = SavedColorSets;
		ParsingKeyConf = SavedKeyConf;
		gamestate = SavedState;
	}

	static std::string Name(PClassActor *cls) { return cls->TypeIdent.GetChars(); }

	// Flattens the list to (type, flags) pairs so that a whole list can be checked with one
	// comparison.
	std::vector<std::pair<PClassActor *, uint32_t>> Entries() const
	{
		std::vector<std::pair<PClassActor *, uint32_t>> entries;
		for (const FPlayerClass &entry : PlayerClasses)
			entries.push_back({entry.Type, entry.Flags});
		return entries;
	}

	// The capture lives only for this call, so each command's printed text comes back on its own.
	static std::string Run(const std::string &command)
	{
		FPrintCapture capture;
		C_DoCommand(command.c_str());
		return capture.Text();
	}

	void AddColorSet(PClassActor *cls, int number, const char *name)
	{
		FPlayerClassColorSet entry{cls, number, {}};
		// A null name stores NAME_None, which the colour-set lookups treat as removing that number
		// for the class.
		entry.Set.Name = name != nullptr ? FName(name) : FName(NAME_None);
		ColorSets.Push(entry);
	}

	FActorClassesScope Scope;
	PClassActor *Named = nullptr, *Nameless = nullptr, *Hidden = nullptr, *Walker = nullptr;
	TArray<FPlayerClass> SavedClasses;
	TArray<FName> SavedList;
	TArray<FPlayerClassColorSet> SavedColorSets;
	bool SavedKeyConf = false;
	int SavedState = 0;
};

// The list holds Nobody, Hidden, Object, Walker, Nameless and Named, in that order. Nobody and
// Object are reported as unknown, Walker as not a pawn and Nameless as nameless. Only Hidden and
// Named remain, in list order.
TEST_F(PlayerClassesTest, SetupTakesThePawnClassesWithADisplayNameInListOrderAndReportsTheRest)
{
	for (const std::string &name : {std::string("ClassesNobody"), Name(Hidden), std::string("Object"), Name(Walker),
	         Name(Nameless), Name(Named)})
		gameinfo.PlayerClassList.Push(FName(name.c_str()));
	// A class of the same name from a list of an earlier start is dropped.
	PlayerClasses.Push({Walker});

	FPrintCapture capture;
	SetupPlayerClasses();
	EXPECT_EQ(capture.Text(), "Unknown player class 'ClassesNobody'\n"
	                          "Unknown player class 'Object'\n"
	                          "Invalid player class '" + Name(Walker) + "'\n"
	                          "Missing displayname for player class '" + Name(Nameless) + "'\n");
	// Hidden comes first because it comes first in the list, and its flag comes from the class's
	// own NOMENU.
	const std::vector<std::pair<PClassActor *, uint32_t>> expected = {{Hidden, PCLASS_NOMENU}, {Named, 0}};
	EXPECT_EQ(Entries(), expected);
	for (const FPlayerClass &entry : PlayerClasses)
		EXPECT_EQ(entry.Skins.Size(), 0u);
}

// The message quotes the name passed in ('given'), not the class's type name.
TEST_F(PlayerClassesTest, ValidateMakesTheSameChecksAndANullClassIsUnknown)
{
	struct Case
	{
		PClassActor *cls;
		bool valid;
		std::string message;
	} cases[] = {
	    {nullptr, false, "Unknown player class 'given'\n"},
	    {Walker, false, "Invalid player class 'given'\n"},
	    {Nameless, false, "Missing displayname for player class 'given'\n"},
	    {Named, true, ""},
	    {Hidden, true, ""},
	};
	for (const Case &c : cases)
	{
		FPrintCapture capture;
		EXPECT_EQ(ValidatePlayerClass(c.cls, "given"), c.valid);
		EXPECT_EQ(capture.Text(), c.message);
	}
}

// The first half shows that, outside KEYCONF, every command is ignored silently and the Named
// entry stays.
TEST_F(PlayerClassesTest, TheKeyConfCommandsChangeTheListOnlyWhileKeyConfRuns)
{
	PlayerClasses.Push({Named});
	ParsingKeyConf = false;
	EXPECT_EQ(Run("addplayerclass " + Name(Hidden)), "");
	EXPECT_EQ(Run("addplayerclass ClassesNobody"), "");
	EXPECT_EQ(Run("clearplayerclasses"), "");
	EXPECT_EQ(Entries(), (std::vector<std::pair<PClassActor *, uint32_t>>{{Named, 0}}));

	ParsingKeyConf = true;
	EXPECT_EQ(Run("clearplayerclasses"), "");
	EXPECT_TRUE(Entries().empty());
	// With no argument the command does nothing and prints nothing.
	EXPECT_EQ(Run("addplayerclass"), "");
	EXPECT_EQ(Run("addplayerclass ClassesNobody"), "Unknown player class 'ClassesNobody'\n");
	EXPECT_EQ(Run("addplayerclass " + Name(Walker)), "Invalid player class '" + Name(Walker) + "'\n");
	EXPECT_EQ(Run("addplayerclass " + Name(Nameless) + " nomenu"),
	    "Missing displayname for player class '" + Name(Nameless) + "'\n");
	// The flag in any case; the class's own NOMENU does not count here.
	EXPECT_EQ(Run("addplayerclass " + Name(Named) + " NoMenu"), "");
	// An unknown flag is reported, yet the class is still added with no flags, as the final list
	// shows.
	EXPECT_EQ(Run("addplayerclass " + Name(Hidden) + " hidden"),
	    "Unknown flag 'hidden' for player class '" + Name(Hidden) + "'\n");
	EXPECT_EQ(Entries(), (std::vector<std::pair<PClassActor *, uint32_t>>{{Named, PCLASS_NOMENU}, {Hidden, 0}}));
}

TEST_F(PlayerClassesTest, AddPlayerClassMakesNoNameForAnUnknownClass)
{
	ParsingKeyConf = true;
	Run("addplayerclass ClassesNeverNamedBefore");
	// The second argument asks for an existing name only, so NAME_None here shows the lookup
	// created no name.
	EXPECT_EQ(FName("ClassesNeverNamedBefore", true), NAME_None);
}

TEST_F(PlayerClassesTest, PlayerClassesListsEveryEntryAtAnyTime)
{
	ParsingKeyConf = false;
	EXPECT_EQ(Run("playerclasses"), "");
	PlayerClasses.Push({Named});
	PlayerClasses.Push({Nameless});
	// Each line has a two-column index, and a class without a display name shows an empty name.
	EXPECT_EQ(Run("playerclasses"), "  0: Class = " + Name(Named) + ", Name = Named One\n"
	                                 "  1: Class = " + Name(Nameless) + ", Name = \n");
}

TEST_F(PlayerClassesTest, DisplayNamesAndSkins)
{
	// The display name is empty both for a null class and for a class without one.
	EXPECT_STREQ(GetPrintableDisplayName(Hidden).GetChars(), "Hidden One");
	EXPECT_STREQ(GetPrintableDisplayName(Nameless).GetChars(), "");
	EXPECT_STREQ(GetPrintableDisplayName(nullptr).GetChars(), "");

	FPlayerClass entry{Named};
	// CheckSkin searches the Skins list, so an empty list and any number absent from it (5, -1)
	// give false.
	EXPECT_FALSE(entry.CheckSkin(0));
	entry.Skins.Push(3);
	entry.Skins.Push(7);
	EXPECT_TRUE(entry.CheckSkin(7));
	EXPECT_TRUE(entry.CheckSkin(3));
	EXPECT_FALSE(entry.CheckSkin(5));
	EXPECT_FALSE(entry.CheckSkin(-1));
}

TEST_F(PlayerClassesTest, ColorSetsComeSortedAndTheLaterDefinitionWins)
{
	AddColorSet(Named, 5, "Five");
	AddColorSet(Named, 2, "Two");
	AddColorSet(Named, 5, "Five Again");
	TArray<int> sets;
	// The 99 shows that EnumColorSets empties the output array before filling it.
	sets.Push(99);
	EnumColorSets(Named, &sets);
	// Three definitions give two numbers: the duplicate 5 collapses, and the numbers come out
	// ascending as 2, 5 although they were added as 5, 2.
	ASSERT_EQ(sets.Size(), 2u);
	EXPECT_EQ(sets[0], 2);
	EXPECT_EQ(sets[1], 5);
	ASSERT_NE(GetColorSet(Named, 5), nullptr);
	EXPECT_EQ(GetColorSet(Named, 5)->Name, FName("Five Again"));
	EXPECT_EQ(GetColorSetName(Named, 2), FName("Two"));
	EXPECT_EQ(GetColorSet(Named, 4), nullptr);
	EXPECT_EQ(GetColorSetName(Named, 4), NAME_None);
	// A derived class inherits them; an unrelated class has none.
	EnumColorSets(Hidden, &sets);
	EXPECT_EQ(sets.Size(), 2u);
	EnumColorSets(Nameless, &sets);
	EXPECT_EQ(sets.Size(), 0u);
	EnumColorSets(nullptr, &sets);
	EXPECT_EQ(sets.Size(), 0u);
	EXPECT_EQ(GetColorSet(nullptr, 5), nullptr);
}

// The null-named set 3 on Hidden hides Named's set 3 for Hidden only, and Named still lists 1 and
// 3.
TEST_F(PlayerClassesTest, ASetRemovedForADerivedClassStaysWithItsBase)
{
	AddColorSet(Named, 3, "Three");
	AddColorSet(Named, 1, "One");
	AddColorSet(Hidden, 3, nullptr);
	TArray<int> sets;
	EnumColorSets(Hidden, &sets);
	ASSERT_EQ(sets.Size(), 1u);
	EXPECT_EQ(sets[0], 1);
	EnumColorSets(Named, &sets);
	ASSERT_EQ(sets.Size(), 2u);
	EXPECT_EQ(sets[0], 1);
	EXPECT_EQ(sets[1], 3);
	EXPECT_EQ(GetColorSet(Hidden, 3), nullptr);
	EXPECT_EQ(GetColorSetName(Hidden, 3), NAME_None);
	ASSERT_NE(GetColorSet(Named, 3), nullptr);

	// A definition after the removal brings the number back.
	AddColorSet(Hidden, 3, "Three Again");
	EnumColorSets(Hidden, &sets);
	// The later, named definition for 3 wins over the removal, so Hidden lists 1 and 3 again.
	EXPECT_EQ(sets.Size(), 2u);
	EXPECT_EQ(GetColorSetName(Hidden, 3), FName("Three Again"));
}

} // namespace
