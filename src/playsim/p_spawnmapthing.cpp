// Spawning map things. No actor is made from a map thing yet.

#include "playsim/p_spawnmapthing.h"

FSpawnMapThingStandIn SpawnMapThingStandIn;

AActor *P_SpawnMapThing(FMapThing *mthing, int position)
{
	SpawnMapThingStandIn.Calls.Push({mthing, position});
	if (SpawnMapThingStandIn.Spawner != nullptr)
		return SpawnMapThingStandIn.Spawner(mthing, position);
	return nullptr;
}
