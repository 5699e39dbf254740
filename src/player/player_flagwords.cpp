// Tells the flag tables where the flag words of items, weapons and player
// pawns are.

#include <cstddef>

#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "scripting/vm/thingdef.h"

namespace
{

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// The constructor of this static object runs at static initialisation. It records the class infos
// of inventory, weapon and player pawn, and the byte offset and 4-byte size of each one's flag
// word, so the flag tables can reach them by offset.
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

#pragma GCC diagnostic pop

} // namespace
