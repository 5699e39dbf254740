// The object built-ins that read and change one actor: its position,
// angle, health, flags, sector, motion and size, its removal and damage,
// and the things the level spawned.

#include "combat/p_interaction.h"
#include "actors/info.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_parser.h"
#include "quilletscript/qs_thinker.h"

namespace
{

// Converts an actor's double values to 16.16 by cutting toward zero: an X of 100.5 is returned as
// 6586368.
int32_t ActorFixed(double value)
{
	return TruncToInt32(value * 65536.);
}

// An inventory item carried by a live owner is not a thing of the map.
bool IsHeldItem(AActor *actor)
{
	if (!actor->IsKindOf(RUNTIME_CLASS(AInventory)))
		return false;
	// This cast depends on the class check just above it.
	AActor *owner = static_cast<AInventory *>(actor)->Owner;
	return owner != nullptr;
}

} // namespace

AActor *FParser::ObjectArgument(int index) const
{
	// A missing argument falls back to the trigger, which may be null, so every caller checks for
	// null.
	return ArgCount > index ? actorvalue(ArgValues[index]) : Script->trigger.Get();
}

void FParser::SF_ObjX()
{
	AActor *mo = ObjectArgument(0);
	ReturnValue.SetFixed(mo != nullptr ? ActorFixed(mo->pos.X) : 0);
}

void FParser::SF_ObjY()
{
	AActor *mo = ObjectArgument(0);
	ReturnValue.SetFixed(mo != nullptr ? ActorFixed(mo->pos.Y) : 0);
}

void FParser::SF_ObjZ()
{
	AActor *mo = ObjectArgument(0);
	ReturnValue.SetFixed(mo != nullptr ? ActorFixed(mo->pos.Z) : 0);
}

void FParser::SF_ObjAngle()
{
	AActor *mo = ObjectArgument(0);
	// The angle is returned in degrees as fixed, so 90 is returned as 5898240.
	ReturnValue.SetFixed(mo != nullptr ? ActorFixed(mo->angle.Degrees) : 0);
}

void FParser::SF_ObjHealth()
{
	AActor *mo = ObjectArgument(0);
	ReturnValue.SetInt(mo != nullptr ? mo->health : 0);
}

void FParser::SF_ObjDead()
{
	AActor *mo = ObjectArgument(0);
	// An actor with the corpse flag counts as dead even when its health is still above zero.
	ReturnValue.SetInt(mo != nullptr && (mo->health <= 0 || (mo->flags & MF_CORPSE)) ? 1 : 0);
}

void FParser::SF_ObjSector()
{
	AActor *mo = ObjectArgument(0);
	// Only the sector's first tag is reported. An actor with no sector reads as 0.
	ReturnValue.SetInt(mo != nullptr && mo->Sector != nullptr ? tagManager.GetFirstSectorTag(mo->Sector) : 0);
}

void FParser::SF_ObjFlag()
{
	CheckArgs(1);
	AActor *mo;
	int flagnum;
	// With one argument, the trigger's flag is read or changed. With two or more, the first
	// argument names the actor.
	if (ArgCount == 1)
	{
		mo = Script->trigger;
		flagnum = intvalue(ArgValues[0]);
	}
	else
	{
		mo = actorvalue(ArgValues[0]);
		flagnum = intvalue(ArgValues[1]);
	}
	int result = 0;
	// Only the low flag numbers of the first word are the legacy flags.
	if (mo != nullptr && flagnum < 26)
	{
		// Masking to 31 keeps the shift within the width of the word.
		const uint32_t bit = 1u << (uint32_t(flagnum) & 31);
		if (ArgCount > 2)
		{
			// With a third argument, the bit is cleared and then set again for any nonzero value.
			// The result is read after this change, so it reports the new state.
			mo->flags &= ~bit;
			if (intvalue(ArgValues[2]) != 0)
				mo->flags |= bit;
		}
		result = (mo->flags & bit) != 0;
	}
	ReturnValue.SetInt(result);
}

void FParser::SF_ObjType()
{
	AActor *mo = ObjectArgument(0);
	int result = -1;
	if (mo != nullptr)
	{
		// The first entry whose class matches exactly is returned, so a subclass of a listed type
		// matches nothing and yields -1.
		for (int i = 0; i < NUMTHINGTYPES; i++)
		{
			if (ThingTypes[i] != nullptr && mo->GetClass() == ThingTypes[i])
			{
				result = i;
				break;
			}
		}
	}
	ReturnValue.SetInt(result);
}

void FParser::SF_Player()
{
	AActor *mo = ObjectArgument(0);
	// The player's number is its index in the players array.
	ReturnValue.SetInt(mo != nullptr && mo->player != nullptr ? int(mo->player - players) : -1);
}

void FParser::SF_IsPlayerObj()
{
	AActor *mo = ObjectArgument(0);
	ReturnValue.SetInt(mo != nullptr && mo->player != nullptr ? 1 : 0);
}

// Reads a value of the actor, and sets it first when a second argument
// is given.
void FParser::ActorNumber(double AActor::*member, int component)
{
	CheckArgs(1);
	AActor *mo = actorvalue(ArgValues[0]);
	if (mo == nullptr)
	{
		ReturnValue.SetFixed(0);
		return;
	}
	// Vel's components cannot be named by a member pointer to a double, so when member is null the
	// component selects one of them from this table.
	double *const velocity[] = {&mo->Vel.X, &mo->Vel.Y, &mo->Vel.Z};
	double *field = member != nullptr ? &(mo->*member) : velocity[component];
	// The value is written before it is read, so a call that sets a value returns the new value.
	if (ArgCount > 1)
		*field = floatvalue(ArgValues[1]);
	ReturnValue.SetFixed(ActorFixed(*field));
}

void FParser::SF_MobjMomx()
{
	// The component only matters when member is null. The radius and height calls pass 0, and it
	// is ignored.
	ActorNumber(nullptr, 0);
}

void FParser::SF_MobjMomy()
{
	ActorNumber(nullptr, 1);
}

void FParser::SF_MobjMomz()
{
	ActorNumber(nullptr, 2);
}

void FParser::SF_MobjRadius()
{
	ActorNumber(&AActor::radius, 0);
}

void FParser::SF_MobjHeight()
{
	ActorNumber(&AActor::Height, 0);
}

void FParser::SF_ReactionTime()
{
	CheckArgs(1);
	AActor *mo = actorvalue(ArgValues[0]);
	if (mo == nullptr)
	{
		ReturnValue.SetInt(0);
		return;
	}
	if (ArgCount > 1)
		mo->reactiontime = int(int64_t(intvalue(ArgValues[1])) * 35 / 100);
	ReturnValue.SetInt(mo->reactiontime);
}

void FParser::SF_MobjTarget()
{
	CheckArgs(1);
	AActor *mo = actorvalue(ArgValues[0]);
	if (mo == nullptr)
	{
		ReturnValue.SetMobj(nullptr);
		return;
	}
	if (ArgCount > 1)
	{
		AActor *newtarget = actorvalue(ArgValues[1]);
		// When the actor has no see state, the new target is dropped without an error and the old
		// target is returned.
		if (newtarget != nullptr && mo->SeeState != nullptr)
		{
			mo->target = newtarget;
			mo->SetState(mo->SeeState);
			mo->flags |= MF_JUSTHIT;
		}
	}
	ReturnValue.SetMobj(mo->target);
}

void FParser::SF_KillObj()
{
	AActor *mo = ObjectArgument(0);
	if (mo == nullptr)
		return;
	// The actor is made shootable and stripped of invulnerability and dormancy first, so that
	// damage equal to its full health is not blocked.
	mo->flags |= MF_SHOOTABLE;
	mo->flags2 &= ~(MF2_INVULNERABLE | MF2_DORMANT);
	P_DamageMobj(mo, nullptr, nullptr, mo->health, NAME_Massacre);
}

void FParser::SF_RemoveObj()
{
	CheckArgs(1);
	AActor *mo = actorvalue(ArgValues[0]);
	if (mo == nullptr)
		return;
	// The actor is taken out of the level's counters before it is destroyed.
	mo->ClearCounters();
	mo->Destroy();
}

void FParser::SF_KillInSector()
{
	CheckArgs(1);
	const int tag = intvalue(ArgValues[0]);
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	for (DThinker *thinker = it.Next(); thinker != nullptr; thinker = it.Next())
	{
		auto *mo = static_cast<AActor *>(thinker);
		// Only monsters in a sector that carries the tag among any of its tags are hit.
		if ((mo->flags3 & MF3_ISMONSTER) && mo->Sector != nullptr && tagManager.SectorHasTag(mo->Sector, tag))
			P_DamageMobj(mo, nullptr, nullptr, 1000000, NAME_Massacre);
	}
}

void FParser::SF_DamageObj()
{
	CheckArgs(1);
	AActor *mo;
	int damage;
	if (ArgCount == 1)
	{
		mo = Script->trigger;
		damage = intvalue(ArgValues[0]);
	}
	else
	{
		mo = actorvalue(ArgValues[0]);
		damage = intvalue(ArgValues[1]);
	}
	if (mo != nullptr)
		P_DamageMobj(mo, nullptr, Script->trigger, damage, NAME_None);
}

void FParser::SF_HealObj()
{
	// With at most two arguments, one means the named actor and two means that actor plus an
	// amount.
	if (ArgCount > 2)
		script_error("invalid number of arguments for objheal");
	AActor *mo = ObjectArgument(0);
	if (mo == nullptr)
		return;
	if (ArgCount < 2)
	{
		// A class without a default block has no health to go back to.
		const AActor *def = GetDefaultByType(mo->GetClass());
		if (def == nullptr)
			return;
		// With one argument the health is reset to the class default, whatever it was before.
		mo->health = def->health;
	}
	else
		mo->health += intvalue(ArgValues[1]);
	// The player's own health record is kept equal to its body's health.
	if (mo->player != nullptr)
		mo->player->health = mo->health;
}

void FParser::SF_MapThings()
{
	DQuilletThinker *thinker = DQuilletThinker::ActiveThinker;
	// Reports the number of entries in the thinker's list of spawned things. With no thinker it
	// reports 0.
	ReturnValue.SetInt(thinker != nullptr ? int(thinker->spawnedthings.Size()) : 0);
}

void FParser::SF_MapThingNumExist()
{
	CheckArgs(1);
	DQuilletThinker *thinker = DQuilletThinker::ActiveThinker;
	// The index is read as unsigned, so a negative number fails the size test.
	const unsigned index = unsigned(intvalue(ArgValues[0]));
	int result = 0;
	if (thinker != nullptr && index < thinker->spawnedthings.Size())
	{
		AActor *mo = thinker->spawnedthings[index];
		// An entry counts only when it still exists and is not carried as inventory.
		result = mo != nullptr && !IsHeldItem(mo);
	}
	ReturnValue.SetInt(result);
}

void FParser::SF_PlayerInGame()
{
	CheckArgs(1);
	const int number = intvalue(ArgValues[0]);
	ReturnValue.SetInt(number >= 0 && number < MAXPLAYERS && playeringame[number] ? 1 : 0);
}
