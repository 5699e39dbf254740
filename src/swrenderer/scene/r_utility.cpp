/*
 * Holds the view window's geometry and the cvars that size and colour the view. R_SetViewSize and
 * R_SetFOV only record a request and raise setsizeneeded; R_ExecuteSetViewSize later clears the
 * flag and computes the window. It does this through R_ViewWindowSize (width and heights) and then
 * R_ViewProjection (centre, focal tangent, renderer window). R_SetWindow runs the same two steps
 * for any target, such as a canvas, and the window sizes must be set before the projection because
 * the projection reads them.
 */
#include "swrenderer/scene/r_utility.h"

#include <cmath>

#include "maploader/p_bsp.h"
#include "platform/i_system.h"
#include "platform/st_start.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "swrenderer/scene/r_skymap.h"
#include "swrenderer/scene/viewimports.h"
#include "swrenderer/view/r_canvastexture.h"
#include "swrenderer/view/r_renderer.h"
#include "video/r_translate.h"
#include "video/v_colormaps.h"
#include "video/v_scale.h"
#include "video/v_video.h"

int viewwindowx;
int viewwindowy;
int viewheight;
int viewwidth;
int centerx;
int centery;
int centerxwide;
int freelookviewheight;
int setblocks = 10;
float WidescreenRatio;
DAngle FieldOfView(90.);
double FocalTangent;
const int *ViewStatusBarTop;
uint32_t r_FrameTime;
DCanvas *RenderTarget;

CUSTOM_CVAR(Int, screenblocks, 10, CVF_ARCHIVE)
{
	// Only a value already within 3..12 reaches R_SetViewSize; a value outside is first clamped to
	// the nearer bound.
	if (self > 12)
		self = 12;
	else if (self < 3)
		self = 3;
	else
		R_SetViewSize(self);
}
// How much quakes shake the view, 0..1.
CUSTOM_CVAR(Float, r_quakeintensity, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self < 0.f)
		self = 0.f;
	else if (self > 1.f)
		self = 1.f;
}
// A dead player's view follows the body from behind.
CVAR(Bool, r_deathcamera, false, CVF_ARCHIVE)
// Fills the view before drawing, so that gaps in the scene show.
CVAR(Int, r_clearbuffer, 0, 0)
CVAR(Bool, r_drawvoxels, true, 0)
CVAR(Bool, r_drawplayersprites, true, 0)
// The alpha of the soul-translucent style.
CUSTOM_CVAR(Float, transsouls, 0.75f, CVF_ARCHIVE)
{
	// Written as a negated comparison so that a NaN also falls to 0.25.
	if (!(self >= 0.25f))
		self = 0.25f;
	else if (self > 1.f)
		self = 1.f;
}

namespace
{

// Registered with addterm in R_Init, so it runs at program exit.
void R_Shutdown()
{
	R_DeinitTranslationTables();
	R_DeinitColormaps();
	FCanvasTextureInfo::EmptyList();
}

// A size of the view: n picks the branch, b scales a reduced view.
void R_ViewWindowSize(int n, int b, int width, int height, int stbartop)
{
	if (n >= 11)
	{
		viewwidth = width;
		viewheight = height;
		freelookviewheight = height;
	}
	else if (n == 10)
	{
		viewwidth = width;
		viewheight = stbartop;
		freelookviewheight = height;
	}
	else
	{
		// A reduced view rounds its width down to a multiple of 16 and its heights to multiples of
		// 8: b 8, width 640, stbartop 432 gives 512 and 345 & ~7 = 344.
		viewwidth = (b * width / 10) & ~15;
		viewheight = (b * stbartop / 10) & ~7;
		freelookviewheight = (b * height / 10) & ~7;
	}
}

// The view's centre and the focal tangent; on a wide screen the field of
// view widens so that the picture is not stretched sideways.
void R_ViewProjection(int windowsize, float trueratio, int width, int height, int stbartop)
{
	*ViewImports.DrawFSHUD = windowsize == 11;
	R_InitSkyMap();
	centery = viewheight / 2;
	centerx = viewwidth / 2;
	const double halfTangent = std::tan(FieldOfView.Radians() / 2);
	if (AspectTallerThanWide(WidescreenRatio))
	{
		centerxwide = centerx;
		FocalTangent = halfTangent;
	}
	else
	{
		// AspectMultiplier over 48 scales the centre column; the half-angle tangent is then
		// rescaled by centerx / centerxwide to get the field of view the window shows.
		centerxwide = centerx * AspectMultiplier(WidescreenRatio) / 48;
		if (centerxwide == centerx)
			FocalTangent = halfTangent;
		else
		{
			const double fov = 2 * std::atan(halfTangent * centerx / centerxwide);
			// Beyond 170 degrees the tangent runs away; hold it at 85's.
			FocalTangent = DAngle::FromRadians(fov).Degrees > 170. ? 11.430052302761348 : std::tan(fov / 2);
		}
	}
	if (Renderer != nullptr)
		Renderer->SetWindow(windowsize, width, height, stbartop, trueratio);
}

} // namespace

void R_Init()
{
	R_CheckHooks();
	addterm(R_Shutdown, "R_Shutdown");
	if (StartScreen != nullptr)
		StartScreen->Progress();
	R_InitTranslationTables();
	R_SetViewSize(screenblocks);
	if (Renderer != nullptr)
		Renderer->Init();
}

void R_SetFOV(float fov)
{
	if (fov < 5.f)
		fov = 5.f;
	else if (fov > 170.f)
		fov = 170.f;
	// An unchanged angle raises no resize.
	if (fov != FieldOfView.Degrees)
	{
		FieldOfView = DAngle(fov);
		setsizeneeded = true;
	}
}

void R_SetViewSize(int blocks)
{
	setblocks = blocks;
	setsizeneeded = true;
}

void R_ExecuteSetViewSize()
{
	// Cleared before the screen check, so a request made with no screen is dropped, not retried.
	setsizeneeded = false;
	if (screen == nullptr)
		return;
	V_SetBorderNeedRefresh();
	const int width = screen->GetWidth();
	const int height = screen->GetHeight();
	const int stbartop = ViewStatusBarTop != nullptr ? *ViewStatusBarTop : height;
	R_ViewWindowSize(setblocks, setblocks, width, height, stbartop);
	float trueratio;
	WidescreenRatio = ActiveRatio(width, height, &trueratio);
	R_ViewProjection(setblocks, trueratio, width, height, stbartop);
	viewwindowx = (width - viewwidth) >> 1;
	// A full-width view starts at the top; a reduced one is centred above the status bar: (432 -
	// 344) >> 1 = 44.
	viewwindowy = viewwidth == width ? 0 : (stbartop - viewheight) >> 1;
}

void R_SetWindow(int windowsize, int fullwidth, int fullheight, int stbartop, bool renderingToCanvas)
{
	// The current setblocks, not windowsize, scales a reduced view here.
	R_ViewWindowSize(windowsize, setblocks, fullwidth, fullheight, stbartop);
	float trueratio;
	// A canvas uses its own pixel ratio instead of the screen's active ratio.
	if (renderingToCanvas)
		WidescreenRatio = trueratio = float(fullwidth) / float(fullheight);
	else
		WidescreenRatio = ActiveRatio(fullwidth, fullheight, &trueratio);
	R_ViewProjection(windowsize, trueratio, fullwidth, fullheight, stbartop);
}
