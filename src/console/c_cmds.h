#pragma once
// The cheat gate of the console's game commands.

#include "console/c_cvars.h"

// True when cheats are refused now: the skill disables them, or a network or
// deathmatch game runs, and "sv_cheats" is off. With printmsg the refusal is
// printed.
bool CheckCheatmode(bool printmsg = true);

EXTERN_CVAR(Bool, sv_cheats)
EXTERN_CVAR(Bool, sv_unlimited_pickup)
