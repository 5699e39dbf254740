#include "gameflow/g_players.h"

#include "actors/info.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"
#include "player/p_pspr.h"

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

DPSprite *player_t::FindPSprite(int layer)
{
	for (DPSprite *pspr = psprites; pspr != nullptr; pspr = pspr->Next)
	{
		if (pspr->ID == layer)
			return pspr;
	}
	return nullptr;
}
