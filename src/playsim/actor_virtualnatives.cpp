// The natives behind the script declarations of the actor's overridable
// operations. A script class that does not override one inherits this
// native in its virtual table, so the native must dispatch through the C++
// virtual: a native subclass's own operation then still runs for it.

#include "core/name.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"

namespace
{

AActor *Self(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	return VMReadObjectNotNull<AActor>(params, defaults, numparams, 0, "self");
}

// Touch(Actor toucher)
int AActor_Touch(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = Self(params, defaults, numparams);
	self->Touch(VMReadObjectNotNull<AActor>(params, defaults, numparams, 1, "\"toucher\""));
	return 0;
}

// bool Slam(Actor thing)
int AActor_Slam(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	AActor *self = Self(params, defaults, numparams);
	return ReturnInt(rets, numrets, self->Slam(VMReadObject<AActor>(params, defaults, numparams, 1)));
}

// BeginPlay()
int AActor_BeginPlay(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	Self(params, defaults, numparams)->BeginPlay();
	return 0;
}

// Activate(Actor activator) and Deactivate(Actor activator)
int AActor_Activate(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = Self(params, defaults, numparams);
	self->Activate(VMReadObject<AActor>(params, defaults, numparams, 1));
	return 0;
}

int AActor_Deactivate(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = Self(params, defaults, numparams);
	self->Deactivate(VMReadObject<AActor>(params, defaults, numparams, 1));
	return 0;
}

// int DoSpecialDamage(Actor target, int damage, Name damagetype)
int AActor_DoSpecialDamage(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	AActor *self = Self(params, defaults, numparams);
	AActor *target = VMReadObjectNotNull<AActor>(params, defaults, numparams, 1, "\"target\"");
	const int damage = VMReadInt(params, defaults, numparams, 2);
	const FName type(VMReadInt(params, defaults, numparams, 3));
	return ReturnInt(rets, numrets, self->DoSpecialDamage(target, damage, type));
}

// int TakeSpecialDamage(Actor inflictor, Actor source, int damage, Name damagetype)
int AActor_TakeSpecialDamage(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	AActor *self = Self(params, defaults, numparams);
	AActor *inflictor = VMReadObject<AActor>(params, defaults, numparams, 1);
	AActor *source = VMReadObject<AActor>(params, defaults, numparams, 2);
	const int damage = VMReadInt(params, defaults, numparams, 3);
	FName type(VMReadInt(params, defaults, numparams, 4));
	return ReturnInt(rets, numrets, self->TakeSpecialDamage(inflictor, source, damage, type));
}

#define ACTOR_VIRTUAL_NATIVE(name) \
	VMNativeFunction *AActor_##name##_VMPtr; \
	const AFuncDesc AActor_##name##_Desc = {"AActor", #name, AActor_##name, &AActor_##name##_VMPtr};

ACTOR_VIRTUAL_NATIVE(Touch)
ACTOR_VIRTUAL_NATIVE(Slam)
ACTOR_VIRTUAL_NATIVE(BeginPlay)
ACTOR_VIRTUAL_NATIVE(Activate)
ACTOR_VIRTUAL_NATIVE(Deactivate)
ACTOR_VIRTUAL_NATIVE(DoSpecialDamage)
ACTOR_VIRTUAL_NATIVE(TakeSpecialDamage)

} // namespace

AREG_RECORD(AActor_Touch_Desc);
AREG_RECORD(AActor_Slam_Desc);
AREG_RECORD(AActor_BeginPlay_Desc);
AREG_RECORD(AActor_Activate_Desc);
AREG_RECORD(AActor_Deactivate_Desc);
AREG_RECORD(AActor_DoSpecialDamage_Desc);
AREG_RECORD(AActor_TakeSpecialDamage_Desc);
