// Removing, killing, damaging and raising an actor's target, master,
// tracer, children and siblings.

#include "actors/actions/a_family.h"

#include "actors/actions/a_attacks.h"
#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
#include "combat/p_interaction.h"
#include "mapspecials/p_things.h"
#include "playsim/p_explodemissile.h"

namespace
{

// RMVF_EXFILTER, RMVF_EXSPECIES and RMVF_EITHER go to PassesFamilyFilter; the others pick which
// kinds of actor are removed.
enum ERemoveFlags
{
	RMVF_MISSILES = 0x1,
	RMVF_NOMONSTERS = 0x2,
	RMVF_MISC = 0x4,
	RMVF_EVERYTHING = 0x8,
	RMVF_EXFILTER = 0x10,
	RMVF_EXSPECIES = 0x20,
	RMVF_EITHER = 0x40,
};

// The top three bits feed PassesFamilyFilter as with the remove flags; the rest choose missiles,
// skip the damage step or defeat invulnerability and buddha.
enum EKillFlags
{
	KILS_FOILINVUL = 0x1,
	KILS_KILLMISSILES = 0x2,
	KILS_NOMONSTERS = 0x4,
	KILS_FOILBUDDHA = 0x8,
	KILS_EXFILTER = 0x10,
	KILS_EXSPECIES = 0x20,
	KILS_EITHER = 0x40,
};

enum ERaiseFlags
{
	RF_TRANSFERFRIENDLINESS = 0x1,
	RF_NOCHECKPOSITION = 0x2,
};

// With flags 0 a monster is removed and a plain decoration stays; RMVF_MISC takes everything that
// is not both monster and missile, and RMVF_NOMONSTERS only blocks the monster rule, so RMVF_MISC
// still removes a monster that is no missile.
void RemoveMatchingActor(AActor *actor, int flags, PClassActor *filter, FName species)
{
	if (!PassesFamilyFilter(actor, filter, species, RMVF_EXFILTER, RMVF_EXSPECIES, RMVF_EITHER, flags))
		return;
	const bool monster = (actor->flags3 & MF3_ISMONSTER) != 0;
	const bool missile = (actor->flags & MF_MISSILE) != 0;
	// The first rule that applies removes; the order is the rules' priority.
	if ((flags & RMVF_EVERYTHING) || ((flags & RMVF_MISC) && !(monster && missile)) ||
	    (monster && !(flags & RMVF_NOMONSTERS)) || (missile && (flags & RMVF_MISSILES)))
	{
		P_RemoveThing(actor);
	}
}

// Two separate steps: a missile may first be exploded, and then, unless KILS_NOMONSTERS, every
// actor that passed the filter, missile or not, takes damage equal to its current health.
void KillMatchingActor(AActor *actor, AActor *inflictor, AActor *source, FName damagetype, int flags,
    PClassActor *filter, FName species)
{
	if (!PassesFamilyFilter(actor, filter, species, KILS_EXFILTER, KILS_EXSPECIES, KILS_EITHER, flags))
		return;
	// A missile explodes only with KILS_KILLMISSILES, when it lacks MF5_NODAMAGE and any
	// invulnerability or buddha flag it has is foiled by the matching KILS flag.
	if ((actor->flags & MF_MISSILE) && (flags & KILS_KILLMISSILES) &&
	    (!(actor->flags2 & MF2_INVULNERABLE) || (flags & KILS_FOILINVUL)) &&
	    (!(actor->flags7 & MF7_BUDDHA) || (flags & KILS_FOILBUDDHA)) && !(actor->flags5 & MF5_NODAMAGE))
	{
		P_ExplodeMissile(actor, nullptr, nullptr, false);
	}
	if (flags & KILS_NOMONSTERS)
		return;
	// The armour and damage-type factor bypasses go with every kill; the foil flags add the
	// invulnerability and buddha ones.
	int dmgflags = HURT_BYPASS_ARMOUR | HURT_IGNORE_TYPE_FACTOR;
	if (flags & KILS_FOILINVUL)
		dmgflags |= HURT_THROUGH_INVULNERABILITY;
	if (flags & KILS_FOILBUDDHA)
		dmgflags |= HURT_THROUGH_BUDDHA;
	P_DamageMobj(actor, inflictor, source, actor->health, damagetype, dmgflags, DAngle(0.));
}

void RaiseActor(AActor *actor, AActor *self, int flags)
{
	// self is passed only with RF_TRANSFERFRIENDLINESS, null otherwise; the RF_NOCHECKPOSITION bit
	// goes on as the third argument.
	P_Thing_Raise(actor, (flags & RF_TRANSFERFRIENDLINESS) ? self : nullptr, flags & RF_NOCHECKPOSITION);
}

// The arguments of the kill actions, with the selectors resolved once.
struct FKillArgs
{
	FName DamageType;
	int Flags;
	PClassActor *Filter;
	FName Species;
	AActor *Source;
	AActor *Inflictor;

	// first is the slot of the damage type: 0 for the kill actions, 1 for the damage actions whose
	// slot 0 is the amount; the next five slots hold flags, filter, species and the source and
	// inflictor selectors.
	FKillArgs(AActor *self, const FActionArgs &args, int first)
	    : DamageType(args.Name(first)), Flags(args.Int(first + 1)), Filter(args.Class(first + 2)),
	      Species(args.Name(first + 3)), Source(COPY_AAPTR(self, args.Int(first + 4))),
	      Inflictor(COPY_AAPTR(self, args.Int(first + 5)))
	{
	}
	void Kill(AActor *victim) const
	{
		KillMatchingActor(victim, Inflictor, Source, DamageType, Flags, Filter, Species);
	}
	void Damage(AActor *victim, int amount) const
	{
		DamageMatchingActor(victim, amount, DamageType, Flags, Filter, Species, Inflictor, Source);
	}
};

// Flags, filter and species come from slots 0 to 2; a null target, tracer or master does nothing.
void RemoveLinked(AActor *victim, const FActionArgs &args)
{
	if (victim != nullptr)
		RemoveMatchingActor(victim, args.Int(0), args.Class(1), args.Name(2));
}

// walk is a lambda that calls ForEachChild or ForEachSibling; unless all is set, only relatives
// with health zero or less are removed.
template<class Walk>
void RemoveFamily(AActor *self, const FActionArgs &args, Walk walk)
{
	const bool all = args.Bool(0);
	const int flags = args.Int(1);
	PClassActor *filter = args.Class(2);
	const FName species = args.Name(3);
	walk(self, [&](AActor *mo) {
		if (all || mo->health <= 0)
			RemoveMatchingActor(mo, flags, filter, species);
	});
}

// Source and inflictor selectors are resolved before the victim is checked, so a null victim only
// skips the kill.
void KillLinked(AActor *self, AActor *victim, const FActionArgs &args)
{
	const FKillArgs kill(self, args, 0);
	if (victim != nullptr)
		kill.Kill(victim);
}

void DamageLinked(AActor *self, AActor *victim, const FActionArgs &args)
{
	const FKillArgs damage(self, args, 1);
	if (victim != nullptr)
		damage.Damage(victim, args.Int(0));
}

} // namespace

bool PassesFamilyFilter(AActor *actor, PClassActor *filter, FName species, int exfilter, int exspecies, int either,
    int flags)
{
	// A missing filter passes; a given one matches the exact class, not subclasses, and its
	// ex-flag inverts the result, and likewise for species.
	const bool classpass = filter == nullptr || ((actor->GetClass() == filter) != ((flags & exfilter) != 0));
	const bool speciespass =
	    species == NAME_None || ((actor->GetSpecies() == species) != ((flags & exspecies) != 0));
	// The either-flag joins the two with or: a class filter with no species and the either-flag
	// set lets every actor pass, since speciespass is already true.
	return (flags & either) ? (classpass || speciespass) : (classpass && speciespass);
}

// Declares a native with the common signature; the family natives write no return value and return
// 0.
#define FAMILY_NATIVE(name) \
	int AActor_##name(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)

// A_RemoveTarget, A_RemoveTracer, A_RemoveMaster(int flags, class filter, name species)
FAMILY_NATIVE(A_RemoveTarget)
{
	// These three read flags from slot 0, unlike A_Remove, whose slot 0 is the pointer selector
	// and whose flags, filter and species sit one slot later.
	RemoveLinked(ActionSelf(params)->target, METHOD_ARGS);
	return 0;
}
FAMILY_NATIVE(A_RemoveTracer)
{
	RemoveLinked(ActionSelf(params)->tracer, METHOD_ARGS);
	return 0;
}
FAMILY_NATIVE(A_RemoveMaster)
{
	RemoveLinked(ActionSelf(params)->master, METHOD_ARGS);
	return 0;
}

// A_Remove(int ptr, int flags, class filter, name species)
FAMILY_NATIVE(A_Remove)
{
	FActionArgs args = METHOD_ARGS;
	AActor *victim = COPY_AAPTR(ActionSelf(params), args.Int(0));
	if (victim != nullptr)
		RemoveMatchingActor(victim, args.Int(1), args.Class(2), args.Name(3));
	return 0;
}

// A_RemoveChildren, A_RemoveSiblings(bool all, int flags, class filter, name species)
FAMILY_NATIVE(A_RemoveChildren)
{
	RemoveFamily(ActionSelf(params), METHOD_ARGS, [](AActor *self, auto op) { ForEachChild(self, op); });
	return 0;
}
FAMILY_NATIVE(A_RemoveSiblings)
{
	RemoveFamily(ActionSelf(params), METHOD_ARGS, [](AActor *self, auto op) { ForEachSibling(self, op); });
	return 0;
}

// A_Kill...(name damagetype, int flags, class filter, name species, int src, int inflict)
FAMILY_NATIVE(A_KillTarget)
{
	AActor *self = ActionSelf(params);
	KillLinked(self, self->target, METHOD_ARGS);
	return 0;
}
FAMILY_NATIVE(A_KillTracer)
{
	AActor *self = ActionSelf(params);
	KillLinked(self, self->tracer, METHOD_ARGS);
	return 0;
}
FAMILY_NATIVE(A_KillMaster)
{
	AActor *self = ActionSelf(params);
	KillLinked(self, self->master, METHOD_ARGS);
	return 0;
}
FAMILY_NATIVE(A_KillChildren)
{
	AActor *self = ActionSelf(params);
	// The arguments are resolved once before the walk and shared by every child.
	const FKillArgs kill(self, METHOD_ARGS, 0);
	ForEachChild(self, [&](AActor *mo) { kill.Kill(mo); });
	return 0;
}
FAMILY_NATIVE(A_KillSiblings)
{
	AActor *self = ActionSelf(params);
	const FKillArgs kill(self, METHOD_ARGS, 0);
	ForEachSibling(self, [&](AActor *mo) { kill.Kill(mo); });
	return 0;
}

// A_Damage...(int amount, name damagetype, int flags, class filter, name species, int src, int inflict)
FAMILY_NATIVE(A_DamageTarget)
{
	AActor *self = ActionSelf(params);
	DamageLinked(self, self->target, METHOD_ARGS);
	return 0;
}
FAMILY_NATIVE(A_DamageTracer)
{
	AActor *self = ActionSelf(params);
	DamageLinked(self, self->tracer, METHOD_ARGS);
	return 0;
}
FAMILY_NATIVE(A_DamageMaster)
{
	AActor *self = ActionSelf(params);
	DamageLinked(self, self->master, METHOD_ARGS);
	return 0;
}
FAMILY_NATIVE(A_DamageChildren)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	// Slot 0 is the amount, so the kill arguments start at slot 1 and the amount is read once for
	// all children.
	const FKillArgs damage(self, args, 1);
	const int amount = args.Int(0);
	ForEachChild(self, [&](AActor *mo) { damage.Damage(mo, amount); });
	return 0;
}
FAMILY_NATIVE(A_DamageSiblings)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const FKillArgs damage(self, args, 1);
	const int amount = args.Int(0);
	ForEachSibling(self, [&](AActor *mo) { damage.Damage(mo, amount); });
	return 0;
}

// A_RaiseMaster, A_RaiseChildren, A_RaiseSiblings(int flags)
FAMILY_NATIVE(A_RaiseMaster)
{
	AActor *self = ActionSelf(params);
	// Only the master needs a null check; the child walk matches actors by master, and
	// ForEachSibling returns at once when self has none.
	if (self->master != nullptr)
		RaiseActor(self->master, self, METHOD_ARGS.Int(0));
	return 0;
}
FAMILY_NATIVE(A_RaiseChildren)
{
	AActor *self = ActionSelf(params);
	const int flags = METHOD_ARGS.Int(0);
	// self goes to each raise as the friendliness source, including when self is its own master
	// and so among its own children.
	ForEachChild(self, [&](AActor *mo) { RaiseActor(mo, self, flags); });
	return 0;
}
FAMILY_NATIVE(A_RaiseSiblings)
{
	AActor *self = ActionSelf(params);
	const int flags = METHOD_ARGS.Int(0);
	ForEachSibling(self, [&](AActor *mo) { RaiseActor(mo, self, flags); });
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_RemoveTarget);
REGISTER_ACTION_NATIVE(AActor, A_RemoveTracer);
REGISTER_ACTION_NATIVE(AActor, A_RemoveMaster);
REGISTER_ACTION_NATIVE(AActor, A_Remove);
REGISTER_ACTION_NATIVE(AActor, A_RemoveChildren);
REGISTER_ACTION_NATIVE(AActor, A_RemoveSiblings);
REGISTER_ACTION_NATIVE(AActor, A_KillTarget);
REGISTER_ACTION_NATIVE(AActor, A_KillTracer);
REGISTER_ACTION_NATIVE(AActor, A_KillMaster);
REGISTER_ACTION_NATIVE(AActor, A_KillChildren);
REGISTER_ACTION_NATIVE(AActor, A_KillSiblings);
REGISTER_ACTION_NATIVE(AActor, A_DamageTarget);
REGISTER_ACTION_NATIVE(AActor, A_DamageTracer);
REGISTER_ACTION_NATIVE(AActor, A_DamageMaster);
REGISTER_ACTION_NATIVE(AActor, A_DamageChildren);
REGISTER_ACTION_NATIVE(AActor, A_DamageSiblings);
REGISTER_ACTION_NATIVE(AActor, A_RaiseMaster);
REGISTER_ACTION_NATIVE(AActor, A_RaiseChildren);
REGISTER_ACTION_NATIVE(AActor, A_RaiseSiblings);
