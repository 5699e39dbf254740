// The least versions of the player services a new body calls.

#include "player/p_spawnplayer_standins.h"

#include "player/d_player.h"
#include "playsim/standinlog.h"

void P_SetupPsprites(player_t *player, bool startweaponup)
{
	StandInLog.Record("P_SetupPsprites", player->mo, startweaponup);
}
