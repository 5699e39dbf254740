// The input event queue: the ring, the mouse shortcut that turns the view
// when motion is posted, and the order in which responders see events.
//
// The script handlers' responder is this program's own (the engine library's
// calls bind to a program's definitions first), so that a test can make it
// take events or post new ones.

#include <gtest/gtest.h>

#include <cstring>

#include "console/c_buttons.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "menu/dmenu.h"
#include "menu/menu.h"
#include "menu/videomenu.h"
#include "platform/d_eventqueue.h"
#include "platform/i_timer.h"
#include "scripting/vm/events.h"

namespace
{

// Null: the handlers take nothing.
bool (*ScriptResponder)(const event_t *ev);

} // namespace

// Defined here rather than linked in, this reports an event as taken only when a test has
// installed ScriptResponder and that function returns true; while the pointer is null, every event
// passes on.
bool E_Responder(const event_t *ev)
{
	return ScriptResponder != nullptr && ScriptResponder(ev);
}

namespace
{

class EventQueueTest : public ::testing::Test
{
protected:
	// Resets every global the queue reads or writes, so each test and each table case starts with
	// an empty ring at slot 0, no interface up, a running level and all mouse factors at 1.
	void SetUp() override
	{
		memset(events, 0, sizeof(events));
		eventhead = eventtail = 0;
		menuactive = 0;
		ConsoleState = CON_RAISED;
		paused = 0;
		testingmode = 0;
		gamestate = InLevel;
		LocalViewAngle = LocalViewPitch = 0;
		m_pitch = 1.f;
		m_yaw = 1.f;
		mouse_sensitivity = 1.f;
		freelook = false;
		lookstrafe = false;
		invertmouse = false;
		ResetButtonStates();
		Button_Mlook.Reset();
		// I_GetTime is saved so that a test that replaces the clock can be undone in TearDown.
		SavedGetTime = I_GetTime;
		ScriptResponder = nullptr;
	}
	void TearDown() override
	{
		I_GetTime = SavedGetTime;
		ScriptResponder = nullptr;
		gamestate = Startup;
	}

	static event_t Mouse(int x, int y)
	{
		event_t ev = {};
		ev.type = EV_Mouse;
		ev.x = x;
		ev.y = y;
		return ev;
	}
	static event_t Key(int key)
	{
		event_t ev = {};
		ev.type = EV_KeyDown;
		ev.data1 = int16_t(key);
		return ev;
	}
	static event_t Gui(int subtype, int data1 = 'a')
	{
		event_t ev = {};
		ev.type = EV_GUI_Event;
		ev.subtype = uint8_t(subtype);
		ev.data1 = int16_t(data1);
		return ev;
	}
	// Counts pending events by masking the head minus tail difference, so the count stays right
	// after the head wraps past the end: with head 1 and tail MAXEVENTS-2 it gives 3. The mask
	// only gives this when MAXEVENTS is a power of two.
	static int Pending()
	{
		return (eventhead - eventtail) & (MAXEVENTS - 1);
	}

	int (*SavedGetTime)(bool) = nullptr;
};

TEST_F(EventQueueTest, MouseMotionTurnsTheViewAtOnce)
{
	struct Case
	{
		const char *name;
		bool mlook, freelook, invert, lookstrafe, strafe;
		float pitch, yaw, sensitivity;
		int x, y;
		int wantPitch, wantYaw; // in view units, before the shift into angles
		bool queued;
		int queuedX, queuedY;
	};
	// The table's numbers work out as 8 yaw units per x step and 16 pitch units per y step, times
	// the factors and sensitivity, cut toward zero. For example, y 3 with pitch 0.3 gives 14.4,
	// kept as 14, and x 3 with yaw 0.5 gives 12. Whatever an axis may not turn is left in a queued
	// motion event.
	const Case cases[] = {
		{"free look turns both", false, true, false, false, false, 1, 1, 1, 5, 3, 48, 40, false, 0, 0},
		{"mlook button turns both", true, false, false, false, false, 1, 1, 1, 5, 3, 48, 40, false, 0, 0},
		{"no mouse look keeps y", false, false, false, false, false, 1, 1, 1, 5, 3, 0, 40, true, 0, 3},
		{"inverted look", false, true, true, false, false, 1, 1, 1, 0, 3, -48, 0, false, 0, 0},
		{"lookstrafe keeps x", false, true, false, true, false, 1, 1, 1, 5, 3, 48, 0, true, 5, 0},
		{"strafe button keeps x", false, true, false, false, true, 1, 1, 1, 5, 3, 48, 0, true, 5, 0},
		{"factors cut toward zero", false, true, false, false, false, 0.3f, 0.5f, 1, 3, 3, 14, 12, false, 0, 0},
		{"sensitivity scales both", false, true, false, false, false, 1, 1, 0.5f, -3, 1, 8, -12, false, 0, 0},
	};
	for (const Case &c : cases)
	{
		// SetUp runs again for each case so that globals set by the previous case do not leak into
		// this one.
		SetUp();
		if (c.mlook)
			Button_Mlook.PressKey(1);
		if (c.strafe)
			Button_Strafe.PressKey(2);
		freelook = c.freelook;
		invertmouse = c.invert;
		lookstrafe = c.lookstrafe;
		m_pitch = c.pitch;
		m_yaw = c.yaw;
		mouse_sensitivity = c.sensitivity;

		event_t ev = Mouse(c.x, c.y);
		D_PostEvent(&ev);

		// Expectations are view units scaled by 65536, and a positive x makes the angle negative,
		// so x 5 leads to an angle of -40 * 65536.
		EXPECT_EQ(LocalViewPitch, c.wantPitch * 65536) << c.name;
		EXPECT_EQ(LocalViewAngle, -c.wantYaw * 65536) << c.name;
		ASSERT_EQ(Pending(), c.queued ? 1 : 0) << c.name;
		if (c.queued)
		{
			EXPECT_EQ(events[0].x, c.queuedX) << c.name;
			EXPECT_EQ(events[0].y, c.queuedY) << c.name;
		}
		// Both buttons are released after each case so the next case starts with neither held.
		Button_Mlook.Reset();
		Button_Strafe.Reset();
	}
}

TEST_F(EventQueueTest, MotionForAnInterfaceIsQueuedUnchanged)
{
	struct Case
	{
		const char *name;
		int menu, console, pause;
	};
	const Case cases[] = {
		{"menu open", 1, CON_RAISED, 0},
		{"console down", 0, CON_LOWERED, 0},
		{"console coming down", 0, CON_LOWERING, 0},
		{"game paused", 0, CON_RAISED, 1},
	};
	for (const Case &c : cases)
	{
		SetUp();
		// With free look on, this motion would turn the view if no interface were up; each case
		// shows it is queued untouched instead.
		freelook = true;
		menuactive = c.menu;
		ConsoleState = c.console;
		paused = c.pause;
		event_t ev = Mouse(5, 3);
		D_PostEvent(&ev);
		EXPECT_EQ(LocalViewAngle, 0) << c.name;
		EXPECT_EQ(LocalViewPitch, 0) << c.name;
		ASSERT_EQ(Pending(), 1) << c.name;
		EXPECT_EQ(events[0].x, 5) << c.name;
		EXPECT_EQ(events[0].y, 3) << c.name;
	}
}

TEST_F(EventQueueTest, MotionGoingUpIsTurnedIntoViewChanges)
{
	// A console on its way up counts as no interface, unlike one coming down. With y 0 nothing is
	// left over, so nothing is queued.
	ConsoleState = CON_RAISING;
	event_t ev = Mouse(5, 0);
	D_PostEvent(&ev);
	EXPECT_EQ(LocalViewAngle, -40 * 65536);
	EXPECT_EQ(Pending(), 0);
}

TEST_F(EventQueueTest, AFullRingDropsTheNewEventAndKeepsThePendingOnes)
{
	// Key 1 is the escape key, which opens the menu instead.
	for (int i = 0; i < MAXEVENTS - 1; i++)
	{
		event_t ev = Key(i + 2);
		D_PostEvent(&ev);
	}
	// The ring holds at most MAXEVENTS-1 events, since equal head and tail mean empty.
	ASSERT_EQ(Pending(), MAXEVENTS - 1);

	event_t extra = Key(200);
	D_PostEvent(&extra);
	EXPECT_EQ(Pending(), MAXEVENTS - 1);
	// The oldest event, key 2, is still at the tail, so the refused event is the new one and no
	// old one was overwritten.
	EXPECT_EQ(events[eventtail].data1, 2);

	// Motion posted into the full ring still turns the view.
	event_t motion = Mouse(5, 0);
	D_PostEvent(&motion);
	EXPECT_EQ(LocalViewAngle, -40 * 65536);
	EXPECT_EQ(Pending(), MAXEVENTS - 1);

	// The difference in G_ResponderCalls shows that exactly the pending keys reached the game and
	// the refused key never did.
	int before = G_ResponderCalls;
	D_ProcessEvents();
	EXPECT_EQ(G_ResponderCalls - before, MAXEVENTS - 1);
	EXPECT_EQ(Pending(), 0);
}

TEST_F(EventQueueTest, TheRingWrapsAroundItsEnd)
{
	// Starting two slots before the end, the three keys land in slots MAXEVENTS-2, MAXEVENTS-1 and
	// 0, which leaves the head at 1.
	eventhead = eventtail = MAXEVENTS - 2;
	for (int key : {2, 3, 4})
	{
		event_t ev = Key(key);
		D_PostEvent(&ev);
	}
	EXPECT_EQ(eventhead, 1);
	EXPECT_EQ(events[0].data1, 4);
	int before = G_ResponderCalls;
	D_ProcessEvents();
	EXPECT_EQ(G_ResponderCalls - before, 3);
	EXPECT_EQ(eventtail, eventhead);
}

TEST_F(EventQueueTest, ADeviceChangeIsNotPostedOverADeviceChange)
{
	event_t change = {};
	change.type = EV_DeviceChange;

	// A device change is not posted while the slot at eventhead already holds one.
	events[eventhead].type = EV_DeviceChange;
	D_PostEvent(&change);
	EXPECT_EQ(Pending(), 0);

	// After the first post the head moves to slot 1, which SetUp zeroed, so the second device
	// change is posted too.
	events[eventhead].type = EV_KeyUp;
	D_PostEvent(&change);
	D_PostEvent(&change);
	EXPECT_EQ(Pending(), 2);
}

TEST_F(EventQueueTest, ResponderOrderAndStopping)
{
	// An open menu takes what it captures: the game never sees it.
	DMenu *menu = new DMenu(nullptr);
	// The menu is made current and menuactive is set so that the menu responder is asked.
	CurrentMenu = menu;
	menuactive = MS_On;
	event_t key = Key(30);
	D_PostEvent(&key);
	int menuBefore = M_ResponderCalls, gameBefore = G_ResponderCalls;
	D_ProcessEvents();
	EXPECT_EQ(M_ResponderCalls - menuBefore, 1);
	EXPECT_EQ(G_ResponderCalls - gameBefore, 0);
	CurrentMenu = nullptr;
	menu->Destroy();

	// The open console takes a character before the menus are asked.
	menuactive = 0;
	ConsoleState = CON_LOWERED;
	event_t ch = Gui(EV_GUI_Char, 'q');
	D_PostEvent(&ch);
	menuBefore = M_ResponderCalls;
	gameBefore = G_ResponderCalls;
	D_ProcessEvents();
	EXPECT_EQ(M_ResponderCalls - menuBefore, 0);
	EXPECT_EQ(G_ResponderCalls - gameBefore, 0);

	// Nobody takes it: console, menus and game in turn; removed events are
	// offered to none.
	ConsoleState = CON_RAISED;
	// A zeroed event has type EV_None, the mark of a removed event. Of the four events posted,
	// three are offered: the two keys and the motion, whose y of 7 was queued because free look is
	// off.
	event_t removed = {};
	for (const event_t &ev : {Key(30), removed, Mouse(0, 7), Key(31)})
		D_PostEvent(&ev);
	menuBefore = M_ResponderCalls;
	gameBefore = G_ResponderCalls;
	D_ProcessEvents();
	EXPECT_EQ(M_ResponderCalls - menuBefore, 3);
	EXPECT_EQ(G_ResponderCalls - gameBefore, 3);
}

TEST_F(EventQueueTest, EventsWaitWhileAVideoModeIsTested)
{
	// The clock is fixed at 100, so a testingmode of 100 counts as run out while 101 does not.
	I_GetTime = [](bool) { return 100; };
	struct Case
	{
		int testing;
		int after; // testingmode after the call
	};
	const Case cases[] = {
		{1, 0},     // keep the tested mode at once
		{100, 0},   // the test ran out: back to the old mode
		{101, 101}, // still testing
	};
	for (const Case &c : cases)
	{
		eventhead = eventtail = 0;
		event_t key = Key(30);
		D_PostEvent(&key);
		testingmode = c.testing;
		int before = G_ResponderCalls;
		D_ProcessEvents();
		EXPECT_EQ(testingmode, c.after) << c.testing;
		// In every case the key stays queued, because the call offers no events when a mode test
		// was running at its start, even one it just ended.
		EXPECT_EQ(G_ResponderCalls, before) << c.testing;
		EXPECT_EQ(Pending(), 1) << c.testing;
	}
	testingmode = 0;
	// With no mode test running, the same call delivers the waiting key.
	D_ProcessEvents();
	EXPECT_EQ(Pending(), 0);
}

TEST_F(EventQueueTest, RemoveNextCharEventStopsAfterTheCharacter)
{
	// Removal starts at the tail and marks each GUI key-down, and the first character event, as
	// EV_None; whatever follows the character is left alone.
	for (const event_t &ev : {Gui(EV_GUI_KeyDown), Gui(EV_GUI_KeyDown), Gui(EV_GUI_Char), Gui(EV_GUI_KeyDown)})
		D_PostEvent(&ev);
	D_RemoveNextCharEvent();
	EXPECT_EQ(events[0].type, EV_None);
	EXPECT_EQ(events[1].type, EV_None);
	EXPECT_EQ(events[2].type, EV_None);
	EXPECT_EQ(events[3].type, EV_GUI_Event);
}

TEST_F(EventQueueTest, RemoveNextCharEventStopsAtAnotherKindOfEvent)
{
	// A GUI key-up ends the removal at once, so only the first key-down goes and the character
	// after the key-up stays.
	for (const event_t &ev : {Gui(EV_GUI_KeyDown), Gui(EV_GUI_KeyUp), Gui(EV_GUI_Char)})
		D_PostEvent(&ev);
	D_RemoveNextCharEvent();
	EXPECT_EQ(events[0].type, EV_None);
	EXPECT_EQ(events[1].type, EV_GUI_Event);
	EXPECT_EQ(events[2].type, EV_GUI_Event);
}

TEST_F(EventQueueTest, ScriptHandlersSeeEverythingButMotionBeforeTheGame)
{
	// Motion is offered to the scripts when it is posted, never again.
	ScriptResponder = [](const event_t *ev) { return ev->type == EV_KeyUp || ev->type == EV_Mouse; };
	event_t up = Key(30);
	up.type = EV_KeyUp;
	for (const event_t &ev : {Key(30), up, Mouse(0, 4)})
		D_PostEvent(&ev);
	// The handler took the motion at posting, so it was queued and is not offered to the handler
	// again; it reaches the game along with the key down, while the handler stops the release.
	int before = G_ResponderCalls;
	D_ProcessEvents();
	EXPECT_EQ(G_ResponderCalls - before, 2) << "the key down and the motion reach the game, the release does not";
}

TEST_F(EventQueueTest, ScriptHandlersTakingMotionKeepItForTheInterface)
{
	freelook = true;
	// When the handler takes motion, the view does not turn even with free look on, and the event
	// is queued with its x intact.
	ScriptResponder = [](const event_t *ev) { return ev->type == EV_Mouse; };
	event_t ev = Mouse(5, 3);
	D_PostEvent(&ev);
	EXPECT_EQ(LocalViewAngle, 0);
	ASSERT_EQ(Pending(), 1);
	EXPECT_EQ(events[0].x, 5);
}

TEST_F(EventQueueTest, EventsPostedByAResponderAreHandledInTheSameCall)
{
	// Posting only for key 30 keeps the handler from feeding itself forever, and returning false
	// lets key 30 reach the game too.
	ScriptResponder = [](const event_t *ev) {
		if (ev->data1 == 30)
		{
			event_t next = Key(31);
			D_PostEvent(&next);
		}
		return false;
	};
	event_t key = Key(30);
	D_PostEvent(&key);
	int before = G_ResponderCalls;
	D_ProcessEvents();
	// D_ProcessEvents keeps going until the tail meets the head, including events posted during
	// the call, so both keys reach the game and nothing is left.
	EXPECT_EQ(G_ResponderCalls - before, 2);
	EXPECT_EQ(Pending(), 0);
}

} // namespace
