// The check of a table of calls into later folders: a complete table
// passes, an empty entry ends the program with its name.

#include "core/hooktable.h"

#include <gtest/gtest.h>

namespace
{

struct FSampleHooks
{
	void (*Call)() = nullptr;
	int *Value = nullptr;
};

void SampleCall()
{
}

int SampleValue;

TEST(HookTableTest, AnEmptyEntryEndsTheProgramWithItsName)
{
	FSampleHooks hooks;
	hooks.Call = SampleCall;
	hooks.Value = &SampleValue;
	I_CheckHookTable("SampleHooks", {HOOK_ENTRY(hooks, Call), HOOK_ENTRY(hooks, Value)});
	// An entry the check does not list may stay empty.
	hooks.Value = nullptr;
	I_CheckHookTable("SampleHooks", {HOOK_ENTRY(hooks, Call)});

	EXPECT_EXIT(I_CheckHookTable("SampleHooks", {HOOK_ENTRY(hooks, Call), HOOK_ENTRY(hooks, Value)}),
	    testing::ExitedWithCode(255),
	    "^SampleHooks\\.Value is not set: the program was linked without the code that provides it\\.\n$");
	hooks.Call = nullptr;
	EXPECT_EXIT(I_CheckHookTable("SampleHooks", {HOOK_ENTRY(hooks, Call), HOOK_ENTRY(hooks, Value)}),
	    testing::ExitedWithCode(255), "^SampleHooks\\.Call is not set");
}

} // namespace
