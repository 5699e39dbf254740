/*
 * Tests the "echo" and "clear" console commands by calling their handlers with argument arrays.
 * The fixture starts the console and a stdout capture in SetUp, and TearDown ends that capture and
 * takes the console down. A test that reads the captured output must start a new capture
 * afterwards. TearDown always ends one, and gtest needs a capture to be running when it does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "support/console_state.h"

namespace
{

class ConsoleCommandTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		C_InitConsole(640, 200, false);
		testing::internal::CaptureStdout();
	}
	void TearDown() override
	{
		testing::internal::GetCapturedStdout();
		C_DeinitConsole();
	}

	// Reads back the raw lines in conbuffer, each with its level prefix.
	std::vector<std::string> Stored()
	{
		std::vector<std::string> lines;
		for (unsigned i = 0; i < conbuffer->GetTextLineCount(); i++)
			lines.push_back(conbuffer->GetTextLine(i).GetChars());
		return lines;
	}
};

TEST_F(ConsoleCommandTest, EchoJoinsArgumentsIntoOneLine)
{
	const char *argv[] = {"echo", "one\\ttab", "\\x41\\cGred", "last"};
	Cmd_echo(4, argv);
	// The arguments are joined by single spaces, and their escapes are turned into characters.
	// Standard output shows no colour escape, while the store keeps the \034 colour code inside
	// the line.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "one\ttab Ared last\n");
	// A new capture is started so TearDown has one to end.
	testing::internal::CaptureStdout();
	EXPECT_EQ(Stored(), std::vector<std::string>{"\034Bone\ttab A\034Gred last"});
}

TEST_F(ConsoleCommandTest, EchoWithoutArguments)
{
	const char *argv[] = {"echo"};
	Cmd_echo(1, argv);
	// With no arguments, echo prints nothing and stores no empty line.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	testing::internal::CaptureStdout();
	EXPECT_TRUE(Stored().empty());
}

TEST_F(ConsoleCommandTest, ClearEmptiesTheStore)
{
	AddToConsole(MSG_HIGH, "one\n");
	AddToConsole(MSG_HIGH, "two\n");
	const char *argv[] = {"clear"};
	Cmd_clear(1, argv);
	EXPECT_TRUE(Stored().empty());

	// Without a store it only clears the notify lines.
	C_DeinitConsole();
	// After deinit there is no store, and this call must still return normally. The console is
	// started again so TearDown's deinit has one to take down.
	Cmd_clear(1, argv);
	C_InitConsole(640, 200, false);
}

} // namespace
