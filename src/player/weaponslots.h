#pragma once
// Weapon slots: which weapons the number keys select.

#include <cstdint>

#include "core/fstring.h"
#include "core/tarray.h"

class AWeapon;
class PClassActor;
struct player_t;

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

	// The weapon of this slot the player's number key chooses; checkammo
	// passes over weapons without ammunition. Until the choice exists, the
	// least version records the call and answers the ready weapon.
	AWeapon *PickWeapon(player_t *player, bool checkammo = true);
};

// A player's ten slots, indexed by slot number; the operations come with
// the slot assignment.
class FWeaponSlots
{
public:
	FWeaponSlot Slots[NUM_WEAPON_SLOTS];

	// Adds a weapon to a slot; feedback when the player is the local one.
	// The default form adds it only when it is in no slot yet. Until the
	// slot assignment exists, the calls are recorded in StandInLog.
	bool AddSlot(int slot, PClassActor *type, bool feedback);
	bool AddSlotDefault(int slot, PClassActor *type, bool feedback);
	// The slots a pawn class's defaults give, and the player's own
	// configuration over them.
	void StandardSetup(PClassActor *type);
	void LocalSetup(PClassActor *type);
	// Sends net commands for every slot that differs from other's.
	void SendDifferences(int playernum, const FWeaponSlots &other);
	// The weapon after (before) the player's current one in slot order.
	// Until the choice exists, the least versions record the call and
	// answer the ready weapon.
	AWeapon *PickNextWeapon(player_t *player);
	AWeapon *PickPrevWeapon(player_t *player);
};

// Reads a weapon index from a net command (one byte, or two when the first
// has bit 7 set) and returns that weapon of the network weapon list, or null
// when the index is out of range. Until the list exists, it is always empty.
PClassActor *Net_ReadWeapon(uint8_t **stream);
// Runs the weapon-slot commands of the key-configuration lumps again, on
// slots.
void P_PlaybackKeyConfWeapons(FWeaponSlots *slots);
