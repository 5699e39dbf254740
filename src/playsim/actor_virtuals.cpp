// The operations of the actor that script classes may override.

#include "playsim/actor_virtual.h"

#include "objects/dobjtype.h"
#include "playsim/actor.h"

namespace
{

// Each slot is resolved by name. Every Call method, and the three getters below, first asks for a
// script override of AActor's declaration in the object's class, and falls back to the native code
// only when there is none.
FVirtualSlot TouchSlot = {"Touch"};
FVirtualSlot SlamSlot = {"Slam"};
FVirtualSlot BeginPlaySlot = {"BeginPlay"};
FVirtualSlot ActivateSlot = {"Activate"};
FVirtualSlot DeactivateSlot = {"Deactivate"};
FVirtualSlot DoSpecialDamageSlot = {"DoSpecialDamage"};
FVirtualSlot TakeSpecialDamageSlot = {"TakeSpecialDamage"};
FVirtualSlot GetGibHealthSlot = {"GetGibHealth"};
FVirtualSlot SpecialMissileHitSlot = {"SpecialMissileHit"};
FVirtualSlot GetBloodTypeSlot = {"GetBloodType"};

// Gives the script function in self's class at the slot, or null when the class does not override
// the AActor declaration.
VMFunction *Override(AActor *self, FVirtualSlot &slot)
{
	return FindScriptOverride(self, RUNTIME_CLASS(AActor), slot);
}

} // namespace

void AActor::CallTouch(AActor *toucher)
{
	if (VMFunction *func = Override(this, TouchSlot))
		CallOverride(func, this, static_cast<DObject *>(toucher));
	else
		Touch(toucher);
}

bool AActor::CallSlam(AActor *victim)
{
	if (VMFunction *func = Override(this, SlamSlot))
		return CallOverrideWithResult<int>(func, this, static_cast<DObject *>(victim)) != 0;
	return Slam(victim);
}

void AActor::CallBeginPlay()
{
	if (VMFunction *func = Override(this, BeginPlaySlot))
		CallOverride(func, this);
	else
		BeginPlay();
}

void AActor::CallActivate(AActor *activator)
{
	if (VMFunction *func = Override(this, ActivateSlot))
		CallOverride(func, this, static_cast<DObject *>(activator));
	else
		Activate(activator);
}

void AActor::CallDeactivate(AActor *activator)
{
	if (VMFunction *func = Override(this, DeactivateSlot))
		CallOverride(func, this, static_cast<DObject *>(activator));
	else
		Deactivate(activator);
}

int AActor::CallDoSpecialDamage(AActor *victim, int damage, FName damagetype)
{
	if (VMFunction *func = Override(this, DoSpecialDamageSlot))
		return CallOverrideWithResult<int>(func, this, static_cast<DObject *>(victim), damage, damagetype);
	return DoSpecialDamage(victim, damage, damagetype);
}

int AActor::CallTakeSpecialDamage(AActor *inflictor, AActor *source, int damage, FName &damagetype)
{
	// The script gets damagetype by value, so only the native TakeSpecialDamage can change the
	// caller's damage type through the reference.
	if (VMFunction *func = Override(this, TakeSpecialDamageSlot))
		return CallOverrideWithResult<int>(func, this, static_cast<DObject *>(inflictor),
		    static_cast<DObject *>(source), damage, damagetype);
	return TakeSpecialDamage(inflictor, source, damage, damagetype);
}

int AActor::GetGibHealth()
{
	if (VMFunction *func = Override(this, GetGibHealthSlot))
		return CallOverrideWithResult<int>(func, this);
	// Without an override, the gib threshold is the negated spawn health: for example, 100 gives
	// -100.
	return -SpawnHealth();
}

int AActor::SpecialMissileHit(AActor *victim)
{
	if (VMFunction *func = Override(this, SpecialMissileHitSlot))
		return CallOverrideWithResult<int>(func, this, static_cast<DObject *>(victim));
	// -1 is the result whenever no script override exists.
	return -1;
}

PClassActor *AActor::GetBloodType(int kind)
{
	if (VMFunction *func = Override(this, GetBloodTypeSlot))
		return CallOverrideWithResult<PClassActor *>(func, this, kind);
	// With no script override, there is no blood class.
	return nullptr;
}
