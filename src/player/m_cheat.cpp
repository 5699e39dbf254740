#include "player/m_cheat.h"

#include "gameflow/g_players.h"

// Only the chase camera exists so far: the other cheats need the player's
// pawn and inventory.
void cht_DoCheat(player_t *player, int cheat)
{
	if (cheat == CHT_CHASECAM)
		player->cheats ^= CHEAT_CHASECAM;
}
