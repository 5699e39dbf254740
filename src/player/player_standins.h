#pragma once
// Until weapons fire and aim, their least versions record
// their calls in StandInLog and answer what PlayerStandIn holds.

#include "core/vectors.h"

class AActor;
class AWeapon;

struct FPlayerStandIn
{
	AActor *SlopeTarget = nullptr; // what P_BulletSlope's aim finds
	DAngle SlopePitch;
	bool AmmoDepleted = true;      // AWeapon::DepleteAmmo
	bool HasAmmo = true;           // AWeapon::CheckAmmo
	// Weapons whose CheckAmmo fails whatever HasAmmo says.
	AWeapon *OutOfAmmo[4] = {};
};
extern FPlayerStandIn PlayerStandIn;
