#include "gameflow/g_state.h"

int gamestate = Startup;
bool netgame;
bool demoplayback;

CVAR(Int, developer, 0, 0)
