// What scripts reach of an item: its fields under their script names and
// the natives of the inventory class.

#include "actors/actions/actionargs.h"
#include "player/a_pickups.h"
#include "scripting/vm/vm.h"

namespace
{

// The item a native runs on always arrives as the first parameter, params[0].
AInventory *ItemSelf(VMValue *params)
{
	return static_cast<AInventory *>(static_cast<DObject *>(params[0].a));
}

} // namespace

int AInventory_CanPickup(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Parameter 1 follows the item; a null toucher makes CanPickup answer false.
	auto *toucher = static_cast<AActor *>(static_cast<DObject *>(VMReadPointer(params, defaults, numparams, 1)));
	// The boolean goes back to the script as an int, 1 or 0.
	return ReturnInt(rets, numrets, ItemSelf(params)->CanPickup(toucher));
}

int AInventory_DoRespawn(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	// DoRespawn answers true in every case, so the script always gets 1.
	return ReturnInt(rets, numrets, ItemSelf(params)->DoRespawn());
}

// Static: no item; the local-view flag and the text.
int AInventory_PrintPickupMessage(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Static, so index 0 is the flag and not an item; any non-zero value counts as true.
	const bool localview = VMReadInt(params, defaults, numparams, 0) != 0;
	// An empty text prints nothing and leaves the once-per-tic memory untouched.
	AInventory::PrintPickupMessage(localview, VMReadString(params, defaults, numparams, 1).GetChars());
	return 0;
}

int AInventory_BecomePickup(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	// The item first leaves its owner's chain, then is relinked as a dropped pickup.
	ItemSelf(params)->BecomePickup();
	return 0;
}

int AInventory_BecomeItem(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	ItemSelf(params)->BecomeItem();
	return 0;
}

// Each line binds one native above to its script declaration by class and name.
REGISTER_ACTION_NATIVE(AInventory, CanPickup);
REGISTER_ACTION_NATIVE(AInventory, DoRespawn);
REGISTER_ACTION_NATIVE(AInventory, PrintPickupMessage);
REGISTER_ACTION_NATIVE(AInventory, BecomePickup);
REGISTER_ACTION_NATIVE(AInventory, BecomeItem);

// Exposes a member to scripts; a mask of 0 exposes the whole field.
DEFINE_FIELD_RECORD(AInventory, AInventory, Owner, Owner, 0);
DEFINE_FIELD_RECORD(AInventory, AInventory, Amount, Amount, 0);
DEFINE_FIELD_RECORD(AInventory, AInventory, MaxAmount, MaxAmount, 0);
DEFINE_FIELD_RECORD(AInventory, AInventory, InterHubAmount, InterHubAmount, 0);
DEFINE_FIELD_RECORD(AInventory, AInventory, RespawnTics, RespawnTics, 0);
DEFINE_FIELD_RECORD(AInventory, AInventory, Icon, Icon, 0);
DEFINE_FIELD_RECORD(AInventory, AInventory, DropTime, DropTime, 0);
DEFINE_FIELD_RECORD(AInventory, AInventory, SpawnPointClass, SpawnPointClass, 0);
DEFINE_FIELD_RECORD(AInventory, AInventory, PickupFlash, PickupFlash, 0);
DEFINE_FIELD_RECORD(AInventory, AInventory, PickupSound, PickupSound, 0);
// These records expose single bits of ItemFlags as script booleans, each selected by its mask.
DEFINE_FIELD_RECORD(AInventory, AInventory, bPickupGood, ItemFlags, IF_PICKUPGOOD);
DEFINE_FIELD_RECORD(AInventory, AInventory, bCreateCopyMoved, ItemFlags, IF_CREATECOPYMOVED);
DEFINE_FIELD_RECORD(AInventory, AInventory, bInitEffectFailed, ItemFlags, IF_INITEFFECTFAILED);
