// What a player loses when leaving a level: powers, per-level counters and,
// across hubs, the items that do not travel.

#include "actors/info.h"
#include "combat/p_morph.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "objects/dobjtype.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

// The pawn's items in chain order; destroying one may take others along,
// so the pass works on this list and skips the destroyed ones.
TArray<AInventory *> FinishItemsOf(AActor *pawn)
{
	// The chain is copied before any item is destroyed, so destruction during the pass cannot
	// break the walk through Inv links.
	TArray<AInventory *> items;
	for (AInventory *item = pawn->Inv; item != nullptr; item = item->Inv)
		items.Push(item);
	return items;
}

bool FinishDestroyed(const AInventory *item)
{
	return (item->ObjFlags & ObjDestroyed) != 0;
}

} // namespace

// Order matters here. The morph is undone first, and player->mo is read afterwards, so the
// remaining steps work on the pawn the undo leaves. A null pawn ends the call with all counters
// untouched.
void G_PlayerFinishLevel(int playernum, EFinishLevelType mode, int flags)
{
	player_t *player = &players[playernum];
	if (player->morphTics != 0)
		P_UndoPlayerMorph(player, player, 0, true);
	APlayerPawn *pawn = player->mo;
	if (pawn == nullptr)
		return;

	if (PClass *powerup = PClass::FindClass("Powerup"))
	{
		for (AInventory *item : FinishItemsOf(pawn))
		{
			if (FinishDestroyed(item) || !item->IsKindOf(powerup))
				continue;
			const bool persistent = (item->ItemFlags & IF_PERSISTENTPOWER) != 0;
			const bool hub = (item->ItemFlags & IF_HUBPOWER) != 0;
			// In deathmatch every powerup goes. Otherwise a persistent power always stays, and a
			// hub power stays only when the next map is in the same hub.
			if (deathmatch || (!persistent && (mode != FINISH_SameHub || !hub)))
				item->Destroy();
		}
	}

	AWeapon *ready = player->ReadyWeapon;
	AWeapon *pending = player->PendingWeapon;
	// A powered-up ready weapon whose sister is the pending weapon is replaced by that sister,
	// because the power that raised it may just have been removed.
	if (ready != nullptr && (ready->WeaponFlags & WIF_POWERED_UP) && pending == ready->SisterWeapon)
		player->ReadyWeapon = pending;

	if (const AActor *defaults = GetDefaultByType(pawn->GetClass()))
	{
		// Only the MF_SHADOW bit is taken from the class defaults; every other flag of the pawn is
		// kept.
		pawn->flags = (pawn->flags & ~MF_SHADOW) | (defaults->flags & MF_SHADOW);
		pawn->RenderStyle = defaults->RenderStyle;
		pawn->Alpha = defaults->Alpha;
	}

	player->fixedcolormap = -1;
	player->fixedlightlevel = -1;
	player->extralight = 0;
	player->damagecount = 0;
	player->bonuscount = 0;
	player->poisoncount = 0;
	player->inventorytics = 0;

	if (mode != FINISH_SameHub)
	{
		// Leaving the hub, or changing without a hub, destroys every item whose InterHubAmount is
		// below 1, so that item does not travel.
		for (AInventory *item : FinishItemsOf(pawn))
		{
			if (!FinishDestroyed(item) && item->InterHubAmount < 1)
				item->Destroy();
		}
	}
	// Items on the inventory bar are capped at their InterHubAmount. Removable items are gathered
	// first and depleted in a second pass, so the first walk does not meet half-removed items.
	if (mode == FINISH_NoHub && !(level.flags2 & LEVEL2_KEEPFULLINVENTORY))
	{
		TArray<AInventory *> reset;
		for (AInventory *item : FinishItemsOf(pawn))
		{
			if (FinishDestroyed(item))
				continue;
			if ((item->ItemFlags & IF_INVBAR) && item->InterHubAmount < item->Amount)
				item->Amount = item->InterHubAmount;
			if ((level.flags3 & LEVEL3_REMOVEITEMS) && !(item->ItemFlags & IF_UNDROPPABLE))
				reset.Push(item);
		}
		for (AInventory *item : reset)
		{
			if (!FinishDestroyed(item))
				item->DepleteOrDestroy();
		}
	}

	const bool dead = player->playerstate == EPlayerState::Dead || player->health <= 0;
	if (flags & CHANGELEVEL_RESETHEALTH)
	{
		// A dead player with CHANGELEVEL_RESETHEALTH returns here, which also skips the inventory
		// reset below.
		if (dead)
			return;
		pawn->health = player->health = pawn->SpawnHealth();
	}
	if ((flags & CHANGELEVEL_RESETINVENTORY) && !dead)
	{
		pawn->ClearInventory();
		pawn->GiveDefaultInventory();
	}
}
