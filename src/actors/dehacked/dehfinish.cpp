// After the last patch: replacement classes for the patched pickups, weapon
// usage of patched states, and the ammo use of patched weapons.

#include <cstring>

#include "actors/d_dehacked.h"
#include "actors/dehacked/dehsections.h"
#include "actors/dehacked/dehsupp.h"
#include "actors/info.h"
#include "actors/statedefinitions.h"
#include "console/c_console.h"
#include "core/i_error.h"
#include "player/a_weapons.h"
#include "playsim/actor.h"
#include "scripting/vm/thingdef.h"

namespace
{

// The attacks of the executable's weapons and the ammo each shot took;
// -1 takes the patched BFG cell count.
struct FWeaponAmmoUse
{
	const char *Action;
	int AmmoUse;
};

const FWeaponAmmoUse WeaponAmmoUseTable[] = {
	{"A_Punch", 0},
	{"A_FirePistol", 1},
	{"A_FireShotgun", 1},
	{"A_FireShotgun2", 2},
	{"A_FireCGun", 1},
	{"A_FireMissile", 1},
	{"A_Saw", 0},
	{"A_FirePlasma", 1},
	{"A_FireBFG", -1},
	{"A_FireOldBFG", 1},
	{"A_FireRailgun", 1},
};

// Numbers count attempts: a name that a class already has is skipped.
PClassActor *NewPickupClass(PClassActor *pickup, int &number)
{
	for (;;)
	{
		FString name;
		name.Format("DehackedPickup%d", number++);
		if (PClass::FindClass(name.GetChars()) != nullptr)
			continue;
		if (PClass *cls = pickup->CreateDerivedClass(FName(name.GetChars()), pickup->Size))
			return static_cast<PClassActor *>(cls);
	}
}

void ReplacePickup(PClassActor *touched, PClassActor *pickup, int &number)
{
	PClassActor *subclass = NewPickupClass(pickup, number);
	// The actor part of the defaults; the object header and the item's own
	// fields stay the new class's.
	*GetDefaultByType(subclass) = *GetDefaultByType(touched);

	FStateDefinitions statedef;
	statedef.MakeStateDefines(touched);
	PClassActor *inventory = static_cast<PClassActor *>(RUNTIME_CLASS(AInventory));
	if (!touched->InheritsFrom(inventory))
		statedef.AddStateDefines(inventory->LabelList);
	statedef.InstallStates(subclass, GetDefaultByType(subclass));

	PClassActor *oldReplacement = touched->Replacement;
	touched->Replacement = subclass;
	subclass->Replacee = touched;
	if (oldReplacement != nullptr)
		subclass->Replacement = oldReplacement;
	DPrintf(3, "%s replaces %s\n", subclass->TypeIdent.GetChars(), touched->TypeIdent.GetChars());
}

// The ammo a shot of the weapon takes, from the first known attack on its
// Fire chain.
int FireChainAmmoUse(PClassActor *weapon)
{
	VMFunction *attacks[std::size(WeaponAmmoUseTable)];
	for (size_t i = 0; i < std::size(WeaponAmmoUseTable); i++)
		attacks[i] = FindVMFunction(RUNTIME_CLASS(AWeapon), WeaponAmmoUseTable[i].Action);

	FName fire("Fire");
	TArray<FState *> visited;
	for (FState *state = weapon->FindState(1, &fire, false); state != nullptr; state = state->NextState)
	{
		if (visited.Find(state) != visited.Size())
			break;
		visited.Push(state);
		for (size_t i = 0; i < std::size(WeaponAmmoUseTable); i++)
		{
			if (state->Action != nullptr && state->Action == attacks[i])
				return WeaponAmmoUseTable[i].AmmoUse == -1 ? deh.BFGCells : WeaponAmmoUseTable[i].AmmoUse;
		}
	}
	return 0;
}

void FinishWeapon(PClassActor *cls)
{
	auto *weapon = reinterpret_cast<AWeapon *>(cls->DefaultInstance);
	if (weapon->flags6 & DehAmmoUseMarker)
	{
		weapon->flags6 &= ~DehAmmoUseMarker;
		return;
	}
	weapon->WeaponFlags |= WIF_DEHAMMO;
	weapon->AmmoUse1 = FireChainAmmoUse(cls);
}

} // namespace

void FinishDehPatch()
{
	int number = 0;
	for (unsigned i = 0; i < TouchedActors.Size(); i++)
	{
		PClassActor *touched = TouchedActors[i];
		if (!(GetDefaultByType(touched)->flags & MF_SPECIAL))
			continue;
		auto *pickup = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass("DehackedPickup")));
		if (pickup == nullptr)
			I_Error("Class DehackedPickup not found; patched pickups need it\n");
		ReplacePickup(touched, pickup, number);
	}

	if (changedStates)
	{
		for (const StateMapper &row : StateMap)
		{
			for (int i = 0; i < row.Count && row.FirstState != nullptr; i++)
				row.FirstState[i].UseFlags |= SUF_WEAPON;
		}
	}
	StateMap.Clear();
	TouchedActors.Clear();
	changedStates = false;

	for (PClassActor *cls : WeaponNames)
	{
		if (cls != nullptr)
			FinishWeapon(cls);
	}
	WeaponNames.Clear();
}
