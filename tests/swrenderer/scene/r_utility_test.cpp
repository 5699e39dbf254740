// The view window: its console variables, the field of view, the window's
// size and place on the screen or a canvas, and the renderer's start-up.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "program/d_display.h"
#include "statusbar/sbar.h"
#include "support/test_framebuffer.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/view/r_renderer.h"
#include "textures/r_sky.h"
#include "video/r_translate.h"
#include "video/v_video.h"

// Checks the software renderer's view set-up against the globals it writes: view size, centre,
// window offsets, field of view and focal tangent. The fixture swaps the global Renderer for a
// recorder, so the calls R_ExecuteSetViewSize, R_SetWindow and R_Init hand on can be checked. Any
// test that sets up a window first installs a test framebuffer as screen with UseScreen. SetUp
// saves the globals a test can change, and TearDown restores them, destroys the framebuffer,
// resets the field of view and blocks and disables cvar callbacks, which the clamping tests turn
// on themselves.
EXTERN_CVAR(Int, screenblocks)
EXTERN_CVAR(Float, r_quakeintensity)
EXTERN_CVAR(Float, transsouls)

namespace
{

// Keeps what the view set-up hands on to the renderer.
class UtilityRecordingRenderer : public FSoftwareRenderer
{
public:
	void Init() override { Calls.push_back("Init"); }
	// Logs the window size, the full size and the status bar top as one string, so a test can
	// compare the exact sequence of calls; the float ratio is kept apart and compared with a
	// tolerance.
	void SetWindow(int windowsize, int fullwidth, int fullheight, int stbartop, float trueratio) override
	{
		Calls.push_back("SetWindow " + std::to_string(windowsize) + " " + std::to_string(fullwidth) + " " +
		                std::to_string(fullheight) + " " + std::to_string(stbartop));
		TrueRatio = trueratio;
	}

	std::vector<std::string> Calls;
	float TrueRatio = 0;
};

class UtilityViewFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		// Renderer is swapped before any view function runs, so their calls reach Recorder and not
		// the program's renderer.
		SavedRenderer = Renderer;
		Renderer = &Recorder;
		SavedScreen = screen;
		SavedBlocks = *screenblocks;
		SavedQuake = *r_quakeintensity;
		SavedSouls = *transsouls;
		SavedTop = gST_Y;
	}
	void TearDown() override
	{
		if (Screen != nullptr)
			Screen->Destroy();
		screen = SavedScreen;
		Renderer = SavedRenderer;
		screenblocks = SavedBlocks;
		r_quakeintensity = SavedQuake;
		transsouls = SavedSouls;
		gST_Y = SavedTop;
		// R_SetFOV asks for a new view when the value changes, so it runs before setsizeneeded is
		// cleared below.
		R_SetFOV(90);
		setblocks = 10;
		setsizeneeded = false;
		DrawFSHUD = false;
		// Callbacks stay off between tests; the tests that need the range checks of the view
		// variables turn them on themselves.
		FBaseCVar::DisableCallbacks();
	}

	void UseScreen(int width, int height)
	{
		if (Screen != nullptr)
			Screen->Destroy();
		Screen = new TestFrameBuffer(width, height);
		screen = Screen;
	}

	UtilityRecordingRenderer Recorder;
	FRenderer *SavedRenderer = nullptr;
	DFrameBuffer *SavedScreen = nullptr;
	TestFrameBuffer *Screen = nullptr;
	int SavedBlocks = 10;
	float SavedQuake = 1;
	float SavedSouls = 0.75f;
	int SavedTop = 0;
};

TEST_F(UtilityViewFixture, ConsoleVariablesOfTheView)
{
	struct Case
	{
		const char *name;
		ECVarType type;
		uint32_t flags;
		UCVarValue def;
	};
	UCVarValue one, quarters, no, yes, none, ten;
	one.AsFloat = 1.f;
	quarters.AsFloat = 0.75f;
	no.AsBool = false;
	yes.AsBool = true;
	none.AsInt = 0;
	ten.AsInt = 10;
	// Each case gives the variable's type, which of the archive and global flags it carries, and
	// its default; the flags are masked so that other bits do not matter.
	const Case cases[] = {
	    {"screenblocks", CVT_Int, CVF_ARCHIVE, ten},
	    {"r_quakeintensity", CVT_Float, 0x401, one},
	    {"transsouls", CVT_Float, CVF_ARCHIVE, quarters},
	    {"r_deathcamera", CVT_Bool, CVF_ARCHIVE, no},
	    {"r_clearbuffer", CVT_Int, 0, none},
	    {"r_drawvoxels", CVT_Bool, 0, yes},
	    {"r_drawplayersprites", CVT_Bool, 0, yes},
	};
	for (const Case &c : cases)
	{
		FBaseCVar *var = FindCVar(c.name, nullptr);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_EQ(var->GetRealType(), c.type) << c.name;
		EXPECT_EQ(var->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), c.flags) << c.name;
		// The default is read as the variable's own type, and the switch compares only the union
		// member that type fills.
		const UCVarValue def = var->GetGenericRepDefault(c.type);
		switch (c.type)
		{
		case CVT_Bool:
			EXPECT_EQ(def.AsBool, c.def.AsBool) << c.name;
			break;
		case CVT_Int:
			EXPECT_EQ(def.AsInt, c.def.AsInt) << c.name;
			break;
		default:
			EXPECT_EQ(def.AsFloat, c.def.AsFloat) << c.name;
			break;
		}
	}
}

TEST_F(UtilityViewFixture, ScreenBlocksStayWithinThreeToTwelveAndAskForANewView)
{
	struct Case
	{
		int set, stored;
	};
	// Callbacks are on so that setting screenblocks runs its checks; setblocks and setsizeneeded
	// are reset in each case, so the case shows they come from the clamped value, 15 to 12 and 0
	// or -40 to 3.
	FBaseCVar::EnableCallbacks();
	for (const Case c : {Case{15, 12}, Case{0, 3}, Case{7, 7}, Case{12, 12}, Case{3, 3}, Case{-40, 3}})
	{
		setblocks = 10;
		setsizeneeded = false;
		screenblocks = c.set;
		EXPECT_EQ(*screenblocks, c.stored) << c.set;
		EXPECT_EQ(setblocks, c.stored) << c.set;
		EXPECT_TRUE(setsizeneeded) << c.set;
	}
}

TEST_F(UtilityViewFixture, QuakeIntensityAndSoulAlphaAreClamped)
{
	struct Case
	{
		FFloatCVar *var;
		float set, stored;
	};
	const Case cases[] = {
	    {&r_quakeintensity, -0.5f, 0.f},
	    {&r_quakeintensity, 3.f, 1.f},
	    {&r_quakeintensity, 0.25f, 0.25f},
	    {&transsouls, 0.1f, 0.25f},
	    {&transsouls, 2.f, 1.f},
	    {&transsouls, 0.5f, 0.5f},
	};
	FBaseCVar::EnableCallbacks();
	for (const Case &c : cases)
	{
		*c.var = c.set;
		EXPECT_EQ(**c.var, c.stored) << c.var->GetName() << " " << c.set;
	}
}

TEST_F(UtilityViewFixture, FieldOfViewIsClampedAndOnlyAChangeAsksForANewView)
{
	struct Case
	{
		float set;
		double stored;
		bool asks;
	};
	// The range is 5 to 170: 200 becomes 170 and 1 becomes 5. Setting 170 right after 170, or 75
	// after 75, asks for nothing because the stored value is unchanged.
	const Case cases[] = {{200, 170, true}, {170, 170, false}, {1, 5, true}, {75, 75, true}, {75, 75, false}};
	for (const Case &c : cases)
	{
		setsizeneeded = false;
		R_SetFOV(c.set);
		EXPECT_EQ(FieldOfView.Degrees, c.stored) << c.set;
		EXPECT_EQ(setsizeneeded, c.asks) << c.set;
	}
}

TEST_F(UtilityViewFixture, SetViewSizeTakesAnyValue)
{
	// Unlike the screenblocks variable, R_SetViewSize stores 99 without clamping.
	R_SetViewSize(99);
	EXPECT_EQ(setblocks, 99);
	EXPECT_TRUE(setsizeneeded);
}

TEST_F(UtilityViewFixture, TheViewWindowFollowsTheBlocksAndTheStatusBar)
{
	struct Case
	{
		int width, height, top, blocks;
		int viewwidth, viewheight, freelook, windowx, windowy;
		bool fshud;
	};
	// Worked for blocks 9 on 640x480 with the bar at 448: width 9*640/10 = 576, height 9*448/10 =
	// 403 rounded down to a multiple of 8 = 400, freelook 9*480/10 = 432, and the window sits at
	// ((640-576)/2, (448-400)/2) = (32, 24). Blocks 10 fills the width above the bar; 11 and 12
	// fill the screen, and only 11 sets DrawFSHUD.
	const Case cases[] = {
	    {640, 480, 448, 9, 576, 400, 432, 32, 24, false},
	    {640, 480, 448, 10, 640, 448, 480, 0, 0, false},
	    {640, 480, 448, 11, 640, 480, 480, 0, 0, true},
	    {640, 480, 448, 12, 640, 480, 480, 0, 0, false},
	    {320, 200, 168, 3, 96, 48, 56, 112, 60, false},
	};
	for (const Case &c : cases)
	{
		UseScreen(c.width, c.height);
		gST_Y = c.top;
		setblocks = c.blocks;
		setsizeneeded = true;
		BorderNeedRefresh = 0;
		// The sky is set up again: a null second sky becomes the
		// placeholder's id.
		const FTextureID keptSky2 = sky2texture;
		sky2texture = FTextureID(0);
		Recorder.Calls.clear();
		R_ExecuteSetViewSize();
		const std::string name =
		    std::to_string(c.width) + "x" + std::to_string(c.height) + " blocks " + std::to_string(c.blocks);
		EXPECT_EQ(viewwidth, c.viewwidth) << name;
		EXPECT_EQ(viewheight, c.viewheight) << name;
		EXPECT_EQ(freelookviewheight, c.freelook) << name;
		EXPECT_EQ(viewwindowx, c.windowx) << name;
		EXPECT_EQ(viewwindowy, c.windowy) << name;
		EXPECT_EQ(centerx, c.viewwidth / 2) << name;
		EXPECT_EQ(centery, c.viewheight / 2) << name;
		EXPECT_EQ(DrawFSHUD, c.fshud) << name;
		EXPECT_FALSE(setsizeneeded) << name;
		EXPECT_NE(BorderNeedRefresh, 0) << name;
		EXPECT_NE(sky2texture, FTextureID(0)) << name;
		sky2texture = keptSky2;
		EXPECT_EQ(Recorder.Calls,
		    std::vector<std::string>{"SetWindow " + std::to_string(c.blocks) + " " + std::to_string(c.width) + " " +
		                             std::to_string(c.height) + " " + std::to_string(c.top)})
		    << name;
		EXPECT_FLOAT_EQ(Recorder.TrueRatio, float(c.width) / float(c.height)) << name;
	}
}

TEST_F(UtilityViewFixture, TheFocalTangentWidensOnAWideScreen)
{
	struct Case
	{
		int width, height;
		float fov;
		double tangent;
	};
	const Case cases[] = {
	    // 4:3: the field of view is the horizontal one.
	    {640, 480, 90, 1.0},
	    {640, 480, 60, std::tan(30 * M_PI / 180)},
	    // 16:9 at 90 degrees: centerx 640 against centerxwide 480.
	    {1280, 720, 90, std::tan(std::atan(1.0 * 640 / 480))},
	    // Beyond 170 degrees the tangent of 85 degrees holds.
	    {1280, 720, 170, 11.430052302761348},
	};
	for (const Case &c : cases)
	{
		UseScreen(c.width, c.height);
		gST_Y = c.height;
		setblocks = 11;
		R_SetFOV(c.fov);
		R_ExecuteSetViewSize();
		const std::string name =
		    std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.fov);
		EXPECT_NEAR(FocalTangent, c.tangent, 1e-12) << name;
		if (c.width == 1280)
			EXPECT_EQ(centerxwide, 480) << name;
		else
			EXPECT_EQ(centerxwide, centerx) << name;
	}
	// Compared exactly here: the loop ends on the 170-degree case, which leaves FocalTangent at
	// the tangent of 85 degrees.
	EXPECT_EQ(FocalTangent, 11.430052302761348);
}

TEST_F(UtilityViewFixture, ACanvasWindowTakesItsOwnRatioAndTheScreenComesBack)
{
	UseScreen(640, 480);
	gST_Y = 448;
	setblocks = 9;
	// Blocks 9 on 640x480 gives the screen view 576x400 at (32, 24), which the canvas must leave
	// in place and the last set-up must restore.
	R_ExecuteSetViewSize();
	BorderNeedRefresh = 0;
	Recorder.Calls.clear();

	// A reduced canvas window scales by the view's own blocks.
	R_SetWindow(5, 256, 128, 128, true);
	// With blocks 9: 9*256/10 = 230, rounded down to a multiple of 16, is 224; 9*128/10 = 115,
	// rounded down to a multiple of 8, is 112. The ratio is 256/128 = 2.
	EXPECT_EQ(viewwidth, (9 * 256 / 10) & ~15);
	EXPECT_EQ(viewheight, (9 * 128 / 10) & ~7);
	EXPECT_FLOAT_EQ(WidescreenRatio, 2.f);
	EXPECT_FLOAT_EQ(Recorder.TrueRatio, 2.f);
	EXPECT_EQ(BorderNeedRefresh, 0);
	EXPECT_EQ(viewwindowx, 32) << "the screen's offsets stay";
	EXPECT_EQ(viewwindowy, 24);

	// Passing 12 gives the whole 256x128 canvas even though setblocks is still 9.
	R_SetWindow(12, 256, 128, 128, true);
	EXPECT_EQ(viewwidth, 256);
	EXPECT_EQ(viewheight, 128);
	EXPECT_EQ(centerx, 128);
	EXPECT_EQ(centery, 64);
	EXPECT_EQ(Recorder.Calls, (std::vector<std::string>{"SetWindow 5 256 128 128", "SetWindow 12 256 128 128"}));

	R_ExecuteSetViewSize();
	EXPECT_EQ(viewwidth, 576);
	EXPECT_EQ(viewheight, 400);
	EXPECT_EQ(centerx, 288);
	EXPECT_EQ(centery, 200);
	EXPECT_FLOAT_EQ(WidescreenRatio, 640.f / 480.f);
}

TEST_F(UtilityViewFixture, StartUpTakesTheViewSizeAndStartsTheRenderer)
{
	// R_Init takes 8 from screenblocks into setblocks, asks for a new view and calls the
	// renderer's Init once.
	screenblocks = 8;
	setblocks = 10;
	setsizeneeded = false;
	R_Init();
	EXPECT_EQ(setblocks, 8);
	EXPECT_TRUE(setsizeneeded);
	EXPECT_EQ(Recorder.Calls, std::vector<std::string>{"Init"});
	EXPECT_GT(translationtables[TRANSLATION_Standard].Size(), 0u);
	// R_Init built the translation tables; they are freed here because TearDown does not free
	// them.
	R_DeinitTranslationTables();
}

} // namespace
