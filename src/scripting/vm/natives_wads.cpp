// Script natives of the lump directory (script class Wads).

#include "resourcefiles/w_wad.h"
#include "scripting/vm/vm.h"

namespace
{

// CheckNumForName(string name, int space, int file, bool exact): a negative
// file number searches every file, as the unlimited lookup does.
int Wads_CheckNumForName(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FString &name = VMArgument(params, defaults, numparams, 0).s();
	int space = VMArgument(params, defaults, numparams, 1).i;
	int wadfile = VMArgument(params, defaults, numparams, 2).i;
	bool exact = VMArgument(params, defaults, numparams, 3).i != 0;

	int lump = Wads.CheckNumForName(name.GetChars(), space, wadfile, exact);
	if (numrets > 0)
	{
		rets[0].SetInt(lump);
		return 1;
	}
	return 0;
}

VMNativeFunction *Wads_CheckNumForName_VMPtr;
const AFuncDesc Wads_CheckNumForName_Desc = { "_Wads", "CheckNumForName", Wads_CheckNumForName, &Wads_CheckNumForName_VMPtr };

} // namespace

AREG_RECORD(Wads_CheckNumForName_Desc);
