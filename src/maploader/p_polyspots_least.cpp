// Polyobject spots are not collected yet: the builder gets none.

#include "maploader/p_polyspots.h"
#include "playsim/standinlog.h"

void P_GetPolySpots(MapData *, TArray<FNodeBuilder::FPolyStart> &, TArray<FNodeBuilder::FPolyStart> &)
{
	StandInLog.Record("P_GetPolySpots");
}
