// A new game in the real program: started on the test game with a warp to
// its first map, the program loads MAP01 at start-up, enters it and plays
// on until it is asked to close.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "support/program_runner.h"

namespace
{

bool NewGameProgramHas(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// Waits until the program has printed the text, or ended, or a minute has
// passed.
bool NewGameProgramWaitFor(RunningProgram &program, const std::string &text)
{
	for (int attempt = 0; attempt < 600; attempt++)
	{
		if (NewGameProgramHas(program.OutputSoFar(), text))
			return true;
		if (!program.Running())
			return NewGameProgramHas(program.OutputSoFar(), text);
		usleep(100 * 1000);
	}
	return false;
}

TEST(NewGameProgram, AWarpLoadsTheFirstMapOfTheTestGameAndPlaysIt)
{
	ProgramSandbox sandbox;
	std::unique_ptr<RunningProgram> program = sandbox.Start({"-warp", "1"},
	    {
	        // No display is needed to play: SDL's dummy video driver.
	        {"SDL_VIDEODRIVER", "dummy"},
	        {"ASAN_OPTIONS", "detect_leaks=0"},
	    });
	// The terminal copy of the console leaves out the bar and the colour
	// escapes around the title.
	const std::string title = "\nmap01 - First Room\n";
	EXPECT_TRUE(NewGameProgramWaitFor(*program, title)) << program->OutputSoFar();
	// A few seconds of play: the player's pawn thinks every tic.
	sleep(2);
	EXPECT_TRUE(program->Running()) << program->OutputSoFar();

	ProgramResult result = program->Stop(SIGTERM);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_FALSE(NewGameProgramHas(result.err, "runtime error")) << result.err;
	EXPECT_FALSE(NewGameProgramHas(result.out, "Could not find map")) << result.out;
	EXPECT_FALSE(NewGameProgramHas(result.out, "Unknown type")) << result.out;
	EXPECT_FALSE(NewGameProgramHas(result.out, "Script error")) << result.out;
	// Every picture the game and its level name exists, the mouse cursor
	// included.
	EXPECT_FALSE(NewGameProgramHas(result.out, "Unknown texture")) << result.out;
}

} // namespace
