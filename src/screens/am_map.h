#pragma once
// The automap.

#include "console/c_cvars.h"
#include "core/vectors.h"
#include "screens/am_colorsets.h"
#include "textures/textures.h"

// The automap is showing in place of the view.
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
// things as well.
EXTERN_CVAR(Int, am_cheat)

class FSerializer;
// Saves or restores the automap's marks in a level snapshot. Until the
// automap has marks, nothing is written or read.
void AM_SerializeMarkers(FSerializer &arc);

// The centre of the automap view, in map coordinates.
DVector2 AM_GetPosition();

// Closes the automap.
void AM_Stop();
// Draws the automap over the view.
void AM_Drawer();
// Fits the automap to a new screen size.
void AM_NewResolution();

// Prepares the automap for the level just loaded. Until the automap draws,
// the call is recorded in StandInLog.
void AM_LevelInit();

// Reads the automap's shapes, which must include a player arrow, and finds
// the mark digits.
void AM_StaticInit();

// The digits drawn at the marks, "AMMNUM0" to "AMMNUM9"; without digit 0
// no mark can be set.
extern FTextureID mark_digits[10];
// The slot the next mark goes to, 0 to 9.
extern int markpointnum;
// The full-screen map's background picture; -1 when there is none.
extern FTextureID background_tex;

// One tic of the automap. Until the automap moves, the call is recorded in
// StandInLog.
void AM_Ticker();
// Opens or closes the automap, as its key asks through the game ticker.
// Until the automap draws, the call is recorded in StandInLog.
void AM_ToggleMap();

struct event_t;
// The automap's keys: with lastchance false the full-screen map's (before
// the bindings), with true the overlay's (after them); true when the event
// was used. Until the automap moves, the least version records the call and
// takes nothing.
bool AM_Responder(event_t *ev, bool lastchance);
