// The least readers of the MAPINFO blocks whose records are not built yet:
// they take the block off the text. UMAPINFO is not read; its two entry
// points record their calls in StandInLog.

#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "playsim/standinlog.h"

void FMapInfoParser::ParseYelkEdNums()
{
	SkipBlock("yelkednums");
}

int ParseUMapInfo(int lumpnum)
{
	StandInLog.Record("ParseUMapInfo", lumpnum);
	return 0;
}

void CommitUMapinfo(level_info_t *)
{
	StandInLog.Record("CommitUMapinfo");
}
