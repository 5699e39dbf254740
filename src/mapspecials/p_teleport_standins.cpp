// Until teleporters exist, teleport fog is recorded in StandInLog, and
// sector action things are recorded as they are triggered.

#include "mapspecials/p_teleport.h"

#include "maploader/r_defs.h"
#include "mapspecials/mapspecials_standins.h"
#include "playsim/standinlog.h"

void P_SpawnTeleportFog(AActor *mobj, const DVector3 &pos, bool beforeTele, bool setTarget)
{
	StandInLog.Record("P_SpawnTeleportFog", mobj, pos, beforeTele, setTarget);
}

bool sector_t::TriggerSectorActions(AActor *thing, int activation)
{
	StandInLog.Record("sector_t::TriggerSectorActions", sectornum, thing, activation);
	return MapSpecialsStandIn.SectorActionsRan;
}
