#pragma once
// Test-only entry points into the program's error paths. A build without
// THYRREL_TEST_HOOKS has no hooks and I_RunTestHook does nothing.

struct FTestHook
{
	const char *Name;
	void (*Run)();
	FTestHook *Next;

	// Hooks register themselves at program load.
	FTestHook(const char *name, void (*run)());

	static FTestHook *List;
};

// Runs the hook named by the environment variable THYRREL_TEST_HOOK, if any.
void I_RunTestHook();
