// Sound zones: sectors joined by two-sided lines that are not zone
// boundaries share one reverb environment.

#include <algorithm>
#include <vector>

#include "console/c_console.h"
#include "gameflow/g_level.h"
#include "maploader/p_setup.h"
#include "sound/s_environment.h"

TArray<zone_t> Zones;

namespace
{

// 0xFFFF marks a sector without a zone, so zone numbers end one below it;
// a level with more connected areas puts the rest into the last zone.
constexpr uint16_t NO_ZONE = 0xFFFF;
constexpr int MAX_ZONE = 0xFFFE;


} // namespace

// A chain of connected sectors is as long as the map makes it, so the walk
// keeps its own stack rather than recursing once per sector. Every sector
// reached gets the same number, so the order of the walk does not show.
void P_FloodZone(sector_t *sec, int zonenum)
{
	if (sec->ZoneNumber == zonenum)
		return;
	sec->ZoneNumber = uint16_t(zonenum);
	std::vector<sector_t *> pending = {sec};
	while (!pending.empty())
	{
		sector_t *current = pending.back();
		pending.pop_back();
		for (int i = 0; i < current->linecount; i++)
		{
			const line_t *check = current->Lines[i];
			if (check->sidedef[1] == nullptr || (check->flags & ML_ZONEBOUNDARY))
				continue;
			sector_t *other = check->frontsector == current ? check->backsector : check->frontsector;
			if (other != nullptr && other->ZoneNumber != zonenum)
			{
				other->ZoneNumber = uint16_t(zonenum);
				pending.push_back(other);
			}
		}
	}
}

void P_FloodZones()
{
	int z = 0;
	for (sector_t &sec : level.sectors)
	{
		if (sec.ZoneNumber != NO_ZONE)
			continue;
		P_FloodZone(&sec, std::min(z, MAX_ZONE));
		z++;
	}
	Zones.Resize(unsigned(std::min(z, MAX_ZONE + 1)));

	ReverbContainer *env = S_FindEnvironment(level.DefaultEnvironment);
	if (env == nullptr)
	{
		Printf("Sound environment %d, %d not found\n", level.DefaultEnvironment >> 8, level.DefaultEnvironment & 255);
		env = DefaultEnvironments[0];
	}
	for (zone_t &zone : Zones)
		zone.environment = env;
}
