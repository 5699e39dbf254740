// The owner's side of the inventory chain: the items an actor carries are
// actors themselves, linked from the owner's Inv through each item's own Inv,
// each pointing back through Owner. A link to an item flagged for
// destruction reads as null (the pointer's read rule), which ends the walk
// and clears the link.

#include <cstdint>

#include "actors/info.h"
#include "core/numconv.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "swrenderer/view/r_visstyle.h"

namespace
{

// Item operations that scripts define; the slots are declared by the
// inventory class, and an item class without the function skips the call.
FVirtualSlot DetachFromOwnerSlot = {"DetachFromOwner"};
FVirtualSlot CreateTossableSlot = {"CreateTossable"};
FVirtualSlot AbsorbDamageSlot = {"AbsorbDamage"};
FVirtualSlot ModifyDamageSlot = {"ModifyDamage"};
FVirtualSlot AlterWeaponSpriteSlot = {"AlterWeaponSprite"};

VMFunction *ItemOverride(AInventory *item, FVirtualSlot &slot)
{
	return FindScriptOverride(item, RUNTIME_CLASS(AInventory), slot);
}

void DetachFromOwner(AInventory *item)
{
	if (VMFunction *func = ItemOverride(item, DetachFromOwnerSlot))
		CallOverride(func, item);
}

// Runs func with self and args plus a reference to an int, which the
// function may change.
template<class... Args>
void CallWithIntRef(VMFunction *func, AInventory *item, int &ref, Args... args)
{
	VMValue params[] = {VMValue(static_cast<DObject *>(item)), OverrideArg(args)..., VMValue(static_cast<void *>(&ref))};
	GlobalVMStack.Call(func, params, int(sizeof...(Args)) + 2, nullptr, 0);
}

bool DerivesFrom(PClass *cls, FName ancestor)
{
	PClass *base = PClass::FindClass(ancestor);
	return base != nullptr && cls->InheritsFrom(base);
}

// Infinite ammunition: the server setting, or an owned power of that kind
// on a player.
bool HasInfiniteAmmo(AActor *owner)
{
	if (*dmflags & DF_INFINITE_AMMO)
		return true;
	return owner->player != nullptr && owner->FindInventory(NAME_PowerInfiniteAmmo, true) != nullptr;
}

AInventory *SpawnItem(PClassActor *type, const DVector3 &pos)
{
	return static_cast<AInventory *>(AActor::StaticSpawn(type, pos, NO_REPLACE));
}

bool IsItemClass(PClassActor *type)
{
	return type != nullptr && type->InheritsFrom(RUNTIME_CLASS(AInventory));
}

} // namespace

void AActor::AddInventory(AInventory *item)
{
	if (AActor *owner = item->Owner)
	{
		if (owner == this)
			return;
		owner->RemoveInventory(item);
	}
	item->Owner = this;
	item->Inv = Inv;
	Inv = item;
	item->inventoryid = inventoryid++;
}

void AActor::RemoveInventory(AInventory *item)
{
	if (item == nullptr || item->Owner.ForceGet() == nullptr)
		return;
	if (item->Owner.Get() == nullptr)
	{
		// The owner is on its way out and takes its chain with it.
		item->Owner = nullptr;
		return;
	}
	for (TGCPtr<AInventory> *link = &Inv; link->Get() != nullptr; link = &(*link)->Inv)
	{
		if (link->Get() == item)
		{
			*link = item->Inv.Get();
			DetachFromOwner(item);
			item->Owner = nullptr;
			item->Inv = nullptr;
			return;
		}
	}
}

bool AActor::TakeInventory(PClassActor *itemclass, int amount, bool fromdecorate, bool notakeinfinite)
{
	AInventory *item = nullptr;
	for (AInventory *it = Inv; it != nullptr; it = it->Inv)
	{
		if (itemclass != nullptr && it->GetClass() == itemclass)
		{
			item = it;
			break;
		}
	}
	if (item == nullptr)
		return false;
	// The absolute value of the most negative amount is the largest one.
	if (amount < 0)
		amount = amount == INT32_MIN ? INT32_MAX : -amount;

	if (!fromdecorate)
	{
		item->Amount -= amount;
		if (item->Amount <= 0)
			item->DepleteOrDestroy();
		// Callers of this form expect false whatever was taken.
		return false;
	}

	const bool had = item->Amount > 0;
	if (notakeinfinite && HasInfiniteAmmo(this) && DerivesFrom(item->GetClass(), NAME_Ammo))
		return false;
	if (amount != 0 && amount < item->Amount)
		item->Amount -= amount;
	else
		item->DepleteOrDestroy();
	return had;
}

bool AActor::UseInventory(AInventory *item)
{
	if (health <= 0 || item->Amount <= 0 || (item->ObjFlags & ObjDestroyed))
		return false;
	if (!item->CallUse(false))
		return false;
	// An item that used itself up is gone already.
	if (item->ObjFlags & ObjDestroyed)
		return true;
	if (*dmflags2 & DF2_INFINITE_INVENTORY)
		return true;
	if (--item->Amount <= 0)
		item->DepleteOrDestroy();
	return true;
}

AInventory *AActor::FirstInv()
{
	AInventory *first = Inv;
	if (first == nullptr)
		return nullptr;
	if (first->ItemFlags & IF_INVBAR)
		return first;
	return first->NextInv();
}

AInventory *AActor::FindInventory(PClassActor *type, bool subclass)
{
	if (type == nullptr)
		return nullptr;
	for (AInventory *item = Inv; item != nullptr; item = item->Inv)
	{
		if (subclass ? item->IsKindOf(type) : item->GetClass() == type)
			return item;
	}
	return nullptr;
}

AInventory *AActor::FindInventory(FName type, bool subclass)
{
	return FindInventory(dyn_cast<PClassActor>(PClass::FindClass(type)), subclass);
}

AInventory *AActor::GiveInventoryType(PClassActor *type)
{
	if (type == nullptr)
		return nullptr;
	AInventory *item = SpawnItem(type, DVector3(0, 0, 0));
	if (item == nullptr)
		return nullptr;
	if (item->CallTryPickup(this))
		return item;
	item->Destroy();
	return nullptr;
}

bool AActor::GiveAmmo(PClassActor *type, int amount)
{
	if (!IsItemClass(type))
		return false;
	AInventory *item = SpawnItem(type, DVector3(0, 0, 0));
	if (item == nullptr)
		return false;
	// Ammunition handed over (a weapon's ammunition on its pickup) is no
	// item of the level: spawning a counted class counted it into the
	// level's item total, which no player could then reach.
	item->ClearCounters();
	item->flags |= MF_DROPPED;
	item->Amount = amount;
	if (item->CallTryPickup(this))
		return true;
	item->Destroy();
	return false;
}

bool AActor::GiveInventory(PClassActor *type, int amount, bool givecheat)
{
	if (!IsItemClass(type))
		return false;
	AWeapon *savedPendingWeap = player != nullptr ? player->PendingWeapon : nullptr;
	const bool hadweap = player != nullptr ? player->ReadyWeapon != nullptr : true;

	AInventory *item = SpawnItem(type, givecheat ? pos : DVector3(0, 0, 0));
	if (item == nullptr)
		return false;
	item->ClearCounters();

	if (!givecheat || amount > 0)
	{
		if (DerivesFrom(type, NAME_BasicArmorPickup) || DerivesFrom(type, NAME_BasicArmorBonus))
		{
			auto *saveamount = static_cast<int *>(item->ScriptVar(FName("SaveAmount"), TypeSInt32));
			*saveamount = SaturateToInt32(double(*saveamount) * amount);
		}
		else if (givecheat)
		{
			AInventory *owned = FindInventory(type);
			const int maxamount =
			    owned != nullptr ? owned->MaxAmount : reinterpret_cast<AInventory *>(type->DefaultInstance)->MaxAmount;
			item->Amount = amount < maxamount ? amount : maxamount;
		}
		else
		{
			item->Amount = amount;
		}
	}

	const bool result = item->CallTryPickup(this);
	if (!result)
		item->Destroy();
	// Picking an item up must not switch weapons.
	if (!givecheat && player != nullptr && savedPendingWeap != nullptr && hadweap)
		player->PendingWeapon = savedPendingWeap;
	return result;
}

AInventory *AActor::DropInventory(AInventory *item, int amt)
{
	VMFunction *func = ItemOverride(item, CreateTossableSlot);
	if (func == nullptr)
		return nullptr;
	auto *drop = CallOverrideWithResult<AInventory *>(func, item, amt);
	if (drop == nullptr || (drop->ObjFlags & ObjDestroyed))
		return nullptr;
	drop->SetOrigin(pos.X, pos.Y, pos.Z + 10, false);
	drop->angle = angle;
	drop->VelFromAngle(5.);
	drop->Vel.X += Vel.X;
	drop->Vel.Y += Vel.Y;
	drop->Vel.Z = Vel.Z + 1.;
	drop->flags &= ~MF_NOGRAVITY;
	drop->ClearCounters();
	return drop;
}

void AActor::ClearInventory()
{
	// The link the walk stands on is read again after every depletion: a
	// destroyed item takes itself out of it, and may take a neighbour with
	// it, so the walk neither skips nor revisits an item.
	TGCPtr<AInventory> *link = &Inv;
	while (AInventory *item = link->Get())
	{
		if (!(item->ItemFlags & IF_UNDROPPABLE))
		{
			item->DepleteOrDestroy();
			if (link->Get() != item)
				continue;
		}
		link = &item->Inv;
	}
	if (player != nullptr)
	{
		player->ReadyWeapon = nullptr;
		player->PendingWeapon = WP_NOCHANGE;
	}
}

void AActor::DestroyAllInventory()
{
	// Detach the whole chain first: an item's own destruction may destroy
	// another item, which then finds itself already out of every chain.
	TArray<AInventory *> items;
	AInventory *item = Inv;
	Inv = nullptr;
	while (item != nullptr)
	{
		AInventory *next = item->Inv;
		item->Inv = nullptr;
		item->Owner = nullptr;
		items.Push(item);
		item = next;
	}
	for (AInventory *detached : items)
	{
		if (!(detached->ObjFlags & ObjDestroyed))
			detached->Destroy();
	}
}

void AActor::ObtainInventory(AActor *other)
{
	Inv = other->Inv;
	inventoryid = other->inventoryid;
	other->Inv = nullptr;
	other->inventoryid = 0;

	if (IsKindOf(RUNTIME_CLASS(APlayerPawn)) && other->IsKindOf(RUNTIME_CLASS(APlayerPawn)))
	{
		auto *self = static_cast<APlayerPawn *>(this);
		auto *from = static_cast<APlayerPawn *>(other);
		self->InvFirst = from->InvFirst;
		self->InvSel = from->InvSel;
		from->InvFirst = nullptr;
		from->InvSel = nullptr;
	}

	for (AInventory *item = Inv; item != nullptr; item = item->Inv)
		item->Owner = this;
}

int AActor::AbsorbDamage(int damage, FName dmgtype)
{
	for (AInventory *item = Inv; item != nullptr; item = item->Inv)
	{
		if (VMFunction *func = ItemOverride(item, AbsorbDamageSlot))
			CallWithIntRef(func, item, damage, damage, dmgtype);
	}
	return damage;
}

int AActor::GetModifiedDamage(FName damagetype, int damage, bool passive)
{
	for (AInventory *item = Inv; item != nullptr; item = item->Inv)
	{
		if (VMFunction *func = ItemOverride(item, ModifyDamageSlot))
		{
			VMValue params[] = {VMValue(static_cast<DObject *>(item)), VMValue(damage),
			    OverrideArg(damagetype), VMValue(static_cast<void *>(&damage)), VMValue(int(passive))};
			GlobalVMStack.Call(func, params, 5, nullptr, 0);
		}
	}
	return damage;
}

void AActor::AlterWeaponSprite(visstyle_t *vis)
{
	TArray<AInventory *> items;
	for (AInventory *item = Inv; item != nullptr; item = item->Inv)
		items.Push(item);
	int changed = 0;
	for (unsigned i = items.Size(); i-- > 0;)
	{
		AInventory *item = items[i];
		if (VMFunction *func = ItemOverride(item, AlterWeaponSpriteSlot))
		{
			VMValue params[] = {VMValue(static_cast<DObject *>(item)), VMValue(static_cast<void *>(vis)),
			    VMValue(static_cast<void *>(&changed))};
			GlobalVMStack.Call(func, params, 3, nullptr, 0);
		}
	}
}
