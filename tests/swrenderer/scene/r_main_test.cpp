// The scene driver's projection: the window set-up, the column angles, the
// row slopes, the light visibility and its command, the fixed colormap of a
// frame, the buffer set-up, start-up, the settings and the statistics.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "core/stats.h"
#include "player/d_player.h"
#include "program/d_display.h"
#include "support/print_capture.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_things.h"
#include "video/v_colormaps.h"

#include "scene_driver_testing.h"

namespace
{

class SceneMainTest : public testing::Test
{
protected:
	void SetUp() override { State = std::make_unique<SceneDriverState>(); }

	void TearDown() override
	{
		Renderer = nullptr;
		if (Screen != nullptr)
			SceneDriverFreeCanvas(Screen);
		State.reset();
	}

	// The screen of that size with the real renderer, the view size given,
	// and the window computed the way a frame does.
	void SetUpWindow(int width, int height, int blocks)
	{
		if (Screen != nullptr)
			SceneDriverFreeCanvas(Screen);
		Screen = SceneDriverMakeScreen(width, height);
		Renderer = &Software;
		RenderTarget = screen;
		bRenderingToCanvas = false;
		setblocks = blocks;
		FieldOfView = DAngle(90.);
		ViewPitch = DAngle(0.);
		R_ExecuteSetViewSize();
	}

	std::unique_ptr<SceneDriverState> State;
	FSoftwareRenderer Software;
	TestFrameBuffer *Screen = nullptr;
};

// The binary angle of a column offset t (in focal tangents) from the centre,
// computed the long way: a turn less atan(t), in 2^32 units.
uint32_t SceneMainColumnAngle(double t)
{
	const double turns = (2 * M_PI - std::atan(t)) / (2 * M_PI);
	return uint32_t(uint64_t(int64_t(turns * 4294967296.0)));
}

std::vector<std::string> SceneMainCalls()
{
	std::vector<std::string> calls;
	for (const FString &call : CallTrace.Calls)
		calls.push_back(call.GetChars());
	return calls;
}

int64_t SceneMainAngleDistance(uint32_t a, uint32_t b)
{
	return std::abs(int64_t(int32_t(a - b)));
}

} // namespace

TEST_F(SceneMainTest, TheWindowSetsTheProjectionForEachShapeOfScreen)
{
	// Expected values worked out by hand from the screen's aspect: 4:3 is
	// not stretched, 16:9 is 36/48 as wide, 5:4 48/45 as tall; the view of
	// a canvas is square.
	struct Case
	{
		const char *name;
		int width, height, blocks;
		int viewwidth, viewheight;
		double centerx, centery, yaspect, invz, pspritex, focalx, focaly, walllimit, floorlimit;
		const char *viewsize;
	};
	const Case cases[] = {
		{"4:3", 640, 480, 12, 640, 480, 320, 240, 1.2, 384, 2, 320, 384, 32767 / 160., 32767 / 120. * 384 / 160,
		    "640 x 480"},
		{"16:9", 1280, 720, 12, 1280, 720, 640, 360, 1.2, 768, 3, 480, 576, 32767 / 160., 32767 / 180. * 576 / 160,
		    "1280 x 720"},
		{"5:4", 1280, 1024, 12, 1280, 1024, 640, 512, 1.2, 768, 4, 640, 768, 32767 / 150., 32767 / 256. * 768 / 160,
		    "1280 x 1024"},
		{"reduced 4:3", 640, 480, 8, 512, 384, 256, 192, 1.2, 307.2, 1.6, 256, 307.2, 32767 / 160.,
		    32767 / 96. * 307.2 / 160, "512 x 384"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		SetUpWindow(c.width, c.height, c.blocks);
		ASSERT_EQ(viewwidth, c.viewwidth);
		ASSERT_EQ(viewheight, c.viewheight);
		EXPECT_EQ(CenterX, c.centerx);
		EXPECT_EQ(CenterY, c.centery);
		EXPECT_EQ(swrenderer::fuzzviewheight, c.viewheight - 2);
		EXPECT_DOUBLE_EQ(BaseYaspectMul, 1.2);
		EXPECT_DOUBLE_EQ(YaspectMul, c.yaspect);
		EXPECT_DOUBLE_EQ(IYaspectMul, 1 / c.yaspect);
		EXPECT_DOUBLE_EQ(InvZtoScale, c.invz);
		EXPECT_DOUBLE_EQ(WallTMapScale2, 1 / c.yaspect / c.centerx);
		EXPECT_DOUBLE_EQ(pspritexscale, c.pspritex);
		EXPECT_DOUBLE_EQ(pspriteyscale, c.pspritex * c.yaspect);
		EXPECT_DOUBLE_EQ(pspritexiscale, 1 / c.pspritex);
		EXPECT_NEAR(FocalLengthX, c.focalx, 1e-9);
		EXPECT_NEAR(FocalLengthY, c.focaly, 1e-9);
		EXPECT_NEAR(WallVisibilityLimit, c.walllimit, 1e-9);
		EXPECT_NEAR(FloorVisibilityLimit, c.floorlimit, 1e-9);
		EXPECT_STREQ(r_viewsize.GetGenericRep(CVT_String).AsText, c.viewsize);
		for (int x : {0, c.viewwidth - 1})
			EXPECT_EQ(screenheightarray[x], c.viewheight) << x;
	}
}

TEST_F(SceneMainTest, ACanvasRenderKeepsTheViewSizeSettingAndUsesItsOwnRatio)
{
	SetUpWindow(640, 480, 12);
	const std::string shown = r_viewsize.GetGenericRep(CVT_String).AsText;
	screenheightarray[64] = 1234;
	bRenderingToCanvas = true;
	viewwidth = 64;
	R_SetWindow(12, 64, 64, 64, true);
	EXPECT_EQ(r_viewsize.GetGenericRep(CVT_String).AsText, shown);
	// A square canvas is taller than wide: 200 / (800 / 3) x 48 = 36, so
	// its virtual height is 64 x 36 / 48 = 48.
	EXPECT_EQ(CenterX, 32);
	EXPECT_DOUBLE_EQ(YaspectMul, 320. * 48 / (200. * 64));
	EXPECT_DOUBLE_EQ(InvZtoScale, 1.2 * 32);
	EXPECT_EQ(screenheightarray[63], 64);
	// Only the view's columns are filled.
	EXPECT_EQ(screenheightarray[64], 1234);
}

TEST_F(SceneMainTest, ColumnAnglesFollowTheArcTangentAndAreSymmetric)
{
	SetUpWindow(320, 200, 12);
	ASSERT_EQ(viewwidth, 320);
	ASSERT_EQ(centerx, 160);
	EXPECT_EQ(viewingrangerecip, 65536);
	EXPECT_DOUBLE_EQ(FocalLengthX, 160 / FocalTangent);
	EXPECT_DOUBLE_EQ(FocalLengthY, FocalLengthX * YaspectMul);

	// The centre column looks straight ahead; a full turn is 2^32, which
	// the 32 bits keep as 0.
	EXPECT_EQ(xtoviewangle[160], 0u);
	EXPECT_EQ(xtoviewangle[159], 0u);
	EXPECT_LE(SceneMainAngleDistance(xtoviewangle[320], SceneMainColumnAngle(FocalTangent)), 2);
	EXPECT_LE(SceneMainAngleDistance(xtoviewangle[200], SceneMainColumnAngle(40 * FocalTangent / 160)), 2);
	EXPECT_EQ(xtoviewangle[0], 0u - xtoviewangle[319]);
	for (int i = 0; i < 160; i++)
		ASSERT_EQ(xtoviewangle[i], 0u - xtoviewangle[319 - i]) << i;
	// Turning left across the screen: the angles rise as binary angles from
	// the right edge to the left one.
	// Columns 159 and 160 mirror each other about the centre line and both
	// look straight ahead.
	for (int i = 1; i < 320; i++)
	{
		if (i != 160)
		{
			ASSERT_GT(int32_t(xtoviewangle[i - 1] - xtoviewangle[i]), 0) << i;
		}
	}

	FieldOfView = DAngle(60.);
	R_InitTextureMapping();
	EXPECT_EQ(viewingrangerecip, int(std::nearbyint(65536 / std::tan(M_PI / 6))));
}

TEST_F(SceneMainTest, VisibilityIsStoredAndClampedAndWaitsForTheWindow)
{
	const double tangent = FocalTangent;
	FocalTangent = 0;
	const double wall = r_WallVisibility;
	R_SetVisibility(300);
	EXPECT_DOUBLE_EQ(R_GetVisibility(), 204.7);
	EXPECT_EQ(r_WallVisibility, wall);
	R_SetVisibility(-500);
	EXPECT_DOUBLE_EQ(R_GetVisibility(), -204.7);
	FocalTangent = tangent;

	SetUpWindow(640, 480, 12);
	R_SetVisibility(8);
	EXPECT_EQ(r_BaseVisibility, 8);
	// AspectBaseHeight(4:3) is 200 x 3 = 600.
	const double wallfactor = 600. * 640 * 384 / (640. * 480 * 3) * 1;
	EXPECT_DOUBLE_EQ(r_WallVisibility, wallfactor * 8);
	EXPECT_DOUBLE_EQ(r_SpriteVisibility, r_WallVisibility);
	EXPECT_DOUBLE_EQ(r_FloorVisibility, 160. * 8 / 384);
	EXPECT_FLOAT_EQ(r_TiltVisibility, float(8 * 5120. / 640));

	// The wall limit (204.8) holds a visibility of 204.7 back on neither
	// side; the floor's (655) neither. A smaller window lowers the limits.
	struct Case
	{
		double set, wall, floor;
	};
	SetUpWindow(640, 480, 12);
	WallVisibilityLimit = 100;
	FloorVisibilityLimit = 50;
	const Case cases[] = {{150, 100, 50}, {-150, -100, -50}, {80, 80, 50}, {-30, -30, -30}, {0, 0, 0}};
	for (const Case &c : cases)
	{
		R_SetVisibility(c.set);
		EXPECT_DOUBLE_EQ(r_WallVisibility, wallfactor * c.wall) << c.set;
		EXPECT_DOUBLE_EQ(r_FloorVisibility, 160. * c.floor / 384) << c.set;
		EXPECT_EQ(r_BaseVisibility, c.set);
	}
}

TEST_F(SceneMainTest, TheVisibilityCommandPrintsSetsAndRefusesInNetGames)
{
	SetUpWindow(640, 480, 12);
	netgame = false;
	{
		FPrintCapture capture;
		C_DoCommand("r_visibility 300");
		C_DoCommand("r_visibility");
		EXPECT_EQ(capture.Text(), "Visibility is 204.7\n");
	}
	C_DoCommand("r_visibility 12.5");
	EXPECT_EQ(R_GetVisibility(), 12.5);
	netgame = true;
	{
		FPrintCapture capture;
		C_DoCommand("r_visibility 20");
		EXPECT_EQ(capture.Text(), "Visibility cannot be changed in net games.\n");
	}
	EXPECT_EQ(R_GetVisibility(), 12.5);
}

TEST_F(SceneMainTest, TheFixedColormapFollowsThePlayersPowers)
{
	// At least two special colormaps: 0 the inverse map, 1 another.
	const unsigned savedcount = SpecialColormaps.Size();
	while (SpecialColormaps.Size() < 2)
		SpecialColormaps.Push(FSpecialColormap{});
	static uint8_t fullbright[256 * 32];
	uint8_t *savedfull = FullNormalLight.LightMaps;
	FullNormalLight.LightMaps = fullbright;
	const bool savedignore = r_fullbrightignoresectorcolor;

	EnsureActorClasses();
	APlayerPawn *pawn = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
	player_t &player = players[1];
	const struct
	{
		APlayerPawn *mo;
		int16_t fixedcolormap, fixedlightlevel;
	} savedplayer = {player.mo, player.fixedcolormap, player.fixedlightlevel};
	player.mo = pawn;
	Screen = SceneDriverMakeScreen(320, 200);
	RenderTarget = screen;

	struct Case
	{
		const char *name;
		int special, light;
		bool ignore, cameraIsMo;
		int extra;
		// What is expected: 0 none, 1 special 1, 2 full-light, 3 inverse.
		int colormap;
		int lightlev, extraAfter;
		bool real;
	};
	const int minint = std::numeric_limits<int>::min();
	const Case cases[] = {
		{"special colormap", 1, -1, true, true, 0, 1, -1, 0, true},
		{"special colormap past the list", 7, -1, true, true, 0, 0, -1, 0, false},
		{"fixed light, full light ignores the sector", -1, 31, true, true, 0, 2, 31 * 256, 0, false},
		{"fixed light with the sector's colour", -1, 5, false, true, 0, 0, 5 * 256, 0, false},
		{"fixed light out of range", -1, 32, true, true, 0, 0, -1, 0, false},
		{"another camera", 1, 3, true, false, 0, 0, -1, 0, false},
		{"inverse by extra light", -1, -1, true, true, minint, 3, -1, 0, false},
		{"extra light kept under a special colormap", 1, -1, true, true, minint, 1, -1, minint, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		player.fixedcolormap = int16_t(c.special);
		player.fixedlightlevel = int16_t(c.light);
		r_fullbrightignoresectorcolor = c.ignore;
		camera = c.cameraIsMo ? player.mo : nullptr;
		extralight = c.extra;
		R_SetupColormap(&player);
		const uint8_t *expected[] = {nullptr, SpecialColormaps[1].Colormap, fullbright, SpecialColormaps[0].Colormap};
		EXPECT_EQ(fixedcolormap, expected[c.colormap]);
		EXPECT_EQ(fixedlightlev, c.lightlev);
		EXPECT_EQ(extralight, c.extraAfter);
		EXPECT_EQ(realfixedcolormap, c.real ? &SpecialColormaps[1] : nullptr);
	}
	// A screen drawing 2D itself takes the special colormap from the base
	// tables when the shader setting is on and the view goes to the screen;
	// the software screen never does.
	TArray<uint8_t> savedreal = realcolormaps;
	realcolormaps.Resize(256 * 32);
	player.fixedcolormap = 1;
	camera = player.mo;
	extralight = 0;
	struct HardwareCase
	{
		bool hardware, shader, toScreen, base;
	};
	for (const HardwareCase &h : {HardwareCase{true, true, true, true}, HardwareCase{true, false, true, false},
	         HardwareCase{true, true, false, false}, HardwareCase{false, true, true, false}})
	{
		Screen->Hardware2D = h.hardware;
		r_shadercolormaps = h.shader;
		RenderTarget = h.toScreen ? static_cast<DCanvas *>(screen) : nullptr;
		R_SetupColormap(&player);
		EXPECT_EQ(fixedcolormap, h.base ? realcolormaps.Data() : SpecialColormaps[1].Colormap)
		    << h.hardware << h.shader << h.toScreen;
		EXPECT_EQ(realfixedcolormap, &SpecialColormaps[1]);
	}
	Screen->Hardware2D = false;
	realcolormaps = savedreal;
	// No player: nothing fixed.
	extralight = 0;
	R_SetupColormap(nullptr);
	EXPECT_EQ(fixedcolormap, nullptr);

	player.mo = savedplayer.mo;
	player.fixedcolormap = savedplayer.fixedcolormap;
	player.fixedlightlevel = savedplayer.fixedlightlevel;
	r_fullbrightignoresectorcolor = savedignore;
	FullNormalLight.LightMaps = savedfull;
	SpecialColormaps.Resize(savedcount);
	camera = nullptr;
	pawn->Destroy();
}

TEST_F(SceneMainTest, LookingUpAndDownMovesTheHorizonRow)
{
	SetUpWindow(640, 480, 12);
	// Only whether there is a camera counts.
	static double eye[4];
	camera = reinterpret_cast<AActor *>(eye);
	ViewPitch = DAngle(0.);
	R_SetupFreelook();
	EXPECT_EQ(CenterY, 240);
	EXPECT_EQ(centery, 240);
	EXPECT_DOUBLE_EQ(globaluclip, -240 / InvZtoScale);
	EXPECT_DOUBLE_EQ(globaldclip, 240 / InvZtoScale);
	EXPECT_FLOAT_EQ(yslope[0], float(FocalLengthY / 239.5));
	EXPECT_FLOAT_EQ(yslope[239], float(FocalLengthY / 0.5));
	EXPECT_FLOAT_EQ(yslope[240], float(FocalLengthY / 0.5));
	EXPECT_FLOAT_EQ(yslope[479], float(FocalLengthY / 239.5));

	// Looking fully down moves the horizon up by FocalLengthY x tan(56),
	// here above the top of the view: every row is below it.
	ViewPitch = DAngle(56.);
	R_SetupFreelook();
	const double down = 240 - FocalLengthY * std::tan(56 * M_PI / 180);
	EXPECT_DOUBLE_EQ(CenterY, down);
	EXPECT_EQ(centery, int(std::nearbyint(down)));
	EXPECT_LT(centery, 0);
	EXPECT_DOUBLE_EQ(globaluclip, -down / InvZtoScale);
	EXPECT_DOUBLE_EQ(globaldclip, (480 - down) / InvZtoScale);
	EXPECT_FLOAT_EQ(yslope[0], float(FocalLengthY / (0 - down + 0.5)));
	EXPECT_FLOAT_EQ(yslope[479], float(FocalLengthY / (479 - down + 0.5)));

	// A little up: the horizon row moves down, between two rows.
	ViewPitch = DAngle(-10.);
	R_SetupFreelook();
	const double up = 240 + FocalLengthY * std::tan(10 * M_PI / 180);
	EXPECT_DOUBLE_EQ(CenterY, up);
	const int row = centery;
	EXPECT_EQ(row, int(std::nearbyint(up)));
	EXPECT_FLOAT_EQ(yslope[row - 1], float(FocalLengthY / (up - (row - 1) - 0.5)));
	EXPECT_FLOAT_EQ(yslope[row], float(FocalLengthY / (row - up + 0.5)));

	// Without a camera the view does not tilt.
	camera = nullptr;
	R_SetupFreelook();
	EXPECT_EQ(CenterY, 240);
}

TEST_F(SceneMainTest, TheBufferSetUpPointsTheDrawersAtTheViewWindow)
{
	using namespace swrenderer::drawerargs;
	DSimpleCanvas *canvas = new DSimpleCanvas(96, 40);
	canvas->Lock(true);
	RenderTarget = canvas;
	viewwindowx = 5;
	viewwindowy = 3;
	dc_pitch = -1;
	R_SetupBuffer();
	const int pitch = canvas->GetPitch();
	EXPECT_EQ(dc_pitch, pitch);
	EXPECT_EQ(dc_destorg, canvas->GetBuffer() + 3 * pitch + 5);
	EXPECT_EQ(swrenderer::ylookup[0], 0);
	EXPECT_EQ(swrenderer::ylookup[39], 39 * pitch);
	// The fuzz table was rebuilt for the pitch: its offsets are rows.
	bool moves = false;
	for (int offset : swrenderer::fuzzoffset)
	{
		EXPECT_EQ(std::abs(offset) % pitch, 0);
		moves = moves || offset != 0;
	}
	EXPECT_TRUE(moves);

	// An unlocked target of the same pitch leaves the drawers alone.
	canvas->Unlock();
	uint8_t marker = 0;
	dc_destorg = &marker;
	swrenderer::ylookup[1] = -7;
	R_SetupBuffer();
	EXPECT_EQ(dc_destorg, &marker);
	EXPECT_EQ(swrenderer::ylookup[1], -7);
	// A new pitch always goes through, even without pixels.
	dc_pitch = pitch + 1;
	R_SetupBuffer();
	EXPECT_EQ(dc_pitch, pitch);
	EXPECT_EQ(dc_destorg, nullptr);
	EXPECT_EQ(swrenderer::ylookup[1], pitch);
	canvas->Destroy();
}

TEST_F(SceneMainTest, StartUpFillsTheTablesAndSelectsTheNormalDrawers)
{
	using namespace swrenderer;
	zeroarray[17] = 5;
	colfunc = basecolfunc = fuzzcolfunc = transcolfunc = spanfunc = hcolfunc_pre = nullptr;
	hcolfunc_post1 = nullptr;
	hcolfunc_post4 = nullptr;
	CallTrace.Start();
	R_InitRenderer();
	EXPECT_EQ(zeroarray[17], 0);
	EXPECT_EQ(colfunc, &R_DrawColumn);
	EXPECT_EQ(basecolfunc, &R_DrawColumn);
	EXPECT_EQ(fuzzcolfunc, &R_DrawFuzzColumn);
	EXPECT_EQ(transcolfunc, &R_DrawTranslatedColumn);
	EXPECT_EQ(spanfunc, &R_DrawSpan);
	EXPECT_EQ(hcolfunc_pre, &R_DrawColumnHoriz);
	EXPECT_EQ(hcolfunc_post1, &rt_map1col);
	EXPECT_EQ(hcolfunc_post4, &rt_map4cols);
	ASSERT_EQ(CallTrace.Calls.Size(), 1u);
	EXPECT_STREQ(CallTrace.Calls[0].GetChars(), "R_InitPlanes");
}

TEST_F(SceneMainTest, ShutDownFreesThePoolsAndTheirPointers)
{
	// The pools an earlier frame grew are replaced, not dropped.
	free(openings);
	free(drawsegs);
	openings = static_cast<int16_t *>(malloc(64));
	drawsegs = static_cast<drawseg_t *>(malloc(sizeof(drawseg_t)));
	maxopenings = 32;
	lastopening = 4;
	MaxDrawSegs = 1;
	ds_p = firstdrawseg = drawsegs;
	CallTrace.Start();
	R_ShutdownRenderer();
	EXPECT_EQ(SceneMainCalls(), (std::vector<std::string>{"R_DeinitSprites", "R_DeinitPlanes"}));
	CallTrace.Stop();
	EXPECT_EQ(openings, nullptr);
	EXPECT_EQ(drawsegs, nullptr);
	// Nothing points into them any more: the next frame grows them anew.
	EXPECT_EQ(maxopenings, 0u);
	EXPECT_EQ(lastopening, 0u);
	EXPECT_EQ(MaxDrawSegs, 0u);
	EXPECT_EQ(ds_p, nullptr);
	EXPECT_EQ(firstdrawseg, nullptr);
	// Nothing to free: nothing happens.
	R_ShutdownRenderer();
	EXPECT_EQ(openings, nullptr);
}

TEST_F(SceneMainTest, TheSettingsHaveTheirDefaultsAndFlags)
{
	struct Case
	{
		FBaseCVar *var;
		const char *name;
		ECVarType type;
		const char *value;
		uint32_t flags;
	};
	const Case cases[] = {
		{&r_viewsize, "r_viewsize", CVT_String, nullptr, CVF_NOSET},
		{&r_shadercolormaps, "r_shadercolormaps", CVT_Bool, "true", CVF_ARCHIVE},
		{&r_columnmethod, "r_columnmethod", CVT_Int, "1", CVF_ARCHIVE | CVF_GLOBAL},
		{&r_portal_recursions, "r_portal_recursions", CVT_Int, "4", CVF_ARCHIVE},
		{&r_highlight_portals, "r_highlight_portals", CVT_Bool, "false", CVF_ARCHIVE},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(FindCVar(c.name, nullptr), c.var);
		EXPECT_EQ(c.var->GetRealType(), c.type);
		if (c.value != nullptr)
		{
			EXPECT_STREQ(c.var->GetGenericRepDefault(CVT_String).AsText, c.value);
		}
		EXPECT_EQ(c.var->GetFlags() & (CVF_ARCHIVE | CVF_NOSET | CVF_GLOBAL), c.flags);
	}
}

TEST_F(SceneMainTest, TheColumnMethodFallsBackToOneAndAsksForANewWindow)
{
	FBaseCVar::EnableCallbacks();
	setsizeneeded = false;
	r_columnmethod = 5;
	EXPECT_EQ(*r_columnmethod, 1);
	EXPECT_TRUE(setsizeneeded);
	setsizeneeded = false;
	r_columnmethod = 0;
	EXPECT_EQ(*r_columnmethod, 0);
	EXPECT_TRUE(setsizeneeded);
	r_columnmethod = 1;
}

TEST_F(SceneMainTest, TheStatisticsPagesShowTheFrameTimes)
{
	const double saved[] = {FrameCycles, WallCycles, PlaneCycles, MaskedCycles};
	FrameCycles = 0.0125;
	WallCycles = 0.003;
	PlaneCycles = 0.0021;
	MaskedCycles = 0.1;
	FStat *fps = FStat::FindStat("fps");
	ASSERT_NE(fps, nullptr);
	EXPECT_STREQ(fps->GetStats().GetChars(), "frame=12.5 ms  walls=03.0 ms  planes=02.1 ms  masked=100.0 ms");

	FStat *accumulated = FStat::FindStat("fps_accumulated");
	ASSERT_NE(accumulated, nullptr);
	const FString first = accumulated->GetStats();
	const std::string text = first.GetChars();
	EXPECT_NE(text.find("  "), std::string::npos);
	EXPECT_EQ(text.substr(text.rfind("ms  ") + 4).back(), 's');
	// Each showing adds one count, and the averages follow the sums.
	int count = 0;
	ASSERT_EQ(std::sscanf(text.substr(text.rfind("ms  ") + 4).c_str(), "%d counts", &count), 1);
	FrameCycles = 0;
	const std::string second = accumulated->GetStats().GetChars();
	int count2 = 0;
	ASSERT_EQ(std::sscanf(second.substr(second.rfind("ms  ") + 4).c_str(), "%d counts", &count2), 1);
	EXPECT_EQ(count2, count + 1);

	FStat *wallcycles = FStat::FindStat("wallcycles");
	ASSERT_NE(wallcycles, nullptr);
	C_DoCommand("clearwallcycles");
	WallCycles = 0;
	EXPECT_STREQ(wallcycles->GetStats().GetChars(), "inf");
	WallCycles = 0.5;
	EXPECT_STREQ(wallcycles->GetStats().GetChars(), "0.5");
	WallCycles = 0.25;
	EXPECT_STREQ(wallcycles->GetStats().GetChars(), "0.25");
	// The smallest stays; 0 is not a time.
	WallCycles = 0.75;
	EXPECT_STREQ(wallcycles->GetStats().GetChars(), "0.25");
	WallCycles = 0;
	EXPECT_STREQ(wallcycles->GetStats().GetChars(), "0.25");
	C_DoCommand("clearwallcycles");
	WallCycles = 0.75;
	EXPECT_STREQ(wallcycles->GetStats().GetChars(), "0.75");

	FrameCycles = saved[0];
	WallCycles = saved[1];
	PlaneCycles = saved[2];
	MaskedCycles = saved[3];
}

TEST_F(SceneMainTest, TheClockCountsSecondsOfTheMonotonicClock)
{
	timespec before;
	clock_gettime(CLOCK_MONOTONIC, &before);
	const double now = R_ClockSeconds();
	timespec after;
	clock_gettime(CLOCK_MONOTONIC, &after);
	EXPECT_GE(now, double(before.tv_sec) + before.tv_nsec * 1e-9);
	EXPECT_LE(now, double(after.tv_sec) + after.tv_nsec * 1e-9);
}
