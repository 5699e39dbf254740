// The player built-ins: a player's actor and name, frags, keys,
// ammunition, weapons and inventory, by the legacy numbers of the old
// weapon, ammunition and key table or by class name.

#include <algorithm>

#include "actors/info.h"
#include "console/c_console.h"
#include "gameflow/g_players.h"
#include "network/d_netinfo.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_parser.h"

namespace
{

// Weapons 0 to 8, ammunition 9 to 12 (numbers 0 to 3), keys 13 to 18
// (numbers 0 to 5).
const char *const LegacyItemNames[19] = {"Fist", "Pistol", "Shotgun", "Chaingun", "RocketLauncher", "PlasmaRifle",
    "BFG9000", "Chainsaw", "SuperShotgun", "Clip", "Shell", "Cell", "RocketAmmo", "BlueCard", "YellowCard",
    "RedCard", "BlueSkull", "YellowSkull", "RedSkull"};
constexpr int LegacyAmmoBase = 9;
constexpr int LegacyKeyBase = 13;

// Looks the class up by name on every call. Index must be 0 to 18, and every caller range-checks
// it first. The result is null when no actor class has that name.
PClassActor *LegacyItem(int index)
{
	return PClass::FindActor(LegacyItemNames[index]);
}

// Returns false when either class is missing, so an unknown name and an unknown ancestor give the
// same answer.
bool DerivesFromName(PClassActor *cls, FName ancestor)
{
	PClass *base = PClass::FindClass(ancestor);
	return cls != nullptr && base != nullptr && cls->InheritsFrom(base);
}

// The ammunition of a legacy number 0 to 3 or a class name.
PClassActor *AmmoClass(const svalue_t &arg)
{
	// A string argument is taken as a class name. Any other value type is read as a legacy number.
	if (arg.type == SV_STRING)
	{
		PClassActor *cls = PClass::FindActor(arg.string.GetChars());
		// Reports both an unknown name and an actor class that is not in the Ammo hierarchy.
		if (!DerivesFromName(cls, NAME_Ammo))
			script_error("unknown ammo type : %s", arg.string.GetChars());
		return cls;
	}
	const int number = intvalue(arg);
	// The unsigned cast turns a negative number into a huge value, so one comparison rejects
	// everything outside 0 to 3. For example, -1 fails the same test as 4.
	if (unsigned(number) > 3u)
		script_error("ammo number out of range: %i", number);
	return LegacyItem(LegacyAmmoBase + number);
}

// The weapon of a legacy number up to highest.
PClassActor *WeaponClass(int number, int highest)
{
	// Uses the same unsigned trick. With highest 8, numbers 0 to 8 pass and -1 fails.
	if (unsigned(number) > unsigned(highest))
		script_error("weaponnum out of range! %d\n", number);
	PClassActor *cls = LegacyItem(number);
	// Indexes 9 and up of the table hold ammunition and keys, so a number that passes the range
	// check can still name something that is not a weapon. This test reports that case.
	if (cls == nullptr || !cls->InheritsFrom(RUNTIME_CLASS(AWeapon)))
		script_error("incompatibility in playerweapon %d\n", number);
	return cls;
}

// Takes amount from a held item; at 0 or below it goes.
void TakeAmount(AInventory *item, int amount)
{
	// A null item does nothing, so callers can pass FindInventory's result straight in.
	if (item == nullptr)
		return;
	// Taking more than is held drives Amount below zero before the check. For example, taking
	// 32767 from 5 leaves -32762, which also leads to DepleteOrDestroy.
	item->Amount -= amount;
	if (item->Amount <= 0)
		item->DepleteOrDestroy();
}

// The item names of the inventory built-ins, "Armor" standing for a class.
FString InventoryName(const svalue_t &arg, const char *armor)
{
	// The comparison ignores case, so "armor" and "ARMOR" are also replaced. Any other name passes
	// through unchanged.
	FString name = stringvalue(arg);
	if (name.CompareNoCase("Armor") == 0)
		name = armor;
	return name;
}

// The variable of an ammunition class that holds its backpack maximum;
// null for a class that does not declare it.
int *BackpackMaximum(AInventory *item)
{
	// Checks that the symbol is a field of exactly 32-bit signed int type before taking its
	// address, so the int pointer returned below matches the field's type.
	auto *field = dyn_cast<PField>(item->GetClass()->TypeSymbols.FindSymbol(FName("BackpackMaxAmount"), true));
	if (field == nullptr || field->FieldType != TypeSInt32)
		return nullptr;
	return static_cast<int *>(item->ScriptVar(FName("BackpackMaxAmount"), TypeSInt32));
}

} // namespace

// A player argument that names no player in the game makes a built-in do
// nothing, as a missing actor does.
int FParser::PlayerArgument(int index) const
{
	// Passes T_GetPlayerNum's result through unchanged. Every caller in this file treats a
	// negative result as "no player" and returns early.
	return T_GetPlayerNum(ArgValues[index]);
}

namespace
{

// "playerobj" and "playername": the argument's player or the trigger's,
// which must be in the game.
int ScriptPlayer(int argcount, const svalue_t *args, AActor *trigger)
{
	// -1 means "no player" until one is found.
	int number = -1;
	if (argcount == 0)
	{
		// With no argument, the player is the script's trigger. Its number is its offset in the
		// players array, kept only if that slot is in the game.
		if (trigger != nullptr && trigger->player != nullptr)
			number = int(trigger->player - players);
		if (number >= 0 && !playeringame[number])
			number = -1;
	}
	else
		number = T_GetPlayerNum(args[0]);
	// Both paths meet here. An absent trigger, a trigger that is not a player, a slot not in the
	// game, or an argument naming no player all leave a negative number.
	if (number < 0)
		script_error("script not started by player\n");
	return number;
}

} // namespace

void FParser::SF_PlayerObj()
{
	// Returns the player's mo field as it is, after ScriptPlayer has chosen the player.
	const int number = ScriptPlayer(ArgCount, ArgValues, Script->trigger);
	ReturnValue.SetMobj(players[number].mo);
}

void FParser::SF_PlayerName()
{
	const int number = ScriptPlayer(ArgCount, ArgValues, Script->trigger);
	const userinfo_t &info = players[number].userinfo;
	// A userinfo without a name key gives an empty string, and GetName is not called.
	ReturnValue.SetString(info.CheckKey(NAME_Name) != nullptr ? info.GetName() : "");
}

void FParser::SF_PlayerAddFrag()
{
	CheckArgs(1);
	const int number = PlayerArgument(0);
	// Zero is the result for every early return below.
	ReturnValue.SetInt(0);
	if (number < 0)
		return;
	player_t &player = players[number];
	// With one argument, the player's total fragcount rises. With two, only the frags entry for
	// the victim rises, and fragcount stays the same.
	if (ArgCount == 1)
	{
		// Pre-increment, so the new count is returned: a player on 4 frags gets 5.
		ReturnValue.SetInt(++player.fragcount);
		return;
	}
	const int victim = PlayerArgument(1);
	if (victim < 0)
		return;
	ReturnValue.SetInt(++player.frags[victim]);
}

void FParser::SF_PlayerKeys()
{
	CheckArgs(2);
	const int number = PlayerArgument(0);
	if (number < 0)
		return;
	const int key = intvalue(ArgValues[1]);
	// The unsigned compare rejects negatives as well as numbers above 5. Key n is table index 13 +
	// n, so key 0 is BlueCard and key 5 is RedSkull.
	if (unsigned(key) > 5u)
		script_error("key number out of range: %i\n", key);
	PClassActor *cls = LegacyItem(LegacyKeyBase + key);
	AActor *mo = players[number].mo;
	ReturnValue.SetInt(0);
	if (mo == nullptr || cls == nullptr)
		return;
	// Two arguments read the key count. With a third argument, a nonzero value gives one key and
	// zero takes one, and the result stays 0.
	if (ArgCount == 2)
	{
		AInventory *item = mo->FindInventory(cls);
		ReturnValue.SetInt(item != nullptr ? item->Amount : 0);
	}
	else if (intvalue(ArgValues[2]) != 0)
		mo->GiveInventory(cls, 1);
	else
		TakeAmount(mo->FindInventory(cls), 1);
}

// Shared prelude of the two ammunition built-ins. It fills mo and cls through the references and
// sets the result to 0. A false return means the caller returns at once. For a negative player
// number, both references are left unassigned.
bool FParser::AmmoArguments(AActor *&mo, PClassActor *&cls)
{
	CheckArgs(2);
	const int number = PlayerArgument(0);
	if (number < 0)
		return false;
	// Legacy number n is table index 9 + n: number 2 gives index 11, "Cell".
	cls = AmmoClass(ArgValues[1]);
	mo = players[number].mo;
	ReturnValue.SetInt(0);
	return mo != nullptr && cls != nullptr;
}

void FParser::SF_PlayerAmmo()
{
	AActor *mo;
	PClassActor *cls;
	if (!AmmoArguments(mo, cls))
		return;
	if (ArgCount > 2)
	{
		// Negative amounts are clamped to 0, so -5 sets the count to 0.
		const int amount = std::max(intvalue(ArgValues[2]), 0);
		// A held item has its Amount overwritten directly, with no comparison against MaxAmount.
		// Otherwise GiveAmmo creates the item.
		AInventory *item = mo->FindInventory(cls);
		if (item != nullptr)
			item->Amount = amount;
		else
			mo->GiveAmmo(cls, amount);
	}
	// Looked up again because GiveAmmo may have just created the item. The result is therefore the
	// count after any change.
	AInventory *item = mo->FindInventory(cls);
	ReturnValue.SetInt(item != nullptr ? item->Amount : 0);
}

void FParser::SF_MaxPlayerAmmo()
{
	AActor *mo;
	PClassActor *cls;
	if (!AmmoArguments(mo, cls))
		return;
	if (ArgCount > 2)
	{
		const int maximum = std::max(intvalue(ArgValues[2]), 0);
		AInventory *item = mo->FindInventory(cls);
		if (item == nullptr)
		{
			// To set a limit on ammunition not yet held, one unit is given to create the item. Its
			// count is then zeroed, so only the limit changes.
			mo->GiveAmmo(cls, 1);
			item = mo->FindInventory(cls);
			if (item != nullptr)
				item->Amount = 0;
		}
		if (item != nullptr)
		{
			item->MaxAmount = maximum;
			int backpack = maximum;
			// With a backpack held, the backpack maximum is the fourth argument, or else twice the
			// maximum: 50 gives 100. Without a backpack, it equals the maximum.
			if (mo->FindInventory(NAME_BackpackItem, true) != nullptr)
				backpack = ArgCount > 3 ? intvalue(ArgValues[3]) : maximum * 2;
			// Written only when the class declares an int field named BackpackMaxAmount.
			if (int *variable = BackpackMaximum(item))
				*variable = backpack;
		}
	}
	// When the item is not held, the class default's MaxAmount is reported instead. If there is no
	// default, the result stays 0.
	AInventory *item = mo->FindInventory(cls);
	if (item != nullptr)
		ReturnValue.SetInt(item->MaxAmount);
	else if (auto *def = static_cast<AInventory *>(GetDefaultByType(cls)))
		ReturnValue.SetInt(def->MaxAmount);
}

void FParser::SF_PlayerWeapon()
{
	CheckArgs(2);
	const int number = PlayerArgument(0);
	if (number < 0)
		return;
	// This call allows numbers 0 to 9. WeaponClass reports a number outside that range, or a table
	// entry that is not a weapon.
	PClassActor *cls = WeaponClass(intvalue(ArgValues[1]), 9);
	player_t &player = players[number];
	APlayerPawn *mo = player.mo;
	ReturnValue.SetInt(0);
	if (mo == nullptr)
		return;
	// With two arguments, this only reports 1 or 0 for whether the weapon is held.
	AInventory *held = mo->FindInventory(cls);
	if (ArgCount == 2)
	{
		ReturnValue.SetInt(held != nullptr ? 1 : 0);
		return;
	}
	const bool have = intvalue(ArgValues[2]) != 0;
	if (have)
	{
		if (held == nullptr)
		{
			// Being given a weapon does not switch to it.
			AWeapon *pending = player.PendingWeapon.Get();
			// The pending weapon is saved before the gift and restored after it, so any change
			// GiveInventory makes to the selection is undone.
			mo->GiveInventory(cls, 1);
			player.PendingWeapon = pending;
		}
	}
	else if (held != nullptr)
	{
		// Both comparisons are made before Destroy, so they are tested against the live object.
		const bool waspending = player.PendingWeapon.Get() == held;
		const bool wasready = player.ReadyWeapon.Get() == held;
		held->Destroy();
		if (waspending)
			player.PendingWeapon = WP_NOCHANGE;
		if (wasready)
		{
			// The ready slot is cleared before PickNewWeapon, so the destroyed weapon is not the
			// ready one when the new choice is made.
			player.ReadyWeapon = nullptr;
			mo->PickNewWeapon(nullptr);
		}
	}
	// With a third argument, the result echoes the requested state. It does not show whether the
	// weapon was held beforehand.
	ReturnValue.SetInt(have ? 1 : 0);
}

void FParser::SF_PlayerSelectedWeapon()
{
	CheckArgs(1);
	const int number = PlayerArgument(0);
	if (number < 0)
		return;
	player_t &player = players[number];
	APlayerPawn *mo = player.mo;
	ReturnValue.SetInt(0);
	// A second argument sets the pending weapon to the held instance of that class. If the player
	// lacks it, the pending weapon becomes null.
	if (ArgCount > 1)
	{
		PClassActor *cls = WeaponClass(intvalue(ArgValues[1]), 8);
		if (mo != nullptr)
			player.PendingWeapon = static_cast<AWeapon *>(mo->FindInventory(cls));
	}
	// The result reads the ready weapon, which the pending change above does not replace at once.
	AWeapon *ready = player.ReadyWeapon;
	if (ready == nullptr)
		return;
	// Maps the ready weapon back to its legacy number by exact class match. A subclass, or a
	// weapon outside 0 to 8, leaves the result at 0, the same as the fist.
	for (int i = 0; i <= 8; i++)
	{
		if (ready->GetClass() == static_cast<PClass *>(LegacyItem(i)))
		{
			ReturnValue.SetInt(i);
			return;
		}
	}
}

void FParser::SF_GiveInventory()
{
	CheckArgs(2);
	const int number = PlayerArgument(0);
	if (number < 0)
		return;
	// Without a third argument, one item is given.
	const int amount = ArgCount > 2 ? intvalue(ArgValues[2]) : 1;
	ReturnValue.SetInt(0);
	if (amount <= 0)
		return;
	// Here "Armor" means the pickup class BasicArmorPickup, while take and check map it to
	// BasicArmor.
	const FString name = InventoryName(ArgValues[1], "BasicArmorPickup");
	PClassActor *cls = PClass::FindActor(name.GetChars());
	// A name that is not an inventory class is printed to the console rather than raised as a
	// script error.
	if (cls == nullptr || !cls->InheritsFrom(RUNTIME_CLASS(AInventory)))
	{
		Printf("Unknown inventory item: %s\n", name.GetChars());
		return;
	}
	if (AActor *mo = players[number].mo)
		mo->GiveInventory(cls, amount);
}

void FParser::SF_TakeInventory()
{
	CheckArgs(2);
	const int number = PlayerArgument(0);
	if (number < 0)
		return;
	// Without an amount, 32767 is taken, which removes any smaller stack entirely.
	const int amount = ArgCount > 2 ? intvalue(ArgValues[2]) : 32767;
	ReturnValue.SetInt(0);
	if (amount < 1)
		return;
	const FString name = InventoryName(ArgValues[1], "BasicArmor");
	PClassActor *cls = PClass::FindActor(name.GetChars());
	AActor *mo = players[number].mo;
	// An unknown class name, or an item the player does not hold, does nothing.
	if (mo != nullptr && cls != nullptr)
		TakeAmount(mo->FindInventory(cls), amount);
}

void FParser::SF_CheckInventory()
{
	CheckArgs(2);
	const int number = PlayerArgument(0);
	if (number < 0)
		return;
	AActor *mo = players[number].mo;
	ReturnValue.SetInt(0);
	if (mo == nullptr)
		return;
	const FString name = InventoryName(ArgValues[1], "BasicArmor");
	// "Health" is matched before any class lookup and answered from the actor's health, not from
	// its inventory.
	if (name.CompareNoCase("Health") == 0)
	{
		ReturnValue.SetInt(mo->health);
		return;
	}
	PClassActor *cls = PClass::FindActor(name.GetChars());
	AInventory *item = cls != nullptr ? mo->FindInventory(cls) : nullptr;
	ReturnValue.SetInt(item != nullptr ? item->Amount : 0);
}

void FParser::SF_SetWeapon()
{
	CheckArgs(2);
	const int number = PlayerArgument(0);
	if (number < 0)
		return;
	player_t &player = players[number];
	ReturnValue.SetInt(0);
	AActor *mo = player.mo;
	// Weapons here are named only by class; this built-in has no legacy-number form.
	PClassActor *cls = PClass::FindActor(stringvalue(ArgValues[1]).GetChars());
	AInventory *item = mo != nullptr && cls != nullptr ? mo->FindInventory(cls) : nullptr;
	// Only a held item that is a weapon goes on. The result stays 0 in every case.
	if (item == nullptr || !item->IsKindOf(RUNTIME_CLASS(AWeapon)))
		return;
	auto *weapon = static_cast<AWeapon *>(item);
	// Selecting the weapon that is already ready cancels any pending switch. Another weapon
	// becomes pending only when CheckAmmo accepts it; otherwise nothing changes.
	if (player.ReadyWeapon.Get() == weapon)
		player.PendingWeapon = WP_NOCHANGE;
	else if (weapon->CheckAmmo(FIRE_EITHER, false, false, -1))
		player.PendingWeapon = weapon;
}
