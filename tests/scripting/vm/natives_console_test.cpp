// The script natives of the console, called as the script machine calls
// them.

#include <gtest/gtest.h>

#include <cstring>

#include "console/c_console.h"
#include "gameflow/g_state.h"
#include "scripting/vm/vm.h"

namespace
{

const AFuncDesc *FindNative(const char *classname, const char *funcname)
{
	for (const AFuncDesc *const *record = ARegHead; record < ARegTail; record++)
	{
		if (*record != nullptr && strcmp((*record)->ClassName, classname) == 0 &&
		    strcmp((*record)->FuncName, funcname) == 0)
			return *record;
	}
	return nullptr;
}

TEST(ConsoleNatives, HideConsoleRaisesTheConsoleAtOnce)
{
	const AFuncDesc *native = FindNative("_Console", "HideConsole");
	ASSERT_NE(native, nullptr);
	ASSERT_NE(native->VMPointer, nullptr);
	TArray<VMValue> defaults;

	gamestate = InLevel;
	ConsoleState = CON_LOWERED;
	ConBottom = 240;
	EXPECT_EQ(native->Function(nullptr, defaults, 0, nullptr, 0), 0);
	EXPECT_EQ(ConsoleState, CON_RAISED);
	EXPECT_EQ(ConBottom, 0);

	// Not in the full console, which has nothing behind it.
	gamestate = FullConsole;
	ConsoleState = CON_LOWERED;
	ConBottom = 480;
	native->Function(nullptr, defaults, 0, nullptr, 0);
	EXPECT_EQ(ConsoleState, CON_LOWERED);
	EXPECT_EQ(ConBottom, 480);
}

} // namespace
