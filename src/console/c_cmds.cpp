// Game and cheat commands and their variables.

#include "console/c_cvars.h"

// Lets the console set cheat variables and run cheat commands where they are
// otherwise refused.
CVAR(Bool, sv_cheats, false, CVF_SERVERINFO | CVF_LATCH)
