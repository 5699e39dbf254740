/*
 * Tests screen scaling: CheckRatio and its helpers sort a mode into an aspect kind unless
 * vid_aspect forces one, the Aspect functions give sizes per ratio, V_UpdateModeSize derives the
 * clean scaling factors and display size, frame buffers map virtual coordinates onto the real
 * screen and fill the borders beside them, and the uiscale cvar notifies the status bar.
 * FModeSizeScope keeps the mode globals these tests change and TearDown resets the aspect cvars,
 * so no test leaves its settings for the next one.
 */
#include "video/v_scale.h"

#include <gtest/gtest.h>

#include "console/c_cvars.h"
#include "menu/videomenu.h"
#include "statusbar/sbar.h"
#include "support/mode_size_state.h"
#include "support/test_framebuffer.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_palette.h"
#include "video/v_video.h"

namespace
{

class ScaleTest : public ::testing::Test
{
	// Setting modes changes the clean factors and display size every
	// drawing test reads.
	FModeSizeScope SavedModeSize;

protected:
	void TearDown() override
	{
		vid_aspect = 0;
		vid_nowidescreen = false;
		vid_tft = true;
	}
};

} // namespace

TEST_F(ScaleTest, RatiosFollowTheScreenUnlessForced)
{
	struct Case
	{
		int width, height, kind;
	};
	const Case cases[] = {
		{1920, 1080, 1}, {1280, 1024, 4}, {2560, 1080, 6}, {1680, 1050, 2}, {640, 480, 0}, {1360, 800, 3},
	};
	for (const Case &c : cases)
	{
		int automatic = -1;
		EXPECT_EQ(CheckRatio(c.width, c.height, &automatic), c.kind) << c.width << "x" << c.height;
		EXPECT_EQ(automatic, c.kind);
	}
	// "vid_aspect" 1..6 force kinds 1, 2, 0, 4, 3, 6; the pointer still
	// gets the automatic kind.
	const int forced[] = {1, 2, 0, 4, 3, 6};
	for (int setting = 1; setting <= 6; setting++)
	{
		vid_aspect = setting;
		int automatic = -1;
		EXPECT_EQ(CheckRatio(1920, 1080, &automatic), forced[setting - 1]) << setting;
		EXPECT_EQ(automatic, 1);
		EXPECT_EQ(ActiveFakeRatio(1920, 1080), forced[setting - 1]);
		EXPECT_EQ(ActiveRatio(1920, 1080), AspectRatios[forced[setting - 1]]);
	}
	// A setting past 6 forces nothing: the fake ratio is -1, and ActiveRatio returns the true
	// width over height, also through its pointer.
	vid_aspect = 7;
	EXPECT_EQ(ActiveFakeRatio(1920, 1080), -1);
	float trueratio = 0;
	EXPECT_EQ(ActiveRatio(1920, 1080, &trueratio), 1920.f / 1080.f);
	EXPECT_EQ(trueratio, 1920.f / 1080.f);

	// With vid_nowidescreen a 16:9 mode counts as kind 0, while 5:4 keeps kind 4 as long as
	// vid_tft is on; turning vid_tft off makes 5:4 kind 0 too.
	vid_nowidescreen = true;
	EXPECT_EQ(CheckRatio(1280, 1024), 4);
	EXPECT_EQ(CheckRatio(1920, 1080), 0);
	EXPECT_EQ(ActiveRatio(1280, 1024), 1.25f);
	vid_tft = false;
	EXPECT_EQ(CheckRatio(1280, 1024), 0);
}

TEST_F(ScaleTest, AspectDependentSizes)
{
	struct Case
	{
		int kind, baseheight, multiplier;
	};
	const Case cases[] = {{0, 600, 48}, {1, 450, 36}, {2, 500, 40}, {3, 471, 38}, {4, 640, 45}, {6, 343, 27}};
	for (const Case &c : cases)
	{
		EXPECT_EQ(AspectBaseHeight(AspectRatios[c.kind]), c.baseheight) << c.kind;
		EXPECT_EQ(AspectMultiplier(AspectRatios[c.kind]), c.multiplier) << c.kind;
	}
	EXPECT_EQ(AspectBaseWidth(AspectRatios[0]), 960);
	EXPECT_EQ(AspectBaseWidth(AspectRatios[1]), 1280);
	EXPECT_TRUE(AspectTallerThanWide(1.25f));
	EXPECT_FALSE(AspectTallerThanWide(AspectRatios[0]));
	// For 1.25 the offset is (4/3 / 1.25 - 1) * 97.5 = 6.5, while kind 1 gives 0.
	EXPECT_DOUBLE_EQ(AspectPspriteOffset(1.25f), (1.3333333333333333 / 1.25f - 1) * 97.5);
	EXPECT_EQ(AspectPspriteOffset(AspectRatios[1]), 0.0);
}

TEST_F(ScaleTest, CleanFactorsOfEveryMode)
{
	// This renderer reports that it uses a colormap and counts its OnModeSet calls.
	struct Renderer : FSoftwareRenderer
	{
		bool UsesColormap() override { return true; }
		void OnModeSet() override { Calls++; }
		int Calls = 0;
	} renderer;
	FRenderer *saved = ::Renderer;
	::Renderer = &renderer;
	struct Case
	{
		int width, height, fac, fac1, cleanwidth, cleanheight;
	};
	// The clean sizes are the mode divided by the factor: 1024x768 at factor 3 gives 341 by 256,
	// and 1920x1080 at factor 4 gives 480 by 270.
	const Case cases[] = {
		{320, 200, 1, 1, 320, 200}, {640, 480, 2, 1, 320, 240}, {800, 600, 2, 2, 400, 300},
		{1024, 768, 3, 2, 341, 256}, {1280, 1024, 4, 3, 320, 256}, {1920, 1080, 4, 4, 480, 270},
		{1920, 1200, 4, 4, 480, 300},
	};
	for (const Case &c : cases)
	{
		auto *buffer = new TestFrameBuffer(c.width, c.height);
		screen = buffer;
		// It is set to 5 so the check below shows that a mode change resets it to -1.
		R_OldBlend = 5;
		V_UpdateModeSize(c.width, c.height);
		EXPECT_EQ(CleanXfac, c.fac) << c.width << "x" << c.height;
		EXPECT_EQ(CleanYfac, c.fac);
		EXPECT_EQ(CleanXfac_1, c.fac1) << c.width << "x" << c.height;
		EXPECT_EQ(CleanYfac_1, c.fac1);
		EXPECT_EQ(CleanWidth, c.cleanwidth) << c.width;
		EXPECT_EQ(CleanHeight, c.cleanheight) << c.width;
		EXPECT_EQ(CleanWidth_1, c.width / c.fac1);
		EXPECT_EQ(CleanHeight_1, c.height / c.fac1);
		EXPECT_EQ(DisplayWidth, c.width);
		EXPECT_EQ(DisplayHeight, c.height);
		EXPECT_EQ(R_OldBlend, -1);
		screen = nullptr;
		buffer->Destroy();
	}
	// One OnModeSet call for each of the seven modes.
	EXPECT_EQ(renderer.Calls, 7);
	::Renderer = saved;
}

TEST_F(ScaleTest, VirtualScreensMapIntoTheMiddleOfWideOnes)
{
	auto *wide = new TestFrameBuffer(1920, 1080);
	double x = 0, y = 0, w = 320, h = 200;
	// Keeping the ratio, 320x200 is shown as 4:3 in 1080 rows, which is 1440 wide and centred from
	// 240 to 1680; without it, the picture takes the full 1920.
	wide->VirtualToRealCoords(x, y, w, h, 320, 200, false, true);
	EXPECT_DOUBLE_EQ(x, 240);
	EXPECT_DOUBLE_EQ(x + w, 1680);
	EXPECT_DOUBLE_EQ(y, 0);
	EXPECT_DOUBLE_EQ(h, 1080);
	x = 0, y = 0, w = 320, h = 200;
	wide->VirtualToRealCoords(x, y, w, h, 320, 200, false, false);
	EXPECT_DOUBLE_EQ(x, 0);
	EXPECT_DOUBLE_EQ(w, 1920);
	wide->Destroy();

	auto *tall = new TestFrameBuffer(1280, 1024);
	x = 0, y = 0, w = 320, h = 200;
	// On 5:4 the 4:3 area is the full 1280 wide but only 960 rows tall, centred from 32 to 992;
	// with the seventh argument true it moves down to 64 through 1024.
	tall->VirtualToRealCoords(x, y, w, h, 320, 200, false, true);
	EXPECT_DOUBLE_EQ(x, 0);
	EXPECT_DOUBLE_EQ(w, 1280);
	EXPECT_NEAR(y, 32, 1e-9);
	EXPECT_NEAR(y + h, 992, 1e-9);
	x = 0, y = 0, w = 320, h = 200;
	tall->VirtualToRealCoords(x, y, w, h, 320, 200, true, true);
	EXPECT_NEAR(y, 64, 1e-9);
	EXPECT_NEAR(y + h, 1024, 1e-9);

	int ix = 10, iy = 10, iw = 100, ih = 50;
	tall->VirtualToRealCoordsInt(ix, iy, iw, ih, 320, 200, false, true);
	// 10 * 4 = 40, 110 * 4 = 440; rows 32 + 10 * 4.8 = 80, 32 + 60 * 4.8 = 320.
	EXPECT_EQ(ix, 40);
	EXPECT_EQ(iw, 400);
	EXPECT_EQ(iy, 80);
	EXPECT_EQ(ih, 240);
	tall->Destroy();
}

TEST_F(ScaleTest, FixedPointCoordinatesRoundToNearest)
{
	auto *wide = new TestFrameBuffer(1920, 1080);
	// 16.16 values: x 0 and 320 of a 320 x 200 screen land at 240 and 1680.
	int32_t x = 0, y = 0, w = 320 << 16, h = 200 << 16;
	wide->VirtualToRealCoordsFixed(x, y, w, h, 320 << 16, 200 << 16, false, true);
	EXPECT_EQ(x, 240 << 16);
	EXPECT_EQ(x + w, 1680 << 16);
	EXPECT_EQ(y, 0);
	EXPECT_EQ(h, 1080 << 16);

	// 1920 / 7 of a unit: 17975588.57 rounds up, twice that (.14) down.
	const struct
	{
		int32_t x, expected;
	} rounding[] = {{1, 17975589}, {2, 35951177}};
	for (const auto &c : rounding)
	{
		x = c.x, y = 0, w = 0, h = 0;
		// With ratio keeping off, x scales by 1920 / 7, and the 16.16 result rounds to the nearest
		// unit instead of being truncated.
		wide->VirtualToRealCoordsFixed(x, y, w, h, 7, 1080, false, false);
		EXPECT_EQ(x, c.expected) << c.x;
	}
	wide->Destroy();
}

namespace
{

class CountingStatusBar : public DBaseStatusBar
{
public:
	void ScreenSizeChanged() override { SizeChanges++; }
	int SizeChanges = 0;
};

} // namespace

TEST_F(ScaleTest, TheInterfaceScaleTellsOnlyTheStatusBar)
{
	FBaseCVar *var = FindCVar("uiscale");
	ASSERT_NE(var, nullptr);
	// The default is 2, and the cvar is archived, not global, and skips its callback at startup.
	EXPECT_STREQ(var->GetHumanStringDefault(), "2");
	EXPECT_EQ(var->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSTARTCALL), uint32_t(CVF_ARCHIVE | CVF_NOSTARTCALL));

	const bool saved = FBaseCVar::m_UseCallback;
	// Callbacks are turned on so the assignments below run the uiscale callback.
	FBaseCVar::m_UseCallback = true;
	// Without a status bar nothing happens; the value is not clamped.
	uiscale = -1;
	EXPECT_EQ(*uiscale, -1);
	const int oldxfac = CleanXfac;
	auto *bar = new CountingStatusBar;
	StatusBar = bar;
	uiscale = 3;
	// With a bar attached, one assignment gives exactly one ScreenSizeChanged call, and the clean
	// factors stay as they were.
	EXPECT_EQ(bar->SizeChanges, 1);
	EXPECT_EQ(CleanXfac, oldxfac);
	StatusBar = nullptr;
	bar->Destroy();
	// The bar is detached before the reset, so the reset's callback has no bar to notify.
	uiscale.ResetToDefault();
	FBaseCVar::m_UseCallback = saved;
}

TEST_F(ScaleTest, BordersFillTheBarsBesideTheMiddle)
{
	auto *square = new TestFrameBuffer(1600, 1200);
	// 1600x1200 is already 4:3, so there are no bars and no draw calls.
	square->FillBorder(nullptr);
	EXPECT_EQ(square->DrawCalls.Size(), 0u);
	square->Destroy();

	GPalette.NearestBlack = 7;
	auto *wide = new TestFrameBuffer(1920, 1080);
	wide->FillBorder(nullptr);
	ASSERT_EQ(wide->DrawCalls.Size(), 4u);
	// The top and bottom clears have zero height; the side bars cover x 0 to 240 and 1680 to 1920,
	// the edges of the 4:3 area.
	const int expected[4][4] = {{0, 0, 1920, 0}, {0, 0, 240, 1080}, {1680, 0, 1920, 1080}, {0, 1080, 1920, 1080}};
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(wide->DrawCalls[i].Kind, DRAWCALL_Clear);
		EXPECT_EQ(wide->DrawCalls[i].Color, 7);
		for (int k = 0; k < 4; k++)
			EXPECT_EQ(wide->DrawCalls[i].Rect[k], expected[i][k]) << i << " " << k;
	}
	wide->Destroy();

	// 5:4 has bars above and below, tiled with the texture.
	auto *tall = new TestFrameBuffer(1280, 1024);
	FTestTexture texture("FLAT", TEXUSE_Flat, 64, 64);
	FTexture *flat = &texture;
	tall->FillBorder(flat);
	ASSERT_EQ(tall->DrawCalls.Size(), 4u);
	// On 5:4 the bars are tiled with the flat: 32 rows above and from 992 to the bottom below,
	// while the side calls have zero width.
	EXPECT_EQ(tall->DrawCalls[0].Kind, DRAWCALL_FlatFill);
	EXPECT_EQ(tall->DrawCalls[0].Texture, flat);
	EXPECT_EQ(tall->DrawCalls[0].Rect[3], 32);
	EXPECT_EQ(tall->DrawCalls[1].Rect[2], 0);
	EXPECT_EQ(tall->DrawCalls[3].Rect[1], 992);
	tall->Destroy();
	GPalette.NearestBlack = 0;
}
