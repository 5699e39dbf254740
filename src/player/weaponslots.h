#pragma once
// Weapon slots: which weapons the number keys select.

#include <cstdint>

#include "console/c_keysections.h"
#include "core/fstring.h"
#include "core/tarray.h"

class AWeapon;
class FConfigFile;
class PClassActor;
struct player_t;


enum
{
	NUM_WEAPON_SLOTS = 10,
};

enum ESlotAddResult
{
	SLOTADD_EXISTS = 0,
	SLOTADD_ADDED = 1,
	SLOTADD_FULL = 2,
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

	// Appends a weapon class with Position -1; true when it is in the slot
	// afterwards. A class that is no weapon is refused with a message; an
	// unknown name quietly.
	bool AddWeapon(PClassActor *type);
	bool AddWeapon(const char *type);
	// Adds the space-separated class names, after emptying the slot with
	// clear.
	void AddWeaponList(const char *list, bool clear);
	// The class's index in the slot, or -1.
	int LocateWeapon(PClassActor *type) const;
	// Spreads the sort keys of the entries evenly over 0x80 .. 0xFF80 (one
	// entry: 0x8000), and sorts by them, keeping the order of equal keys.
	void SetInitialPositions();
	void Sort();

	// The weapon of this slot the player's number key chooses: the held one
	// before the ready one, wrapping; checkammo passes over weapons that
	// cannot fire. An empty slot, or nothing held, gives the ready weapon.
	AWeapon *PickWeapon(player_t *player, bool checkammo = true);
};

// A player's ten slots, indexed by slot number; the operations come with
// the slot assignment.
class FWeaponSlots
{
public:
	FWeaponSlot Slots[NUM_WEAPON_SLOTS];

	void Clear();
	// The first slot holding the class, and its index there.
	bool LocateWeapon(PClassActor *type, int *slot = nullptr, int *index = nullptr) const;
	// Adds a class's default slot entry: SLOTADD_EXISTS when it is in any
	// slot, SLOTADD_ADDED, or SLOTADD_FULL when the slot refused it.
	int AddDefaultWeapon(int slot, PClassActor *type);
	// Prints the slots 1 to 9, then 0, as configuration lines.
	void PrintSettings() const;

	// Adds a weapon to a slot; feedback (the player is the local one)
	// reports what could not be added. The default form adds it only when
	// it is in no slot yet.
	bool AddSlot(int slot, PClassActor *type, bool feedback);
	bool AddSlotDefault(int slot, PClassActor *type, bool feedback);
	// The weapons whose defaults name a slot and that are in none yet,
	// sorted into the slots by their priority.
	void AddExtraWeapons();
	// The game's default slots, only when every slot is empty.
	void SetFromGameInfo();
	// The slots the player class's defaults list; empties the rest.
	void SetFromPlayer(PClassActor *type);
	// The slots every machine builds alike for a pawn class: the class's,
	// then the weapons' own, then the game's when still empty.
	void StandardSetup(PClassActor *type);
	// The local player's changes over that: the key-configuration slot
	// commands, then the configuration file's weapon section.
	void LocalSetup(PClassActor *type);
	// Replaces the slots named by the keys "Slot[n]" of the section
	// "<name>.Weapons"; the number of keys read.
	int RestoreSlots(FConfigFile &config, const char *name);
	// Sends net commands for every slot that differs from other's, at most
	// 255 classes per slot.
	void SendDifferences(int playernum, const FWeaponSlots &other);
	// The slot and index of the pending weapon, else of the ready one (or
	// its plain form when the powered form is in no slot).
	bool LocateCurrentWeapon(player_t *player, int *slot, int *index) const;
	// The next (previous) usable weapon after the current one in slot
	// order, wrapping from slot 9 to 0; the ready weapon when none.
	AWeapon *PickNextWeapon(player_t *player);
	AWeapon *PickPrevWeapon(player_t *player);

private:
	AWeapon *PickNeighbourWeapon(player_t *player, int direction);
};

// Whether the weapon can fire either attack, or needs no ammunition.
bool WeaponHasAnyAmmo(AWeapon *weapon);

// The optional prefix of the configuration sections the local slots are
// read from.
extern FString WeaponSection;
// The slots the key-configuration slot commands act on while they are
// replayed; null otherwise.
extern FWeaponSlots *PlayingKeyConf;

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
