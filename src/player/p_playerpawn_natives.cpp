// What scripts reach of a player's pawn: its fields under their own names
// and its air, health and weapon-switch natives.

#include "actors/actions/actionargs.h"
#include "actors/info.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "scripting/vm/vm.h"

namespace
{

// Exposes the player pawn to scripts. Three natives take self from the first parameter, read the
// remaining arguments with VMReadInt or VMReadPointer, call the pawn's own method and return its
// result. The field records publish the pawn's properties to scripts under their C++ names.
// Booleans cross the VM as integers in both directions, with nonzero meaning true.
APlayerPawn *PlayerPawnSelf(VMValue *params)
{
	return static_cast<APlayerPawn *>(static_cast<DObject *>(params[0].a));
}

} // namespace

int APlayerPawn_ResetAirSupply(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	// Returns whether the player was drowning before the reset.
	const bool result = PlayerPawnSelf(params)->ResetAirSupply(VMReadInt(params, defaults, numparams, 1) != 0);
	return ReturnInt(rets, numrets, result);
}

int APlayerPawn_GetMaxHealth(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	return ReturnInt(rets, numrets,
	    PlayerPawnSelf(params)->GetMaxHealth(VMReadInt(params, defaults, numparams, 1) != 0));
}

int APlayerPawn_CheckWeaponSwitch(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// The ammunition class is passed on without a null check.
	auto *ammotype = static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, 1));
	PlayerPawnSelf(params)->CheckWeaponSwitch(ammotype);
	return 0;
}

REGISTER_ACTION_NATIVE(APlayerPawn, ResetAirSupply);
REGISTER_ACTION_NATIVE(APlayerPawn, GetMaxHealth);
REGISTER_ACTION_NATIVE(APlayerPawn, CheckWeaponSwitch);

// Each listed member becomes a script field of the same name with flag value 0.
#define PLAYERPAWN_FIELD(name) DEFINE_FIELD_RECORD(APlayerPawn, APlayerPawn, name, name, 0)
PLAYERPAWN_FIELD(crouchsprite);
PLAYERPAWN_FIELD(MaxHealth);
PLAYERPAWN_FIELD(BonusHealth);
PLAYERPAWN_FIELD(MugShotMaxHealth);
PLAYERPAWN_FIELD(RunHealth);
PLAYERPAWN_FIELD(FullHeight);
PLAYERPAWN_FIELD(InvFirst);
PLAYERPAWN_FIELD(InvSel);
PLAYERPAWN_FIELD(JumpZ);
PLAYERPAWN_FIELD(GruntSpeed);
PLAYERPAWN_FIELD(FallingScreamMinSpeed);
PLAYERPAWN_FIELD(FallingScreamMaxSpeed);
PLAYERPAWN_FIELD(ViewHeight);
PLAYERPAWN_FIELD(ForwardMove1);
PLAYERPAWN_FIELD(ForwardMove2);
PLAYERPAWN_FIELD(SideMove1);
PLAYERPAWN_FIELD(SideMove2);
PLAYERPAWN_FIELD(ScoreIcon);
PLAYERPAWN_FIELD(SpawnMask);
PLAYERPAWN_FIELD(MorphWeapon);
PLAYERPAWN_FIELD(AttackZOffset);
PLAYERPAWN_FIELD(UseRange);
PLAYERPAWN_FIELD(AirCapacity);
PLAYERPAWN_FIELD(FlechetteType);
PLAYERPAWN_FIELD(DamageFade);
PLAYERPAWN_FIELD(ViewBob);
PLAYERPAWN_FIELD(SoundClass);
PLAYERPAWN_FIELD(Face);
PLAYERPAWN_FIELD(Portrait);
PLAYERPAWN_FIELD(Slot);
PLAYERPAWN_FIELD(OrsekArmor);
PLAYERPAWN_FIELD(ColorRangeStart);
PLAYERPAWN_FIELD(ColorRangeEnd);
#undef PLAYERPAWN_FIELD
