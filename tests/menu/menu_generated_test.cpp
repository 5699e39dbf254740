// The menus filled from the game data: the layout rule, the episode, player
// class and key-binding menus, and the skill menu of a new game.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "actors/info.h"
#include "console/c_keysections.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_skill.h"
#include "menu/menu.h"
#include "menu/menu_layout.h"
#include "menu/menudescriptor.h"
#include "menu/optionvalues.h"
#include "menu/menuitembase.h"
#include "platform/d_runstate.h"
#include "player/d_player.h"
#include "support/menu_harness.h"
#include "support/print_capture.h"
#include "video/gi.h"

namespace
{

// Reads a script-declared field of a menu object by name, so the tests can check values that have
// no C++ member; T must be the field's declared type, because the pointer ScriptVar returns is
// cast to it as it is.
template<class T>
T &Field(DObject *obj, const char *name)
{
	return *static_cast<T *>(obj->ScriptVar(FName(name), nullptr));
}

// The game data the menus read, put back after each case.
struct FSavedGameData
{
	// Each member copies its global when the fixture is constructed, before SetUp clears them. The
	// destructor writes every copy back, so the episodes, skills, sections, classes or restart
	// value a case leaves behind do not reach the next case.
	TArray<FEpisode> Episodes = AllEpisodes;
	TArray<FSkillInfo> Skills = AllSkills;
	int Default = DefaultSkill;
	TArray<FKeySection> Sections = KeySections;
	TArray<FPlayerClass> Classes = PlayerClasses;
	int Generation = SkillMenuGeneration;
	int Restart = restart;
	~FSavedGameData()
	{
		AllEpisodes = Episodes;
		AllSkills = Skills;
		DefaultSkill = Default;
		KeySections = Sections;
		PlayerClasses = Classes;
		SkillMenuGeneration = Generation;
		restart = Restart;
	}
};

// Builds a heap list descriptor with one text item at x 0 for each given y, each item as tall as
// the line spacing. The caller owns it and must Destroy it, as the layout table does after each
// case.
DListMenuDescriptor *ListWithItems(double posy, std::initializer_list<double> itemys, int spacing)
{
	auto *desc = new DListMenuDescriptor;
	desc->mYpos = posy;
	desc->mLinespacing = spacing;
	for (double y : itemys)
		desc->mItems.Push(CreateListMenuItemText(0, y, spacing, 'x', "x", nullptr, {}, {}, NAME_None, 0));
	return desc;
}

// Each case starts from empty episode, skill, key-section and class lists and reads its own menu
// text through Harness. Read then generates the menus from whatever the case pushed into those
// globals.
class GeneratedMenus : public testing::Test
{
protected:
	void SetUp() override
	{
		// Stops the case if the harness failed to compile its scripts and prints what was printed
		// then, since no menu could be built.
		ASSERT_EQ(Harness.CompileError, "") << Harness.CompilePrinted;
		AllEpisodes.Clear();
		AllSkills.Clear();
		KeySections.Clear();
		PlayerClasses.Clear();
		// SkillDefaultPosition writes the same -1 back before each of its cases, so every build
		// there starts from the same generation.
		DefaultSkill = -1;
		SkillMenuGeneration = -1;
		restart = 0;
	}

	void AddEpisodes(int count, const char *pic = "")
	{
		for (int i = 0; i < count; i++)
		{
			FEpisode ep;
			ep.Name.Format("Episode %d", i + 1);
			ep.PicName = pic;
			// Hotkeys run from '1' by the episode's index: the first episode gets '1' and the
			// ninth gets '9'.
			ep.Key = char('1' + i);
			AllEpisodes.Push(ep);
		}
	}

	void AddSkills(int count)
	{
		for (int i = 0; i < count; i++)
		{
			FSkillInfo skill;
			skill.MenuName.Format("Skill %d", i + 1);
			// Skill hotkeys run from 'a', so the third skill gets 'c'.
			skill.MenuKey = char('a' + i);
			AllSkills.Push(skill);
		}
	}

	// The generated menus are built only when the text parsed. The returned message is empty on
	// success, which every caller asserts.
	std::string Read(const std::string &menudef)
	{
		std::string error = Harness.ReadMenus(menudef, "");
		if (error.empty())
			M_CreateMenus();
		return error;
	}

	// dyn_cast yields null when the descriptor under that name is of the other kind. Asserting
	// non-null therefore also checks whether a list menu or an option menu was generated.
	static DListMenuDescriptor *List(const char *name)
	{
		return dyn_cast<DListMenuDescriptor>(FMenuHarness::Find(name));
	}
	static DOptionMenuDescriptor *Options(const char *name)
	{
		return dyn_cast<DOptionMenuDescriptor>(FMenuHarness::Find(name));
	}

	// Declared before Harness, so its copies are taken first and its destructor runs after
	// Harness's, restoring the globals last.
	FSavedGameData Saved;
	FMenuHarness Harness;
};

// Checks M_ListLayout against hand-worked values, then checks that M_MoveListItems shifts the
// existing items only when topdelta is negative. In every row, totalheight spans from the topmost
// of the position and the existing items to the end of k lines: in the first row, 30 down to 50 +
// 8 * 20 = 210 gives 180.
TEST(MenuLayout, Table)
{
	FMenuClassesStarted started;
	FMenuHarness harness;
	ASSERT_EQ(harness.CompileError, "") << harness.CompilePrinted;
	struct Case
	{
		double posy;
		std::initializer_list<double> items;
		int spacing;
		int k;
		int totalheight;
		int topdelta;
	};
	const Case cases[] = {
	    // The worked example: existing items move up 5.
	    {50, {30, 40}, 20, 8, 180, -5},
	    {50, {}, 20, 1, 20, 65},
	    {100.9, {}, 16, 3, 48, 26},
	    // Positions are cut toward zero, and so is the division: -35 / 2
	    // is -17.
	    {-10.5, {-3.7}, 10, 2, 20, 95},
	    {60, {20}, 30, 7, 250, -35},
	    {60, {21}, 31, 7, 256, -38},
	};
	for (const Case &c : cases)
	{
		// A fresh descriptor per case, destroyed at the end of the case, keeps one case's items
		// from reaching the next.
		DListMenuDescriptor *desc = ListWithItems(c.posy, c.items, c.spacing);
		const FListLayout layout = M_ListLayout(desc, c.k);
		EXPECT_EQ(layout.totalheight, c.totalheight) << c.posy;
		EXPECT_EQ(layout.topdelta, c.topdelta) << c.posy;
		std::vector<double> before;
		for (DMenuItemBase *item : desc->mItems)
			before.push_back(item->mYpos);
		M_MoveListItems(desc, layout);
		for (unsigned i = 0; i < desc->mItems.Size(); i++)
			EXPECT_EQ(desc->mItems[i]->mYpos, before[i] + (c.topdelta < 0 ? c.topdelta : 0)) << c.posy;
		desc->Destroy();
	}
}

// Menu text shared by most cases. Each TestAt adds one item ahead of the generated entries, so
// Episodemenu and Skillmenu hold one item more than their entries, while Playerclassmenu has none.
// CustomizeControls must exist for key sections to be added.
const char *const ListMenus = R"(
LISTMENU "Episodemenu"
{
	Position 48, 50
	Linespacing 20
	TestAt 0, 30
}
LISTMENU "Playerclassmenu"
{
	Position 48, 60
	Linespacing 16
}
LISTMENU "Skillmenu"
{
	Position 48, 60
	Linespacing 16
	TestAt 0, 40
}
OPTIONMENU "CustomizeControls"
{
	Title "Controls"
}
)";

// Three episodes, the second with a picture. The entries follow the TestAt item from position 48,
// 50 in steps of the Linespacing of 20, and each opens the skill menu with its episode index as
// parameter. Selection starts on the first entry at index 1, and with more than one entry nothing
// is chosen automatically.
TEST_F(GeneratedMenus, EpisodesJoinTheListMenu)
{
	AddEpisodes(3);
	AllEpisodes[1].PicName = "MPATCH";
	ASSERT_EQ(Read(ListMenus), "");
	DListMenuDescriptor *ld = List("Episodemenu");
	ASSERT_NE(ld, nullptr);
	ASSERT_EQ(ld->mItems.Size(), 4u);
	EXPECT_EQ(ld->mSelectedItem, 1);
	EXPECT_EQ(ld->mAutoselect, -1);
	const char *classes[] = {"ListMenuItemTextItem", "ListMenuItemPatchItem", "ListMenuItemTextItem"};
	for (int i = 0; i < 3; i++)
	{
		DMenuItemBase *item = ld->mItems[i + 1];
		EXPECT_EQ(item->GetClass()->TypeIdent, FName(classes[i])) << i;
		EXPECT_EQ(item->mAction, NAME_Skillmenu);
		EXPECT_EQ(Field<int>(item, "mParam"), i);
		EXPECT_EQ(item->mXpos, 48);
		EXPECT_EQ(item->mYpos, 50 + 20 * i);
	}
	EXPECT_EQ(Field<FString>(ld->mItems[1], "mText"), "Episode 1");
}

TEST_F(GeneratedMenus, TheWorkedLayoutMovesItemsUpAndEntriesDown)
{
	AddEpisodes(8);
	ASSERT_EQ(Read(ListMenus), "");
	DListMenuDescriptor *ld = List("Episodemenu");
	ASSERT_NE(ld, nullptr);
	ASSERT_EQ(ld->mItems.Size(), 9u);
	// Eight entries of 20 match the table's first row, with topdelta -5: the TestAt item rises
	// from 30 to 25 while the entries start 5 lower, at 55.
	EXPECT_EQ(ld->mItems[0]->mYpos, 25);
	EXPECT_EQ(ld->mItems[1]->mYpos, 55);
	EXPECT_EQ(ld->mItems[8]->mYpos, 55 + 7 * 20);
}

TEST_F(GeneratedMenus, TooManyEpisodesMakeAnOptionMenu)
{
	// Nine episodes, one more than the case above, no longer stay a list. An option menu under the
	// same name replaces it, and its last entry keeps index 8 as parameter.
	AddEpisodes(9);
	ASSERT_EQ(Read(ListMenus), "");
	DOptionMenuDescriptor *od = Options("Episodemenu");
	ASSERT_NE(od, nullptr);
	EXPECT_EQ(od->mTitle, "$MNU_EPISODE");
	EXPECT_EQ(od->mPosition, -15);
	EXPECT_EQ(od->mIndent, 160);
	EXPECT_EQ(od->mSelectedItem, 0);
	ASSERT_EQ(od->mItems.Size(), 9u);
	EXPECT_EQ(od->mItems[8]->GetClass()->TypeIdent, FName("OptionMenuItemSubmenu"));
	EXPECT_EQ(od->mItems[8]->mAction, NAME_Skillmenu);
	EXPECT_EQ(Field<int>(od->mItems[8], "mParam"), 8);
	EXPECT_EQ(Field<FString>(od->mItems[8], "mLabel"), "Episode 9");
}

TEST_F(GeneratedMenus, OneEpisodeIsChosenAtOnceEvenWhenItDoesNotFit)
{
	// A single episode is autoselected at once, and a spacing of 400 does not turn the menu into
	// an option menu. Without TestAt, the entry is the only item.
	AddEpisodes(1);
	ASSERT_EQ(Read(R"(
LISTMENU "Episodemenu"
{
	Position 0, 10
	Linespacing 400
}
)"),
	    "");
	DListMenuDescriptor *ld = List("Episodemenu");
	ASSERT_NE(ld, nullptr);
	ASSERT_EQ(ld->mItems.Size(), 1u);
	EXPECT_EQ(ld->mAutoselect, 0);
}

TEST_F(GeneratedMenus, WithoutListMenusTheClassMenuIsAnOptionMenuEndingInRandom)
{
	// With empty menu text there is no list to fill, so both the class menu and the episode menu
	// are generated as option menus. With the class list cleared in SetUp, the class menu holds
	// only the random entry, whose parameter -1 leads on to the episode menu.
	ASSERT_EQ(Read(""), "");
	DOptionMenuDescriptor *od = Options("Playerclassmenu");
	ASSERT_NE(od, nullptr);
	EXPECT_EQ(od->mTitle, "$MNU_CHOOSECLASS");
	EXPECT_EQ(od->mNetgameMessage, "$NEWGAME");
	ASSERT_EQ(od->mItems.Size(), 1u);
	EXPECT_EQ(Field<FString>(od->mItems[0], "mLabel"), "Random");
	EXPECT_EQ(Field<int>(od->mItems[0], "mParam"), -1);
	EXPECT_EQ(od->mItems[0]->mAction, NAME_Episodemenu);
	ASSERT_NE(Options("Episodemenu"), nullptr);
}

TEST_F(GeneratedMenus, ASingleClassPassesStraightOn)
{
	// Playerclassmenu in the shared text has no TestAt and no classes are pushed, yet one item
	// comes out. It is a zero-sized item at 0, 0 that is autoselected, so the menu moves on
	// without showing a choice.
	ASSERT_EQ(Read(ListMenus), "");
	DListMenuDescriptor *ld = List("Playerclassmenu");
	ASSERT_NE(ld, nullptr);
	ASSERT_EQ(ld->mItems.Size(), 1u);
	DMenuItemBase *item = ld->mItems[0];
	EXPECT_EQ(item->mXpos, 0);
	EXPECT_EQ(item->mYpos, 0);
	EXPECT_EQ(Field<int>(item, "mHeight"), 0);
	EXPECT_EQ(Field<FString>(item, "mHotkey"), "p");
	EXPECT_EQ(Field<FString>(item, "mText"), "player");
	EXPECT_EQ(Field<int>(item, "mParam"), -1000);
	EXPECT_EQ(ld->mAutoselect, 0);
}

// Three classes of the engine archive under names of the test's own, the
// second hidden from the menus; the names are put back at the end.
class SeveralClasses : public GeneratedMenus
{
protected:
	void SetUp() override
	{
		// Base SetUp runs first, so PlayerClasses is empty before the three classes are pushed in
		// order.
		GeneratedMenus::SetUp();
		const char *names[] = {"PlayerPawn", "Actor", "TestPlayer"};
		const char *shown[] = {"Fighter", "Hidden", "Cleric"};
		for (int i = 0; i < 3; i++)
		{
			PClassActor *cls = PClass::FindActor(names[i]);
			ASSERT_NE(cls, nullptr) << names[i];
			// The old display name is recorded before it is overwritten, so TearDown restores
			// every name already changed even if a later lookup fails its assertion.
			Names.emplace_back(cls, cls->DisplayName);
			cls->DisplayName = shown[i];
			PlayerClasses.Push(FPlayerClass(cls, i == 1 ? 1 : 0));
		}
	}
	void TearDown() override
	{
		for (auto &[cls, name] : Names)
			cls->DisplayName = name;
		// The random-class flag is restored as well, since cases below set it.
		gameinfo.norandomplayerclass = SavedNoRandom;
	}

	std::vector<std::pair<PClassActor *, FString>> Names;
	// Captured when the fixture is constructed, before any case changes it.
	bool SavedNoRandom = gameinfo.norandomplayerclass;
};

TEST_F(SeveralClasses, ListTheShownClassesThenRandom)
{
	ASSERT_EQ(Read(R"(
LISTMENU "Playerclassmenu"
{
	Position 48, 60
	Linespacing 16
	TestAt 0, 30
}
)"),
	    "");
	DListMenuDescriptor *ld = List("Playerclassmenu");
	ASSERT_NE(ld, nullptr);
	ASSERT_EQ(ld->mItems.Size(), 4u);
	EXPECT_EQ(ld->mSelectedItem, 1);
	EXPECT_EQ(ld->mAutoselect, -1);
	struct Entry
	{
		const char *text;
		const char *hotkey;
		int param;
		double y;
	};
	// Three entries of 16: the rule moves nothing here, and the entries
	// start at the menu's own position, the random one on the last line.
	const Entry expected[] = {{"Fighter", "F", 0, 60}, {"Cleric", "C", 2, 76}, {"$MNU_RANDOM", "r", -1, 92}};
	// Parameters are indices into PlayerClasses, so Cleric keeps 2 although it is the second entry
	// shown. Hotkeys are compared without regard to case.
	for (int i = 0; i < 3; i++)
	{
		DMenuItemBase *item = ld->mItems[i + 1];
		EXPECT_EQ(Field<FString>(item, "mText"), expected[i].text) << i;
		EXPECT_STRCASEEQ(Field<FString>(item, "mHotkey").GetChars(), expected[i].hotkey) << i;
		EXPECT_EQ(Field<int>(item, "mParam"), expected[i].param) << i;
		EXPECT_EQ(item->mYpos, expected[i].y) << i;
		EXPECT_EQ(item->mXpos, 48) << i;
		EXPECT_EQ(item->mAction, NAME_Episodemenu) << i;
	}
	// The TestAt item stays at 30 because the rule moved nothing.
	EXPECT_EQ(ld->mItems[0]->mYpos, 30);
	// The classes advanced the position; the random entry did not.
	EXPECT_EQ(ld->mYpos, 92);

	// With random left out and no TestAt, the menu holds just the two shown classes.
	gameinfo.norandomplayerclass = true;
	ASSERT_EQ(Read(R"(
LISTMENU "Playerclassmenu"
{
	Position 48, 60
	Linespacing 16
}
)"),
	    "");
	ld = List("Playerclassmenu");
	ASSERT_NE(ld, nullptr);
	ASSERT_EQ(ld->mItems.Size(), 2u);
	EXPECT_EQ(Field<FString>(ld->mItems[1], "mText"), "Cleric");
}

TEST_F(SeveralClasses, ATallListBecomesAnOptionMenuEndingInRandom)
{
	// Three lines of 64 are 192, over the 190 that fit.
	ASSERT_EQ(Read(R"(
LISTMENU "Playerclassmenu"
{
	Position 48, 60
	Linespacing 64
}
)"),
	    "");
	// The fallback labels its random entry "Random" rather than the list's "$MNU_RANDOM", and it
	// keeps the class indices 0 and 2 as parameters.
	DOptionMenuDescriptor *od = Options("Playerclassmenu");
	ASSERT_NE(od, nullptr);
	EXPECT_EQ(od->mTitle, "$MNU_CHOOSECLASS");
	EXPECT_EQ(od->mNetgameMessage, "$NEWGAME");
	ASSERT_EQ(od->mItems.Size(), 3u);
	const char *labels[] = {"Fighter", "Cleric", "Random"};
	const int params[] = {0, 2, -1};
	for (int i = 0; i < 3; i++)
	{
		EXPECT_EQ(Field<FString>(od->mItems[i], "mLabel"), labels[i]) << i;
		EXPECT_EQ(Field<int>(od->mItems[i], "mParam"), params[i]) << i;
		EXPECT_EQ(od->mItems[i]->mAction, NAME_Episodemenu) << i;
	}

	// At 63 the three lines fit.
	ASSERT_EQ(Read(R"(
LISTMENU "Playerclassmenu"
{
	Position 48, 60
	Linespacing 63
}
)"),
	    "");
	EXPECT_NE(List("Playerclassmenu"), nullptr);

	// Even with random left out the fallback offers it.
	gameinfo.norandomplayerclass = true;
	ASSERT_EQ(Read(""), "");
	od = Options("Playerclassmenu");
	ASSERT_NE(od, nullptr);
	ASSERT_EQ(od->mItems.Size(), 3u);
	EXPECT_EQ(Field<FString>(od->mItems[2], "mLabel"), "Random");
}

TEST_F(GeneratedMenus, CrosshairsFromEveryListInOrder)
{
	// File 1 names three, file 2 renames two and adds one; 0 is never
	// taken, and a number may come back within one lump.
	Harness.AddLump(1, "XHAIRS", "0 Zero\n1 Dot\n2 Cross\n3 Ring\n");
	Harness.AddLump(2, "XHAIRS", "2 \"Big Cross\"\n7 Star\n0 Nothing\n1 Point\n7 Spark\n");
	// The menu text declares an empty Crosshairs list, and M_CreateMenus fills it from the lumps.
	Harness.OpenFiles(R"(OptionValue "Crosshairs" { })", "");
	ASSERT_EQ(Harness.Read(), "");
	M_CreateMenus();
	FOptionValues **found = OptionValues.CheckKey(NAME_Crosshairs);
	ASSERT_NE(found, nullptr);
	const TArray<FOptionValues::Pair> &values = (*found)->mValues;
	struct Expected
	{
		double value;
		const char *text;
	};
	// The last text read for a number wins, both across files (2 becomes "Big Cross") and within
	// one lump (7 ends as "Spark"). Number 0 keeps "None" whatever a lump says.
	const Expected expected[] = {{0, "None"}, {1, "Point"}, {2, "Big Cross"}, {3, "Ring"}, {7, "Spark"}};
	ASSERT_EQ(values.Size(), std::size(expected));
	for (unsigned i = 0; i < values.Size(); i++)
	{
		EXPECT_EQ(values[i].Value, expected[i].value) << i;
		EXPECT_EQ(values[i].Text, expected[i].text) << i;
		// Entries carry only numbers, with no text value.
		EXPECT_EQ(values[i].TextValue, "") << i;
	}
}

TEST_F(GeneratedMenus, CrosshairListsNeedTheMenuList)
{
	Harness.AddLump(1, "XHAIRS", "1 Dot\n");
	// Lumps exist, but the menu text declares no Crosshairs list, so none is created.
	Harness.OpenFiles("", "");
	ASSERT_EQ(Harness.Read(), "");
	M_CreateMenus();
	EXPECT_EQ(OptionValues.CheckKey(NAME_Crosshairs), nullptr);
}

using GeneratedMenusDeathTest = GeneratedMenus;

// The DeathTest suffix makes googletest run this suite before the others. EXPECT_EXIT runs M_Init
// in a child process, which must exit with code 255 and print the message.
TEST_F(GeneratedMenusDeathTest, AnAbortingItemStopsTheStartUp)
{
	Harness.OpenFiles("", R"(
LISTMENU "Broken"
{
	TestAborts 0
}
)");
	EXPECT_EXIT(M_Init(), testing::ExitedWithCode(255), "Failed to initialize menus");
	// An item that does not abort reads through the same start-up.
	Harness.OpenFiles("", R"(
LISTMENU "Broken"
{
	TestAborts 2
}
)");
	// This M_Init runs in the test process itself, so the list must be found here afterwards.
	M_Init();
	DListMenuDescriptor *ld = List("Broken");
	ASSERT_NE(ld, nullptr);
	EXPECT_EQ(ld->mItems.Size(), 1u);
}

TEST_F(GeneratedMenus, KeySectionsBecomeControlLines)
{
	FKeySection section;
	section.mTitle = "Movement";
	section.mActions.Push({"Jump", "+jump"});
	section.mActions.Push({"Crouch", "+crouch"});
	KeySections.Push(section);
	ASSERT_EQ(Read(ListMenus), "");
	DOptionMenuDescriptor *od = Options("CustomizeControls");
	ASSERT_NE(od, nullptr);
	// Four items: a blank spacer, the section title as a header, then one control line per action,
	// whose action is the command.
	ASSERT_EQ(od->mItems.Size(), 4u);
	EXPECT_EQ(Field<FString>(od->mItems[0], "mLabel"), " ");
	EXPECT_EQ(Field<int>(od->mItems[0], "mHeader"), 0);
	EXPECT_EQ(Field<FString>(od->mItems[1], "mLabel"), "Movement");
	EXPECT_EQ(Field<int>(od->mItems[1], "mHeader"), 1);
	EXPECT_EQ(od->mItems[2]->GetClass()->TypeIdent, FName("OptionMenuItemControlBase"));
	EXPECT_EQ(Field<FString>(od->mItems[2], "mLabel"), "Jump");
	EXPECT_EQ(od->mItems[3]->mAction, FName("+crouch"));

	// Without the menu nothing is made.
	ASSERT_EQ(Read(""), "");
	EXPECT_EQ(FMenuHarness::Find("CustomizeControls"), nullptr);
}

// Each case rebuilds the option skill menu from empty menu text and checks which item is selected
// first. Hidden skills get no item, so a hidden skill drops the count by one; for example, five
// skills with no default select item 2.
TEST_F(GeneratedMenus, SkillDefaultPosition)
{
	struct Case
	{
		const char *what;
		int skills;
		int hidden; // -1 none
		int defaultskill;
		int expected;
	};
	const Case cases[] = {
	    {"five, no default", 5, -1, -1, 2},
	    {"default 4 with one of five hidden", 5, 2, 4, 1},
	    {"hidden default", 5, 1, 1, 0},
	    {"plain default", 5, -1, 3, 3},
	};
	for (const Case &c : cases)
	{
		AllSkills.Clear();
		AddSkills(c.skills);
		if (c.hidden >= 0)
			AllSkills[c.hidden].NoMenu = true;
		DefaultSkill = c.defaultskill;
		SkillMenuGeneration = -1;
		ASSERT_EQ(Read(""), "");
		M_StartupSkillMenu(&GameStartupInfo);
		DOptionMenuDescriptor *od = Options("Skillmenu");
		ASSERT_NE(od, nullptr) << c.what;
		EXPECT_EQ(od->mTitle, "$MNU_CHOOSESKILL") << c.what;
		EXPECT_EQ(od->mSelectedItem, c.expected) << c.what;
		EXPECT_EQ(od->mItems.Size(), unsigned(c.skills - (c.hidden >= 0))) << c.what;
	}
}

TEST_F(GeneratedMenus, NoSkillForTheMenuIsAnError)
{
	AddSkills(2);
	AllSkills[0].NoMenu = AllSkills[1].NoMenu = true;
	ASSERT_EQ(Read(ListMenus), "");
	std::string error;
	try
	{
		M_StartupSkillMenu(&GameStartupInfo);
	}
	catch (const CRecoverableError &err)
	{
		error = err.GetMessage();
	}
	// error stays empty if nothing is thrown, so the comparison also fails when M_StartupSkillMenu
	// throws nothing.
	EXPECT_EQ(error, "No valid skills for menu found. At least one must be defined.");
	// Through the menu stack nothing opens.
	M_StartControlPanel(false);
	// Opening the skill menu through M_SetMenu throws the same kind of error and leaves no current
	// menu.
	EXPECT_THROW(M_SetMenu(NAME_Skillmenu, 0), CRecoverableError);
	EXPECT_EQ(CurrentMenu, nullptr);
	M_ClearMenus();
}

TEST_F(GeneratedMenus, SkillListIsRefilledNotDoubled)
{
	AddSkills(3);
	AllSkills[2].MustConfirm = true;
	AllSkills[1].PicName = "MPATCH";
	AllSkills[1].PlayerClassNames[FName("Fighter")] = "Brawler";
	AddEpisodes(2);
	AllEpisodes[1].NoSkillMenu = true;
	ASSERT_EQ(Read(ListMenus), "");
	DListMenuDescriptor *ld = List("Skillmenu");
	ASSERT_NE(ld, nullptr);
	FGameStartup gs;
	gs.Episode = 0;
	// Called twice on purpose: the second call must replace the entries, so four items remain (the
	// TestAt item plus three skills) instead of seven.
	M_StartupSkillMenu(&gs);
	M_StartupSkillMenu(&gs);
	ASSERT_EQ(ld->mItems.Size(), 4u);
	EXPECT_EQ(ld->mSelectedItem, 2);
	EXPECT_EQ(ld->mAutoselect, -1);
	EXPECT_EQ(ld->mItems[1]->mAction, NAME_Startgame);
	EXPECT_EQ(ld->mItems[2]->GetClass()->TypeIdent, FName("ListMenuItemPatchItem"));
	// The skill marked MustConfirm starts through the confirming action, with its skill index 2 as
	// parameter.
	EXPECT_EQ(ld->mItems[3]->mAction, NAME_StartgameConfirm);
	EXPECT_EQ(Field<int>(ld->mItems[3], "mParam"), 2);

	// A class-specific name wins over the picture; a skipping episode asks
	// nothing and chooses at once.
	gs.PlayerClass = "Fighter";
	gs.Episode = 1;
	M_StartupSkillMenu(&gs);
	ASSERT_EQ(ld->mItems.Size(), 4u);
	EXPECT_EQ(ld->mItems[2]->GetClass()->TypeIdent, FName("ListMenuItemTextItem"));
	EXPECT_EQ(Field<FString>(ld->mItems[2], "mText"), "Brawler");
	EXPECT_EQ(ld->mItems[3]->mAction, NAME_Startgame);
	EXPECT_EQ(ld->mAutoselect, 2);

	// An episode out of range is one without "noskillmenu".
	gs.Episode = 77;
	M_StartupSkillMenu(&gs);
	EXPECT_EQ(ld->mItems[3]->mAction, NAME_StartgameConfirm);
	EXPECT_EQ(ld->mAutoselect, -1);
}

TEST_F(GeneratedMenus, ATallSkillListFallsBackAndStaysAnOptionMenu)
{
	AddSkills(12);
	ASSERT_EQ(Read(ListMenus), "");
	FGameStartup gs;
	// Twelve skills make the list fall back to an option menu and set the generation to 1. A
	// second call keeps the same descriptor with twelve items, not twenty-four.
	M_StartupSkillMenu(&gs);
	DOptionMenuDescriptor *od = Options("Skillmenu");
	ASSERT_NE(od, nullptr);
	EXPECT_EQ(od->mItems.Size(), 12u);
	EXPECT_EQ(od->mSelectedItem, 5);
	EXPECT_EQ(SkillMenuGeneration, 1);
	M_StartupSkillMenu(&gs);
	EXPECT_EQ(Options("Skillmenu"), od);
	EXPECT_EQ(od->mItems.Size(), 12u);

	// After a restart the list menu is new; the first call places the
	// entries from its position without a fit test.
	restart = 1;
	ASSERT_EQ(Read(ListMenus), "");
	M_StartupSkillMenu(&gs);
	DListMenuDescriptor *ld = List("Skillmenu");
	ASSERT_NE(ld, nullptr);
	ASSERT_EQ(ld->mItems.Size(), 13u);
	EXPECT_EQ(ld->mItems[1]->mYpos, 60);
	EXPECT_EQ(ld->mItems[12]->mYpos, 60 + 11 * 16);
}

TEST_F(GeneratedMenus, ANonListSkillMenuIsReused)
{
	AddSkills(2);
	ASSERT_EQ(Read(R"(
OPTIONMENU "Skillmenu"
{
	Title "Mine"
	Position 20
	StaticText "old line"
}
)"),
	    "");
	DOptionMenuDescriptor *od = Options("Skillmenu");
	ASSERT_NE(od, nullptr);
	FGameStartup gs;
	// The option menu defined in the text is kept: its title and position stay, while its static
	// line is replaced by the two skill entries.
	M_StartupSkillMenu(&gs);
	EXPECT_EQ(Options("Skillmenu"), od);
	EXPECT_EQ(od->mTitle, "Mine");
	EXPECT_EQ(od->mPosition, 20);
	ASSERT_EQ(od->mItems.Size(), 2u);
	EXPECT_EQ(Field<FString>(od->mItems[1], "mLabel"), "Skill 2");
}

} // namespace
