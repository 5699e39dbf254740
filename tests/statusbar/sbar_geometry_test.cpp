// Where the bar sits on the screen, and so where the 3D view ends: a bar of
// the game data that takes no room must leave the view the whole screen.

#include <gtest/gtest.h>

#include <memory>

#include "statusbar/sbar.h"
#include "support/test_framebuffer.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_video.h"

namespace
{

// Bars are collected objects: destroyed, never deleted.
struct SBarGeometryDestroy
{
	void operator()(DBaseStatusBar *bar) const { bar->Destroy(); }
};
using SBarGeometryBar = std::unique_ptr<DBaseStatusBar, SBarGeometryDestroy>;

// A screen of the given size for one case, and the bar and cvar it touches.
class SBarGeometryTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		StatusBar = nullptr;
		st_scale = true;
		if (Screen != nullptr)
			Screen->Destroy();
		screen = SavedScreen;
		gST_Y = gST_X = 0;
		setsizeneeded = false;
		R_SetViewSize(SavedBlocks);
		setsizeneeded = false;
	}

	void UseScreen(int width, int height)
	{
		if (Screen != nullptr)
			Screen->Destroy();
		Screen = new TestFrameBuffer(width, height);
		screen = Screen;
	}

	DFrameBuffer *const SavedScreen = screen;
	const int SavedBlocks = setblocks;
	TestFrameBuffer *Screen = nullptr;
};

TEST_F(SBarGeometryTest, PlacesTheBarAsTheScreenAndTheScalingSay)
{
	struct Case
	{
		int width, height, reltop;
		bool scale;
		bool scaled;
		int stx, sty, gsty;
	};
	const Case cases[] = {
	    // A bar that takes no room ends at the screen's bottom, scaling or not.
	    {1024, 768, 0, true, false, 352, 768, 768},
	    {640, 480, 0, false, false, 160, 480, 480},
	    // Unscaled: its own rows above the bottom, centred.
	    {640, 480, 32, false, false, 160, 448, 448},
	    // Scaled on a 4:3 screen: 168 of 200 rows down.
	    {640, 480, 32, true, true, 0, 168, 403},
	    // A 320-wide bar on a 320-wide screen is never scaled.
	    {320, 200, 32, true, false, 0, 168, 168},
	    // Wide: the rows of the 4:3 area; tall (5:4): centred in the screen,
	    // 68 * 3072 / 640 + 512 + 32 in integers.
	    {1920, 1080, 32, true, true, 0, 168, 907},
	    {1280, 1024, 32, true, true, 0, 168, 870},
	};
	for (const Case &c : cases)
	{
		UseScreen(c.width, c.height);
		st_scale = c.scale;
		SBarGeometryBar bar(new DBaseStatusBar(c.reltop, 320, 200));
		EXPECT_EQ(bar->IsScaled, c.scaled) << c.width << "x" << c.height << " " << c.reltop;
		EXPECT_EQ(bar->ST_X, c.stx) << c.width << "x" << c.height << " " << c.reltop;
		EXPECT_EQ(gST_X, c.stx) << c.width << "x" << c.height << " " << c.reltop;
		EXPECT_EQ(bar->ST_Y, c.sty) << c.width << "x" << c.height << " " << c.reltop;
		EXPECT_EQ(gST_Y, c.gsty) << c.width << "x" << c.height << " " << c.reltop;
	}
}

TEST_F(SBarGeometryTest, UnscaledBarGivesItsDisplacement)
{
	UseScreen(640, 400);
	st_scale = false;
	SBarGeometryBar bar(new DBaseStatusBar(32, 320, 200));
	// (368 * 200 / 400 + 32 - 200) / 32
	EXPECT_DOUBLE_EQ(bar->TopDisplacement, (184.0 + 32 - 200) / 32);
	UseScreen(640, 480);
	bar->SetScaled(false);
	// The first quotient in integers: 448 * 200 / 480 = 186.
	EXPECT_DOUBLE_EQ(bar->TopDisplacement, 0.5625);
}

// The screen-size setting that leaves room for the bar (10) gives the view
// everything above the bar's top: with a bar that takes none, the screen.
TEST_F(SBarGeometryTest, ABarWithoutRoomLeavesTheViewTheWholeScreen)
{
	UseScreen(1024, 768);
	SBarGeometryBar bar(new DBaseStatusBar(0, 320, 200));
	StatusBar = bar.get();
	R_SetViewSize(10);
	R_ExecuteSetViewSize();
	EXPECT_EQ(viewwidth, 1024);
	EXPECT_EQ(viewheight, 768);

	// A bar of 32 rows, placed again for the screen's new size (a mode
	// change) as the setting now says: unscaled.
	SBarGeometryBar tall(new DBaseStatusBar(32, 320, 200));
	StatusBar = tall.get();
	UseScreen(1024, 600);
	st_scale = false;
	setsizeneeded = false;
	tall->ScreenSizeChanged();
	EXPECT_TRUE(setsizeneeded);
	R_ExecuteSetViewSize();
	EXPECT_EQ(viewheight, 568);
	StatusBar = nullptr;
}

} // namespace
