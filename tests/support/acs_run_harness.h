#pragma once
// Runs compiled scripts in tests: a script started from the loaded modules
// and run once, with what the run answered, where it stopped and what it
// printed.

#include <string>
#include <vector>

#include "acs/p_acs.h"
#include "console/c_console.h"
#include "support/print_capture.h"

struct ACSRunOutcome
{
	int Result = 0;
	int State = 0;
	// The saved program counter, an offset into the module.
	int Pc = 0;
	std::string Printed;
};

// Starts the script as a line would, without running it, and answers the
// instance (null when it did not start).
inline DLevelScript *StartScriptOnly(int number, const std::vector<int> &args = {})
{
	if (P_StartScript(nullptr, nullptr, number, nullptr, args.data(), int(args.size()), 0) == 0)
		return nullptr;
	DACSThinker *thinker = DACSThinker::Active();
	if (thinker == nullptr)
		return nullptr;
	DLevelScript **found = thinker->RunningScripts.CheckKey(number);
	return found != nullptr ? *found : nullptr;
}

// One run of the script, printing captured.
inline ACSRunOutcome RunOnce(DLevelScript *script)
{
	ACSRunOutcome outcome;
	FPrintCapture capture;
	outcome.Result = script->RunScript();
	outcome.State = script->state;
	outcome.Pc = script->pc;
	outcome.Printed = capture.Text();
	return outcome;
}
