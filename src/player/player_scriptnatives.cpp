// The player pawn's flag word as scripts see it.

#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"

DEFINE_FIELD_RECORD(APlayerPawn, APlayerPawn, PlayerFlags, PlayerFlags, 0);
