// Script natives of the console (script struct Console).

#include "console/c_console.h"
#include "scripting/vm/vm.h"

namespace
{

// HideConsole(): raises the console at once, as the menus do.
int Console_HideConsole(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	C_HideConsole();
	return 0;
}

VMNativeFunction *Console_HideConsole_VMPtr;
const AFuncDesc Console_HideConsole_Desc = {"_Console", "HideConsole", Console_HideConsole, &Console_HideConsole_VMPtr};

} // namespace

AREG_RECORD(Console_HideConsole_Desc);
