// The thing specials' table: each finds the actors with a thing ID (the
// activator for ID 0) and hands them to the thing operations, the damage
// pipeline or the dialogue code.

#include "mapspecials/p_thingspecials.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "actors/dehacked/dehinfo.h"
#include "actors/info.h"
#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "core/tarray.h"
#include "gameflow/g_level.h"
#include "mapspecials/p_propertyspecials.h"
#include "mapspecials/p_specialargs.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/p_things.h"
#include "objects/dthinker.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_thingspecial.h"
#include "playsim/p_tidhash.h"
#include "sound/s_sound.h"

namespace
{

// Gives each handler the exact signature declared in the header, so every LS_ function fits its
// slot in the slot table; the attribute is there because most handlers read only some of the
// arguments.
#define THING_HANDLER(name) \
	int LS_##name([[maybe_unused]] line_t *ln, [[maybe_unused]] AActor *it, [[maybe_unused]] bool backSide, \
	    [[maybe_unused]] int arg0, [[maybe_unused]] int arg1, [[maybe_unused]] int arg2, [[maybe_unused]] int arg3, \
	    [[maybe_unused]] int arg4)

// The next actor of the tid's hash chain after the given one (from the
// chain's head for null).
AActor *ThingSpecialNextWithTid(AActor *after, int tid)
{
	// The head of the chain is returned as is; each later step walks tidnext, and the loop skips
	// any chain member that carries a different tid.
	AActor *probe = after != nullptr ? after->tidnext : SingleActorFromTID(tid, nullptr);
	if (after == nullptr)
		return probe;
	while (probe != nullptr && probe->tid != tid)
		probe = probe->tidnext;
	return probe;
}

// Runs fn on every actor with the tid, or on the activator for tid 0 when
// there is one; the next actor is found first, so fn may take the actor out
// of the chain. How many there were.
template<class Fn>
int ForEachThingOrActivator(int tid, AActor *activator, Fn &&fn)
{
	// Thing ID 0 stands for the activator alone; when there is no activator, nothing runs and the
	// 0 count lets callers report failure.
	if (tid == 0)
	{
		if (activator == nullptr)
			return 0;
		fn(activator);
		return 1;
	}
	int count = 0;
	for (AActor *actor = ThingSpecialNextWithTid(nullptr, tid); actor != nullptr;)
	{
		AActor *next = ThingSpecialNextWithTid(actor, tid);
		fn(actor);
		count++;
		actor = next;
	}
	return count;
}

// A sum of health values that stays within int.
int ThingSpecialHealthSum(int64_t sum)
{
	// Heal sums are computed in 64 bits, then clamped back: for example, 2147483000 plus 1000
	// comes out as INT_MAX rather than wrapping negative.
	return int(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

} // namespace

THING_HANDLER(Thing_Raise)
{
	bool raised = false;
	// The result is true if any one actor was raised; the raiser is passed as null.
	ForEachThingOrActivator(arg0, it, [&](AActor *actor) { raised |= P_Thing_Raise(actor, nullptr, arg1); });
	return raised;
}

THING_HANDLER(Thing_Stop)
{
	// The result is true only when at least one actor was found. The player's own velocity is
	// cleared only for the actor that is that player's mo.
	return ForEachThingOrActivator(arg0, it, [](AActor *actor) {
		actor->Vel = DVector3(0., 0., 0.);
		if (actor->player != nullptr && actor->player->mo == actor)
			actor->player->Vel = DVector2(0., 0.);
	}) > 0;
}

THING_HANDLER(ThrustThing)
{
	// A byte angle, as the 32-bit angle it shifts into keeps only 8 bits.
	const DAngle angle = SpecialByteAngle(arg0 & 255);
	const double force = arg1;
	// The thrust adds force along the angle. When arg2 is 0, each axis is clamped to ±30: force 50
	// at angle 0 raises Vel.X by 50 and then holds it at 30.
	auto thrust = [&](AActor *actor) {
		actor->Vel.X += force * angle.Cos();
		actor->Vel.Y += force * angle.Sin();
		if (arg2 == 0)
		{
			actor->Vel.X = std::clamp(actor->Vel.X, -30., 30.);
			actor->Vel.Y = std::clamp(actor->Vel.Y, -30., 30.);
		}
	};
	// With no thing ID, only the activator is pushed; this is refused without one, and also when
	// it came from the back side on a level flagged with the old map definition.
	if (arg3 == 0)
	{
		if (it == nullptr || (backSide && (level.flags2 & LEVEL2_OLDMAPDEFINITION)))
			return false;
		thrust(it);
		return true;
	}
	// This returns true even when no actor carries the tid.
	ForEachThingOrActivator(arg3, it, thrust);
	return true;
}

THING_HANDLER(ThrustThingZ)
{
	// The speed is in quarter units, so arg1 10 gives 2.5, or -2.5 when arg2 is set. A nonzero
	// arg3 adds it to the vertical velocity instead of replacing it.
	const double speed = arg2 != 0 ? -(arg1 * 0.25) : arg1 * 0.25;
	// Only the activator case can fail; any nonzero tid reports success even when it matches
	// nothing.
	if (arg0 == 0 && it == nullptr)
		return false;
	ForEachThingOrActivator(arg0, it, [&](AActor *actor) {
		if (arg3 != 0)
			actor->Vel.Z += speed;
		else
			actor->Vel.Z = speed;
	});
	return true;
}

THING_HANDLER(DamageThing)
{
	if (it == nullptr)
		return false;
	// A negative arg0 heals by its magnitude, negated in 64 bits so that INT_MIN cannot overflow.
	// Players heal through P_GiveBody; other actors are capped at spawn health, so health 50, arg0
	// -30 and spawn health 60 give 60.
	if (arg0 < 0)
	{
		const int64_t heal = -int64_t(arg0);
		if (it->player != nullptr)
			P_GiveBody(it, int(std::min<int64_t>(heal, INT_MAX)));
		else
			it->health = std::min(ThingSpecialHealthSum(it->health + heal), it->SpawnHealth());
		return true;
	}
	// An arg0 of 0 deals 1000000 damage; arg1 is a means-of-death number, turned into a damage
	// type.
	P_DamageMobj(it, nullptr, nullptr, arg0 != 0 ? arg0 : 1000000, MODtoDamageType(arg1));
	return true;
}

THING_HANDLER(Thing_Damage)
{
	P_Thing_Damage(arg0, it, arg1, MODtoDamageType(arg2));
	return true;
}

THING_HANDLER(HealThing)
{
	if (it == nullptr)
		return false;
	// arg1 sets the cap: 1 means the dehacked soulsphere maximum, and any other value is the cap
	// itself. Health 80, arg0 50 and cap 100 give 100. Health that is already at or above the cap
	// is left alone. Without a cap, or for a non-player, P_GiveBody applies.
	if (arg1 != 0 && it->player != nullptr)
	{
		const int limit = arg1 == 1 ? deh.MaxSoulsphere : arg1;
		if (it->health < limit)
		{
			int health = ThingSpecialHealthSum(int64_t(it->health) + arg0);
			if (limit > 0)
				health = std::min(health, limit);
			it->health = it->player->health = health;
		}
		return true;
	}
	P_GiveBody(it, arg0);
	return true;
}

THING_HANDLER(Thing_Remove)
{
	ForEachThingOrActivator(arg0, it, [](AActor *actor) { P_RemoveThing(actor); });
	return true;
}

THING_HANDLER(Thing_Destroy)
{
	// With neither a tid nor a sector tag, every monster is massacred.
	if (arg0 == 0 && arg2 == 0)
	{
		P_Massacre();
		return true;
	}
	// Gathered first: the deaths spawn drops and may take actors out of
	// the chain or the thinker list being walked.
	TArray<AActor *> victims;
	auto consider = [&](AActor *actor) {
		if ((actor->flags & MF_SHOOTABLE) && (arg2 == 0 || tagManager.SectorHasTag(actor->Sector, arg2)))
			victims.Push(actor);
	};
	// A tag alone scans every actor in the thinker list; a tid scans only its chain, and no
	// activator is passed.
	if (arg0 == 0)
	{
		FThinkerIterator iterator(RUNTIME_CLASS(AActor));
		while (DThinker *thinker = iterator.Next())
			consider(static_cast<AActor *>(thinker));
	}
	else
	{
		ForEachThingOrActivator(arg0, nullptr, consider);
	}
	TGCPtr<AActor> source = it;
	for (AActor *victim : victims)
	{
		// A victim destroyed by an earlier death in this loop is skipped. A nonzero arg1 deals
		// 1000000 damage; otherwise the damage equals the victim's current health.
		if (!(victim->ObjFlags & ObjDestroyed))
			P_DamageMobj(victim, nullptr, source.Get(), arg1 != 0 ? 1000000 : victim->health, NAME_None);
	}
	return true;
}

THING_HANDLER(Thing_Projectile)
{
	// The byte angle and both speeds are converted from special units; the only difference from
	// ProjectileGravity is the 0 it passes where that one passes 1.
	return P_Thing_Projectile(arg0, it, arg1, nullptr, SpecialByteAngle(arg2), SpecialSpeed(arg3),
	    SpecialSpeed(arg4), 0, nullptr, 0, 0, false);
}

THING_HANDLER(Thing_ProjectileGravity)
{
	return P_Thing_Projectile(arg0, it, arg1, nullptr, SpecialByteAngle(arg2), SpecialSpeed(arg3),
	    SpecialSpeed(arg4), 0, nullptr, 1, 0, false);
}

THING_HANDLER(Thing_ProjectileAimed)
{
	// Aimed and Intercept pass identical arguments except the final flag.
	return P_Thing_Projectile(arg0, it, arg1, nullptr, DAngle(0.), SpecialSpeed(arg2), 0, arg3, it, 0, arg4,
	    false);
}

THING_HANDLER(Thing_ProjectileIntercept)
{
	return P_Thing_Projectile(arg0, it, arg1, nullptr, DAngle(0.), SpecialSpeed(arg2), 0, arg3, it, 0, arg4,
	    true);
}

THING_HANDLER(Thing_Spawn)
{
	return P_Thing_Spawn(arg0, it, arg1, SpecialByteAngle(arg2), true, arg3);
}

THING_HANDLER(Thing_SpawnNoFog)
{
	return P_Thing_Spawn(arg0, it, arg1, SpecialByteAngle(arg2), false, arg3);
}

THING_HANDLER(Thing_SpawnFacing)
{
	// This angle tells the spawner to use each spot's own facing.
	return P_Thing_Spawn(arg0, it, arg1, DAngle(1000000.), arg2 == 0, arg3);
}

THING_HANDLER(Thing_Move)
{
	// An arg2 of 0 passes true.
	return P_Thing_Move(arg0, it, arg1, arg2 == 0);
}

THING_HANDLER(Thing_SetSpecial)
{
	// Only the special and its first three args are set; args[3] and args[4] keep their values.
	ForEachThingOrActivator(arg0, it, [&](AActor *actor) {
		actor->special = arg1;
		actor->args[0] = arg2;
		actor->args[1] = arg3;
		actor->args[2] = arg4;
	});
	return true;
}

THING_HANDLER(Thing_ChangeTID)
{
	ForEachThingOrActivator(arg0, it, [&](AActor *actor) {
		// The actor leaves the hash before its tid changes and rejoins afterwards, so it ends up
		// in arg1's chain.
		if (actor->ObjFlags & ObjDestroyed)
			return;
		actor->RemoveFromHash();
		actor->tid = arg1;
		actor->AddToHash();
	});
	return true;
}

THING_HANDLER(Thing_SetTranslation)
{
	// The translation is chosen as follows: -1 copies the activator's, 1 to 65534 map to 0x40000 +
	// arg1 - 1 (3 gives 0x40002), and 0x100007 has its own value. Anything else, including -1 with
	// no activator, leaves 0, which restores each actor's class default.
	uint32_t translation = 0;
	if (arg1 == -1 && it != nullptr)
		translation = it->Translation;
	else if (arg1 >= 1 && arg1 < 65535)
		translation = 0x40000 + uint32_t(arg1 - 1);
	else if (arg1 == 0x100007)
		translation = 0x30007;
	if (arg0 == 0 && it == nullptr)
		return false;
	return ForEachThingOrActivator(arg0, it, [&](AActor *actor) {
		actor->Translation = translation != 0 ? translation : GetDefaultByType(actor->GetClass())->Translation;
	}) > 0;
}

THING_HANDLER(Thing_SetGoal)
{
	AActor *goal = nullptr;
	// The goal is the first actor in arg1's chain that is a PatrolPoint; if none is found, the
	// goal is null and goals are cleared.
	if (PClassActor *patrol = PClass::FindActor("PatrolPoint"))
	{
		for (AActor *spot = ThingSpecialNextWithTid(nullptr, arg1); spot != nullptr;
		     spot = ThingSpecialNextWithTid(spot, arg1))
		{
			if (spot->IsKindOf(patrol))
			{
				goal = spot;
				break;
			}
		}
	}
	bool handled = false;
	// Only shootable actors are changed, and the result says whether any were. A target that was
	// the old goal is dropped. An idle actor waits arg2 seconds: 2 gives 70 tics.
	for (AActor *actor = ThingSpecialNextWithTid(nullptr, arg0); actor != nullptr;
	     actor = ThingSpecialNextWithTid(actor, arg0))
	{
		if (!(actor->flags & MF_SHOOTABLE))
			continue;
		handled = true;
		if (actor->target == actor->goal)
			actor->target = nullptr;
		actor->goal = goal;
		if (arg3 != 0)
			actor->flags5 |= MF5_CHASEGOAL;
		else
			actor->flags5 &= ~MF5_CHASEGOAL;
		if (actor->target == nullptr)
			actor->reactiontime = int(std::clamp<int64_t>(int64_t(arg2) * 35, INT_MIN, INT_MAX));
	}
	return handled;
}

THING_HANDLER(Thing_Activate)
{
	return ForEachThingOrActivator(arg0, it, [&](AActor *actor) {
		// A pending Activate flag is consumed; with Switch also set, Deactivate is armed instead,
		// so the two toggle. CallActivate runs in every case.
		if (actor->activationtype & THINGSPEC_Activate)
		{
			actor->activationtype &= ~THINGSPEC_Activate;
			if (actor->activationtype & THINGSPEC_Switch)
				actor->activationtype |= THINGSPEC_Deactivate;
		}
		actor->CallActivate(it);
	}) > 0;
}

THING_HANDLER(Thing_Deactivate)
{
	return ForEachThingOrActivator(arg0, it, [&](AActor *actor) {
		if (actor->activationtype & THINGSPEC_Deactivate)
		{
			actor->activationtype &= ~THINGSPEC_Deactivate;
			if (actor->activationtype & THINGSPEC_Switch)
				actor->activationtype |= THINGSPEC_Activate;
		}
		actor->CallDeactivate(it);
	}) > 0;
}

THING_HANDLER(StartConversation)
{
	// A conversation needs a named talker, plus a living player whose mo is the activator.
	if (arg0 == 0)
		return false;
	AActor *talker = SingleActorFromTID(arg0, nullptr);
	if (talker == nullptr || it == nullptr || it->player == nullptr || it->player->mo != it ||
	    it->player->playerstate != EPlayerState::Live || it->health <= 0)
		return false;
	if (talker->health <= 0 || (talker->flags4 & MF4_INCOMBAT) || talker->Conversation == nullptr)
		return false;
	talker->ConversationAnimation(0);
	P_StartConversation(talker, it, arg1 != 0, true);
	return true;
}

THING_HANDLER(Thing_SetConversation)
{
	int index = -1;
	FCalvurDialogueNode *node = nullptr;
	if (arg1 != 0)
	{
		// arg1 must map to an existing dialogue, or nothing changes. An arg1 of 0 clears
		// conversations with index -1 and a null node.
		index = GetConversation(arg1);
		if (index < 0 || unsigned(index) >= CalvurDialogues.Size())
			return false;
		node = CalvurDialogues[index];
	}
	ForEachThingOrActivator(arg0, it, [&](AActor *actor) {
		actor->ConversationRoot = index;
		actor->Conversation = node;
	});
	return true;
}

THING_HANDLER(ForceField)
{
	if (it != nullptr)
	{
		// The force field deals 16 damage and then pushes 7.8125 units directly away from where
		// the actor faces.
		P_DamageMobj(it, nullptr, nullptr, 16, NAME_None);
		it->Thrust(it->angle + DAngle(180.), 7.8125);
	}
	return true;
}

THING_HANDLER(UsePuzzleItem)
{
	if (it == nullptr)
		return false;
	if (PClassActor *puzzle = PClass::FindActor("PuzzleItem"))
	{
		// The first puzzle item with a matching number decides the outcome: if using it fails, the
		// search stops. Either failure plays the fail sound.
		for (AInventory *item = it->Inv; item != nullptr; item = item->Inv)
		{
			if (!item->IsKindOf(puzzle))
				continue;
			if (*static_cast<int *>(item->ScriptVar(NAME_PuzzleItemNumber, TypeSInt32)) == arg0)
			{
				if (it->UseInventory(item))
					return true;
				break;
			}
		}
	}
	S_Sound(it, 2, FSoundID("*puzzfail"), 1, 1.001f);
	return false;
}
