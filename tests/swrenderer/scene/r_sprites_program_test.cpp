// The sprite and skin tables in the real program: started on the test game,
// the program builds them from the engine archive (the other game's skin
// palette) and the game's files (the player's sprite), and the "skins"
// command lists the player class's own skin.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "support/program_runner.h"

TEST(SpriteTablesProgram, TheTestGameStartsWithItsPlayersSkin)
{
	ProgramSandbox sandbox;
	std::unique_ptr<RunningProgram> program = sandbox.Start({"-warp", "1", "+skins"},
		{
			{"SDL_VIDEODRIVER", "dummy"},
			{"ASAN_OPTIONS", "detect_leaks=0"},
		});
	bool listed = false;
	for (int attempt = 0; attempt < 600 && !listed && program->Running(); attempt++)
	{
		usleep(100 * 1000);
		listed = program->OutputSoFar().find("  0 Base\n") != std::string::npos;
	}
	EXPECT_TRUE(listed) << program->OutputSoFar();
	EXPECT_TRUE(program->Running()) << program->OutputSoFar();
	ProgramResult result = program->Stop(SIGTERM);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_EQ(result.out.find("R_InstallSpriteLump"), std::string::npos) << result.out;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
}
