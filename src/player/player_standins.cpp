// The least versions of aiming, ammunition, attack animation and pickup.

#include "player/player_standins.h"

#include "actors/info.h"
#include "gameflow/g_players.h"
#include "player/a_keys.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/standinlog.h"

FPlayerStandIn PlayerStandIn;

DAngle P_BulletSlope(AActor *mo, FTranslatedLineTarget *pLineTarget, int aimflags)
{
	StandInLog.Record("P_BulletSlope", mo, aimflags);
	if (pLineTarget != nullptr)
	{
		*pLineTarget = FTranslatedLineTarget();
		pLineTarget->linetarget = PlayerStandIn.SlopeTarget;
	}
	return PlayerStandIn.SlopePitch;
}

bool AWeapon::DepleteAmmo(bool altFire, bool checkEnough, int ammouse)
{
	StandInLog.Record("AWeapon::DepleteAmmo", this, altFire, checkEnough, ammouse);
	return PlayerStandIn.AmmoDepleted;
}

bool AWeapon::CheckAmmo(int fireMode, bool autoSwitch, bool requireAmmo, int ammocount)
{
	StandInLog.Record("AWeapon::CheckAmmo", this, fireMode, autoSwitch, requireAmmo, ammocount);
	return PlayerStandIn.HasAmmo;
}

void APlayerPawn::PlayIdle()
{
	StandInLog.Record("APlayerPawn::PlayIdle", this);
}

AWeapon *APlayerPawn::PickNewWeapon(PClassActor *ammotype)
{
	StandInLog.Record("APlayerPawn::PickNewWeapon", this, ammotype);
	return PlayerStandIn.NewWeapon;
}

void APlayerPawn::PlayAttacking2()
{
	StandInLog.Record("APlayerPawn::PlayAttacking2", this);
}

bool AInventory::CallTryPickup(AActor *toucher, AActor **toucher_return)
{
	StandInLog.Record("AInventory::CallTryPickup", this, toucher);
	if (toucher_return != nullptr)
		*toucher_return = toucher;
	if (PlayerStandIn.PickupSwitchesTo != nullptr && toucher->player != nullptr)
		toucher->player->PendingWeapon = PlayerStandIn.PickupSwitchesTo;
	return PlayerStandIn.PickedUp;
}

bool AInventory::CallUse(bool pickup)
{
	StandInLog.Record("AInventory::CallUse", this, pickup);
	if (PlayerStandIn.DestroyOnUse)
		Destroy();
	return PlayerStandIn.Used;
}

void AInventory::DepleteOrDestroy()
{
	StandInLog.Record("AInventory::DepleteOrDestroy", this);
	Amount = 0;
	if (!PlayerStandIn.KeepDepleted)
		Destroy();
}

bool P_CheckKeys(AActor *owner, int keynum, bool remote, bool quiet)
{
	StandInLog.Record("P_CheckKeys", owner, keynum, remote, quiet);
	return PlayerStandIn.KeysFit;
}

// Whether a predicting client runs the teleport lines it crosses itself.
CVAR(Bool, cl_predict_specials, true, CVF_ARCHIVE)
// The client does not predict its own movement; the view then follows the
// tics as they arrive.
CVAR(Bool, cl_noprediction, false, CVF_ARCHIVE | CVF_GLOBAL)
