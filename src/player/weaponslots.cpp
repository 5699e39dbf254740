/*
 * Keeps the weapon classes each number key selects: each FWeaponSlot is an ordered list holding a
 * class at most once, and FWeaponSlots holds ten of them and searches them in slot order. Weapons
 * can be added by class or by name, and a name that finds no class is dropped without a message.
 * Entries added by hand carry Position -1, and SetInitialPositions gives them spread sort keys for
 * Sort to order by.
 */
#include "player/weaponslots.h"

#include <cstring>

#include "actors/info.h"
#include "console/c_console.h"
#include "player/a_weapons.h"

namespace
{

bool IsWeaponClass(const PClassActor *type)
{
	return type->InheritsFrom(RUNTIME_CLASS(AWeapon));
}

} // namespace

bool FWeaponSlot::AddWeapon(PClassActor *type)
{
	if (type == nullptr)
		return false;
	if (!IsWeaponClass(type))
	{
		Printf("Can't add non-weapon %s to weapon slots\n", type->TypeIdent.GetChars());
		return false;
	}
	if (LocateWeapon(type) >= 0)
		return true;
	Entries.Push(FWeaponSlotEntry{type, -1});
	return true;
}

bool FWeaponSlot::AddWeapon(const char *type)
{
	return AddWeapon(dyn_cast<PClassActor>(PClass::FindClass(type)));
}

void FWeaponSlot::AddWeaponList(const char *list, bool clear)
{
	if (clear)
		Entries.Clear();
	FString names = list;
	char *save = nullptr;
	// strtok_r writes into the string, so it works on a locked copy of the list.
	for (char *name = strtok_r(names.LockBuffer(), " ", &save); name != nullptr; name = strtok_r(nullptr, " ", &save))
		AddWeapon(name);
	names.UnlockBuffer();
}

int FWeaponSlot::LocateWeapon(PClassActor *type) const
{
	for (unsigned i = 0; i < Entries.Size(); i++)
	{
		if (Entries[i].WeaponClass == type)
			return int(i);
	}
	return -1;
}

void FWeaponSlot::SetInitialPositions()
{
	const unsigned n = Entries.Size();
	if (n == 1)
	{
		Entries[0].Position = 0x8000;
		return;
	}
	for (unsigned i = 0; i < n; i++)
		Entries[i].Position = int(i * 0xFF00u / (n - 1) + 0x80);
}

void FWeaponSlot::Sort()
{
	// An insertion sort: the strict > leaves entries with equal keys in their order.
	for (unsigned i = 1; i < Entries.Size(); i++)
	{
		const FWeaponSlotEntry moving = Entries[i];
		unsigned j = i;
		for (; j > 0 && Entries[j - 1].Position > moving.Position; j--)
			Entries[j] = Entries[j - 1];
		Entries[j] = moving;
	}
}

void FWeaponSlots::Clear()
{
	for (FWeaponSlot &slot : Slots)
		slot.Entries.Clear();
}

bool FWeaponSlots::LocateWeapon(PClassActor *type, int *slot, int *index) const
{
	for (int i = 0; i < NUM_WEAPON_SLOTS; i++)
	{
		const int at = Slots[i].LocateWeapon(type);
		if (at >= 0)
		{
			if (slot != nullptr)
				*slot = i;
			if (index != nullptr)
				*index = at;
			return true;
		}
	}
	return false;
}

int FWeaponSlots::AddDefaultWeapon(int slot, PClassActor *type)
{
	// A class present in any slot reports EXISTS. An out-of-range slot or a refused add reports
	// FULL.
	if (LocateWeapon(type))
		return SLOTADD_EXISTS;
	if (slot >= 0 && slot < NUM_WEAPON_SLOTS && Slots[slot].AddWeapon(type))
		return SLOTADD_ADDED;
	return SLOTADD_FULL;
}

void FWeaponSlots::PrintSettings() const
{
	for (int n = 1; n <= NUM_WEAPON_SLOTS; n++)
	{
		// n % 10 prints slots 1 to 9 and then slot 0.
		const int i = n % NUM_WEAPON_SLOTS;
		const FWeaponSlot &slot = Slots[i];
		if (slot.Entries.Size() == 0)
			continue;
		Printf("Slot[%d]=", i);
		for (const FWeaponSlotEntry &entry : slot.Entries)
			Printf("%s ", entry.WeaponClass->TypeIdent.GetChars());
		Printf("\n");
	}
}
