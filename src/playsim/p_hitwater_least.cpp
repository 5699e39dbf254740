// Until terrain splashes spawn their actors, hitting water splashes
// nothing but a record in StandInLog; the answer, whether the floor is liquid, is already the real one
// for a sector's own floor.

#include "playsim/p_hitwater.h"

#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/standinlog.h"

bool P_HitWater(AActor *thing, sector_t *sec, const DVector3 &pos, bool checkabove, bool alert, bool force)
{
	// A predicted tic is replayed for real later; it splashes nothing.
	if (thing->player != nullptr && (thing->player->cheats & CHEAT_PREDICTING))
		return false;
	StandInLog.Record("P_HitWater", thing, sec->sectornum, pos, checkabove, alert, force);
	const int terrain = sec->GetTerrain(sector_t::floor);
	return terrain >= 0 && unsigned(terrain) < Terrains.Size() && Terrains[terrain].IsLiquid;
}
