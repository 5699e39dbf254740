// Giving, taking, setting, counting and dropping inventory items.

#include <cstdlib>

#include "actors/actions/a_inventory.h"

#include "actors/actions/a_family.h"
#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
#include "combat/p_enemy.h"
#include "gameflow/g_players.h"
#include "player/a_pickups.h"
#include "player/d_player.h"

namespace
{

// A class named "Health", or one that derives from it, gives its own
// Amount per unit rather than a count.
bool IsHealthClass(PClassActor *cls)
{
	return cls->FindParentClass(FName("Health")) != nullptr;
}

// Returns false, with nothing spawned, when the receiver is missing, is itself an inventory item
// that already has an owner, or the class is missing. The bool result is what the child and
// sibling actions add up as a count.
bool GiveItemToActor(AActor *receiver, PClassActor *cls, int amount)
{
	if (receiver == nullptr)
		return false;
	if (receiver->IsKindOf(RUNTIME_CLASS(AInventory)) && static_cast<AInventory *>(receiver)->Owner != nullptr)
		return false;
	if (cls == nullptr)
		return false;
	// An amount of zero or less is raised to 1, so an amount of -5 gives one unit, or one Health
	// Amount.
	AInventory *item = SpawnGivenItem(cls, amount <= 0 ? 1 : amount);
	return item != nullptr && OfferItem(item, receiver);
}

// The take step: item class, amount, flags of the action's arguments.
bool DoTakeInventory(AActor *receiver, const FActionArgs &args)
{
	PClassActor *cls = args.Class(0);
	if (cls == nullptr || receiver == nullptr)
		return false;
	// Argument 1 is the amount. Bit 0x1 of argument 2 becomes the last TakeInventory parameter, so
	// a flags value of 2 passes false there.
	return receiver->TakeInventory(cls, args.Int(1), true, (args.Int(2) & 1) != 0);
}

// Looks the item up by the class's TypeIdent and dereferences both pointers, so every caller tests
// cls and actor for null first.
AInventory *HeldItem(AActor *actor, PClassActor *cls)
{
	return actor->FindInventory(cls->TypeIdent);
}

} // namespace

AInventory *SpawnGivenItem(PClassActor *cls, int amount)
{
	if (!cls->InheritsFrom(RUNTIME_CLASS(AInventory)))
		return nullptr;
	auto *item = static_cast<AInventory *>(AActor::StaticSpawn(cls, DVector3(0., 0., 0.), NO_REPLACE));
	if (item == nullptr)
		return nullptr;
	// Health example: a default Amount of 10 with amount 3 gives 30, while any other class gets an
	// Amount of exactly 3.
	if (IsHealthClass(cls))
		item->Amount *= amount;
	else
		item->Amount = amount;
	item->flags |= MF_DROPPED;
	item->ClearCounters();
	return item;
}

// A refused item is destroyed here, so a caller must not use the item after a false result.
bool OfferItem(AInventory *item, AActor *receiver)
{
	if (item->CallTryPickup(receiver))
		return true;
	item->Destroy();
	return false;
}

// Declares each native with the VM's signature; the parameters that some bodies leave unused are
// marked so.
#define INVENTORY_NATIVE(name) \
	int AActor_##name(VMValue *params, [[maybe_unused]] TArray<VMValue> &defaults, [[maybe_unused]] int numparams, \
	    [[maybe_unused]] VMReturn *rets, [[maybe_unused]] int numrets)

// CountInv(class itemtype, int ptr_select) → int
INVENTORY_NATIVE(CountInv)
{
	// With no return slot, nothing is looked up and the arguments are never read.
	if (numrets <= 0)
		return 0;
	FActionArgs args = METHOD_ARGS;
	PClassActor *cls = args.Class(0);
	AActor *actor = COPY_AAPTR(ActionSelf(params), args.Int(1));
	// A missing class or actor counts as zero, the same as not holding the item.
	AInventory *item = cls != nullptr && actor != nullptr ? HeldItem(actor, cls) : nullptr;
	return ActionReturnInt(rets, numrets, item != nullptr ? item->Amount : 0);
}

// CheckInventory(class itemtype, int itemamount, int owner) → bool
INVENTORY_NATIVE(CheckInventory)
{
	FActionArgs args = METHOD_ARGS;
	PClassActor *cls = args.Class(0);
	const int amount = args.Int(1);
	AActor *actor = COPY_AAPTR(ActionSelf(params), args.Int(2));
	AInventory *item = cls != nullptr && actor != nullptr ? HeldItem(actor, cls) : nullptr;
	bool holds = false;
	if (item != nullptr)
		holds = item->Amount >= (amount <= 0 ? item->MaxAmount : amount);
	return ActionReturnBool(rets, numrets, holds);
}

// A_GiveInventory(class itemtype, int amount, int giveto) → bool
INVENTORY_NATIVE(A_GiveInventory)
{
	FActionArgs args = METHOD_ARGS;
	AActor *receiver = COPY_AAPTR(ActionSelf(params), args.Int(2));
	return ActionReturnBool(rets, numrets, GiveItemToActor(receiver, args.Class(0), args.Int(1)));
}

// A_GiveToTarget(class itemtype, int amount, int forward_ptr) → bool
INVENTORY_NATIVE(A_GiveToTarget)
{
	FActionArgs args = METHOD_ARGS;
	// The pointer selector starts from the caller's target rather than from the caller.
	AActor *receiver = COPY_AAPTR(ActionSelf(params)->target, args.Int(2));
	return ActionReturnBool(rets, numrets, GiveItemToActor(receiver, args.Class(0), args.Int(1)));
}

// A_GiveToChildren, A_GiveToSiblings(class itemtype, int amount) → int
INVENTORY_NATIVE(A_GiveToChildren)
{
	FActionArgs args = METHOD_ARGS;
	int count = 0;
	// Each child adds 0 or 1, so the result is the number of receivers that accepted the item.
	ForEachChild(ActionSelf(params), [&](AActor *mo) { count += GiveItemToActor(mo, args.Class(0), args.Int(1)); });
	return ActionReturnInt(rets, numrets, count);
}
INVENTORY_NATIVE(A_GiveToSiblings)
{
	FActionArgs args = METHOD_ARGS;
	int count = 0;
	ForEachSibling(ActionSelf(params), [&](AActor *mo) { count += GiveItemToActor(mo, args.Class(0), args.Int(1)); });
	return ActionReturnInt(rets, numrets, count);
}

// A_TakeInventory(class itemtype, int amount, int flags, int giveto) → bool
INVENTORY_NATIVE(A_TakeInventory)
{
	FActionArgs args = METHOD_ARGS;
	// Argument 3 picks the actor, while DoTakeInventory reads the class, amount and flags from the
	// same arguments.
	return ActionReturnBool(rets, numrets, DoTakeInventory(COPY_AAPTR(ActionSelf(params), args.Int(3)), args));
}

// A_TakeFromTarget(class itemtype, int amount, int flags, int forward_ptr) → bool
INVENTORY_NATIVE(A_TakeFromTarget)
{
	FActionArgs args = METHOD_ARGS;
	return ActionReturnBool(
	    rets, numrets, DoTakeInventory(COPY_AAPTR(ActionSelf(params)->target, args.Int(3)), args));
}

// A_TakeFromChildren, A_TakeFromSiblings(class itemtype, int amount, int flags) → int
INVENTORY_NATIVE(A_TakeFromChildren)
{
	FActionArgs args = METHOD_ARGS;
	int count = 0;
	// Counts the children for which TakeInventory reported success.
	ForEachChild(ActionSelf(params), [&](AActor *mo) { count += DoTakeInventory(mo, args); });
	return ActionReturnInt(rets, numrets, count);
}
INVENTORY_NATIVE(A_TakeFromSiblings)
{
	FActionArgs args = METHOD_ARGS;
	int count = 0;
	ForEachSibling(ActionSelf(params), [&](AActor *mo) { count += DoTakeInventory(mo, args); });
	return ActionReturnInt(rets, numrets, count);
}

// A_SetInventory(class itemtype, int amount, int ptr, bool beyondMax) → bool
INVENTORY_NATIVE(A_SetInventory)
{
	FActionArgs args = METHOD_ARGS;
	PClassActor *cls = args.Class(0);
	const int amount = args.Int(1);
	AActor *actor = COPY_AAPTR(ActionSelf(params), args.Int(2));
	if (cls == nullptr || actor == nullptr)
		return ActionReturnBool(rets, numrets, false);
	// A voodoo doll's inventory is its player's.
	if (actor->player != nullptr && actor->player->mo != nullptr)
		actor = actor->player->mo;

	if (AInventory *item = HeldItem(actor, cls))
	{
		// Setting the amount already held changes nothing and reports false.
		if (amount == item->Amount)
			return ActionReturnBool(rets, numrets, false);
		// Zero or below removes the whole stack.
		if (amount <= 0)
			return ActionReturnBool(rets, numrets, actor->TakeInventory(cls, item->Amount, true, false));
		// Lowering takes the difference: holding 10, an amount of 4 takes 6.
		if (amount < item->Amount)
			return ActionReturnBool(rets, numrets, actor->TakeInventory(cls, item->Amount - amount, true, false));
		// Raising without beyondMax caps at MaxAmount: MaxAmount 100 with amount 150 gives 100.
		// This returns true even when the cap leaves the Amount unchanged.
		item->Amount = (args.Bool(3) || amount <= item->MaxAmount) ? amount : item->MaxAmount;
		return ActionReturnBool(rets, numrets, true);
	}
	// When the item is not held, there is nothing to do for zero or less, and a class that is not
	// an inventory class is never spawned.
	if (amount <= 0 || !cls->InheritsFrom(RUNTIME_CLASS(AInventory)))
		return ActionReturnBool(rets, numrets, false);
	auto *item = static_cast<AInventory *>(AActor::StaticSpawn(cls, DVector3(0., 0., 0.), NO_REPLACE));
	if (item == nullptr)
		return ActionReturnBool(rets, numrets, false);
	item->flags |= MF_DROPPED;
	// Unlike SpawnGivenItem, a Health class also gets the Amount exactly as given, and
	// IF_IGNORESKILL is set as well.
	item->ItemFlags |= IF_IGNORESKILL;
	item->Amount = amount;
	item->ClearCounters();
	// The offer goes to the resolved actor, which for a voodoo doll is the player's pawn.
	return ActionReturnBool(rets, numrets, OfferItem(item, actor));
}

// A_DropInventory(class itemtype, int amount)
INVENTORY_NATIVE(A_DropInventory)
{
	FActionArgs args = METHOD_ARGS;
	AActor *self = ActionSelf(params);
	PClassActor *cls = args.Class(0);
	if (cls == nullptr)
		return 0;
	// Only the caller's own inventory is searched, and nothing happens when the item is not held.
	if (AInventory *item = HeldItem(self, cls))
		self->DropInventory(item, args.Int(1));
	return 0;
}

// A_DropItem(class item, int dropamount, int chance)
INVENTORY_NATIVE(A_DropItem)
{
	FActionArgs args = METHOD_ARGS;
	// The class, drop amount and chance pass straight to P_DropItem without any checks here.
	P_DropItem(ActionSelf(params), args.Class(0), args.Int(1), args.Int(2));
	return 0;
}

// Each registration binds one of the natives above to its action name on AActor.
REGISTER_ACTION_NATIVE(AActor, CountInv);
REGISTER_ACTION_NATIVE(AActor, CheckInventory);
REGISTER_ACTION_NATIVE(AActor, A_GiveInventory);
REGISTER_ACTION_NATIVE(AActor, A_GiveToTarget);
REGISTER_ACTION_NATIVE(AActor, A_GiveToChildren);
REGISTER_ACTION_NATIVE(AActor, A_GiveToSiblings);
REGISTER_ACTION_NATIVE(AActor, A_TakeInventory);
REGISTER_ACTION_NATIVE(AActor, A_TakeFromTarget);
REGISTER_ACTION_NATIVE(AActor, A_TakeFromChildren);
REGISTER_ACTION_NATIVE(AActor, A_TakeFromSiblings);
REGISTER_ACTION_NATIVE(AActor, A_SetInventory);
REGISTER_ACTION_NATIVE(AActor, A_DropInventory);
REGISTER_ACTION_NATIVE(AActor, A_DropItem);
