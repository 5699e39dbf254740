// The least versions of the slot assignment that the net commands call.

#include "player/weaponslots.h"

#include "actors/info.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/standinlog.h"

// It records the call and its arguments in StandInLog and returns false, so nothing is ever
// reported as added.
bool FWeaponSlots::AddSlot(int slot, PClassActor *type, bool feedback)
{
	StandInLog.Record("FWeaponSlots::AddSlot", slot, static_cast<const PClass *>(type), feedback);
	return false;
}

bool FWeaponSlots::AddSlotDefault(int slot, PClassActor *type, bool feedback)
{
	StandInLog.Record("FWeaponSlots::AddSlotDefault", slot, static_cast<const PClass *>(type), feedback);
	return false;
}

// It only records the call: the slots are not filled and no net command is written.
void FWeaponSlots::StandardSetup(PClassActor *type)
{
	StandInLog.Record("FWeaponSlots::StandardSetup", static_cast<const PClass *>(type));
}

void FWeaponSlots::LocalSetup(PClassActor *type)
{
	StandInLog.Record("FWeaponSlots::LocalSetup", static_cast<const PClass *>(type));
}

void FWeaponSlots::SendDifferences(int playernum, const FWeaponSlots &)
{
	StandInLog.Record("FWeaponSlots::SendDifferences", playernum);
}

// It records the call and replays no commands, so PlayingKeyConf stays as it was.
void P_PlaybackKeyConfWeapons(FWeaponSlots *)
{
	StandInLog.Record("P_PlaybackKeyConfWeapons");
}

// The recorded slot number is this slot's offset in player->weapons.Slots, for example 3 for
// Slots[3]. It returns the ready weapon, as the full version does when nothing else is usable.
AWeapon *FWeaponSlot::PickWeapon(player_t *player, bool checkammo)
{
	StandInLog.Record("FWeaponSlot::PickWeapon", int(this - player->weapons.Slots), checkammo);
	return player->ReadyWeapon;
}

// It records the player's pawn and keeps the ready weapon.
AWeapon *FWeaponSlots::PickNextWeapon(player_t *player)
{
	StandInLog.Record("FWeaponSlots::PickNextWeapon", player->mo.Get());
	return player->ReadyWeapon;
}

AWeapon *FWeaponSlots::PickPrevWeapon(player_t *player)
{
	StandInLog.Record("FWeaponSlots::PickPrevWeapon", player->mo.Get());
	return player->ReadyWeapon;
}
