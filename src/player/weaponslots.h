#pragma once
// Weapon slots: which weapons the number keys select.

#include "core/fstring.h"
#include "core/tarray.h"

// The weapon-slot command lines met while the key-configuration lumps ran;
// emptied before every run of them.
extern TArray<FString> KeyConfWeapons;

// A player's weapon slots; the members come with the slot assignment.
class FWeaponSlots
{
};
