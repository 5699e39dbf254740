// The least versions of lowering, raising and bobbing weapons: until
// weapons move, each lowering and raising is recorded with the player's pawn
// and the weapons involved, and the weapon does not bob.

#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/standinlog.h"

void P_DropWeapon(player_t *player)
{
	StandInLog.Record("P_DropWeapon", player->mo.Get(), player->ReadyWeapon.Get());
}

void P_BringUpWeapon(player_t *player)
{
	AWeapon *pending = player->PendingWeapon.ForceGet();
	StandInLog.Record("P_BringUpWeapon", player->mo.Get(), pending == WP_NOCHANGE ? nullptr : pending);
}

void P_BobWeapon(player_t *, float *x, float *y, double)
{
	*x = 0;
	*y = 0;
}
