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
// The top row of the status bar; the status bar points this at its own
// record, and without one the view reaches the screen's bottom.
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
// Stamps lines and sectors as visited by one pass of a geometry walk. A
// walk advances it through ValidCountNext, which wraps at 2^32: marks are
// only ever compared for equality.
extern int validcount;

inline int ValidCountNext()
{
	validcount = int(unsigned(validcount) + 1u);
	return validcount;
}

struct subsector_t;
// The render tree's leaf holding the point, given in 16.16 fixed point; the
// first render subsector when the tree has no nodes.
subsector_t *R_PointInSubsector(int32_t x, int32_t y);

// The next frame's view starts afresh instead of interpolating from the
// last one.
void R_ResetViewInterpolation();

// A point with the view's change of height and turn there.
struct DVector3a
{
	DVector3 pos;
	DAngle angle;
};
// A point the view interpolation must pass through: where the camera left
// a portal and where it came out. Until the view interpolates along a path,
// the points and the resets are recorded in StandInLog.
void R_AddInterpolationPoint(const DVector3a &vec);
// Forgets the points of the last tic's view path.
void R_ClearInterpolationPath();

// The next frame is drawn without interpolating from the last view.
extern bool r_NoInterpolate;

// The renderer's start-up: the translation tables, the view size and the
// renderer's own tables.
void R_Init();

// The millisecond time of the frame being rendered; warped textures remake
// their pixels when it changes.
extern uint32_t r_FrameTime;
