// Until teleporters exist, teleport fog is recorded in StandInLog.

#include "mapspecials/p_teleport.h"

#include "playsim/standinlog.h"

void P_SpawnTeleportFog(AActor *mobj, const DVector3 &pos, bool beforeTele, bool setTarget)
{
	StandInLog.Record("P_SpawnTeleportFog", mobj, pos, beforeTele, setTarget);
}
