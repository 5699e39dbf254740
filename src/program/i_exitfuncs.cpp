// The stack of exit functions, run last-in first-out when the process exits.

#include "platform/i_system.h"

#include <cstdlib>

#include "console/c_console.h"
#include "gameflow/g_game.h"
#include "platform/i_timer.h"

static constexpr int MAX_TERMS = 64;
static void (*ExitFunctions[MAX_TERMS])();
static int ExitFunctionCount;

void addterm(void (*func)(), const char * /*name*/)
{
	// Registering again on every restart must not run a function twice.
	for (int i = 0; i < ExitFunctionCount; ++i)
	{
		if (ExitFunctions[i] == func)
			return;
	}
	if (ExitFunctionCount == MAX_TERMS)
	{
		func();
		I_FatalError("Too many exit functions registered.\nIncrease MAX_TERMS in i_main");
		return;
	}
	ExitFunctions[ExitFunctionCount++] = func;
}

void popterm()
{
	if (ExitFunctionCount > 0)
		ExitFunctionCount--;
}

void call_terms()
{
	// An exit function may register or drop others while this runs.
	while (ExitFunctionCount > 0)
	{
		ExitFunctions[--ExitFunctionCount]();
	}
}

void I_Quit()
{
	ExitStarted = true;
	G_CheckDemoStatus();
	C_DeinitConsole();
	I_ShutdownTimer();
}
