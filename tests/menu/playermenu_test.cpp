// The player-setup menu's natives: each reaches the console player's user
// information and its console variable, and only from the current menu.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "menu/dmenu.h"
#include "menu/menu.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "player/d_player.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "support/menu_harness.h"
#include "textures/r_sprites.h"
#include "video/gi.h"

namespace
{

// SetUp and TearDown reset these variables to their defaults, so each test starts from, and
// leaves, the default user settings.
const char *const PlayerCVarNames[] = {"name", "team", "color", "colorset", "skin", "gender", "autoaim",
    "neverswitchonpickup", "playerclass", "cl_run"};

// An unknown name fails the expectation and yields "".
std::string CVarText(const char *name)
{
	FBaseCVar *var = FindCVar(name);
	EXPECT_NE(var, nullptr) << name;
	return var != nullptr ? var->GetHumanString() : "";
}

class PlayerMenuTest : public testing::Test
{
protected:
	// The console player is marked in game and its user information is rebuilt from the reset
	// variables. A new PlayerMenu is made current, because the natives act only for the current
	// menu. TearDown closes the menus, resets the variables and user information, and restores the
	// in-game flag.
	void SetUp() override
	{
		ASSERT_EQ(Harness.CompileError, "") << Harness.CompilePrinted;
		SavedInGame = playeringame[consoleplayer];
		playeringame[consoleplayer] = true;
		for (const char *name : PlayerCVarNames)
			FindCVar(name)->ResetToDefault();
		D_SetupUserInfo();
		PClass *cls = PClass::FindClass("PlayerMenu");
		ASSERT_NE(cls, nullptr);
		Menu = static_cast<DMenu *>(cls->CreateNew());
		M_StartControlPanel(false);
		M_ActivateMenu(Menu);
		ASSERT_EQ(CurrentMenu, Menu);
	}
	void TearDown() override
	{
		M_ClearMenus();
		for (const char *name : PlayerCVarNames)
			FindCVar(name)->ResetToDefault();
		players[consoleplayer].userinfo.Reset();
		playeringame[consoleplayer] = SavedInGame;
		Net_ResetLocalStream();
	}

	// The menu is put first as the native's self argument; the fixture's Menu is used unless
	// another is given.
	void Call(const char *name, std::vector<VMValue> args, DMenu *menu = nullptr)
	{
		PClass *cls = PClass::FindClass("TestPlayerNatives");
		ASSERT_NE(cls, nullptr);
		auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName(name), false));
		ASSERT_NE(func, nullptr) << name;
		args.insert(args.begin(), VMValue(static_cast<DObject *>(menu != nullptr ? menu : Menu)));
		GlobalVMStack.Call(func->VariantList[0].Impl, args.data(), int(args.size()), nullptr, 0);
	}

	FMenuHarness Harness;
	DMenu *Menu = nullptr;
	bool SavedInGame = false;
};

TEST_F(PlayerMenuTest, TheSettingsReachTheUserInformationAndTheVariables)
{
	// The components 0x12, 0xab and 0x05 combine into 0x12ab05, which the variable shows as "12 ab
	// 05".
	Call("Color", {VMValue(0x12), VMValue(0xab), VMValue(0x05)});
	EXPECT_EQ(players[consoleplayer].userinfo.GetColor(), 0x12ab05);
	EXPECT_EQ(CVarText("color"), "12 ab 05");

	Call("ColorSet", {VMValue(3)});
	EXPECT_EQ(CVarText("colorset"), "3");

	struct Text
	{
		const char *func;
		int value;
		const char *cvar;
		const char *expected;
	};
	// Gender values outside 0 to 2, such as -7, read as "other". Team 0 becomes 255 and 3 becomes
	// 2. Any non-zero value turns the switch and run settings on, as 5 shows.
	const Text texts[] = {
	    {"Gender", 0, "gender", "male"},
	    {"Gender", 1, "gender", "female"},
	    {"Gender", 2, "gender", "other"},
	    {"Gender", -7, "gender", "other"},
	    {"Team", 0, "team", "255"},
	    {"Team", 3, "team", "2"},
	    {"SwitchOnPickup", 5, "neverswitchonpickup", "true"},
	    {"SwitchOnPickup", 0, "neverswitchonpickup", "false"},
	    {"AlwaysRun", 1, "cl_run", "true"},
	    {"AlwaysRun", 0, "cl_run", "false"},
	};
	for (const Text &t : texts)
	{
		Call(t.func, {VMValue(t.value)});
		EXPECT_EQ(CVarText(t.cvar), t.expected) << t.func << " " << t.value;
	}
	Call("Autoaim", {VMValue(12.5)});
	EXPECT_EQ(CVarText("autoaim"), "12.5");

	// Line 0 is the random class.
	const bool savedNoRandom = gameinfo.norandomplayerclass;
	gameinfo.norandomplayerclass = false;
	Call("PlayerClassLine", {VMValue(0)});
	EXPECT_EQ(CVarText("playerclass"), "Random");
	EXPECT_EQ(players[consoleplayer].userinfo.GetPlayerClassNum(), -1);
	gameinfo.norandomplayerclass = savedNoRandom;
}

// A class line stores the class number (one less than the line while line
// 0 is the random choice) and the class's display name.
TEST_F(PlayerMenuTest, AClassLineStoresItsNumberAndName)
{
	PClassActor *type = PClass::FindActor("TestPlayer");
	PClassActor *runner = PClass::FindActor("TestMenuRunner");
	ASSERT_NE(type, nullptr);
	ASSERT_NE(runner, nullptr);
	// Saved and replaced with two known classes, so each line maps to a known record; restored at
	// the end.
	const TArray<FPlayerClass> savedClasses = PlayerClasses;
	const bool savedNoRandom = gameinfo.norandomplayerclass;
	PlayerClasses.Clear();
	PlayerClasses.Push(FPlayerClass(type));
	PlayerClasses.Push(FPlayerClass(runner));
	struct Case
	{
		bool norandom;
		int selection;
		int record;
		int number;
		const char *cvar;
	};
	// With random allowed, selection 2 stores number 1 and "Runner", and selection 0 stores -1 and
	// "Random" whatever record is given. With random off, the selection itself is the class
	// number.
	const Case cases[] = {
	    {false, 1, 0, 0, "Test Player"},
	    {false, 2, 1, 1, "Runner"},
	    {false, 0, 1, -1, "Random"},
	    {true, 0, 0, 0, "Test Player"},
	    {true, 1, 1, 1, "Runner"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.norandom << " " << c.selection);
		gameinfo.norandomplayerclass = c.norandom;
		FindCVar("playerclass")->ResetToDefault();
		// The class record goes to the native as a raw pointer into PlayerClasses.
		Call("PlayerClassOf", {VMValue(c.selection), VMValue(static_cast<void *>(&PlayerClasses[c.record]))});
		EXPECT_EQ(CVarText("playerclass"), c.cvar);
		EXPECT_EQ(players[consoleplayer].userinfo.GetPlayerClassNum(), c.number);
	}
	gameinfo.norandomplayerclass = savedNoRandom;
	PlayerClasses = savedClasses;
}

// The name goes through the console as one quoted argument, whatever it
// holds.
TEST_F(PlayerMenuTest, NamesKeepTheirQuotesAndBackslashes)
{
	// Quotes, a trailing backslash and a space all come back unchanged.
	for (const char *name : {"plain", "a\"b", "ends\\", "\"\\\"", "two words"})
	{
		Call("PlayerName", {VMValue(name)});
		EXPECT_EQ(CVarText("name"), name);
	}
}

// A stale menu changes nothing; the name also follows from a menu opened
// on top of the player menu (its text entry), unless that parent is gone.
TEST_F(PlayerMenuTest, OnlyTheCurrentMenuChangesSettings)
{
	// A second player menu, parented to Menu, becomes current, so Menu is no longer current.
	DMenu *top = static_cast<DMenu *>(PClass::FindClass("PlayerMenu")->CreateNew());
	top->mParentMenu = Menu;
	M_ActivateMenu(top);
	ASSERT_EQ(CurrentMenu, top);

	// Called with Menu, which is not current, so team, gender and colour keep their defaults.
	Call("Team", {VMValue(4)});
	Call("Gender", {VMValue(1)});
	Call("Color", {VMValue(1), VMValue(2), VMValue(3)});
	Call("Skin", {VMValue(0)});
	EXPECT_EQ(CVarText("team"), "255");
	EXPECT_EQ(CVarText("gender"), "male");
	EXPECT_NE(players[consoleplayer].userinfo.GetColor(), 0x010203);

	// The name is still accepted from Menu, because Menu is the current menu's parent.
	Call("PlayerName", {VMValue("From the entry")});
	EXPECT_EQ(CVarText("name"), "From the entry");

	// Neither current nor the current menu's parent.
	DMenu *other = static_cast<DMenu *>(PClass::FindClass("PlayerMenu")->CreateNew());
	Call("PlayerName", {VMValue("Stale")}, other);
	EXPECT_EQ(CVarText("name"), "From the entry");
	other->Destroy();

	// A destroyed parent counts as none, and the link is cleared.
	Menu->Destroy();
	// After Menu is destroyed, calling with it changes nothing and clears top's parent link.
	Call("PlayerName", {VMValue("Gone")}, Menu);
	EXPECT_EQ(CVarText("name"), "From the entry");
	EXPECT_EQ(top->mParentMenu, nullptr);
}

// A skin number from the script outside the skin table changes nothing.
TEST_F(PlayerMenuTest, ASkinOutsideTheTableChangesNothing)
{
	const std::string before = CVarText("skin");
	const int skin = players[consoleplayer].userinfo.GetSkin();
	// Below zero, exactly the table size, and far past it: each is refused.
	for (int number : {-1, int(Skins.Size()), int(Skins.Size()) + 1000})
	{
		Call("Skin", {VMValue(number)});
		EXPECT_EQ(CVarText("skin"), before) << number;
		EXPECT_EQ(players[consoleplayer].userinfo.GetSkin(), skin) << number;
	}
	// Skin 0 is tried only when the table has an entry.
	if (Skins.Size() > 0)
	{
		Call("Skin", {VMValue(0)});
		EXPECT_EQ(CVarText("skin"), Skins[0].SkinName.GetChars());
	}
}

} // namespace
