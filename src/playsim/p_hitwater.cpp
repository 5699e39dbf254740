// Until terrain splashes exist, a hit on water records where it was and
// finds no liquid.

#include "maploader/r_defs.h"
#include "playsim/p_attacks.h"
#include "playsim/standinlog.h"

bool P_HitWater(AActor *thing, sector_t *sec, const DVector3 &pos, bool checkabove, bool alert, bool force)
{
	StandInLog.Record("P_HitWater", thing, sec != nullptr ? sec->sectornum : -1, pos, checkabove, alert, force);
	return false;
}
