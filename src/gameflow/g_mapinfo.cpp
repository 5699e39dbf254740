// The MAPINFO family and the statistics file. Neither is read yet: the map
// definitions stay those the program starts with.

#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"

void G_ParseMapInfo(FString)
{
}

void ReadStatistics()
{
}

void InitActorNumsFromMapinfo()
{
}

void FMapInfoParser::ParseOpenBrace()
{
	sc.MustGetStringName("{");
}
