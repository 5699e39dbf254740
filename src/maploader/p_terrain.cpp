// Terrain types.

#include "maploader/p_terrain.h"

TArray<FName> TerrainNames;

FName P_GetTerrainName(int terrainnum)
{
	if (terrainnum < 0 || unsigned(terrainnum) >= TerrainNames.Size())
		return NAME_None;
	return TerrainNames[terrainnum];
}

int P_FindTerrain(FName name)
{
	if (name == NAME_None)
		return -1;
	for (unsigned i = 0; i < TerrainNames.Size(); i++)
	{
		if (TerrainNames[i] == name)
			return int(i);
	}
	return -1;
}
