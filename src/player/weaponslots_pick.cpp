// Choosing a weapon from the slots: the number keys and the next and
// previous weapon commands.

#include "actors/info.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/weaponslots.h"

namespace
{

// The weapon of exactly this class the pawn holds, or null.
AWeapon *SlotPickHeld(APlayerPawn *pawn, PClassActor *type)
{
	return dyn_cast<AWeapon>(pawn->FindInventory(type, false));
}

} // namespace

bool WeaponHasAnyAmmo(AWeapon *weapon)
{
	if (weapon->InfiniteAmmo())
		return true;
	return weapon->CheckAmmo(FIRE_PRIMARY, false) || weapon->CheckAmmo(FIRE_ALT, false);
}

// Searches the slot backwards from the entry before the ready weapon, wrapping round, and returns
// the first weapon the pawn holds (with checkammo, one with ammo too). For entries [A, B, C] with
// B ready, A is tried and then C. An empty slot or no pawn ends it at once.
AWeapon *FWeaponSlot::PickWeapon(player_t *player, bool checkammo)
{
	APlayerPawn *pawn = player->mo;
	if (pawn == nullptr)
		return nullptr;
	const int count = int(Entries.Size());
	if (count == 0)
		return player->ReadyWeapon;
	auto usable = [&](PClassActor *type) -> AWeapon * {
		AWeapon *held = SlotPickHeld(pawn, type);
		if (held != nullptr && (!checkammo || WeaponHasAnyAmmo(held)))
			return held;
		return nullptr;
	};
	AWeapon *ready = player->ReadyWeapon;
	if (ready != nullptr)
	{
		PClassActor *sister = nullptr;
		// Powered-up weapons are skipped by AddExtraWeapons, so the slot usually lists the
		// sister's class rather than the ready weapon's own.
		if ((ready->WeaponFlags & WIF_POWERED_UP) && ready->SisterWeapon != nullptr)
			sister = static_cast<PClassActor *>(ready->SisterWeapon->GetClass());
		for (int i = 0; i < count; i++)
		{
			PClassActor *type = Entries[i].WeaponClass;
			if (type != ready->GetClass() && (sister == nullptr || type != sister))
				continue;
			// Backwards from the one before, wrapping, until back here.
			for (int j = i == 0 ? count - 1 : i - 1; j != i; j = j == 0 ? count - 1 : j - 1)
			{
				if (AWeapon *weapon = usable(Entries[j].WeaponClass))
					return weapon;
			}
		}
	}
	// Reached when there is no ready weapon, when it is not in this slot, or when nothing else in
	// the slot was usable; this scan also covers the ready weapon's own entry.
	for (int j = count - 1; j >= 0; j--)
	{
		if (AWeapon *weapon = usable(Entries[j].WeaponClass))
			return weapon;
	}
	return ready;
}

// A pending weapon that is in no slot gives false at once; the ready weapon is then not tried.
bool FWeaponSlots::LocateCurrentWeapon(player_t *player, int *slot, int *index) const
{
	AWeapon *pending = player->PendingWeapon;
	// A null pending weapon is no change either: the search then starts at
	// the ready weapon.
	if (pending != nullptr && pending != WP_NOCHANGE)
		return LocateWeapon(static_cast<PClassActor *>(pending->GetClass()), slot, index);
	AWeapon *ready = player->ReadyWeapon;
	if (ready == nullptr)
		return false;
	if (LocateWeapon(static_cast<PClassActor *>(ready->GetClass()), slot, index))
		return true;
	return (ready->WeaponFlags & WIF_POWERED_UP) && ready->SisterWeaponType != nullptr &&
	    LocateWeapon(ready->SisterWeaponType, slot, index);
}

// Walks the entries of all slots in turn, stepping to the next or previous slot past either end,
// and returns the first held weapon with ammo. Ammo is checked here whatever PickWeapon's caller
// wants. A ready weapon that is in no slot is returned unchanged.
AWeapon *FWeaponSlots::PickNeighbourWeapon(player_t *player, int direction)
{
	APlayerPawn *pawn = player->mo;
	if (pawn == nullptr)
		return nullptr;
	AWeapon *ready = player->ReadyWeapon;
	int startslot, startindex;
	if (ready != nullptr)
	{
		if (!LocateCurrentWeapon(player, &startslot, &startindex))
			return ready;
	}
	else if (direction > 0)
	{
		// Going forward, the first step wraps from the last entry of the last slot to slot 0,
		// entry 0.
		startslot = NUM_WEAPON_SLOTS - 1;
		startindex = int(Slots[startslot].Entries.Size()) - 1;
	}
	else
	{
		startslot = 0;
		startindex = 0;
	}
	int slot = startslot, index = startindex, passed = 0;
	for (;;)
	{
		index += direction;
		if (direction > 0 && index >= int(Slots[slot].Entries.Size()))
		{
			index = 0;
			slot = (slot + 1) % NUM_WEAPON_SLOTS;
			passed++;
		}
		else if (direction < 0 && index < 0)
		{
			slot = (slot + NUM_WEAPON_SLOTS - 1) % NUM_WEAPON_SLOTS;
			index = int(Slots[slot].Entries.Size()) - 1;
			passed++;
		}
		// The start can be unreachable. If every slot is empty, each step wraps, the start is
		// never met again, and this count of wraps ends the walk.
		if ((slot == startslot && index == startindex) || passed > NUM_WEAPON_SLOTS)
			return ready;
		// A step back into an empty slot leaves index at -1; the next step passes on to the slot
		// before it.
		if (index >= 0 && index < int(Slots[slot].Entries.Size()))
		{
			AWeapon *weapon = SlotPickHeld(pawn, Slots[slot].Entries[index].WeaponClass);
			if (weapon != nullptr && WeaponHasAnyAmmo(weapon))
				return weapon;
		}
	}
}

AWeapon *FWeaponSlots::PickNextWeapon(player_t *player)
{
	return PickNeighbourWeapon(player, 1);
}

AWeapon *FWeaponSlots::PickPrevWeapon(player_t *player)
{
	return PickNeighbourWeapon(player, -1);
}
