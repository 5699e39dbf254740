/*
 * Tests the console's input handling by passing events through the fixture's Send and checking the
 * global command line (CmdLine), the history, the scrollback offset, the clipboard and the console
 * state. SetUp lowers the console and empties the clipboard, so each test starts with the console
 * open and nothing to paste. TearDown clears binding 41, which one test sets, before the base
 * fixture restores the rest. Most tests run a table of cases, and they assign a fresh
 * FCommandBuffer between cases because CmdLine is global and keeps its cursor, window start and
 * yank buffer from one case to the next.
 */
#include "console/c_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_bind.h"
#include "console/c_dispatch.h"
#include "console_testing.h"
#include "platform/i_system.h"
#include "support/print_capture.h"

namespace
{

// A command that changes the input line while it runs.
CCMD(inputtest_setline)
{
	// EnterEchoesRemembersAndRuns expects this text to remain after Enter. That shows the line is
	// cleared before the copied command runs, so the command's change is the one that survives.
	CmdLine.SetString("changed by the command");
}

class InputTest : public ConsoleTest
{
protected:
	void SetUp() override
	{
		ConsoleTest::SetUp();
		// Without this, Send reports events as unused, because a raised console rejects them (see
		// OnlyGuiEventsOfTheOpenConsole).
		Lower();
		// The paste and Ctrl+C checks then see only what each test puts in the clipboard.
		I_PutInClipboard("");
	}

	void TearDown() override
	{
		// GraveAccentClosesOnlyWhenItsKeyOpens binds this code. Clearing it keeps the binding from
		// reaching later tests.
		Bindings.SetBind(41, "");
		ConsoleTest::TearDown();
	}

	// Runs events and returns what was printed to standard output.
	std::string SendPrinting(std::vector<event_t> events)
	{
		// Only standard output is captured, which is where the console's echo and the output of
		// echo commands arrive.
		testing::internal::CaptureStdout();
		for (event_t ev : events)
			Send(ev);
		return testing::internal::GetCapturedStdout();
	}

	// Copies the text into a std::string, so EXPECT_EQ compares contents rather than pointers.
	std::string Text() { return CmdLine.GetText().GetChars(); }
};

TEST_F(InputTest, OnlyGuiEventsOfTheOpenConsole)
{
	event_t keydown = {};
	keydown.type = EV_KeyDown;
	keydown.data1 = 'a';
	// A plain key event is not used even with the console open. Only EV_GUI_Event subtypes reach
	// the input line.
	EXPECT_FALSE(Send(keydown));

	struct Case
	{
		int subtype;
		bool used;
	};
	// Each subtype is sent with 'x'. Key up, the left and right buttons and the sideways wheel are
	// not used. The middle button pastes, and the vertical wheel scrolls.
	const Case cases[] = {
		{EV_GUI_KeyDown, true}, {EV_GUI_KeyRepeat, true}, {EV_GUI_KeyUp, false}, {EV_GUI_Char, true},
		{EV_GUI_LButtonDown, false}, {EV_GUI_LButtonUp, false}, {EV_GUI_MButtonDown, true},
		{EV_GUI_MButtonUp, false}, {EV_GUI_RButtonDown, false}, {EV_GUI_RButtonUp, false},
		{EV_GUI_WheelUp, true}, {EV_GUI_WheelDown, true}, {EV_GUI_WheelLeft, false}, {EV_GUI_WheelRight, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Send(GuiEvent(c.subtype, 'x')), c.used) << c.subtype;

	// The lowering state already takes input, but the raising state no longer does.
	for (int state : {CON_LOWERED, CON_LOWERING})
	{
		ConsoleState = state;
		EXPECT_TRUE(Send(CharEvent('x'))) << state;
	}
	for (int state : {CON_RAISED, CON_RAISING})
	{
		ConsoleState = state;
		EXPECT_FALSE(Send(CharEvent('x'))) << state;
	}
	ConsoleState = CON_LOWERED;
	// An active menu takes the event, even though the console is lowered.
	menuactive = 1;
	EXPECT_FALSE(Send(CharEvent('x')));
}

TEST_F(InputTest, Editing)
{
	const event_t left = KeyDown(GK_LEFT), right = KeyDown(GK_RIGHT);
	struct Case
	{
		const char *name;
		const char *typed;
		std::vector<event_t> events;
		const char *text;
		unsigned cursor;
	};
	// Examples: Alt+b in "one two three" moves the cursor from 13 to 8, the start of "three".
	// Twice over the double space it goes 14, 9, 4. Alt+f twice from 0 goes 3, then 7. Ctrl+K at 5
	// removes " world". Ctrl+U at 6 removes "hello ". Ctrl+W also eats trailing spaces before the
	// word.
	const Case cases[] = {
		{"typing", "hello", {}, "hello", 5},
		{"insert", "hello", {left, left, CharEvent('X')}, "helXlo", 4},
		{"home", "hello", {KeyDown(GK_HOME), CharEvent('A')}, "Ahello", 1},
		{"end", "hello", {KeyDown(GK_HOME), KeyDown(GK_END)}, "hello", 5},
		{"backspace", "hello", {left, KeyDown('\b')}, "helo", 3},
		{"backspace at 0", "hello", {KeyDown(GK_HOME), KeyDown('\b')}, "hello", 0},
		{"delete", "hello", {KeyDown(GK_HOME), KeyDown(GK_DEL)}, "ello", 0},
		{"delete at end", "hello", {KeyDown(GK_DEL)}, "hello", 5},
		{"right at end", "hello", {right}, "hello", 5},
		{"left at 0", "hi", {left, left, left}, "hi", 0},
		{"word left", "one two three", {CharEvent('b', true)}, "one two three", 8},
		{"two words left", "one two  three", {CharEvent('b', true), CharEvent('b', true)}, "one two  three", 4},
		{"word right", "one two three", {KeyDown(GK_HOME), CharEvent('f', true), CharEvent('f', true)},
		    "one two three", 7},
		{"word right at end", "one two", {CharEvent('f', true)}, "one two", 7},
		{"other letters with Alt", "ab", {CharEvent('x', true)}, "abx", 3},
		{"ctrl+a", "hello", {KeyDown('A', GKM_CTRL), CharEvent('>')}, ">hello", 1},
		{"ctrl+e", "hello", {KeyDown(GK_HOME), KeyDown('E', GKM_CTRL)}, "hello", 5},
		{"ctrl+x", "hello", {KeyDown('X', GKM_CTRL)}, "", 0},
		{"letters without ctrl", "hi", {KeyDown('X'), KeyDown('A'), KeyDown('K')}, "hi", 2},
		{"ctrl+k", "hello world", {KeyDown(GK_HOME), right, right, right, right, right, KeyDown('K', GKM_CTRL)},
		    "hello", 5},
		{"ctrl+u", "hello world", {left, left, left, left, left, KeyDown('U', GKM_CTRL)}, "world", 0},
		{"ctrl+w", "one two", {KeyDown('W', GKM_CTRL)}, "one ", 4},
		{"ctrl+w over spaces", "one two  ", {KeyDown('W', GKM_CTRL)}, "one ", 4},
		{"ctrl+w at 0", "one", {KeyDown(GK_HOME), KeyDown('W', GKM_CTRL)}, "one", 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// A new buffer also empties the yank buffer and resets the window start, so no case
		// inherits another's kills.
		CmdLine = FCommandBuffer();
		Type(c.typed);
		for (event_t ev : c.events)
			EXPECT_TRUE(Send(ev));
		EXPECT_EQ(Text(), c.text);
		EXPECT_EQ(CmdLine.CursorPos, c.cursor);
	}
}

TEST_F(InputTest, KillsCollectInLineOrder)
{
	Type("one two three");
	// The first kill takes "three" and the second takes "two ". A left kill is put in front, so
	// the buffer reads "two three".
	Send(KeyDown('W', GKM_CTRL));
	Send(KeyDown('W', GKM_CTRL));
	EXPECT_EQ(Text(), "one ");
	EXPECT_EQ(CmdLine.YankBuffer, "two three");
	Send(KeyDown('Y', GKM_CTRL));
	EXPECT_EQ(Text(), "one two three");

	// Another key in between starts a new yank.
	Send(KeyDown('W', GKM_CTRL));
	Send(KeyDown(GK_LEFT));
	// After the yank the line is "one two three". Ctrl+W kills "three" and Left moves to 7. The
	// second Ctrl+W then kills "two", and because of the Left in between it replaces the buffer
	// instead of joining it.
	Send(KeyDown('W', GKM_CTRL));
	EXPECT_EQ(CmdLine.YankBuffer, "two");
	EXPECT_EQ(Text(), "one  ");

	// A kill to the right adds after, a kill to the left before.
	CmdLine = FCommandBuffer();
	Type("abc def");
	for (int i = 0; i < 4; i++)
		Send(KeyDown(GK_LEFT));
	// The cursor is at 3, so Ctrl+K takes " def" and Ctrl+U then puts "abc" in front of it.
	Send(KeyDown('K', GKM_CTRL));
	EXPECT_EQ(CmdLine.YankBuffer, " def");
	Send(KeyDown('U', GKM_CTRL));
	EXPECT_EQ(CmdLine.YankBuffer, "abc def");
	EXPECT_EQ(Text(), "");
	Send(KeyDown('Y', GKM_CTRL));
	EXPECT_EQ(Text(), "abc def");
	// The yank ends the chain, so the next kill starts a new buffer.
	EXPECT_FALSE(CmdLine.AppendToYankBuffer);
}

TEST_F(InputTest, Clipboard)
{
	struct Case
	{
		const char *clip;
		const char *text;
	};
	// A paste stops at the first line feed, carriage return or backspace. An empty clipboard
	// changes nothing, but the key still counts as used.
	const Case cases[] = {
		{"first\nsecond", "first"},
		{"cr\rafter", "cr"},
		{"back\bspace", "back"},
		{"", ""},
		{"plain", "plain"},
	};
	for (const Case &c : cases)
	{
		CmdLine = FCommandBuffer();
		I_PutInClipboard(c.clip);
		EXPECT_TRUE(Send(KeyDown('V', GKM_CTRL)));
		EXPECT_EQ(Text(), c.text) << c.clip;
		EXPECT_EQ(CmdLine.CursorPos, strlen(c.text));
	}

	// Inserted at the cursor; the middle button pastes too.
	CmdLine = FCommandBuffer();
	Type("ab");
	Send(KeyDown(GK_LEFT));
	I_PutInClipboard("XY");
	// A history entry is selected so the test can show that pasting leaves history browsing
	// (HistPos becomes null). The cursor moves from 1 to 3, past "XY".
	C_AddToHistory("old");
	HistPos = HistHead;
	EXPECT_TRUE(Send(GuiEvent(EV_GUI_MButtonDown)));
	EXPECT_EQ(Text(), "aXYb");
	EXPECT_EQ(CmdLine.CursorPos, 3u);
	EXPECT_EQ(HistPos, nullptr);

	// Ctrl+C copies a line that is not empty.
	Send(KeyDown('C', GKM_CTRL));
	EXPECT_EQ(I_GetFromClipboard(false), "aXYb");
	CmdLine = FCommandBuffer();
	// Copying an empty line leaves the clipboard as it was.
	Send(KeyDown('C', GKM_CTRL));
	EXPECT_EQ(I_GetFromClipboard(false), "aXYb");
}

TEST_F(InputTest, EnterEchoesRemembersAndRuns)
{
	// The echo and the history entry both lose the outer spaces.
	Type("  echo hi  ");
	std::string printed = SendPrinting({KeyDown(GK_RETURN)});
	EXPECT_EQ(printed, "]echo hi\nhi\n");
	std::vector<std::string> stored = StoredLines();
	ASSERT_GE(stored.size(), 2u);
	// The echoed line is second to last because the output "hi" is stored after it.
	EXPECT_EQ(stored[stored.size() - 2], "\034J]echo hi");
	EXPECT_EQ(Text(), "");
	ASSERT_NE(HistHead, nullptr);
	EXPECT_EQ(HistHead->String, "echo hi");
	EXPECT_EQ(HistPos, nullptr);

	// An empty line is echoed but not remembered.
	EXPECT_EQ(SendPrinting({KeyDown(GK_RETURN)}), "]\n");
	// HistSize stays at 1 from the "echo hi" above.
	EXPECT_EQ(HistSize, 1);

	// What runs is a copy: a command may change the input line meanwhile.
	Type("inputtest_setline; echo after");
	EXPECT_EQ(SendPrinting({KeyDown(GK_RETURN)}), "]inputtest_setline; echo after\nafter\n");
	EXPECT_EQ(Text(), "changed by the command");
}

TEST_F(InputTest, CtrlDRunsItsCommandOnAnEmptyLine)
{
	SetCVar("con_ctrl_d", "echo bye");
	FBaseCVar *ctrld = FindCVar("con_ctrl_d");
	// The variable must be archived and global.
	EXPECT_EQ(ctrld->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), uint32_t(CVF_ARCHIVE | CVF_GLOBAL));
	EXPECT_EQ(SendPrinting({KeyDown('D', GKM_CTRL)}), "]echo bye\nbye\n");
	EXPECT_EQ(HistHead->String, "echo bye");

	Type("typed");
	// On a line with text Ctrl+D neither prints nor clears anything.
	EXPECT_EQ(SendPrinting({KeyDown('D', GKM_CTRL)}), "");
	EXPECT_EQ(Text(), "typed");

	CmdLine = FCommandBuffer();
	SetCVar("con_ctrl_d", "");
	// An empty command makes Ctrl+D do nothing.
	EXPECT_EQ(SendPrinting({KeyDown('D', GKM_CTRL)}), "");
}

TEST_F(InputTest, HistoryKeys)
{
	// With no history Up changes nothing.
	Type("draft");
	Send(KeyDown(GK_UP));
	EXPECT_EQ(Text(), "draft");
	CmdLine = FCommandBuffer();

	// "c" is added last, so it is the newest entry and the first that Up recalls.
	for (const char *line : {"a", "b", "c"})
		C_AddToHistory(line);
	struct Step
	{
		event_t ev;
		const char *text;
	};
	// Up walks towards older entries and stays at the oldest. Down walks back, then goes past the
	// newest to an empty line and stays there. Shift with the wheel acts as Up and Down.
	const Step steps[] = {
		{KeyDown(GK_UP), "c"}, {KeyDown(GK_UP), "b"}, {KeyDown(GK_UP), "a"}, {KeyDown(GK_UP), "a"},
		{KeyDown(GK_DOWN), "b"}, {KeyDown(GK_DOWN), "c"}, {KeyDown(GK_DOWN), ""}, {KeyDown(GK_DOWN), ""},
		{Wheel(true, GKM_SHIFT), "c"}, {Wheel(true, GKM_SHIFT), "b"}, {Wheel(false, GKM_SHIFT), "c"},
	};
	for (const Step &step : steps)
	{
		EXPECT_TRUE(Send(step.ev));
		EXPECT_EQ(Text(), step.text);
		// Each recalled line puts the cursor at its end.
		EXPECT_EQ(CmdLine.CursorPos, strlen(step.text));
	}

	// Typing leaves the history.
	Type("x");
	EXPECT_EQ(HistPos, nullptr);
	Send(KeyDown(GK_UP));
	// After typing, Up starts again from the newest entry.
	EXPECT_EQ(Text(), "c");
}

TEST_F(InputTest, ScrollbackKeys)
{
	// Thirty formatted rows let the offset range from 0 (the bottom) to 30.
	for (int i = 0; i < 30; i++)
		AddToConsole(MSG_HIGH, "row\n");
	conbuffer->FormatText(ConFont, ConWidth);
	ASSERT_EQ(conbuffer->GetFormattedLineCount(), 30);

	struct Step
	{
		event_t ev;
		int rowadjust;
	};
	// A page of the half-screen console: 476 / 16 - 3 rows.
	const Step steps[] = {
		{KeyDown(GK_PGUP), 1}, {Wheel(true), 4}, {KeyDown(GK_PGUP, GKM_SHIFT), 30}, {KeyDown(GK_PGUP), 30},
		{Wheel(true), 30}, {KeyDown(GK_PGDN), 29}, {Wheel(false), 26}, {KeyDown(GK_PGDN, GKM_CTRL), 0},
		{KeyDown(GK_PGDN), 0}, {Wheel(false), 0}, {KeyDown(GK_HOME, GKM_CTRL), 30},
		{KeyDown(GK_PGDN, GKM_SHIFT), 4}, {KeyDown(GK_PGDN, GKM_SHIFT), 0}, {KeyDown(GK_PGUP, GKM_CTRL), 26},
		{KeyDown(GK_END, GKM_CTRL), 0},
	};
	for (const Step &step : steps)
	{
		EXPECT_TRUE(Send(step.ev));
		EXPECT_EQ(RowAdjust, step.rowadjust) << int(step.ev.subtype) << " " << step.ev.data1;
	}

	// The full console's page counts single rows: 476 / 8 - 3.
	gamestate = FullConsole;
	// From 0 after Ctrl+End: 476 / 8 = 59, less 3, gives 56.
	Send(KeyDown(GK_PGUP, GKM_SHIFT));
	EXPECT_EQ(RowAdjust, 56);
	// Ctrl+Home and Ctrl+End do not move the cursor.
	Type("abc");
	Send(KeyDown(GK_HOME, GKM_CTRL));
	EXPECT_EQ(CmdLine.CursorPos, 3u);
}

TEST_F(InputTest, APageIsAtLeastOneRow)
{
	for (int i = 0; i < 30; i++)
		AddToConsole(MSG_HIGH, "row\n");
	conbuffer->FormatText(ConFont, ConWidth);
	// ((480 - 4) / 12) / 16 - 3 would be -1.
	SetCVar("con_scale", "12");
	// The page works out below one row, so it is raised to one.
	Send(KeyDown(GK_PGUP, GKM_SHIFT));
	EXPECT_EQ(RowAdjust, 1);
	Send(KeyDown(GK_PGDN, GKM_SHIFT));
	EXPECT_EQ(RowAdjust, 0);
	// At the bottom a page down stays at 0.
	Send(KeyDown(GK_PGDN, GKM_SHIFT));
	EXPECT_EQ(RowAdjust, 0);
}

TEST_F(InputTest, Escape)
{
	Type("abc");
	C_AddToHistory("old");
	HistPos = HistHead;
	EXPECT_TRUE(Send(KeyDown(GK_ESCAPE)));
	EXPECT_EQ(Text(), "");
	EXPECT_EQ(HistPos, nullptr);
	// Closing clears the line and the history position and starts raising the console.
	EXPECT_EQ(ConsoleState, CON_RAISING);

	// The full console opens the main menu and stays; no menu definitions
	// are read here, so the menu reports the main menu it cannot find.
	Lower();
	gamestate = FullConsole;
	Type("abc");
	{
		FPrintCapture capture;
		EXPECT_TRUE(Send(KeyDown(GK_ESCAPE)));
		EXPECT_EQ(capture.Text(), "Attempting to open menu of unknown type 'Mainmenu'\n");
	}
	EXPECT_EQ(ConsoleState, CON_LOWERED);
	EXPECT_EQ(Text(), "abc");
	// Resets the menu that the Escape above opened, so the next Escape is not taken by it.
	menuactive = 0;

	// During start-up the key is not the console's.
	gamestate = Startup;
	// The event is reported unused, and the console state does not change.
	EXPECT_FALSE(Send(KeyDown(GK_ESCAPE)));
	EXPECT_EQ(ConsoleState, CON_LOWERED);
}

TEST_F(InputTest, GraveAccentClosesOnlyWhenItsKeyOpens)
{
	Type("abc");
	Bindings.SetBind(41, "+attack");
	// The key is still used by the console while it is bound to something else, but it neither
	// closes the console nor clears the line.
	EXPECT_TRUE(Send(KeyDown('`')));
	EXPECT_EQ(ConsoleState, CON_LOWERED);
	EXPECT_EQ(Text(), "abc");

	Bindings.SetBind(41, "ToggleConsole");
	EXPECT_TRUE(Send(KeyDown('`')));
	EXPECT_EQ(ConsoleState, CON_RAISING);
	EXPECT_EQ(Text(), "");
}

TEST_F(InputTest, EveryUsedEventShowsTheCursor)
{
	for (event_t ev : {KeyDown(GK_LEFT), KeyDown('Q'), CharEvent('q'), Wheel(false), GuiEvent(EV_GUI_MButtonDown)})
	{
		cursoron = false;
		CursorTicker = 3;
		// Every used event turns the cursor on and restarts its blink counter at 17.
		EXPECT_TRUE(Send(ev));
		EXPECT_TRUE(cursoron);
		EXPECT_EQ(CursorTicker, 17);
	}
	ConsoleState = CON_RAISED;
	cursoron = false;
	CursorTicker = 3;
	// An unused event leaves both the cursor and its counter as they were.
	Send(KeyDown(GK_LEFT));
	EXPECT_FALSE(cursoron);
	EXPECT_EQ(CursorTicker, 3);
}

TEST_F(InputTest, TheCursorStaysInTheVisibleWindow)
{
	// 78 columns: the window keeps two columns free after the cursor.
	std::string line(100, 'x');
	Type(line.c_str());
	// The cursor is at 100, so the window starts at 100 - 78 + 2 = 24.
	EXPECT_EQ(CmdLine.StartPos, 100u - 78 + 2);
	Send(KeyDown(GK_HOME));
	EXPECT_EQ(CmdLine.StartPos, 0u);
	Send(KeyDown(GK_END));
	EXPECT_EQ(CmdLine.StartPos, 24u);
	for (int i = 0; i < 80; i++)
		Send(KeyDown(GK_LEFT));
	// Eighty Left presses from 100 reach 20. The window start follows the cursor down to 20.
	EXPECT_EQ(CmdLine.CursorPos, 20u);
	EXPECT_EQ(CmdLine.StartPos, 20u);

	// A larger console scale shows fewer columns.
	SetCVar("con_scale", "2");
	Send(KeyDown(GK_END));
	// With 39 columns, End gives 100 - 39 + 2 = 63.
	EXPECT_EQ(CmdLine.StartPos, 100u - 39 + 2);
}

} // namespace
