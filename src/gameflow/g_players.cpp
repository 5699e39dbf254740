#include "gameflow/g_players.h"

#include "actors/info.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"

player_t players[MAXPLAYERS];
bool playeringame[MAXPLAYERS];
int consoleplayer;

namespace
{

// The "no change" marker is the weapon class's descriptor, which the class
// system's shutdown deletes.
void ClearPlayersPendingWeapons()
{
	for (player_t &player : players)
		player.PendingWeapon = nullptr;
}

struct FPendingWeaponHookInstaller
{
	FPendingWeaponHookInstaller() { ClearPendingWeapons = ClearPlayersPendingWeapons; }
} PendingWeaponHookInstaller;

} // namespace

bool player_t::GetPainFlash(FName type, PalEntry *color) const
{
	if (mo == nullptr)
		return false;
	const PClass *cls = mo->GetClass();
	for (unsigned i = PainFlashes.Size(); i-- > 0;)
	{
		if (PainFlashes[i].DamageType == type && cls->InheritsFrom(PainFlashes[i].Class))
		{
			*color = PainFlashes[i].Color;
			return true;
		}
	}
	return false;
}
