// A script's call of a line special by its name.

#include "mapspecials/p_lnspec.h"
#include "quilletscript/qs_parser.h"

void FParser::RunLineSpecial(const FLineSpecial *special)
{
	if (ArgCount < special->min_args)
		script_error("Insufficient parameters for '%s'\n", CalledName.GetChars());
	int args[5] = {};
	for (int i = 0; i < ArgCount && i < 5; i++)
		args[i] = intvalue(ArgValues[i]);
	ReturnValue.SetInt(
	    P_ExecuteSpecial(special->number, nullptr, Script->trigger.Get(), false, args[0], args[1], args[2], args[3], args[4]));
}
