// UMAPINFO is not read yet: its two entry points record their calls in
// StandInLog.

#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "playsim/standinlog.h"

int ParseUMapInfo(int lumpnum)
{
	StandInLog.Record("ParseUMapInfo", lumpnum);
	return 0;
}

void CommitUMapinfo(level_info_t *)
{
	StandInLog.Record("CommitUMapinfo");
}
