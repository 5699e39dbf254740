// The least version of the specials a new level sets up: level setup calls
// it in a fixed order, which it records.

#include "maploader/p_edata.h"
#include "mapspecials/p_spec.h"
#include "playsim/standinlog.h"

// Of the specials' work, only the ExtraData sectors are set up: they come
// after the sector specials, which do nothing yet.
void P_SpawnSpecials()
{
	StandInLog.Record("P_SpawnSpecials");
	ProcessEDSectors();
}
