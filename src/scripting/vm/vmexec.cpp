// The two interpreters, the engine selection and its console command.

#include "scripting/vm/vmexec.h"

#include <strings.h>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "scripting/vm/vmexec_body.h"

int VMExec_Unchecked::Exec(VMFrameStack *stack, const VMOP *pc, VMReturn *ret, int numret)
{
	// Both engines run the same loop. The template flag decides whether VMCHECK and the operand
	// checks are compiled in.
	return VMExecLoop<false>(stack, pc, ret, numret);
}

int VMExec_Checked::Exec(VMFrameStack *stack, const VMOP *pc, VMReturn *ret, int numret)
{
	return VMExecLoop<true>(stack, pc, ret, numret);
}

void VMSelectEngine(EVMEngine engine)
{
	switch (engine)
	{
	// The default engine is the checked one.
	case EngineDefault:
	case EngineChecked:
		VMExec = VMExec_Checked::Exec;
		break;
	case EngineUnchecked:
		VMExec = VMExec_Unchecked::Exec;
		break;
	}
}

CCMD(vmengine)
{
	// Takes exactly one argument, matched ignoring case. Anything else, including no argument,
	// only prints the usage.
	if (argv.argc() == 2)
	{
		if (strcasecmp(argv[1], "default") == 0)
		{
			VMSelectEngine(EngineDefault);
			return;
		}
		if (strcasecmp(argv[1], "checked") == 0)
		{
			VMSelectEngine(EngineChecked);
			return;
		}
		if (strcasecmp(argv[1], "unchecked") == 0)
		{
			VMSelectEngine(EngineUnchecked);
			return;
		}
	}
	Printf("Usage: vmengine <default|checked|unchecked>\n");
}
