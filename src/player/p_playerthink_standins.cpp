// The least version of the player's per-tic thinking: until players move,
// each call is recorded with the slot.

#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/standinlog.h"

void P_PlayerThink(player_t *player)
{
	StandInLog.Record("P_PlayerThink", static_cast<int>(player - players));
}
