// Whether a player is frozen in place reads the game state and the level,
// which live here, so the player code asks through this.

#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "player/d_player.h"

bool P_IsPlayerTotallyFrozen(const player_t *player)
{
	return gamestate == TitleLevel || (player->cheats & CHEAT_TOTALLYFROZEN) ||
	       ((level.flags2 & LEVEL2_FROZEN) && player->timefreezer == 0);
}
