// The least versions of the game flow's part in a level load: the
// intermission record, the choice of random and deathmatch starts, and the
// map backup. They record the call.

#include "gameflow/g_level.h"
#include "maploader/mapthing.h"
#include "playsim/standinlog.h"

wbstartstruct_t wminfo;

// The player's own start when the map has one, else the first start of any
// player, else the player's empty start at the origin: enough to place
// players on the single-start maps used so far, and never null.
FPlayerStart *G_PickPlayerStart(int playernum, int flags)
{
	StandInLog.Record("G_PickPlayerStart", playernum, flags);
	if (playerstarts[playernum].type != 0 || AllPlayerStarts.Size() == 0)
		return &playerstarts[playernum];
	return &AllPlayerStarts[0];
}

void G_DeathMatchSpawnPlayer(int playernum)
{
	StandInLog.Record("G_DeathMatchSpawnPlayer", playernum);
}

void P_BackupMapData()
{
	StandInLog.Record("P_BackupMapData");
}

void P_FreeMapDataBackup()
{
	StandInLog.Record("P_FreeMapDataBackup");
}
