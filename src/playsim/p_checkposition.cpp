// The script struct FCheckPosition is constructed and destroyed in place by
// these natives, so that it holds whatever the engine's structure holds.

#include <new>

#include "playsim/p_checkposition.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"

namespace
{

int CheckPosition_Constructor(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	::new (params[0].a) FCheckPosition;
	return 0;
}

int CheckPosition_Destructor(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	static_cast<FCheckPosition *>(params[0].a)->~FCheckPosition();
	return 0;
}

VMNativeFunction *CheckPosition_Constructor_VMPtr;
VMNativeFunction *CheckPosition_Destructor_VMPtr;
const AFuncDesc CheckPosition_Constructor_Desc = {"_FCheckPosition", "_Constructor", CheckPosition_Constructor,
    &CheckPosition_Constructor_VMPtr};
const AFuncDesc CheckPosition_Destructor_Desc = {"_FCheckPosition", "_Destructor", CheckPosition_Destructor,
    &CheckPosition_Destructor_VMPtr};

struct CheckPositionLayout
{
	CheckPositionLayout()
	{
		ScriptNatives.CheckPosition = {unsigned(sizeof(FCheckPosition)), unsigned(alignof(FCheckPosition))};
	}
} checkPositionLayout;

} // namespace

AREG_RECORD(CheckPosition_Constructor_Desc);
AREG_RECORD(CheckPosition_Destructor_Desc);
