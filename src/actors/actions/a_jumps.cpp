// Random and conditional jumps, the reload counters of weapons and weapon
// selection.

#include "actors/actions/actionargs.h"
#include "actors/actions/actionrandom.h"
#include "combat/p_enemy.h"
#include "gameflow/g_players.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

// P_CheckSight flags of the refire test: see past lines that block
// everything and past shootable ones.
constexpr int RefireSightFlags = 6;

// A label argument of a plain method, resolved in the caller's own class.
FState *MethodLabel(AActor *self, const FActionArgs &args, int i)
{
	return StateLabels.GetState(args.Int(i), static_cast<PClassActor *>(self->GetClass()), false);
}

AWeapon *ReadyWeaponOf(AActor *self)
{
	return self->player != nullptr ? self->player->ReadyWeapon.Get() : nullptr;
}

} // namespace

// A_Jump(int chance, statelabel label, ...): the labels follow the chance.
int AActor_A_Jump(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	FActionArgs args = ACTION_ARGS;
	const int labels = numparams - ActionArg(1);
	if (labels <= 0)
		return ActionReturnState(ret, numret, nullptr);
	const int chance = args.Int(0);
	if (chance < 256 && int(pr_cajump()) >= chance)
		return ActionReturnState(ret, numret, nullptr);
	const int pick = labels == 1 ? 0 : int(pr_cajump()) % labels;
	return ActionReturnState(ret, numret, ActionReadState(params, defaults, numparams, ActionArg(1 + pick)));
}

// A_MonsterRefire(int chance, statelabel label)
int AActor_A_MonsterRefire(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	A_FaceTarget(self);
	if (int(pr_monsterrefire()) < args.Int(0))
		return ActionReturnState(ret, numret, nullptr);
	// Reading a destroyed target clears it, and the action jumps.
	AActor *target = self->target.Get();
	if (target != nullptr && target->health > 0 && P_CheckSight(self, target, RefireSightFlags) &&
	    !P_HitFriend(self))
		return ActionReturnState(ret, numret, nullptr);
	return ActionReturnState(ret, numret, MethodLabel(self, args, 1));
}

// A_JumpIfNoAmmo(statelabel label): only a weapon layer tests the ammunition.
int AStateProvider_A_JumpIfNoAmmo(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret,
    int numret)
{
	AActor *self = ActionSelf(params);
	AWeapon *weapon = ReadyWeaponOf(self);
	if (!ActionOnWeaponLayer(params, numparams) || weapon == nullptr)
		return ActionReturnState(ret, numret, nullptr);
	if (weapon->CheckAmmo(weapon->bAltFire ? FIRE_ALT : FIRE_PRIMARY, false, true, -1))
		return ActionReturnState(ret, numret, nullptr);
	return ActionReturnState(ret, numret, ActionReadState(params, defaults, numparams, ActionArg(0)));
}

// A_CheckForReload(int count, statelabel jump, bool dontincrement)
int AStateProvider_A_CheckForReload(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret,
    int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	AWeapon *weapon = ReadyWeaponOf(self);
	const int count = args.Int(0);
	// The count comes from game data; a zero one would divide by zero.
	if (weapon == nullptr || count == 0)
		return ActionReturnState(ret, numret, nullptr);
	const bool dontincrement = args.Bool(2);
	const int next = dontincrement && weapon->ReloadCounter == 0 ? 1 : (weapon->ReloadCounter + 1) % count;
	FState *jump = nullptr;
	if (next != 0)
		jump = ActionReadState(params, defaults, numparams, ActionArg(1));
	else
		weapon->CheckAmmo(FIRE_PRIMARY, false, false, -1);
	if (!dontincrement)
		weapon->ReloadCounter = next;
	return ActionReturnState(ret, numret, jump);
}

// A_ResetReloadCounter()
int AStateProvider_A_ResetReloadCounter(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	if (AWeapon *weapon = ReadyWeaponOf(ActionSelf(params)))
		weapon->ReloadCounter = 0;
	return 0;
}

// A_SelectWeapon(class<Weapon> whichweapon, int flags): flag 1 falls back to
// the best weapon carried.
int AActor_A_SelectWeapon(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	PClassActor *cls = args.Class(0);
	const bool fallback = (args.Int(1) & 1) != 0;
	if (self->player == nullptr || self->player->mo != self || (cls == nullptr && !fallback))
		return ActionReturnBool(ret, numret, false);

	AInventory *carried = nullptr;
	for (AInventory *item = self->Inv; item != nullptr && cls != nullptr; item = item->Inv)
	{
		if (item->GetClass() == cls)
		{
			carried = item;
			break;
		}
	}
	if (carried != nullptr && carried->IsKindOf(RUNTIME_CLASS(AWeapon)))
	{
		if (self->player->ReadyWeapon.Get() != carried)
			self->player->PendingWeapon = static_cast<AWeapon *>(carried);
		return ActionReturnBool(ret, numret, true);
	}
	if (fallback)
	{
		static_cast<APlayerPawn *>(self)->PickNewWeapon(nullptr);
		return ActionReturnBool(ret, numret, true);
	}
	return ActionReturnBool(ret, numret, false);
}

REGISTER_ACTION_NATIVE(AActor, A_Jump);
REGISTER_ACTION_NATIVE(AActor, A_MonsterRefire);
REGISTER_ACTION_NATIVE(AStateProvider, A_JumpIfNoAmmo);
REGISTER_ACTION_NATIVE(AStateProvider, A_CheckForReload);
REGISTER_ACTION_NATIVE(AStateProvider, A_ResetReloadCounter);
REGISTER_ACTION_NATIVE(AActor, A_SelectWeapon);
