// The least versions of the statistics file's part in a new game and a
// level change: the new game is recorded, the level change does nothing.

#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "playsim/standinlog.h"

void STAT_StartNewGame(const char *mapname)
{
	StandInLog.Record("STAT_StartNewGame", mapname);
}

void STAT_ChangeLevel(const char *)
{
}
