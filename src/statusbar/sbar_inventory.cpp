// What the inventory and ammunition displays of the concrete bars share:
// the window of the inventory bar and the ammunition of the ready weapon.

#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "statusbar/sbar.h"

AInventory *DBaseStatusBar::ValidateInvFirst(int numVisible) const
{
	if (ShownPlayer == nullptr || ShownPlayer->mo == nullptr)
		return nullptr;
	APlayerPawn *pawn = ShownPlayer->mo;
	AInventory *first = pawn->InvFirst;
	if (first == nullptr)
	{
		first = pawn->FirstInv();
		if (first == nullptr)
			return nullptr;
	}

	// Slide the window back while fewer than numVisible items follow.
	int count = 0;
	for (AInventory *item = first; item != nullptr && count < numVisible; item = item->NextInv())
		count++;
	while (count < numVisible)
	{
		AInventory *prev = first->PrevInv();
		if (prev == nullptr)
			break;
		first = prev;
		count++;
	}

	AInventory *selected = pawn->InvSel;
	if (selected == nullptr)
		return first != nullptr ? first : pawn->Inv.Get();

	// Inside the window, or some steps past it.
	int steps = 0;
	for (AInventory *item = first; item != nullptr; item = item->NextInv(), steps++)
	{
		if (item == selected)
		{
			if (steps < numVisible)
				return first;
			AInventory *result = first;
			for (int k = steps - numVisible + 1; k > 0 && result != nullptr; k--)
				result = result->NextInv();
			return result;
		}
	}

	// Before the window: search from the start of the chain.
	for (AInventory *item = pawn->Inv.Get(); item != nullptr; item = item->NextInv())
	{
		if (item == selected)
			return item;
	}
	return first;
}

void DBaseStatusBar::GetCurrentAmmo(AInventory *&ammo1, AInventory *&ammo2, int &ammocount1, int &ammocount2) const
{
	ammo1 = ammo2 = nullptr;
	AWeapon *weapon = ShownPlayer != nullptr ? ShownPlayer->ReadyWeapon.Get() : nullptr;
	if (weapon != nullptr)
	{
		ammo1 = weapon->Ammo1;
		ammo2 = weapon->Ammo2;
		if (ammo1 == nullptr)
		{
			ammo1 = ammo2;
			ammo2 = nullptr;
		}
	}
	ammocount1 = ammo1 != nullptr ? ammo1->Amount : 0;
	ammocount2 = ammo2 != nullptr ? ammo2->Amount : 0;
}
