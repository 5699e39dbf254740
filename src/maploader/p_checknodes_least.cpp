// The GL check of a BSP is not made yet: the nodes stay as they are and no
// second side loop is asked for.

#include "maploader/p_setup.h"
#include "playsim/standinlog.h"

bool P_CheckNodes(MapData *, bool rebuilt, int buildtime)
{
	StandInLog.Record("P_CheckNodes", rebuilt, buildtime);
	return false;
}
