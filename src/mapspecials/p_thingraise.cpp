// Thing specials over the dead and the unwanted: raising corpses through
// their raise states, and removing actors from the level.

#include "actors/info.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_things.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"

namespace
{

// What a raise changes before it knows the corpse fits, to be put back
// when it does not.
struct FRaiseUndo
{
	uint32_t flags;
	double height, radius;
};

FRaiseUndo StandCorpseUp(AActor *thing)
{
	const FRaiseUndo undo{thing->flags, thing->Height, thing->radius};
	const AActor *info = GetDefaultByType(thing->GetClass());
	thing->flags |= MF_SOLID;
	thing->Height = info->Height;
	thing->radius = info->radius;
	return undo;
}

void LayCorpseDown(AActor *thing, const FRaiseUndo &undo)
{
	thing->flags = undo.flags;
	thing->Height = undo.height;
	thing->radius = undo.radius;
}

} // namespace

void P_RemoveThing(AActor *actor)
{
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
	FState *raisestate = thing->GetRaiseState();
	if (raisestate == nullptr)
		return true;
	// Stopped where it lies, whether or not it gets up.
	thing->Vel.X = thing->Vel.Y = 0;
	const FRaiseUndo undo = StandCorpseUp(thing);
	if (!nocheck && !P_CheckPosition(thing, thing->pos.XY()))
	{
		LayCorpseDown(thing, undo);
		return false;
	}
	S_Sound(thing, CHAN_BODY, FSoundID("vile/raise"), 1, ATTN_IDLE);
	thing->Revive();
	if (raiser != nullptr)
		thing->CopyFriendliness(raiser, false, false);
	thing->SetState(raisestate);
	return true;
}

bool P_Thing_CanRaise(AActor *thing)
{
	if (thing->GetRaiseState() == nullptr)
		return false;
	const FRaiseUndo undo = StandCorpseUp(thing);
	const bool fits = P_CheckPosition(thing, thing->pos.XY());
	LayCorpseDown(thing, undo);
	return fits;
}
