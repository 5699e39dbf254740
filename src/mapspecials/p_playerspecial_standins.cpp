// Sector damage and specials under a player do not run yet: each call is
// recorded in StandInLog (without the player, whose record the map code
// does not see), so that the player's tic shows when it asks.

#include "mapspecials/p_spec.h"
#include "maploader/r_defs.h"
#include "playsim/standinlog.h"

void P_PlayerInSpecialSector(player_t *, sector_t *sector)
{
	StandInLog.Record("P_PlayerInSpecialSector", sector != nullptr ? sector->sectornum : -1);
}

void P_PlayerOnSpecialFlat(player_t *, int floorType)
{
	StandInLog.Record("P_PlayerOnSpecialFlat", floorType);
}
