// What scripts reach of a weapon: its fields under their script names and
// the ammunition natives of the weapon class.

#include "actors/actions/actionargs.h"
#include "player/a_weapons.h"
#include "scripting/vm/vm.h"

namespace
{

// Slot 0 of each native call holds the weapon the call is made on, as an object pointer.
AWeapon *WeaponSelf(VMValue *params)
{
	return static_cast<AWeapon *>(static_cast<DObject *>(params[0].a));
}

} // namespace

// Fire mode, automatic switch, ammunition required, ammunition count.
int AWeapon_CheckAmmo(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Parameters 1 to 4 follow the order in the comment above. VMReadInt is given numparams and
	// the defaults list, which cover the arguments a call did not pass.
	const int mode = VMReadInt(params, defaults, numparams, 1);
	// Script booleans arrive as integers; any nonzero value counts as true.
	const bool autoswitch = VMReadInt(params, defaults, numparams, 2) != 0;
	const bool requireammo = VMReadInt(params, defaults, numparams, 3) != 0;
	// A negative count leaves the use at AmmoUse1. Only a weapon with WIF_DEHAMMO set replaces it
	// with a count of 0 or more, so 3 on a plain weapon changes nothing.
	const int ammocount = VMReadInt(params, defaults, numparams, 4);
	// The boolean result goes back to the script as an integer through ReturnInt.
	return ReturnInt(rets, numrets, WeaponSelf(params)->CheckAmmo(mode, autoswitch, requireammo, ammocount));
}

// Alternate, check first, ammunition count.
int AWeapon_DepleteAmmo(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const bool alternate = VMReadInt(params, defaults, numparams, 1) != 0;
	const bool checkfirst = VMReadInt(params, defaults, numparams, 2) != 0;
	const int ammocount = VMReadInt(params, defaults, numparams, 3);
	// If checkfirst is false, ammunition is spent without the check first; the spender clamps each
	// amount at 0, so 2 rounds less a use of 5 leaves 0.
	return ReturnInt(rets, numrets, WeaponSelf(params)->DepleteAmmo(alternate, checkfirst, ammocount));
}

// Registers both natives under the weapon class, so the script class's native CheckAmmo and
// DepleteAmmo bind to them.
REGISTER_ACTION_NATIVE(AWeapon, CheckAmmo);
REGISTER_ACTION_NATIVE(AWeapon, DepleteAmmo);

// Each record exposes a native field under its script name; the final 0 means the whole field
// rather than one bit of it.
DEFINE_FIELD_RECORD(AWeapon, AWeapon, WeaponFlags, WeaponFlags, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, AmmoType1, AmmoType1, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, AmmoType2, AmmoType2, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, AmmoGive1, AmmoGive1, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, AmmoGive2, AmmoGive2, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, MinAmmo1, MinAmmo1, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, MinAmmo2, MinAmmo2, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, AmmoUse1, AmmoUse1, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, AmmoUse2, AmmoUse2, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, Kickback, Kickback, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, YAdjust, YAdjust, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, UpSound, UpSound, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, ReadySound, ReadySound, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, SisterWeaponType, SisterWeaponType, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, ProjectileType, ProjectileType, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, AltProjectileType, AltProjectileType, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, SelectionOrder, SelectionOrder, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, MinSelAmmo1, MinSelAmmo1, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, MinSelAmmo2, MinSelAmmo2, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, MoveCombatDist, MoveCombatDist, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, ReloadCounter, ReloadCounter, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, BobStyle, BobStyle, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, BobSpeed, BobSpeed, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, BobRangeX, BobRangeX, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, BobRangeY, BobRangeY, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, Ammo1, Ammo1, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, Ammo2, Ammo2, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, SisterWeapon, SisterWeapon, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, FOVScale, FOVScale, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, Crosshair, Crosshair, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, GivenAsMorphWeapon, GivenAsMorphWeapon, 0);
DEFINE_FIELD_RECORD(AWeapon, AWeapon, bAltFire, bAltFire, 0);
// bDehAmmo has no storage of its own: the record maps it to the WIF_DEHAMMO bit of WeaponFlags, so
// scripts read and set only that bit.
DEFINE_FIELD_RECORD(AWeapon, AWeapon, bDehAmmo, WeaponFlags, WIF_DEHAMMO);
