// The least versions of aiming and ammunition.

#include "player/player_standins.h"

#include "actors/info.h"
#include "gameflow/g_players.h"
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
	for (AWeapon *empty : PlayerStandIn.OutOfAmmo)
	{
		if (empty == this)
			return false;
	}
	return PlayerStandIn.HasAmmo;
}
