// Whether a weapon has the ammunition for a fire mode, and spending it.

#include "player/a_weapons.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "actors/info.h"
#include "gameflow/d_dmflags.h"
#include "player/d_player.h"

namespace
{

int WeaponAmmoCount(AInventory *ammo)
{
	return ammo != nullptr ? ammo->Amount : 0;
}

void SpendWeaponAmmo(AInventory *ammo, int amount)
{
	if (ammo == nullptr)
		return;
	// The uses come from class definitions, which may give any number; a
	// negative one must not wrap the amount.
	const int64_t left = int64_t(ammo->Amount) - amount;
	ammo->Amount = int(std::clamp<int64_t>(left, 0, INT_MAX));
}

} // namespace

bool AWeapon::InfiniteAmmo()
{
	if (*dmflags & DF_INFINITE_AMMO)
		return true;
	// A weapon lying in the world has nobody to hold the power.
	AActor *owner = Owner;
	return owner != nullptr && owner->FindInventory(FName("PowerInfiniteAmmo"), true) != nullptr;
}

void AWeapon::SwitchAwayFromEmpty()
{
	// Only a player pawn chooses weapons; a weapon lying in the world or
	// carried by a monster has nobody to switch.
	if (auto *pawn = dyn_cast<APlayerPawn>(Owner.Get()))
		pawn->PickNewWeapon(nullptr);
}

bool AWeapon::CheckAmmo(int fireMode, bool autoswitch, bool requireammo, int ammocount)
{
	if (InfiniteAmmo())
		return true;
	if (fireMode == FIRE_EITHER)
	{
		const bool either = CheckAmmo(FIRE_PRIMARY, false) || CheckAmmo(FIRE_ALT, false);
		if (!either && autoswitch)
			SwitchAwayFromEmpty();
		return either;
	}

	const bool alt = fireMode == FIRE_ALT;
	if (!requireammo && (WeaponFlags & (alt ? WIF_ALT_AMMO_OPTIONAL : WIF_AMMO_OPTIONAL)))
		return true;

	const int count1 = WeaponAmmoCount(Ammo1);
	const int count2 = WeaponAmmoCount(Ammo2);
	int use1 = AmmoUse1;
	if (WeaponFlags & WIF_DEHAMMO)
	{
		// A patched weapon without primary ammunition fires for free; its
		// attacks pass the count they spend.
		if (Ammo1 == nullptr)
			use1 = 0;
		else if (ammocount >= 0)
			use1 = ammocount;
	}

	int enough = (count1 >= use1 ? 1 : 0) | (count2 >= AmmoUse2 ? 2 : 0);
	const int mask = (WeaponFlags & (alt ? WIF_ALT_USES_BOTH : WIF_PRIMARY_USES_BOTH)) ? 3 : (alt ? 2 : 1);
	// Without an alternate attack there is nothing its ammunition could fire.
	if (alt && FindState(NAME_AltFire) == nullptr)
		enough &= 1;
	if ((enough & mask) == mask || (enough != 0 && (WeaponFlags & WIF_AMMO_CHECKBOTH)))
		return true;
	if (autoswitch)
		SwitchAwayFromEmpty();
	return false;
}

bool AWeapon::DepleteAmmo(bool altFire, bool checkFirst, int ammocount)
{
	if (InfiniteAmmo())
		return true;
	if (checkFirst && !CheckAmmo(altFire ? FIRE_ALT : FIRE_PRIMARY, false, false, ammocount))
		return false;
	if (!altFire)
	{
		SpendWeaponAmmo(Ammo1, (ammocount >= 0 && (WeaponFlags & WIF_DEHAMMO)) ? ammocount : AmmoUse1);
		if (WeaponFlags & WIF_PRIMARY_USES_BOTH)
			SpendWeaponAmmo(Ammo2, AmmoUse2);
	}
	else
	{
		SpendWeaponAmmo(Ammo2, AmmoUse2);
		if (WeaponFlags & WIF_ALT_USES_BOTH)
			SpendWeaponAmmo(Ammo1, AmmoUse1);
	}
	return true;
}
