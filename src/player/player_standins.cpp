// The least versions of aiming, ammunition, pickup and the item chain.

#include "player/player_standins.h"

#include "actors/info.h"
#include "gameflow/g_players.h"
#include "player/a_keys.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/standinlog.h"

FPlayerStandIn PlayerStandIn;

namespace
{

// The thinker list of carried items.
constexpr int PlayerStandInItemStat = 37;

} // namespace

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

bool AInventory::CallTryPickup(AActor *toucher, AActor **toucher_return)
{
	StandInLog.Record("AInventory::CallTryPickup", this, toucher);
	if (toucher_return != nullptr)
		*toucher_return = toucher;
	if (PlayerStandIn.PickupSwitchesTo != nullptr && toucher->player != nullptr)
		toucher->player->PendingWeapon = PlayerStandIn.PickupSwitchesTo;
	return PlayerStandIn.PickedUp;
}

AInventory *AInventory::PrevInv()
{
	if (Owner == nullptr)
		return nullptr;
	AInventory *found = nullptr;
	for (AInventory *item = Owner->Inv; item != nullptr && item != this; item = item->Inv)
	{
		if (item->ItemFlags & IF_INVBAR)
			found = item;
	}
	return found;
}

void AInventory::BecomeItem()
{
	StandInLog.Record("AInventory::BecomeItem", this);
	UnlinkFromWorld();
	flags |= MF_NOBLOCKMAP | MF_NOSECTOR;
	ChangeStatNum(PlayerStandInItemStat);
}

// No item changes its owner's speed yet.
double AInventory::GetSpeedFactor()
{
	return Inv != nullptr ? Inv->GetSpeedFactor() : 1.;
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

