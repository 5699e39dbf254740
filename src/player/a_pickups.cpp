// Inventory items.

#include "player/a_pickups.h"

IMPLEMENT_CLASS(AInventory, false, true)
IMPLEMENT_POINTERS_START(AInventory)
IMPLEMENT_POINTER(Owner)
IMPLEMENT_POINTERS_END

// Constructed over the class's defaults, as every actor is.
AInventory::AInventory() : Icon(NoInit), AltHUDIcon(NoInit)
{
}

void AInventory::OnDestroy()
{
	if (InventoryDestroyedHook != nullptr)
		InventoryDestroyedHook(this);
	if (AActor *owner = Owner)
		owner->RemoveInventory(this);
	Inv = nullptr;
	Super::OnDestroy();
}

AInventory *AInventory::NextInv()
{
	AInventory *item = Inv;
	while (item != nullptr && !(item->ItemFlags & IF_INVBAR))
		item = item->Inv;
	return item;
}

IMPLEMENT_CLASS(AStateProvider, false, false)
