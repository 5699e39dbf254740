// The built-in functions for players' air supply and armour, inventory
// items and powerups, script-declared actor variables and console
// variables.

#include "acs/p_acsfuncs.h"
#include "acs/p_acsopframe.h"
#include "actors/info.h"
#include "combat/p_enemy.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/name.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "network/d_netinfo.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

player_t *PlayerOf(int32_t number)
{
	// The unsigned cast makes negative numbers fail the bound too; -1 becomes far larger than
	// MAXPLAYERS.
	if (uint32_t(number) >= uint32_t(MAXPLAYERS) || !playeringame[number])
		return nullptr;
	return &players[number];
}

int GetAirSupply(const FACSCall &call)
{
	const player_t *player = PlayerOf(call[0]);
	if (player == nullptr)
		return 0;
	// The subtraction is done unsigned and then brought back to signed, so a time past the finish
	// reads as negative: air_finished 1000 at time 1050 gives -50.
	return int32_t(uint32_t(player->air_finished) - uint32_t(level.time));
}

int SetAirSupply(const FACSCall &call)
{
	player_t *player = PlayerOf(call[0]);
	if (player == nullptr)
		return 0;
	// The finish time is now plus the given tics, with the same wrap-around arithmetic.
	player->air_finished = int32_t(uint32_t(level.time) + uint32_t(call[1]));
	return 1;
}

AInventory *HeldArmor(AActor *actor)
{
	return actor != nullptr ? actor->FindInventory(NAME_BasicArmor) : nullptr;
}

int ArmorAmount(const FACSCall &call)
{
	// Argument 0 is the armor type name and argument 1 the player number.
	const player_t *player = PlayerOf(call[1]);
	const char *type = FACSCall::Text(call[0]);
	AInventory *armor = player != nullptr && type != nullptr ? HeldArmor(player->mo) : nullptr;
	if (armor == nullptr)
		return 0;
	const FName *held = static_cast<FName *>(ACS_ScriptField(armor, NAME_ArmorType, TypeName));
	// The amount counts only when the armor's ArmorType field equals the named type; any other
	// type gives 0.
	return held != nullptr && *held == FName(type) ? armor->Amount : 0;
}

// The variable's name, only when some class could already declare it.
bool ExistingName(int32_t handle, FName &name)
{
	const char *text = FACSCall::Text(handle);
	if (text == nullptr)
		return false;
	name = FName(text, true);
	return name != NAME_None;
}

int SetUserVariable(const FACSCall &call, bool element)
{
	FName name;
	if (!ExistingName(call[1], name))
		return 0;
	// The element form reads the index from argument 2 and the value from argument 3. The plain
	// form writes index 0 with the value from argument 2.
	const int index = element ? call[2] : 0;
	const int value = element ? call[3] : call[2];
	if (call[0] == 0)
	{
		if (AActor *activator = call.Activator())
			DLevelScript::DoSetUserVariable(activator, name, index, value);
		// Tid 0 returns 1 even when there is no activator to write.
		return 1;
	}
	int count = 0;
	FACSActorsOfTID actors(call[0], nullptr);
	while (AActor *actor = actors.Next())
	{
		DLevelScript::DoSetUserVariable(actor, name, index, value);
		count++;
	}
	return count;
}

int GetUserVariable(const FACSCall &call, bool element)
{
	FName name;
	if (!ExistingName(call[1], name))
		return 0;
	AActor *actor = ACS_SingleActor(call[0], call.Activator());
	// Only the element form reads an index; the plain form reads index 0.
	return actor != nullptr ? DLevelScript::DoGetUserVariable(actor, name, element ? call[2] : 0) : 0;
}

FBaseCVar *UserCVar(int32_t player, int32_t handle)
{
	const char *name = FACSCall::Text(handle);
	return name != nullptr ? GetUserCVar(player, name) : nullptr;
}

FBaseCVar *GlobalCVar(AActor *activator, int32_t handle)
{
	const char *name = FACSCall::Text(handle);
	return name != nullptr ? GetCVar(activator, name) : nullptr;
}

// The console variable functions take an exact number of arguments.
int ConsoleVariable(const FACSCall &call, int funcIndex)
{
	static const int Counts[] = {2, 2, 3, 1, 2, 2, 3};
	// Functions 53 to 59 index the table in order, so 55 needs exactly 3 arguments. Any other
	// count returns 0 and touches nothing.
	if (call.Size() != Counts[funcIndex - 53])
		return 0;
	AActor *activator = call.Activator();
	switch (funcIndex)
	{
	// Functions 53, 54 and 55 are paired with 57, 58 and 59; each pair differs only in the final
	// boolean. Function 56 reads a variable through the activator.
	case 53: return DLevelScript::DoSetCVar(activator, FACSCall::Text(call[0]), call[1], false);
	case 54: return DLevelScript::DoGetCVar(UserCVar(call[0], call[1]), false);
	case 55: return DLevelScript::DoSetUserCVar(call[0], FACSCall::Text(call[1]), call[2], false);
	case 56: return DLevelScript::DoGetCVar(GlobalCVar(activator, call[0]), true);
	case 57: return DLevelScript::DoSetCVar(activator, FACSCall::Text(call[0]), call[1], true);
	case 58: return DLevelScript::DoGetCVar(UserCVar(call[0], call[1]), true);
	case 59: return DLevelScript::DoSetUserCVar(call[0], FACSCall::Text(call[1]), call[2], true);
	default: return 0;
	}
}

int ReadyWeaponName(const FACSCall &call)
{
	AActor *activator = call.Activator();
	const AWeapon *weapon = activator != nullptr && activator->player != nullptr
	    ? activator->player->ReadyWeapon.Get()
	    : nullptr;
	// "None" is pooled when the activator is not a player or holds no ready weapon.
	return FACSCall::PoolString(weapon != nullptr ? weapon->GetClass()->TypeIdent.GetChars() : "None");
}

int DropItem(const FACSCall &call)
{
	PClassActor *type = ACS_ActorClass(FACSCall::Text(call[1]), false);
	if (type == nullptr)
		return 0;
	// Amount defaults to -1 and chance to 256. The result counts actors visited, not items
	// dropped.
	const int amount = call.Or(2, -1);
	const int chance = call.Or(3, 256);
	int count = 0;
	FACSActorsOfTID actors(call[0], call.Activator());
	while (AActor *actor = actors.Next())
	{
		P_DropItem(actor, type, amount, chance);
		count++;
	}
	return count;
}

int PowerupTics(const FACSCall &call)
{
	if (call.Size() < 2)
		return 0;
	const char *text = FACSCall::TextOrEmpty(call[1]);
	PClassActor *type = ACS_ActorClass(text, false);
	const PClass *powerup = PClass::FindClass(NAME_Powerup);
	// Any class that is not a Powerup prints a message and gives 0. So does a missing Powerup
	// class.
	if (type == nullptr || powerup == nullptr || !type->InheritsFrom(powerup))
	{
		Printf("'%s' is not a type of Powerup.\n", text);
		return 0;
	}
	AActor *actor = ACS_SingleActor(call[0], call.Activator());
	AInventory *item = actor != nullptr ? actor->FindInventory(type) : nullptr;
	// A powerup that is not held, or a class without an int EffectTics field, gives 0.
	const int *tics = static_cast<int *>(ACS_ScriptField(item, NAME_EffectTics, TypeSInt32));
	return tics != nullptr ? *tics : 0;
}

int ArmorInfo(const FACSCall &call)
{
	AActor *activator = call.Activator();
	// A non-player or dead activator gives 0 for every kind, even kind 0.
	if (activator == nullptr || activator->player == nullptr || activator->health <= 0)
		return 0;
	AInventory *armor = HeldArmor(activator);
	const int kind = call[0];
	if (armor == nullptr || armor->Amount == 0)
		return kind == 0 ? FACSCall::PoolString("None") : 0;
	// Reads an int field by name, giving 0 when the armor's class lacks one.
	auto intField = [&](FName field) {
		const int *value = static_cast<int *>(ACS_ScriptField(armor, field, TypeSInt32));
		return value != nullptr ? *value : 0;
	};
	switch (kind)
	{
	case 0:
	{
		const FName *type = static_cast<FName *>(ACS_ScriptField(armor, NAME_ArmorType, TypeName));
		return FACSCall::PoolString(type != nullptr ? type->GetChars() : "None");
	}
	case 1: return armor->MaxAmount;
	case 2:
	{
		const double *save = static_cast<double *>(ACS_ScriptField(armor, NAME_SavePercent, TypeFloat64));
		// The save percentage goes to fixed point, so 0.5 becomes 32768.
		return save != nullptr ? FloatToFixed(*save) : 0;
	}
	case 3: return intField(FName("MaxAbsorb"));
	case 4: return intField(FName("MaxFullAbsorb"));
	case 5: return intField(FName("ActualSaveAmount"));
	default: return 0;
	}
}

int DropWholeStack(const FACSCall &call)
{
	const char *name = FACSCall::Text(call[1]);
	if (name == nullptr)
		return 0;
	// Unlike ExistingName, this builds the name even if it was not known before.
	const FName type(name);
	FACSActorsOfTID actors(call[0], call.Activator());
	while (AActor *actor = actors.Next())
	{
		if (AInventory *item = actor->FindInventory(type))
			actor->DropInventory(item, -1);
	}
	return 0;
}

int InventoryMaximum(const FACSCall &call)
{
	AActor *actor = ACS_SingleActor(call[0], call.Activator());
	const char *name = FACSCall::Text(call[1]);
	if (actor == nullptr || name == nullptr)
		return 0;
	// The true argument asks DoCheckInventory for the maximum rather than the count held,
	// following this function's name.
	return DLevelScript::DoCheckInventory(actor, name, true);
}

} // namespace

bool ACS_InventoryFunction(FACSCall &call, int funcIndex, int &result)
{
	// Numbers outside this family return false with result left untouched.
	switch (funcIndex)
	{
	case 16: result = GetAirSupply(call); return true;
	case 17: result = SetAirSupply(call); return true;
	case 19: result = ArmorAmount(call); return true;
	case 24: result = SetUserVariable(call, false); return true;
	case 25: result = GetUserVariable(call, false); return true;
	case 28: result = SetUserVariable(call, true); return true;
	case 29: result = GetUserVariable(call, true); return true;
	case 53:
	case 54:
	case 55:
	case 56:
	case 57:
	case 58:
	case 59: result = ConsoleVariable(call, funcIndex); return true;
	case 69: result = ReadyWeaponName(call); return true;
	case 74: result = DropItem(call); return true;
	case 78: result = PowerupTics(call); return true;
	case 81: result = ArmorInfo(call); return true;
	case 82: result = DropWholeStack(call); return true;
	case 93: result = InventoryMaximum(call); return true;
	default: return false;
	}
}
