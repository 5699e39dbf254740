// Sound zones are not flooded yet: every sector is in no zone.

#include "gameflow/g_level.h"
#include "maploader/p_setup.h"
#include "playsim/standinlog.h"

TArray<zone_t> Zones;

void P_FloodZones()
{
	StandInLog.Record("P_FloodZones");
	for (sector_t &sector : level.sectors)
		sector.ZoneNumber = 0xFFFF;
	Zones.Clear();
}
