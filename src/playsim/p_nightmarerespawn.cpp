// A dead monster comes back where the map put it, on skills that respawn
// monsters: a fresh actor of its class at its spawn point, unless something
// stands there.

#include "actors/info.h"
#include "maploader/mapthing.h"
#include "mapspecials/p_teleport.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "playsim/p_spawnmapthing.h"

namespace
{

// A floor spawn stays between its floor and ceiling.
void KeepBetweenPlanes(AActor *mo)
{
	if (mo->pos.Z < mo->floorz)
		mo->pos.Z = mo->floorz;
	if (mo->pos.Z + mo->Height > mo->ceilingz)
		mo->pos.Z = mo->ceilingz - mo->Height;
}

} // namespace

void P_NightmareRespawn(AActor *mobj)
{
	mobj->skillrespawncount++;

	auto *cls = static_cast<PClassActor *>(mobj->GetClass());
	const auto *defaults = reinterpret_cast<const AActor *>(cls->DefaultInstance);
	const double z = (defaults->flags & MF_SPAWNCEILING) ? ZPOS_CEILING
	                 : (defaults->flags2 & MF2_SPAWNFLOAT) ? ZPOS_RANDOM
	                                                       : ZPOS_FLOOR;
	AActor *mo = AActor::StaticSpawn(cls, DVector3(mobj->SpawnPoint.XY(), z), NO_REPLACE, true);
	mo->health = mo->SpawnHealth();

	if (z == ZPOS_CEILING)
		mo->pos.Z -= mobj->SpawnPoint.Z;
	else if (z == ZPOS_FLOOR)
	{
		mo->pos.Z += mobj->SpawnPoint.Z;
		KeepBetweenPlanes(mo);
	}
	P_FindFloorCeiling(mo, FLOORCEIL_SAMESECTOR | FLOORCEIL_3DONLY | FLOORCEIL_3DLIMIT);
	if (z == ZPOS_FLOOR)
		KeepBetweenPlanes(mo);

	if (!P_CheckPosition(mo, mo->pos.XY(), true))
	{
		// Something stands on the spot: the corpse stays.
		mo->ClearCounters();
		mo->Destroy();
		return;
	}

	mo->SpawnPoint = mobj->SpawnPoint;
	mo->SpawnAngle = mobj->SpawnAngle;
	mo->SpawnFlags = mobj->SpawnFlags & ~MTF_DORMANT;
	mo->angle = DAngle(double(mobj->SpawnAngle));
	mo->HandleSpawnFlags();
	mo->reactiontime = 18;
	mo->CopyFriendliness(mobj, false, true);
	mo->Translation = mobj->Translation;
	mo->skillrespawncount = mobj->skillrespawncount;
	mo->Prev.Z = mo->pos.Z;

	P_SpawnTeleportFog(mobj, mobj->pos, true, true);
	P_SpawnTeleportFog(mo, DVector3(mobj->SpawnPoint.XY(), mo->pos.Z), false, true);
	mobj->Destroy();
}
