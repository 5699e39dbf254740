// What scripts reach of raising, firing and lowering weapons.

#include "actors/actions/actionargs.h"
#include "actors/actionparams.h"
#include "actors/info.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"

namespace
{

player_t *WeaponNativePlayer(VMValue *params)
{
	// For PlayerInfo methods, the first parameter is the PlayerInfo itself.
	return static_cast<player_t *>(params[0].a);
}

} // namespace

// action A_WeaponReady(int flags)
int AStateProvider_A_WeaponReady(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FActionArgs args = ACTION_ARGS;
	// The flags pass through unchanged, and every grant lands on the self actor's player.
	A_WeaponReady(ActionSelf(params), args.Int(0));
	return 0;
}

// action A_ReFire(statelabel flash): no label refires the weapon's own
// attack state.
int AStateProvider_A_ReFire(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// When no label is given, the state is null, and P_FireWeapon or P_FireWeaponAlt picks the
	// weapon's own attack state.
	A_ReFire(ActionSelf(params), ActionReadState(params, defaults, numparams, ActionArg(0)));
	return 0;
}

// PlayerInfo.DropWeapon(), BringUpWeapon()
int _PlayerInfo_DropWeapon(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	P_DropWeapon(WeaponNativePlayer(params));
	return 0;
}

int _PlayerInfo_BringUpWeapon(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	P_BringUpWeapon(WeaponNativePlayer(params));
	return 0;
}

// PlayerInfo.SetSafeFlash(Weapon weapon, State flashstate, int index)
int _PlayerInfo_SetSafeFlash(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// The weapon must not be null. A null player is allowed, in which case P_SetSafeFlash sets no
	// layer.
	auto *weapon = VMReadObjectNotNull<AWeapon>(params, defaults, numparams, 1, "weapon");
	auto *flash = static_cast<FState *>(VMReadPointer(params, defaults, numparams, 2));
	P_SetSafeFlash(weapon, WeaponNativePlayer(params), flash, VMReadInt(params, defaults, numparams, 3));
	return 0;
}

// Actor.BulletSlope(FTranslatedLineTarget pLineTarget, int aimflags)
int AActor_BulletSlope(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *self = VMReadObjectNotNull<AActor>(params, defaults, numparams, 0, "self");
	auto *target = static_cast<FTranslatedLineTarget *>(VMReadPointer(params, defaults, numparams, 1));
	// The pitch is returned to scripts in degrees.
	const DAngle pitch = P_BulletSlope(self, target, VMReadInt(params, defaults, numparams, 2));
	if (numrets > 0)
		rets[0].SetFloat(pitch.Degrees);
	return numrets > 0 ? 1 : 0;
}

// These registrations bind the weapon natives to their script names.
REGISTER_ACTION_NATIVE(AStateProvider, A_WeaponReady);
REGISTER_ACTION_NATIVE(AStateProvider, A_ReFire);
REGISTER_ACTION_NATIVE(_PlayerInfo, DropWeapon);
REGISTER_ACTION_NATIVE(_PlayerInfo, BringUpWeapon);
REGISTER_ACTION_NATIVE(_PlayerInfo, SetSafeFlash);
REGISTER_ACTION_NATIVE(AActor, BulletSlope);
