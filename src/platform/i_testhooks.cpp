/*
 * Each constructed hook joins a list, newest first; I_RunTestHook runs the one the environment
 * variable names.
 */
#include "platform/i_testhooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

FTestHook *FTestHook::List;

FTestHook::FTestHook(const char *name, void (*run)()) : Name(name), Run(run), Next(List)
{
	List = this;
}

void I_RunTestHook()
{
#ifdef THYRREL_TEST_HOOKS
	const char *wanted = getenv("THYRREL_TEST_HOOK");
	if (wanted == nullptr)
		return;
	for (FTestHook *hook = FTestHook::List; hook != nullptr; hook = hook->Next)
	{
		if (strcmp(hook->Name, wanted) == 0)
		{
			hook->Run();
			return;
		}
	}
	// A name that matches no hook ends the process with status 2.
	fprintf(stderr, "Unknown test hook %s\n", wanted);
	exit(2);
#endif
}
