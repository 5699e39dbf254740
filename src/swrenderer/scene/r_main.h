#pragma once
// The scene driver: one render of the level into the render target or a
// canvas, the projection from view space to screen space, the light
// "visibility" constants and the fixed colormap of the frame.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/vectors.h"

class AActor;
class DCanvas;
struct FDynamicColormap;
struct FSpecialColormap;
struct PortalDrawseg;
struct player_t;

// The widest and the tallest screen the renderer draws to; per-column and
// per-row tables hold one entry per column or row.
constexpr int MAXWIDTH = 5760;
constexpr int MAXHEIGHT = 3600;

// Projection of the view window. CenterY moves with the view's pitch; the
// 2D drawing sets it to 0 while it draws.
extern double CenterX;
extern double CenterY;
// Screen columns (rows) per unit of x (y) over depth.
extern double FocalLengthX;
extern double FocalLengthY;
extern double YaspectMul;
extern double BaseYaspectMul;
extern double IYaspectMul;
// World height to screen rows at unit depth.
extern double InvZtoScale;
extern double WallTMapScale2;
// 16.16 fixed point: 1 / tan(FieldOfView / 2).
extern int viewingrangerecip;
// The view angle of each screen column as a 32-bit binary angle; one entry
// more than the widest screen.
extern uint32_t xtoviewangle[MAXWIDTH + 1];
// FocalLengthY over the distance of each row's centre from CenterY.
extern float yslope[MAXHEIGHT];
// viewheight in every column of the view.
extern int16_t screenheightarray[MAXWIDTH];
// A column clip array of zeros.
extern int16_t zeroarray[MAXWIDTH];
// The view's top and bottom slopes.
extern double globaluclip;
extern double globaldclip;
// Weapon sprite scales.
extern double pspritexscale;
extern double pspriteyscale;
extern double pspritexiscale;
// The current render goes into a canvas (camera texture, save picture).
extern bool bRenderingToCanvas;

// Light.
extern double r_BaseVisibility;
extern double r_WallVisibility;
extern double r_FloorVisibility;
extern float r_TiltVisibility;
extern double r_SpriteVisibility;
extern double WallVisibilityLimit;
extern double FloorVisibilityLimit;
// A colormap that replaces all lighting, or null.
extern uint8_t *fixedcolormap;
// The special colormap in force for the frame, or null.
extern FSpecialColormap *realfixedcolormap;
// A fixed light offset into the colormap in bytes, or -1 for none.
extern int fixedlightlev;
// The lighting colormap of what is being drawn.
extern FDynamicColormap *basecolormap;
extern bool foggy;
extern int r_actualextralight;

// The current pass. Bit 1 of MirrorFlags: the scene is mirrored left to
// right. WindowLeft .. WindowRight - 1 are the pass's columns.
extern int16_t MirrorFlags;
extern int WindowLeft;
extern int WindowRight;
// The portal being drawn, null for the main view; each pass has its own
// number, so that the records of one pass are drawn only by it.
extern PortalDrawseg *CurrentPortal;
extern int CurrentPortalUniq;
// The walls of this render are not marked as seen on the automap.
extern bool r_dontmaplines;
// The view as it was when the current pass began, for stacked sectors.
extern DVector3 stacked_viewpos;
extern DAngle stacked_angle;
extern int stacked_extralight;
extern double stacked_visibility;

// Accumulated seconds of the parts of a frame: started by subtracting the
// monotonic clock, stopped by adding it.
extern double WallCycles;
extern double PlaneCycles;
extern double MaskedCycles;
extern double WallScanCycles;
double R_ClockSeconds();

EXTERN_CVAR(String, r_viewsize)
EXTERN_CVAR(Bool, r_shadercolormaps)
EXTERN_CVAR(Int, r_columnmethod)
EXTERN_CVAR(Int, r_portal_recursions)
EXTERN_CVAR(Bool, r_highlight_portals)

// Start-up of the renderer's tables and drawers; registers the shut-down.
void R_InitRenderer();
// The exit function: frees the sprite and plane pools and the wall code's.
void R_ShutdownRenderer();
// Frees the pooled visplanes after a mode change.
void R_MultiresInit();
// Points the drawers at the render target's view window.
void R_SetupBuffer();
// The projection of a view window of the given size (see R_SetWindow).
void R_SWRSetWindow(int windowsize, int fullwidth, int fullheight, int stbartop, float trueratio);
void R_InitTextureMapping();
// The light visibility, clamped to +-204.7; the tables follow once the
// window is set up.
void R_SetVisibility(double visibility);
double R_GetVisibility();
void R_SetupColormap(player_t *player);
void R_SetupFreelook();
void R_CopyStackedViewParameters();
// One top-level render into RenderTarget.
void R_RenderActorView(AActor *actor, bool dontmaplines = false);
// A render into a canvas; the screen's window is put back afterwards.
void R_RenderViewToCanvas(AActor *actor, DCanvas *canvas, int x, int y, int width, int height,
    bool dontmaplines = false);
