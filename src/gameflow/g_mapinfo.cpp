// The MAPINFO family and the statistics file. Neither is read yet: the map
// definitions stay those the program starts with.

#include "gameflow/g_level.h"

void G_ParseMapInfo(FString)
{
}

void ReadStatistics()
{
}

void InitActorNumsFromMapinfo()
{
}
