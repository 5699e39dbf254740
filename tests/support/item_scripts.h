#pragma once
// Item scripts for tests of the code that picks items up and uses them: the
// inventory class's static CallTryPickup and the Use and DepleteOrDestroy
// virtuals of every item class, answered by natives that record each call in
// StandInLog (as "AInventory::CallTryPickup" with the item and the toucher,
// "AInventory::CallUse" with the item and the flag, and
// "AInventory::DepleteOrDestroy" with the item) and do what ItemScripts
// says, in place of a game's own item scripts.

#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "core/standinlog.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmfunction.h"
#include "support/item_virtuals.h"

struct FItemScripts
{
	bool PickedUp = true;          // CallTryPickup's answer
	// A weapon that picking up an item makes the toucher's player switch to.
	AWeapon *PickupSwitchesTo = nullptr;
	bool Used = true;              // Use's answer
	bool DestroyOnUse = false;     // the use destroys the item
	// DepleteOrDestroy: the item stays in its owner's chain at 0, or goes.
	bool KeepDepleted = true;
};
inline FItemScripts ItemScripts;

namespace ItemScriptsDetail
{

inline AInventory *Item(VMValue *params, int index)
{
	return static_cast<AInventory *>(static_cast<DObject *>(params[index].a));
}

inline int TryPickup(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	AInventory *item = Item(params, 0);
	auto *toucher = static_cast<AActor *>(static_cast<DObject *>(params[1].a));
	StandInLog.Record("AInventory::CallTryPickup", item, toucher);
	if (ItemScripts.PickupSwitchesTo != nullptr && toucher->player != nullptr)
		toucher->player->PendingWeapon = ItemScripts.PickupSwitchesTo;
	if (numrets > 0)
		rets[0].SetInt(ItemScripts.PickedUp);
	if (numrets > 1)
		rets[1].SetPointer(toucher);
	return numrets < 2 ? numrets : 2;
}

inline int Use(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	AInventory *item = Item(params, 0);
	StandInLog.Record("AInventory::CallUse", item, params[1].i != 0);
	if (ItemScripts.DestroyOnUse)
		item->Destroy();
	return ReturnInt(rets, numrets, ItemScripts.Used);
}

inline int DepleteOrDestroy(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	AInventory *item = Item(params, 0);
	StandInLog.Record("AInventory::DepleteOrDestroy", item);
	item->Amount = 0;
	if (!ItemScripts.KeepDepleted)
		item->Destroy();
	return 0;
}

} // namespace ItemScriptsDetail

// Declares the pickup function on the inventory class when no script or
// earlier case did, and gives every item class that exists now recording
// Use and DepleteOrDestroy functions where it has none. Call it after the
// case's classes are made; ItemScripts starts afresh.
inline void InstallItemScripts()
{
	ItemScripts = FItemScripts();
	PClass *inventory = RUNTIME_CLASS(AInventory);
	if (inventory->TypeSymbols.FindSymbol(FName("CallTryPickup"), false) == nullptr)
	{
		auto *impl = new VMNativeFunction(ItemScriptsDetail::TryPickup, FName("CallTryPickup"));
		auto *symbol = new PFunction(inventory, FName("CallTryPickup"));
		TArray<uint32_t> flags;
		TArray<FName> argnames;
		symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
		inventory->TypeSymbols.AddSymbol(symbol);
	}
	for (PClass *cls : PClass::AllClasses)
	{
		if (!cls->InheritsFrom(inventory))
			continue;
		SetItemVirtual(cls, "Use", ItemScriptsDetail::Use);
		SetItemVirtual(cls, "DepleteOrDestroy", ItemScriptsDetail::DepleteOrDestroy);
	}
}
