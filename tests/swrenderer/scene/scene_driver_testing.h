#pragma once
// The state a render of the scene touches, kept and put back around each
// test of the scene driver, the renderer object and the portals; and a
// one-room level with a camera in it for the tests that render.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "console/g_state.h"
#include "core/calltrace.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_bsp.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "support/grid_level.h"
#include "support/state_table_driver.h"
#include "support/test_framebuffer.h"
#include "support/texture_builder.h"
#include "support/world_standins.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_portal.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"

// Saves every global a render, a window set-up or a portal pass writes and
// restores it in the destructor; the call trace is stopped and the network
// step of the frame is a note in it.
class SceneDriverState
{
public:
	SceneDriverState()
	    : Screen(screen), SavedRenderer(Renderer), Target(RenderTarget), Blocks(setblocks), Fov(FieldOfView),
	      Width(viewwidth), Height(viewheight), CX(centerx), CY(centery), CXWide(centerxwide), WX(viewwindowx),
	      WY(viewwindowy), Tangent(FocalTangent), Ratio(WidescreenRatio), Pitch(ViewPitch), Pos(ViewPos),
	      Angle(ViewAngle), Camera(camera), ToCanvas(bRenderingToCanvas), Visibility(R_GetVisibility()),
	      Colormap(fixedcolormap), RealColormap(realfixedcolormap), LightLev(fixedlightlev), Extra(extralight),
	      Active(viewactive), SizeNeeded(setsizeneeded), Net(netgame), State(gamestate), BarTop(ViewStatusBarTop),
	      Hooks(ViewImports.Scene),
	      DestOrg(swrenderer::drawerargs::dc_destorg), DestPitch(swrenderer::drawerargs::dc_pitch),
	      Rows(swrenderer::ylookup, swrenderer::ylookup + MAXHEIGHT), Palette(GPalette)
	{
		SavedPath[0] = ViewPath[0];
		SavedPath[1] = ViewPath[1];
		ViewImports.Scene.NetUpdate = [] { CallTrace.Note("NetUpdate"); };
		CallTrace.Stop();
		// The full screen is the view unless a test reduces it; commands
		// run at once, as in a level.
		ViewStatusBarTop = nullptr;
		// No draw segment or record of an earlier test's level reaches a
		// masked pass that runs without a frame of its own.
		ds_p = firstdrawseg = drawsegs;
		firstvissprite = vissprite_p = vissprites;
		gamestate = 0;
	}

	~SceneDriverState()
	{
		CallTrace.Stop();
		CallTrace.Observer = nullptr;
		WallPortals.Clear();
		screen = Screen;
		Renderer = SavedRenderer;
		RenderTarget = Target;
		setblocks = Blocks;
		FieldOfView = Fov;
		viewwidth = Width;
		viewheight = Height;
		centerx = CX;
		centery = CY;
		centerxwide = CXWide;
		viewwindowx = WX;
		viewwindowy = WY;
		FocalTangent = Tangent;
		WidescreenRatio = Ratio;
		ViewPitch = Pitch;
		ViewPos = Pos;
		ViewAngle = Angle;
		ViewPath[0] = SavedPath[0];
		ViewPath[1] = SavedPath[1];
		camera = Camera;
		bRenderingToCanvas = ToCanvas;
		R_SetVisibility(Visibility);
		fixedcolormap = Colormap;
		realfixedcolormap = RealColormap;
		fixedlightlev = LightLev;
		extralight = Extra;
		viewactive = Active;
		setsizeneeded = SizeNeeded;
		netgame = Net;
		gamestate = State;
		ViewStatusBarTop = BarTop;
		ViewImports.Scene = Hooks;
		swrenderer::drawerargs::dc_destorg = DestOrg;
		swrenderer::drawerargs::dc_pitch = DestPitch;
		std::copy(Rows.begin(), Rows.end(), swrenderer::ylookup);
		GPalette = Palette;
		CurrentSkybox = fakeActive = fake3D = 0;
		MirrorFlags = 0;
		CurrentPortal = nullptr;
		CurrentPortalUniq = 0;
		r_portal_recursions = 4;
		r_highlight_portals = false;
		r_shadercolormaps = true;
		r_drawflat = false;
	}

	SceneDriverState(const SceneDriverState &) = delete;
	SceneDriverState &operator=(const SceneDriverState &) = delete;

private:
	DFrameBuffer *Screen;
	FRenderer *SavedRenderer;
	DCanvas *Target;
	int Blocks;
	DAngle Fov;
	int Width, Height, CX, CY, CXWide, WX, WY;
	double Tangent;
	float Ratio;
	DAngle Pitch;
	DVector3 Pos;
	DAngle Angle;
	DVector3 SavedPath[2];
	AActor *Camera;
	bool ToCanvas;
	double Visibility;
	uint8_t *Colormap;
	FSpecialColormap *RealColormap;
	int LightLev, Extra;
	bool Active, SizeNeeded, Net;
	int State;
	const int *BarTop;
	FSceneImports Hooks;
	uint8_t *DestOrg;
	int DestPitch;
	std::vector<int> Rows;
	FPalette Palette;
};

inline PalEntry SceneDriverColor(int r, int g, int b)
{
	PalEntry color;
	color.r = uint8_t(r);
	color.g = uint8_t(g);
	color.b = uint8_t(b);
	color.a = 0;
	return color;
}

// A test frame buffer made the screen: its own pixels, a grey palette.
inline TestFrameBuffer *SceneDriverMakeScreen(int width, int height)
{
	auto *buffer = new TestFrameBuffer(width, height);
	for (int i = 0; i < 256; i++)
		buffer->Palette[i] = SceneDriverColor(i, i, i);
	screen = buffer;
	return buffer;
}

inline void SceneDriverFreeCanvas(DSimpleCanvas *canvas)
{
	if (screen == canvas)
		screen = nullptr;
	canvas->Destroy();
}

// The game palette as grey ramp with pure red at 200, so that the colours
// the portal code looks for are at known places: black at 0, red at 200.
inline void SceneDriverGreyPalette()
{
	for (int i = 0; i < 256; i++)
		GPalette.Colors[i] = SceneDriverColor(i, i, i);
	GPalette.Colors[200] = SceneDriverColor(255, 0, 0);
	for (int i = 0; i < 256; i++)
		GPalette.DrawRemap[i] = uint8_t(i);
}

// The grid level's walls made drawable, as in a loaded game: the wall
// texture gets columns of one colour and the light tables the walls are
// shaded through are there, every level mapping each colour to itself. The
// tables are put back in the destructor.
class SceneDriverDrawableWalls
{
public:
	SceneDriverDrawableWalls() : SavedColormaps(realcolormaps), SavedLightMaps(NormalLight.LightMaps)
	{
		auto *wall = static_cast<FTestTexture *>(TexMan[TexMan.CheckForTexture("WALL", TEXUSE_Wall)]);
		wall->Width = 64;
		wall->Height = 64;
		wall->Pixels.assign(64 * 64, 96);
		wall->CalcBitSize();
		realcolormaps.Resize(COLORMAP_BLOCK_SIZE);
		for (unsigned i = 0; i < realcolormaps.Size(); i++)
			realcolormaps[i] = uint8_t(i & 255);
		NormalLight.LightMaps = realcolormaps.Data();
	}

	~SceneDriverDrawableWalls()
	{
		realcolormaps = SavedColormaps;
		NormalLight.LightMaps = SavedLightMaps;
	}

	SceneDriverDrawableWalls(const SceneDriverDrawableWalls &) = delete;
	SceneDriverDrawableWalls &operator=(const SceneDriverDrawableWalls &) = delete;

private:
	TArray<uint8_t> SavedColormaps;
	uint8_t *SavedLightMaps;
};

// One room of 256 units, a camera thing in its middle, a screen of the size
// given made the render target, the real software renderer, and the clock
// stopped inside a tic.
class SceneRoomFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		State = std::make_unique<SceneDriverState>();
		EnsureActorClasses();
		ResetWorldStandIns();
		// A pawn class, so that a player can hold the camera; without a
		// player of its own it is seen from as any actor is.
		CameraClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "SceneRoomCamera");
		GridLevelDesc desc;
		desc.columns = 1;
		desc.rows = 1;
		desc.cellsize = 256;
		Room = std::make_unique<GridLevel>(desc);
		Walls = std::make_unique<SceneDriverDrawableWalls>();
		R_FreePastViewers();
		r_NoInterpolate = false;
		NoInterpolateView = false;
		I_SetMSTime(7000000);
		Renderer = &Software;
		Screen = SceneDriverMakeScreen(320, 200);
		// Held locked, as the display does while a frame is drawn, so that
		// the walls have pixels to go to.
		Screen->Lock(true);
		RenderTarget = screen;
		setblocks = 12;
		FieldOfView = DAngle(90.);
		R_ExecuteSetViewSize();
		viewactive = true;
		Camera = static_cast<APlayerPawn *>(MakeActor(CameraClass, "camera"));
		Camera->radius = 16;
		Camera->Height = 56;
		Camera->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		Camera->SetOrigin(Room->CenterX(0), Room->CenterY(0), 0., false);
	}

	void TearDown() override
	{
		for (sector_t &sector : level.sectors)
		{
			while (sector.thinglist != nullptr)
				sector.thinglist->Destroy();
		}
		Walls.reset();
		Room.reset();
		R_FreePastViewers();
		I_ReleaseMSTime();
		Renderer = nullptr;
		Screen->Unlock();
		SceneDriverFreeCanvas(Screen);
		State.reset();
		ResetWorldStandIns();
	}

	std::unique_ptr<SceneDriverState> State;
	std::unique_ptr<GridLevel> Room;
	std::unique_ptr<SceneDriverDrawableWalls> Walls;
	PClassActor *CameraClass = nullptr;
	FSoftwareRenderer Software;
	TestFrameBuffer *Screen = nullptr;
	APlayerPawn *Camera = nullptr;
};
