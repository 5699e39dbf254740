#pragma once
// The automap: the top-down map of the level, shown full screen or over the
// 3D view. Its state, view, scale, input and per-frame drawing order.

#include "console/c_cvars.h"
#include "core/vectors.h"
#include "screens/am_colorsets.h"
#include "screens/am_shapes.h"
#include "textures/textures.h"

// The automap is shown: full screen while viewactive is false, over the 3D
// view while it is true.
extern bool automapactive;

// The automap draws textured floors, which needs GL-style nodes.
EXTERN_CVAR(Bool, am_textured)
// The status bar's texts over the automap: the level and game times, and
// the monster, secret and item counts.
EXTERN_CVAR(Bool, am_showtime)
EXTERN_CVAR(Bool, am_showtotaltime)
EXTERN_CVAR(Bool, am_showmonsters)
EXTERN_CVAR(Bool, am_showsecrets)
EXTERN_CVAR(Bool, am_showitems)
// How much the cheat shows of the map: 0 as earned, 1 every line, 2 the
// things as well, and so on up.
EXTERN_CVAR(Int, am_cheat)
EXTERN_CVAR(Int, am_rotate)
EXTERN_CVAR(Int, am_overlay)
EXTERN_CVAR(Int, am_map_secrets)
EXTERN_CVAR(Int, am_drawmapback)
EXTERN_CVAR(Bool, am_showkeys)
EXTERN_CVAR(Bool, am_showkeys_always)
EXTERN_CVAR(Int, am_showtriggerlines)
EXTERN_CVAR(Int, am_showthingsprites)
EXTERN_CVAR(Int, am_emptyspacemargin)
EXTERN_CVAR(Int, am_showsubsector)
EXTERN_CVAR(Int, am_showalllines)
EXTERN_CVAR(Bool, am_followplayer)
EXTERN_CVAR(Bool, am_portaloverlay)

// A line in pixels, as the clipper hands it to the line drawer.
struct fpoint_t
{
	int x, y;
};

struct fline_t
{
	fpoint_t a, b;
};

// The map has been stopped and not started since.
extern bool am_stopped;
// The view rectangle in map units: lower-left corner, size, far corner.
extern double view_x, view_y, view_w, view_h, view_x2, view_y2;
// The window on screen the map is drawn into, in pixels.
extern int win_x, win_y, win_w, win_h;
// Pixels per map unit and its inverse, with the limits of the former.
extern double scale_mtof, scale_ftom;
extern double scale_min, scale_max;
// The bounding box of the level's vertices.
extern double map_min_x, map_min_y, map_max_x, map_max_y, map_w, map_h;
// The view the "big" toggle saved.
extern double saved_x, saved_y, saved_w, saved_h;
extern int big_mode;
// The position the view last followed; a follow_last_x of the largest float
// forces the next follow step to move the view.
extern double follow_last_x, follow_last_y;
// This tic's pan step in map units, before the screen-size correction.
extern double pan_step_x, pan_step_y;
// The one-shot factor "am_zoom" asks for; 0 when none.
extern double zoom_request;
extern int grid_on;
extern bool textured_on;
// The user's marks; x -1 is an empty slot.
extern mpoint_t markpoints[10];
// The slot the next mark goes to, 0 to 9.
extern int markpointnum;
// The digits drawn at the marks, "AMMNUM0" to "AMMNUM9"; without digit 0
// no mark can be set.
extern FTextureID mark_digits[10];
// The full-screen map's background picture; -1 when there is none.
extern FTextureID background_tex;
// Scroll offsets of the background picture, in pixels.
extern double background_ofs_x, background_ofs_y;
// The linked portal group drawn without displacement.
extern int map_portal_group;
// Lines flagged not to be drawn may be revealed on this level.
extern bool am_showallenabled;

// The largest float: as follow_last_x it makes the next follow step move.
constexpr double AM_NoFollowPosition = 3.4028234663852886e38;

class FSerializer;
// Writes or reads the marks and the scale under "automarkers" in a level
// snapshot.
void AM_SerializeMarkers(FSerializer &arc);

// The centre of the automap view, in map coordinates.
DVector2 AM_GetPosition();

// Reads the automap's shapes, which must include a player arrow, and finds
// the mark digits.
void AM_StaticInit();
// Resets the automap for the level just loaded; the map stays open or
// closed as it was.
void AM_LevelInit();
void AM_Start();
// Closes the automap.
void AM_Stop();
// Opens, switches or closes the automap, as its key asks through the game
// ticker.
void AM_ToggleMap();
// One tic of the automap: follow or pan, zoom.
void AM_Ticker();
// Draws the automap for this frame.
void AM_Drawer();
// Fits the automap to a new screen size.
void AM_NewResolution();

struct event_t;
// The automap's keys: with last false the full-screen map's (before the
// bindings), with true the overlay's (after them); true when the event was
// used up.
bool AM_Responder(event_t *ev, bool last);

// The operations the drawing passes share.
void AM_activateNewScale();
void AM_saveScaleAndLoc();
void AM_restoreScaleAndLoc();
void AM_minOutWindowScale();
void AM_maxOutWindowScale();
void AM_changeWindowScale();
void AM_changeWindowLoc();
void AM_doFollowPlayer();
void AM_initVariables();
bool AM_addMark();
void AM_clearMarks();
// Turns the vector counter-clockwise by the angle.
void AM_rotate(double *x, double *y, DAngle angle);
// Turns a map point about the view centre so that the camera faces up.
void AM_rotatePoint(double *x, double *y);
// The map turns with the camera: "am_rotate" 1, or 2 over the 3D view.
bool AM_Rotating();
void AM_clearFB(const AMColor &color);
void AM_drawCrosshair(const AMColor &color);
void AM_scrollBackground(double dx, double dy);
// Recomputes scale_min and scale_max for the screen and the map bounds.
void AM_calcMinMaxScale();

// A map point's pixel in the window.
int AM_MapToPixelX(double x);
int AM_MapToPixelY(double y);

// The line, thing, mark and floor passes of a frame.
bool AM_clipMline(mline_t *ml, fline_t *fl);
void AM_drawMline(mline_t *ml, const AMColor &color);
void AM_drawGrid(const AMColor &color);
void AM_drawWalls(bool allmap);
void AM_drawPlayers();
void AM_drawKeys();
void AM_drawThings();
void AM_drawAuthorMarkers();
void AM_drawMarks();
void AM_showSS();
void AM_drawSubsectors();

struct line_t;
struct sector_t;
struct seg_t;
struct FPolySeg;
// The search for an action of a kind behind a line: the line's own special
// when a player sets it off, the front sector's actions that work from this
// side, then the back sector's. Hands back the matching special and args.
bool AM_checkSpecialBoundary(line_t &line, bool (*test)(int, const int *), int *special = nullptr,
    const int **args = nullptr);
// One sector's action chain; with useonly only actions used by use count.
bool AM_checkSectorActions(sector_t *sector, bool (*test)(int, const int *), int *special, const int **args,
    bool useonly);
bool AM_isTeleportBoundary(line_t &line);
bool AM_isExitBoundary(line_t &line);
bool AM_isTriggerBoundary(line_t &line);
// A locked line, with its lock number.
bool AM_isLockBoundary(line_t &line, int *lock = nullptr);
// The visible 3D floors on the two sides of the line differ.
bool AM_Check3DFloors(line_t *line);
void AM_drawSeg(seg_t *seg, const AMColor &color);
// Draws a shape: each line scaled (unless scale is 0), turned (unless the
// angle is 0), moved to (x, y) and drawn.
void AM_drawLineCharacter(const mline_t *lineguy, size_t lineguylines, double scale, DAngle angle,
    const AMColor &color, double x, double y);
void AM_drawPolySeg(FPolySeg *seg, const AMColor &color);

#ifdef THYRREL_TEST_HOOKS
// How many points the textured floors' polygon list holds room for.
size_t AM_PolyPointCapacity();
#endif
