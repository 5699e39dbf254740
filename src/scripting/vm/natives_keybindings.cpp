// Script natives of the key binding tables (script struct KeyBindings);
// the table is the receiver in cell 0.

#include "console/c_bind.h"
#include "scripting/vm/vm.h"

namespace
{

// Each native below reaches its table through this: cell 0's address is taken as an FKeyBindings
// with no check of its type.
FKeyBindings &BindingsSelf(VMValue *params)
{
	return *static_cast<FKeyBindings *>(params[0].a);
}

// SetBind(code, command): codes outside 0 to 451 are ignored.
int KeyBindings_SetBind(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	const int key = VMReadInt(params, defaults, numparams, 1);
	const FString &command = VMReadString(params, defaults, numparams, 2);
	BindingsSelf(params).SetBind(key, command.GetChars());
	return 0;
}

// GetKeysForCommand(command): the first and the second code, 0 where none.
int KeyBindings_GetKeysForCommand(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const FString &command = VMReadString(params, defaults, numparams, 1);
	// Both start at zero so that no uninitialized value can reach the script.
	int first = 0, second = 0;
	BindingsSelf(params).GetKeysForCommand(command.GetChars(), &first, &second);
	// Only as many results are written as the caller has slots for. For example, numrets 1 sets
	// only the first code and returns 1, while numrets 3 sets two and returns 2.
	if (numrets > 0)
		rets[0].SetInt(first);
	if (numrets > 1)
		rets[1].SetInt(second);
	return numrets < 2 ? numrets : 2;
}

int KeyBindings_UnbindACommand(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	BindingsSelf(params).UnbindACommand(VMReadString(params, defaults, numparams, 1).GetChars());
	return 0;
}

// NameKeys(first, second): the text that names both keys.
int KeyBindings_NameKeys(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	char buffer[120];
	// This guarantees at compile time that C_NameKeys has room for its longest text,
	// NAMEKEYS_LENGTH.
	static_assert(sizeof(buffer) >= NAMEKEYS_LENGTH);
	// The names are built even when the caller takes no result.
	C_NameKeys(buffer, VMReadInt(params, defaults, numparams, 1), VMReadInt(params, defaults, numparams, 2));
	if (numrets < 1)
		return 0;
	rets[0].SetString(buffer);
	return 1;
}

// BuildFunctionTable stores the native function object made from each descriptor here, through the
// descriptor's pointer.
VMNativeFunction *KeyBindings_SetBind_VMPtr;
VMNativeFunction *KeyBindings_GetKeysForCommand_VMPtr;
VMNativeFunction *KeyBindings_UnbindACommand_VMPtr;
VMNativeFunction *KeyBindings_NameKeys_VMPtr;
// The class name's first character is a prefix that lookups skip. FindMember compares from its
// second character, so the script type KeyBindings matches "FKeyBindings".
const AFuncDesc KeyBindings_SetBind_Desc = {"FKeyBindings", "SetBind", KeyBindings_SetBind, &KeyBindings_SetBind_VMPtr};
const AFuncDesc KeyBindings_GetKeysForCommand_Desc = {"FKeyBindings", "GetKeysForCommand",
    KeyBindings_GetKeysForCommand, &KeyBindings_GetKeysForCommand_VMPtr};
const AFuncDesc KeyBindings_UnbindACommand_Desc = {"FKeyBindings", "UnbindACommand", KeyBindings_UnbindACommand,
    &KeyBindings_UnbindACommand_VMPtr};
const AFuncDesc KeyBindings_NameKeys_Desc = {"FKeyBindings", "NameKeys", KeyBindings_NameKeys,
    &KeyBindings_NameKeys_VMPtr};

} // namespace

AREG_RECORD(KeyBindings_SetBind_Desc);
AREG_RECORD(KeyBindings_GetKeysForCommand_Desc);
AREG_RECORD(KeyBindings_UnbindACommand_Desc);
AREG_RECORD(KeyBindings_NameKeys_Desc);
