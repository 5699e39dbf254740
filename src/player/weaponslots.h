#pragma once
// Weapon slots: which weapons the number keys select.

#include "core/fstring.h"
#include "core/tarray.h"

class PClassActor;

// The weapon-slot command lines met while the key-configuration lumps ran;
// emptied before every run of them.
extern TArray<FString> KeyConfWeapons;

enum
{
	NUM_WEAPON_SLOTS = 10,
};

struct FWeaponSlotEntry
{
	PClassActor *WeaponClass = nullptr;
	// -1 for a weapon added by hand; else the sort key of slots built from
	// the class defaults.
	int Position = -1;
};

// The weapons of one number key, a class at most once.
class FWeaponSlot
{
public:
	TArray<FWeaponSlotEntry> Entries;
};

// A player's ten slots, indexed by slot number; the operations come with
// the slot assignment.
class FWeaponSlots
{
public:
	FWeaponSlot Slots[NUM_WEAPON_SLOTS];
};
