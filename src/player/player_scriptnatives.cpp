// Tells the flag tables where the flag words of items, weapons and player
// pawns are, and registers the player classes and skins that scripts see.

#include <cstddef>

#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"

namespace
{

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

struct PlayerFlagWords
{
	PlayerFlagWords()
	{
		ActorFlagHooks.Inventory = &AInventory::RegistrationInfo;
		ActorFlagHooks.Weapon = &AWeapon::RegistrationInfo;
		ActorFlagHooks.PlayerPawn = &APlayerPawn::RegistrationInfo;
		ActorFlagHooks.Words[FW_ItemFlags] = {int(offsetof(AInventory, ItemFlags)), int(sizeof(uint32_t))};
		ActorFlagHooks.Words[FW_WeaponFlags] = {int(offsetof(AWeapon, WeaponFlags)), int(sizeof(uint32_t))};
		ActorFlagHooks.Words[FW_PlayerFlags] = {int(offsetof(APlayerPawn, PlayerFlags)), int(sizeof(uint32_t))};
	}
} playerFlagWords;

// The player classes that scripts see; the skins are the renderer's.
struct PlayerScriptNatives
{
	PlayerScriptNatives()
	{
		ScriptNatives.PlayerClass = {unsigned(sizeof(FPlayerClass)), unsigned(alignof(FPlayerClass))};
		ScriptNatives.PlayerClasses = &PlayerClasses;
	}
} playerScriptNatives;

#pragma GCC diagnostic pop

} // namespace

DEFINE_FIELD_RECORD(APlayerPawn, APlayerPawn, PlayerFlags, PlayerFlags, 0);
