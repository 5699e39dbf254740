/*
 * Tests DrawRateStuff, which draws the frame-rate text, a row of tic dots and a palette test
 * picture according to vid_fps, ticker and vid_showpalette. The fixture replaces the console font
 * with one whose glyphs are all 8 pixels wide, replaces I_GetTime with a counter the tests
 * advance, sets NearestBlack to 7 and installs a test frame buffer that records draw calls;
 * TearDown undoes all of it. FrameAt sets the millisecond clock and clears the recorded calls, so
 * each check sees the calls of a single frame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "platform/i_timer.h"
#include "support/test_framebuffer.h"
#include "textures/textures.h"
#include "video/v_font.h"
#include "video/v_palette.h"
#include "video/v_video.h"

EXTERN_CVAR(Bool, vid_fps)
EXTERN_CVAR(Bool, ticker)
EXTERN_CVAR(Int, vid_showpalette)

namespace
{

// Every character 8 pixels wide, lines 10 pixels tall.
class FixedFont : public FFont
{
public:
	FixedFont() { Height = 10; }
	int GetCharWidth(int) const override { return 8; }
};

int FakeTic;
// Returns FakeTic whatever the argument, so the tic dots count exactly the tics a test adds.
int FakeGetTime(bool)
{
	return FakeTic;
}

class RateStuffTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedFont = ConFont;
		ConFont = &Font;
		SavedGetTime = I_GetTime;
		FakeTic = 0;
		I_GetTime = FakeGetTime;
		GPalette.NearestBlack = 7;
		MakeScreen(640, 400);
	}
	void TearDown() override
	{
		vid_fps = false;
		ticker = false;
		vid_showpalette = 0;
		C_DoCommand("con_scale 0");
		I_ReleaseMSTime();
		I_GetTime = SavedGetTime;
		ConFont = SavedFont;
		DropScreen();
	}
	void MakeScreen(int w, int h)
	{
		// The old buffer is destroyed first so a test can switch screen sizes partway through.
		DropScreen();
		Buffer = new TestFrameBuffer(w, h);
		screen = Buffer;
	}
	void DropScreen()
	{
		if (screen != nullptr)
			screen->Destroy();
		screen = Buffer = nullptr;
	}
	std::vector<FDrawCall> Calls(EDrawCallKind kind) { return DrawCallsOfKind(kind); }
	// A frame presented at ms.
	void FrameAt(uint32_t ms)
	{
		I_SetMSTime(ms);
		screen->ClearDrawCalls();
		screen->DrawRateStuff();
	}

	FixedFont Font;
	FFont *SavedFont = nullptr;
	int (*SavedGetTime)(bool) = nullptr;
	TestFrameBuffer *Buffer = nullptr;
};

TEST_F(RateStuffTest, AllDisplaysAreOffByDefault)
{
	FrameAt(1000);
	EXPECT_EQ(screen->DrawCalls.Size(), 0u);
}

TEST_F(RateStuffTest, FrameRateCountsWholeSecondsAndRightAligns)
{
	// The frame at 984 comes before second 1, so that second holds exactly the 60 frames from 1000
	// to 1944.
	vid_fps = true;
	// 60 frames in second 1, 16 ms apart, then the first frame of second 2.
	FrameAt(984);
	for (int i = 0; i < 60; i++)
		FrameAt(1000 + i * 16);
	FrameAt(2000);
	FrameAt(2016);

	const std::vector<FDrawCall> texts = Calls(DRAWCALL_Text);
	ASSERT_EQ(texts.size(), 1u);
	// 16 ms is the last gap, 2016 - 2000, and 60 fps is the count for the last whole second.
	EXPECT_STREQ(texts[0].Text.GetChars(), "16 ms ( 60 fps)");
	EXPECT_EQ(texts[0].Color, 9);
	// 15 characters of 8 pixels start at 640 - 120 = 520, and the clear behind them covers one
	// 10-pixel line in NearestBlack.
	EXPECT_EQ(texts[0].X, 640 - 15 * 8);
	EXPECT_EQ(texts[0].Y, 0);
	EXPECT_EQ(texts[0].Tags.Size(), 0u);

	const std::vector<FDrawCall> clears = Calls(DRAWCALL_Clear);
	ASSERT_EQ(clears.size(), 1u);
	EXPECT_EQ(clears[0].Rect[0], 640 - 15 * 8);
	EXPECT_EQ(clears[0].Rect[1], 0);
	EXPECT_EQ(clears[0].Rect[2], 640);
	EXPECT_EQ(clears[0].Rect[3], 10);
	EXPECT_EQ(clears[0].Color, 7);
}

TEST_F(RateStuffTest, ScaledConsoleDrawsOnAVirtualScreen)
{
	vid_fps = true;
	C_DoCommand("con_scale 2");
	// At scale 2 the text is placed on a 320 by 200 virtual screen, so 16 characters end at 320;
	// the clear, in real pixels, starts at 2 * 192 = 384 and is 20 rows tall; no whole second has
	// passed, so the rate reads 0 fps.
	FrameAt(5000);
	FrameAt(5100);
	const std::vector<FDrawCall> texts = Calls(DRAWCALL_Text);
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_STREQ(texts[0].Text.GetChars(), "100 ms (  0 fps)");
	EXPECT_EQ(texts[0].X, 320 - 16 * 8);
	EXPECT_EQ(texts[0].TagValue(DTA_VirtualWidth), 320);
	EXPECT_EQ(texts[0].TagValue(DTA_VirtualHeight), 200);
	EXPECT_EQ(texts[0].TagValue(DTA_KeepRatio), 1);
	const std::vector<FDrawCall> clears = Calls(DRAWCALL_Clear);
	ASSERT_EQ(clears.size(), 1u);
	EXPECT_EQ(clears[0].Rect[0], 2 * (320 - 16 * 8));
	EXPECT_EQ(clears[0].Rect[3], 20);
}

TEST_F(RateStuffTest, AClockThatRunsBackwardDrawsNothing)
{
	vid_fps = true;
	FrameAt(5000);
	// A frame earlier than the last one draws no text; the next later frame does.
	FrameAt(4000);
	EXPECT_TRUE(Calls(DRAWCALL_Text).empty());
	FrameAt(4010);
	EXPECT_EQ(Calls(DRAWCALL_Text).size(), 1u);
}

TEST_F(RateStuffTest, TicDotsShowTheTicsSinceTheLastFrame)
{
	ticker = true;
	const struct
	{
		int tics, lit;
	} cases[] = {{3, 3}, {50, 20}, {0, 0}};
	// With the frame locked, the dots are written straight into the bottom row at even x, 255 when
	// lit and 0 when not, leaving odd pixels and x 40 onwards alone; FakeTic accumulates, and 50
	// tics light at most 20 dots.
	screen->Lock();
	uint8_t *row = screen->GetBuffer() + 399 * screen->GetPitch();
	for (const auto &c : cases)
	{
		memset(row, 9, 640);
		FakeTic += c.tics;
		screen->DrawRateStuff();
		for (int i = 0; i < 20; i++)
		{
			EXPECT_EQ(row[i * 2], i < c.lit ? 255 : 0) << c.tics << " tics, dot " << i;
			EXPECT_EQ(row[i * 2 + 1], 9) << c.tics << " tics, dot " << i;
		}
		EXPECT_EQ(row[40], 9);
	}
	screen->Unlock();
}

TEST_F(RateStuffTest, UnlockedTicDotsAreOnePixelClears)
{
	ticker = true;
	FakeTic = 3;
	// When unlocked, each dot becomes a one-pixel clear call instead.
	screen->DrawRateStuff();
	const std::vector<FDrawCall> clears = Calls(DRAWCALL_Clear);
	ASSERT_EQ(clears.size(), 20u);
	for (int i = 0; i < 20; i++)
	{
		EXPECT_EQ(clears[i].Rect[0], i * 2);
		EXPECT_EQ(clears[i].Rect[1], 399);
		EXPECT_EQ(clears[i].Rect[2], i * 2 + 1);
		EXPECT_EQ(clears[i].Rect[3], 400);
		EXPECT_EQ(clears[i].Color, i < 3 ? 255 : 0) << i;
	}
}

TEST_F(RateStuffTest, PaletteTestPictureSizeFollowsTheScreen)
{
	struct Case
	{
		int height, size;
	};
	// Screens under 800 rows get a 112-pixel picture; screens of 800 rows and above get 224.
	for (const Case c : {Case{400, 112}, Case{799, 112}, Case{800, 224}, Case{1080, 224}})
	{
		MakeScreen(640, c.height);
		// The frame buffer draws these while its frame is locked.
		screen->Lock();
		vid_showpalette = 3;
		FrameAt(100);
		const std::vector<FDrawCall> draws = Calls(DRAWCALL_Texture);
		ASSERT_EQ(draws.size(), 1u) << c.height;
		EXPECT_EQ(draws[0].X, 0);
		EXPECT_EQ(draws[0].Y, 0);
		EXPECT_EQ(draws[0].TagValue(DTA_DestWidth), c.size) << c.height;
		EXPECT_EQ(draws[0].TagValue(DTA_DestHeight), c.size) << c.height;
		EXPECT_EQ(draws[0].TagValue(DTA_Masked, 1), 0);
		EXPECT_EQ(draws[0].Texture->Width, 16);
	}
}

} // namespace
