// The mouse cursor variable in the real program, on a game whose map
// definitions name no cursor picture: its default "None" is no texture name
// and is reported by nothing when the level starts.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

TEST(GameCVarProgram, TheCursorsNoneIsNotLookedUpOnAGameWithoutACursorPicture)
{
	ProgramSandbox sandbox;
	// The test game's own definitions name a cursor; this takes it away.
	const std::string mod = sandbox.WorkDir() + "/nocursor.wad";
	WriteBytes(mod, WadBuilder().Lump("MAPINFO", TextBytes("gameinfo\n{\n\tCursorPic = \"\"\n}\n")).Build());
	std::unique_ptr<RunningProgram> program =
	    sandbox.Start({"-iwad", ProgramSandbox::TestGamePath(), "-file", mod, "-warp", "1", "+wait 10;quit"},
	        {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}});
	for (int waited = 0; waited < 600 && program->Running(); waited++)
		usleep(100 * 1000);
	const bool ended = !program->Running();
	const ProgramResult result = program->Stop(SIGKILL);
	const std::string said = result.out + result.err;
	ASSERT_TRUE(ended) << said;
	EXPECT_EQ(result.exitcode, 0) << said;
	// The level started and ran its tics.
	EXPECT_NE(result.out.find("\nmap01 - First Room\n"), std::string::npos) << result.out;
	EXPECT_EQ(said.find("\"None\""), std::string::npos) << said;
}

} // namespace
