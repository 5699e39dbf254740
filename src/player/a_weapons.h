#pragma once
// Weapons: the items a player fires. The native side holds a weapon's data,
// decides and spends its ammunition, and hands the weapon layer code the
// states its script class gives; the rest of a weapon lives in scripts
// derived from the archive's Weapon class.

#include "player/a_pickups.h"

struct FState;

// Bits of AWeapon::WeaponFlags. The flag table sets them by name; bDehAmmo
// has no flag name and is script-visible as a boolean.
enum EWeaponFlags : uint32_t
{
	WIF_NOAUTOFIRE = 0x1,          // holding the attack button does not fire again
	WIF_READYSNDHALF = 0x2,        // the ready sound plays half of the time
	WIF_DONTBOB = 0x4,
	WIF_AXEBLOOD = 0x8,            // hits leave the axe's blood splatter
	WIF_NOALERT = 0x10,            // firing does not wake monsters
	WIF_AMMO_OPTIONAL = 0x20,      // primary fire works without ammunition
	WIF_ALT_AMMO_OPTIONAL = 0x40,  // alternate fire works without ammunition
	WIF_PRIMARY_USES_BOTH = 0x80,  // primary fire needs and spends both ammunition types
	WIF_ALT_USES_BOTH = 0x100,     // alternate fire needs and spends both ammunition types
	WIF_WIMPY_WEAPON = 0x200,      // any better weapon picked up replaces it in hand
	WIF_POWERED_UP = 0x400,        // the powered form of a sister weapon
	WIF_AMMO_CHECKBOTH = 0x800,    // either ammunition type being enough will do
	WIF_NO_AUTO_SWITCH = 0x1000,
	WIF_STAFF2_KICKBACK = 0x2000,
	WIF_NOAUTOAIM = 0x4000,        // the weapon's shots are never autoaimed
	WIF_MELEEWEAPON = 0x8000,
	WIF_DEHAMMO = 0x10000,         // bDehAmmo: an explicit count given to the ammunition checks replaces AmmoUse1
	WIF_NODEATHDESELECT = 0x20000, // stays up when the owner dies
	WIF_NODEATHINPUT = 0x40000,    // no weapon pass while the owner is dead
	WIF_CHEATNOTWEAPON = 0x8000000,
	WIF_BFG = 0x10000000,
	WIF_EXPLOSIVE = 0x40000000,
};

// Fire modes of the ammunition check; any other value counts as primary.
enum EFireMode
{
	FIRE_PRIMARY = 0,
	FIRE_ALT = 1,
	FIRE_EITHER = 2,
};

class AWeapon : public AStateProvider
{
	DECLARE_CLASS(AWeapon, AStateProvider)
	HAS_OBJECT_POINTERS
public:
	void Serialize(FSerializer &arc) override;
	// A class with any of the four states every weapon needs must have all
	// of them; one with none is a base that only sets properties.
	void Finalize(FStateDefinitions &statedef) override;
	void MarkPrecacheSounds() const override;

	// No initialisers: the weapon is constructed over its class's defaults.
	uint32_t WeaponFlags;
	PClassActor *AmmoType1, *AmmoType2;
	int AmmoGive1, AmmoGive2;     // given with the weapon
	int MinAmmo1, MinAmmo2;
	int AmmoUse1, AmmoUse2;       // spent per primary and per alternate shot
	int Kickback;                 // how far what the weapon damages is pushed
	float YAdjust;                // raises or lowers the weapon layers
	FSoundID UpSound, ReadySound;
	PClassActor *SisterWeaponType; // the other (powered or plain) form
	PClassActor *ProjectileType, *AltProjectileType; // for the aim of computer players
	int SelectionOrder;           // lower is preferred when a weapon is chosen for the player
	int MinSelAmmo1, MinSelAmmo2; // ammunition needed before it is chosen for the player
	double MoveCombatDist;        // how close computer players fight with it
	int ReloadCounter;            // shots since the last reload, for the reload checks
	int BobStyle;                 // 0 normal to 5 inverse smooth
	float BobSpeed, BobRangeX, BobRangeY;
	int SlotNumber;               // the default slot 0 to 9; any other value none
	int SlotPriority;             // place inside the default slot, 16 fraction bits
	// The owner's ammunition items of the two types, or null.
	TGCPtr<AInventory> Ammo1, Ammo2;
	TGCPtr<AWeapon> SisterWeapon; // the other form, when the owner holds it
	float FOVScale;               // the field of view while ready, times the player's; 0 none
	int Crosshair;                // the crosshair the weapon shows; 0 leaves the player's choice
	bool GivenAsMorphWeapon;      // given for a morph form, taken back when it ends
	bool bAltFire;                // the last attack started was the alternate one

	// Whether the owner has the ammunition for the fire mode (ammocount -1:
	// the mode's own use); without it, autoswitch picks another weapon.
	bool CheckAmmo(int fireMode, bool autoswitch, bool requireammo = false, int ammocount = -1);
	// Spends the ammunition of one attack, checking first that there is
	// enough; amounts never go below 0.
	bool DepleteAmmo(bool altFire, bool checkFirst = true, int ammocount = -1);
	// Whether the owner may fire without spending ammunition.
	bool InfiniteAmmo();

	// The states of the weapon's script class: raising, lowering, ready and
	// the two attacks (hold: the button is being held); null without them.
	FState *GetUpState();
	FState *GetDownState();
	FState *GetReadyState();
	FState *GetAtkState(bool hold);
	FState *GetAltAtkState(bool hold);
	// The class's state for an extra button ("Zoom", "Reload", "User1" ...).
	FState *GetStateForButtonName(FName button);

	// Makes the weapon the owner's ready one again after a morph ends,
	// rising from the bottom.
	void PostMorphWeapon();

private:
	AWeapon *Defaults() const;
	void SerializeSisterWeapon(FSerializer &arc);
	void SwitchAwayFromEmpty();
};

// The pending weapon that means "no weapon change": the weapon class's
// descriptor seen as a weapon. It is no object of the object table, and the
// descriptors are made anew at every restart, so it is taken at each use.
#define WP_NOCHANGE (reinterpret_cast<AWeapon *>(RUNTIME_CLASS(AWeapon)))
