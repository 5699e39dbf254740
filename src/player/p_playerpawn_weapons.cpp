// The pawn's weapon choice: the best weapon it carries, the automatic
// switch after pickups, the slots of a new body and the morph form's
// weapon; and the animations a script class gives its pawn.

#include <climits>

#include "actors/info.h"
#include "actors/worldimports.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "player/weaponslots.h"
#include "playsim/actor_virtual.h"

namespace
{

// Looks the name up among all classes. The result is non-null only when a class was found and it
// is an actor class. Callers treat null as a class the game does not have.
PClassActor *PlayerWeaponsClass(const char *name)
{
	return dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass(name)));
}

// Whether the weapon may be chosen at all, whatever its selection order.
bool PlayerWeaponsSelectable(AWeapon *weapon, PClassActor *ammotype, bool powered)
{
	// With an ammo type asked for, only weapons whose primary ammo is exactly that class qualify,
	// so a weapon without primary ammo is never chosen.
	if (ammotype != nullptr && (weapon->Ammo1 == nullptr || weapon->Ammo1->GetClass() != ammotype))
		return false;
	// While powered, a weapon whose sister is its powered-up form gives way to that sister.
	// Without the power, the powered-up forms are left out, so each pair offers one candidate.
	if (powered && weapon->SisterWeapon != nullptr && (weapon->SisterWeapon->WeaponFlags & WIF_POWERED_UP))
		return false;
	if (!powered && (weapon->WeaponFlags & WIF_POWERED_UP))
		return false;
	// Unless ammo is optional, the weapon needs enough for its primary fire. The two minimums
	// below add thresholds, and a missing ammo item counts as too little.
	if (!(weapon->WeaponFlags & WIF_AMMO_OPTIONAL) && !weapon->CheckAmmo(FIRE_PRIMARY, false, false, -1))
		return false;
	if (weapon->MinSelAmmo1 > 0 && (weapon->Ammo1 == nullptr || weapon->Ammo1->Amount < weapon->MinSelAmmo1))
		return false;
	if (weapon->MinSelAmmo2 > 0 && (weapon->Ammo2 == nullptr || weapon->Ammo2->Amount < weapon->MinSelAmmo2))
		return false;
	return true;
}

// The script functions that animate a pawn, looked up in "PlayerPawn".
FVirtualSlot PlayerPawnPlayIdleSlot = {"PlayIdle"};
FVirtualSlot PlayerPawnPlayRunningSlot = {"PlayRunning"};
FVirtualSlot PlayerPawnPlayAttackingSlot = {"PlayAttacking"};
FVirtualSlot PlayerPawnPlayAttacking2Slot = {"PlayAttacking2"};
FVirtualSlot PlayerPawnMorphPlayerThinkSlot = {"MorphPlayerThink"};

void PlayerPawnAnimate(APlayerPawn *pawn, FVirtualSlot &slot)
{
	if (VMFunction *func = FindScriptOverride(pawn, RUNTIME_CLASS(APlayerPawn), slot))
		CallOverride(func, pawn);
}

} // namespace

// Walks the whole inventory chain and keeps the selectable weapon with the lowest SelectionOrder:
// with orders 300, 100 and 100 in chain order, the third item wins. Powered means the pawn carries
// a PowerWeaponLevel2 item. The result is null when nothing qualifies or when no class named
// Weapon exists.
AWeapon *APlayerPawn::BestWeapon(PClassActor *ammotype)
{
	PClassActor *powertype = PlayerWeaponsClass("PowerWeaponLevel2");
	const bool powered = powertype != nullptr && FindInventory(powertype, true) != nullptr;
	PClassActor *weapontype = PlayerWeaponsClass("Weapon");
	AWeapon *best = nullptr;
	int bestorder = INT_MAX;
	for (AInventory *item = Inv; item != nullptr; item = item->Inv)
	{
		if (weapontype == nullptr || !item->GetClass()->InheritsFrom(weapontype) ||
		    !item->IsKindOf(RUNTIME_CLASS(AWeapon)))
			continue;
		auto *weapon = static_cast<AWeapon *>(item);
		// The later of two equal selection orders wins.
		if (weapon->SelectionOrder > bestorder || !PlayerWeaponsSelectable(weapon, ammotype, powered))
			continue;
		best = weapon;
		bestorder = weapon->SelectionOrder;
	}
	return best;
}

// Makes the best weapon pending. A held weapon is lowered first; with nothing in hand, the new one
// comes up at once unless the pending value reads as no change. The choice is returned even for a
// pawn with no player, without acting on it.
AWeapon *APlayerPawn::PickNewWeapon(PClassActor *ammotype)
{
	AWeapon *best = BestWeapon(ammotype);
	if (best != nullptr && player != nullptr)
	{
		player->PendingWeapon = best;
		if (player->ReadyWeapon != nullptr)
			P_DropWeapon(player);
		else if (player->PendingWeapon.ForceGet() != WP_NOCHANGE)
			P_BringUpWeapon(player);
	}
	return best;
}

void APlayerPawn::CheckWeaponSwitch(PClassActor *ammotype)
{
	if (player == nullptr || player->userinfo.GetNeverSwitch() || player->PendingWeapon.ForceGet() != WP_NOCHANGE)
		return;
	AWeapon *held = player->ReadyWeapon;
	// Only an empty hand or a wimpy weapon is given up, and only for a strictly lower order.
	// Holding a wimpy weapon of order 1000, a best of 200 becomes pending, while a best of 1000
	// does not.
	if (held != nullptr && !(held->WeaponFlags & WIF_WIMPY_WEAPON))
		return;
	AWeapon *best = BestWeapon(ammotype);
	if (best != nullptr && (held == nullptr || best->SelectionOrder < held->SelectionOrder))
		player->PendingWeapon = best;
}

// Runs only for the pawn that is its player's current body. Every machine makes the standard
// slots. The console player's machine, or the arbitrator's for a bot, then builds local slots and
// sends only how they differ. Without the player-number imports only the standard setup happens,
// and a missing arbitrator import counts as player 0.
void APlayerPawn::SetupWeaponSlots()
{
	if (player == nullptr || player->mo != this)
		return;
	player->weapons.StandardSetup(static_cast<PClassActor *>(GetClass()));
	if (WorldImports.PlayerPawn.PlayerNumber == nullptr || WorldImports.PlayerPawn.ConsolePlayer == nullptr)
		return;
	const int playernum = WorldImports.PlayerPawn.PlayerNumber(player);
	const int console = WorldImports.PlayerPawn.PlayerNumber(WorldImports.PlayerPawn.ConsolePlayer());
	const int arbitrator = WorldImports.PlayerPawn.NetArbitrator != nullptr ? WorldImports.PlayerPawn.NetArbitrator() : 0;
	if (playernum == console || (player->Bot != nullptr && console == arbitrator))
	{
		// Only the differences from what every machine set up are sent.
		FWeaponSlots local(player->weapons);
		if (player->Bot != nullptr)
			P_PlaybackKeyConfWeapons(&local);
		else
			local.LocalSetup(static_cast<PClassActor *>(GetClass()));
		local.SendDifferences(playernum, player->weapons);
	}
}

void APlayerPawn::ActivateMorphWeapon()
{
	if (player == nullptr)
		return;
	// Cleared both before and after: the Ready state's actions, run by P_SetPsprite below, may set
	// a pending weapon, and the last clear leaves none.
	player->PendingWeapon = WP_NOCHANGE;
	if (player->ReadyWeapon != nullptr)
	{
		if (DPSprite *layer = player->FindPSprite(LAYER_WEAPON))
			layer->y = RAISED_Y;
	}
	PClassActor *morphtype = PlayerWeaponsClass(MorphWeapon.GetChars());
	if (MorphWeapon == NAME_None || morphtype == nullptr || !morphtype->InheritsFrom(RUNTIME_CLASS(AWeapon)))
		player->ReadyWeapon = nullptr;
	else
	{
		// A morph weapon already carried is used as it is, and only one given here is marked
		// GivenAsMorphWeapon. If the gift fails, the player ends with no ready weapon.
		auto *weapon = static_cast<AWeapon *>(FindInventory(morphtype));
		if (weapon == nullptr)
		{
			weapon = static_cast<AWeapon *>(GiveInventoryType(morphtype));
			if (weapon != nullptr)
				weapon->GivenAsMorphWeapon = true;
		}
		player->ReadyWeapon = weapon;
		if (weapon != nullptr)
		{
			P_SetPsprite(player, LAYER_WEAPON, weapon->FindState(NAME_Ready));
			P_SetPsprite(player, LAYER_FLASH, nullptr);
		}
	}
	player->PendingWeapon = WP_NOCHANGE;
}

// Each of these five hooks passes its slot to PlayerPawnAnimate, so a pawn class without a script
// override of the function plays nothing.
void APlayerPawn::PlayIdle()
{
	PlayerPawnAnimate(this, PlayerPawnPlayIdleSlot);
}

void APlayerPawn::PlayRunning()
{
	PlayerPawnAnimate(this, PlayerPawnPlayRunningSlot);
}

void APlayerPawn::PlayAttacking()
{
	PlayerPawnAnimate(this, PlayerPawnPlayAttackingSlot);
}

void APlayerPawn::PlayAttacking2()
{
	PlayerPawnAnimate(this, PlayerPawnPlayAttacking2Slot);
}

void APlayerPawn::MorphPlayerThink()
{
	PlayerPawnAnimate(this, PlayerPawnMorphPlayerThinkSlot);
}
