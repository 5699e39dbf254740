// Inventory items: the switch between a pickup in the world and a held
// item, the tick of held items, crushing, saving and the inventory-bar walk.

#include "player/a_pickups.h"

#include "actors/info.h"
#include "actors/worldimports.h"
#include "combat/a_specialspot.h"
#include "gameflow/g_game.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "playsim/p_map.h"
#include "sound/s_sound.h"

IMPLEMENT_CLASS(AInventory, false, true)
IMPLEMENT_POINTERS_START(AInventory)
IMPLEMENT_POINTER(Owner)
IMPLEMENT_POINTERS_END

// Constructed over the class's defaults, as every actor is.
AInventory::AInventory() : Icon(NoInit), AltHUDIcon(NoInit)
{
}

AInventory *AInventory::Defaults() const
{
	return reinterpret_cast<AInventory *>(GetClass()->DefaultInstance);
}

AActor *AInventory::LiveOwner()
{
	// The read rule clears a link to an owner being destroyed.
	return Owner.Get();
}

//===========================================================================
// The two places of an item
//===========================================================================

void AInventory::BecomeItem()
{
	if (!(flags & (MF_NOSECTOR | MF_NOBLOCKMAP)))
	{
		UnlinkFromWorld();
		flags |= MF_NOSECTOR | MF_NOBLOCKMAP;
		LinkToWorld();
	}
	RemoveFromHash();
	flags &= ~MF_SPECIAL;
	ChangeStatNum(STAT_INVENTORY);
	// Channel 0 is any free channel, which nothing can stop by number.
	for (int channel = 1; channel <= 7; channel++)
		S_StopSound(this, channel);
	// Entering a null state destroys an actor; an item class without a
	// "Held" state must not lose the item it was just given, so it only
	// stops in no state.
	if (FState *held = FindState(FName("Held")))
		SetState(held);
	else
	{
		curstate = nullptr;
		tics = -1;
	}
}

void AInventory::BecomePickup()
{
	if (AActor *owner = LiveOwner())
		owner->RemoveInventory(this);
	if (flags & (MF_NOSECTOR | MF_NOBLOCKMAP))
	{
		UnlinkFromWorld();
		flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		LinkToWorld();
		P_FindFloorCeiling(this);
	}
	flags = (Defaults()->flags & ~MF_COUNTITEM) | MF_DROPPED;
	renderflags &= ~RF_INVISIBLE;
	ChangeStatNum(STAT_PICKUP);
	SetState(SpawnState);
}

bool AInventory::DoRespawn()
{
	if (SpawnPointClass != nullptr)
	{
		DSpotState *state = DSpotState::GetSpotState(true);
		AActor *spot = state != nullptr ? state->GetRandomSpot(SpawnPointClass, false) : nullptr;
		if (spot != nullptr)
		{
			SetOrigin(spot->pos, false);
			pos.Z = floorz;
		}
	}
	return true;
}

//===========================================================================
// Ticking, finishing, crushing, destruction
//===========================================================================

void AInventory::Tick()
{
	if (LiveOwner() == nullptr)
	{
		Super::Tick();
		if (ObjFlags & ObjDestroyed)
			return;
	}
	else if (tics != -1 && --tics <= 0)
	{
		// A held item is out of the world: only its state clock runs.
		if (curstate == nullptr)
		{
			Destroy();
			return;
		}
		if (!SetState(curstate->NextState))
			return;
	}
	if (DropTime != 0 && --DropTime == 0)
		flags |= Defaults()->flags & (MF_SPECIAL | MF_SOLID);
}

void AInventory::Finalize(FStateDefinitions &statedef)
{
	Super::Finalize(statedef);
	flags |= MF_SPECIAL;
}

bool AInventory::Grind(bool items)
{
	if (!items)
		return false;
	if (!(flags & MF_DROPPED))
		return Super::Grind(true);
	if (!(flags3 & MF3_DONTGIB))
		Destroy();
	return false;
}

void AInventory::OnDestroy()
{
	if (AActor *owner = LiveOwner())
		owner->RemoveInventory(this);
	Inv = nullptr;
	Super::OnDestroy();
	// The input code's pending use and drop requests must not outlive the
	// item.
	if (SendItemUse == this)
		SendItemUse = nullptr;
	if (SendItemDrop == this)
		SendItemDrop = nullptr;
}

void AInventory::MarkPrecacheSounds() const
{
	Super::MarkPrecacheSounds();
	const unsigned index = unsigned(PickupSound.GetIndex());
	if (index < S_sfx.Size())
		S_sfx[index].MarkUsed();
}

//===========================================================================
// Saving
//===========================================================================

namespace
{

template<class T>
void ItemKey(FSerializer &arc, const char *key, T &field, T &deffield, bool all)
{
	::Serialize(arc, key, field, all ? nullptr : &deffield);
}

} // namespace

void AInventory::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	AInventory *def = Defaults();
	const bool all = (WorldImports.PlayerPawn.SaveFull != nullptr && WorldImports.PlayerPawn.SaveFull()) || def == nullptr;
	if (def == nullptr)
		def = this;
	::Serialize(arc, "owner", Owner, static_cast<TGCPtr<AActor> *>(nullptr));
	ItemKey(arc, "amount", Amount, def->Amount, all);
	ItemKey(arc, "maxamount", MaxAmount, def->MaxAmount, all);
	ItemKey(arc, "interhubamount", InterHubAmount, def->InterHubAmount, all);
	ItemKey(arc, "respawntics", RespawnTics, def->RespawnTics, all);
	ItemKey(arc, "itemflags", ItemFlags, def->ItemFlags, all);
	ItemKey(arc, "icon", Icon, def->Icon, all);
	ItemKey(arc, "pickupsound", PickupSound, def->PickupSound, all);
	ItemKey(arc, "spawnpointclass", SpawnPointClass, def->SpawnPointClass, all);
	ItemKey(arc, "droptime", DropTime, def->DropTime, all);
}

//===========================================================================
// Who may take the item
//===========================================================================

namespace
{

bool IsOneOf(AActor *actor, const TArray<PClassActor *> &classes)
{
	for (PClassActor *cls : classes)
	{
		if (cls != nullptr && actor->IsKindOf(cls))
			return true;
	}
	return false;
}

} // namespace

bool AInventory::CanPickup(AActor *toucher)
{
	if (toucher == nullptr)
		return false;
	auto *cls = static_cast<PClassActor *>(GetClass());
	if (cls->RestrictedTo.Size() > 0)
		return IsOneOf(toucher, cls->RestrictedTo);
	if (cls->ForbiddenTo.Size() > 0)
		return !IsOneOf(toucher, cls->ForbiddenTo);
	return true;
}

//===========================================================================
// The inventory bar
//===========================================================================

AInventory *AInventory::NextInv()
{
	// The read rule ends the walk at a destroyed item and cuts its link.
	AInventory *item = Inv;
	while (item != nullptr && !(item->ItemFlags & IF_INVBAR))
		item = item->Inv;
	return item;
}

AInventory *AInventory::PrevInv()
{
	AActor *owner = LiveOwner();
	if (owner == nullptr)
		return nullptr;
	AInventory *found = nullptr;
	for (AInventory *item = owner->Inv; item != nullptr && item != this; item = item->Inv)
	{
		if (item->ItemFlags & IF_INVBAR)
			found = item;
	}
	return found;
}

AInventory *AInventory::PrevItem()
{
	AActor *owner = LiveOwner();
	if (owner == nullptr)
		return nullptr;
	for (AInventory *item = owner->Inv; item != nullptr; item = item->Inv)
	{
		if (item->Inv == this)
			return item;
	}
	return nullptr;
}

IMPLEMENT_CLASS(AStateProvider, false, false)
