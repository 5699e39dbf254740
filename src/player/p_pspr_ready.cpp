// The ready state of a weapon: the permissions A_WeaponReady grants the
// weapon pass, and refiring while the button is held.

#include "core/m_random.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/actor.h"
#include "sound/s_sound.h"

namespace
{

// This stream is drawn from only for the half-chance of the ready sound.
FRandom pr_wpnreadysnd("WpnReadySnd");

// Plays the ready sound while the weapon layer rests on the class's "Ready"
// state; a READYSNDHALF weapon only every other time on average.
void PlayReadySound(player_t *player, AWeapon *weapon)
{
	// A ReadySound of 0 means the weapon has none.
	if (weapon->ReadySound == 0)
		return;
	DPSprite *layer = player->FindPSprite(LAYER_WEAPON);
	// The null check keeps a layer with no state from matching a class that has no Ready state.
	// Other states that call A_WeaponReady stay silent.
	if (layer == nullptr || layer->CurState == nullptr || layer->CurState != weapon->FindState(FName("Ready")))
		return;
	if (!(weapon->WeaponFlags & WIF_READYSNDHALF) || pr_wpnreadysnd() < 128)
		S_Sound(player->mo, CHAN_WEAPON, weapon->ReadySound, 1.f, ATTN_NORM);
}

} // namespace

void DoReadyWeaponToSwitch(AActor *self, bool switchable)
{
	player_t *player = self->player;
	if (player == nullptr)
		return;
	// WSF_REFIRE_SWITCH_OK survives new weapon states, so it must be cleared explicitly.
	// WSF_SWITCH_OK is simply not granted here.
	if (switchable)
		player->WeaponState |= WSF_SWITCH_OK | WSF_REFIRE_SWITCH_OK;
	else
		player->WeaponState &= ~WSF_REFIRE_SWITCH_OK;
}

void DoReadyWeaponToFire(AActor *self, bool primary, bool secondary)
{
	player_t *player = self->player;
	if (player == nullptr)
		return;
	AWeapon *weapon = player->ReadyWeapon;
	if (weapon == nullptr)
		return;
	AActor *pawn = player->mo;
	// A pawn still in its missile or melee sequence returns to idle once the weapon is ready.
	if (pawn != nullptr && (AActor::InStateSequence(pawn->curstate, pawn->MissileState) ||
	                           AActor::InStateSequence(pawn->curstate, pawn->MeleeState)))
		player->mo->PlayIdle();
	PlayReadySound(player, weapon);
	if (primary)
		player->WeaponState |= WSF_FIRE_OK;
	if (secondary)
		player->WeaponState |= WSF_ALTFIRE_OK;
}

void DoReadyWeaponToBob(AActor *self)
{
	player_t *player = self->player;
	if (player == nullptr || player->ReadyWeapon == nullptr)
		return;
	player->WeaponState |= WSF_BOBBING;
	// This snaps the weapon layer to the ready position, x 0 and y RAISED_Y, dropping any offset
	// left over from an attack or a raise.
	DPSprite *layer = player->GetPSprite(LAYER_WEAPON);
	layer->x = 0;
	layer->y = RAISED_Y;
}

void DoReadyWeaponToGeneric(AActor *self, int flags)
{
	player_t *player = self->player;
	if (player == nullptr)
		return;
	int bits = 0;
	if (flags & WRDY_ALLOWRELOAD)
		bits |= WSF_RELOAD_OK;
	if (flags & WRDY_ALLOWZOOM)
		bits |= WSF_ZOOM_OK;
	// WRDY_ALLOWUSER1..4 (0x80..0x400) sit one bit below WSF_USER1_OK..4.
	bits |= (flags & (WRDY_ALLOWUSER1 | WRDY_ALLOWUSER2 | WRDY_ALLOWUSER3 | WRDY_ALLOWUSER4)) << 1;
	// For example, WRDY_ALLOWUSER2 (0x100) shifted left becomes 0x200, which is WSF_USER2_OK.
	player->WeaponState |= bits;
}

void DoReadyWeaponDisableSwitch(AActor *self, bool disable)
{
	player_t *player = self->player;
	if (player == nullptr)
		return;
	if (disable)
	{
		player->WeaponState |= WSF_SWITCH_DISABLED;
		player->WeaponState &= ~WSF_REFIRE_SWITCH_OK;
	}
	else
	{
		player->WeaponState &= ~WSF_SWITCH_DISABLED;
	}
}

void DoReadyWeapon(AActor *self)
{
	DoReadyWeaponToBob(self);
	DoReadyWeaponToFire(self, true, true);
	DoReadyWeaponToSwitch(self, true);
	// ~0 sets every flag, but only the reload, zoom and user bits are read, so all of those are
	// granted.
	DoReadyWeaponToGeneric(self, ~0);
}

void A_WeaponReady(AActor *self, int flags)
{
	DoReadyWeaponToSwitch(self, !(flags & WRDY_NOSWITCH));
	// When both fire modes are refused, the fire step is skipped entirely, so there is no idle
	// reset and no ready sound.
	if ((flags & (WRDY_NOPRIMARY | WRDY_NOSECONDARY)) != (WRDY_NOPRIMARY | WRDY_NOSECONDARY))
		DoReadyWeaponToFire(self, !(flags & WRDY_NOPRIMARY), !(flags & WRDY_NOSECONDARY));
	if (!(flags & WRDY_NOBOB))
		DoReadyWeaponToBob(self);
	DoReadyWeaponToGeneric(self, flags);
	// This runs on every call because WSF_SWITCH_DISABLED outlives states; a ready state without
	// WRDY_DISABLESWITCH lifts an earlier disable.
	DoReadyWeaponDisableSwitch(self, (flags & WRDY_DISABLESWITCH) != 0);
}

void A_ReFire(AActor *self, FState *state)
{
	player_t *player = self->player;
	if (player == nullptr)
		return;
	AWeapon *weapon = player->ReadyWeapon;
	if (weapon == nullptr)
	{
		// The weapon was taken in this very tic: nothing is left to refire.
		player->refire = 0;
		return;
	}
	// A pending change stops refiring only while WSF_REFIRE_SWITCH_OK is held.
	const bool pending = player->PendingWeapon.ForceGet() != WP_NOCHANGE && (player->WeaponState & WSF_REFIRE_SWITCH_OK);
	const uint32_t buttons = player->cmd.ucmd.buttons;
	const bool alive = player->health > 0;
	// bAltFire, set by the last attack, picks which button keeps the refire going. A non-zero
	// refire then selects the weapon's hold attack state when no state is given.
	if ((buttons & BT_ATTACK) && !weapon->bAltFire && !pending && alive)
	{
		player->refire++;
		P_FireWeapon(player, state);
	}
	else if ((buttons & BT_ALTATTACK) && weapon->bAltFire && !pending && alive)
	{
		player->refire++;
		P_FireWeaponAlt(player, state);
	}
	else
	{
		// On release or death the count restarts, and ammo is checked for the mode last fired.
		player->refire = 0;
		weapon->CheckAmmo(weapon->bAltFire ? FIRE_ALT : FIRE_PRIMARY, true);
	}
}
