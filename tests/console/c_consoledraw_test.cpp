// The console display, checked through the calls the recording frame buffer
// receives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/g_state.h"
#include "console_testing.h"
#include "core/version.h"
#include "gameflow/g_players.h"
#include "video/gi.h"
#include "playsim/actor.h"
#include "statusbar/sbar.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/textures.h"

namespace
{

bool EndsWith(const FString &text, const std::string &tail)
{
	std::string s = text.GetChars();
	// Drawn rows carry a prefix before their text, so only the tail is compared; the size check
	// keeps the compare offset from going negative.
	return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class ConsoleDrawTest : public ConsoleTest
{
protected:
	void SetUp() override
	{
		ConsoleTest::SetUp();
		// Emptying the texture table and the title page means each test supplies its own backdrop.
		TexMan.Init();
		gameinfo.titlePage = "";
	}

	void TearDown() override
	{
		TexMan.Init();
		gameinfo.titlePage = "";
		// C_InitConback runs after the reset so no backdrop found by one test is left for the
		// next.
		C_InitConback();
		ConsoleTest::TearDown();
	}

	void AddLines(int count)
	{
		for (int i = 0; i < count; i++)
			AddToConsole(MSG_HIGH, ("line " + std::to_string(i) + "\n").c_str());
	}

	// The scrollback rows drawn: the text calls in colour range 1.
	std::vector<FDrawCall> Rows()
	{
		std::vector<FDrawCall> rows;
		for (const FDrawCall &call : Calls(DRAWCALL_Text))
		{
			// The assertions in this file take the scrollback rows to be the text calls in colour
			// range 1.
			if (call.Color == 1)
				rows.push_back(call);
		}
		return rows;
	}

	void Draw(bool hw2d = false)
	{
		// Clearing first makes Calls see only the calls of this one frame.
		screen->ClearDrawCalls();
		// The frame display draws the console into the locked screen.
		screen->Lock();
		C_DrawConsole(hw2d);
		screen->Unlock();
	}
};

//===========================================================================
// Backdrop and version line
//===========================================================================

TEST_F(ConsoleDrawTest, OnlyTheVersionLineInATwelvePixelConsole)
{
	AddLines(5);
	CmdLine.SetString("typed");
	RowAdjust = 2;
	ConsoleState = CON_LOWERED;
	// At 12 pixels only the version line is drawn, in colour 8. It sits at the right edge, 8
	// pixels in, at Y = 12 - 8 - 4 = 0. No row or input line is drawn even though text was typed
	// and the view is scrolled.
	ConBottom = 12;
	Draw();
	std::vector<FDrawCall> texts = Calls(DRAWCALL_Text);
	ASSERT_EQ(texts.size(), 1u);
	const char *version = GetVersionString();
	EXPECT_STREQ(texts[0].Text.GetChars(), version);
	EXPECT_EQ(texts[0].Font, ConFont);
	EXPECT_EQ(texts[0].Color, 8);
	EXPECT_EQ(texts[0].X, 640 - 8 - ConFont->StringWidth(version));
	EXPECT_EQ(texts[0].Y, 12 - 8 - 4);
	EXPECT_TRUE(Calls(DRAWCALL_Char).empty());

	// Not above 11 pixels: no version line either.
	ConBottom = 11;
	Draw();
	EXPECT_TRUE(Calls(DRAWCALL_Text).empty());
}

TEST_F(ConsoleDrawTest, ConbackIsTheBackdrop)
{
	FTextureID id = TexMan.AddTexture(new FTestTexture("CONBACK", TEXUSE_MiscPatch));
	C_InitConback();
	Lower();

	struct Case
	{
		bool hw2d;
		int state;
		const char *alpha;
		double expected;
	};
	// Without hardware 2D the backdrop is always opaque. With it, con_alpha applies in a level but
	// not in the full console, which stays opaque.
	const Case cases[] = {
		{false, InLevel, "0.75", 1.},
		{true, InLevel, "0.75", 0.75},
		{true, InLevel, "0.5", 0.5},
		{true, FullConsole, "0.5", 1.},
	};
	for (const Case &c : cases)
	{
		gamestate = c.state;
		SetCVar("con_alpha", c.alpha);
		Draw(c.hw2d);
		std::vector<FDrawCall> textures = Calls(DRAWCALL_Texture);
		ASSERT_EQ(textures.size(), 1u);
		const FDrawCall &back = textures[0];
		EXPECT_EQ(back.Texture, TexMan[id]);
		EXPECT_EQ(back.X, 0);
		// The backdrop is drawn at full screen size and shifted up by 480 - 240, so its bottom
		// meets the console's bottom at 240.
		EXPECT_EQ(back.Y, 240 - 480);
		EXPECT_EQ(back.TagValue(DTA_DestWidth), 640);
		EXPECT_EQ(back.TagValue(DTA_DestHeight), 480);
		EXPECT_EQ(back.TagValue(DTA_ColorOverlay, -1), 0);
		EXPECT_EQ(back.TagValue(DTA_Alpha), c.expected) << c.hw2d << " " << c.state;
		EXPECT_EQ(back.TagValue(DTA_Masked, -1), 0);
		// A picture covers the whole area, so no fill is needed.
		EXPECT_TRUE(Calls(DRAWCALL_Clear).empty());
	}
}

TEST_F(ConsoleDrawTest, TitlePageIsShadedAndSeparated)
{
	FTextureID id = TexMan.AddTexture(new FTestTexture("TITLEPIC", TEXUSE_MiscPatch));
	gameinfo.titlePage = "TITLEPIC";
	C_InitConback();
	Lower();
	Draw();
	std::vector<FDrawCall> textures = Calls(DRAWCALL_Texture);
	ASSERT_EQ(textures.size(), 1u);
	EXPECT_EQ(textures[0].Texture, TexMan[id]);
	// The title page is drawn with a dark overlay, the 0xAF000000 value of DTA_ColorOverlay.
	EXPECT_EQ(uint32_t(textures[0].TagValue(DTA_ColorOverlay)), 0xAF000000u);
	std::vector<FDrawCall> clears = Calls(DRAWCALL_Clear);
	ASSERT_EQ(clears.size(), 1u);
	// A one-row rectangle from 240 to 241 in colour 0 marks the console's edge against the game
	// below.
	EXPECT_EQ(std::vector<int>(clears[0].Rect, clears[0].Rect + 4), (std::vector<int>{0, 240, 640, 241}));
	EXPECT_EQ(clears[0].Color, 0);
	EXPECT_EQ(clears[0].RGB, 0u);

	// The full-height console has no row below it to separate.
	ConBottom = 480;
	Draw();
	EXPECT_TRUE(Calls(DRAWCALL_Clear).empty());

	// A backdrop whose index is outside the texture table draws no picture,
	// but the console's area is still covered.
	TexMan.Init();
	ConBottom = 240;
	Draw();
	EXPECT_TRUE(Calls(DRAWCALL_Texture).empty());
	clears = Calls(DRAWCALL_Clear);
	ASSERT_FALSE(clears.empty());
	EXPECT_EQ(std::vector<int>(clears[0].Rect, clears[0].Rect + 4), (std::vector<int>{0, 0, 640, 240}));
}

// A game with neither "CONBACK" nor a title page: each frame fills the
// console's area with black before the text, so no pixel of an earlier
// frame stays under it.
TEST_F(ConsoleDrawTest, WithoutABackdropTheAreaIsFilledDark)
{
	C_InitConback();
	Lower();
	for (int bottom : {240, 100, 480})
	{
		ConBottom = bottom;
		Draw();
		EXPECT_TRUE(Calls(DRAWCALL_Texture).empty());
		std::vector<FDrawCall> clears = Calls(DRAWCALL_Clear);
		ASSERT_FALSE(clears.empty()) << bottom;
		// The fill covers 0 to ConBottom at every height, including partial (100) and full (480).
		// Colour -1 with RGB 0xFF000000 asks for opaque black.
		EXPECT_EQ(std::vector<int>(clears[0].Rect, clears[0].Rect + 4), (std::vector<int>{0, 0, 640, bottom}));
		EXPECT_EQ(clears[0].Color, -1);
		EXPECT_EQ(clears[0].RGB, 0xFF000000u);
		// The fill comes before every text of the frame.
		ASSERT_GT(screen->DrawCalls.Size(), 0u);
		// It is the first call of the frame, so no text can be drawn under it.
		EXPECT_EQ(screen->DrawCalls[0].Kind, DRAWCALL_Clear) << bottom;
	}
}

//===========================================================================
// Scrollback rows and the input line
//===========================================================================

TEST_F(ConsoleDrawTest, ScrollbackRows)
{
	AddLines(40);
	Lower();
	// 240 pixels of 8-pixel rows: 28 less one for the half-row offset.
	struct Case
	{
		int rowadjust;
		int count;           // rows drawn
		const char *newest;  // the lowest row drawn
		const char *oldest;  // the highest
	};
	const Case cases[] = {
		{0, 27, "line 39", "line 13"},
		{5, 27, "line 34", "line 8"},
		{30, 10, "line 9", "line 0"},
		{40, 0, nullptr, nullptr},
		{100, 0, nullptr, nullptr},
		{-3, 27, "line 39", "line 13"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.rowadjust);
		RowAdjust = c.rowadjust;
		Draw();
		std::vector<FDrawCall> rows = Rows();
		ASSERT_EQ(int(rows.size()), c.count);
		if (c.count == 0)
			continue;
		EXPECT_TRUE(EndsWith(rows.front().Text, c.newest)) << rows.front().Text.GetChars();
		EXPECT_TRUE(EndsWith(rows.back().Text, c.oldest)) << rows.back().Text.GetChars();
		for (size_t i = 0; i < rows.size(); i++)
		{
			EXPECT_EQ(rows[i].X, 8);
			// The rows go upward from the newest. The first row drawn is at -4 + 8 × 27 = 212 and
			// the 27th at -4, which is the half-row offset.
			EXPECT_EQ(rows[i].Y, -4 + 8 * (27 - int(i)));
			EXPECT_EQ(rows[i].Font, ConFont);
			EXPECT_TRUE(rows[i].Tags.Size() == 0);
		}
	}
	// The flag that holds back notify text is cleared again once the frame is drawn.
	EXPECT_FALSE(DrawingConsoleText);
}

TEST_F(ConsoleDrawTest, ScrolledUpMark)
{
	AddLines(40);
	Lower();
	struct Case
	{
		int rowadjust;
		int glyph;  // 0: none
	};
	// An unscrolled view draws no mark. Scrolling part way draws glyph 10. A RowAdjust of 40, the
	// line count, draws 12, and 45 draws 10 again.
	for (Case c : {Case{0, 0}, Case{5, 10}, Case{40, 12}, Case{45, 10}})
	{
		RowAdjust = c.rowadjust;
		Draw();
		int found = 0;
		for (const FDrawCall &call : Calls(DRAWCALL_Char))
		{
			if (call.Color == 3)
			{
				found = call.Character;
				EXPECT_EQ(call.X, 0);
				// The mark is drawn in colour 3 at the left edge, at the input line's height, 240
				// - 16 - 4 = 220.
				EXPECT_EQ(call.Y, 240 - 16 - 4);
			}
		}
		EXPECT_EQ(found, c.glyph) << c.rowadjust;
	}
}

TEST_F(ConsoleDrawTest, InputLine)
{
	Lower();
	AddLines(3);
	CmdLine.SetString("say hi");
	cursoron = true;
	Draw();
	std::vector<FDrawCall> chars = Calls(DRAWCALL_Char);
	ASSERT_EQ(chars.size(), 2u);
	// The prompt glyph is drawn in colour 8 at X 8. The text starts 9 pixels after it, at 17. The
	// cursor, glyph 11 in colour 10, comes after all six characters of "say hi" at 6 pixels each:
	// 8 + 9 + 36 = 53.
	EXPECT_EQ(chars[0].Character, 28);
	EXPECT_EQ(chars[0].Color, 8);
	EXPECT_EQ(chars[0].X, 8);
	EXPECT_EQ(chars[0].Y, 220);
	EXPECT_EQ(chars[1].Character, 11);
	EXPECT_EQ(chars[1].Color, 10);
	EXPECT_EQ(chars[1].X, 8 + 9 + 6 * 6);
	EXPECT_EQ(chars[1].Y, 220);
	std::vector<FDrawCall> texts = Calls(DRAWCALL_Text);
	ASSERT_FALSE(texts.empty());
	EXPECT_STREQ(texts.back().Text.GetChars(), "say hi");
	EXPECT_EQ(texts.back().Color, 8);
	EXPECT_EQ(texts.back().X, 17);

	// From the first visible character; the cursor counts from there.
	CmdLine.StartPos = 2;
	cursoron = true;
	Draw();
	texts = Calls(DRAWCALL_Text);
	// With StartPos 2, the first two characters are skipped. The cursor then sits after the four
	// characters shown: 17 + 24 = 41.
	EXPECT_STREQ(texts.back().Text.GetChars(), "y hi");
	EXPECT_EQ(Calls(DRAWCALL_Char)[1].X, 17 + 4 * 6);

	// A blinked-off cursor is not drawn.
	cursoron = false;
	Draw();
	EXPECT_EQ(Calls(DRAWCALL_Char).size(), 1u);

	// Not during start-up, when nothing can be typed.
	gamestate = Startup;
	Draw();
	// Start-up drops both the prompt and the cursor but still draws all three rows.
	EXPECT_TRUE(Calls(DRAWCALL_Char).empty());
	EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(ConsoleDrawTest, NoInputLineBelowTwentyPixels)
{
	FConsoleTestFont tiny(4, 4, 4, 4);
	ConFont = &tiny;
	AddLines(3);
	ConsoleState = CON_LOWERED;
	ConBottom = 19;
	Draw();
	// At 19 pixels, with the 4-pixel font, there is no input line and two rows are drawn. At 20
	// the prompt appears.
	EXPECT_EQ(Rows().size(), 2u);
	EXPECT_TRUE(Calls(DRAWCALL_Char).empty());
	ConBottom = 20;
	Draw();
	EXPECT_FALSE(Calls(DRAWCALL_Char).empty());
	ConFont = &TestConFont;
}

TEST_F(ConsoleDrawTest, NothingOfTheScrollbackUnderAMenu)
{
	AddLines(3);
	Lower();
	RowAdjust = 1;
	menuactive = 1;
	Draw();
	EXPECT_TRUE(Rows().empty());
	EXPECT_TRUE(Calls(DRAWCALL_Char).empty());
	// An open menu hides the rows, the prompt and the scroll mark; only the version line is drawn.
	EXPECT_EQ(Calls(DRAWCALL_Text).size(), 1u);  // the version line
}

TEST_F(ConsoleDrawTest, ScaledConsole)
{
	SetCVar("con_scale", "2");
	AddLines(40);
	Lower();
	CmdLine.SetString("x");
	Draw();
	// 120 virtual pixels: 13 rows less one.
	std::vector<FDrawCall> rows = Rows();
	// With con_scale 2, the console works in a 320 by 240 virtual screen where it is 120 pixels
	// high. Twelve rows are drawn, the newest at -4 + 8 × 12 = 92.
	ASSERT_EQ(rows.size(), 12u);
	EXPECT_EQ(rows.front().Y, -4 + 8 * 12);
	for (const FDrawCall &call : screen->DrawCalls)
	{
		if (call.Kind != DRAWCALL_Text && call.Kind != DRAWCALL_Char)
			continue;
		EXPECT_EQ(call.TagValue(DTA_VirtualWidth), 320);
		EXPECT_EQ(call.TagValue(DTA_VirtualHeight), 240);
		// Every text and character call carries the same virtual size with the aspect ratio kept.
		EXPECT_EQ(call.TagValue(DTA_KeepRatio), 1);
	}
	const char *version = GetVersionString();
	std::vector<FDrawCall> texts = Calls(DRAWCALL_Text);
	EXPECT_EQ(texts[0].X, 320 - 8 - ConFont->StringWidth(version));
	// The version line follows the virtual width and height: X = 320 - 8 - width, Y = 120 - 8 - 4
	// = 108.
	EXPECT_EQ(texts[0].Y, 120 - 8 - 4);
	// The input line is at 120 - 16 - 4 = 100.
	EXPECT_EQ(Calls(DRAWCALL_Char)[0].Y, 120 - 16 - 4);
}

TEST_F(ConsoleDrawTest, RaisedDrawsTheNotifyLines)
{
	NotifyStrings.AddString(MSG_HIGH, "hello\n");
	Draw();
	// A raised console draws only the notify text, in SmallFont, with its newline gone.
	ASSERT_EQ(screen->DrawCalls.Size(), 1u);
	EXPECT_EQ(screen->DrawCalls[0].Font, SmallFont);
	EXPECT_STREQ(screen->DrawCalls[0].Text.GetChars(), "hello");
}

TEST_F(ConsoleDrawTest, NotifyTextArrivingWhileRowsAreDrawnFollowsThem)
{
	Lower();
	AddLines(2);
	DrawingConsoleText = true;
	NotifyStrings.AddString(MSG_HIGH, "deferred\n");
	DrawingConsoleText = false;
	// Notify text added while DrawingConsoleText is set is held back, not shown as a row at once.
	EXPECT_EQ(NotifyStrings.GetRows().Size(), 0u);
	Draw();
	ASSERT_EQ(NotifyStrings.GetRows().Size(), 1u);
	// The next frame adds the held-back text as a notify row after its own drawing.
	EXPECT_EQ(NotifyStrings.GetRows()[0].Text, "deferred");
}

//===========================================================================
// The game below the console
//===========================================================================

class ConsoleDimTest : public ConsoleDrawTest
{
protected:
	void SetUp() override
	{
		ConsoleDrawTest::SetUp();
		// Player 0 is given a half-strength orange blend at alpha 0.25, which the dim tests expect
		// to see below the console.
		StatusBar = new DBaseStatusBar;
		StatusBar->ShownPlayer = &players[0];
		players[0].BlendR = 1;
		players[0].BlendG = 0.5f;
		players[0].BlendB = 0;
		players[0].BlendA = 0.25f;
		// The console is lowered so the game area below it is visible.
		Lower();
	}
	void TearDown() override
	{
		StatusBar->Destroy();
		StatusBar = nullptr;
		for (player_t &player : players)
		{
			player.BlendR = player.BlendG = player.BlendB = player.BlendA = 0;
			// camera is cleared here because one test sets it to an actor of its own.
			player.camera = nullptr;
		}
		ConsoleDrawTest::TearDown();
	}
};

TEST_F(ConsoleDimTest, TheBlendDimsTheGameBelow)
{
	SB_state = 0;
	BorderNeedRefresh = 0;
	Draw();
	std::vector<FDrawCall> dims = Calls(DRAWCALL_Dim);
	ASSERT_EQ(dims.size(), 1u);
	// Each blend component is scaled by 255: 1 gives 255, 0.5 gives 127 and 0 gives 0. The blend
	// alpha becomes the dim amount.
	EXPECT_EQ(dims[0].DimColor.r, 255);
	EXPECT_EQ(dims[0].DimColor.g, 127);
	EXPECT_EQ(dims[0].DimColor.b, 0);
	EXPECT_FLOAT_EQ(dims[0].DimAmount, 0.25f);
	EXPECT_EQ(std::vector<int>(dims[0].Rect, dims[0].Rect + 4), (std::vector<int>{0, 240, 640, 240}));
	// Drawing the dim also asks for the status bar's background and the view border to be redrawn
	// on every page of the frame buffer.
	EXPECT_EQ(SB_state, screen->GetPageCount()) << "the bar's background is asked for";
	EXPECT_EQ(BorderNeedRefresh, screen->GetPageCount());

	struct Case
	{
		const char *name;
		bool hw2d;
		int state;
		float alpha;
		bool dims;
	};
	// Hardware 2D, the intermission and a zero alpha draw no dim. The title level dims like a
	// level.
	const Case cases[] = {
		{"hardware 2D", true, InLevel, 0.25f, false},
		{"intermission", false, Intermission, 0.25f, false},
		{"title level", false, TitleLevel, 0.25f, true},
		{"no blend", false, InLevel, 0, false},
	};
	for (const Case &c : cases)
	{
		gamestate = c.state;
		players[0].BlendA = c.alpha;
		Draw(c.hw2d);
		EXPECT_EQ(Calls(DRAWCALL_Dim).size(), c.dims ? 1u : 0u) << c.name;
	}
}

TEST_F(ConsoleDimTest, ACameraOfAnotherPlayerShowsThatPlayersBlend)
{
	auto *camera = new AActor;
	camera->player = &players[1];
	players[0].camera = camera;
	players[1].BlendA = 0.5f;
	// The dim takes its amount from the player seen through the camera, 0.5, not from player 0's
	// own 0.25.
	Draw();
	ASSERT_EQ(Calls(DRAWCALL_Dim).size(), 1u);
	EXPECT_FLOAT_EQ(Calls(DRAWCALL_Dim)[0].DimAmount, 0.5f);

	// A camera being destroyed is dropped first.
	camera->Destroy();
	// Once the camera is destroyed, the draw drops it from player 0, which falls back to its own
	// blend.
	Draw();
	ASSERT_EQ(Calls(DRAWCALL_Dim).size(), 1u);
	EXPECT_FLOAT_EQ(Calls(DRAWCALL_Dim)[0].DimAmount, 0.25f);
	EXPECT_EQ(players[0].camera.ForceGet(), nullptr);
}

TEST_F(ConsoleDrawTest, RisingConsoleUncoversTheBorder)
{
	Lower();
	struct Case
	{
		int state;
		int windowx;
		bool active;
		bool refresh;
	};
	// The border is redrawn only in a level or on the title level, with a view window offset from
	// the edge and an active view.
	const Case cases[] = {
		{InLevel, 16, true, true},
		{TitleLevel, 16, true, true},
		{InLevel, 0, true, false},
		{InLevel, 16, false, false},
		{Intermission, 16, true, false},
	};
	for (const Case &c : cases)
	{
		gamestate = c.state;
		viewwindowx = c.windowx;
		viewactive = c.active;
		ConBottom = 240;
		Draw();
		BorderNeedRefresh = 0;
		ConBottom = 200;
		Draw();
		// The console rising from 240 to 200 marks the border for redrawing on every page.
		EXPECT_EQ(BorderNeedRefresh, c.refresh ? screen->GetPageCount() : 0) << c.state << " " << c.windowx;
		// Moving down uncovers nothing.
		ConBottom = 220;
		BorderNeedRefresh = 0;
		Draw();
		EXPECT_EQ(BorderNeedRefresh, 0);
	}
	viewwindowx = 0;
	viewactive = false;
}

//===========================================================================
// The immediate redraw
//===========================================================================

class RedrawTest : public ConsoleDrawTest
{
protected:
	void SetUp() override
	{
		ConsoleDrawTest::SetUp();
		// The clock only moves forward, from test to test too.
		AdvanceTics(100);
	}

	// Moves the clock on by whole tics (and a little, against rounding).
	void AdvanceTics(int tics)
	{
		// A tic is 1000 / 35 ms, about 28.57. The integer division truncates, and the added
		// millisecond keeps the total from falling short of the tics asked for; 5 tics add 142 + 1
		// ms.
		Ms += uint32_t(tics * 1000 / 35 + 1);
		I_SetMSTime(Ms);
	}

	bool Redraws()
	{
		int frames = TestScreen()->FramesPresented;
		C_RedrawIfDue();
		// A redraw is seen as a change in the number of frames presented.
		return TestScreen()->FramesPresented != frames;
	}

	// It starts at 1000000 and is static, so it carries from test to test and the clock never goes
	// backwards.
	static inline uint32_t Ms = 1000000;
};

TEST_F(RedrawTest, Conditions)
{
	struct Case
	{
		const char *name;
		int state;
		int console;
		EGameAction action;
		void (*prepare)();
		bool draws;
	};
	// A redraw happens with the console lowered during start-up or with an action such as a load
	// pending. It is held back when raised or lowering, while rows are being drawn, while the
	// screen is locked, with hardware 2D, with no console font and with no video.
	const Case cases[] = {
		{"start-up", Startup, CON_LOWERED, EGameAction::Nothing, nullptr, true},
		{"loading", InLevel, CON_LOWERED, EGameAction::LoadGame, nullptr, true},
		{"nothing pending", InLevel, CON_LOWERED, EGameAction::Nothing, nullptr, false},
		{"raised", InLevel, CON_RAISED, EGameAction::LoadGame, nullptr, false},
		{"lowering", InLevel, CON_LOWERING, EGameAction::LoadGame, nullptr, false},
		{"drawing rows", Startup, CON_LOWERED, EGameAction::Nothing, [] { DrawingConsoleText = true; }, false},
		{"locked", Startup, CON_LOWERED, EGameAction::Nothing, [] { screen->Lock(); }, false},
		{"hardware 2D", Startup, CON_LOWERED, EGameAction::Nothing, [] { screen->Hardware2D = true; }, false},
		{"no font", Startup, CON_LOWERED, EGameAction::Nothing, [] { ConFont = nullptr; }, false},
		{"no video", Startup, CON_LOWERED, EGameAction::Nothing, [] { vidactive = false; }, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Moving the clock on by 5 tics before each case means the every-other-tic limit never
		// blocks it.
		AdvanceTics(5);
		gamestate = c.state;
		ConsoleState = c.console;
		ConBottom = 480;
		gameaction = c.action;
		if (c.prepare != nullptr)
			c.prepare();
		EXPECT_EQ(Redraws(), c.draws);
		if (c.draws)
		{
			EXPECT_FALSE(screen->IsLocked());
			EXPECT_FALSE(screen->DrawCalls.Size() == 0);
		}
		// Each global changed by a case is put back before the next.
		DrawingConsoleText = false;
		screen->Unlock();
		screen->Hardware2D = false;
		ConFont = &TestConFont;
		vidactive = true;
	}
	gameaction = EGameAction::Nothing;

	DFrameBuffer *saved = screen;
	screen = nullptr;
	gamestate = Startup;
	AdvanceTics(5);
	// With no screen, the call must return without drawing.
	C_RedrawIfDue();
	screen = saved;
}

TEST_F(RedrawTest, AtMostEveryOtherTic)
{
	gamestate = Startup;
	ConsoleState = CON_LOWERED;
	ConBottom = 480;
	EXPECT_TRUE(Redraws());
	// A second call in the same tic, and another one tic later, do nothing. Only after two tics
	// does the next redraw happen.
	EXPECT_FALSE(Redraws());
	AdvanceTics(1);
	EXPECT_FALSE(Redraws());
	AdvanceTics(1);
	EXPECT_TRUE(Redraws());

	// Printing during start-up shows the text at once.
	AdvanceTics(2);
	int frames = TestScreen()->FramesPresented;
	testing::internal::CaptureStdout();
	Printf("loading\n");
	testing::internal::GetCapturedStdout();
	// During start-up, a Printf presents one new frame at once.
	EXPECT_EQ(TestScreen()->FramesPresented, frames + 1);
}

} // namespace
