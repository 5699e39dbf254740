// A native record in a file that nothing references: registration must
// find it all the same.

#include "scripting/vm/vm.h"

namespace
{

int Unreferenced_Ping(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(4711);
	return 1;
}

VMNativeFunction *Unreferenced_Ping_VMPtr;
const AFuncDesc Unreferenced_Ping_Desc = {"_TestUnreferenced", "Ping", Unreferenced_Ping, &Unreferenced_Ping_VMPtr};

} // namespace

AREG_RECORD(Unreferenced_Ping_Desc);
