// The weapon's states as its script class gives them. Each virtual's slot is
// looked up once by name in the weapon class; a weapon class without a
// function there has no such state.

#include "player/a_weapons.h"

#include "playsim/actor_virtual.h"

namespace
{

FVirtualSlot WeaponUpStateSlot = {"GetUpState"};
FVirtualSlot WeaponDownStateSlot = {"GetDownState"};
FVirtualSlot WeaponReadyStateSlot = {"GetReadyState"};
FVirtualSlot WeaponAtkStateSlot = {"GetAtkState"};
FVirtualSlot WeaponAltAtkStateSlot = {"GetAltAtkState"};

template<class... Args>
FState *WeaponScriptState(AWeapon *weapon, FVirtualSlot &slot, Args... args)
{
	VMFunction *func = FindScriptOverride(weapon, RUNTIME_CLASS(AWeapon), slot);
	return func != nullptr ? CallOverrideWithResult<FState *>(func, weapon, args...) : nullptr;
}

} // namespace

FState *AWeapon::GetUpState()
{
	return WeaponScriptState(this, WeaponUpStateSlot);
}

FState *AWeapon::GetDownState()
{
	return WeaponScriptState(this, WeaponDownStateSlot);
}

FState *AWeapon::GetReadyState()
{
	return WeaponScriptState(this, WeaponReadyStateSlot);
}

FState *AWeapon::GetAtkState(bool hold)
{
	return WeaponScriptState(this, WeaponAtkStateSlot, int(hold));
}

FState *AWeapon::GetAltAtkState(bool hold)
{
	return WeaponScriptState(this, WeaponAltAtkStateSlot, int(hold));
}
