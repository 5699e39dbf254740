/*
 * Tests the notify rows shown at the top of the screen. AddString splits text into rows no wider
 * than the screen allows at the current text scale and drops the oldest rows beyond
 * con_notifylines. Tick removes expired rows from the front, and Draw draws the rest with colours
 * by print level and a fade at the end of each row's time. NotifyTest builds on ConsoleTest, so
 * gametic starts at 1000 and the screen is 640 wide. DrawRows clears the recorded draw calls first
 * and returns only the text calls of a single Draw.
 */
#include "console/c_notifybuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "console_testing.h"

namespace
{

class NotifyTest : public ConsoleTest
{
protected:
	std::vector<std::string> RowTexts()
	{
		std::vector<std::string> texts;
		for (const FNotifyRow &row : NotifyStrings.GetRows())
			texts.push_back(row.Text.GetChars());
		return texts;
	}

	// Clearing first keeps calls from earlier draws out of the result.
	std::vector<FDrawCall> DrawRows()
	{
		screen->ClearDrawCalls();
		NotifyStrings.Draw();
		return Calls(DRAWCALL_Text);
	}

	using Texts = std::vector<std::string>;
};

TEST_F(NotifyTest, Variables)
{
	struct Case
	{
		const char *name;
		ECVarType type;
		const char *def;
		uint32_t flags;
	};
	// Each variable's type, default and flags, checked through the CVar lookup.
	const Case cases[] = {
		{"con_notifytime", CVT_Float, "3", CVF_ARCHIVE},
		{"con_notifylines", CVT_Int, "4", CVF_ARCHIVE | CVF_GLOBAL},
		{"con_centernotify", CVT_Bool, "false", CVF_ARCHIVE},
		{"con_scaletext", CVT_Int, "1", CVF_ARCHIVE},
	};
	for (const Case &c : cases)
	{
		FBaseCVar *var = FindCVar(c.name);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_EQ(var->GetRealType(), c.type) << c.name;
		EXPECT_STREQ(var->GetHumanStringDefault(), c.def) << c.name;
		EXPECT_EQ(var->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), c.flags) << c.name;
	}
	// con_scaletext is clamped to 0..3 when set.
	for (auto [value, stored] : {std::pair{"-2", "0"}, std::pair{"7", "3"}, std::pair{"2", "2"}})
	{
		SetCVar("con_scaletext", value);
		EXPECT_STREQ(FindCVar("con_scaletext")->GetHumanString(), stored) << value;
	}
}

TEST_F(NotifyTest, TheOldestRowMakesRoom)
{
	for (const char *text : {"one\n", "two\n", "three\n", "four\n", "five\n"})
		NotifyStrings.AddString(MSG_HIGH, text);
	// With the default limit of 4, the fifth row pushes out the first.
	EXPECT_EQ(RowTexts(), (Texts{"two", "three", "four", "five"}));
}

TEST_F(NotifyTest, ChangingTheLineCount)
{
	for (const char *text : {"one\n", "two\n", "three\n", "four\n"})
		NotifyStrings.AddString(MSG_HIGH, text);
	// Lowering the limit removes the oldest rows at once.
	SetCVar("con_notifylines", "2");
	EXPECT_EQ(RowTexts(), (Texts{"three", "four"}));

	// A limit of 0 removes every row, and new text is dropped.
	SetCVar("con_notifylines", "0");
	EXPECT_TRUE(RowTexts().empty());
	NotifyStrings.AddString(MSG_HIGH, "ignored\n");
	EXPECT_TRUE(RowTexts().empty());

	// A negative count removes nothing and limits nothing.
	SetCVar("con_notifylines", "-1");
	for (int i = 0; i < 6; i++)
		NotifyStrings.AddString(MSG_HIGH, "row\n");
	EXPECT_EQ(RowTexts().size(), 6u);
}

TEST_F(NotifyTest, ALongTextKeepsItsLastRows)
{
	// 120 pixels at the default interface scale 2 hold ten 6-pixel glyphs
	// a row.
	DisplayWidth = 120;
	SetCVar("con_notifylines", "2");
	NotifyStrings.AddString(MSG_HIGH, "aaaaaaaaa bbbbbbbbb ccccccccc\n");
	EXPECT_EQ(RowTexts(), (Texts{"bbbbbbbbb", "ccccccccc"}));
}

TEST_F(NotifyTest, RowWidthFollowsTheTextScale)
{
	std::string text(40, 'x');
	struct Case
	{
		const char *scaletext;
		const char *uiscale;
		int cleanxfac;
		size_t rows;
	};
	// Forty 6-pixel glyphs need 240 pixels. They fit in one row at 640 or 320 and need two rows at
	// 160.
	const Case cases[] = {
		{"0", "0", 4, 1},   // 640 pixels
		{"1", "0", 4, 2},   // clean scaling: 160
		{"1", "2", 4, 1},   // 320
		{"2", "0", 1, 1},   // 320
		{"3", "0", 1, 2},   // 160
	};
	for (const Case &c : cases)
	{
		SetCVar("con_scaletext", c.scaletext);
		SetCVar("uiscale", c.uiscale);
		CleanXfac = c.cleanxfac;
		// Clears the rows between cases, so each count covers one text.
		C_FlushDisplay();
		NotifyStrings.AddString(MSG_HIGH, (text + "\n").c_str());
		EXPECT_EQ(RowTexts().size(), c.rows) << c.scaletext << " " << c.uiscale;
	}
	CleanXfac = 1;
}

TEST_F(NotifyTest, LineEndsDecideTheNextText)
{
	// A progress message ending in a carriage return is replaced.
	NotifyStrings.AddString(MSG_HIGH, "Loading 10%\r");
	NotifyStrings.AddString(MSG_HIGH, "Loading 20%\r");
	ASSERT_EQ(RowTexts().size(), 1u);
	// Only the first 11 characters are compared.
	EXPECT_EQ(RowTexts()[0].compare(0, 11, "Loading 20%"), 0);
	NotifyStrings.AddString(MSG_HIGH, "done\n");
	EXPECT_EQ(RowTexts(), (Texts{"done"}));

	// An open line is continued at the same level ...
	NotifyStrings.AddString(MSG_HIGH, "abc");
	NotifyStrings.AddString(MSG_HIGH, "def\n");
	EXPECT_EQ(RowTexts(), (Texts{"done", "abcdef"}));
	// ... and closed by another level.
	NotifyStrings.AddString(MSG_HIGH, "ghi");
	NotifyStrings.AddString(MSG_LOW, "jkl\n");
	// A new level closes the open "ghi" row, and "jkl" starts its own.
	EXPECT_EQ(RowTexts(), (Texts{"done", "abcdef", "ghi", "jkl"}));
}

TEST_F(NotifyTest, MessagesSwitchedOff)
{
	NotifyStrings.AddString(MSG_HIGH, "before\n");
	SetCVar("show_messages", "false");
	// Switched-off messages are dropped, but MSG_FORCENOTIFY still gets through.
	NotifyStrings.AddString(MSG_HIGH, "dropped\n");
	NotifyStrings.AddString(MSG_FORCENOTIFY, "forced\n");
	EXPECT_EQ(RowTexts(), (Texts{"before", "forced"}));

	// The row of a message switched off is passed over: the forced one takes
	// the top place.
	std::vector<FDrawCall> drawn = DrawRows();
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_STREQ(drawn[0].Text.GetChars(), "forced");
	// The forced level is drawn in colour 11.
	EXPECT_EQ(drawn[0].Color, 11);
	EXPECT_EQ(drawn[0].Y, 0);
}

TEST_F(NotifyTest, ColoursByLevel)
{
	SetCVar("con_notifylines", "10");
	const int levels[] = {MSG_LOW, MSG_MEDIUM, MSG_HIGH, MSG_CHAT, MSG_TEAMCHAT, MSG_ECHO, MSG_FORCENOTIFY, MSG_BOLD};
	for (int level : levels)
		NotifyStrings.AddString(level, "text\n");
	std::vector<FDrawCall> drawn = DrawRows();
	ASSERT_EQ(drawn.size(), std::size(levels));
	for (size_t i = 0; i < drawn.size(); i++)
	{
		// Levels below 5 take their colour from PrintColors, the rest use 11. Rows are 7 units
		// apart.
		int expected = levels[i] < 5 ? PrintColors[levels[i]] : 11;
		EXPECT_EQ(drawn[i].Color, expected) << levels[i];
		EXPECT_EQ(drawn[i].Y, 7 * int(i));
	}
}

TEST_F(NotifyTest, RowsFadeInTheirLastSixTics)
{
	NotifyStrings.AddString(MSG_HIGH, "fading\n");
	// Added at tic 1000, with the default 3 seconds of 105 tics.
	ASSERT_EQ(NotifyStrings.GetRows()[0].TimeOut, 1000 + 105);
	struct Case
	{
		int tic;
		double alpha;  // 0: not drawn
	};
	// Alpha is the tics left divided by 6, capped at 1. At 1102, 3 of the 1105 remain, so alpha is
	// 3/6. At 1105 the row is not drawn.
	const Case cases[] = {
		{1099, 1.}, {1100, 5. / 6}, {1102, 3. / 6}, {1104, 1. / 6}, {1105, 0},
	};
	for (const Case &c : cases)
	{
		gametic = c.tic;
		std::vector<FDrawCall> drawn = DrawRows();
		if (c.alpha == 0)
		{
			EXPECT_TRUE(drawn.empty()) << c.tic;
			continue;
		}
		ASSERT_EQ(drawn.size(), 1u) << c.tic;
		EXPECT_DOUBLE_EQ(drawn[0].TagValue(DTA_Alpha), c.alpha) << c.tic;
	}
}

TEST_F(NotifyTest, RowsBelowAnExpiredRowMoveUpOneUnitPerTic)
{
	NotifyStrings.AddString(MSG_HIGH, "first\n");
	gametic = 1050;
	// The second row times out at 1050 + 105 = 1155.
	NotifyStrings.AddString(MSG_HIGH, "second\n");

	gametic = 1105;
	std::vector<FDrawCall> drawn = DrawRows();
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_STREQ(drawn[0].Text.GetChars(), "second");
	// The expired first row still takes its place in the drawing, so the second row starts one row
	// down, at 7.
	EXPECT_EQ(drawn[0].Y, 7);
	for (int expected = 6; expected >= 0; expected--)
	{
		// Each Tick moves it up one unit until it reaches 0. By then the first row has been
		// removed.
		NotifyStrings.Tick();
		drawn = DrawRows();
		ASSERT_EQ(drawn.size(), 1u);
		EXPECT_EQ(drawn[0].Y, expected);
	}
	EXPECT_EQ(RowTexts(), (Texts{"second"}));
}

TEST_F(NotifyTest, TickRemovesOnlyExpiredRowsInFront)
{
	NotifyStrings.AddString(MSG_HIGH, "first\n");
	SetCVar("con_notifytime", "1");
	NotifyStrings.AddString(MSG_HIGH, "short\n");
	// The short row times out at 1000 + 35.
	gametic = 1035;
	NotifyStrings.Tick();
	// The short row has expired but waits behind the live first row.
	EXPECT_EQ(RowTexts(), (Texts{"first", "short"}));
	gametic = 1105;
	NotifyStrings.Tick();
	// At 1105 both rows have expired, so one Tick removes both.
	EXPECT_TRUE(RowTexts().empty());
}

TEST_F(NotifyTest, NothingInTheFullScreenStates)
{
	for (int state : {DemoScreen, FullConsole})
	{
		gamestate = InLevel;
		C_FlushDisplay();
		NotifyStrings.AddString(MSG_HIGH, "kept\n");
		gamestate = state;
		// In these states new text is dropped and nothing is drawn, though earlier rows are kept.
		NotifyStrings.AddString(MSG_HIGH, "dropped\n");
		EXPECT_EQ(RowTexts(), (Texts{"kept"}));
		EXPECT_TRUE(DrawRows().empty()) << state;
	}
}

TEST_F(NotifyTest, TextWaitsWhileTheConsoleDrawsItsRows)
{
	DrawingConsoleText = true;
	// While the console draws its rows, the text is queued. DequeueConsoleText adds it later with
	// its own level.
	NotifyStrings.AddString(MSG_CHAT, "later\n");
	DrawingConsoleText = false;
	EXPECT_TRUE(RowTexts().empty());
	DequeueConsoleText();
	ASSERT_EQ(RowTexts(), (Texts{"later"}));
	EXPECT_EQ(NotifyStrings.GetRows()[0].PrintLevel, MSG_CHAT);
}

TEST_F(NotifyTest, EveryPageRepaintsTheBorderTop)
{
	TestScreen()->PageCount = 3;
	BorderTopRefresh = 0;
	NotifyStrings.Draw();
	// Draw sets the refresh count to the screen's page count.
	EXPECT_EQ(BorderTopRefresh, 3);
}

TEST_F(NotifyTest, Placement)
{
	const int sw = 5 * 6;  // "hello" in the small font
	struct Case
	{
		const char *scaletext;
		const char *uiscale;
		int cleanfac;
		bool center;
		double x;
		int advance;
		int virtualwidth;  // 0: drawn in screen pixels
		bool cleannomove;
	};
	// Example: at scale 0 the centred x is (640 - 30) / 2 = 305. Clean scaling at factor 2 doubles
	// the width and the row spacing and marks the text as not moved. At uiscale 3 the virtual
	// width is 640 / 3 = 213, and x is ((640 - 90) / 2) / 3 = 91.
	const Case cases[] = {
		{"0", "0", 2, false, 0, 7, 0, false},
		{"0", "0", 2, true, (640 - sw) / 2, 7, 0, false},
		{"1", "0", 2, false, 0, 14, 0, true},
		{"1", "0", 2, true, (640 - sw * 2) / 2, 14, 0, true},
		{"1", "1", 2, true, (640 - sw) / 2, 7, 0, false},
		{"1", "3", 2, true, ((640 - sw * 3) / 2) / 3, 7, 213, false},
		{"2", "0", 2, true, ((640 - sw * 2) / 2) / 2, 7, 320, false},
		{"3", "0", 2, false, 0, 7, 160, false},
		{"3", "0", 2, true, ((640 - sw * 4) / 2) / 4, 7, 160, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.scaletext) + " " + c.uiscale + (c.center ? " centred" : ""));
		SetCVar("con_scaletext", c.scaletext);
		SetCVar("uiscale", c.uiscale);
		SetCVar("con_centernotify", c.center ? "true" : "false");
		CleanXfac = CleanYfac = c.cleanfac;
		C_FlushDisplay();
		NotifyStrings.AddString(MSG_HIGH, "hello\n");
		NotifyStrings.AddString(MSG_HIGH, "hello\n");
		std::vector<FDrawCall> drawn = DrawRows();
		ASSERT_EQ(drawn.size(), 2u);
		EXPECT_EQ(drawn[0].X, c.x);
		EXPECT_EQ(drawn[0].Y, 0);
		EXPECT_EQ(drawn[1].Y, c.advance);
		EXPECT_EQ(drawn[0].TagValue(DTA_VirtualWidth), c.virtualwidth);
		if (c.virtualwidth != 0)
		{
			// The virtual height uses the same divisor: 480 / (640 / 213) = 160.
			EXPECT_EQ(drawn[0].TagValue(DTA_VirtualHeight), 480 / (640 / c.virtualwidth));
			EXPECT_EQ(drawn[0].TagValue(DTA_KeepRatio), 1);
		}
		EXPECT_EQ(drawn[0].TagValue(DTA_CleanNoMove) != 0, c.cleannomove);
		EXPECT_EQ(drawn[0].TagValue(DTA_Alpha), 1);
	}
	CleanXfac = CleanYfac = 1;
}

TEST_F(NotifyTest, TimeOutsSaturate)
{
	struct Case
	{
		const char *seconds;
		int tic;
		int timeout;
	};
	// Huge times saturate at the int limits, and so do sums with the current tic near those
	// limits. "-1e30" at tic 1000 gives INT_MIN + 1000, so the clamped time is added to the tic
	// afterwards.
	const Case cases[] = {
		{"1e30", 1000, INT_MAX},
		{"3", INT_MAX - 10, INT_MAX},
		{"-1e30", 1000, INT_MIN + 1000},
		{"-3", INT_MIN + 10, INT_MIN},
		{"3", 1000, 1105},
	};
	for (const Case &c : cases)
	{
		SetCVar("con_notifytime", c.seconds);
		gametic = c.tic;
		C_FlushDisplay();
		NotifyStrings.AddString(MSG_HIGH, "row\n");
		ASSERT_EQ(RowTexts().size(), 1u);
		EXPECT_EQ(NotifyStrings.GetRows()[0].TimeOut, c.timeout) << c.seconds << " " << c.tic;
	}
	// Puts back the starting tic that later tests expect.
	gametic = 1000;
}

} // namespace
