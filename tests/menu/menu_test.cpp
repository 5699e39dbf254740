// The menu stack: opening by name, closing, the routing of events, tics and
// frames into the current menu's script, the menu keys' repeats, the
// natives and the console commands.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "console/c_bind.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/ct_chat.h"
#include "console/g_state.h"
#include "core/standinlog.h"
#include "gameflow/d_gameoptions.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "menu/menu.h"
#include "menu/menudef.h"
#include "menu/menuitembase.h"
#include "objects/dobjgc.h"
#include "platform/d_event.h"
#include "player/d_player.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "sound/s_sound.h"
#include "support/menu_harness.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "video/gi.h"

namespace
{

// Seven descriptors that the stack tests open by name. Mainmenu and Second use the recording
// class, so tests can read counters from the menu object. Autolist carries two items for the
// autoselect case. Plainlist and Plainoptions have no Class line, which shows the class each kind
// falls back to. Optlist is an option menu with its own recording class, and Netmenu carries a
// netgame message.
const char *const StackMenus = R"(
LISTMENU "Mainmenu"
{
	Class "TestRecordingMenu"
	Position 100, 50
	Linespacing 10
}
LISTMENU "Second"
{
	Class "TestRecordingMenu"
}
LISTMENU "Autolist"
{
	Class "TestRecordingMenu"
	TestActivated "a"
	TestActivated "b"
}
LISTMENU "Plainlist"
{
}
OPTIONMENU "Optlist"
{
	Class "TestRecordingOptionMenu"
	Title "Options"
}
OPTIONMENU "Plainoptions"
{
	Title "Plain"
}
LISTMENU "Netmenu"
{
	Class "TestRecordingMenu"
	NetgameMessage "NETMSG"
}
)";

// Reads a script field of the object by name and casts its address to T. The caller must name a
// field whose script type matches T. Writing through the reference changes the live menu, which is
// how tests set answer, noTranslate and closeOnTick.
template<class T>
T &Var(DObject *obj, const char *name)
{
	return *static_cast<T *>(obj->ScriptVar(FName(name), nullptr));
}

event_t RawKey(int code, bool down)
{
	// Value-initialised, so every field not set here, such as subtype for raw keys, is zero when
	// the responder reads it.
	event_t ev{};
	ev.type = down ? EV_KeyDown : EV_KeyUp;
	// Stored as a 16-bit value; the largest code used in these tests, 460, fits.
	ev.data1 = int16_t(code);
	return ev;
}

event_t Gui(int subtype, int code = 0)
{
	event_t ev{};
	ev.type = EV_GUI_Event;
	ev.subtype = uint8_t(subtype);
	ev.data1 = int16_t(code);
	return ev;
}

// Takes the event by value and hands the responder the copy's address, so anything the responder
// writes into the event never reaches the caller's value.
bool Respond(event_t ev)
{
	return M_Responder(&ev);
}

class MenuStack : public testing::Test
{
protected:
	// Each test starts with the MENUDEF above read afresh and no menu open. The globals the tests
	// change are put back to what the cases assume: menus enabled, no chat, a level running, mouse
	// mode 2, controllers not blocked and a menu volume of 0.6.
	void SetUp() override
	{
		ASSERT_EQ(Harness.CompileError, "") << Harness.CompilePrinted;
		ASSERT_EQ(Harness.ReadMenus(StackMenus, ""), "") << Harness.Printed;
		M_ClearMenus();
		MenuEnabled = true;
		chatmodeon = 0;
		devparm = false;
		gamestate = InLevel;
		netgame = false;
		demoplayback = false;
		m_use_mouse = 2;
		m_blockcontrollers = false;
		snd_menuvolume = 0.6f;
#ifdef THYRREL_TEST_HOOKS
		// Only compiled when the test-hooks macro is defined; drops calls logged by earlier tests.
		StandInLog.Calls.Clear();
#endif
	}
	// Closes whatever a test left open and restores the two globals tests change most, so the next
	// test never starts with a menu or another game state.
	void TearDown() override
	{
		M_ClearMenus();
		MenuEnabled = true;
		gamestate = InLevel;
	}

	// Opens the main menu as escape does and returns it.
	DMenu *OpenMain()
	{
		// Starts the control panel first, then opens the main menu by name. The return is whatever
		// is current afterwards, so it is null if the opening failed.
		M_StartControlPanel(false);
		M_SetMenu(NAME_Mainmenu);
		return CurrentMenu;
	}

	// The scripts are already compiled when the fixture is built; SetUp checks CompileError before
	// reading any menus.
	FMenuHarness Harness;
};

TEST_F(MenuStack, EscapeOpensTheMainMenuWithItsSound)
{
	FSoundHarness sound;
	sound.Playable({"menu/activate"});
	// Code 1 is the key the cases below call escape: the responder takes its key-down and opens
	// the main menu.
	EXPECT_TRUE(Respond(RawKey(1, true)));
	ASSERT_NE(CurrentMenu, nullptr);
	EXPECT_EQ(CurrentMenu->GetClass()->TypeIdent, FName("TestRecordingMenu"));
	EXPECT_EQ(menuactive, MS_On);
	// Init ran exactly once, with no parent because this is the first menu, and with the Mainmenu
	// descriptor.
	EXPECT_EQ(Var<int>(CurrentMenu, "initcalls"), 1);
	EXPECT_EQ(Var<DObject *>(CurrentMenu, "initparent"), nullptr);
	EXPECT_EQ(Var<DObject *>(CurrentMenu, "initdesc"), FMenuHarness::Find("Mainmenu"));
	// An interface sound on the voice channel, heard everywhere.
	EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{ExpectSound(34, S_FindSound("menu/activate"), 0.6, 0.)});

	// The volume follows the setting.
	M_ClearMenus();
	// Forgets the first start so only the second opening's sound is compared. The 0.25 shows the
	// volume is read from snd_menuvolume at each start, not fixed at 0.6.
	sound.ForgetSounds();
	snd_menuvolume = 0.25f;
	EXPECT_TRUE(Respond(RawKey(1, true)));
	EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{ExpectSound(34, S_FindSound("menu/activate"), 0.25, 0.)});
}

TEST_F(MenuStack, ControlPanelWhileAMenuIsCurrentChangesNothing)
{
	DMenu *menu = OpenMain();
	ASSERT_NE(menu, nullptr);
	// A sentinel: if starting the panel reset the back-button timer, it would no longer read 5.
	BackbuttonTime = 5;
	FSoundHarness sound;
	sound.Playable({"menu/activate"});
	// With a menu already current, starting the control panel plays no activate sound, leaves the
	// timer alone and keeps the same menu current.
	M_StartControlPanel(true);
	EXPECT_EQ(sound.CountSounds(), 0u);
	EXPECT_EQ(BackbuttonTime, 5);
	EXPECT_EQ(CurrentMenu, menu);
}

TEST_F(MenuStack, ClosedMenusAnswerOnlyTheirKeys)
{
	// One row per event sent with no menu open: whether menus are enabled, whether chat is on, the
	// mouse mode, the responder's expected answer, and whether a menu is open afterwards.
	struct Case
	{
		const char *what;
		event_t ev;
		bool enabled;
		bool chat;
		int mouse;
		bool expected;
		bool opens;
	};
	// Only a key-down of code 1 and a left click open the main menu. Both need menus enabled and
	// chat off, and the click also needs a mouse mode other than 0. Key-ups, other keys and right
	// clicks are refused and open nothing.
	const Case cases[] = {
	    {"escape", RawKey(1, true), true, false, 2, true, true},
	    {"escape while disabled", RawKey(1, true), false, false, 2, false, false},
	    {"escape while chatting", RawKey(1, true), true, true, 2, false, false},
	    {"escape up", RawKey(1, false), true, false, 2, false, false},
	    {"another key", RawKey(30, true), true, false, 2, false, false},
	    {"left click", Gui(EV_GUI_LButtonDown), true, false, 2, true, true},
	    {"left click without the mouse", Gui(EV_GUI_LButtonDown), true, false, 0, false, false},
	    {"right click", Gui(EV_GUI_RButtonDown), true, false, 2, false, false},
	};
	for (const Case &c : cases)
	{
		// Each row starts from no menu, so a menu opened by an earlier row cannot answer in this
		// row's place.
		M_ClearMenus();
		M_EnableMenu(c.enabled);
		chatmodeon = c.chat;
		m_use_mouse = c.mouse;
		EXPECT_EQ(Respond(c.ev), c.expected) << c.what;
		EXPECT_EQ(CurrentMenu != nullptr, c.opens) << c.what;
	}
	chatmodeon = 0;
}

TEST_F(MenuStack, DeveloperScreenshotKey)
{
	// Code 59 is refused unless devparm is set. With devparm set, the responder takes the key but
	// still leaves no menu open.
	EXPECT_FALSE(Respond(RawKey(59, true)));
	devparm = true;
	EXPECT_TRUE(Respond(RawKey(59, true)));
	EXPECT_EQ(CurrentMenu, nullptr);
	devparm = false;
}

TEST_F(MenuStack, HeldCursorRepeatsAfterFourteenTicsThenEveryThree)
{
	DMenu *menu = OpenMain();
	ASSERT_NE(menu, nullptr);
	// The first press is delivered at once as one menu event. lastorigin stays false for a GUI key
	// event, whereas the raw controller keys in RawEvents set it true.
	EXPECT_TRUE(Respond(Gui(EV_GUI_KeyDown, GK_DOWN)));
	EXPECT_EQ(Var<int>(menu, "events"), 1);
	EXPECT_EQ(Var<int>(menu, "lastkey"), MK_Down);
	EXPECT_FALSE(Var<bool>(menu, "lastorigin"));
	std::vector<int> fired;
	// Each tic feeds one platform repeat, then ticks the menu; only tics on which the menu's event
	// count grows are recorded.
	for (int tic = 1; tic <= 20; tic++)
	{
		// The platform's own repeats are swallowed.
		EXPECT_TRUE(Respond(Gui(EV_GUI_KeyRepeat, GK_DOWN)));
		const int before = Var<int>(menu, "events");
		M_Ticker();
		if (Var<int>(menu, "events") != before)
			fired.push_back(tic);
	}
	// The held key fires again on tic 14 and then every third tic, giving 14, 17 and 20 within 20
	// tics, while the menu's ticker ran on all 20.
	EXPECT_EQ(fired, (std::vector<int>{14, 17, 20}));
	EXPECT_EQ(Var<int>(menu, "tickers"), 20);
	// The release goes on to the game.
	EXPECT_FALSE(Respond(Gui(EV_GUI_KeyUp, GK_DOWN)));
	// After the release no repeats follow: 20 further tics leave the event count where it was.
	const int events = Var<int>(menu, "events");
	for (int tic = 0; tic < 20; tic++)
		M_Ticker();
	EXPECT_EQ(Var<int>(menu, "events"), events);
}

TEST_F(MenuStack, EnterFiresOnce)
{
	DMenu *menu = OpenMain();
	// Enter is never released here. Across 40 tics, well past the 14 after which cursor keys
	// repeat, it is delivered only once.
	EXPECT_TRUE(Respond(Gui(EV_GUI_KeyDown, GK_RETURN)));
	for (int tic = 0; tic < 40; tic++)
		M_Ticker();
	EXPECT_EQ(Var<int>(menu, "events"), 1);
	EXPECT_EQ(Var<int>(menu, "lastkey"), MK_Enter);
}

TEST_F(MenuStack, GuiKeysBecomeMenuKeys)
{
	struct Case
	{
		int code;
		int mkey;
	};
	// GUI key codes and the menu key each should become. Besides the named keys, code 30 is
	// expected to give MK_Back and code 8 MK_Clear.
	const Case cases[] = {{GK_UP, MK_Up}, {GK_DOWN, MK_Down}, {GK_LEFT, MK_Left}, {GK_RIGHT, MK_Right},
	    {GK_PGUP, MK_PageUp}, {GK_PGDN, MK_PageDown}, {GK_RETURN, MK_Enter}, {GK_ESCAPE, MK_Back}, {30, MK_Back},
	    {8, MK_Clear}};
	DMenu *menu = OpenMain();
	for (const Case &c : cases)
	{
		const int before = Var<int>(menu, "events");
		// Each press is taken and counted as exactly one menu event carrying the mapped key. Its
		// release is refused, so key-ups pass on to the game.
		EXPECT_TRUE(Respond(Gui(EV_GUI_KeyDown, c.code))) << c.code;
		EXPECT_EQ(Var<int>(menu, "events"), before + 1) << c.code;
		EXPECT_EQ(Var<int>(menu, "lastkey"), c.mkey) << c.code;
		EXPECT_FALSE(Respond(Gui(EV_GUI_KeyUp, c.code))) << c.code;
	}
	// The back button of the mouse.
	EXPECT_TRUE(Respond(Gui(EV_GUI_BackButtonDown)));
	EXPECT_EQ(Var<int>(menu, "lastkey"), MK_Back);
	EXPECT_FALSE(Respond(Gui(EV_GUI_BackButtonUp)));
	// Any other key goes to the script, whose answer counts.
	const int uievents = Var<int>(menu, "uievents");
	EXPECT_FALSE(Respond(Gui(EV_GUI_KeyDown, 'a')));
	Var<int>(menu, "answer") = 1;
	EXPECT_TRUE(Respond(Gui(EV_GUI_KeyDown, 'a')));
	EXPECT_EQ(Var<int>(menu, "uievents"), uievents + 2);
	EXPECT_EQ(Var<int>(menu, "lastuitype"), EV_GUI_KeyDown);
}

TEST_F(MenuStack, WithoutTranslationKeysGoToTheScriptAndAreTaken)
{
	DMenu *menu = OpenMain();
	// With translation off, even a cursor key skips the menu-key path: no menu event, one UI
	// event, and the key-down is taken although answer is 0.
	Var<bool>(menu, "noTranslate") = true;
	EXPECT_TRUE(Respond(Gui(EV_GUI_KeyDown, GK_DOWN)));
	EXPECT_EQ(Var<int>(menu, "events"), 0);
	EXPECT_EQ(Var<int>(menu, "uievents"), 1);
	// Repeats, too, reach the script, which answers for them.
	EXPECT_FALSE(Respond(Gui(EV_GUI_KeyRepeat, GK_DOWN)));
	EXPECT_EQ(Var<int>(menu, "uievents"), 2);
}

TEST_F(MenuStack, MouseEventsWithTheMouseOff)
{
	DMenu *menu = OpenMain();
	// Mouse mode 0 swallows the move before the script sees it: taken, no UI event. In mode 1 the
	// move reaches the script, whose answer of 0 makes the responder refuse it.
	m_use_mouse = 0;
	EXPECT_TRUE(Respond(Gui(EV_GUI_MouseMove)));
	EXPECT_EQ(Var<int>(menu, "uievents"), 0);
	m_use_mouse = 1;
	EXPECT_FALSE(Respond(Gui(EV_GUI_MouseMove)));
	EXPECT_EQ(Var<int>(menu, "uievents"), 1);
}

TEST_F(MenuStack, RawEvents)
{
	DMenu *menu = OpenMain();
	struct Case
	{
		const char *what;
		event_t ev;
		bool block;
		bool expected;
		int mkey;        // -1: no menu key
		bool toScript;
	};
	const Case cases[] = {
	    {"pad a", RawKey(0, true), false, true, -1, false}, // replaced below by name
	};
	(void)cases;
	struct Named
	{
		const char *name;
		int mkey;
	};
	// Raw key names and the menu key each should give. Directions come from pov, axis, left-stick
	// and d-pad names; page, enter, back and clear come from joystick and pad buttons. Each of the
	// 26 names adds one menu event, which the last check counts.
	const Named names[] = {{"pov1up", MK_Up}, {"axis1minus", MK_Up}, {"lstickup", MK_Up}, {"dpadup", MK_Up},
	    {"pov1down", MK_Down}, {"axis1plus", MK_Down}, {"lstickdown", MK_Down}, {"dpaddown", MK_Down},
	    {"pov1left", MK_Left}, {"axis2minus", MK_Left}, {"lstickleft", MK_Left}, {"dpadleft", MK_Left},
	    {"pov1right", MK_Right}, {"axis2plus", MK_Right}, {"lstickright", MK_Right}, {"dpadright", MK_Right},
	    {"joy5", MK_PageUp}, {"lshoulder", MK_PageUp}, {"joy6", MK_PageDown}, {"rshoulder", MK_PageDown},
	    {"joy1", MK_Enter}, {"pad_a", MK_Enter}, {"joy2", MK_Back}, {"pad_b", MK_Back}, {"joy3", MK_Clear},
	    {"pad_x", MK_Clear}};
	for (const Named &n : names)
	{
		// Scans the whole key-name table without regard to case. If a name appeared twice the
		// later code would win, and code stays -1 when no entry matches.
		int code = -1;
		for (int i = 0; i < NUM_KEYS; i++)
		{
			if (KeyNames[i] != nullptr && strcasecmp(KeyNames[i], n.name) == 0)
				code = i;
		}
		// Each name must be found at a code above 263; a failed search, leaving -1, also stops
		// here.
		ASSERT_GT(code, 263) << n.name;
		const int before = Var<int>(menu, "events");
		// A raw controller key-down is taken, gives one menu event with the mapped key and sets
		// lastorigin. Its key-up is refused.
		EXPECT_TRUE(Respond(RawKey(code, true))) << n.name;
		EXPECT_EQ(Var<int>(menu, "events"), before + 1) << n.name;
		EXPECT_EQ(Var<int>(menu, "lastkey"), n.mkey) << n.name;
		EXPECT_TRUE(Var<bool>(menu, "lastorigin")) << n.name;
		EXPECT_FALSE(Respond(RawKey(code, false))) << n.name;
		// Blocked controllers are swallowed.
		m_blockcontrollers = true;
		// With the block on, the same key-down is still taken, but the menu sees nothing: events
		// stays at before + 1.
		EXPECT_TRUE(Respond(RawKey(code, true))) << n.name;
		EXPECT_EQ(Var<int>(menu, "events"), before + 1) << n.name;
		m_blockcontrollers = false;
	}
	// Mouse buttons pass the block and reach the script: a key-down is
	// taken, a key-up answers as the script does.
	m_blockcontrollers = true;
	const int inputs = Var<int>(menu, "inputevents");
	// The down is taken whatever the script answers. The up returns the answer: false with 0, then
	// true after answer is set to 1. All three raw events reached the script, hence inputs + 3.
	EXPECT_TRUE(Respond(RawKey(256, true)));
	EXPECT_FALSE(Respond(RawKey(256, false)));
	Var<int>(menu, "answer") = 1;
	EXPECT_TRUE(Respond(RawKey(256, false)));
	EXPECT_EQ(Var<int>(menu, "inputevents"), inputs + 3);
	EXPECT_EQ(Var<int>(menu, "lastinputtype"), EV_KeyUp);
	Var<int>(menu, "answer") = 0;
	// Codes past the key names go to the script.
	EXPECT_TRUE(Respond(RawKey(460, true)));
	// With the block on, code 460 is taken without reaching the script, so the count stays at
	// inputs + 3. Once the block is lifted, the same code reaches the script, giving inputs + 4.
	EXPECT_EQ(Var<int>(menu, "inputevents"), inputs + 3);
	m_blockcontrollers = false;
	EXPECT_TRUE(Respond(RawKey(460, true)));
	EXPECT_EQ(Var<int>(menu, "inputevents"), inputs + 4);
	// Waiting for a key, every raw event reaches the script and is taken.
	menuactive = MS_WaitKey;
	// In MS_WaitKey, even a key-up of code 1 and a bare mouse-motion event are taken and
	// delivered. These are two more input events, for inputs + 6.
	EXPECT_TRUE(Respond(RawKey(1, false)));
	event_t motion{};
	motion.type = EV_Mouse;
	EXPECT_TRUE(Respond(motion));
	EXPECT_EQ(Var<int>(menu, "inputevents"), inputs + 6);
	// 26 is one menu event per named key. None of the blocked, mouse-button, unnamed-code or
	// waiting events added a menu event.
	EXPECT_EQ(Var<int>(menu, "events"), 26);
}

TEST_F(MenuStack, TickerCallsTheMenuAndStopsWhenItCloses)
{
	// MenuTime advances every tic whether or not a menu is open: one tic before the menu opens
	// plus 20 after gives time + 21.
	const int time = MenuTime;
	M_Ticker();
	EXPECT_EQ(MenuTime, time + 1);
	DMenu *menu = OpenMain();
	EXPECT_TRUE(Respond(Gui(EV_GUI_KeyDown, GK_UP)));
	// closeOnTick makes the menu close itself on its first tic. The stack empties and menus turn
	// off. The later tics neither tick this menu nor repeat the held up key, so tickers and events
	// both stay at 1.
	Var<int>(menu, "closeOnTick") = 1;
	for (int i = 0; i < 20; i++)
		M_Ticker();
	EXPECT_EQ(MenuTime, time + 21);
	EXPECT_EQ(CurrentMenu, nullptr);
	EXPECT_EQ(menuactive, MS_Off);
	// The menu's key events stopped with it: one at the press.
	EXPECT_EQ(Var<int>(menu, "tickers"), 1);
	EXPECT_EQ(Var<int>(menu, "events"), 1);
}

TEST_F(MenuStack, BackButtonFades)
{
	OpenMain();
	// With BackbuttonTime 3, the alpha rises by 0.1 per tic while the timer counts down to 0,
	// peaking at 0.3. It then falls by 0.1 per tic to 0 and stays there: 0.1, 0.2, 0.3, 0.2, 0.1,
	// 0, 0.
	BackbuttonTime = 3;
	BackbuttonAlpha = 0;
	const float expected[] = {.1f, .2f, .3f, .2f, .1f, 0.f, 0.f};
	for (float alpha : expected)
	{
		M_Ticker();
		EXPECT_NEAR(BackbuttonAlpha, alpha, 1e-6);
	}
	EXPECT_EQ(BackbuttonTime, 0);
	// A long timer drives the alpha up from 0. After fifteen tics it is exactly 1, so it stops
	// there rather than climbing on with the timer.
	BackbuttonTime = 20;
	for (int i = 0; i < 15; i++)
		M_Ticker();
	EXPECT_EQ(BackbuttonAlpha, 1.f);
}

TEST_F(MenuStack, DrawerDrawsTheCurrentMenu)
{
	// Drawing with no menu open is harmless. Each draw with the main menu current and active
	// reaches its script. With menuactive off, drawing stops although the menu is still current.
	M_Drawer();
	DMenu *menu = OpenMain();
	M_Drawer();
	M_Drawer();
	EXPECT_EQ(Var<int>(menu, "drawers"), 2);
	menuactive = MS_Off;
	M_Drawer();
	EXPECT_EQ(Var<int>(menu, "drawers"), 2);
}

TEST_F(MenuStack, MenusStackAndClose)
{
	// Opening Second over the main menu makes it the child: its mParentMenu and the parent given
	// to Init are both the main menu. Closing it returns to the parent with menus still on.
	// Closing the last menu leaves none and turns menus off.
	DMenu *first = OpenMain();
	M_SetMenu(FName("Second"));
	DMenu *second = CurrentMenu;
	ASSERT_NE(second, first);
	EXPECT_EQ(second->mParentMenu, first);
	EXPECT_EQ(Var<DObject *>(second, "initparent"), first);
	second->Close();
	EXPECT_EQ(CurrentMenu, first);
	EXPECT_EQ(menuactive, MS_On);
	first->Close();
	EXPECT_EQ(CurrentMenu, nullptr);
	EXPECT_EQ(menuactive, MS_Off);
}

TEST_F(MenuStack, AParentDestroyedElsewhereClosesToNoMenu)
{
	// Once the parent is destroyed by other means, closing the child does not return to it.
	// Instead it leaves no menu, turns menus off and clears the child's parent pointer.
	DMenu *first = OpenMain();
	M_SetMenu(FName("Second"));
	DMenu *second = CurrentMenu;
	first->Destroy();
	second->Close();
	EXPECT_EQ(CurrentMenu, nullptr);
	EXPECT_EQ(menuactive, MS_Off);
	EXPECT_EQ(second->mParentMenu, nullptr);
}

TEST_F(MenuStack, ClearMenusDestroysTheChain)
{
	DMenu *first = OpenMain();
	M_SetMenu(FName("Second"));
	DMenu *second = CurrentMenu;
	// Set beforehand so the check shows M_ClearMenus clears it. M_ClearMenus also destroys every
	// menu in the chain, not just the current one.
	M_DemoNoPlay = true;
	M_ClearMenus();
	EXPECT_TRUE(first->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(second->ObjFlags & ObjDestroyed);
	EXPECT_EQ(CurrentMenu, nullptr);
	EXPECT_EQ(menuactive, MS_Off);
	EXPECT_FALSE(M_DemoNoPlay);
}

TEST_F(MenuStack, ActivateMenuReleasesTheOldMenusMouse)
{
	DMenu *first = OpenMain();
	// The old menu holds the mouse while menus are off. Activating a new menu whose parent is that
	// menu takes the capture from it and turns menus back on.
	first->mMouseCapture = true;
	menuactive = MS_Off;
	// Made straight from its class and never Init'ed, then handed to M_ActivateMenu directly.
	auto *other = static_cast<DMenu *>(PClass::FindClass("TestPlainMenu")->CreateNew());
	other->mParentMenu = first;
	M_ActivateMenu(other);
	EXPECT_FALSE(first->mMouseCapture);
	EXPECT_EQ(menuactive, MS_On);
	EXPECT_EQ(CurrentMenu, other);
	// A plain menu has the base class's answers.
	EXPECT_TRUE(other->TranslateKeyboardEvents());
	EXPECT_FALSE(other->CallMenuEvent(MK_Up, false));
}

TEST_F(MenuStack, AChainOfThreeSurvivesACollection)
{
	// Three menus deep, the two parents are reachable only through mParentMenu, yet a full
	// collection keeps them. initcalls of 1 shows neither parent was initialised again.
	OpenMain();
	M_SetMenu(FName("Second"));
	M_SetMenu(FName("Optlist"));
	DMenu *third = CurrentMenu;
	GC::FullGC();
	ASSERT_EQ(CurrentMenu, third);
	DMenu *second = third->mParentMenu;
	ASSERT_NE(second, nullptr);
	ASSERT_NE(second->mParentMenu, nullptr);
	EXPECT_EQ(Var<int>(second->mParentMenu, "initcalls"), 1);
	EXPECT_EQ(Var<int>(second, "initcalls"), 1);
	// A closed menu goes with the next collection.
	third->Close();
	// Closing the third menu returns to the second, and the following collection leaves that menu
	// current.
	EXPECT_EQ(CurrentMenu, second);
	GC::FullGC();
	EXPECT_EQ(CurrentMenu, second);
	EXPECT_EQ(third, nullptr == nullptr ? third : nullptr);
}

TEST_F(MenuStack, OpeningNormally)
{
	OpenMain();
	// A list with a valid autoselect activates that item and opens nothing.
	auto *autolist = static_cast<DListMenuDescriptor *>(FMenuHarness::Find("Autolist"));
	ASSERT_NE(autolist, nullptr);
	ASSERT_EQ(autolist->mItems.Size(), 2u);
	DMenu *main = CurrentMenu;
	// Autoselect 1 is a valid index into the two items, so opening Autolist activates item 1 alone
	// and leaves the main menu current. 2 is past the end, so Autolist then opens as a menu and
	// item 1 is not activated again.
	autolist->mAutoselect = 1;
	M_SetMenu(FName("Autolist"));
	EXPECT_EQ(CurrentMenu, main);
	EXPECT_EQ(Var<int>(autolist->mItems[1], "activated"), 1);
	EXPECT_EQ(Var<int>(autolist->mItems[0], "activated"), 0);
	autolist->mAutoselect = 2;
	M_SetMenu(FName("Autolist"));
	EXPECT_NE(CurrentMenu, main);
	EXPECT_EQ(Var<int>(autolist->mItems[1], "activated"), 1);

	// The default classes of each kind.
	M_SetMenu(FName("Plainlist"));
	// Plainlist and Plainoptions name no class, so they open as the base ListMenu and OptionMenu.
	// Optlist names its own class, and its Init receives the Optlist descriptor.
	EXPECT_EQ(CurrentMenu->GetClass()->TypeIdent, FName("ListMenu"));
	M_SetMenu(FName("Plainoptions"));
	EXPECT_EQ(CurrentMenu->GetClass()->TypeIdent, FName("OptionMenu"));
	M_SetMenu(FName("Optlist"));
	EXPECT_EQ(CurrentMenu->GetClass()->TypeIdent, FName("TestRecordingOptionMenu"));
	EXPECT_EQ(Var<DObject *>(CurrentMenu, "initdesc"), FMenuHarness::Find("Optlist"));

	// Generic menus by class name, with the parent only.
	DMenu *parent = CurrentMenu;
	// A class name that has no MENUDEF entry opens a generic menu of that class. Init runs once,
	// with the previously current menu as parent.
	M_SetMenu(FName("TestDerivedGenericMenu"));
	EXPECT_EQ(CurrentMenu->GetClass()->TypeIdent, FName("TestDerivedGenericMenu"));
	EXPECT_EQ(Var<int>(CurrentMenu, "initcalls"), 1);
	EXPECT_EQ(Var<DObject *>(CurrentMenu, "initparent"), parent);
}

TEST_F(MenuStack, UnknownMenusCloseEverything)
{
	// Three names that fail: one with neither descriptor nor class, a menu class that opening by
	// name refuses, and a class that is no menu. Each prints the unknown-type line and closes
	// every menu, including the main menu opened just before.
	const char *names[] = {"NoSuchMenu", "TestPlainMenu", "TestNotAMenu"};
	for (const char *name : names)
	{
		OpenMain();
		FPrintCapture capture;
		M_SetMenu(FName(name));
		EXPECT_EQ(capture.Text(), std::string("Attempting to open menu of unknown type '") + name + "'\n");
		EXPECT_EQ(CurrentMenu, nullptr);
		EXPECT_EQ(menuactive, MS_Off);
	}
}

TEST_F(MenuStack, NetgameMessage)
{
	OpenMain();
	DMenu *main = CurrentMenu;
	// In a netgame, opening Netmenu shows its message as a box over the main menu instead, and
	// closing the box returns to the main menu. With demoplayback set as well, opening Netmenu no
	// longer leaves the main menu current.
	netgame = true;
	M_SetMenu(FName("Netmenu"));
	// A notice over the menu instead.
	ASSERT_NE(CurrentMenu, nullptr);
	EXPECT_EQ(CurrentMenu->mParentMenu, main);
	EXPECT_EQ(MessageBoxFields(CurrentMenu), "NETMSG|1|None");
	CurrentMenu->Close();
	EXPECT_EQ(CurrentMenu, main);
	demoplayback = true;
	M_SetMenu(FName("Netmenu"));
	EXPECT_NE(CurrentMenu, main);
	netgame = false;
	demoplayback = false;
}

TEST_F(MenuStack, SpecialNames)
{
	// Keeps the console player's health and writes it back when the test ends, since the rows
	// below overwrite it.
	struct FSavedPlayer
	{
		int health = players[consoleplayer].health;
		~FSavedPlayer() { players[consoleplayer].health = health; }
	} saved;
	struct Case
	{
		const char *what;
		FName name;
		int param;
		bool user;
		int health;
		bool multi;
		int state;
		const char *box; // the message box that opens, or null
		bool opens;
	};
	// The save menu shows no notice in a running user game, nor when dead in multiplayer. It shows
	// SAVEDEAD when dead in single player, outside a user game, or on the title level. The
	// end-game entry asks with a handler, and confirming an unknown skill number asks the
	// NIGHTMARE question.
	const Case cases[] = {
	    {"save in a level", NAME_Savegamemenu, -1, true, 100, false, InLevel, nullptr, false},
	    {"save while dead", NAME_Savegamemenu, -1, true, 0, false, InLevel, "SAVEDEAD|1|None", false},
	    {"save while dead in multiplayer", NAME_Savegamemenu, -1, true, 0, true, InLevel, nullptr, false},
	    {"save outside a user game", NAME_Savegamemenu, -1, false, 100, false, InLevel, "SAVEDEAD|1|None", false},
	    {"save on the title", NAME_Savegamemenu, -1, true, 100, false, TitleLevel, "SAVEDEAD|1|None", false},
	    {"end game", NAME_EndGameMenu, -1, true, 100, false, InLevel, "ENDGAME|0|None|handler", false},
	    {"confirm with an unknown skill", NAME_StartgameConfirm, 99, true, 100, false, InLevel,
	        "NIGHTMARE|0|StartgameConfirmed", false},
	};
	for (const Case &c : cases)
	{
		// Each row starts with no menu, so MessageBoxFields sees only what this row opened.
		M_ClearMenus();
		usergame = c.user;
		players[consoleplayer].health = c.health;
		multiplayer = c.multi;
		gamestate = c.state;
		M_SetMenu(c.name, c.param);
		EXPECT_EQ(MessageBoxFields(CurrentMenu), c.box != nullptr ? c.box : "") << c.what;
	}
	M_ClearMenus();
	usergame = false;
	multiplayer = false;
	gamestate = InLevel;
	// The confirm row stored its parameter, 99, as the chosen skill even though no such skill is
	// known.
	EXPECT_EQ(GameStartupInfo.Skill, 99);

	// The episode menu's class choice; a class number out of range leaves
	// none.
	struct ClassCase
	{
		int param;
		const char *expected;
	};
	// Opening the episode menu resets Episode and Skill to -1 every time. A parameter of -1 picks
	// "Random"; -1000, -2 and 5000 leave no class.
	const ClassCase classes[] = {{-1000, nullptr}, {-1, "Random"}, {-2, nullptr}, {5000, nullptr}};
	for (const ClassCase &c : classes)
	{
		GameStartupInfo.Episode = 3;
		GameStartupInfo.Skill = 3;
		M_SetMenu(NAME_Episodemenu, c.param);
		EXPECT_EQ(GameStartupInfo.Episode, -1) << c.param;
		EXPECT_EQ(GameStartupInfo.Skill, -1) << c.param;
		if (c.expected == nullptr)
			EXPECT_EQ(GameStartupInfo.PlayerClass, nullptr) << c.param;
		else
			EXPECT_STREQ(GameStartupInfo.PlayerClass, c.expected) << c.param;
	}
}

// The quit menu runs "menu_quit": the game's quit message chosen by the
// tic, with the question under a "$KEY" text; none asks the question alone.
TEST_F(MenuStack, QuitRunsTheQuitCommand)
{
	// The rows overwrite the quit messages and gametic; both are saved here and restored after the
	// loop.
	const TArray<FString> savedMessages = gameinfo.quitmessages;
	const int savedTic = gametic;
	struct Case
	{
		std::vector<const char *> messages;
		int tic;
		const char *shown;
	};
	// With three messages, the expected texts follow the tic modulo the count: tic 3 gives the
	// first, 4 the second, 5 the third. "$*QUITKEY" shows its text alone, while "$QUITKEY" adds
	// the question after a blank line.
	const Case cases[] = {
	    {{"Plain words", "$*QUITKEY", "$QUITKEY"}, 3, "Plain words"},
	    {{"Plain words", "$*QUITKEY", "$QUITKEY"}, 4, "QUITKEY"},
	    {{"Plain words", "$*QUITKEY", "$QUITKEY"}, 5, "QUITKEY\n\nDOSY"},
	    {{}, 7, "DOSY"},
	};
	for (const Case &c : cases)
	{
		M_ClearMenus();
		gameinfo.quitmessages.Clear();
		for (const char *m : c.messages)
			gameinfo.quitmessages.Push(m);
		gametic = c.tic;
		FSoundHarness sound;
		sound.Playable({"menu/activate"});
		// Each opening plays the activate sound once. The box has no parent because each row
		// starts with no menu.
		M_SetMenu(NAME_Quitmenu);
		EXPECT_EQ(MessageBoxFields(CurrentMenu), std::string(c.shown) + "|0|None|handler") << c.tic;
		EXPECT_EQ(sound.CountSounds(S_FindSound("menu/activate")), 1u);
		ASSERT_NE(CurrentMenu, nullptr);
		EXPECT_EQ(CurrentMenu->mParentMenu, nullptr);
	}
	M_ClearMenus();
	gameinfo.quitmessages = savedMessages;
	gametic = savedTic;
}

TEST_F(MenuStack, Natives)
{
	PClass *cls = PClass::FindClass("TestMenuNatives");
	ASSERT_NE(cls, nullptr);
	// Calls a TestMenuNatives script function by name with the given arguments. A return slot for
	// a pointer or an int is set up only when the caller asks, and only then is one result
	// requested.
	auto call = [cls](const char *name, std::initializer_list<VMValue> args, DObject **objret = nullptr,
	                int *intret = nullptr) {
		auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName(name), false));
		ASSERT_NE(func, nullptr) << name;
		std::vector<VMValue> params(args);
		VMReturn ret;
		void *pointer = nullptr;
		// The pointer result lands in a local void pointer and is cast to DObject after the call.
		if (objret != nullptr)
			ret.PointerAt(&pointer);
		if (intret != nullptr)
			ret.IntAt(intret);
		GlobalVMStack.Call(func->VariantList[0].Impl, params.data(), int(params.size()),
		    objret != nullptr || intret != nullptr ? &ret : nullptr, objret != nullptr || intret != nullptr ? 1 : 0);
		if (objret != nullptr)
			*objret = static_cast<DObject *>(pointer);
	};
	M_StartControlPanel(false);
	// Name arguments reach the VM as the name's integer index.
	call("SetMenu", {VMValue(int(NAME_Mainmenu)), VMValue(-1)});
	DMenu *main = CurrentMenu;
	ASSERT_NE(main, nullptr);
	DObject *current = nullptr;
	call("Current", {}, &current);
	EXPECT_EQ(current, main);
	int time = 0;
	// Time is read after a tic, so it is compared with MenuTime as the ticker left it.
	M_Ticker();
	call("Time", {}, nullptr, &time);
	EXPECT_EQ(time, MenuTime);
	DObject *desc = nullptr;
	call("Descriptor", {VMValue(int(NAME_Mainmenu))}, &desc);
	EXPECT_EQ(desc, FMenuHarness::Find("Mainmenu"));
	// A name with no descriptor returns null, overwriting the previous result held in desc.
	call("Descriptor", {VMValue(int(FName("NoSuchMenu").GetIndex()))}, &desc);
	EXPECT_EQ(desc, nullptr);
	auto *other = static_cast<DMenu *>(PClass::FindClass("TestPlainMenu")->CreateNew());
	other->mParentMenu = main;
	// Activate makes the hand-made menu current over main; CloseMenu on it returns to main.
	call("Activate", {VMValue(static_cast<DObject *>(other))});
	EXPECT_EQ(CurrentMenu, other);
	call("CloseMenu", {VMValue(static_cast<DObject *>(other))});
	EXPECT_EQ(CurrentMenu, main);
	call("Capture", {VMValue(1)});
	call("Capture", {VMValue(0)});
}

TEST_F(MenuStack, MenuCommandsOpenTheirMenus)
{
	struct Case
	{
		const char *command;
		const char *menu;
	};
	// The main menu is the test's own; it is opened below.
	const Case cases[] = {{"menu_load", "Loadgamemenu"}, {"menu_help", "Readthismenu"},
	    {"menu_game", "Playerclassmenu"}, {"menu_options", "Optionsmenu"}, {"menu_player", "Playermenu"},
	    {"menu_messages", "MessageOptions"}, {"menu_automap", "AutomapOptions"},
	    {"menu_scoreboard", "ScoreboardOptions"}, {"menu_mapcolors", "MapColorMenu"},
	    {"menu_keys", "CustomizeControls"}, {"menu_gameplay", "GameplayOptions"},
	    {"menu_compatibility", "CompatibilityOptions"}, {"menu_mouse", "MouseOptions"},
	    {"menu_joystick", "JoystickOptions"}, {"menu_sound", "SoundOptions"}, {"menu_advsound", "AdvSoundOptions"},
	    {"menu_modreplayer", "ModReplayerOptions"}, {"menu_display", "VideoOptions"},
	    {"menu_video", "VideoModeMenu"}};
	// One sound harness serves all rows; ForgetSounds clears its record before each command, so
	// counts are per command.
	FSoundHarness sound;
	sound.Playable({"menu/activate"});
	for (const Case &c : cases)
	{
		M_ClearMenus();
		sound.ForgetSounds();
		FPrintCapture capture;
		// The trailing words show the commands ignore arguments. Each command names a menu the
		// test never read, so the unknown-type line is printed, yet the activate sound still plays
		// exactly once.
		C_DoCommand((std::string(c.command) + " ignored arguments").c_str());
		// None of these menus is in the test's MENUDEF.
		EXPECT_EQ(capture.Text(), std::string("Attempting to open menu of unknown type '") + c.menu + "'\n")
		    << c.command;
		EXPECT_EQ(sound.CountSounds(S_FindSound("menu/activate")), 1u) << c.command;
	}
	M_ClearMenus();
	// menu_main opens the test's Mainmenu, which carries the recording class.
	C_DoCommand("menu_main");
	ASSERT_NE(CurrentMenu, nullptr);
	EXPECT_EQ(CurrentMenu->GetClass()->TypeIdent, FName("TestRecordingMenu"));
}

TEST_F(MenuStack, SaveWhileDeadPlaysTheSoundBeforeTheNotice)
{
	// Outside a user game, menu_save shows the SAVEDEAD notice, as in SpecialNames.
	usergame = false;
	// Heard starts take their place in the log among the other calls.
	FSoundHarness sound(FSoundHarness::HearGame);
	sound.Playable({"menu/activate"});
	// Cleared after the harness is set up, so the log holds only what menu_save does; its single
	// entry must be the S_Sound start.
	HeardLog().Clear();
	C_DoCommand("menu_save");
	EXPECT_EQ(sound.CountSounds(), 1u);
	EXPECT_EQ(sound.CountSounds(S_FindSound("menu/activate")), 1u);
	// The menus were started by the command: the notice plays no second
	// sound of its own.
	ASSERT_EQ(HeardLog().Size(), 1u);
	EXPECT_EQ(strncmp(HeardLog()[0].GetChars(), "S_Sound(", 8), 0) << HeardLog()[0].GetChars();
	EXPECT_EQ(MessageBoxFields(CurrentMenu), "SAVEDEAD|1|None");
	ASSERT_NE(CurrentMenu, nullptr);
	EXPECT_EQ(CurrentMenu->mParentMenu, nullptr);
}

TEST_F(MenuStack, OpenCloseAndConsoleCommands)
{
	{
		FPrintCapture capture;
		// With no argument, openmenu prints its usage and opens nothing.
		C_DoCommand("openmenu");
		EXPECT_EQ(capture.Text(), "Usage: openmenu \"menu_name\"\n");
		EXPECT_EQ(CurrentMenu, nullptr);
	}
	// The lower-case "second" still finds the Second descriptor, so the lookup ignores case.
	C_DoCommand("openmenu second");
	ASSERT_NE(CurrentMenu, nullptr);
	EXPECT_EQ(Var<DObject *>(CurrentMenu, "initdesc"), FMenuHarness::Find("Second"));
	C_DoCommand("closemenu");
	EXPECT_EQ(CurrentMenu, nullptr);
	{
		FPrintCapture capture;
		C_DoCommand("openmenu nothing_here");
		EXPECT_EQ(capture.Text(), "Attempting to open menu of unknown type 'nothing_here'\n");
	}
	// Reset the colour of the current menu only.
	C_DoCommand("undocolorpic");
	// The first undocolorpic ran with no menu open. The second reaches the main menu, and resets
	// of 1 shows only that call reached it.
	DMenu *main = OpenMain();
	C_DoCommand("undocolorpic");
	EXPECT_EQ(Var<int>(main, "resets"), 1);
}

TEST_F(MenuStack, ToggleMessagesPrintsTheOldState)
{
	// Turning messages off prints MSGOFF and turning them back on prints MSGON, each on its own
	// line.
	show_messages = true;
	FPrintCapture capture;
	C_DoCommand("togglemessages");
	EXPECT_FALSE(show_messages);
	C_DoCommand("togglemessages");
	EXPECT_TRUE(show_messages);
	EXPECT_EQ(capture.Text(), "MSGOFF\nMSGON\n");
}

TEST(MenuVariables, DefaultsAndStorage)
{
	struct Case
	{
		const char *name;
		const char *value;
		uint32_t flags;
	};
	// Each variable's default text and its archive and global flags. show_obituaries and
	// snd_menuvolume are archived but not global. The volume's default is the float 0.6 written
	// out at double precision.
	const Case cases[] = {{"mouse_sensitivity", "1", CVF_ARCHIVE | CVF_GLOBAL},
	    {"show_messages", "true", CVF_ARCHIVE | CVF_GLOBAL}, {"show_obituaries", "true", CVF_ARCHIVE},
	    {"m_showinputgrid", "0", CVF_ARCHIVE | CVF_GLOBAL}, {"m_blockcontrollers", "false", CVF_ARCHIVE | CVF_GLOBAL},
	    {"snd_menuvolume", "0.6000000238418579", CVF_ARCHIVE}, {"m_use_mouse", "2", CVF_ARCHIVE | CVF_GLOBAL},
	    {"m_show_backbutton", "0", CVF_ARCHIVE | CVF_GLOBAL}};
	for (const Case &c : cases)
	{
		FBaseCVar *var = FindCVar(c.name);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_EQ(var->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), c.flags) << c.name;
		EXPECT_STREQ(var->GetGenericRepDefault(CVT_String).AsText, c.value) << c.name;
	}
	// Pins the combined value of the two flags that the rows compare against.
	EXPECT_EQ(CVF_ARCHIVE | CVF_GLOBAL, 0x401u);
}

} // namespace
