// Slope things and copied slopes are not made yet; the calls are recorded,
// with whether a vertex table came along.

#include "maploader/mapthing.h"
#include "maploader/p_setup.h"
#include "playsim/standinlog.h"

void P_SpawnSlopeMakers(FMapThing *firstmt, FMapThing *lastmt, const int *oldvertextable)
{
	StandInLog.Record("P_SpawnSlopeMakers", int(lastmt - firstmt), oldvertextable != nullptr);
}

void P_CopySlopes()
{
	StandInLog.Record("P_CopySlopes");
}
