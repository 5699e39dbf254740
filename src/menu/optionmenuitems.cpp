// Natives of the option menu items.

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "menu/menu.h"
#include "scripting/vm/vm.h"

namespace
{

// DoCommand(string command, bool unsafe): a command item runs its command
// only from an open menu; an item a mod marked unsafe runs it as mod content.
int OptionMenuItemCommand_DoCommand(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	if (CurrentMenu == nullptr)
		return 0;
	const FString &command = VMArgument(params, defaults, numparams, 0).s();
	bool unsafe = VMArgument(params, defaults, numparams, 1).i != 0;
	FUnsafeScope scope(unsafe);
	C_DoCommand(command.GetChars(), 0);
	return 0;
}

VMNativeFunction *OptionMenuItemCommand_DoCommand_VMPtr;
const AFuncDesc OptionMenuItemCommand_DoCommand_Desc = { "DOptionMenuItemCommand", "DoCommand",
	OptionMenuItemCommand_DoCommand, &OptionMenuItemCommand_DoCommand_VMPtr };

} // namespace

AREG_RECORD(OptionMenuItemCommand_DoCommand_Desc);
