// The real program on the test game: cheats typed as console commands
// travel through the net stream and act on the next tic, with their
// messages; unknown names and extreme amounts given and taken by name are
// passed over by the engine archive's pawn script.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/program_runner.h"

namespace
{

TEST(CheatProgramTest, ConsoleCheatsActOnTheNextTicWithTheirMessages)
{
	ProgramSandbox sandbox;
	const ProgramResult result = sandbox.Run({"-iwad", ProgramSandbox::TestGamePath(), "-warp", "1",
	                                             "+wait 5;god;notarget;give NoSuchThingHere 3;take NoSuchThingHere 0;"
	                                             "give Actor -2147483648;kill monsters;mdk;wait 3;god;kill;wait 5;"
	                                             "resurrect;wait 3;god;wait 3;quit"},
	    {{"SDL_VIDEODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
	EXPECT_EQ(result.termsignal, 0);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	const std::string &out = result.out;
	// The messages come in the order the commands were typed, the
	// massacre's with the count it killed.
	const size_t on = out.find("God mode on\nnotarget ON\n");
	ASSERT_NE(on, std::string::npos) << out;
	const size_t killed = out.find(" Killed\n", on);
	ASSERT_NE(killed, std::string::npos) << out;
	const size_t line = out.rfind('\n', killed) + 1;
	EXPECT_TRUE(std::regex_match(out.substr(line, killed - line), std::regex("[0-9]+ Monsters?"))) << out;
	const size_t off = out.find("God mode off\n", killed);
	ASSERT_NE(off, std::string::npos) << out;
	// Killed by the suicide and brought back, the player can cheat again.
	EXPECT_NE(out.find("God mode on\n", off), std::string::npos) << out;
	EXPECT_EQ(out.find("NoSuchThingHere"), std::string::npos) << out;
}

} // namespace
