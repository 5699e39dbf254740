// The software renderer object: its operations and their base defaults, a
// frame and its order, camera textures, the savegame picture, precaching,
// mode changes and the recovery after an error.

#include <cmath>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "actors/info.h"
#include "actors/sprites.h"
#include "actors/states.h"
#include "core/files.h"
#include "core/i_error.h"
#include "platform/m_png.h"
#include "player/d_player.h"
#include "support/texture_builder.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_segs.h"
#include "textures/r_sprites.h"
#include "swrenderer/scene/r_voxel.h"
#include "swrenderer/scene/viewimports.h"
#include "swrenderer/view/r_canvastexture.h"
#include "swrenderer/view/r_interpolate.h"
#include "textures/canvastexture.h"
#include "video/v_colormaps.h"

#include "playstate_digest.h"
#include "scene_driver_testing.h"

// Declared here so the interpolation test can turn frame capping off and place a frame between two
// tics.
EXTERN_CVAR(Bool, cl_capfps)

namespace
{

// A renderer that keeps every base default: only the pure operations are
// given bodies.
class SwRendererBaseOnly : public FRenderer
{
public:
	bool UsesColormap() override { return false; }
	void Precache(uint8_t *, TMap<PClassActor *, bool> &) override {}
	void RenderView(player_t *) override {}
	void WriteSavePic(player_t *, FileWriter *, int, int) override {}
	int GetMaxViewPitch(bool) override { return 0; }
	void ClearBuffer(int) override {}
	void Init() override {}
	void RenderTextureView(FCanvasTexture *, AActor *, int) override {}
	// With no height-transfer handling, the sector given is handed back unchanged and the light
	// outputs are left untouched.
	sector_t *FakeFlat(sector_t *sec, sector_t *, int *, int *, bool) override { return sec; }
};

// Copies the trace into a std::vector so that gtest can compare it with a literal list and print
// both on failure.
std::vector<std::string> SwRendererCalls()
{
	std::vector<std::string> calls;
	for (const FString &call : CallTrace.Calls)
		calls.push_back(call.GetChars());
	return calls;
}

// The drawer pass's begin and end, noted in the trace around the real ones.
void SwRendererNoteDrawerPasses()
{
	// The previous hooks are kept in statics because the lambdas below capture nothing, which lets
	// them convert to plain function pointers. Calling this again wraps the current hooks, so each
	// pass would then be noted once per call.
	static void (*begin)() = nullptr;
	static void (*end)() = nullptr;
	// The hooks are read before they are replaced, so the real begin and end still run and the
	// queue's pass depth stays balanced.
	begin = ViewImports.Scene.BeginDrawerCommands;
	end = ViewImports.Scene.EndDrawerCommands;
	ViewImports.Scene.BeginDrawerCommands = [] {
		CallTrace.Note("R_BeginDrawerCommands");
		begin();
	};
	ViewImports.Scene.EndDrawerCommands = [] {
		CallTrace.Note("R_EndDrawerCommands");
		end();
	};
}

} // namespace

TEST(SwRendererSlots, TheBaseDefaultsDoNothingAndTheSoftwareRendererKeepsSeven)
{
	SwRendererBaseOnly base;
	FRenderer &renderer = base;
	// The remaining base defaults are called with arbitrary arguments; none of them may record a
	// call or change setblocks.
	EXPECT_FALSE(renderer.RequireGLNodes());
	const int savedblocks = setblocks;
	CallTrace.Start();
	renderer.RemapVoxels();
	renderer.StateChanged(nullptr);
	renderer.OnModeSet();
	renderer.ErrorCleanup();
	renderer.SetWindow(10, 320, 200, 168, 1.6f);
	renderer.SetupFrame(nullptr);
	renderer.CopyStackedViewParameters();
	renderer.SetFogParams(1, SceneDriverColor(0, 1, 2), 3, 4);
	renderer.PreprocessLevel();
	renderer.CleanLevelData();
	EXPECT_EQ(CallTrace.Calls.Size(), 0u);
	// This is the one base default that notes itself in the trace.
	renderer.DrawRemainingPlayerSprites();
	EXPECT_EQ(SwRendererCalls(), std::vector<std::string>{"DrawRemainingPlayerSprites"});
	CallTrace.Stop();
	EXPECT_EQ(setblocks, savedblocks);

	// A member pointer's class is the class that declares the operation.
	static_assert(std::is_same_v<decltype(&FSoftwareRenderer::StateChanged), void (FRenderer::*)(AActor *)>);
	static_assert(std::is_same_v<decltype(&FSoftwareRenderer::StartSerialize), void (FRenderer::*)(FSerializer &)>);
	static_assert(std::is_same_v<decltype(&FSoftwareRenderer::EndSerialize), void (FRenderer::*)(FSerializer &)>);
	static_assert(std::is_same_v<decltype(&FSoftwareRenderer::SetFogParams),
	    void (FRenderer::*)(int, PalEntry, int, int)>);
	static_assert(std::is_same_v<decltype(&FSoftwareRenderer::PreprocessLevel), void (FRenderer::*)()>);
	static_assert(std::is_same_v<decltype(&FSoftwareRenderer::CleanLevelData), void (FRenderer::*)()>);
	static_assert(std::is_same_v<decltype(&FSoftwareRenderer::RequireGLNodes), bool (FRenderer::*)()>);
	// From here on the member pointers are of FSoftwareRenderer, so these three are declared
	// there. The seven above keep FRenderer's own bodies.
	static_assert(std::is_same_v<decltype(&FSoftwareRenderer::RenderView), void (FSoftwareRenderer::*)(player_t *)>);
	static_assert(std::is_same_v<decltype(&FSoftwareRenderer::OnModeSet), void (FSoftwareRenderer::*)()>);
	static_assert(std::is_same_v<decltype(&FSoftwareRenderer::RemapVoxels), void (FSoftwareRenderer::*)()>);
}

TEST(SwRendererSlots, AnswersTheColormapAndPitchQuestionsAndClearsTheGlobalWhenDeleted)
{
	// The global is restored at the end so that later tests see the renderer they had.
	FRenderer *saved = Renderer;
	auto *software = new FSoftwareRenderer;
	Renderer = software;
	EXPECT_TRUE(software->UsesColormap());
	EXPECT_EQ(software->GetMaxViewPitch(false), 32);
	EXPECT_EQ(software->GetMaxViewPitch(true), 56);
	// Deleting the renderer that the global points to sets the global to null.
	delete software;
	EXPECT_EQ(Renderer, nullptr);
	// Another renderer in the global is left alone.
	SwRendererBaseOnly other;
	Renderer = &other;
	{
		// A software renderer that is not in the global leaves it alone when destroyed.
		FSoftwareRenderer temporary;
	}
	EXPECT_EQ(Renderer, &other);
	Renderer = saved;
}

TEST(SwRendererSlots, RemapsEveryVoxelModel)
{
	// Two models without levels: remapping one only drops its palette.
	FVoxel models[2];
	for (FVoxel &model : models)
	{
		model.Palette = std::make_unique<uint8_t[]>(768);
		// Voxels holds pointers to these stack objects, so the list is cleared before they go out
		// of scope.
		Voxels.Push(&model);
	}
	FSoftwareRenderer software;
	software.RemapVoxels();
	EXPECT_EQ(models[0].Palette, nullptr);
	EXPECT_EQ(models[1].Palette, nullptr);
	Voxels.Clear();
}

class SwRendererTest : public testing::Test
{
protected:
	void SetUp() override { State = std::make_unique<SceneDriverState>(); }
	void TearDown() override
	{
		// The global is cleared before the state goes, so that it never points at this fixture's
		// Software member once the fixture is destroyed.
		Renderer = nullptr;
		State.reset();
	}

	std::unique_ptr<SceneDriverState> State;
	FSoftwareRenderer Software;
};

TEST_F(SwRendererTest, ClearBufferFillsEveryByteOfTheTarget)
{
	DSimpleCanvas *canvas = new DSimpleCanvas(10, 6);
	canvas->Lock(true);
	RenderTarget = canvas;
	Software.ClearBuffer(0x5a);
	// The pitch can exceed the width of 10, so all pitch * 6 bytes are checked, the padding of
	// each row included.
	const int pitch = canvas->GetPitch();
	for (int i = 0; i < pitch * 6; i++)
		ASSERT_EQ(canvas->GetBuffer()[i], 0x5a) << i;
	canvas->Destroy();
}

TEST_F(SwRendererTest, TheForwardingOperationsReachTheSceneCode)
{
	TestFrameBuffer *buffer = SceneDriverMakeScreen(640, 480);
	Renderer = &Software;
	RenderTarget = screen;
	// With a 640 by 480 screen, CenterX is half the width: 640 / 2 = 320.
	setblocks = 12;
	FieldOfView = DAngle(90.);
	R_ExecuteSetViewSize();
	// The window through SetWindow.
	EXPECT_EQ(CenterX, 320);
	EXPECT_DOUBLE_EQ(FocalLengthY, 384);

	// The frame's colormap, then the horizon. Only the pawn's address is
	// compared with the camera.
	EnsureActorClasses();
	APlayerPawn *eye = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
	player_t &player = players[1];
	const struct
	{
		APlayerPawn *mo;
		int16_t fixedcolormap, fixedlightlevel;
	} savedplayer = {player.mo, player.fixedcolormap, player.fixedlightlevel};
	player.mo = eye;
	camera = eye;
	// With no fixed colormap and light level 4, the frame's fixed light becomes 4 * 256 = 1024.
	player.fixedcolormap = -1;
	player.fixedlightlevel = 4;
	// A pitch of -20 degrees moves the horizon down: 240 + 384 * tan(20°) ≈ 240 + 139.8 = 379.8.
	ViewPitch = DAngle(-20.);
	Software.SetupFrame(&player);
	EXPECT_EQ(fixedlightlev, 4 * 256);
	EXPECT_DOUBLE_EQ(CenterY, 240 + FocalLengthY * std::tan(20 * M_PI / 180));
	// The player's fields and the camera are put back so that the other tests see players[1] as
	// they left it.
	player.mo = savedplayer.mo;
	player.fixedcolormap = savedplayer.fixedcolormap;
	player.fixedlightlevel = savedplayer.fixedlightlevel;
	camera = nullptr;
	eye->Destroy();

	ViewPos = DVector3(1, 2, 3);
	ViewAngle = DAngle(45.);
	extralight = 2;
	R_SetVisibility(9);
	// The current view position, angle, extra light and visibility are copied into the stacked_
	// globals, as the four checks show.
	Software.CopyStackedViewParameters();
	EXPECT_EQ(stacked_viewpos, DVector3(1, 2, 3));
	EXPECT_EQ(stacked_angle.Degrees, 45.);
	EXPECT_EQ(stacked_extralight, 2);
	EXPECT_EQ(stacked_visibility, 9);

	// A sector without a height-transfer sector is seen as it is, with its
	// own lights.
	sector_t sec;
	sec.lightlevel = 144;
	int floorlight = 0, ceilinglight = 0;
	CallTrace.Start();
	// With a null height-transfer sector the same pointer comes back and both lights come from the
	// sector's lightlevel, 144.
	EXPECT_EQ(Software.FakeFlat(&sec, nullptr, &floorlight, &ceilinglight, true), &sec);
	EXPECT_EQ(floorlight, 144);
	EXPECT_EQ(ceilinglight, 144);
	// These two forward to scene functions that are named in the trace.
	Software.DrawRemainingPlayerSprites();
	Software.Init();
	EXPECT_EQ(SwRendererCalls(), (std::vector<std::string>{"R_DrawRemainingPlayerSprites", "R_InitPlanes"}));
	CallTrace.Stop();
	SceneDriverFreeCanvas(buffer);
}

TEST_F(SwRendererTest, AModeChangeFreesThePlanesAndPointsTheDrawersAtTheScreen)
{
	TestFrameBuffer *buffer = SceneDriverMakeScreen(200, 100);
	// The target, view window and pitch are cleared first, so the checks show that OnModeSet sets
	// them from the screen.
	RenderTarget = nullptr;
	viewwindowx = viewwindowy = 0;
	swrenderer::drawerargs::dc_pitch = 0;
	CallTrace.Start();
	Software.OnModeSet();
	EXPECT_EQ(SwRendererCalls(), std::vector<std::string>{"R_PlaneInitData"});
	CallTrace.Stop();
	EXPECT_EQ(RenderTarget, buffer);
	EXPECT_EQ(swrenderer::drawerargs::dc_pitch, buffer->GetPitch());
	buffer->Lock(true);
	EXPECT_EQ(swrenderer::drawerargs::dc_destorg, buffer->GetBuffer());
	buffer->Unlock();
	SceneDriverFreeCanvas(buffer);
}

TEST_F(SwRendererTest, ErrorCleanupUnwindsTheSkyboxLevelsAndEndsAtZero)
{
	struct Case
	{
		int depth;
		int leaves;
	};
	// A depth below zero (an unpaired leave) would never come back up by
	// leaving: it is set to 0 without a leave.
	const Case cases[] = {{0, 0}, {2, 2}, {-1, 0}, {-5, 0}};
	for (const Case &c : cases)
	{
		// Nonzero values, so the checks show that the cleanup zeroes them whatever the depth.
		fakeActive = 3;
		fake3D = 5;
		CurrentSkybox = c.depth;
		CallTrace.Start();
		Software.ErrorCleanup();
		std::vector<std::string> expected;
		// For a depth of 2 the expected trace is DeleteHeights, LeaveSkybox 1, DeleteHeights,
		// LeaveSkybox 0, then ResetClip and a final DeleteHeights.
		for (int i = c.leaves; i > 0; i--)
		{
			expected.push_back("R_3D_DeleteHeights");
			expected.push_back("R_3D_LeaveSkybox " + std::to_string(i - 1));
		}
		expected.push_back("R_3D_ResetClip");
		expected.push_back("R_3D_DeleteHeights");
		EXPECT_EQ(SwRendererCalls(), expected) << c.depth;
		CallTrace.Stop();
		EXPECT_EQ(CurrentSkybox, 0);
		EXPECT_EQ(fakeActive, 0);
		EXPECT_EQ(fake3D, 0);
	}
}

//==========================================================================
// Frames of the one-room level.
//==========================================================================

class SwRendererRoomTest : public SceneRoomFixture
{
};

TEST_F(SwRendererRoomTest, AFrameRunsItsStepsInOrderAndEndsItsDrawerPass)
{
	player_t &player = players[0];
	APlayerPawn *const savedmo = player.mo;
	AActor *const savedcamera = player.camera;
	// RenderView renders from the player's actor, so the room's camera stands in for it.
	player.mo = Camera;
	SwRendererNoteDrawerPasses();
	// The play-state digest is taken before the frame and compared after it: rendering must change
	// nothing in the play state.
	const uint64_t playstate = PlayStateOf();
	CallTrace.Start();
	Software.RenderView(&player);
	EXPECT_EQ(PlayStateOf(), playstate);
	// The node step depends on whether the room has BSP nodes: a root node or none.
	const std::vector<std::string> expected = {
		"R_BeginDrawerCommands", "R_3D_ResetClip", "R_ClearClipSegs 0 320", "R_ClearDrawSegs", "R_ClearPlanes 1",
		"R_ClearSprites", "NetUpdate", "P_FindParticleSubsectors", "PO_LinkToSubsectors",
		numnodes > 0 ? "R_RenderBSPNode root" : "R_RenderBSPNode none", "R_3D_ResetClip", "NetUpdate",
		"R_DrawPlanes", "R_DrawPortals", "NetUpdate", "R_DrawMasked", "NetUpdate", "R_EndDrawerCommands"};
	// The walk's own hand-overs (planes, things, walls) come between the
	// walk's start and the clip reset after it; the frame's steps are the
	// rest, in order.
	std::vector<std::string> steps, walk;
	// The R_RenderBSPNode call and the R_3D_ResetClip call go into the steps; only the calls
	// between them go into the walk.
	bool walking = false;
	for (const std::string &call : SwRendererCalls())
	{
		if (call.rfind("R_RenderBSPNode", 0) == 0)
			walking = true;
		else if (call == "R_3D_ResetClip")
			walking = false;
		else if (walking)
		{
			walk.push_back(call);
			continue;
		}
		steps.push_back(call);
	}
	EXPECT_EQ(steps, expected);
	ASSERT_FALSE(walk.empty());
	// The first hand-over of the walk is a plane lookup.
	EXPECT_EQ(walk.front().rfind("R_FindPlane", 0), 0u);
	// The room's walls were stored: their draw segments cover the view.
	std::vector<bool> walled(320, false);
	// Each draw segment covers columns x1 up to, but not including, x2.
	for (const drawseg_t *ds = drawsegs; ds < ds_p; ds++)
		std::fill(walled.begin() + ds->x1, walled.begin() + ds->x2, true);
	EXPECT_EQ(std::count(walled.begin(), walled.end(), true), 320);
	CallTrace.Stop();
	// Every drawer pass that was begun has been ended.
	EXPECT_EQ(DrawerCommandQueue::Instance()->PassDepth(), 0);
	EXPECT_EQ(camera, Camera);
	player.mo = savedmo;
	player.camera = savedcamera;
}

TEST_F(SwRendererRoomTest, ANullActorIsAnErrorThatLeavesNoDrawerPassOpen)
{
	player_t &player = players[0];
	APlayerPawn *savedmo = player.mo;
	player.mo = nullptr;
	// The depth is taken before the call, so that a pass opened before the error throws must be
	// closed again.
	const int depth = DrawerCommandQueue::Instance()->PassDepth();
	try
	{
		Software.RenderView(&player);
		FAIL() << "no error";
	}
	catch (CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "Tried to render from a NULL actor.");
	}
	EXPECT_EQ(DrawerCommandQueue::Instance()->PassDepth(), depth);
	player.mo = savedmo;
}

TEST_F(SwRendererRoomTest, TheCameraIsHiddenDuringTheWalkAndTheGeometryPutBackAfterTheFrame)
{
	sector_t &sec = level.sectors[0];
	// An interpolation on the floor height gives the frame geometry to move part way.
	sec.SetInterpolation(SLOT_FloorHeight, false);
	interpolator.UpdateInterpolations();
	struct Seen
	{
		bool hidden = false, applied = false;
	};
	// Statics, because the observer lambda may capture nothing.
	static Seen seen;
	seen = Seen();
	static AActor *watched;
	watched = Camera;
	// The frame falls inside a tic, so that the geometry is moved part way.
	cl_capfps = false;
	r_NoInterpolate = false;
	uint32_t ms = 7000000;
	I_SetMSTime(ms);
	const int tic = I_GetTime(false);
	// The clock is stepped one millisecond at a time until the tic changes, so ms is the first
	// millisecond of a new tic.
	do
	{
		I_SetMSTime(++ms);
	} while (I_GetTime(false) == tic);
	I_GetTime(true);
	// Five milliseconds into the tic, so the frame lies strictly between two tics and the geometry
	// is moved part way.
	I_SetMSTime(ms + 5);
	// The check afterwards expects exactly RF_XFLIP, so the frame must restore the flags it
	// changed and keep the others.
	Camera->renderflags = RF_XFLIP;
	CallTrace.Start();
	// The observer looks at the camera and the interpolator at the moment the walk starts.
	CallTrace.Observer = [](const char *call) {
		if (strncmp(call, "R_RenderBSPNode", 15) == 0)
		{
			seen.hidden = (watched->renderflags & RF_INVISIBLE) != 0;
			seen.applied = interpolator.Applied;
		}
	};
	R_RenderActorView(Camera);
	CallTrace.Observer = nullptr;
	CallTrace.Stop();
	EXPECT_TRUE(seen.hidden);
	EXPECT_TRUE(seen.applied);
	// After the frame the interpolated positions are undone.
	EXPECT_FALSE(interpolator.Applied);
	EXPECT_EQ(Camera->renderflags, uint32_t(RF_XFLIP));
	interpolator.ClearInterpolations();
}

TEST_F(SwRendererRoomTest, TheStepsOfARenderFollowTheSettings)
{
	using namespace swrenderer;
	struct Case
	{
		const char *name;
		bool drawflat, active, shader, dontmap;
	};
	const unsigned savedcolormaps = SpecialColormaps.Size();
	// A special colormap is pushed if there is none, so that index 0 exists for the player's
	// fixedcolormap of 0.
	if (SpecialColormaps.Size() == 0)
		SpecialColormaps.Push(FSpecialColormap{});
	player_t &player = players[1];
	player.mo = Camera;
	player.camera = nullptr;
	player.fixedcolormap = 0;
	Camera->player = &player;
	const Case cases[] = {
		{"normal", false, true, true, false},
		{"flat colours", true, true, true, true},
		{"view not active", false, false, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		r_drawflat = c.drawflat;
		viewactive = c.active;
		r_shadercolormaps = c.shader;
		// These are set to nonzero values each round, so the checks show that the frame resets
		// them.
		MirrorFlags = 1;
		WindowLeft = 7;
		WindowRight = 9;
		CurrentPortalUniq = 5;
		r_fakingunderwater = true;
		CallTrace.Start();
		R_RenderActorView(Camera, c.dontmap);
		const std::vector<std::string> calls = SwRendererCalls();
		CallTrace.Stop();
		// Flat colours swap each drawer for its fill or copy counterpart; otherwise the normal
		// drawers are chosen.
		EXPECT_EQ(colfunc, c.drawflat ? &R_FillColumn : basecolfunc);
		EXPECT_EQ(spanfunc, c.drawflat ? &R_FillSpan : &R_DrawSpan);
		EXPECT_EQ(hcolfunc_pre, c.drawflat ? &R_FillColumnHoriz : &R_DrawColumnHoriz);
		EXPECT_EQ(hcolfunc_post1, c.drawflat ? &rt_copy1col : &rt_map1col);
		EXPECT_EQ(hcolfunc_post4, c.drawflat ? &rt_copy4cols : &rt_map4cols);
		EXPECT_EQ(r_dontmaplines, c.dontmap);
		EXPECT_EQ(MirrorFlags, 0);
		EXPECT_EQ(WindowLeft, 0);
		EXPECT_EQ(WindowRight, viewwidth);
		EXPECT_EQ(CurrentPortalUniq, 0);
		EXPECT_FALSE(r_fakingunderwater);
		// The camera's player sees through special colormap 0; the frame
		// keeps it only for a frame buffer that applies it.
		EXPECT_EQ(realfixedcolormap, c.shader ? &SpecialColormaps[0] : nullptr);
		// The planes and the masked pass run only while the view is active.
		const bool masked = std::find(calls.begin(), calls.end(), "R_DrawMasked") != calls.end();
		const bool planes = std::find(calls.begin(), calls.end(), "R_DrawPlanes") != calls.end();
		EXPECT_EQ(masked, c.active);
		EXPECT_EQ(planes, c.active);
	}
	r_drawflat = false;
	Camera->player = nullptr;
	player.mo = nullptr;
	player.camera = nullptr;
	player.fixedcolormap = -1;
	SpecialColormaps.Resize(savedcolormaps);
}

TEST_F(SwRendererRoomTest, TheFrameEntersThePortalsItsWalkFound)
{
	// The walk of the main view finds two mirrors; their passes find none.
	static line_t *mirrorline;
	mirrorline = &level.lines[0];
	CallTrace.Start();
	CallTrace.Observer = [](const char *call) {
		// Only the main view's walk adds mirrors; the passes through them find CurrentPortal set
		// and add none, so nothing recurses.
		if (strncmp(call, "R_RenderBSPNode", 15) == 0 && CurrentPortal == nullptr)
		{
			for (int i = 0; i < 2; i++)
			{
				PortalDrawseg &pds = WallPortals[WallPortals.Reserve(1)];
				pds.sourceLine = pds.destLine = mirrorline;
				// Two mirrors over columns 0 to 3 and 10 to 13, each with four clip entries to
				// match len.
				pds.x1 = 10 * i;
				pds.x2 = 10 * i + 4;
				pds.len = 4;
				pds.topClip.Resize(4);
				pds.bottomClip.Resize(4);
				pds.isMirror = true;
			}
		}
	};
	R_RenderActorView(Camera);
	CallTrace.Observer = nullptr;
	std::vector<std::string> calls = SwRendererCalls();
	CallTrace.Stop();
	// Each pass opens a skybox level over its own columns.
	std::vector<std::string> passes;
	for (const std::string &call : calls)
	{
		if (call.rfind("R_ClearClipSegs", 0) == 0 || call.rfind("R_3D_", 0) == 0 || call == "R_DrawMasked")
			passes.push_back(call);
	}
	// The main view clears columns 0 to 320; each mirror then enters skybox level 1 over its own
	// columns and leaves back to 0; the main view's masked pass comes last.
	const std::vector<std::string> expected = {"R_3D_ResetClip", "R_ClearClipSegs 0 320", "R_3D_ResetClip",
		"R_ClearClipSegs 0 4", "R_3D_EnterSkybox 1", "R_3D_ResetClip", "R_DrawMasked", "R_3D_LeaveSkybox 0",
		"R_ClearClipSegs 10 14", "R_3D_EnterSkybox 1", "R_3D_ResetClip", "R_DrawMasked", "R_3D_LeaveSkybox 0",
		"R_DrawMasked"};
	EXPECT_EQ(passes, expected);
	// The frame consumes the portals it found and ends outside any portal.
	EXPECT_EQ(WallPortals.Size(), 0u);
	EXPECT_EQ(CurrentPortal, nullptr);
	EXPECT_EQ(CurrentPortalUniq, 0);
}

TEST_F(SwRendererRoomTest, ARenderIntoACanvasPutsTheScreensWindowBack)
{
	// A smaller window than the full screen, so a restore of non-default values is visible.
	setblocks = 8;
	R_ExecuteSetViewSize();
	const int width = viewwidth, height = viewheight, wx = viewwindowx, wy = viewwindowy;
	const double cx = CenterX;
	// Both start out false, so the observer shows them set during the canvas render and the checks
	// show them put back afterwards.
	viewactive = false;
	bRenderingToCanvas = false;
	DSimpleCanvas *canvas = new DSimpleCanvas(64, 48);
	canvas->Lock(true);
	static DCanvas *target;
	static bool tocanvas, active;
	CallTrace.Start();
	CallTrace.Observer = [](const char *call) {
		if (strncmp(call, "R_ClearClipSegs", 15) == 0)
		{
			target = RenderTarget;
			tocanvas = bRenderingToCanvas;
			active = viewactive;
		}
	};
	R_RenderViewToCanvas(Camera, canvas, 0, 0, 64, 48);
	CallTrace.Observer = nullptr;
	const std::vector<std::string> calls = SwRendererCalls();
	CallTrace.Stop();
	EXPECT_EQ(target, canvas);
	EXPECT_TRUE(tocanvas);
	EXPECT_TRUE(active);
	// The walk clears the canvas's 64 columns, not the screen's.
	EXPECT_NE(std::find(calls.begin(), calls.end(), "R_ClearClipSegs 0 64"), calls.end());
	EXPECT_NE(std::find(calls.begin(), calls.end(), "R_DrawMasked"), calls.end());
	EXPECT_EQ(RenderTarget, screen);
	EXPECT_FALSE(bRenderingToCanvas);
	EXPECT_FALSE(viewactive);
	EXPECT_EQ(viewwidth, width);
	EXPECT_EQ(viewheight, height);
	EXPECT_EQ(viewwindowx, wx);
	EXPECT_EQ(viewwindowy, wy);
	EXPECT_EQ(CenterX, cx);
	EXPECT_EQ(DrawerCommandQueue::Instance()->PassDepth(), 0);
	SceneDriverFreeCanvas(canvas);
}

TEST_F(SwRendererRoomTest, ARenderIntoACanvasFirstDrawsWhatTheOuterPassQueued)
{
	using namespace swrenderer;
	using namespace swrenderer::drawerargs;
	const bool threaded = r_multithreaded;
	// With threading on, drawer commands are queued rather than run at once.
	r_multithreaded = true;
	R_SetupBuffer();
	Screen->Lock(true);
	R_SetupBuffer();
	R_BeginDrawerCommands();
	// A fill of column 3, rows 2 to 5 (four pixels), in colour 77.
	dc_x = 3;
	dc_yl = 2;
	dc_yh = 5;
	dc_count = 4;
	dc_color = 77;
	dc_dest = ylookup[dc_yl] + dc_x + dc_destorg;
	R_FillColumn();
	ASSERT_EQ(DrawerCommandQueue::Instance()->NumQueued(), 1u);
	static unsigned queuedAtStart;
	// 99 marks the count as unset, so only the first R_3D_ResetClip records it.
	queuedAtStart = 99;
	CallTrace.Start();
	CallTrace.Observer = [](const char *call) {
		if (queuedAtStart == 99 && strcmp(call, "R_3D_ResetClip") == 0)
			queuedAtStart = DrawerCommandQueue::Instance()->NumQueued();
	};
	DSimpleCanvas *canvas = new DSimpleCanvas(32, 32);
	canvas->Lock(true);
	R_RenderViewToCanvas(Camera, canvas, 0, 0, 32, 32);
	CallTrace.Observer = nullptr;
	CallTrace.Stop();
	// Nothing was queued when the canvas walk began: the outer pass's column had been drawn first.
	EXPECT_EQ(queuedAtStart, 0u);
	// Row 3, column 3 lies inside the filled rows 2 to 5.
	EXPECT_EQ(Screen->GetBuffer()[3 * Screen->GetPitch() + 3], 77);
	R_EndDrawerCommands();
	Screen->Unlock();
	SceneDriverFreeCanvas(canvas);
	r_multithreaded = threaded;
}

//==========================================================================
// Camera textures and the savegame picture.
//==========================================================================

namespace
{

// A texture that notes how it was loaded.
class SwRendererProbeTexture : public FTestTexture
{
public:
	// A 4 by 4 wall texture whose 16 pixels are all zero.
	explicit SwRendererProbeTexture(const char *name) : FTestTexture(name, TEXUSE_Wall, 4, 4, std::vector<uint8_t>(16)) {}

	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override
	{
		Loads += "c";
		return FTestTexture::GetColumn(column, spans_out);
	}
	const uint8_t *GetPixels() override
	{
		Loads += "p";
		return FTestTexture::GetPixels();
	}
	void Unload() override { Loads += "u"; }

	// One letter per call, in call order: c for a column, p for the whole pixels, u for an unload.
	std::string Loads;
};

uint8_t SwRendererPattern(int x, int y)
{
	// For example, (2, 1) gives 2 * 3 + 1 * 7 + 1 = 14; (1, 0) and (0, 1) differ (4 and 8), so a
	// swap of x and y is detected.
	return uint8_t(x * 3 + y * 7 + 1);
}

// Paints the target with the pattern where the masked pass would draw,
// after the walls queued before it, as the scene's own writes are.
void SwRendererPaintTarget()
{
	// Queued wall commands finish first; otherwise they could overwrite the pattern after it is
	// painted.
	DrawerCommandQueue::WaitForWorkers();
	uint8_t *buffer = RenderTarget->GetBuffer();
	for (int y = 0; y < RenderTarget->GetHeight(); y++)
		for (int x = 0; x < RenderTarget->GetWidth(); x++)
			buffer[y * RenderTarget->GetPitch() + x] = SwRendererPattern(x, y);
}

uint32_t SwRendererChunkId(const char *name)
{
	// The four characters go in from the lowest byte up, so the first character is the low byte of
	// the id.
	return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
	    uint32_t(uint8_t(name[3])) << 24;
}

} // namespace

class SwRendererCameraTest : public SceneRoomFixture
{
protected:
	void SetUp() override
	{
		SceneRoomFixture::SetUp();
		// The list is emptied before and after each test, so no camera texture carries over.
		FCanvasTextureInfo::EmptyList();
		TexMan.AddTexture(new FTestTexture("-", TEXUSE_Null));
	}
	void TearDown() override
	{
		FCanvasTextureInfo::EmptyList();
		TexMan.DeleteAll();
		SceneRoomFixture::TearDown();
	}
};

TEST_F(SwRendererCameraTest, ACameraTextureIsRenderedAtItsFieldOfViewAndTransposed)
{
	struct Case
	{
		const char *name;
		int width, height;
		bool inCanvas;
		bool first;
	};
	const Case cases[] = {
		{"square, pixels in the canvas", 64, 64, true, true},
		{"wide, pixels of its own", 64, 32, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		auto *tex = new FCanvasTexture("SWCAMTEX", c.width, c.height);
		TexMan.AddTexture(tex);
		const uint8_t *pixels = tex->GetPixels();
		// The square texture's pixels lie in its canvas; the wide one keeps an array of its own.
		ASSERT_EQ(!tex->OwnsPixelArray(), c.inCanvas);
		// FirstUpdate decides r_dontmaplines during the walk, as the check on seen.dontmap shows.
		tex->FirstUpdate = c.first;
		tex->DidUpdate = false;
		// The remap reverses indices, so each stored pixel should be 255 minus the pattern.
		for (int i = 0; i < 256; i++)
			GPalette.DrawRemap[i] = uint8_t(255 - i);
		uint8_t fixedmap[256];
		FSpecialColormap special;
		// Local colormaps, so the checks show that the render puts back the ones it found.
		fixedcolormap = fixedmap;
		realfixedcolormap = &special;
		// Cleared so the check shows that a field of view of 60, not 90, asks for a new window.
		setsizeneeded = false;

		struct Seen
		{
			double fov = 0;
			bool dontmap = false;
			DCanvas *target = nullptr;
		};
		static Seen seen;
		seen = Seen();
		CallTrace.Start();
		CallTrace.Observer = [](const char *call) {
			if (strncmp(call, "R_RenderBSPNode", 15) == 0)
			{
				seen.fov = FieldOfView.Degrees;
				seen.dontmap = r_dontmaplines;
				seen.target = RenderTarget;
			}
			if (strcmp(call, "R_DrawMasked") == 0)
				SwRendererPaintTarget();
		};
		Software.RenderTextureView(tex, Camera, 60);
		CallTrace.Observer = nullptr;
		const std::vector<std::string> calls = SwRendererCalls();
		CallTrace.Stop();

		EXPECT_EQ(seen.fov, 60.);
		EXPECT_EQ(seen.dontmap, c.first);
		EXPECT_EQ(seen.target, tex->GetCanvas());
		EXPECT_NE(std::find(calls.begin(), calls.end(), "R_ClearClipSegs 0 " + std::to_string(c.width)), calls.end());
		EXPECT_EQ(FieldOfView.Degrees, 90.);
		EXPECT_TRUE(setsizeneeded);
		// Pixels are stored column by column: in the wide case, (1, 2) sits at 1 * 32 + 2 = 34 and
		// holds 255 - 18 = 237.
		for (int x = 0; x < c.width; x++)
			for (int y = 0; y < c.height; y++)
				ASSERT_EQ(pixels[x * c.height + y], 255 - SwRendererPattern(x, y)) << x << " " << y;
		EXPECT_FALSE(tex->NeedsUpdate);
		EXPECT_TRUE(tex->DidUpdate);
		EXPECT_FALSE(tex->FirstUpdate);
		EXPECT_EQ(fixedcolormap, fixedmap);
		EXPECT_EQ(realfixedcolormap, &special);
		EXPECT_EQ(RenderTarget, screen);
		TexMan.DeleteAll();
		TexMan.AddTexture(new FTestTexture("-", TEXUSE_Null));
	}
	// The same field of view asks for no new window.
	auto *tex = new FCanvasTexture("SWCAMTEX", 16, 16);
	TexMan.AddTexture(tex);
	tex->GetPixels();
	setsizeneeded = false;
	// Rendering at 90, the current field of view, leaves setsizeneeded false.
	Software.RenderTextureView(tex, Camera, 90);
	EXPECT_FALSE(setsizeneeded);
}

TEST_F(SwRendererCameraTest, AFramesCameraTexturesAreRenderedAfterTheMainViewInTheSamePass)
{
	auto *tex = new FCanvasTexture("SWCAMTEX", 16, 16);
	const FTextureID id = TexMan.AddTexture(tex);
	// A second camera 32 units from the room's centre, bound to the texture at a field of view of
	// 90.
	AActor *other = MakeActor(CameraClass, "other");
	other->SetOrigin(Room->CenterX(0) + 32, Room->CenterY(0), 0., false);
	FCanvasTextureInfo::Add(other, id, 90);
	// Loading the pixels leaves the texture still needing an update, as asserted next.
	tex->GetPixels();
	ASSERT_TRUE(tex->NeedsUpdate);
	player_t &player = players[0];
	APlayerPawn *savedmo = player.mo;
	player.mo = Camera;
	SwRendererNoteDrawerPasses();
	const uint64_t playstate = PlayStateOf();
	CallTrace.Start();
	Software.RenderView(&player);
	EXPECT_EQ(PlayStateOf(), playstate);
	std::vector<std::string> calls = SwRendererCalls();
	CallTrace.Stop();
	std::vector<std::string> outline;
	for (const std::string &call : calls)
	{
		if (call.rfind("R_ClearClipSegs", 0) == 0 || call.find("DrawerCommands") != std::string::npos ||
		    call == "R_DrawMasked")
			outline.push_back(call);
	}
	// The camera texture's pass is nested: it begins after the main view's masked pass and ends
	// before the main pass does.
	const std::vector<std::string> expected = {"R_BeginDrawerCommands", "R_ClearClipSegs 0 320", "R_DrawMasked",
		"R_BeginDrawerCommands", "R_ClearClipSegs 0 16", "R_DrawMasked", "R_EndDrawerCommands",
		"R_EndDrawerCommands"};
	EXPECT_EQ(outline, expected);
	EXPECT_FALSE(tex->NeedsUpdate);
	EXPECT_TRUE(tex->DidUpdate);
	// The camera global is left at the last actor rendered from.
	EXPECT_EQ(camera, other);
	player.mo = savedmo;
}

TEST_F(SwRendererCameraTest, TheSavePictureIsAPalettedPngOfTheView)
{
	// The same colours as the pattern check on the PNG palette below.
	for (int i = 0; i < 256; i++)
		Screen->Palette[i] = SceneDriverColor(i, 255 - i, i / 2);
	player_t &player = players[0];
	APlayerPawn *savedmo = player.mo;
	player.mo = Camera;
	static DCanvas *target;
	target = nullptr;
	CallTrace.Start();
	CallTrace.Observer = [](const char *call) {
		if (strcmp(call, "R_DrawMasked") == 0)
		{
			target = RenderTarget;
			SwRendererPaintTarget();
			// The target is marked ObjFixed while the picture is rendered.
			EXPECT_TRUE(RenderTarget->ObjFlags & ObjFixed);
		}
	};
	BufferWriter writer;
	Software.WriteSavePic(&player, &writer, 40, 30);
	CallTrace.Observer = nullptr;
	CallTrace.Stop();
	player.mo = savedmo;
	ASSERT_NE(target, nullptr);
	// The picture is rendered into a canvas of its own; the screen is the target again afterwards.
	EXPECT_NE(target, screen);
	EXPECT_EQ(RenderTarget, screen);
	// The PNG is finished before its bytes are read back.
	ASSERT_TRUE(M_FinishPNG(&writer));

	TArray<uint8_t> &bytes = *writer.GetBuffer();
	MemoryReader reader(reinterpret_cast<const char *>(bytes.Data()), long(bytes.Size()));
	PNGHandle *png = M_VerifyPNG(&reader);
	ASSERT_NE(png, nullptr);
	// 256 entries of 3 bytes each: 768.
	ASSERT_EQ(M_FindPNGChunk(png, SwRendererChunkId("PLTE")), 768u);
	uint8_t palette[768];
	ASSERT_EQ(png->Reader->Read(palette, 768), 768);
	for (int i = 0; i < 256; i++)
	{
		ASSERT_EQ(palette[i * 3], i) << i;
		ASSERT_EQ(palette[i * 3 + 1], 255 - i) << i;
		ASSERT_EQ(palette[i * 3 + 2], i / 2) << i;
	}
	const unsigned idat = M_FindPNGChunk(png, SwRendererChunkId("IDAT"));
	ASSERT_GT(idat, 0u);
	std::vector<uint8_t> pixels(40 * 30);
	// 40 by 30 with a pitch of 40, 8 bits per pixel, PNG colour type 3 (indexed), no interlace.
	ASSERT_TRUE(M_ReadIDAT(png->Reader, pixels.data(), 40, 30, 40, 8, 3, 0, idat));
	for (int y = 0; y < 30; y++)
		for (int x = 0; x < 40; x++)
			ASSERT_EQ(pixels[y * 40 + x], SwRendererPattern(x, y)) << x << " " << y;
	M_FreePNG(png);
}

TEST_F(SwRendererCameraTest, PrecacheLoadsWhatTheLevelUsesAndUnloadsTheRest)
{
	// Textures 1..6; 1 a wall also used as a flat, 2 a flat that a sprite
	// uses as well, 3 a sprite, 4 only in a sprite no class uses, 5 a flat,
	// 6 a sky.
	SwRendererProbeTexture *probes[7] = {};
	int ids[7] = {};
	for (int i = 1; i <= 6; i++)
	{
		probes[i] = new SwRendererProbeTexture(("SWPROBE" + std::to_string(i)).c_str());
		ids[i] = TexMan.AddTexture(probes[i]).GetIndex();
	}
	// The sprite tables are saved here and restored at the end.
	const TArray<spritedef_t> savedsprites = sprites;
	const TArray<spriteframe_t> savedframes = SpriteFrames;
	sprites.Clear();
	SpriteFrames.Clear();
	// Rotation ids: 0 and -1 as they are, 1..6 the probes.
	auto frame = [&ids](std::initializer_list<int> which) {
		spriteframe_t f = {};
		for (FTextureID &r : f.rotations)
			r = FTextureID(0);
		int i = 0;
		for (int id : which)
			f.rotations[i++] = FTextureID(id > 0 ? ids[id] : id);
		return f;
	};
	// Sprite 0: rotation ids 0 and -1 name nothing; sprite 1 unused; sprite
	// 2 two frames.
	SpriteFrames.Push(frame({0, -1, 3}));
	SpriteFrames.Push(frame({4}));
	SpriteFrames.Push(frame({2}));
	SpriteFrames.Push(frame({3, 0}));
	sprites.Push(spritedef_t{"SPRA", 1, 0});
	sprites.Push(spritedef_t{"SPRB", 1, 1});
	sprites.Push(spritedef_t{"SPRC", 2, 2});

	PClassActor *cls = NewActorClass(RootActorClass(), "SwPrecacheThing");
	FState *const savedstates = cls->StateArray;
	const int savedcount = cls->StateCount;
	// These states replace the class's own and are freed after the originals are put back.
	auto *states = new FState[2];
	states[0].sprite = 0;
	states[1].sprite = 2;
	cls->StateArray = states;
	cls->StateCount = 2;
	TMap<PClassActor *, bool> classes;
	classes[cls] = false;

	// One hit byte per texture, indexed by texture index.
	std::vector<uint8_t> hits(size_t(TexMan.NumTextures()), 0);
	hits[size_t(ids[1])] = 0x1 | 0x2;
	hits[size_t(ids[2])] = 0x2;
	hits[size_t(ids[5])] = 0x2;
	hits[size_t(ids[6])] = 0x4;
	Software.Precache(hits.data(), classes);
	// Traced results: texture 2, a flat in sprite 2's frame, ends as 0x8 rather than 0x2; 4, only
	// in the unused sprite, ends as 0; the sky keeps 0x4.
	const uint8_t expectedhits[] = {0, 0x3, 0x8, 0x8, 0, 0x2, 0x4};
	for (int i = 1; i <= 6; i++)
		EXPECT_EQ(hits[size_t(ids[i])], expectedhits[i]) << i;
	// The flat 5 is read as whole pixels, 4 is unloaded, and the others are read by columns.
	const char *expectedloads[] = {"", "c", "c", "c", "u", "p", "c"};
	for (int i = 1; i <= 6; i++)
		EXPECT_EQ(probes[i]->Loads, expectedloads[i]) << i;

	// A null texture is skipped.
	Software.PrecacheTexture(nullptr, 0x1);

	// The class's states and the sprite tables are put back for the later tests.
	cls->StateArray = savedstates;
	cls->StateCount = savedcount;
	delete[] states;
	sprites = savedsprites;
	SpriteFrames = savedframes;
}
