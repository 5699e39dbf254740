#pragma once
// Until weapons fire, aim and pick up for real, their least versions record
// their calls in StandInLog and answer what PlayerStandIn holds.

#include "core/vectors.h"

class AActor;
class AWeapon;

struct FPlayerStandIn
{
	AActor *SlopeTarget = nullptr; // what P_BulletSlope's aim finds
	DAngle SlopePitch;
	bool AmmoDepleted = true;      // AWeapon::DepleteAmmo
	bool PickedUp = true;          // AInventory::CallTryPickup
	bool Used = true;              // AInventory::CallUse
	bool DestroyOnUse = false;     // the use destroys the item
	// A weapon that picking up an item makes the toucher's player switch to.
	AWeapon *PickupSwitchesTo = nullptr;
	// AInventory::DepleteOrDestroy: a depleted item stays in its owner's
	// chain at 0, or is destroyed.
	bool KeepDepleted = true;
	bool HasAmmo = true;           // AWeapon::CheckAmmo
	// Weapons whose CheckAmmo fails whatever HasAmmo says.
	AWeapon *OutOfAmmo[4] = {};
	bool KeysFit = true;           // P_CheckKeys
};
extern FPlayerStandIn PlayerStandIn;
