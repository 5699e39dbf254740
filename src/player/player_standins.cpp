// The least versions of aiming, ammunition, attack animation and pickup.

#include "player/player_standins.h"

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

void APlayerPawn::PlayAttacking2()
{
	StandInLog.Record("APlayerPawn::PlayAttacking2", this);
}

bool AInventory::CallTryPickup(AActor *toucher, AActor **toucher_return)
{
	StandInLog.Record("AInventory::CallTryPickup", this, toucher);
	if (toucher_return != nullptr)
		*toucher_return = toucher;
	return PlayerStandIn.PickedUp;
}
