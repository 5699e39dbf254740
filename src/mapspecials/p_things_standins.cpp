// Removing and raising things. Removal is whole; raising records its calls
// until revival through raise states exists.

#include "gameflow/g_players.h"
#include "mapspecials/p_things.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/standinlog.h"

FThingStandIn ThingStandIn;

void P_RemoveThing(AActor *actor)
{
	StandInLog.Record("P_RemoveThing", actor);
	// A player's body stays while the player is in it.
	if (actor->player != nullptr && actor->player->mo == actor)
		return;
	// So does an item somebody carries: it leaves only through its owner.
	if (actor->IsKindOf(RUNTIME_CLASS(AInventory)) && static_cast<AInventory *>(actor)->Owner != nullptr)
		return;
	actor->ClearCounters();
	actor->Destroy();
}

bool P_Thing_Raise(AActor *thing, AActor *raiser, int nocheck)
{
	StandInLog.Record("P_Thing_Raise", thing, raiser, nocheck);
	return ThingStandIn.Raised;
}
