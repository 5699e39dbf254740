// The level object's script natives that read user keys: each takes the
// kind of map object, its index and the key's name, after the level itself.

#include "maploader/p_uymfkeys.h"
#include "scripting/vm/vm.h"

namespace
{

// Cells: 0 the level, 1 the kind, 2 the index, 3 the key's name.
struct FUserKeyArgs
{
	// This is the kind of map object, UYMF_Line to UYMF_Thing; GetUYMFInt and the others return 0,
	// 0.0 or "" for any other kind.
	int kind;
	int index;
	FName key;
};

// The key arrives as an integer name number, which is turned back into an FName. Cell 0, the
// level, is not read.
FUserKeyArgs ReadUserKeyArgs(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	return {VMReadInt(params, defaults, numparams, 1), VMReadInt(params, defaults, numparams, 2),
	    FName(VMReadInt(params, defaults, numparams, 3))};
}

int LevelLocals_GetUYMFInt(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FUserKeyArgs args = ReadUserKeyArgs(params, defaults, numparams);
	// When the caller takes no result, the lookup is skipped and 0 is reported as the count of
	// values returned.
	if (numrets < 1)
		return 0;
	// The value goes in the first return slot, and 1 tells the VM that one value was returned.
	rets[0].SetInt(GetUYMFInt(args.kind, args.index, args.key));
	return 1;
}

int LevelLocals_GetUYMFFloat(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FUserKeyArgs args = ReadUserKeyArgs(params, defaults, numparams);
	if (numrets < 1)
		return 0;
	rets[0].SetFloat(GetUYMFFloat(args.kind, args.index, args.key));
	return 1;
}

int LevelLocals_GetUYMFString(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FUserKeyArgs args = ReadUserKeyArgs(params, defaults, numparams);
	if (numrets < 1)
		return 0;
	rets[0].SetString(GetUYMFString(args.kind, args.index, args.key));
	return 1;
}

VMNativeFunction *LevelLocals_GetUYMFInt_VMPtr;
VMNativeFunction *LevelLocals_GetUYMFFloat_VMPtr;
VMNativeFunction *LevelLocals_GetUYMFString_VMPtr;
// Each descriptor pairs the script class and method name with the native function and the slot for
// its VM pointer.
const AFuncDesc LevelLocals_GetUYMFInt_Desc = {"FLevelLocals", "GetUYMFInt", LevelLocals_GetUYMFInt,
    &LevelLocals_GetUYMFInt_VMPtr};
const AFuncDesc LevelLocals_GetUYMFFloat_Desc = {"FLevelLocals", "GetUYMFFloat", LevelLocals_GetUYMFFloat,
    &LevelLocals_GetUYMFFloat_VMPtr};
const AFuncDesc LevelLocals_GetUYMFString_Desc = {"FLevelLocals", "GetUYMFString", LevelLocals_GetUYMFString,
    &LevelLocals_GetUYMFString_VMPtr};

} // namespace

AREG_RECORD(LevelLocals_GetUYMFInt_Desc);
AREG_RECORD(LevelLocals_GetUYMFFloat_Desc);
AREG_RECORD(LevelLocals_GetUYMFString_Desc);
