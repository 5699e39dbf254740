// The ready weapon on the weapon layer: raising the pending weapon, lowering
// the ready one, starting attacks, and the weapon pass of each tic.

#include <cstdint>

#include "actors/info.h"
#include "combat/p_enemy.h"
#include "network/b_bot.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/actor.h"
#include "sound/s_sound.h"

namespace
{

// No weapon is in hand nor coming: the change request is spent.
void ClearWeaponChange(player_t *player)
{
	player->PendingWeapon = WP_NOCHANGE;
	player->ReadyWeapon = nullptr;
	if (player->mo != nullptr)
		player->mo->weaponspecial = 0;
}

// A player watching a bot game may neither fire nor use the extra buttons.
bool ObserverOnly(player_t *player)
{
	return player->Bot == nullptr && bot_observer;
}

struct FWeaponButton
{
	int StateBit;
	uint32_t Button;
	const char *Label;
};

// Checked in this order; the first one with a label wins.
constexpr FWeaponButton WeaponButtons[] = {
    {WSF_ZOOM_OK, BT_ZOOM, "Zoom"},
    {WSF_RELOAD_OK, BT_RELOAD, "Reload"},
    {WSF_USER1_OK, BT_USER1, "User1"},
    {WSF_USER2_OK, BT_USER2, "User2"},
    {WSF_USER3_OK, BT_USER3, "User3"},
    {WSF_USER4_OK, BT_USER4, "User4"},
};

void CheckWeaponButtons(player_t *player)
{
	AWeapon *weapon = player->ReadyWeapon;
	if (ObserverOnly(player) || weapon == nullptr)
		return;
	const uint32_t buttons = player->cmd.ucmd.buttons;
	for (const FWeaponButton &b : WeaponButtons)
	{
		if (!(player->WeaponState & b.StateBit) || !(buttons & b.Button))
			continue;
		if (FState *state = weapon->GetStateForButtonName(FName(b.Label)))
		{
			P_SetPsprite(player, LAYER_WEAPON, state);
			return;
		}
	}
}

// The first class from the weapon's own up to AWeapon whose states hold the
// flash; null when none does.
PClassActor *FlashOwner(AWeapon *weapon, FState *flash)
{
	for (PClass *cls = weapon->GetClass(); cls != nullptr && cls != RUNTIME_CLASS(AWeapon); cls = cls->Parent)
	{
		auto *actorcls = static_cast<PClassActor *>(cls);
		if (actorcls->OwnsState(flash))
			return actorcls;
	}
	return nullptr;
}

// flash + index when it stays inside the owner's state array, else flash.
// The index is compared with the owner's count, so no pointer outside the
// array is ever formed.
FState *OffsetInOwner(PClassActor *owner, FState *flash, int index)
{
	const int64_t target = int64_t(flash - owner->StateArray) + index;
	return target >= 0 && target < owner->StateCount ? owner->StateArray + target : flash;
}

} // namespace

void P_BringUpWeapon(player_t *player)
{
	if (player->PendingWeapon.ForceGet() == WP_NOCHANGE)
	{
		if (AWeapon *ready = player->ReadyWeapon)
		{
			player->GetPSprite(LAYER_WEAPON)->y = RAISED_Y;
			P_SetPsprite(player, LAYER_WEAPON, ready->GetReadyState());
		}
		return;
	}
	AWeapon *weapon = player->PendingWeapon;
	if (weapon == nullptr)
	{
		ClearWeaponChange(player);
		return;
	}
	// A destroyed object stays readable until the collector frees it, so a
	// powered form that went away is still recognised as one.
	AWeapon *sister = weapon->SisterWeapon.ForceGet();
	if (sister != nullptr && (sister->WeaponFlags & WIF_POWERED_UP) &&
	    player->mo->FindInventory(FName("PowerWeaponLevel2"), true) != nullptr)
	{
		if (sister->ObjFlags & ObjDestroyed)
		{
			ClearWeaponChange(player);
			return;
		}
		weapon = sister;
	}
	player->PendingWeapon = WP_NOCHANGE;
	player->ReadyWeapon = weapon;
	player->mo->weaponspecial = 0;
	if (weapon->UpSound != 0)
		S_Sound(player->mo, CHAN_WEAPON, weapon->UpSound, 1.f, ATTN_NORM);
	player->refire = 0;
	player->GetPSprite(LAYER_WEAPON)->y = (player->cheats & CHEAT_INSTANTSWITCH) ? RAISED_Y : LOWERED_Y;
	P_SetPsprite(player, LAYER_FLASH, nullptr);
	P_SetPsprite(player, LAYER_WEAPON, weapon->GetUpState());
}

void P_DropWeapon(player_t *player)
{
	if (player == nullptr)
		return;
	player->WeaponState &= ~WSF_SWITCH_DISABLED;
	AWeapon *weapon = player->ReadyWeapon;
	if (weapon != nullptr && (player->health > 0 || !(weapon->WeaponFlags & WIF_NODEATHDESELECT)))
		P_SetPsprite(player, LAYER_WEAPON, weapon->GetDownState());
}

void P_SetupPsprites(player_t *player, bool startweaponup)
{
	player->DestroyPSprites();
	if (startweaponup)
		player->PendingWeapon = WP_NOCHANGE;
	else
		player->PendingWeapon = player->ReadyWeapon.Get();
	P_BringUpWeapon(player);
}

void P_FireWeapon(player_t *player, FState *state)
{
	if (ObserverOnly(player))
		return;
	AWeapon *weapon = player->ReadyWeapon;
	if (weapon == nullptr || !weapon->CheckAmmo(FIRE_PRIMARY, true))
		return;
	player->WeaponState &= ~WSF_BOBBING;
	player->mo->PlayAttacking();
	weapon->bAltFire = false;
	if (state == nullptr)
		state = weapon->GetAtkState(player->refire != 0);
	P_SetPsprite(player, LAYER_WEAPON, state);
	if (!(weapon->WeaponFlags & WIF_NOALERT))
		P_NoiseAlert(player->mo, player->mo, false, 0);
}

void P_FireWeaponAlt(player_t *player, FState *state)
{
	if (ObserverOnly(player))
		return;
	AWeapon *weapon = player->ReadyWeapon;
	if (weapon == nullptr || weapon->FindState(FName("AltFire")) == nullptr || !weapon->CheckAmmo(FIRE_ALT, true))
		return;
	player->WeaponState &= ~WSF_BOBBING;
	player->mo->PlayAttacking();
	weapon->bAltFire = true;
	if (state == nullptr)
		state = weapon->GetAltAtkState(player->refire != 0);
	P_SetPsprite(player, LAYER_WEAPON, state);
	if (!(weapon->WeaponFlags & WIF_NOALERT))
		P_NoiseAlert(player->mo, player->mo, false, 0);
}

void P_CheckWeaponSwitch(player_t *player)
{
	if ((player->WeaponState & WSF_SWITCH_DISABLED) || player->morphTics != 0)
		player->PendingWeapon = WP_NOCHANGE;
	const bool changing = player->PendingWeapon.ForceGet() != WP_NOCHANGE;
	if ((changing || player->health <= 0) && (player->WeaponState & WSF_SWITCH_OK))
		P_DropWeapon(player);
}

void P_CheckWeaponFire(player_t *player)
{
	AWeapon *weapon = player->ReadyWeapon;
	if (weapon == nullptr)
		return;
	const uint32_t buttons = player->cmd.ucmd.buttons;
	const bool autofire = !(weapon->WeaponFlags & WIF_NOAUTOFIRE);
	if ((player->WeaponState & WSF_FIRE_OK) && (buttons & BT_ATTACK))
	{
		if (!player->attackdown || autofire)
		{
			player->attackdown = true;
			P_FireWeapon(player, nullptr);
		}
	}
	else if ((player->WeaponState & WSF_ALTFIRE_OK) && (buttons & BT_ALTATTACK))
	{
		if (!player->attackdown || autofire)
		{
			player->attackdown = true;
			P_FireWeaponAlt(player, nullptr);
		}
	}
	else
	{
		player->attackdown = false;
	}
}

void P_TickWeapon(player_t *player)
{
	AWeapon *weapon = player->ReadyWeapon;
	if (player->health <= 0 && (weapon == nullptr || (weapon->WeaponFlags & WIF_NODEATHINPUT)))
		return;
	if (weapon == nullptr)
	{
		if (player->PendingWeapon.ForceGet() != WP_NOCHANGE)
			P_BringUpWeapon(player);
		return;
	}
	P_CheckWeaponSwitch(player);
	if (player->WeaponState & (WSF_FIRE_OK | WSF_ALTFIRE_OK))
		P_CheckWeaponFire(player);
	CheckWeaponButtons(player);
}

void P_SetSafeFlash(AWeapon *weapon, player_t *player, FState *flash, int index)
{
	FState *chosen = flash;
	if (flash != nullptr)
	{
		if (PClassActor *owner = FlashOwner(weapon, flash))
			chosen = OffsetInOwner(owner, flash, index);
		else if (PClassActor *anyowner = FState::StaticFindStateOwner(flash))
			chosen = OffsetInOwner(anyowner, flash, index);
	}
	if (player != nullptr)
		P_SetPsprite(player, LAYER_FLASH, chosen, true);
}
