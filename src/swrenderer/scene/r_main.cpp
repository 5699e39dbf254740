// The scene driver: the projection of the view window, the light constants,
// the fixed colormap of a frame, and one render of the level into the
// render target or a canvas.

#include "swrenderer/scene/r_main.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "combat/p_effects.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/stats.h"
#include "maploader/p_bsp.h"
#include "mapspecials/po_man.h"
#include "platform/i_system.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_portal.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"
#include "swrenderer/view/r_interpolate.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_colormaps.h"
#include "video/v_scale.h"
#include "video/v_video.h"

// Projection state: R_SWRSetWindow, then R_InitTextureMapping, then R_SetupFreelook each read
// values the earlier step wrote, so the order of those calls matters.
double CenterX;
double CenterY;
double FocalLengthX;
double FocalLengthY;
double YaspectMul;
double BaseYaspectMul;
double IYaspectMul;
double InvZtoScale;
double WallTMapScale2;
int viewingrangerecip;
// One entry more than MAXWIDTH, since R_InitTextureMapping fills indices up to and including
// viewwidth.
uint32_t xtoviewangle[MAXWIDTH + 1];
float yslope[MAXHEIGHT];
int16_t screenheightarray[MAXWIDTH];
int16_t zeroarray[MAXWIDTH];
double globaluclip;
double globaldclip;
double pspritexscale;
double pspriteyscale;
double pspritexiscale;
bool bRenderingToCanvas;

double r_BaseVisibility;
double r_WallVisibility;
double r_FloorVisibility;
float r_TiltVisibility;
double r_SpriteVisibility;
double WallVisibilityLimit;
double FloorVisibilityLimit;
// A null fixedcolormap and a fixedlightlev of -1 mean no fixed lighting; R_SetupColormap resets
// both for each frame.
uint8_t *fixedcolormap;
FSpecialColormap *realfixedcolormap;
int fixedlightlev = -1;
FDynamicColormap *basecolormap = &NormalLight;
bool foggy;
int r_actualextralight;

int16_t MirrorFlags;
int WindowLeft;
int WindowRight;
PortalDrawseg *CurrentPortal;
int CurrentPortalUniq;
bool r_dontmaplines;
DVector3 stacked_viewpos;
DAngle stacked_angle;
int stacked_extralight;
double stacked_visibility;

// Phase times in seconds: R_RenderActorView zeroes them, subtracts the clock before a phase and
// adds it after, leaving the elapsed time.
double WallCycles;
double PlaneCycles;
double MaskedCycles;
double WallScanCycles;

// Written only by R_SWRSetWindow, as "width x height" of the view window.
CVAR(String, r_viewsize, "", CVF_NOSET)
CVAR(Bool, r_shadercolormaps, true, CVF_ARCHIVE)
CUSTOM_CVAR(Int, r_columnmethod, 1, CVF_ARCHIVE | CVF_GLOBAL)
{
	// Values above 1 are pulled back to 1; any other value, negatives included, asks for a new
	// view size.
	if (self > 1)
		self = 1;
	else
		setsizeneeded = true;
}

namespace
{

// The visibility as set, 8 until the user or a level changes it.
double StoredVisibility = 8.;
// The largest visibility either way.
constexpr double MaxVisibility = 204.7;
// Smallest non-zero wall time seen, for the "wallcycles" page.
double BestWallCycles = std::numeric_limits<double>::infinity();

// The network hook is optional; the scene calls this between its drawing phases.
void SceneNetUpdate()
{
	if (ViewImports.Scene.NetUpdate != nullptr)
		ViewImports.Scene.NetUpdate();
}

// Doubles far outside the int range (a window not set up yet divides by
// zero) become the range's end, not an undefined conversion.
int SceneRoundToInt(double value)
{
	// NaN gives 0; other values are clamped before rounding, so 1e12 gives 2147483647 and -1e12
	// gives -2147483647.
	if (std::isnan(value))
		return 0;
	const double limit = 2147483647.;
	return int(std::nearbyint(std::clamp(value, -limit, limit)));
}

// The screen's size, which the light constants are scaled by; the
// target's own size while there is no screen (a renderer run without a
// display).
int ScreenWidthForLight = 320;
int ScreenHeightForLight = 200;

void SceneScreenSize(int fallbackwidth, int fallbackheight)
{
	// A screen counts only when both of its sides are positive.
	const bool hasScreen = screen != nullptr && screen->GetWidth() > 0 && screen->GetHeight() > 0;
	ScreenWidthForLight = hasScreen ? screen->GetWidth() : fallbackwidth;
	ScreenHeightForLight = hasScreen ? screen->GetHeight() : fallbackheight;
}

// The virtual size of a w x h area drawn at the ratio: the axis the ratio
// does not stretch stays as it is (integer arithmetic, as the ratio tables
// are integers).
void SceneVirtualSize(int w, int h, float ratio, int &vw, int &vh)
{
	// The ratio's multiplier over 48 scales one axis with integer truncation: a multiplier of 36
	// on a height of 201 gives 201*36/48 = 150.
	if (AspectTallerThanWide(ratio))
	{
		vw = w;
		vh = h * AspectMultiplier(ratio) / 48;
	}
	else
	{
		vw = w * AspectMultiplier(ratio) / 48;
		vh = h;
	}
}

} // namespace

// Registered with addterm by R_InitRenderer, so it runs at program end.
void R_ShutdownRenderer()
{
	R_DeinitSprites();
	R_DeinitPlanes();
	// The wall code grows both pools with realloc; their sizes and the
	// pointers into them go with them, so that a later frame grows them
	// anew instead of writing into freed memory.
	std::free(openings);
	openings = nullptr;
	maxopenings = 0;
	lastopening = 0;
	std::free(drawsegs);
	drawsegs = nullptr;
	MaxDrawSegs = 0;
	ds_p = firstdrawseg = nullptr;
}

// A monotonic clock, so only differences between two readings are meaningful.
double R_ClockSeconds()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void R_InitRenderer()
{
	addterm(R_ShutdownRenderer, "R_ShutdownRenderer");
	std::fill(std::begin(zeroarray), std::end(zeroarray), int16_t(0));
	R_InitPlanes();
	if (ViewImports.Scene.InitShadeMaps != nullptr)
		ViewImports.Scene.InitShadeMaps();
	if (ViewImports.Scene.InitColumnDrawers != nullptr)
		ViewImports.Scene.InitColumnDrawers();
	if (ViewImports.Scene.SetNormalDrawers != nullptr)
		ViewImports.Scene.SetNormalDrawers();
}

void R_MultiresInit()
{
	R_PlaneInitData();
}

// Returns at once while there is no render target or no pitch hook. The origin is the window's
// top-left byte: with viewwindowx 10, viewwindowy 20 and pitch 640 it lies 20*640+10 = 12810 bytes
// into the buffer.
void R_SetupBuffer()
{
	if (RenderTarget == nullptr || ViewImports.Scene.dc_pitch == nullptr)
		return;
	uint8_t *const buffer = RenderTarget->GetBuffer();
	const int pitch = RenderTarget->GetPitch();
	uint8_t *const origin =
	    buffer != nullptr ? buffer + ptrdiff_t(viewwindowy) * pitch + viewwindowx : nullptr;
	const bool newpitch = pitch != *ViewImports.Scene.dc_pitch;
	if (newpitch)
	{
		*ViewImports.Scene.dc_pitch = pitch;
		if (ViewImports.Scene.InitFuzzTable != nullptr)
			ViewImports.Scene.InitFuzzTable(pitch);
	}
	// With an unchanged pitch and no buffer, the destination and row table keep their last values;
	// after a pitch change a null origin is still stored.
	if (!newpitch && origin == nullptr)
		return;
	*ViewImports.Scene.dc_destorg = origin;
	// Row offsets are written only for rows that exist in both the target and the lookup table.
	const int rows = std::min(RenderTarget->GetHeight(), ViewImports.Scene.ylookupSize);
	for (int i = 0; i < rows; i++)
		ViewImports.Scene.ylookup[i] = i * pitch;
}

// The window's own size is already in viewwidth and viewheight.
void R_SWRSetWindow(int, int fullwidth, int fullheight, int, float trueratio)
{
	// A canvas render leaves the reported view size alone.
	if (!bRenderingToCanvas)
	{
		// Set only when it changes: a pitch change sets the window up again
		// without a new size.
		char size[32];
		snprintf(size, sizeof(size), "%d x %d", viewwidth, viewheight);
		if (strcmp(*r_viewsize, size) != 0)
			r_viewsize = size;
	}
	CenterX = centerx;
	CenterY = centery;
	if (ViewImports.Scene.fuzzviewheight != nullptr)
		*ViewImports.Scene.fuzzviewheight = viewheight - 2;
	if (ViewImports.Scene.drawerViewRows != nullptr)
		*ViewImports.Scene.drawerViewRows = viewheight;

	// The true ratio gives BaseYaspectMul; WidescreenRatio gives YaspectMul and the values derived
	// from it.
	int virtwidth, virtheight, virtwidth2, virtheight2;
	SceneVirtualSize(fullwidth, fullheight, trueratio, virtwidth, virtheight);
	SceneVirtualSize(fullwidth, fullheight, WidescreenRatio, virtwidth2, virtheight2);

	// A 320 x 200 virtual area gives 320*200/(200*320) = 1.
	BaseYaspectMul = 320.0 * virtheight / (200.0 * virtwidth);
	YaspectMul = 320.0 * virtheight2 / (200.0 * virtwidth2);
	// The reciprocal of YaspectMul, since 0.003125 is 1/320.
	IYaspectMul = double(virtwidth2) * 200.0 * 0.003125 / virtheight2;
	InvZtoScale = YaspectMul * CenterX;
	WallTMapScale2 = IYaspectMul / CenterX;
	// A centerxwide of 160 gives a weapon-sprite scale of 1.
	pspritexscale = centerxwide / 160.0;
	pspriteyscale = pspritexscale * YaspectMul;
	pspritexiscale = 1 / pspritexscale;

	// Only visible columns are filled, and never more than MAXWIDTH of them.
	std::fill_n(screenheightarray, std::clamp(viewwidth, 0, MAXWIDTH), int16_t(viewheight));

	// Must follow the CenterX and YaspectMul updates above; the floor limit below reads the
	// FocalLengthY it sets.
	R_InitTextureMapping();

	SceneScreenSize(fullwidth, fullheight);
	const double screenwidth = ScreenWidthForLight, screenheight = ScreenHeightForLight;
	WallVisibilityLimit = 32767 / (InvZtoScale * 200 * screenwidth / (viewwidth * screenheight * FocalTangent));
	// With viewheight below 4 the shift gives 0, the limit becomes infinite and floor visibility
	// is not clamped.
	FloorVisibilityLimit = 32767 / double(viewheight >> 2) * FocalLengthY / 160;

	// The stored visibility is applied again, so the new limits and sizes take effect.
	R_SetVisibility(R_GetVisibility());
}

void R_InitTextureMapping()
{
	FocalLengthX = CenterX / FocalTangent;
	FocalLengthY = FocalLengthX * YaspectMul;
	// A 90 degree field of view gives tan 45° = 1, so 65536.
	viewingrangerecip = SceneRoundToInt(65536. / std::tan(FieldOfView.Radians() / 2));

	// Columns right of the centre turn right: binary angles from just below
	// a full turn downwards; the centre column looks straight ahead.
	const int last = std::min(viewwidth, MAXWIDTH);
	// Tangent step per column: column centerx+k looks along tangent k*step.
	const double step = FocalTangent / centerx;
	double t = 0;
	for (int i = std::max(centerx, 0); i <= last; i++)
	{
		// Binary angle units, 2^31 per pi. At t=0 the value is 2^32, which wraps to 0 (straight
		// ahead); t=1 gives 2^32-2^29 = 3758096384.
		const double angle = (2 * M_PI - std::atan(t)) * 2147483648.0 / M_PI;
		xtoviewangle[i] = uint32_t(uint64_t(int64_t(angle)));
		t += step;
	}
	// Left columns mirror the right ones by unsigned negation: 3758096384 becomes 536870912. This
	// reads entries the first loop has already filled.
	for (int i = 0; i < std::min(centerx, last); i++)
		xtoviewangle[i] = 0u - xtoviewangle[viewwidth - 1 - i];
}

void R_SetVisibility(double vis)
{
	// The clamped value is stored even when the focal values are not ready; R_SWRSetWindow applies
	// it later through R_GetVisibility.
	vis = std::clamp(vis, -MaxVisibility, MaxVisibility);
	StoredVisibility = vis;
	if (FocalTangent == 0 || FocalLengthY == 0)
		return;

	r_BaseVisibility = vis;

	double wall = vis;
	// Clamping keeps the sign: with a limit of 50, -80 becomes -50.
	if (wall > 0 && wall > WallVisibilityLimit)
		wall = WallVisibilityLimit;
	else if (wall < 0 && wall < -WallVisibilityLimit)
		wall = -WallVisibilityLimit;
	r_WallVisibility = AspectBaseHeight(WidescreenRatio) * double(ScreenWidthForLight) * InvZtoScale /
	    (double(viewwidth) * ScreenHeightForLight * 3) * (wall * FocalTangent);

	double floor = vis;
	if (floor > 0 && floor > FloorVisibilityLimit)
		floor = FloorVisibilityLimit;
	else if (floor < 0 && floor < -FloorVisibilityLimit)
		floor = -FloorVisibilityLimit;
	// A floor value of 8 with FocalLengthY 160 gives 8.
	r_FloorVisibility = 160.0 * floor / FocalLengthY;

	// Tilted planes use the unclamped visibility.
	r_TiltVisibility = float(vis * FocalTangent * 5120.0 / viewwidth);
	r_SpriteVisibility = r_WallVisibility;
}

double R_GetVisibility()
{
	return StoredVisibility;
}

void R_SetupColormap(player_t *player)
{
	realfixedcolormap = nullptr;
	fixedcolormap = nullptr;
	fixedlightlev = -1;

	// Player-specific lighting applies only while the view is through that player's own actor.
	if (player != nullptr && camera != nullptr && camera == player->mo)
	{
		const int special = player->fixedcolormap;
		if (special >= 0 && unsigned(special) < SpecialColormaps.Size())
		{
			realfixedcolormap = &SpecialColormaps[unsigned(special)];
			// On a hardware 2D screen with shader colormaps on, the plain colormap data is drawn,
			// and realfixedcolormap keeps the special map.
			if (RenderTarget == screen && screen != nullptr && screen->Hardware2D && r_shadercolormaps)
				fixedcolormap = realcolormaps.Data();
			else
				fixedcolormap = SpecialColormaps[unsigned(special)].Colormap;
		}
		else if (player->fixedlightlevel >= 0 && player->fixedlightlevel < 32)
		{
			// Light levels 0 to 31 become colormap offsets: 10 gives 2560.
			fixedlightlev = player->fixedlightlevel * 256;
			if (r_fullbrightignoresectorcolor)
				fixedcolormap = FullNormalLight.LightMaps;
		}
	}
	// The invulnerability look of a frame asked for by its extra light.
	if (fixedcolormap == nullptr && extralight == std::numeric_limits<int>::min() && SpecialColormaps.Size() > 0)
	{
		// The first special colormap is used, and extralight returns to 0 so the marker does not
		// stay in effect for the frame.
		fixedcolormap = SpecialColormaps[0].Colormap;
		extralight = 0;
	}
}

void R_SetupFreelook()
{
	// Pitch moves the horizon by FocalLengthY*tan(-pitch); with no camera it stays centred, e.g.
	// 100 for a 200-row view.
	const double dy = camera != nullptr ? FocalLengthY * std::tan(-ViewPitch.Radians()) : 0.;
	CenterY = viewheight / 2.0 + dy;
	centery = SceneRoundToInt(CenterY);
	globaluclip = -CenterY / InvZtoScale;
	globaldclip = (viewheight - CenterY) / InvZtoScale;

	const int rows = std::clamp(viewheight, 0, MAXHEIGHT);
	const int above = std::clamp(centery, 0, rows);
	// Each row's slope uses the distance from the horizon to the row's centre. With CenterY 100,
	// row 99 gives FocalLengthY/0.5; a row whose centre lies on CenterY gets an infinite slope.
	for (int i = 0; i < above; i++)
		yslope[i] = float(FocalLengthY / (CenterY - i - 0.5));
	for (int i = above; i < rows; i++)
		yslope[i] = float(FocalLengthY / (i - CenterY + 0.5));
}

void R_CopyStackedViewParameters()
{
	stacked_viewpos = ViewPos;
	stacked_angle = ViewAngle;
	stacked_extralight = extralight;
	// Taken through R_GetVisibility, so the clamped value.
	stacked_visibility = R_GetVisibility();
}

void R_RenderActorView(AActor *actor, bool dontmaplines)
{
	fakeActive = 0;
	WallCycles = PlaneCycles = MaskedCycles = WallScanCycles = 0;
	R_3D_ResetClip();
	R_SetupBuffer();

	// The buffer is set up before the frame and set up again after it, so the pointers match the
	// target at both ends.
	R_SetupFrame(actor);

	R_ClearClipSegs(0, int16_t(viewwidth));
	R_ClearDrawSegs();
	R_ClearPlanes(true);
	R_ClearSprites();
	SceneNetUpdate();

	if (ViewImports.Scene.SetFrameDrawers != nullptr)
		ViewImports.Scene.SetFrameDrawers(r_drawflat);

	r_dontmaplines = dontmaplines;
	MirrorFlags = 0;
	WindowLeft = 0;
	WindowRight = viewwidth;
	CurrentPortal = nullptr;
	CurrentPortalUniq = 0;
	r_fakingunderwater = false;
	P_FindParticleSubsectors();

	WallCycles -= R_ClockSeconds();
	// The viewer is hidden during the BSP walk unless r_showviewer is set; its flags are restored
	// right after the walk.
	const uint32_t savedflags = camera->renderflags;
	if (!r_showviewer)
		camera->renderflags |= RF_INVISIBLE;
	PO_LinkToSubsectors();
	InSubsector = nullptr;
	// The last node is the root; a map without nodes passes null.
	R_RenderBSPNode(numnodes > 0 ? &nodes[numnodes - 1] : nullptr);
	R_3D_ResetClip();
	camera->renderflags = savedflags;
	WallCycles += R_ClockSeconds();
	SceneNetUpdate();

	// Planes, portals and masked things are drawn only while the view is active.
	if (viewactive)
	{
		PlaneCycles -= R_ClockSeconds();
		R_DrawPlanes();
		R_DrawPortals();
		PlaneCycles += R_ClockSeconds();

		// Only the portals this walk found; each pass appends its own.
		const unsigned count = WallPortals.Size();
		for (unsigned i = 0; i < count; i++)
			R_EnterPortal(&WallPortals[i], 0);
		CurrentPortal = nullptr;
		CurrentPortalUniq = 0;

		SceneNetUpdate();
		MaskedCycles -= R_ClockSeconds();
		R_DrawMasked();
		MaskedCycles += R_ClockSeconds();
		SceneNetUpdate();
	}

	// Portals are cleared here so the next render starts with an empty list.
	WallPortals.Clear();
	interpolator.RestoreInterpolations();
	R_SetupBuffer();
	// Without shader colormaps the special map is dropped after the frame.
	if (!r_shadercolormaps)
		realfixedcolormap = nullptr;
}

void R_RenderViewToCanvas(AActor *actor, DCanvas *canvas, int x, int y, int width, int height, bool dontmaplines)
{
	const bool savedviewactive = viewactive;
	DCanvas *const savedtarget = RenderTarget;
	const bool savedtocanvas = bRenderingToCanvas;
	if (ViewImports.Scene.BeginDrawerCommands != nullptr)
		ViewImports.Scene.BeginDrawerCommands();

	// viewwidth is set before R_SetWindow, since the window code reads it. The window origin is
	// set afterwards, so it overrides whatever R_SetWindow chose.
	viewwidth = width;
	RenderTarget = canvas;
	bRenderingToCanvas = true;
	R_SetWindow(12, width, height, height, true);
	viewwindowx = x;
	viewwindowy = y;
	viewactive = true;

	R_RenderActorView(actor, dontmaplines);

	if (ViewImports.Scene.EndDrawerCommands != nullptr)
		ViewImports.Scene.EndDrawerCommands();
	// The outer render's target, normally the screen, and its window.
	RenderTarget = savedtarget;
	bRenderingToCanvas = savedtocanvas;
	// Rebuilds the outer window, and the screen is locked while its buffer pointers are taken.
	R_ExecuteSetViewSize();
	if (screen != nullptr)
		screen->Lock(true);
	R_SetupBuffer();
	if (screen != nullptr)
		screen->Unlock();
	viewactive = savedviewactive;
}

//==========================================================================
// Console commands and statistics pages.
//==========================================================================

CCMD(r_visibility)
{
	if (argv.argc() < 2)
	{
		Printf("Visibility is %g\n", R_GetVisibility());
	}
	else if (netgame)
	{
		Printf("Visibility cannot be changed in net games.\n");
	}
	else
	{
		// A non-numeric argument reads as 0 with atof, giving visibility 0.
		R_SetVisibility(atof(argv[1]));
	}
}

CCMD(clearwallcycles)
{
	// Infinity lets the next positive wall time become the best.
	BestWallCycles = std::numeric_limits<double>::infinity();
}

namespace
{

class Stat_fps : public FStat
{
public:
	Stat_fps() : FStat("fps") {}

	FString GetStats() override
	{
		FString out;
		// Seconds shown as milliseconds.
		out.Format("frame=%04.1f ms  walls=%04.1f ms  planes=%04.1f ms  masked=%04.1f ms",
		    *ViewImports.FrameCycles * 1000, WallCycles * 1000, PlaneCycles * 1000, MaskedCycles * 1000);
		return out;
	}
};

class Stat_fps_accumulated : public FStat
{
public:
	Stat_fps_accumulated() : FStat("fps_accumulated") {}

	FString GetStats() override
	{
		// Running sums over every call. Count rises before the division, so it is never zero; each
		// line is also printed to the console.
		Frame += *ViewImports.FrameCycles;
		Walls += WallCycles;
		Planes += PlaneCycles;
		Masked += MaskedCycles;
		Count++;
		FString out;
		out.Format("frame=%04.1f ms  walls=%04.1f ms  planes=%04.1f ms  masked=%04.1f ms  %d counts",
		    Frame / Count * 1000, Walls / Count * 1000, Planes / Count * 1000, Masked / Count * 1000, Count);
		Printf(5, "%s\n", out.GetChars());
		return out;
	}

private:
	double Frame = 0, Walls = 0, Planes = 0, Masked = 0;
	int Count = 0;
};

class Stat_wallcycles : public FStat
{
public:
	Stat_wallcycles() : FStat("wallcycles") {}

	FString GetStats() override
	{
		// Only positive wall times count, and the page keeps their minimum.
		if (WallCycles > 0 && WallCycles < BestWallCycles)
			BestWallCycles = WallCycles;
		FString out;
		out.Format("%g", BestWallCycles);
		return out;
	}
};

Stat_fps StaticStat_fps;
Stat_fps_accumulated StaticStat_fps_accumulated;
Stat_wallcycles StaticStat_wallcycles;

} // namespace
