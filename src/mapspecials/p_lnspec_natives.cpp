// The level object's script native that runs a special.

#include "mapspecials/p_lnspec.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"

namespace
{

// Cells: 0 the level, 1 the special, 2 the activator, 3 the line, 4 the
// side, 5 to 9 the arguments (left-out ones take their declared defaults).
int LevelLocals_ExecuteSpecial(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const int special = VMReadInt(params, defaults, numparams, 1);
	auto *activator = VMReadObject<AActor>(params, defaults, numparams, 2);
	auto *line = static_cast<line_t *>(VMReadPointer(params, defaults, numparams, 3));
	const bool lineside = VMReadInt(params, defaults, numparams, 4) != 0;
	int args[5];
	for (int i = 0; i < 5; i++)
		args[i] = VMReadInt(params, defaults, numparams, 5 + i);
	const int result = P_ExecuteSpecial(special, line, activator, lineside, args[0], args[1], args[2], args[3], args[4]);
	if (numrets < 1)
		return 0;
	rets[0].SetInt(result);
	return 1;
}

VMNativeFunction *LevelLocals_ExecuteSpecial_VMPtr;
const AFuncDesc LevelLocals_ExecuteSpecial_Desc = {"FLevelLocals", "ExecuteSpecial", LevelLocals_ExecuteSpecial,
    &LevelLocals_ExecuteSpecial_VMPtr};

} // namespace

AREG_RECORD(LevelLocals_ExecuteSpecial_Desc);
