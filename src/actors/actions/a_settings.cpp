// An actor's settings (health, species, thresholds, teleport fogs, level
// counting), its flags by name and its links.

#include <utility>

#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "scripting/frontends/actorflags.h"

namespace
{

// Flags of A_RearrangePointers.
enum
{
	// When set, A_RearrangePointers skips VerifyTargetChain after target was taken from master or
	// tracer.
	PTROP_UNSAFETARGET_FLAG = 1,
	// When set, A_RearrangePointers skips VerifyMasterChain after master was taken from target or
	// tracer.
	PTROP_UNSAFEMASTER_FLAG = 2,
};

// Adds (1) or removes (-1) the actor in the level's totals by its counting
// flags.
void CountActor(AActor *self, int sign)
{
	// Only a living, unfriendly kill-counted actor counts as a monster, so a friendly one with
	// MF_COUNTKILL changes nothing; items and secrets count whatever the health.
	if ((self->flags & MF_COUNTKILL) && !(self->flags & MF_FRIENDLY) && self->health > 0)
		level.total_monsters += sign;
	if (self->flags & MF_COUNTITEM)
		level.total_items += sign;
	if (self->flags5 & MF5_COUNTSECRET)
		level.total_secrets += sign;
}

// -1 keeps the bit, 0 clears it, anything else sets it.
void ChangeCountFlag(uint32_t &word, uint32_t bit, int how)
{
	// A script value of 2 or 1 sets the bit just as any other value except 0 and -1 would.
	if (how == 0)
		word &= ~bit;
	else if (how != -1)
		word |= bit;
}

} // namespace

// Expands to the native's signature AActor_<name>; the bodies below use params, defaults,
// numparams, rets and numrets by these names.
#define SETTINGS_NATIVE(name) \
	int AActor_##name(VMValue *params, [[maybe_unused]] TArray<VMValue> &defaults, [[maybe_unused]] int numparams, \
	    [[maybe_unused]] VMReturn *rets, [[maybe_unused]] int numrets)

// A_SetHealth(int health, int ptr)
SETTINGS_NATIVE(A_SetHealth)
{
	FActionArgs args = METHOD_ARGS;
	// The pointer selector is resolved from the caller; an unresolved one leaves the action doing
	// nothing.
	AActor *mo = COPY_AAPTR(ActionSelf(params), args.Int(1));
	if (mo == nullptr)
		return 0;
	// Zero or negative requests become 1, so this action never kills: -5 sets health 1.
	const int health = args.Int(0) <= 0 ? 1 : args.Int(0);
	mo->health = health;
	// A player's health lives in both player_t and its body, so all three are set to keep them
	// equal.
	if (player_t *player = mo->player)
	{
		player->health = health;
		if (player->mo != nullptr)
			player->mo->health = health;
	}
	return 0;
}

// A_ResetHealth(int ptr)
SETTINGS_NATIVE(A_ResetHealth)
{
	AActor *mo = COPY_AAPTR(ActionSelf(params), METHOD_ARGS.Int(0));
	if (mo == nullptr)
		return 0;
	player_t *player = mo->player;
	// A living player body is reset to its class's default health in both places; otherwise only a
	// living actor is reset, and a dead one stays dead.
	if (player != nullptr && player->mo != nullptr && player->mo->health > 0)
	{
		const auto *defaults = reinterpret_cast<const AActor *>(player->mo->GetClass()->DefaultInstance);
		player->health = player->mo->health = defaults->health;
	}
	else if (mo->health > 0)
	{
		mo->health = mo->SpawnHealth();
	}
	return 0;
}

// GetSpawnHealth() → int
SETTINGS_NATIVE(GetSpawnHealth)
{
	// Hands the spawn health to the script as the single return value.
	return ActionReturnInt(rets, numrets, ActionSelf(params)->SpawnHealth());
}

// A_SetSpecies(name species, int ptr)
SETTINGS_NATIVE(A_SetSpecies)
{
	FActionArgs args = METHOD_ARGS;
	// An unresolved pointer skips the change.
	if (AActor *mo = COPY_AAPTR(ActionSelf(params), args.Int(1)))
		mo->Species = args.Name(0);
	return 0;
}

// A_SetChaseThreshold(int threshold, bool def, int ptr)
SETTINGS_NATIVE(A_SetChaseThreshold)
{
	FActionArgs args = METHOD_ARGS;
	AActor *mo = COPY_AAPTR(ActionSelf(params), args.Int(2));
	if (mo == nullptr)
		return 0;
	// Negative thresholds become 0; def picks whether the default threshold or the current one is
	// set.
	const int threshold = args.Int(0) < 0 ? 0 : args.Int(0);
	(args.Bool(1) ? mo->DefThreshold : mo->threshold) = threshold;
	return 0;
}

// A_SetTeleFog(class oldpos, class newpos)
SETTINGS_NATIVE(A_SetTeleFog)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	self->TeleFogSourceType = args.Class(0);
	self->TeleFogDestType = args.Class(1);
	return 0;
}

// A_SwapTeleFog()
SETTINGS_NATIVE(A_SwapTeleFog)
{
	AActor *self = ActionSelf(params);
	if (self->TeleFogSourceType != self->TeleFogDestType)
		std::swap(self->TeleFogSourceType, self->TeleFogDestType);
	return 0;
}

// GetPointer(int aaptr) → Actor
SETTINGS_NATIVE(GetPointer)
{
	// Gives null when the selector resolves to nothing.
	return ActionReturnObject(rets, numrets, COPY_AAPTR(ActionSelf(params), METHOD_ARGS.Int(0)));
}

// GetMissileDamage(int mask, int add, int ptr) → int
SETTINGS_NATIVE(GetMissileDamage)
{
	FActionArgs args = METHOD_ARGS;
	AActor *mo = COPY_AAPTR(ActionSelf(params), args.Int(2));
	// 0 when the pointer resolves to nothing; mask and add go unchanged to GetMissileDamage.
	return ActionReturnInt(rets, numrets, mo != nullptr ? mo->GetMissileDamage(args.Int(0), args.Int(1)) : 0);
}

// A_RearrangePointers(int newtarget, int newmaster, int newtracer, int flags)
SETTINGS_NATIVE(A_RearrangePointers)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const int flags = args.Int(3);
	// Reading a link to a destroyed actor gives null; storing that clears it.
	AActor *const target = self->target;
	AActor *const master = self->master;
	AActor *const tracer = self->tracer;
	// Writing back at once clears dead links even in fields whose selector leaves them alone.
	self->target = target;
	self->master = master;
	self->tracer = tracer;

	// Each switch reads the snapshot, not the fields already rewritten, so newtarget AAPTR_MASTER
	// with newmaster AAPTR_TARGET swaps the two; a selector naming the field itself, or anything
	// unlisted, keeps it.
	switch (args.Int(0))
	{
	case AAPTR_MASTER: self->target = master; break;
	case AAPTR_TRACER: self->target = tracer; break;
	case AAPTR_NULL: self->target = nullptr; break;
	default: break;
	}
	switch (args.Int(1))
	{
	case AAPTR_TARGET: self->master = target; break;
	case AAPTR_TRACER: self->master = tracer; break;
	case AAPTR_NULL: self->master = nullptr; break;
	default: break;
	}
	switch (args.Int(2))
	{
	case AAPTR_TARGET: self->tracer = target; break;
	case AAPTR_MASTER: self->tracer = master; break;
	case AAPTR_NULL: self->tracer = nullptr; break;
	default: break;
	}
	// Only a target newly taken from master or tracer is checked; keeping or nulling it needs no
	// check.
	if ((args.Int(0) == AAPTR_MASTER || args.Int(0) == AAPTR_TRACER) && !(flags & PTROP_UNSAFETARGET_FLAG))
		VerifyTargetChain(self, true);
	// Only a master newly taken from target or tracer is checked.
	if ((args.Int(1) == AAPTR_TARGET || args.Int(1) == AAPTR_TRACER) && !(flags & PTROP_UNSAFEMASTER_FLAG))
		VerifyMasterChain(self);
	return 0;
}

// A_TransferPointer(int ptr_source, int ptr_recipient, int ptr_sourcefield, int ptr_recipientfield, int flags)
SETTINGS_NATIVE(A_TransferPointer)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	AActor *source = COPY_AAPTR(self, args.Int(0));
	AActor *recipient = COPY_AAPTR(self, args.Int(1));
	if (recipient == nullptr)
		return 0;
	const int sourcefield = args.Int(2);
	// A recipient field of 0 means the same field the value was read from.
	const int recipientfield = args.Int(3) != 0 ? args.Int(3) : sourcefield;
	AActor *value = COPY_AAPTR(source, sourcefield);
	// An actor is never linked to itself: when the value is the recipient, null is stored instead.
	ASSIGN_AAPTR(recipient, recipientfield, value == recipient ? nullptr : value, args.Int(4));
	return 0;
}

// A_ChangeCountFlags(int kill, int item, int secret)
SETTINGS_NATIVE(A_ChangeCountFlags)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	// The actor leaves the totals under its old flags before rejoining under the new ones;
	// clearing the kill flag of a living hostile monster gives -1 then nothing, so total_monsters
	// drops by one.
	CountActor(self, -1);
	ChangeCountFlag(self->flags, MF_COUNTKILL, args.Int(0));
	ChangeCountFlag(self->flags, MF_COUNTITEM, args.Int(1));
	ChangeCountFlag(self->flags5, MF5_COUNTSECRET, args.Int(2));
	CountActor(self, 1);
	return 0;
}

// A_ChangeFlag(string flagname, bool value)
SETTINGS_NATIVE(A_ChangeFlag)
{
	FActionArgs args = METHOD_ARGS;
	ModActorFlag(ActionSelf(params), VMReadString(params, defaults, numparams, 1), args.Bool(1), true);
	return 0;
}

// CheckFlag(string flagname, int check_pointer) → bool
SETTINGS_NATIVE(CheckFlag)
{
	FActionArgs args = METHOD_ARGS;
	AActor *mo = COPY_AAPTR(ActionSelf(params), args.Int(1));
	// With no actor behind the pointer the answer is false, without looking the flag up.
	return ActionReturnBool(rets, numrets, mo != nullptr && CheckActorFlag(mo, VMReadString(params, defaults, numparams, 1).GetChars(), true));
}

REGISTER_ACTION_NATIVE(AActor, A_SetHealth);
REGISTER_ACTION_NATIVE(AActor, A_ResetHealth);
REGISTER_ACTION_NATIVE(AActor, GetSpawnHealth);
REGISTER_ACTION_NATIVE(AActor, A_SetSpecies);
REGISTER_ACTION_NATIVE(AActor, A_SetChaseThreshold);
REGISTER_ACTION_NATIVE(AActor, A_SetTeleFog);
REGISTER_ACTION_NATIVE(AActor, A_SwapTeleFog);
REGISTER_ACTION_NATIVE(AActor, GetPointer);
REGISTER_ACTION_NATIVE(AActor, GetMissileDamage);
REGISTER_ACTION_NATIVE(AActor, A_RearrangePointers);
REGISTER_ACTION_NATIVE(AActor, A_TransferPointer);
REGISTER_ACTION_NATIVE(AActor, A_ChangeCountFlags);
REGISTER_ACTION_NATIVE(AActor, A_ChangeFlag);
REGISTER_ACTION_NATIVE(AActor, CheckFlag);
