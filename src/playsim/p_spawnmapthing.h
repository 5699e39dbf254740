#pragma once
// Spawning one map thing: an actor, a player, or a player or deathmatch
// start to remember.

#include "core/tarray.h"

class AActor;
struct FMapThing;

// The spawned actor, or null when the thing spawns none.
AActor *P_SpawnMapThing(FMapThing *mthing, int position);

// Map things spawn nothing yet: each call is recorded here, and Spawner,
// when set, makes the actor the call returns.
struct FSpawnMapThingStandIn
{
	struct Call
	{
		FMapThing *Thing;
		int Position;
	};
	TArray<Call> Calls;
	AActor *(*Spawner)(FMapThing *mthing, int position) = nullptr;
};
extern FSpawnMapThingStandIn SpawnMapThingStandIn;
