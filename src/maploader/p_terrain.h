#pragma once
// Terrain types of floors, by index and by name.

#include "core/name.h"
#include "core/tarray.h"

// The terrain names in index order.
extern TArray<FName> TerrainNames;

// The name of a terrain; None for no terrain or an index outside the table.
FName P_GetTerrainName(int terrainnum);
// The index of the terrain of that name; -1 when there is none.
int P_FindTerrain(FName name);
