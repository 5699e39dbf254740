// The least versions of the game flow's part in a level load: the
// intermission record and the map backup. They record the call.

#include "gameflow/g_level.h"
#include "playsim/standinlog.h"

wbstartstruct_t wminfo;

void P_BackupMapData()
{
	StandInLog.Record("P_BackupMapData");
}

void P_FreeMapDataBackup()
{
	StandInLog.Record("P_FreeMapDataBackup");
}
