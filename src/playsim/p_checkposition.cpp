// The script struct FCheckPosition is constructed and destroyed in place by
// these natives, so that it holds whatever the engine's structure holds.

#include <new>

#include "playsim/p_checkposition.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"

namespace
{

// Placement-new builds the record in the storage that params[0].a points to, so the default
// initializers run (floorterrain -1, pointers null, flags false) and LastRipped's map is
// constructed; the native returns no values.
int CheckPosition_Constructor(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	::new (params[0].a) FCheckPosition;
	return 0;
}

int CheckPosition_Destructor(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	// Runs the destructor in place, which releases what LastRipped holds without freeing the
	// record's storage; it pairs with the constructor above on the same memory.
	static_cast<FCheckPosition *>(params[0].a)->~FCheckPosition();
	return 0;
}

int CheckPosition_ClearLastRipped(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	// Empties the victim map so that a ripper reusing this record can hurt the same actors again.
	static_cast<FCheckPosition *>(params[0].a)->ClearLastRipped();
	return 0;
}

VMNativeFunction *CheckPosition_Constructor_VMPtr;
VMNativeFunction *CheckPosition_Destructor_VMPtr;
// Both special members are bound under the class name "_FCheckPosition", each descriptor carrying
// the address of its VMPtr variable.
const AFuncDesc CheckPosition_Constructor_Desc = {"_FCheckPosition", "_Constructor", CheckPosition_Constructor,
    &CheckPosition_Constructor_VMPtr};
const AFuncDesc CheckPosition_Destructor_Desc = {"_FCheckPosition", "_Destructor", CheckPosition_Destructor,
    &CheckPosition_Destructor_VMPtr};
VMNativeFunction *CheckPosition_ClearLastRipped_VMPtr;
const AFuncDesc CheckPosition_ClearLastRipped_Desc = {"_FCheckPosition", "ClearLastRipped",
    CheckPosition_ClearLastRipped, &CheckPosition_ClearLastRipped_VMPtr};

} // namespace

// Each descriptor is registered through AREG_RECORD, the same way as the actor natives.
AREG_RECORD(CheckPosition_Constructor_Desc);
AREG_RECORD(CheckPosition_Destructor_Desc);
AREG_RECORD(CheckPosition_ClearLastRipped_Desc);

// The members scripts read; LastRipped stays the engine's own.
#define CHECKPOSITION_FIELD(name) DEFINE_FIELD_RECORD(AFCheckPosition, FCheckPosition, name, name, 0)
// Each field record uses the member's own name for the script side and passes flags 0.
CHECKPOSITION_FIELD(thing);
CHECKPOSITION_FIELD(pos);
CHECKPOSITION_FIELD(cursector);
CHECKPOSITION_FIELD(floorz);
CHECKPOSITION_FIELD(ceilingz);
CHECKPOSITION_FIELD(dropoffz);
CHECKPOSITION_FIELD(floorpic);
CHECKPOSITION_FIELD(floorterrain);
CHECKPOSITION_FIELD(floorsector);
CHECKPOSITION_FIELD(ceilingpic);
CHECKPOSITION_FIELD(ceilingsector);
CHECKPOSITION_FIELD(touchmidtex);
CHECKPOSITION_FIELD(abovemidtex);
CHECKPOSITION_FIELD(floatok);
CHECKPOSITION_FIELD(FromPMove);
CHECKPOSITION_FIELD(ceilingline);
CHECKPOSITION_FIELD(stepthing);
CHECKPOSITION_FIELD(DoRipping);
CHECKPOSITION_FIELD(portalstep);
CHECKPOSITION_FIELD(portalgroup);
CHECKPOSITION_FIELD(PushTime);
