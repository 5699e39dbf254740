#include "gameflow/g_players.h"

#include "actors/info.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"
#include "player/p_pspr.h"

player_t players[MAXPLAYERS];
bool playeringame[MAXPLAYERS];
int SinglePlayerClass[MAXPLAYERS];

// The "no change" marker is the weapon class's descriptor, which the class
// system's shutdown deletes.
void ClearPlayersPendingWeapons()
{
	for (player_t &player : players)
		player.PendingWeapon = nullptr;
}
