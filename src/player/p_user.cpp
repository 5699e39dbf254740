// Server settings of the player's play loop.

#include "player/d_player.h"

// A single player who dies respawns as in a cooperative game.
CVAR(Bool, sv_singleplayerrespawn, false, CVF_SERVERINFO | CVF_CHEAT)
