/*
 * Tests the console's global state through its public calls: start-up and tear-down, the size of
 * the text area, the slide and cursor ticks, the toggle rules, and "atexit" and shutdown. Most
 * tests use the ConsoleTest fixture and set globals such as gamestate, ConsoleState and ConBottom
 * directly before each call. A step's result depends on these globals and on what earlier steps
 * left behind. LifeCycle makes its own FConsoleStateScope instead and starts with no store.
 * AtExitRunsNewestFirst and ShutdownOrder call C_DeinitConsole themselves, so they call
 * C_InitConsole again before returning.
 */
#include "console/c_console.h"

#include <gtest/gtest.h>

#include <string>

#include "console/c_alias.h"
#include "console/c_dispatch.h"
#include "console_testing.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "program/d_main.h"
#include "support/console_state.h"
#include "video/v_palette.h"

namespace
{

TEST(Console, LifeCycle)
{
	FConsoleStateScope consolestate;
	ASSERT_EQ(conbuffer, nullptr);
	// The width of 640 gives ConWidth 624, which is 16 pixels less, and 624 / 8 = 78 columns.
	C_InitConsole(640, 200, true);
	ASSERT_NE(conbuffer, nullptr);
	EXPECT_TRUE(vidactive);
	EXPECT_EQ(ConWidth, 624);
	// Without a console font every column is 8 pixels.
	EXPECT_EQ(ConCols, 78);

	// A second call keeps the store.
	FConsoleBuffer *buffer = conbuffer;
	AddToConsole(MSG_HIGH, "kept\n");
	// A second C_InitConsole only changes the geometry and the video flag. The buffer object and
	// its one stored line survive, so it can be called again on a mode change without losing the
	// scrollback.
	C_InitConsole(800, 600, false);
	EXPECT_EQ(conbuffer, buffer);
	EXPECT_FALSE(vidactive);
	EXPECT_EQ(conbuffer->GetTextLineCount(), 1u);

	// Variables made by "set" are removed; the others stay.
	C_CreateCVar("test_unsettable", CVT_Int, CVF_UNSETTABLE);
	FBaseCVar *kept = C_CreateCVar("test_settled", CVT_Int, 0);
	// Deinit removes only the variable carrying CVF_UNSETTABLE. The one created with flags 0 stays
	// registered, so the test must delete it itself.
	C_DeinitConsole();
	EXPECT_EQ(conbuffer, nullptr);
	EXPECT_EQ(FindCVar("test_unsettable"), nullptr);
	EXPECT_EQ(FindCVar("test_settled"), kept);
	delete kept;
}

// What the console printed to standard output while body ran.
template<class Func>
std::string Printed(Func body)
{
	// gtest allows only one stdout capture at a time, so body must not start a capture of its own.
	testing::internal::CaptureStdout();
	body();
	return testing::internal::GetCapturedStdout();
}

//===========================================================================
// Geometry and scale
//===========================================================================

TEST_F(ConsoleTest, ColumnsFollowTheConsoleFont)
{
	EXPECT_EQ(ConWidth, 624);
	EXPECT_EQ(ConCols, 624 / 8);
	FConsoleTestFont wide(10, 8, 9, 6);
	ConFont = &wide;
	C_InitConsole(640, 200, false);
	// 624 pixels split into 10-pixel columns gives 62.4, rounded down to 62. The default 8-pixel
	// figure no longer applies once ConFont is set.
	EXPECT_EQ(ConCols, 62);
	ConFont = &TestConFont;
}

TEST_F(ConsoleTest, NewModeAdjust)
{
	vidactive = false;
	Printf("a notify line\n");
	// The notify row is added directly so the test can check that the mode change drops it.
	NotifyStrings.AddString(MSG_HIGH, "a notify line\n");
	ASSERT_FALSE(NotifyStrings.GetRows().Size() == 0);
	screen->Destroy();
	screen = new TestFrameBuffer(800, 600);
	Lower();
	// At 800 by 600, ConWidth is 800 - 16 = 784. A lowered console in a level takes half the
	// height, 600 / 2 = 300.
	C_NewModeAdjust();
	EXPECT_TRUE(vidactive);
	EXPECT_EQ(ConWidth, 784);
	EXPECT_EQ(NotifyStrings.GetRows().Size(), 0u);
	EXPECT_EQ(ConBottom, 300);
}

TEST_F(ConsoleTest, AdjustBottom)
{
	struct Case
	{
		int state;
		int console;
		int bottom;
		int expected;
	};
	// On a 480-pixel screen, the full console and start-up always take the whole height. In a
	// level, a lowered console snaps to half, 240. A raising console is clamped down to 240 but
	// keeps a lower value such as 100. A lowering console is left alone.
	const Case cases[] = {
		{FullConsole, CON_LOWERED, 100, 480},
		{Startup, CON_RAISED, 0, 480},
		{InLevel, CON_LOWERED, 100, 240},
		{InLevel, CON_LOWERED, 400, 240},
		{InLevel, CON_RAISING, 300, 240},
		{InLevel, CON_RAISING, 100, 100},
		{InLevel, CON_LOWERING, 100, 100},
	};
	for (const Case &c : cases)
	{
		gamestate = c.state;
		ConsoleState = c.console;
		ConBottom = c.bottom;
		C_AdjustBottom();
		EXPECT_EQ(ConBottom, c.expected) << c.state << " " << c.console << " " << c.bottom;
	}
}

TEST_F(ConsoleTest, ScaleVariables)
{
	FBaseCVar *scale = FindCVar("con_scale");
	FBaseCVar *alpha = FindCVar("con_alpha");
	ASSERT_NE(scale, nullptr);
	ASSERT_NE(alpha, nullptr);
	EXPECT_EQ(scale->GetRealType(), CVT_Int);
	EXPECT_EQ(alpha->GetRealType(), CVT_Float);
	EXPECT_TRUE(scale->GetFlags() & CVF_ARCHIVE);
	EXPECT_TRUE(alpha->GetFlags() & CVF_ARCHIVE);
	EXPECT_STREQ(scale->GetHumanStringDefault(), "0");
	EXPECT_FLOAT_EQ(alpha->GetGenericRepDefault(CVT_Float).AsFloat, 0.75f);

	struct Case
	{
		const char *name;
		const char *value;
		const char *stored;
	};
	// con_scale is clamped below at 0, and con_alpha is clamped into 0 to 1.
	const Case cases[] = {
		{"con_scale", "-3", "0"},
		{"con_scale", "3", "3"},
		{"con_alpha", "2", "1"},
		{"con_alpha", "-0.5", "0"},
		{"con_alpha", "0.5", "0.5"},
	};
	for (const Case &c : cases)
	{
		SetCVar(c.name, c.value);
		EXPECT_STREQ(FindCVar(c.name)->GetHumanString(), c.stored) << c.name << " " << c.value;
	}
}

TEST_F(ConsoleTest, ActiveScales)
{
	struct Case
	{
		const char *conscale;
		int cleanxfac;
		int expected;
	};
	// A con_scale of 0 derives the scale from CleanXfac as CleanXfac - 1, but never below 1: 1 and
	// 2 both give 1, 3 gives 2 and 4 gives 3. Any other value is used as it is, whatever CleanXfac
	// is.
	const Case cases[] = {
		{"0", 1, 1}, {"0", 2, 1}, {"0", 3, 2}, {"0", 4, 3}, {"5", 4, 5}, {"2", 1, 2},
	};
	for (const Case &c : cases)
	{
		SetCVar("con_scale", c.conscale);
		CleanXfac = c.cleanxfac;
		EXPECT_EQ(active_con_scale(), c.expected) << c.conscale << " " << c.cleanxfac;
	}
	// CleanXfac is a global, so it is put back before other tests read it.
	CleanXfac = 1;

	struct TextCase
	{
		const char *scaletext;
		const char *uiscale;
		int expected;
	};
	// A con_scaletext of 0 gives 1. A value of 1 follows uiscale, even when uiscale is 0. A value
	// of 2 gives 2, and 3 gives 4.
	const TextCase textcases[] = {
		{"0", "3", 1}, {"1", "3", 3}, {"1", "0", 0}, {"2", "3", 2}, {"3", "3", 4},
	};
	for (const TextCase &c : textcases)
	{
		SetCVar("con_scaletext", c.scaletext);
		SetCVar("uiscale", c.uiscale);
		EXPECT_EQ(active_con_scaletext(), c.expected) << c.scaletext << " " << c.uiscale;
	}
}

//===========================================================================
// Ticking
//===========================================================================

TEST_F(ConsoleTest, SlidesHalfTheScreenInSevenTics)
{
	C_ToggleConsole();
	ASSERT_EQ(ConsoleState, CON_LOWERING);
	// The console moves 38 pixels per tic: 6 × 38 = 228, and the seventh tic is clamped at the
	// 240-pixel half-height. After that, further tics leave it there.
	const int down[] = {38, 76, 114, 152, 190, 228, 240};
	for (int expected : down)
	{
		C_Ticker();
		EXPECT_EQ(ConBottom, expected);
	}
	EXPECT_EQ(ConsoleState, CON_LOWERED);
	C_Ticker();
	EXPECT_EQ(ConBottom, 240);

	C_ToggleConsole();
	ASSERT_EQ(ConsoleState, CON_RAISING);
	// Raising moves by the same 38 per tic: 240 - 38 = 202 down to 12. The last step is clamped at
	// 0 and the state becomes CON_RAISED.
	const int up[] = {202, 164, 126, 88, 50, 12, 0};
	for (int expected : up)
	{
		C_Ticker();
		EXPECT_EQ(ConBottom, expected);
	}
	EXPECT_EQ(ConsoleState, CON_RAISED);
}

TEST_F(ConsoleTest, CursorBlinksEvery17Tics)
{
	// Starting the counter at C_BLINKRATE makes the seventeenth tic the first toggle. Another 17
	// tics toggle the cursor back off.
	CursorTicker = C_BLINKRATE;
	cursoron = false;
	for (int i = 1; i < 17; i++)
		C_Ticker();
	EXPECT_FALSE(cursoron);
	C_Ticker();
	EXPECT_TRUE(cursoron);
	for (int i = 0; i < 17; i++)
		C_Ticker();
	EXPECT_FALSE(cursoron);
}

TEST_F(ConsoleTest, TickerTrimsTheStoreAndTicksTheNotifyLines)
{
	for (int i = 0; i < 200; i++)
		AddToConsole(MSG_HIGH, "line\n");
	C_Ticker();
	// With the default buffer size, 200 lines all stay. Lowering con_buffersize to 150 trims the
	// store on the next tic.
	EXPECT_EQ(conbuffer->GetTextLineCount(), 200u);
	SetCVar("con_buffersize", "150");
	C_Ticker();
	EXPECT_EQ(conbuffer->GetTextLineCount(), 150u);

	NotifyStrings.AddString(MSG_HIGH, "short-lived\n");
	ASSERT_EQ(NotifyStrings.GetRows().Size(), 1u);
	// Moving gametic on by 105 tics, that is 3 × 35, is enough for the ticker to expire the notify
	// row.
	gametic += 3 * 35;
	C_Ticker();
	EXPECT_EQ(NotifyStrings.GetRows().Size(), 0u);
}

//===========================================================================
// States
//===========================================================================

TEST_F(ConsoleTest, ToggleStateTable)
{
	struct Case
	{
		const char *name;
		int state;
		int console;
		int chat;
		int menu;
		bool demo;
		int expected;
		EGameAction action;
	};
	// An open chat line or menu forces raising even from CON_RAISED. The full console and start-up
	// never move. The demo screen and demo playback leave the console as it is and instead ask for
	// the full console through gameaction.
	const Case cases[] = {
		{"raised lowers", InLevel, CON_RAISED, 0, 0, false, CON_LOWERING, EGameAction::Nothing},
		{"raising lowers", InLevel, CON_RAISING, 0, 0, false, CON_LOWERING, EGameAction::Nothing},
		{"chat line open", InLevel, CON_RAISED, 1, 0, false, CON_RAISING, EGameAction::Nothing},
		{"menu open", InLevel, CON_RAISED, 0, 1, false, CON_RAISING, EGameAction::Nothing},
		{"lowered raises", InLevel, CON_LOWERED, 0, 0, false, CON_RAISING, EGameAction::Nothing},
		{"lowering raises", InLevel, CON_LOWERING, 0, 0, false, CON_RAISING, EGameAction::Nothing},
		{"full console stays", FullConsole, CON_LOWERED, 0, 0, false, CON_LOWERED, EGameAction::Nothing},
		{"start-up stays", Startup, CON_LOWERED, 0, 0, false, CON_LOWERED, EGameAction::Nothing},
		{"demo screen", DemoScreen, CON_RAISED, 0, 0, false, CON_RAISED, EGameAction::FullConsole},
		{"demo playback", InLevel, CON_RAISED, 0, 0, true, CON_RAISED, EGameAction::FullConsole},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// The notify row is added while in a level, before gamestate takes the case's value, so
		// every case starts with exactly one row.
		gamestate = InLevel;
		NotifyStrings.AddString(MSG_HIGH, "a row\n");
		gamestate = c.state;
		ConsoleState = c.console;
		chatmodeon = c.chat;
		menuactive = c.menu;
		demoplayback = c.demo;
		gameaction = EGameAction::Nothing;
		// A history entry with HistPos on it shows whether the toggle resets the history position.
		C_AddToHistory("older");
		HistPos = HistHead;

		C_ToggleConsole();
		EXPECT_EQ(ConsoleState, c.expected);
		EXPECT_EQ(gameaction, c.action);
		// Only lowering resets HistPos to nullptr. Every other outcome leaves it on HistHead.
		FHistoryEntry *expectedpos = c.expected == CON_LOWERING ? nullptr : HistHead;
		EXPECT_EQ(HistPos, expectedpos);
		// Only raising drops the notify rows. C_FlushDisplay below clears any row left over, so
		// the next case again starts with one.
		unsigned expectedrows = c.expected == CON_RAISING ? 0 : 1;
		EXPECT_EQ(NotifyStrings.GetRows().Size(), expectedrows);
		C_FlushDisplay();
	}
}

TEST_F(ConsoleTest, HideConsole)
{
	Lower();
	C_AddToHistory("older");
	HistPos = HistHead;
	// Outside the full console, hiding is immediate: raised, bottom 0, and the history position
	// reset, with no slide.
	C_HideConsole();
	EXPECT_EQ(ConsoleState, CON_RAISED);
	EXPECT_EQ(ConBottom, 0);
	EXPECT_EQ(HistPos, nullptr);

	// The full console has nothing behind it.
	gamestate = FullConsole;
	Lower();
	HistPos = HistHead;
	C_HideConsole();
	EXPECT_EQ(ConsoleState, CON_LOWERED);
	EXPECT_EQ(ConBottom, 240);
	EXPECT_EQ(HistPos, HistHead);
}

TEST_F(ConsoleTest, FullConsole)
{
	demoplayback = true;
	advancedemo = true;
	level.Music = "D_RUNNIN";
	level.lines.Resize(3);
	V_SetBlend(255, 0, 0, 128);
	C_AddToHistory("older");
	HistPos = HistHead;

	// The full console ends demo playback, unloads the level's music and lines, and clears the
	// screen blend.
	C_FullConsole();
	EXPECT_FALSE(demoplayback);
	EXPECT_FALSE(advancedemo);
	// Ending the playback set the local player's information up again.
	for (player_t &player : players)
		player.userinfo = userinfo_t();
	EXPECT_EQ(ConsoleState, CON_LOWERED);
	EXPECT_EQ(HistPos, nullptr);
	EXPECT_EQ(gamestate, FullConsole);
	EXPECT_TRUE(level.Music.IsEmpty());
	EXPECT_EQ(level.lines.Size(), 0u);
	EXPECT_EQ(BlendR, 0);
	EXPECT_EQ(BlendA, 0);
	// The game ticker's next adjustment gives the full height.
	C_AdjustBottom();
	// C_FullConsole leaves ConBottom for the next adjustment, which gives the whole 480 pixels
	// because gamestate is now FullConsole.
	EXPECT_EQ(ConBottom, 480);
}

TEST_F(ConsoleTest, FullConsoleAtStartup)
{
	gamestate = Startup;
	level.Music = "D_RUNNIN";
	// During start-up, the game state and the level are left untouched. Only the console is
	// lowered, and to the full 480 pixels at once.
	C_FullConsole();
	EXPECT_EQ(gamestate, Startup);
	EXPECT_EQ(ConsoleState, CON_LOWERED);
	EXPECT_EQ(ConBottom, 480);
	EXPECT_EQ(level.Music, "D_RUNNIN");
	level.Music = "";
}

TEST_F(ConsoleTest, ToggleConsoleCommand)
{
	C_DoCommand("toggleconsole");
	EXPECT_EQ(ConsoleState, CON_LOWERING);
	// Command names match without regard to case.
	C_DoCommand("ToggleConsole");
	EXPECT_EQ(ConsoleState, CON_RAISING);
}

//===========================================================================
// "atexit" and shutdown
//===========================================================================

TEST_F(ConsoleTest, AtExitRunsNewestFirst)
{
	C_DoCommand("atexit \"echo a\" \"echo b\"");
	C_DoCommand("atexit \"echo c\"");
	// A bare "atexit" lists the commands newest first. One "atexit" line can register several
	// commands in order.
	EXPECT_EQ(Printed([] { C_DoCommand("atexit"); }), "Registered atexit commands:\necho c\necho b\necho a\n");

	// Refused on behalf of content the user did not type.
	UnsafeExecutionContext = true;
	C_DoCommand("atexit \"echo never\"");
	UnsafeExecutionContext = false;

	// At deinit the commands run newest first. The refused "echo never" does not appear, and the
	// list is emptied, so a later init starts with none.
	EXPECT_EQ(Printed([] { C_DeinitConsole(); }), "c\nb\na\n");
	C_InitConsole(640, 480, true);
	EXPECT_EQ(Printed([] { C_DoCommand("atexit"); }), "Registered atexit commands:\n");
}

TEST_F(ConsoleTest, ShutdownOrder)
{
	// CVF_UNSETTABLE makes deinit remove this variable, which is checked below.
	FBaseCVar *var = C_CreateCVar("shutdown_var", CVT_Int, CVF_UNSETTABLE);
	var->SetGenericRep(FBaseCVar::FromInt(5, CVT_Int), CVT_Int);
	C_SetAlias("shutdown_alias", "echo from the alias");
	C_AddTabCommand("shutdown_name");
	C_AddToHistory("a line");
	// The exit commands still see the variables and aliases.
	C_DoCommand("atexit shutdown_var shutdown_alias");

	std::string printed = Printed([] { C_DeinitConsole(); });
	// The alias runs first because it was registered after the variable's name. Typing a
	// variable's name prints its value and default. Both still work because the exit commands run
	// before the variables and aliases are removed.
	EXPECT_EQ(printed, "from the alias\n\"shutdown_var\" is \"5\" (default: \"0\")\n");
	EXPECT_EQ(HistHead, nullptr);
	EXPECT_EQ(HistSize, 0);
	EXPECT_EQ(FindCVar("shutdown_var"), nullptr);
	EXPECT_EQ(FConsoleCommand::FindByName("shutdown_alias"), nullptr);
	EXPECT_EQ(C_TabCommands().Size(), 0u);
	EXPECT_EQ(conbuffer, nullptr);
	// The store is rebuilt so that the fixture's teardown finds a console to take down.
	C_InitConsole(640, 480, true);
}

} // namespace
