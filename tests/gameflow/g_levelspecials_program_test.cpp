// The level-start specials in the real program: the test game's second map,
// whose low yard has a scrolling wall, is entered by a warp and played for
// a while with its scroller ticking.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "support/program_runner.h"

namespace
{

bool LevelSpecialsProgramHas(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// Waits until the program has printed the text, or ended, or a minute has
// passed.
bool LevelSpecialsProgramWaitFor(RunningProgram &program, const std::string &text)
{
	for (int attempt = 0; attempt < 600; attempt++)
	{
		if (LevelSpecialsProgramHas(program.OutputSoFar(), text))
			return true;
		if (!program.Running())
			return LevelSpecialsProgramHas(program.OutputSoFar(), text);
		usleep(100 * 1000);
	}
	return false;
}

TEST(LevelSpecialsProgram, TheSecondMapStartsItsSpecialsAndPlays)
{
	ProgramSandbox sandbox;
	std::unique_ptr<RunningProgram> program = sandbox.Start({"-warp", "2"},
	    {
	        {"SDL_VIDEODRIVER", "dummy"},
	        {"ASAN_OPTIONS", "detect_leaks=0"},
	    });
	EXPECT_TRUE(LevelSpecialsProgramWaitFor(*program, "\nmap02 - Twelve Sectors\n")) << program->OutputSoFar();
	sleep(2);
	EXPECT_TRUE(program->Running()) << program->OutputSoFar();

	ProgramResult result = program->Stop(SIGTERM);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_FALSE(LevelSpecialsProgramHas(result.err, "runtime error")) << result.err;
	EXPECT_FALSE(LevelSpecialsProgramHas(result.out, "Could not find map")) << result.out;
	// The scroll line carries only the arguments its special reads.
	EXPECT_FALSE(LevelSpecialsProgramHas(result.out, "(should be 0)")) << result.out;
}

} // namespace
