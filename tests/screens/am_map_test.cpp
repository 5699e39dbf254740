// The automap's state, view and input: opening and closing, the scale and
// its limits, panning, following and zooming tic by tic, the keys, the
// commands and marks, the hidden-line allowance, the background, the order
// of a frame's passes and the marks in level snapshots, on a generated grid
// level with a camera actor.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "console/c_bind.h"
#include "console/c_buttons.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/numconv.h"
#include "core/stringtable.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_bsp.h"
#include "objects/serializer.h"
#include "platform/d_event.h"
#include "player/d_player.h"
#include "objects/objects_testing.h"
#include "playsim/playsim_testing.h"
#include "core/standinlog.h"
#include "resourcefiles/w_wad.h"
#include "screens/am_map.h"
#include "statusbar/sbar.h"
#include "support/automap_harness.h"
#include "support/net_command_runner.h"
#include "support/map_builder.h"
#include "support/print_capture.h"
#include "support/program_runner.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_video.h"

namespace
{

// The 2 x 2 grid of 128-unit rooms from (-300, -200) to (-44, 56).
constexpr double MinX = -300, MinY = -200, MaxX = -44, MaxY = 56;

// Key codes of F1 to F4.
constexpr int KEY_F1 = 59, KEY_F2 = 60, KEY_F3 = 61, KEY_F4 = 62;

// Fixture on a 2 x 2 grid level. It swaps the game state, the game action, the status bar and the
// cvar callback switch for test values and gives them back in TearDown in the reverse order. It
// places a camera in the first room, facing 90 degrees, and runs AM_LevelInit so that every case
// starts with the bounds and scale of this grid.
class AutomapTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		SavedUseCallback = FBaseCVar::m_UseCallback;
		// The automap variables are assigned directly in the cases. The margin clamp and the
		// allowance checks below read back values that a variable's callback produces, so this
		// switch must be on while they run.
		FBaseCVar::m_UseCallback = true;
		SavedGamestate = gamestate;
		gamestate = InLevel;
		SavedAction = gameaction;
		gameaction = EGameAction::Nothing;
		// The harness screen is 320 x 200. The status bar is 32 rows tall, so the map window has
		// 200 - 32 = 168 rows. That is where the 168 in the scale checks comes from.
		Harness = std::make_unique<FAutomapHarness>(320, 200, 32);
		Bar = new DBaseStatusBar(32, 320, 200);
		SavedBar = StatusBar;
		StatusBar = Bar;
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 2;
		Load(desc);
		// An angle of 90 is the yaw at which a rotating map is turned by yaw - 90 = 0. Cases that
		// do not touch am_rotate therefore see an unturned map.
		Camera = Place(Grid->CenterX(0), Grid->CenterY(0));
		Camera->angle = DAngle(90);
		players[consoleplayer].camera = Camera;
		playeringame[consoleplayer] = true;
		ResetAutomap();
		AM_LevelInit();
		StandInLog.Calls.Clear();
	}
	void TearDown() override
	{
		// The map is stopped first, while the camera and level still exist. After that the
		// bindings, the camera and the status bar are released in the reverse order of SetUp.
		ResetAutomap();
		SetServerVar(dmflags2, 0);
		AutomapBindings.UnbindAll();
		Bindings.UnbindAll();
		players[consoleplayer].camera = nullptr;
		StatusBar = SavedBar;
		// The bar was made with new in SetUp, so it is destroyed here only after StatusBar points
		// at the saved bar again.
		Bar->Destroy();
		Harness.reset();
		gamestate = SavedGamestate;
		gameaction = SavedAction;
		StandInLog.Calls.Clear();
		FBaseCVar::m_UseCallback = SavedUseCallback;
		GridLevelTest::TearDown();
	}

	// Brings every automap global that the cases change back to its start: the map is closed, the
	// listed variables are reset, the six map buttons are released, and the grid, big mode,
	// texture and marks state are cleared. Both SetUp and TearDown call it, so a failed case
	// cannot leak state into the next one.
	static void ResetAutomap()
	{
		AM_Stop();
		// Resetting goes through the variables themselves, so their callbacks run as in SetUp.
		for (FBaseCVar *var : std::initializer_list<FBaseCVar *>{&am_rotate, &am_overlay, &am_followplayer,
		         &am_emptyspacemargin, &am_drawmapback, &am_cheat, &am_textured, &am_showkeys_always,
		         &am_portaloverlay, &am_showalllines, &am_colorset, &am_customcolors})
			var->ResetToDefault();
		for (FButtonStatus *b : {&Button_AM_PanLeft, &Button_AM_PanRight, &Button_AM_PanUp, &Button_AM_PanDown,
		         &Button_AM_ZoomIn, &Button_AM_ZoomOut})
			b->Reset();
		zoom_request = 0;
		grid_on = 0;
		big_mode = 0;
		textured_on = true;
		// A texture id of -1 means no picture. The background and digit checks below test for it
		// to choose the fill colour or skip a mark.
		background_tex = FTextureID(-1);
		background_ofs_x = background_ofs_y = 0;
		for (FTextureID &digit : mark_digits)
			digit = FTextureID(-1);
		// With neither set marked as defined, the cvar or preset colours are used instead of a
		// level's own set.
		normal_colorset.defined = overlay_colorset.defined = false;
	}

	std::vector<std::string> Calls() const
	{
		std::vector<std::string> out;
		for (const FString &call : StandInLog.Calls)
			out.push_back(call.GetChars());
		return out;
	}

	// What the map shows: closed, full screen or over the view.
	static std::string Mode()
	{
		if (!automapactive)
			return "closed";
		// An open map with the 3D view still active is an overlay. An open map without it fills
		// the screen.
		return viewactive ? "overlay" : "full";
	}

	std::unique_ptr<FAutomapHarness> Harness;
	DBaseStatusBar *Bar = nullptr;
	DBaseStatusBar *SavedBar = nullptr;
	AActor *Camera = nullptr;
	int SavedGamestate = 0;
	bool SavedUseCallback = false;
	EGameAction SavedAction = EGameAction::Nothing;
};

// This uses a death test, so the check runs in a child process that has not run any other case.
// The exit code carries the result: 0 means every start value was as expected.
TEST(AutomapStart, TheStateBeforeAnyLevel)
{
	// Run in a fresh process, so that no other case has touched the state.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
	    {
		    const bool fresh = am_stopped && scale_mtof == 0.2 && scale_min == 0 && grid_on == 0 && textured_on &&
		                       !automapactive;
		    exit(fresh ? 0 : 1);
	    },
	    testing::ExitedWithCode(0), "");
}

// Sets the window and view by hand. With win_x 10 and scale 0.75, map x 50 is (50 - -50) * 0.75 =
// 75 columns right, which gives 85. Map y runs upward from the window's bottom row, 20 + 100 =
// 120, so y 130 gives 120 - 75 = 45. The offsets are truncated toward zero: x -51 gives -0.75,
// which becomes 0, so column 10. x -52.7 gives -2.025, which becomes -2, so column 8.
TEST_F(AutomapTest, AMapPointsPixel)
{
	win_x = 10;
	win_y = 20;
	win_h = 100;
	view_x = -50;
	view_y = 30;
	scale_mtof = 0.75;
	struct Case
	{
		double x, y;
		int px, py;
	};
	const Case cases[] = {
	    {-50, 30, 10, 120}, {50, 130, 85, 45}, {-51, 29, 10, 120}, {-52.7, 28, 8, 121}};
	for (const Case &c : cases)
	{
		EXPECT_EQ(AM_MapToPixelX(c.x), c.px) << c.x;
		EXPECT_EQ(AM_MapToPixelY(c.y), c.py) << c.y;
	}
	// Far outside the range of an int the result is the x86 one, not
	// undefined behaviour.
	EXPECT_EQ(AM_MapToPixelX(1e300), 10 + TruncToInt32(1e300));
	EXPECT_EQ(AM_MapToPixelY(NAN), 20 + TruncToInt32(NAN));
}

// A "+" command holds a button and a "-" command releases it. AM_initVariables must clear the
// held, went-down and went-up flags of all six buttons, so that a map that is reopened does not
// keep panning or zooming.
TEST_F(AutomapTest, TheButtonsAreHeldByPlusAndReleasedByMinus)
{
	C_DoCommand("+am_zoomin");
	EXPECT_TRUE(Button_AM_ZoomIn.IsDown);
	C_DoCommand("-am_zoomin");
	EXPECT_FALSE(Button_AM_ZoomIn.IsDown);
	for (const char *name : {"am_panleft", "am_panright", "am_panup", "am_pandown", "am_zoomout"})
	{
		C_DoCommand((std::string("+") + name).c_str());
	}
	EXPECT_TRUE(Button_AM_PanLeft.IsDown && Button_AM_PanRight.IsDown && Button_AM_PanUp.IsDown &&
	            Button_AM_PanDown.IsDown && Button_AM_ZoomOut.IsDown);
	AM_initVariables();
	for (FButtonStatus *b : {&Button_AM_PanLeft, &Button_AM_PanRight, &Button_AM_PanUp, &Button_AM_PanDown,
	         &Button_AM_ZoomIn, &Button_AM_ZoomOut})
		EXPECT_FALSE(b->IsDown || b->WentDown || b->WentUp);
}

// Each case toggles from a closed map and records the mode after each toggle. The sequences show
// that am_overlay 1 cycles overlay, full, closed. 0 only uses full and 2 only uses overlay. Every
// toggle must set SB_state, so that the status bar is redrawn.
TEST_F(AutomapTest, ToggleSequences)
{
	struct Case
	{
		int overlay;
		std::vector<std::string> modes; // after each toggle
	};
	const Case cases[] = {
	    {0, {"full", "closed", "full"}},
	    {1, {"overlay", "full", "closed", "overlay"}},
	    {2, {"overlay", "closed", "overlay"}},
	};
	for (const Case &c : cases)
	{
		am_overlay = c.overlay;
		std::vector<std::string> modes;
		for (size_t i = 0; i < c.modes.size(); i++)
		{
			// SB_state is cleared before each toggle. Otherwise one redraw request would satisfy
			// the checks for all later toggles.
			SB_state = 0;
			AM_ToggleMap();
			EXPECT_NE(SB_state, 0) << "the status bar redraws";
			modes.push_back(Mode());
		}
		EXPECT_EQ(modes, c.modes) << "am_overlay " << c.overlay;
		// Each case ends with the map stopped, so the next sequence starts closed.
		AM_Stop();
	}
}

TEST_F(AutomapTest, TheMapRefusesToOpenOutsideALevelOrWhenForbidden)
{
	// Outside a level, the toggle neither opens the map nor asks for a status bar redraw. The
	// no-automap server flag also keeps it closed. Once the flag is cleared, the same call opens
	// the full-screen map.
	gamestate = Intermission;
	SB_state = 0;
	AM_ToggleMap();
	EXPECT_EQ(Mode(), "closed");
	EXPECT_EQ(SB_state, 0);
	gamestate = InLevel;
	SetServerVar(dmflags2, DF2_NO_AUTOMAP);
	AM_ToggleMap();
	EXPECT_EQ(Mode(), "closed");
	SetServerVar(dmflags2, 0);
	AM_ToggleMap();
	EXPECT_EQ(Mode(), "full");
}

// Both opening modes are checked: 0 opens full screen and 2 opens the overlay. Stopping must close
// the map, mark it stopped, restore the 3D view and ask for the view border to be redrawn.
TEST_F(AutomapTest, StopClosesFromEitherModeAndRedrawsTheBorder)
{
	for (int overlay : {0, 2})
	{
		am_overlay = overlay;
		AM_ToggleMap();
		ASSERT_TRUE(automapactive);
		BorderNeedRefresh = 0;
		AM_Stop();
		EXPECT_FALSE(automapactive);
		EXPECT_TRUE(am_stopped);
		EXPECT_TRUE(viewactive);
		EXPECT_NE(BorderNeedRefresh, 0);
	}
}

// The console command does not toggle the map directly. It queues a game action, and only when
// none is pending: a queued save game is left in place.
TEST_F(AutomapTest, ToggleMapAsksForTheGameActionOnlyWhenNoneIsPending)
{
	C_DoCommand("togglemap");
	EXPECT_EQ(gameaction, EGameAction::ToggleMap);
	gameaction = EGameAction::SaveGame;
	C_DoCommand("togglemap");
	EXPECT_EQ(gameaction, EGameAction::SaveGame);
}

// The grid's vertices give the bounds, 256 units each way. The smallest scale is the smaller fit,
// 168 / 256 = 0.65625 against 320 / 256. The largest scale is 200 * 0.03125 = 6.25. The map opens
// at scale_min / 0.7 = 0.9375, and scale_ftom is always its inverse.
TEST_F(AutomapTest, TheLevelSetsTheBoundsAndTheScale)
{
	EXPECT_EQ(map_min_x, MinX);
	EXPECT_EQ(map_max_x, MaxX);
	EXPECT_EQ(map_min_y, MinY);
	EXPECT_EQ(map_max_y, MaxY);
	EXPECT_EQ(map_w, 256);
	EXPECT_EQ(map_h, 256);
	// The smaller fit of 168 rows (above the bar) and 320 columns.
	EXPECT_DOUBLE_EQ(scale_min, 168.0 / 256);
	EXPECT_DOUBLE_EQ(scale_max, 200 * 0.03125);
	EXPECT_DOUBLE_EQ(scale_mtof, scale_min / 0.7);
	EXPECT_DOUBLE_EQ(scale_ftom, 1 / scale_mtof);
	// With a margin of 50 %, half the room.
	am_emptyspacemargin = 50;
	// The margin is read only when the level is set up, so AM_LevelInit runs again for the new
	// margin to take effect.
	AM_LevelInit();
	EXPECT_DOUBLE_EQ(scale_min, 0.5 * 168 / 256);
}

// Stored values are clamped to 0..90, and the smallest scale follows the clamped value at once.
// For example, 120 is stored as 90, which leaves (1 - 0.9) * 168 / 256 of the room.
TEST_F(AutomapTest, TheMarginIsHeldBetweenZeroAndNinety)
{
	struct Case
	{
		int set, stored;
	};
	for (const Case &c : {Case{120, 90}, Case{-5, 0}, Case{45, 45}})
	{
		am_emptyspacemargin = c.set;
		EXPECT_EQ(int(am_emptyspacemargin), c.stored) << c.set;
		EXPECT_DOUBLE_EQ(scale_min, (1 - c.stored / 100.0) * 168 / 256) << c.set;
	}
}

// The grid is replaced by a single 8-unit room. The fit 168 / 8 = 21 is above scale_max (6.25),
// and both scales stay at 21 instead of being clamped down.
TEST_F(AutomapTest, ASmallMapOpensAtItsMinimumScale)
{
	// The camera leaves with the old level.
	players[consoleplayer].camera = nullptr;
	Camera->Destroy();
	Grid.reset();
	GridLevelDesc desc;
	desc.columns = desc.rows = 1;
	desc.cellsize = 8;
	Load(desc);
	// The bounds and scales are worked out again for the new one-room level.
	AM_LevelInit();
	// 168 / 8 = 21 is already past the largest scale.
	EXPECT_DOUBLE_EQ(scale_min, 21);
	EXPECT_DOUBLE_EQ(scale_mtof, 21);
}

// The vertices are swapped for two points on one horizontal line, so the map height is 0. The fit
// is then decided by the width, 320 / 100 = 3.2. A single vertex, where both extents are zero,
// must still give a finite positive scale. The real vertices are put back at the end.
TEST_F(AutomapTest, ALevelOnOneLineKeepsAFiniteScale)
{
	TArray<vertex_t> saved = level.vertexes;
	level.vertexes.Clear();
	level.vertexes.Push(vertex_t{0, 0});
	level.vertexes.Push(vertex_t{100, 0});
	AM_LevelInit();
	EXPECT_EQ(map_h, 0);
	// The height counts as one unit, so the width decides.
	EXPECT_DOUBLE_EQ(scale_min, 320.0 / 100);
	EXPECT_TRUE(std::isfinite(scale_mtof) && std::isfinite(scale_ftom));
	level.vertexes.Clear();
	level.vertexes.Push(vertex_t{5, 5});
	AM_LevelInit();
	EXPECT_TRUE(std::isfinite(scale_mtof) && scale_mtof > 0);
	level.vertexes = saved;
}

// On opening, the view is centred on the camera, and its size is the screen size in map units.
// follow_last_x is set to the no-follow mark, so that the first tic with following on re-centres
// the view.
TEST_F(AutomapTest, OpeningCentresTheViewOnTheCamera)
{
	AM_ToggleMap();
	const DVector2 centre = AM_GetPosition();
	EXPECT_DOUBLE_EQ(centre.X, Grid->CenterX(0));
	EXPECT_DOUBLE_EQ(centre.Y, Grid->CenterY(0));
	EXPECT_DOUBLE_EQ(view_w, scale_ftom * 320);
	EXPECT_DOUBLE_EQ(view_h, scale_ftom * 200);
	EXPECT_EQ(follow_last_x, AM_NoFollowPosition);
	AM_Stop();
	// Without a camera, the middle of the map.
	players[consoleplayer].camera = nullptr;
	// With no camera, opening centres on the middle of the bounds: (-300 + -44) / 2 = -172 and
	// (-200 + 56) / 2 = -72.
	AM_ToggleMap();
	EXPECT_DOUBLE_EQ(AM_GetPosition().X, (MinX + MaxX) / 2);
	EXPECT_DOUBLE_EQ(AM_GetPosition().Y, (MinY + MaxY) / 2);
}

// Each case starts at scale 1 with wide limits, runs one tic and reads back the factor. The
// numbers show that a command's factor is applied together with one 1.02 step in its own
// direction: 2 * 1.02 = 2.04. A factor of 0 or no argument changes nothing. A held button gives
// one step of 1.02, or 1 / 1.02 for zooming out. zoom_request is consumed within the tic.
TEST_F(AutomapTest, Zoom)
{
	struct Case
	{
		const char *command; // before the tic
		FButtonStatus *held;
		double factor;
	};
	const Case cases[] = {
	    {"am_zoom 2", nullptr, 2.04},
	    {"am_zoom -2", nullptr, (1 / 1.02) / 2},
	    {"am_zoom 0", nullptr, 1},
	    {"am_zoom", nullptr, 1},
	    {nullptr, &Button_AM_ZoomIn, 1.02},
	    {nullptr, &Button_AM_ZoomOut, 0.9803921568627451},
	};
	for (const Case &c : cases)
	{
		AM_Stop();
		AM_ToggleMap();
		scale_min = 0.01;
		scale_max = 100;
		scale_mtof = 1;
		scale_ftom = 1;
		if (c.command != nullptr)
			C_DoCommand(c.command);
		if (c.held != nullptr)
			c.held->IsDown = true;
		AM_Ticker();
		if (c.held != nullptr)
			c.held->IsDown = false;
		EXPECT_DOUBLE_EQ(scale_mtof, c.factor) << (c.command ? c.command : "held");
		EXPECT_DOUBLE_EQ(scale_ftom, 1 / c.factor);
		EXPECT_EQ(zoom_request, 0);
	}
	// Held to the limits.
	C_DoCommand("am_zoom 1000");
	AM_Ticker();
	EXPECT_EQ(scale_mtof, scale_max);
	C_DoCommand("am_zoom -100000");
	AM_Ticker();
	EXPECT_EQ(scale_mtof, scale_min);
}

// Moves to a 640 x 480 screen with a 64-row bar, which gives a 416-row window. The smallest scale
// becomes 416 / 256 = 1.625 and the largest becomes 480 * 0.03125 = 15. The current scale keeps
// its ratio of 2 to the smallest scale.
TEST_F(AutomapTest, ANewResolutionRescalesInProportion)
{
	const double before = scale_min;
	scale_mtof = before * 2;
	TestFrameBuffer big(640, 480);
	DFrameBuffer *saved = screen;
	screen = &big;
	gST_Y = 480 - 64;
	AM_NewResolution();
	EXPECT_DOUBLE_EQ(scale_min, 416.0 / 256);
	EXPECT_DOUBLE_EQ(scale_max, 480 * 0.03125);
	EXPECT_DOUBLE_EQ(scale_mtof, scale_min * 2);
	EXPECT_EQ(win_w, 640);
	EXPECT_EQ(win_h, 416);
	EXPECT_DOUBLE_EQ(view_w, scale_ftom * 640);
	// The screen and the bar's top row go back to the fixture's 320 x 200 values, so that the next
	// check runs on the normal screen.
	screen = saved;
	gST_Y = 168;
	// Before any level nothing changes.
	scale_min = 0;
	scale_mtof = 3;
	AM_NewResolution();
	EXPECT_EQ(scale_mtof, 3);
}

// The pan step is 4 pixels on a 320 x 200 screen and grows with the screen size. At 640 x 480 it
// is 4 * 640 / 320 = 8 pixels across and 4 * 480 / 200 = 9.6 pixels down. The expected moves are
// turned into map units through scale_ftom.
TEST_F(AutomapTest, PanningMovesFourPixelsATic)
{
	struct Case
	{
		int width, height;
		FButtonStatus *button;
		int rotate;
		double yaw;
		double dx, dy; // in pixels
	};
	const Case cases[] = {
	    {320, 200, &Button_AM_PanRight, 0, 90, 4, 0},
	    {320, 200, &Button_AM_PanUp, 0, 90, 0, 4},
	    {640, 480, &Button_AM_PanLeft, 0, 90, -8, 0},
	    {640, 480, &Button_AM_PanDown, 0, 90, 0, -9.6},
	    // Turned by yaw - 90: facing east, right becomes down.
	    {320, 200, &Button_AM_PanRight, 1, 0, 0, -4},
	    {320, 200, &Button_AM_PanRight, 3, 0, 4, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " rotate " << c.rotate);
		TestFrameBuffer size(c.width, c.height);
		DFrameBuffer *saved = screen;
		screen = &size;
		am_rotate = c.rotate;
		Camera->angle = DAngle(c.yaw);
		AM_Stop();
		AM_ToggleMap();
		am_followplayer = false;
		// A wide view, so that the map bounds hold nothing back.
		scale_mtof = 0.5;
		scale_ftom = 2;
		const DVector2 before = AM_GetPosition();
		c.button->IsDown = true;
		AM_Ticker();
		c.button->IsDown = false;
		EXPECT_NEAR(AM_GetPosition().X - before.X, c.dx * scale_ftom, 1e-9);
		EXPECT_NEAR(AM_GetPosition().Y - before.Y, c.dy * scale_ftom, 1e-9);
		screen = saved;
	}
}

// Pans left for 400 tics with following off. In full screen and in the non-rotating cases, the
// centre stops exactly at map_min_x. With am_rotate 1 or 3, or with 2 in the overlay, it is
// allowed to pass the bound.
TEST_F(AutomapTest, TheCentreStaysInsideTheMapUnlessRotating)
{
	struct Case
	{
		int rotate;
		bool overlay;
		bool bounded;
	};
	const Case cases[] = {{0, false, true}, {0, true, true}, {2, false, true}, {2, true, false}, {1, false, false},
	    {3, false, false}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "rotate " << c.rotate << " overlay " << c.overlay);
		am_rotate = c.rotate;
		am_overlay = c.overlay ? 2 : 0;
		Camera->angle = DAngle(90);
		AM_Stop();
		AM_ToggleMap();
		am_followplayer = false;
		FAutomapTicDriver tics;
		tics.Run(400, {"am_panleft"});
		if (c.bounded)
			EXPECT_DOUBLE_EQ(AM_GetPosition().X, MinX);
		else
			EXPECT_LT(AM_GetPosition().X, MinX);
	}
}

// Setting pan_step_x by hand stands in for one pan tic. A pan while following must switch
// following off and reset follow_last_x, so that turning following back on re-centres the view.
TEST_F(AutomapTest, APanSwitchesFollowingOff)
{
	AM_ToggleMap();
	AM_Ticker();
	ASSERT_TRUE(am_followplayer);
	follow_last_x = 0;
	pan_step_x = 1;
	AM_changeWindowLoc();
	EXPECT_FALSE(am_followplayer);
	EXPECT_EQ(follow_last_x, AM_NoFollowPosition);
}

// Following re-centres the view only when the camera has moved from the last followed position. A
// pan button held while following neither moves the view nor turns following off.
TEST_F(AutomapTest, FollowingCentresOnTheCameraOncePerMove)
{
	AM_ToggleMap();
	AM_Ticker();
	EXPECT_DOUBLE_EQ(AM_GetPosition().X, Grid->CenterX(0));
	EXPECT_EQ(follow_last_x, Grid->CenterX(0));
	Camera->SetOrigin(Grid->CenterX(1), Grid->CenterY(1), 0, false);
	AM_Ticker();
	EXPECT_DOUBLE_EQ(AM_GetPosition().X, Grid->CenterX(1));
	EXPECT_DOUBLE_EQ(AM_GetPosition().Y, Grid->CenterY(1));
	// Pressing a pan key while following does nothing.
	Button_AM_PanLeft.IsDown = true;
	AM_Ticker();
	Button_AM_PanLeft.IsDown = false;
	EXPECT_TRUE(am_followplayer);
	EXPECT_DOUBLE_EQ(AM_GetPosition().X, Grid->CenterX(1));
}

// A pan tic leaves a pan step behind. Following is switched on by the command after that tic, and
// the next tic still sees the step and turns following off again.
TEST_F(AutomapTest, FollowTurnedOnAfterAPanTicIsTurnedOffAgain)
{
	AM_ToggleMap();
	am_followplayer = false;
	Button_AM_PanLeft.IsDown = true;
	AM_Ticker();
	Button_AM_PanLeft.IsDown = false;
	{
		FPrintCapture capture;
		C_DoCommand("am_togglefollow");
	}
	EXPECT_TRUE(am_followplayer);
	AM_Ticker();
	EXPECT_FALSE(am_followplayer);
}

// The map bindings and the normal bindings share F2 and F3, so the cases can check which table's
// binding wins. Each row opens or closes the map, sets following, sends one event and compares
// what the responder reports as used. Keys outside the key code range are never used.
TEST_F(AutomapTest, TheResponder)
{
	AutomapBindings.SetBind(KEY_F1, "+am_panleft");
	AutomapBindings.SetBind(KEY_F2, "am_togglegrid");
	AutomapBindings.SetBind(KEY_F3, "+am_zoomin");
	Bindings.SetBind(KEY_F3, "+forward");
	Bindings.SetBind(KEY_F2, "centerview");
	struct Case
	{
		bool active;
		bool following;
		uint8_t type;
		int key;
		bool last;
		bool used;
	};
	const Case cases[] = {
	    {false, false, EV_KeyDown, KEY_F2, false, false},   // closed
	    {true, false, EV_Mouse, KEY_F2, false, false},      // not a key
	    {true, true, EV_KeyDown, KEY_F1, true, false},      // a pan key while following
	    {true, false, EV_KeyDown, KEY_F1, false, true},     // a pan key otherwise
	    {true, false, EV_KeyDown, KEY_F4, false, false},    // not bound on the map
	    {true, false, EV_KeyDown, KEY_F3, false, true},
	    {true, false, EV_KeyUp, KEY_F3, true, true},        // after the bindings
	    {true, false, EV_KeyUp, KEY_F3, false, false},      // the normal "+" must see the release
	    {true, false, EV_KeyUp, KEY_F1, false, true},       // no normal binding
	    {true, true, EV_KeyDown, 30000, false, false},      // past the key codes
	    {true, true, EV_KeyDown, -5, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "key " << c.key << " type " << int(c.type) << " last " << c.last);
		AM_Stop();
		if (c.active)
			AM_ToggleMap();
		am_followplayer = c.following;
		// A release is preceded by a press through the map bindings. This puts the "+" command
		// into its held state, which is what the release case needs.
		if (c.type == EV_KeyUp)
		{
			event_t down = {EV_KeyDown, 0, int16_t(c.key), 0, 0, 0, 0};
			C_DoKey(&down, &AutomapBindings, nullptr);
		}
		event_t ev = {c.type, 0, int16_t(c.key), 0, 0, 0, 0};
		FPrintCapture capture;
		EXPECT_EQ(AM_Responder(&ev, c.last), c.used);
		// Buttons held by a case are released so that they do not carry into the next one.
		ResetButtonStates();
	}
}

class AutomapMessagesTest : public AutomapTest
{
protected:
	// The strings are loaded once for the whole suite, before any case's level replaces the
	// archives. Text therefore reads the engine archive's strings.
	static void SetUpTestSuite()
	{
		// The engine archive's texts, loaded before the level replaces the
		// archives.
		TArray<FString> files;
		files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		Wads.InitMultipleFiles(files);
		GStrings.LoadStrings(false);
	}

	static std::string Text(const char *id) { return GStrings(id); }
};

TEST_F(AutomapMessagesTest, TheTogglesPrintTheirTexts)
{
	struct Case
	{
		const char *command;
		std::string printed;
	};
	// Texture toggling depends on both GL nodes and am_textured, so both are on for the table.
	hasglnodes = true;
	am_textured = true;
	const Case cases[] = {
	    {"am_togglegrid", Text("AMSTR_GRIDON")},
	    {"am_togglegrid", Text("AMSTR_GRIDOFF")},
	    {"am_togglefollow", Text("AMSTR_FOLLOWOFF")},
	    {"am_togglefollow", Text("AMSTR_FOLLOWON")},
	    {"am_toggletexture", Text("AMSTR_TEXOFF")},
	    {"am_toggletexture", Text("AMSTR_TEXON")},
	};
	for (const Case &c : cases)
	{
		// If a lookup returned its own id, the archive has no text for it and the printed
		// comparisons would mean nothing. That is why this is an ASSERT.
		ASSERT_NE(c.printed.rfind("AMSTR_", 0), 0u) << "the engine archive has a text for it";
		FPrintCapture capture;
		C_DoCommand(c.command);
		EXPECT_EQ(capture.Text(), c.printed + "\n") << c.command;
	}
	// Without GL nodes, or with textured floors off, nothing.
	hasglnodes = false;
	{
		FPrintCapture capture;
		C_DoCommand("am_toggletexture");
		EXPECT_EQ(capture.Text(), "");
		// With no GL nodes, the toggle prints nothing and textured_on stays as ResetAutomap left
		// it.
		EXPECT_TRUE(textured_on);
	}
	hasglnodes = true;
	am_textured = false;
	{
		FPrintCapture capture;
		C_DoCommand("am_toggletexture");
		EXPECT_EQ(capture.Text(), "");
	}
	hasglnodes = false;
}

TEST_F(AutomapMessagesTest, Marks)
{
	AM_ToggleMap();
	{
		// Without the first digit no mark is set and nothing is said.
		FPrintCapture capture;
		C_DoCommand("am_setmark");
		C_DoCommand("am_clearmarks");
		EXPECT_EQ(capture.Text(), "");
		EXPECT_EQ(markpointnum, 0);
	}
	// Any valid id in the first digit slot is enough to allow marks. Marks are set at the current
	// view centre.
	mark_digits[0] = FTextureID(1);
	const DVector2 centre = AM_GetPosition();
	{
		FPrintCapture capture;
		C_DoCommand("am_setmark");
		EXPECT_EQ(capture.Text(), Text("AMSTR_MARKEDSPOT") + " 1\n");
	}
	EXPECT_EQ(markpoints[0].x, centre.X);
	EXPECT_EQ(markpoints[0].y, centre.Y);
	// The first mark and these nine fill all ten slots, and the index wraps back to 0. The
	// eleventh mark is put 10 units right of the first, so it is clear that slot 0 was
	// overwritten.
	for (int i = 0; i < 9; i++)
		AM_addMark();
	EXPECT_EQ(markpointnum, 0);
	view_x += 10;
	AM_addMark();
	EXPECT_EQ(markpoints[0].x, centre.X + 10) << "the eleventh overwrites the first";
	EXPECT_EQ(markpointnum, 1);
	{
		FPrintCapture capture;
		C_DoCommand("am_clearmarks");
		EXPECT_EQ(capture.Text(), Text("AMSTR_MARKSCLEARED") + "\n");
	}
	EXPECT_EQ(markpointnum, 0);
	// Clearing sets every slot's x to -1 and the count to 0.
	for (const mpoint_t &mark : markpoints)
		EXPECT_EQ(mark.x, -1);
}

// The window is set to 320 x 168, so the restored scale can be checked against the saved view
// width: 320 / w. Going big sets the smallest scale. Going back restores the saved view position
// and scale when not following.
TEST_F(AutomapTest, GoBigAndBack)
{
	AM_ToggleMap();
	am_followplayer = false;
	win_w = 320;
	win_h = 168;
	const double x = view_x, y = view_y, w = view_w;
	C_DoCommand("am_gobig");
	EXPECT_EQ(big_mode, 1);
	EXPECT_EQ(scale_mtof, scale_min);
	C_DoCommand("am_gobig");
	EXPECT_EQ(big_mode, 0);
	EXPECT_EQ(view_x, x);
	EXPECT_EQ(view_y, y);
	EXPECT_DOUBLE_EQ(scale_mtof, 320 / w);
	// While following, back on the camera.
	am_followplayer = true;
	C_DoCommand("am_gobig");
	Camera->SetOrigin(Grid->CenterX(1), Grid->CenterY(1), 0, false);
	C_DoCommand("am_gobig");
	EXPECT_DOUBLE_EQ(AM_GetPosition().X, Grid->CenterX(1));
	EXPECT_DOUBLE_EQ(AM_GetPosition().Y, Grid->CenterY(1));
}

// Checks each variable's default text and whether it is archived. The three that are not archived
// (am_showsubsector, am_showalllines and am_cheat) are never saved to the config.
TEST_F(AutomapTest, TheVariablesAndTheirDefaults)
{
	struct Case
	{
		const char *name;
		const char *def;
		bool archived;
	};
	const Case cases[] = {
	    {"am_rotate", "0", true}, {"am_overlay", "0", true}, {"am_showsecrets", "true", true},
	    {"am_showmonsters", "true", true}, {"am_showtime", "true", true}, {"am_showitems", "false", true},
	    {"am_showtotaltime", "false", true}, {"am_colorset", "0", true}, {"am_customcolors", "true", true},
	    {"am_map_secrets", "1", true}, {"am_drawmapback", "1", true}, {"am_showkeys", "true", true},
	    {"am_showkeys_always", "false", true}, {"am_showtriggerlines", "0", true},
	    {"am_showthingsprites", "0", true}, {"am_emptyspacemargin", "0", true}, {"am_textured", "false", true},
	    {"am_showsubsector", "-1", false}, {"am_showalllines", "-1", false}, {"am_cheat", "0", false},
	    {"am_followplayer", "true", true}, {"am_portaloverlay", "true", true},
	};
	for (const Case &c : cases)
	{
		FBaseCVar *var = FindCVar(c.name);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_STREQ(var->GetHumanStringDefault(), c.def) << c.name;
		EXPECT_EQ((var->GetFlags() & CVF_ARCHIVE) != 0, c.archived) << c.name;
	}
}

TEST_F(AutomapTest, TheCallbacks)
{
	// Setting am_textured turns textured_on on. Clearing it leaves textured_on alone.
	textured_on = false;
	am_textured = true;
	EXPECT_TRUE(textured_on);
	am_textured = false;
	EXPECT_TRUE(textured_on) << "never cleared by the variable";

	am_cheat = 2;
	EXPECT_EQ(int(am_cheat), 2);
	// In a net game, a cheat level of 1 is stored as 0. Outside one, any level is kept.
	netgame = true;
	am_cheat = 1;
	EXPECT_EQ(int(am_cheat), 0) << "no cheat in a net game without sv_cheats";
	netgame = false;
}

TEST_F(AutomapTest, TheHiddenLineAllowance)
{
	// The 2 x 2 grid has 8 outer walls and 4 lines between rooms: 12 lines
	// counted. Five hidden are 41 %.
	int hidden = 0;
	// Five of the 12 counted lines get flag bit 0x80, which gives 5 / 12 = 41.7 %. The allowance
	// is enabled when the value is 0 to 41 and disabled when it is -1 or 42 and above.
	for (line_t &line : level.lines)
	{
		if (hidden < 5)
		{
			line.flags |= 0x80;
			hidden++;
		}
	}
	struct Case
	{
		int value;
		bool enabled;
	};
	for (const Case &c : {Case{-1, false}, Case{0, true}, Case{41, true}, Case{42, false}, Case{50, false}})
	{
		am_showalllines = c.value;
		EXPECT_EQ(am_showallenabled, c.enabled) << c.value;
	}
	// Lines whose front sector feeds a height transfer are not counted; with
	// none counted, nothing is revealed.
	sector_t *other = &level.sectors[0];
	std::vector<extsector_t> ext(level.sectors.Size());
	std::vector<extsector_t *> savedext;
	for (unsigned i = 0; i < level.sectors.Size(); i++)
	{
		savedext.push_back(level.sectors[i].e);
		ext[i].FakeFloor.Sectors.Push(other);
		level.sectors[i].e = &ext[i];
	}
	am_showalllines = 1;
	EXPECT_FALSE(am_showallenabled);
	for (unsigned i = 0; i < level.sectors.Size(); i++)
		level.sectors[i].e = savedext[i];
	// A level reset recomputes it.
	am_showalllines = 41;
	// After the flags are cleared and the level is reset, no line is hidden. 0 % is below 41 %, so
	// the allowance stays off.
	for (line_t &line : level.lines)
		line.flags &= ~0x80u;
	AM_LevelInit();
	EXPECT_FALSE(am_showallenabled);
}

TEST_F(AutomapTest, LevelInitTakesTheBackgroundAndEmptiesTheMarks)
{
	// The textures are registered before AM_LevelInit runs. With no level background, AUTOPAGE is
	// taken. A level_info_t naming OWNBACK takes its place.
	const FTextureID autopage = TexMan.AddTexture(new FTestTexture("AUTOPAGE", TEXUSE_MiscPatch, 8, 8));
	const FTextureID own = TexMan.AddTexture(new FTestTexture("OWNBACK", TEXUSE_MiscPatch, 8, 8));
	// Stale marks are planted, so it can be checked that AM_LevelInit empties them even while the
	// map is open.
	markpointnum = 4;
	markpoints[3] = {1, 2};
	AM_ToggleMap();
	AM_LevelInit();
	EXPECT_EQ(background_tex, autopage);
	EXPECT_EQ(markpointnum, 0);
	EXPECT_EQ(markpoints[3].x, -1);
	EXPECT_TRUE(automapactive) << "the level does not close the map";
	level_info_t info;
	info.MapBackground = "OWNBACK";
	// The level's info is swapped only for the second AM_LevelInit and is restored right after it.
	level_info_t *saved = level.info;
	level.info = &info;
	AM_LevelInit();
	EXPECT_EQ(background_tex, own);
	level.info = saved;
}

// At scale 1, the picture offset moves against the map movement and wraps by the picture size. For
// example, dx -10 shifts the picture +10, which wraps to -6 for a 16-pixel width. dy 33 wraps to
// -1 for a height of 32. With no picture, the offsets are not wrapped by a picture size, and a
// non-finite move leaves 0.
TEST_F(AutomapTest, TheBackgroundScroll)
{
	struct Case
	{
		bool texture;
		double dx, dy;
		double x, y;
	};
	const Case cases[] = {
	    {false, -100000, 100000, 40000, -40000},
	    {true, -10, 0, -6, 0}, // 10 units right at scale 1: +10 wraps to -6 with a 16-pixel picture
	    {true, 16, 33, 0, -1},
	    {true, NAN, INFINITY, 0, 0},
	};
	const FTextureID tex = TexMan.AddTexture(new FTestTexture("SCROLLBK", TEXUSE_MiscPatch, 16, 32));
	scale_mtof = 1;
	for (const Case &c : cases)
	{
		background_tex = c.texture ? tex : FTextureID(-1);
		background_ofs_x = background_ofs_y = 0;
		AM_scrollBackground(c.dx, c.dy);
		EXPECT_EQ(background_ofs_x, c.x) << c.dx;
		EXPECT_EQ(background_ofs_y, c.y) << c.dy;
	}
}

TEST_F(AutomapTest, TheBackgroundFillOrPicture)
{
	// Index x * 16 + y holds a 4-pixel checker of indices 40 and 80, so the picture's pixels can
	// be told apart from the fill.
	std::vector<uint8_t> checker(16 * 16);
	for (int x = 0; x < 16; x++)
		for (int y = 0; y < 16; y++)
			checker[size_t(x * 16 + y)] = ((x / 4 + y / 4) % 2) ? 40 : 80;
	const FTextureID tex = TexMan.AddTexture(new FTestTexture("CHECKBK", TEXUSE_MiscPatch, 16, 16, checker));
	const AMColor fill = {Harness->Nearest(0x336699), 0xff336699u};
	struct Case
	{
		bool texture;
		int drawmapback;
		bool customset; // the MAPINFO set is in use
		int colorset;
		bool picture;
	};
	// With no picture or am_drawmapback 0, the whole window is filled. With 1 or 3, the picture is
	// tiled. With 2, the picture is used only when the level's own set is defined or am_colorset
	// is not 0.
	const Case cases[] = {
	    {false, 1, false, 0, false}, {true, 0, false, 0, false}, {true, 1, false, 0, true},
	    {true, 2, false, 0, false}, {true, 2, true, 0, true}, {true, 2, false, 3, true}, {true, 3, false, 1, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "texture " << c.texture << " drawmapback " << c.drawmapback);
		background_tex = c.texture ? tex : FTextureID(-1);
		am_drawmapback = c.drawmapback;
		normal_colorset.defined = c.customset;
		am_colorset = c.colorset;
		win_w = 320;
		win_h = 168;
		Harness->Screen->Lock();
		// The whole 200-row buffer is zeroed before clearing, so any write below the 168-row
		// window would show as a non-zero pixel at row 170.
		memset(Harness->Screen->GetBuffer(), 0, size_t(Harness->Screen->GetPitch()) * 200);
		AM_clearFB(fill);
		int filled = 0, checkered = 0;
		for (int y = 0; y < 168; y++)
			for (int x = 0; x < 320; x++)
			{
				const uint8_t p = Harness->Screen->GetBuffer()[y * Harness->Screen->GetPitch() + x];
				filled += p == fill.Index;
				checkered += p == 40 || p == 80;
			}
		const uint8_t below = Harness->Screen->GetBuffer()[170 * Harness->Screen->GetPitch() + 5];
		Harness->Screen->Unlock();
		EXPECT_EQ(filled, c.picture ? 0 : 320 * 168);
		EXPECT_EQ(checkered, c.picture ? 320 * 168 : 0);
		EXPECT_EQ(below, 0) << "nothing below the window";
	}
}

TEST_F(AutomapTest, TheFramesPassesInOrder)
{
	struct Case
	{
		const char *name;
		void (*arrange)();
		std::vector<std::string> calls;
		// An entry of the set whose colour the frame shows, or -1.
		int shown;
	};
	const std::vector<std::string> plain = {};
	const Case cases[] = {
	    {"plain", [] {}, plain, -1},
	    {"grid", [] { grid_on = 1; }, plain, AutomapColorSet::GridColor},
	    {"textured", [] { am_textured = true; hasglnodes = true; }, plain, -1},
	    {"textured without nodes", [] { am_textured = true; hasglnodes = false; }, plain, -1},
	    {"keys always", [] { am_showkeys_always = true; }, plain, -1},
	    {"cheat 2", [] { am_cheat = 2; }, plain, AutomapColorSet::WallColor},
	    {"cheat 4", [] { am_cheat = 4; }, plain, AutomapColorSet::WallColor},
	    {"cheat 1", [] { am_cheat = 1; }, plain, AutomapColorSet::WallColor},
	    {"revealed", [] { level.flags2 |= LEVEL2_ALLMAP; }, plain, AutomapColorSet::NotSeenColor},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AM_Stop();
		AM_ToggleMap();
		// Sorle: every entry the passes use has a colour of its own.
		am_colorset = 3;
		c.arrange();
		StandInLog.Calls.Clear();
		Harness->Screen->Lock();
		AM_Drawer();
		Harness->Screen->Unlock();
		EXPECT_EQ(Calls(), c.calls);
		int shown = 0, lines = 0;
		const int background = current_colorset[AutomapColorSet::Background].Index;
		const int xhair = current_colorset[AutomapColorSet::XHairColor].Index;
		const int arrow = current_colorset[AutomapColorSet::YourColor].Index;
		for (int y = 0; y < 168; y++)
		{
			for (int x = 0; x < 320; x++)
			{
				const int p = Harness->Pixel(x, y);
				// The shown entry's pixels are counted only for cases that name one. A line pixel
				// is any colour other than the background, the crosshair or the player's arrow.
				shown += c.shown >= 0 && p == current_colorset[c.shown].Index;
				lines += p != background && p != xhair && p != arrow;
			}
		}
		if (c.shown >= 0)
		{
			EXPECT_GT(shown, 100);
		}
		else
		{
			EXPECT_EQ(lines, 0) << "unseen lines stay off the map";
		}
		grid_on = 0;
		am_textured = false;
		hasglnodes = false;
		am_showkeys_always = false;
		am_cheat = 0;
		am_colorset = 0;
		level.flags2 = 0;
	}
	// Closed, nothing.
	AM_Stop();
	StandInLog.Calls.Clear();
	AM_Drawer();
	EXPECT_EQ(Calls(), std::vector<std::string>{});
}

// In the overlay, the map window copies the view window. Nothing is drawn at the window centre:
// there is no fill and no crosshair.
TEST_F(AutomapTest, TheWindowAndTheCrosshair)
{
	am_overlay = 2;
	AM_ToggleMap();
	ASSERT_EQ(Mode(), "overlay");
	viewwindowx = 8;
	viewwindowy = 6;
	viewwidth = 300;
	viewheight = 150;
	Harness->Screen->Lock();
	memset(Harness->Screen->GetBuffer(), 0, size_t(Harness->Screen->GetPitch()) * 200);
	AM_Drawer();
	EXPECT_EQ(win_x, 8);
	EXPECT_EQ(win_y, 6);
	EXPECT_EQ(win_w, 300);
	EXPECT_EQ(win_h, 150);
	EXPECT_EQ(Harness->Screen->GetBuffer()[84 * Harness->Screen->GetPitch() + 160], 0) << "no fill, no crosshair";
	AM_Stop();

	// In full screen, the window is the screen above the bar, 320 x 168. Its centre is (160, 84),
	// where the crosshair goes. The pixel beside it and the corner pixel show the set's background
	// colour.
	am_overlay = 0;
	AM_ToggleMap();
	am_colorset = 1;
	AM_Drawer();
	EXPECT_EQ(win_x, 0);
	EXPECT_EQ(win_y, 0);
	EXPECT_EQ(win_w, 320);
	EXPECT_EQ(win_h, 168);
	const int pitch = Harness->Screen->GetPitch();
	const uint8_t *pixels = Harness->Screen->GetBuffer();
	EXPECT_EQ(pixels[84 * pitch + 160], Harness->Nearest(0x808080)) << "the crosshair";
	EXPECT_EQ(pixels[84 * pitch + 161], Harness->Nearest(0x000000)) << "the background beside it";
	EXPECT_EQ(pixels[0], Harness->Nearest(0x000000));
	Harness->Screen->Unlock();
	EXPECT_DOUBLE_EQ(view_w, scale_ftom * 320);
	EXPECT_DOUBLE_EQ(view_h, scale_ftom * 168);
}

// Every line gets flag bit 0x100 and the view buffer is filled with an 8-pixel checker. In the
// overlay, the walls must appear in the wall colour. More than 90 % of the window must keep the
// checker, and fewer than 320 pixels may show anything else.
TEST_F(AutomapTest, TheOverlayLeavesTheViewUnderItsLines)
{
	am_overlay = 2;
	AM_ToggleMap();
	ASSERT_EQ(Mode(), "overlay");
	viewwindowx = viewwindowy = 0;
	viewwidth = 320;
	viewheight = 168;
	for (line_t &line : level.lines)
		line.flags |= 0x100;
	// The view as the renderer left it: a checked floor of two indices.
	Harness->Screen->Lock();
	uint8_t *pixels = Harness->Screen->GetBuffer();
	const int pitch = Harness->Screen->GetPitch();
	const uint8_t check[2] = {uint8_t(Harness->Nearest(0x336633)), uint8_t(Harness->Nearest(0x663333))};
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++)
			pixels[y * pitch + x] = check[((x / 8) + (y / 8)) & 1];
	AM_Drawer();
	int walls = 0, view = 0, other = 0;
	const int wall = current_colorset[AutomapColorSet::WallColor].Index;
	for (int y = 0; y < 168; y++)
	{
		for (int x = 0; x < 320; x++)
		{
			const uint8_t p = pixels[y * pitch + x];
			if (p == check[((x / 8) + (y / 8)) & 1])
				view++;
			else if (p == wall)
				walls++;
			else
				other++;
		}
	}
	Harness->Screen->Unlock();
	EXPECT_GT(walls, 100) << "the walls in the overlay's wall colour";
	EXPECT_GT(view, 320 * 168 * 9 / 10) << "the view shows between them";
	EXPECT_LT(other, 320) << "nothing else but the player's arrow";
	Harness->SavePng("overlay");
}

// Ten distinct marks, a count of 7 and a scale are written, checked as JSON text, and then read
// back after the marks are cleared and the scale is changed. Reading restores the marks, the count
// and scale_mtof.
TEST_F(AutomapTest, MarkersRoundTrip)
{
	for (int i = 0; i < 10; i++)
		markpoints[i] = {i * 10.5, -i * 3.25};
	markpointnum = 7;
	scale_mtof = 0.375;
	scale_ftom = 1 / 0.375;
	FSerializer writer;
	ASSERT_TRUE(writer.OpenWriter(false));
	AM_SerializeMarkers(writer);
	FCompressedBuffer out = writer.GetCompressedOutput();
	writer.Close();
	// GetCompressedOutput hands over the payload buffer. After it is decompressed into the string,
	// the payload is freed here.
	std::string json(out.UnpackedSize, '\0');
	ASSERT_TRUE(out.Decompress(json.data()));
	delete[] out.Payload;
	for (const char *key : {"\"automarkers\"", "\"markpointnum\":7", "\"markpoints\"", "\"scale_mtof\":0.375",
	         "\"scale_ftom\""})
		EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;

	AM_clearMarks();
	scale_mtof = 1;
	FSerializer reader;
	ASSERT_TRUE(reader.OpenReader(json.c_str(), json.size()));
	AM_SerializeMarkers(reader);
	reader.Close();
	EXPECT_EQ(markpointnum, 7);
	for (int i = 0; i < 10; i++)
	{
		EXPECT_EQ(markpoints[i].x, i * 10.5);
		EXPECT_EQ(markpoints[i].y, -i * 3.25);
	}
	EXPECT_EQ(scale_mtof, 0.375);
}

// Reads the snapshot text into the marks, after filling them with 7s.
void ReadMarkers(const std::string &json)
{
	// Filling every mark with 7 makes any slot the snapshot does not write easy to spot. The count
	// and the scale also get values that differ from what the snapshots hold.
	for (mpoint_t &mark : markpoints)
		mark = {7, 7};
	markpointnum = 3;
	scale_mtof = 0.5;
	scale_ftom = 2;
	FSerializer reader;
	ASSERT_TRUE(reader.OpenReader(json.c_str(), json.size()));
	AM_SerializeMarkers(reader);
}

TEST_F(AutomapTest, HostileSnapshots)
{
	// The snapshot has 30 numbers. Only the first 20 are read, as x, y pairs into the 10 slots, so
	// slot 9 holds 18.5 and 19.5. The count and the scales are taken as given.
	std::string thirty = "{\"automarkers\":{\"markpointnum\":2,\"markpoints\":[";
	for (int i = 0; i < 30; i++)
		thirty += (i ? "," : "") + std::to_string(i) + ".5";
	thirty += "],\"scale_mtof\":0.25,\"scale_ftom\":4}}";
	ReadMarkers(thirty);
	EXPECT_EQ(markpoints[9].x, 18.5);
	EXPECT_EQ(markpoints[9].y, 19.5);
	EXPECT_EQ(markpointnum, 2);
	EXPECT_EQ(scale_mtof, 0.25);
	EXPECT_EQ(scale_ftom, 4);

	// A short array fills slots only up to its end: 1.5 and 2.5 go to slot 0, and 3.5 to slot 1's
	// x. Without a markpointnum key, the count stays at 3.
	ReadMarkers("{\"automarkers\":{\"markpoints\":[1.5,2.5,3.5]}}");
	EXPECT_EQ(markpoints[0].x, 1.5);
	EXPECT_EQ(markpoints[1].x, 3.5);
	EXPECT_EQ(markpoints[1].y, 7) << "the rest as it was";
	EXPECT_EQ(markpointnum, 3);

	// A snapshot with no automarkers object leaves everything as it was.
	ReadMarkers("{\"other\":{}}");
	EXPECT_EQ(markpoints[0].x, 7);
	EXPECT_EQ(markpointnum, 3);

	struct Case
	{
		const char *json;
		int markpointnum;
		double mtof, ftom;
	};
	// A count outside 0..9 is stored as 0. A zero, negative or -0.0 scale is refused, and the old
	// 0.5 and 2 stay. When the scale is accepted, scale_ftom is derived as 1 / 4 = 0.25 and the
	// stored 99 is ignored.
	const Case cases[] = {
	    {"{\"automarkers\":{\"markpointnum\":10,\"scale_mtof\":0,\"scale_ftom\":4}}", 0, 0.5, 2},
	    {"{\"automarkers\":{\"markpointnum\":-1,\"scale_mtof\":-3,\"scale_ftom\":4}}", 0, 0.5, 2},
	    {"{\"automarkers\":{\"markpointnum\":2147483647,\"scale_mtof\":-0.0}}", 0, 0.5, 2},
	    {"{\"automarkers\":{\"markpointnum\":9,\"scale_mtof\":4.0,\"scale_ftom\":99.0}}", 9, 4, 0.25},
	};
	for (const Case &c : cases)
	{
		ReadMarkers(c.json);
		EXPECT_EQ(markpointnum, c.markpointnum) << c.json;
		EXPECT_EQ(scale_mtof, c.mtof) << c.json;
		EXPECT_EQ(scale_ftom, c.ftom) << c.json;
	}
}

// A room 4096 units long and 128 deep, written by the map builder: its
// width decides the smallest scale, and panning stops at its two ends.
class AutomapLongRoomTest : public ObjectTest
{
protected:
	// There is no camera and following is off, so the map opens on the middle of the room and only
	// the pan buttons move it.
	void SetUp() override
	{
		ObjectTest::SetUp();
		SavedGamestate = gamestate;
		gamestate = InLevel;
		Harness = std::make_unique<FAutomapHarness>(320, 200, 32);
		Level = std::make_unique<FBuiltLevel>(SingleRoomMap(-2048, 0, 2048, 128));
		players[consoleplayer].camera = nullptr;
		AM_Stop();
		am_followplayer = false;
		background_ofs_x = background_ofs_y = 0;
		AM_LevelInit();
	}
	void TearDown() override
	{
		AM_Stop();
		am_followplayer.ResetToDefault();
		Level.reset();
		Harness.reset();
		gamestate = SavedGamestate;
		ObjectTest::TearDown();
	}

	std::unique_ptr<FAutomapHarness> Harness;
	std::unique_ptr<FBuiltLevel> Level;
	int SavedGamestate = 0;
};

// The fit across is 320 / 4096 = 0.078125, which is less than 168 / 128. It is the smallest scale,
// and the map opens at 0.078125 / 0.7.
TEST_F(AutomapLongRoomTest, TheLongSideSetsTheScaleAndTheEndsStopThePan)
{
	EXPECT_EQ(map_min_x, -2048);
	EXPECT_EQ(map_max_x, 2048);
	EXPECT_EQ(map_min_y, 0);
	EXPECT_EQ(map_max_y, 128);
	// 320 columns over 4096 units, not 168 rows over 128.
	EXPECT_DOUBLE_EQ(scale_min, 320.0 / 4096);
	EXPECT_DOUBLE_EQ(scale_mtof, scale_min / 0.7);

	AM_ToggleMap();
	ASSERT_TRUE(automapactive);
	// No camera: the middle of the room.
	EXPECT_DOUBLE_EQ(AM_GetPosition().X, 0);
	EXPECT_DOUBLE_EQ(AM_GetPosition().Y, 64);

	FAutomapTicDriver tics;
	// 4 pixels a tic is 4 / scale_mtof units: 56 units at this scale.
	tics.Run(10, {"am_panright"});
	EXPECT_NEAR(AM_GetPosition().X, 10 * 4 / scale_mtof, 1e-9);
	// Holding right long enough stops exactly at map_max_x = 2048. Holding left stops at map_min_x
	// = -2048. Holding up stops at map_max_y = 128.
	tics.Run(1000, {"am_panright"});
	EXPECT_DOUBLE_EQ(AM_GetPosition().X, 2048);
	tics.Run(2000, {"am_panleft"});
	EXPECT_DOUBLE_EQ(AM_GetPosition().X, -2048);
	tics.Run(50, {"am_panup"});
	EXPECT_DOUBLE_EQ(AM_GetPosition().Y, 128);
	// Released between tics, the button moves nothing more.
	tics.Run(5);
	EXPECT_DOUBLE_EQ(AM_GetPosition().Y, 128);
	EXPECT_FALSE(Button_AM_PanUp.IsDown);

	// Held zoom: one factor a tic, up to the largest scale.
	const double start = scale_mtof;
	tics.Press("am_zoomin");
	tics.Run(3);
	EXPECT_DOUBLE_EQ(scale_mtof, start * 1.02 * 1.02 * 1.02);
	tics.Run(1000);
	EXPECT_EQ(scale_mtof, scale_max);
	tics.Release("am_zoomin");
	tics.Run(500, {"am_zoomout"});
	EXPECT_EQ(scale_mtof, scale_min);
}

// The five colour sets side by side, one row of 25 swatches each, in the
// order of their entries; an entry a set leaves unset stays black.
TEST_F(AutomapLongRoomTest, SwatchesOfTheFiveSets)
{
	// The three presets and the two cvar sets, one per row. Each valid entry fills a 10 x 30
	// rectangle at column 8 + entry * 12, row 10 + row * 38. The probe at 12 + entry * 12 and 25 +
	// row * 38 falls inside that rectangle.
	const AutomapColorSet sets[] = {AM_PresetColorset(AMPreset_Yelk), AM_PresetColorset(AMPreset_Calvur),
	    AM_PresetColorset(AMPreset_Sorle), AM_CVarColorset(false), AM_CVarColorset(true)};
	Harness->Screen->Lock();
	screen->Clear(0, 0, 320, 200, 0, 0xff000000u);
	for (int row = 0; row < 5; row++)
	{
		for (int entry = 0; entry < AutomapColorSet::AM_NUM_COLORS; entry++)
		{
			const AMColor &color = sets[row][entry];
			if (color.isValid())
				screen->Clear(8 + entry * 12, 10 + row * 38, 18 + entry * 12, 40 + row * 38, color.Index, color.RGB);
		}
	}
	Harness->Screen->Unlock();
	int unset = 0;
	for (int row = 0; row < 5; row++)
	{
		for (int entry = 0; entry < AutomapColorSet::AM_NUM_COLORS; entry++)
		{
			const AMColor &color = sets[row][entry];
			SCOPED_TRACE(testing::Message() << "set " << row << " entry " << entry);
			// An unset entry is never drawn, so its probe reads the cleared black, index 0. A set
			// entry's index must match the palette's nearest colour to its RGB.
			EXPECT_EQ(Harness->Pixel(12 + entry * 12, 25 + row * 38), color.isValid() ? color.Index : 0);
			if (color.isValid())
			{
				EXPECT_EQ(color.Index, Harness->Nearest(color.RGB & 0xffffff));
			}
			unset += !color.isValid();
		}
	}
	// Only the presets leave entries unset.
	EXPECT_GT(unset, 0);
	Harness->SavePng("swatches");
}

// The picture tiled under the full-screen map, scrolled by panning, with
// the crosshair in the middle of the window.
TEST_F(AutomapLongRoomTest, TheTiledScrolledBackgroundAndTheCrosshair)
{
	std::vector<uint8_t> checker(16 * 16);
	for (int x = 0; x < 16; x++)
		for (int y = 0; y < 16; y++)
			checker[size_t(x * 16 + y)] = ((x / 4 + y / 4) % 2) ? 40 : 80;
	// Registering AUTOPAGE and running AM_LevelInit again makes it the background picture.
	TexMan.AddTexture(new FTestTexture("AUTOPAGE", TEXUSE_MiscPatch, 16, 16, checker));
	AM_LevelInit();
	ASSERT_TRUE(background_tex.isValid());
	AM_ToggleMap();
	// Two tics of 4 pixels right, one of 4 pixels up: the picture moves
	// against the pan, 8 pixels left and 4 down.
	FAutomapTicDriver tics;
	tics.Run(2, {"am_panright"});
	tics.Run(1, {"am_panup"});
	// Moving up by 4 pixels shifts the picture by +4, which wraps by the 16-pixel height to -12.
	// In the sampling, x + 8 and y + 12 modulo 16 give the picture texel for each screen pixel.
	// The crosshair pixel is skipped.
	EXPECT_DOUBLE_EQ(background_ofs_x, -8);
	EXPECT_DOUBLE_EQ(background_ofs_y, -12);
	Harness->Screen->Lock();
	AM_Drawer();
	Harness->Screen->Unlock();
	const AMColor xhair = current_colorset[AutomapColorSet::XHairColor];
	ASSERT_TRUE(xhair.isValid());
	for (int y = 0; y < 168; y += 7)
	{
		for (int x = 0; x < 320; x += 5)
		{
			if (x == 160 && y == 84)
				continue;
			const int tx = (x + 8) % 16, ty = (y + 12) % 16;
			ASSERT_EQ(Harness->Pixel(x, y), checker[size_t(tx * 16 + ty)]) << x << "," << y;
		}
	}
	EXPECT_EQ(Harness->Pixel(160, 84), xhair.Index) << "the crosshair";
	EXPECT_NE(Harness->Pixel(5, 170), 40) << "the bar's rows are left alone";
	Harness->SavePng("background");
}

} // namespace
