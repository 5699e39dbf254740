// The player state's collected pointers.

#include "gameflow/g_players.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"

// A single player who dies respawns as in a cooperative game.
CVAR(Bool, sv_singleplayerrespawn, false, CVF_SERVERINFO | CVF_CHEAT)

IMPLEMENT_CLASS(APlayerPawn, false, true)
IMPLEMENT_POINTERS_START(APlayerPawn)
IMPLEMENT_POINTER(InvFirst)
IMPLEMENT_POINTER(InvSel)
IMPLEMENT_POINTERS_END

// Constructed over the class's defaults, as every actor is.
APlayerPawn::APlayerPawn()
    : Portrait(NoInit), MorphWeapon(NoInit), Face(NoInit), SoundClass(NoInit),
      Slot{FName(NoInit), FName(NoInit), FName(NoInit), FName(NoInit), FName(NoInit), FName(NoInit), FName(NoInit),
          FName(NoInit), FName(NoInit), FName(NoInit)},
      ScoreIcon(NoInit)
{
}

int APlayerPawn::GetMaxHealth(bool withupgrades) const
{
	int limit = MaxHealth > 0 ? MaxHealth : 100;
	if (withupgrades)
		limit += stamina + BonusHealth;
	return limit;
}
