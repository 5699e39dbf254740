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

// The weapon index tables of net commands and demos: index to class (entry
// 0 is null) and class to index (null and unknown classes are 0).
extern TArray<PClassActor *> Weapons_ntoh;
extern TMap<PClassActor *, int> Weapons_hton;

// Writes the class's index to the net command stream: one byte below 128,
// else (index & 0x7F) | 0x80 and index >> 7.
void Net_WriteWeapon(PClassActor *type);
// Reads a weapon index from a net command and returns that weapon class, or
// null when the index is out of range.
PClassActor *Net_ReadWeapon(uint8_t **stream);
// The demo's "WEAP" chunk: a 16-bit big-endian table size N, then the
// names of the classes 1 to N - 1. Reading stops at end; indices whose
// names are missing, cut off or unknown read as null.
void P_WriteDemoWeaponsChunk(uint8_t **stream);
void P_ReadDemoWeaponsChunk(uint8_t **stream, const uint8_t *end);
// Runs the weapon-slot commands of the key-configuration lumps again, on
// slots.
void P_PlaybackKeyConfWeapons(FWeaponSlots *slots);
