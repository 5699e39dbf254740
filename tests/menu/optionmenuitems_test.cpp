/*
 * Checks that the option menu's command item runs a console command only while a menu is current,
 * and under the unsafe flag the item passes. DoCommand finds the item's native by class and
 * function name in the registration table. RunItem calls that native with the command and flag and
 * returns what it printed. Both test commands record UnsafeExecutionContext at each run into Runs,
 * which SetUp clears.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "menu/menu.h"
#include "scripting/vm/vm.h"

namespace
{

std::vector<bool> Runs;   // the unsafe flag at each run

UNSAFE_CCMD(test_menuunsafe)
{
	Runs.push_back(UnsafeExecutionContext);
}

CCMD(test_menusafe)
{
	Runs.push_back(UnsafeExecutionContext);
}

VMNativeCall DoCommand()
{
	for (const AFuncDesc *const *reg = ARegHead; reg < ARegTail; reg++)
	{
		if (*reg != nullptr && strcmp((*reg)->ClassName, "DOptionMenuItemCommand") == 0 &&
		    strcmp((*reg)->FuncName, "DoCommand") == 0)
			return (*reg)->Function;
	}
	return nullptr;
}

std::string RunItem(const char *command, bool unsafe)
{
	VMValue params[] = { VMValue(command), VMValue(int(unsafe)) };
	TArray<VMValue> defaults;
	testing::internal::CaptureStdout();
	DoCommand()(params, defaults, 2, nullptr, 0);
	return testing::internal::GetCapturedStdout();
}

class MenuCommandTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_NE(DoCommand(), nullptr);
		gamestate = FullConsole;
		Runs.clear();
	}
	void TearDown() override
	{
		CurrentMenu = nullptr;
		gamestate = Startup;
	}
};

TEST_F(MenuCommandTest, NothingRunsWithoutAMenu)
{
	EXPECT_EQ(RunItem("test_menusafe", false), "");
	EXPECT_TRUE(Runs.empty());
}

TEST_F(MenuCommandTest, UnsafeItemsRunAsModContent)
{
	char menu;
	CurrentMenu = reinterpret_cast<DMenu *>(&menu);

	EXPECT_EQ(RunItem("test_menuunsafe", false), "");
	EXPECT_EQ(RunItem("test_menusafe", true), "");
	// Only an unsafe command from an unsafe item is refused: it prints the message and adds no
	// run.
	EXPECT_EQ(RunItem("test_menuunsafe", true), "Cannot execute unsafe command test_menuunsafe\n");
	EXPECT_EQ(Runs, (std::vector<bool>{ false, true }));
	EXPECT_FALSE(UnsafeExecutionContext);

	// The previous context comes back, whichever it was.
	UnsafeExecutionContext = true;
	RunItem("test_menusafe", false);
	EXPECT_TRUE(UnsafeExecutionContext);
	EXPECT_EQ(Runs.back(), false);
	UnsafeExecutionContext = false;
}

} // namespace
