// Registers the player classes and skins that scripts see.

#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"

namespace
{

// The player classes that scripts see; the skins are the renderer's.
struct PlayerScriptNatives
{
	PlayerScriptNatives()
	{
		ScriptNatives.PlayerClass = {unsigned(sizeof(FPlayerClass)), unsigned(alignof(FPlayerClass))};
		ScriptNatives.PlayerClasses = &PlayerClasses;
	}
} playerScriptNatives;

} // namespace

DEFINE_FIELD_RECORD(APlayerPawn, APlayerPawn, PlayerFlags, PlayerFlags, 0);
