// Level setup. No level is loaded yet; freeing empties what the level holds.

#include "maploader/p_setup.h"

#include "console/c_cvars.h"
#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/mapthing.h"
#include "maploader/p_bsp.h"
#include "maploader/p_terrain.h"
#include "maploader/p_uymfkeys.h"

bool ForceNodeBuild;
TArray<int> linemap;
TArray<sideinit_t> sidetemp;
int sidecount;
TArray<vertexdata_t> vertexdatas;
TArray<line_t *> linebuffer;

CVAR(Bool, showloadtimes, false, 0)

void P_FreeLevelData()
{
	level.vertexes.Clear();
	level.sectors.Clear();
	level.extsectors.Clear();
	level.lines.Clear();
	linebuffer.Clear();
	level.sides.Clear();
	level.sectorPortals.Clear();
	P_FreeSegs();
	P_FreeSubsectors();
	P_FreeNodes();
	P_FreeBlockMap();
	P_FreeReject();
	MapThingsConverted.Clear();
	MapThingsUserDataIndex.Clear();
	MapThingsUserData.Clear();
	P_ClearUYMFKeys();
}

// Of the play code's definitions only the terrains are read so far.
void P_Init()
{
	P_InitTerrainTypes();
}
