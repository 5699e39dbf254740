// Level setup. No level is loaded yet; freeing empties what the level holds.

#include "maploader/p_setup.h"

#include "gameflow/g_level.h"

void P_FreeLevelData()
{
	level.vertexes.Clear();
	level.sectors.Clear();
	level.lines.Clear();
	level.sides.Clear();
	level.sectorPortals.Clear();
}

// Levels own no block arenas yet.
void P_FreeExtraLevelData()
{
}

// None of the play code's definitions is read yet.
void P_Init()
{
}
