// Message boxes: how they are made and opened, how they answer, and the
// questions of the quit, end-game, quick-save and quick-load commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "gameflow/g_savegame.h"
#include "menu/dmenu.h"
#include "menu/menu.h"
#include "menu/messagebox.h"
#include "menu/menudescriptor.h"
#include "menu/savegamemanager.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "platform/d_event.h"
#include "player/d_player.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "sound/s_sound.h"
#include "support/hud_harness.h"
#include "support/menu_harness.h"
#include "support/sound_harness.h"
#include "swrenderer/scene/viewimports.h"
#include "video/gi.h"

EXTERN_CVAR(Float, dimamount)

namespace
{

// Four list menus, all of one recording class, which the tests tell apart only by descriptor name
// through Showing(). A yes in the Answers test opens "Confirmed". The quick-save and quick-load
// commands open "Savegamemenu" and "Loadgamemenu" when no slot is chosen.
const char *const BoxMenus = R"(
LISTMENU "Mainmenu"
{
	Class "TestRecordingMenu"
}
LISTMENU "Savegamemenu"
{
	Class "TestRecordingMenu"
}
LISTMENU "Loadgamemenu"
{
	Class "TestRecordingMenu"
}
LISTMENU "Confirmed"
{
	Class "TestRecordingMenu"
}
)";

// Counts calls to CountingHandler, the handler every test box gets. SetUp and each Answers case
// reset it to 0.
int HandlerCalls = 0;
void CountingHandler()
{
	HandlerCalls++;
}

// Counts title starts. SetUp routes ViewImports.D_StartTitle here, so ending a single-player game
// shows up as 1.
int TitleStarts = 0;
void RecordTitleStart()
{
	TitleStarts++;
}

// The name of the open list menu's descriptor, "box" for a message box, or
// "" with no menu.
std::string Showing()
{
	if (CurrentMenu == nullptr)
		return "";
	// A message box is recognised by its fields being non-empty, so any box reads as "box"
	// whatever menu it covers.
	if (!MessageBoxFields(CurrentMenu).empty())
		return "box";
	// The descriptor is read by name from the menu's script variables. An open menu without one
	// reads as "?".
	auto **desc = static_cast<DMenuDescriptor **>(CurrentMenu->ScriptVar(FName("mDesc"), nullptr));
	return desc != nullptr && *desc != nullptr ? (*desc)->mMenuName.GetChars() : "?";
}

bool Send(event_t ev)
{
	return M_Responder(&ev);
}

// data1 is narrowed to int16_t, so character and key codes must fit in 16 signed bits.
event_t GuiEvent(int subtype, int code)
{
	event_t ev{};
	ev.type = EV_GUI_Event;
	ev.subtype = uint8_t(subtype);
	ev.data1 = int16_t(code);
	return ev;
}

// SetUp stops the test if the harness scripts failed to compile or the menus failed to read. It
// then puts the game in a single-player level with a living console player, no quick-save slot and
// confirmation on. TearDown puts back the globals the tests change, including the save and load
// requests.
class MessageBoxTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(Harness.CompileError, "") << Harness.CompilePrinted;
		ASSERT_EQ(Harness.ReadMenus(BoxMenus, ""), "") << Harness.Printed;
		M_ClearMenus();
		HandlerCalls = 0;
		TitleStarts = 0;
		// Kept so TearDown can restore the real title starter.
		SavedTitle = ViewImports.D_StartTitle;
		ViewImports.D_StartTitle = RecordTitleStart;
		Sound.Playable({"menu/activate", "menu/dismiss", "menu/invalid"});
		netgame = multiplayer = false;
		usergame = true;
		gamestate = InLevel;
		players[consoleplayer].health = 100;
		// A null quick-save slot means none has been chosen.
		savegameManager.quickSaveSlot = nullptr;
		saveloadconfirmation = true;
	}
	void TearDown() override
	{
		M_ClearMenus();
		ViewImports.D_StartTitle = SavedTitle;
		netgame = multiplayer = false;
		usergame = false;
		savegameManager.quickSaveSlot = nullptr;
		saveloadconfirmation = true;
		savegamefile = savedescription = savename = "";
		sendsave = false;
		gameaction = EGameAction::Nothing;
	}

	// The count runs over the whole test. Tests compare against a difference or a running total;
	// for example QuickLoad expects 1, 2 and then 3 activations.
	size_t Heard(const char *sound) { return Sound.CountSounds(S_FindSound(sound)); }

	FMenuHarness Harness;
	FSoundHarness Sound;
	void (*SavedTitle)() = nullptr;
	// The node whose path and title the quick-save and quick-load cases expect in savegamefile,
	// savedescription and savename.
	FSaveGameNode Slot{"Slot title", "/saves/slot.qvs"};
};

// Creating a box gives it the main menu as parent but leaves the main menu current. The fields
// read text, mode, action and "handler" when a handler is set. The box is destroyed by hand
// because it was never opened.
TEST_F(MessageBoxTest, MadeWithItsValuesAndNotOpened)
{
	M_StartControlPanel(false);
	M_SetMenu(NAME_Mainmenu);
	DMenu *main = CurrentMenu;
	ASSERT_NE(main, nullptr);
	DMenu *box = CreateMessageBoxMenu(main, "Text", 0, false, FName("Confirmed"), CountingHandler);
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(CurrentMenu, main);
	EXPECT_EQ(box->mParentMenu, main);
	EXPECT_EQ(MessageBoxFields(box), "Text|0|Confirmed|handler");
	box->Destroy();
}

// Yes calls the handler and opens the action menu; no plays its sound;
// a notice goes at any key; other characters leave a question open.
TEST_F(MessageBoxTest, Answers)
{
	// When mkey is -1 the event is sent through the responder; otherwise ev stays empty and
	// unused. The case names call menu key 6 enter and 7 back.
	struct Case
	{
		const char *what;
		int mode;
		event_t ev;
		int mkey;  // sent as a menu key instead when not -1
		int handlerCalls;
		const char *showing;  // after
		size_t dismissSounds;
	};
	const Case cases[] = {
	    {"y", 0, GuiEvent(EV_GUI_Char, 'y'), -1, 1, "Confirmed", 0},
	    {"Y", 0, GuiEvent(EV_GUI_Char, 'Y'), -1, 1, "Confirmed", 0},
	    {"enter", 0, {}, 6, 1, "Confirmed", 0},
	    {"n", 0, GuiEvent(EV_GUI_Char, 'n'), -1, 0, "Mainmenu", 1},
	    {"back", 0, {}, 7, 0, "Mainmenu", 1},
	    {"another character", 0, GuiEvent(EV_GUI_Char, 'x'), -1, 0, "box", 0},
	    {"a notice and a key", 1, GuiEvent(EV_GUI_KeyDown, 'a'), -1, 0, "Mainmenu", 0},
	    {"a notice and enter", 1, {}, 6, 0, "Mainmenu", 0},
	};
	// Each case puts a fresh box over Mainmenu. Afterwards "Mainmenu" means the box closed back to
	// its parent, "Confirmed" means yes opened the action menu, and "box" means it is still
	// asking.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		M_ClearMenus();
		HandlerCalls = 0;
		const size_t dismissed = Heard("menu/dismiss");
		M_StartControlPanel(false);
		M_SetMenu(NAME_Mainmenu);
		DMenu *box = CreateMessageBoxMenu(CurrentMenu, "Question", c.mode, false, FName("Confirmed"), CountingHandler);
		// Activation makes the box current; without it the answer would reach Mainmenu instead.
		M_ActivateMenu(box);
		if (c.mkey >= 0)
			CurrentMenu->CallMenuEvent(c.mkey, false);
		else
			Send(c.ev);
		EXPECT_EQ(HandlerCalls, c.handlerCalls);
		EXPECT_EQ(Showing(), c.showing);
		EXPECT_EQ(Heard("menu/dismiss") - dismissed, c.dismissSounds);
	}
}

TEST_F(MessageBoxTest, StartMessageStartsTheMenusWhenNoneIsOpen)
{
	M_StartMessage("Closed", 1, NAME_None);
	EXPECT_EQ(Heard("menu/activate"), 1u);
	ASSERT_NE(CurrentMenu, nullptr);
	EXPECT_EQ(CurrentMenu->mParentMenu, nullptr);
	EXPECT_EQ(MessageBoxFields(CurrentMenu), "Closed|1|None");
	EXPECT_EQ(menuactive, MS_On);

	// Over an open menu: no sound.
	M_ClearMenus();
	M_StartControlPanel(false);
	M_SetMenu(NAME_Mainmenu);
	DMenu *main = CurrentMenu;
	M_StartMessage("Open", 0, FName("Confirmed"));
	// Still one: the earlier call played the only activation sound, and a box over an open menu
	// adds none.
	EXPECT_EQ(Heard("menu/activate"), 1u);
	EXPECT_EQ(CurrentMenu->mParentMenu, main);
	EXPECT_EQ(MessageBoxFields(CurrentMenu), "Open|0|Confirmed");

	// From a script, mode 0 and no action unless given.
	PClass *cls = PClass::FindClass("TestMessageNatives");
	ASSERT_NE(cls, nullptr);
	// Finds a static function of the test script class by name and calls its first variant with no
	// return value.
	auto call = [cls](const char *name, std::vector<VMValue> args) {
		auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName(name), false));
		ASSERT_NE(func, nullptr) << name;
		GlobalVMStack.Call(func->VariantList[0].Impl, args.data(), int(args.size()), nullptr, 0);
	};
	call("Start", {VMValue("From a script")});
	EXPECT_EQ(MessageBoxFields(CurrentMenu), "From a script|0|None");
	// The action name is passed as its FName index.
	call("StartFull", {VMValue("All three"), VMValue(1), VMValue(int(FName("Confirmed").GetIndex()))});
	EXPECT_EQ(MessageBoxFields(CurrentMenu), "All three|1|Confirmed");
}

TEST_F(MessageBoxTest, EndingTheGame)
{
	// Not in a game: refused.
	usergame = false;
	C_DoCommand("menu_endgame");
	EXPECT_EQ(Heard("menu/invalid"), 1u);
	EXPECT_EQ(CurrentMenu, nullptr);

	for (bool net : {false, true})
	{
		SCOPED_TRACE(net);
		M_ClearMenus();
		usergame = true;
		netgame = net;
		TitleStarts = 0;
		const size_t activations = Heard("menu/activate");
		C_DoCommand("menu_endgame");
		EXPECT_EQ(Heard("menu/activate"), activations + 1);
		// Only a net game picks the NETEND question; both carry a handler and mode 0.
		EXPECT_EQ(MessageBoxFields(CurrentMenu), net ? "NETEND|0|None|handler" : "ENDGAME|0|None|handler");
		Send(GuiEvent(EV_GUI_Char, 'y'));
		EXPECT_EQ(CurrentMenu, nullptr);
		EXPECT_EQ(menuactive, MS_Off);
		// A confirmed end returns to the title only outside a net game.
		EXPECT_EQ(TitleStarts, net ? 0 : 1);
	}
}

// The quick-save command over the game's state, the slot and the setting.
TEST_F(MessageBoxTest, QuickSave)
{
	struct Case
	{
		const char *what;
		bool user;
		int health;
		bool multi;
		int state;
		int slot;  // 0 none, 1 the marker, 2 chosen
		bool confirm;
		const char *sound;     // heard, or null
		const char *showing;   // after
		bool saved;            // G_SaveGame asked for at once
	};
	// Worked cases: a dead player is refused with the invalid sound in single player. With
	// multiplayer set, the same health of 0 still opens the save menu. Outside a level nothing is
	// heard or opened. A chosen slot with confirmation off saves at once with no sound.
	const Case cases[] = {
	    {"no game", false, 100, false, InLevel, 2, true, "menu/invalid", "", false},
	    {"dead", true, 0, false, InLevel, 2, true, "menu/invalid", "", false},
	    {"dead in multiplayer", true, 0, true, InLevel, 0, true, "menu/activate", "Savegamemenu", false},
	    {"not in a level", true, 100, false, Intermission, 2, true, nullptr, "", false},
	    {"no slot", true, 100, false, InLevel, 0, true, "menu/activate", "Savegamemenu", false},
	    {"the marker", true, 100, false, InLevel, 1, true, "menu/activate", "Savegamemenu", false},
	    {"without confirmation", true, 100, false, InLevel, 2, false, nullptr, "", true},
	    {"asking", true, 100, false, InLevel, 2, true, "menu/activate", "box", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		M_ClearMenus();
		// Cleared per case so an earlier case's save request cannot pass for this one's.
		sendsave = false;
		savegamefile = "";
		usergame = c.user;
		players[consoleplayer].health = c.health;
		multiplayer = c.multi;
		gamestate = c.state;
		// Indexed by the case's slot field: 0 none, 1 the marker, 2 the fixture's Slot.
		FSaveGameNode *const slots[] = {nullptr, FSavegameManager::QuickSaveMarker(), &Slot};
		savegameManager.quickSaveSlot = slots[c.slot];
		saveloadconfirmation = c.confirm;
		// The total over all sounds is compared, so the case's sound name only tells whether one
		// sound is expected.
		const size_t before = Sound.CountSounds();
		C_DoCommand("quicksave");
		EXPECT_EQ(Sound.CountSounds() - before, c.sound != nullptr ? 1u : 0u);
		EXPECT_EQ(Showing(), c.showing);
		EXPECT_EQ(sendsave, c.saved);
		// The marker is left to the save menu.
		EXPECT_EQ(savegameManager.quickSaveSlot, slots[c.slot]);
		if (c.saved)
		{
			EXPECT_STREQ(savegamefile.GetChars(), "/saves/slot.qvs");
			EXPECT_STREQ(savedescription.GetChars(), "Slot title");
		}
		if (std::string(c.showing) == "box")
		{
			EXPECT_EQ(MessageBoxFields(CurrentMenu), "QSPROMPT|0|None|handler");
			// The menus were closed, so the question stands alone. Yes then requests the save with
			// the slot's path, plays the dismiss sound and leaves no menu.
			EXPECT_EQ(CurrentMenu->mParentMenu, nullptr);
			const size_t dismissed = Heard("menu/dismiss");
			Send(GuiEvent(EV_GUI_Char, 'y'));
			EXPECT_TRUE(sendsave);
			EXPECT_STREQ(savegamefile.GetChars(), "/saves/slot.qvs");
			EXPECT_EQ(Heard("menu/dismiss"), dismissed + 1);
			EXPECT_EQ(CurrentMenu, nullptr);
		}
	}
	// Put back here because TearDown does not reset these.
	multiplayer = false;
	gamestate = InLevel;
	players[consoleplayer].health = 100;
}

// A net game gets only a notice in mode 1 without a load. With no slot, the slot becomes the
// marker and the load menu opens. With confirmation off the load is requested at once, silently.
// Otherwise a mode-0 question with a handler asks, and yes requests the load and closes the menus.
TEST_F(MessageBoxTest, QuickLoad)
{
	// In a net game only a notice.
	netgame = true;
	savegameManager.quickSaveSlot = &Slot;
	C_DoCommand("quickload");
	EXPECT_EQ(MessageBoxFields(CurrentMenu), "QLOADNET|1|None");
	EXPECT_EQ(Heard("menu/activate"), 1u);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	netgame = false;

	// No slot: the marker, then the load menu.
	M_ClearMenus();
	savegameManager.quickSaveSlot = nullptr;
	C_DoCommand("quickload");
	EXPECT_EQ(Showing(), "Loadgamemenu");
	EXPECT_EQ(savegameManager.quickSaveSlot, FSavegameManager::QuickSaveMarker());
	EXPECT_EQ(Heard("menu/activate"), 2u);

	// Without confirmation at once.
	M_ClearMenus();
	savegameManager.quickSaveSlot = &Slot;
	saveloadconfirmation = false;
	C_DoCommand("quickload");
	EXPECT_EQ(CurrentMenu, nullptr);
	EXPECT_STREQ(savename.GetChars(), "/saves/slot.qvs");
	EXPECT_EQ(gameaction, EGameAction::LoadGame);
	gameaction = EGameAction::Nothing;

	// Otherwise the question, after the menus start with their sound.
	saveloadconfirmation = true;
	C_DoCommand("quickload");
	EXPECT_EQ(MessageBoxFields(CurrentMenu), "QLPROMPT|0|None|handler");
	EXPECT_EQ(Heard("menu/activate"), 3u);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	// Menu key 6, the key the Answers cases call enter, answers the question with yes.
	CurrentMenu->CallMenuEvent(6, false);
	EXPECT_EQ(gameaction, EGameAction::LoadGame);
	EXPECT_EQ(CurrentMenu, nullptr);
	EXPECT_EQ(Heard("menu/dismiss"), 1u);
}

// Confirming the quit question ends the program with code 0.
TEST_F(MessageBoxTest, ConfirmingQuitEndsTheProgram)
{
	// The threadsafe style makes Google Test re-run the test binary for the death test, so the
	// exit happens in a child process.
	testing::FLAGS_gtest_death_test_style = "threadsafe";
	gameinfo.quitSound = "";
	// exit(3) is reached only if answering yes did not end the process, and a code of 3 fails the
	// check for 0.
	EXPECT_EXIT(
	    {
		    C_DoCommand("menu_quit");
		    Send(GuiEvent(EV_GUI_Char, 'y'));
		    exit(3);
	    },
	    testing::ExitedWithCode(0), "");
	// Answering no leaves the program running.
	C_DoCommand("menu_quit");
	// Back in this process, no closes the question and leaves no menu open.
	Send(GuiEvent(EV_GUI_Char, 'n'));
	EXPECT_EQ(CurrentMenu, nullptr);
}

// The quit question over the engine archive's main menu: the menu's
// entries stay drawn and the question is centred on the screen, its first
// line in the gap between two entries.
TEST_F(MessageBoxTest, TheQuitQuestionOverTheMainMenu)
{
	FHudHarness hud{320, 200};
	// The engine archive's MENUDEF replaces the test menus, so Mainmenu is the real main menu.
	ASSERT_EQ(Harness.ReadMenus(EngineArchiveLump("MENUDEF"), ""), "") << Harness.Printed;
	const auto savedMessages = gameinfo.quitmessages;
	gameinfo.quitmessages.Clear();
	// The two newlines make three lines of 8 rows: 24 rows centred on row 100 start at 88.
	gameinfo.quitmessages.Push("Leave the test game?\n\nPress y or n");
	const float savedDim = dimamount;
	dimamount = 0.f;
	M_StartControlPanel(false);
	M_SetMenu(NAME_Mainmenu);
	ASSERT_NE(CurrentMenu, nullptr);
	hud.ClearScreen();
	M_Drawer();
	const FHudHarness::Box menu = hud.DrawnBox();
	ASSERT_FALSE(menu.Empty);
	// Three lines of 8 centred on row 100 start at row 88, which the
	// entries (from row 64, 16 apart) leave empty.
	const int height = SmallFont->GetHeight();
	ASSERT_EQ(height, 8);
	// Before the question, rows 88 to 96 hold only background, 320 × 8 pixels.
	EXPECT_EQ(hud.CountIndex(FHudHarness::Background, 0, 88, 320, 96), 320 * 8);
	C_DoCommand("menu_quit");
	ASSERT_EQ(Showing(), "box");
	hud.ClearScreen();
	M_Drawer();
	// Restored right after drawing, before any check can end the test.
	dimamount = savedDim;
	gameinfo.quitmessages = savedMessages;
	hud.SavePicture("quit-question-over-the-main-menu");
	// The menu's top row band still has drawn pixels, so the entries stay visible under the
	// question.
	EXPECT_LT(hud.CountIndex(FHudHarness::Background, menu.Left, menu.Top, menu.Right, menu.Top + height),
	    (menu.Right - menu.Left) * height);
	// The question's first line now fills part of the gap that was empty.
	EXPECT_LT(hud.CountIndex(FHudHarness::Background, 0, 88, 320, 96), 320 * 8);
	// The text is centred: the left of its row stays empty.
	const FHudHarness::Box both = hud.DrawnBox();
	// The question reaches no higher than the menu's own top.
	EXPECT_EQ(both.Top, menu.Top);
	// A centred line this short leaves x 0 to 80 of its rows untouched.
	EXPECT_EQ(hud.CountIndex(FHudHarness::Background, 0, 88, 80, 96), 80 * 8);
}

} // namespace
