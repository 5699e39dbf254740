#include "gameflow/g_state.h"

int gamestate = Startup;
bool netgame;
bool demoplayback;
bool demorecording;
int gametic;

CVAR(Int, developer, 0, 0)
