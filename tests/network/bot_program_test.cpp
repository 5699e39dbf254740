// A bot added by the console in the real program on the test game: it joins
// through the net command stream, plays beside the player and leaves with
// the others.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "support/program_runner.h"

namespace
{

// Plain substring search, used on the output captured from the running program.
bool BotProgramHas(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

TEST(BotProgram, AConsoleBotJoinsPlaysAndIsRemoved)
{
	ProgramSandbox sandbox;
	{
		// The program reads bots.cfg from this folder under the sandbox home; two entries are
		// written, one with a quoted name and an aiming value and one bare, so the count line
		// expected below is "2 bots".
		const std::string folder = sandbox.Home() + "/.config/thyrrel";
		ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
		std::ofstream(folder + "/bots.cfg") << "{\n name \"Ash Rook\"\n aiming 40\n}\n{ name Wren }\n";
	}
	const std::string script = sandbox.WorkDir() + "/bots.txt";
	// The second addbot of the same name must be refused, and the last listbots must show no bot
	// still active; the echoed marker is how the loop below knows the script ran to its end.
	std::ofstream(script) << "wait 5\n"
	                         "addbot \"ash rook\"\n"
	                         "wait 70\n"
	                         "listbots\n"
	                         "addbot \"ash rook\"\n"
	                         "removebots\n"
	                         "wait 5\n"
	                         "listbots\n"
	                         "echo BotProgramDone\n";
	// Leak reports are turned off and SDL gets a dummy video driver, so the program can run
	// without a display.
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}};
	std::unique_ptr<RunningProgram> program = sandbox.Start({"-warp", "1", "+exec", script}, env);
	bool done = false;
	// Polls every 100 ms for at most 900 attempts, about 90 seconds, and stops early once the
	// marker appears or the program exits.
	for (int attempt = 0; attempt < 900 && !done && program->Running(); attempt++)
	{
		done = BotProgramHas(program->OutputSoFar(), "BotProgramDone");
		if (!done)
			usleep(100 * 1000);
	}
	// The program is stopped with SIGTERM after the marker is seen; its output is checked only
	// after that.
	const ProgramResult result = program->Stop(SIGTERM);
	const std::string out = result.out;
	ASSERT_TRUE(done) << out << result.err;
	EXPECT_TRUE(BotProgramHas(out, "2 bots read from bots.cfg")) << out;
	EXPECT_TRUE(BotProgramHas(out, "Ash Rook joined the game\n")) << out;
	// Seventy tics on, it is still in the game.
	EXPECT_TRUE(BotProgramHas(out, "Wren\nAsh Rook (active)\n> 2 bots\n")) << out;
	EXPECT_TRUE(BotProgramHas(out, "ash rook is already in the thick\n")) << out;
	EXPECT_TRUE(BotProgramHas(out, "Removed all bots\n")) << out;
	EXPECT_TRUE(BotProgramHas(out, "Wren\nAsh Rook\n> 2 bots\n")) << out;
	// Sanitizer reports on stderr fail the test even when every expected line was printed.
	EXPECT_FALSE(BotProgramHas(result.err, "runtime error")) << result.err;
	EXPECT_FALSE(BotProgramHas(result.err, "AddressSanitizer")) << result.err;
}

} // namespace
