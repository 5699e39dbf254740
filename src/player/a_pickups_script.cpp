// The engine's calls into an item's script: the pickup entry point and the
// item virtuals. Each virtual's slot is looked up once by name in the
// inventory class; an item class without a function there answers the
// default of its call.

#include "player/a_pickups.h"

#include "objects/dobjtype.h"
#include "playsim/actor_virtual.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"

namespace
{

FVirtualSlot UseSlot = {"Use"};
FVirtualSlot DepleteOrDestroySlot = {"DepleteOrDestroy"};
FVirtualSlot GetBlendSlot = {"GetBlend"};
FVirtualSlot GetSpeedFactorSlot = {"GetSpeedFactor"};
FVirtualSlot GetNoTeleportFreezeSlot = {"GetNoTeleportFreeze"};

// The static pickup function; looked up again while it is missing, so
// that a class system started later still finds it. The class system's
// shutdown clears it.
VMFunction *TryPickupFunction = nullptr;

VMFunction *ScriptOf(AInventory *item, FVirtualSlot &slot)
{
	return FindScriptOverride(item, RUNTIME_CLASS(AInventory), slot);
}

} // namespace

bool AInventory::CallTryPickup(AActor *toucher, AActor **toucher_return)
{
	if (TryPickupFunction == nullptr)
		PClass::FindFunction(&TryPickupFunction, NAME_Inventory, FName("CallTryPickup"));
	if (TryPickupFunction == nullptr)
		return false;
	VMValue params[] = {VMValue(static_cast<DObject *>(this)), VMValue(static_cast<DObject *>(toucher))};
	int taken = 0;
	AActor *receiver = nullptr;
	VMReturn rets[2];
	rets[0].IntAt(&taken);
	rets[1].PointerAt(reinterpret_cast<void **>(&receiver));
	GlobalVMStack.Call(TryPickupFunction, params, 2, rets, 2);
	if (toucher_return != nullptr)
		*toucher_return = receiver;
	return taken != 0;
}

bool AInventory::CallUse(bool pickup)
{
	VMFunction *func = ScriptOf(this, UseSlot);
	return func != nullptr && CallOverrideWithResult<int>(func, this, int(pickup)) != 0;
}

void AInventory::DepleteOrDestroy()
{
	if (VMFunction *func = ScriptOf(this, DepleteOrDestroySlot))
		CallOverride(func, this);
}

PalEntry AInventory::CallGetBlend()
{
	VMFunction *func = ScriptOf(this, GetBlendSlot);
	if (func == nullptr)
		return PalEntry{};
	// A script colour is the number 0xAARRGGBB.
	const auto color = uint32_t(CallOverrideWithResult<int>(func, this));
	return PalEntry{uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16), uint8_t(color >> 24)};
}

double AInventory::GetSpeedFactor()
{
	double factor = 1.;
	// The read rule ends the walk at a destroyed item and cuts its link.
	for (AInventory *item = this; item != nullptr; item = item->Inv)
	{
		VMFunction *func = ScriptOf(item, GetSpeedFactorSlot);
		if (func == nullptr)
			continue;
		VMValue params[] = {VMValue(static_cast<DObject *>(item))};
		double result = 1.;
		VMReturn ret;
		ret.FloatAt(&result);
		GlobalVMStack.Call(func, params, 1, &ret, 1);
		factor *= result;
	}
	return factor;
}

bool AInventory::GetNoTeleportFreeze()
{
	for (AInventory *item = this; item != nullptr; item = item->Inv)
	{
		VMFunction *func = ScriptOf(item, GetNoTeleportFreezeSlot);
		if (func != nullptr && CallOverrideWithResult<int>(func, item) != 0)
			return true;
	}
	return false;
}
