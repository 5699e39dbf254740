#pragma once
// The 3D view's window on the screen.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/vectors.h"

class DCanvas;

// Offsets of the view window from the screen's top left corner: not zero
// when the view is reduced and a border surrounds it.
extern int viewwindowx;
extern int viewwindowy;
// The height of the 3D view in pixels: the screen's height unless the view
// is reduced.
extern int viewheight;
extern int viewwidth;
// The view centre's screen column and row: half the view's width and
// height; looking up and down moves centery.
extern int centerx;
extern int centery;
// The centre column corrected for the screen's aspect ratio.
extern int centerxwide;
// The view height without the status bar: the whole scaled area.
extern int freelookviewheight;
// The view size in use, 3..12: 10 and more is a full-screen view.
extern int setblocks;
// The aspect ratio the view is drawn for.
extern float WidescreenRatio;
// The horizontal field of view, 5..170 degrees.
extern DAngle FieldOfView;
// The tangent of half the horizontal field of view as the view window
// shows it.
extern double FocalTangent;
// The top row of the status bar; the program points this at the bar's own
// record at start-up, and without one the view reaches the screen's bottom.
extern const int *ViewStatusBarTop;
// The view size the user chose; 10 and more is a full-screen view.
EXTERN_CVAR(Int, screenblocks)
// The canvas the view is drawn into.
extern DCanvas *RenderTarget;
// Sets the field of view in degrees, 5..170.
void R_SetFOV(float fov);
// Asks for a view of the given size at the next frame.
void R_SetViewSize(int blocks);
// Computes the view window for the current screen and view size.
void R_ExecuteSetViewSize();
// The view window for a target of fullwidth x fullheight pixels whose
// status bar starts at row stbartop; a canvas target takes its own ratio.
void R_SetWindow(int windowsize, int fullwidth, int fullheight, int stbartop, bool renderingToCanvas);

// The eye the world moves and the view's history between tics: the camera
// entries and the path through portals.
#include "swrenderer/view/r_pastviewer.h"
#include "swrenderer/view/r_viewpoint.h"

// The renderer's start-up: the translation tables, the view size and the
// renderer's own tables.
void R_Init();
// A fatal error naming the first entry of the renderer's tables of calls into
// later folders (drawers, sound, network, status bar) that the program left
// empty. Only ViewImports.Scene.NetUpdate is optional.
void R_CheckHooks();

// The millisecond time of the frame being rendered; warped textures remake
// their pixels when it changes.
extern uint32_t r_FrameTime;

class AActor;
struct player_t;
struct sector_t;

// Sine and cosine of ViewAngle, and the same times FocalTangent.
extern double ViewSin, ViewCos;
extern double ViewTanSin, ViewTanCos;
// The chase camera is in use: the camera actor is drawn.
extern bool r_showviewer;
// Start and end of the view's straight path in the tic when it passed a
// portal.
extern DVector3 ViewPath[2];
// The frame's extra light, from the camera's player, in steps of 16 light
// levels: within plus or minus ExtraLightLimit, or the smallest int, which
// asks for the inverse colormap.
extern int extralight;
// Far beyond the whole range of light levels, and small enough that the
// shade products of walls, planes and sprites stay inside an int.
constexpr int ExtraLightLimit = 256;

EXTERN_CVAR(Float, r_quakeintensity)
EXTERN_CVAR(Float, transsouls)
EXTERN_CVAR(Bool, r_deathcamera)
EXTERN_CVAR(Int, r_clearbuffer)
EXTERN_CVAR(Bool, r_drawvoxels)
EXTERN_CVAR(Bool, r_drawplayersprites)

// Sets up the view of a frame seen from the actor: camera, interpolation,
// quakes, the sector's colour blend and the optional clearing of the view.
void R_SetupFrame(AActor *actor);
// The frame's eye between the entry's last two tics, at frac of the way.
void R_InterpolateView(player_t *player, double frac, InterpolationViewer *iview);
// Recomputes ViewSin, ViewCos, ViewTanSin and ViewTanCos.
void R_SetViewAngle();
