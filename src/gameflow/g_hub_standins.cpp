// The least versions of the hub and statistics work that a new game and a
// level load call: they record the call.

#include "gameflow/g_level.h"
#include "playsim/standinlog.h"

int exitflags;

void G_ClearHubInfo()
{
	StandInLog.Record("G_ClearHubInfo");
}

void G_UnSnapshotLevel(bool hubLoad)
{
	StandInLog.Record("G_UnSnapshotLevel", hubLoad);
}

void G_FinishTravel()
{
	StandInLog.Record("G_FinishTravel");
}

void STAT_StartNewGame(const char *mapname)
{
	StandInLog.Record("STAT_StartNewGame", mapname);
}
