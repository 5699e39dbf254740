/*
 * Defines the shared game-state globals and the developer variable; precache starts set and
 * gamestate starts at Startup.
 */
#include "console/g_state.h"

int gamestate = Startup;
bool netgame;
int consoleplayer;
bool multiplayer;
bool multiplayernext;
bool demoplayback;
bool precache = true;
bool demorecording;
int gametic;
bool viewactive;

CVAR(Int, developer, 0, CVF_ARCHIVE | CVF_GLOBAL)
