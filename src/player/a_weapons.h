#pragma once
// Weapons.

#include "player/a_pickups.h"

// Bits of AWeapon::WeaponFlags.
enum : uint32_t
{
	WIF_AXEBLOOD = 0x8,       // hits leave the axe's blood splatter
	WIF_AMMO_OPTIONAL = 0x20, // fires without ammunition
	WIF_WIMPY_WEAPON = 0x200, // any better weapon picked up replaces it in hand
	WIF_POWERED_UP = 0x400,   // the powered form of a sister weapon
	WIF_NOAUTOAIM = 0x4000,   // the weapon's shots are never autoaimed
};

class AWeapon : public AStateProvider
{
	DECLARE_CLASS(AWeapon, AStateProvider)
	HAS_OBJECT_POINTERS
public:
	// The ammunition items the weapon uses from its owner's inventory.
	TGCPtr<AInventory> Ammo1, Ammo2;
	uint32_t WeaponFlags;
	// What the class properties set, with the widths of the real weapon.
	PClassActor *AmmoType1, *AmmoType2;
	PClassActor *SisterWeaponType;
	TGCPtr<AWeapon> SisterWeapon; // the powered or plain form the owner also holds
	bool GivenAsMorphWeapon;      // given for a morph form, taken back when it ends
	int AmmoGive1, AmmoGive2;
	int AmmoUse1, AmmoUse2;
	int Kickback;
	int SelectionOrder;
	int MinAmmo1, MinAmmo2;       // the least ammo a shot needs
	int MinSelAmmo1, MinSelAmmo2;
	int SlotNumber;
	int SlotPriority;            // fixed point, 16 fraction bits
	int BobStyle;                // 0 normal to 5 inverse smooth
	float YAdjust;
	float BobSpeed, BobRangeX, BobRangeY;
	FSoundID UpSound, ReadySound;
	bool bAltFire;               // the last attack started was the alternate one
	int ReloadCounter;           // shots since the last reload, for the reload checks
	float FOVScale;              // the field of view while ready, times the player's; 0 none
	int Crosshair;               // the crosshair the weapon shows; 0 leaves the player's choice

	enum
	{
		PrimaryFire,
		AltFire,
		EitherFire
	};

	// Spends the ammunition of one attack (ammouse -1: the weapon's own use);
	// false when there is not enough.
	bool DepleteAmmo(bool altFire, bool checkEnough = true, int ammouse = -1);
	// Whether the owner has the ammunition for the fire mode (ammocount -1:
	// the mode's own use); without it, autoSwitch picks another weapon.
	bool CheckAmmo(int fireMode, bool autoSwitch, bool requireAmmo = false, int ammocount = -1);
};

// The pending weapon that means "no weapon change": the weapon class's
// descriptor seen as a weapon. It is no object of the object table, and the
// descriptors are made anew at every restart, so it is taken at each use.
#define WP_NOCHANGE (reinterpret_cast<AWeapon *>(RUNTIME_CLASS(AWeapon)))
