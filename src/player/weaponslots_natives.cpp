// What scripts reach of a player's weapon slots (script struct
// WeaponSlots); the slot set is the receiver in cell 0.

#include "actors/info.h"
#include "player/weaponslots.h"
#include "scripting/vm/vm.h"

namespace
{

// LocateWeapon(class): found, then the slot and index (0 and 0 when not).
int WeaponSlots_LocateWeapon(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	auto *slots = static_cast<FWeaponSlots *>(params[0].a);
	auto *type = static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, 1));
	int slot = 0, index = 0;
	const bool found = type != nullptr && slots->LocateWeapon(type, &slot, &index);
	if (numrets > 0)
		rets[0].SetInt(found);
	if (numrets > 1)
		rets[1].SetInt(slot);
	if (numrets > 2)
		rets[2].SetInt(index);
	return numrets < 3 ? numrets : 3;
}

VMNativeFunction *WeaponSlots_LocateWeapon_VMPtr;
const AFuncDesc WeaponSlots_LocateWeapon_Desc = {"FWeaponSlots", "LocateWeapon", WeaponSlots_LocateWeapon,
    &WeaponSlots_LocateWeapon_VMPtr};

} // namespace

AREG_RECORD(WeaponSlots_LocateWeapon_Desc);
