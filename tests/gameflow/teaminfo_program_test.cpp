// TEAMINFO in the real program: start-up reads the engine's teams and a
// mod's, and stops when the mod leaves fewer than two.

#include <gtest/gtest.h>

#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

ProgramResult RunWithTeams(const ProgramSandbox &sandbox, const std::string &teaminfo)
{
	const std::string path = sandbox.WorkDir() + "/teams.wad";
	WriteBytes(path, WadBuilder().Lump("TEAMINFO", TextBytes(teaminfo)).Build());
	return sandbox.Run({"-file", path, "-norun"}, {{"SDL_VIDEODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
}

TEST(TeamInfoProgram, AModThatClearsEveryTeamStopsStartUp)
{
	ProgramSandbox sandbox;
	ProgramResult result = RunWithTeams(sandbox, "ClearTeams");
	EXPECT_NE(result.exitcode, 0);
	const std::string all = result.out + result.err;
	EXPECT_NE(all.find("ParseTeamInfo: At least two teams must be defined in TEAMINFO."), std::string::npos) << all;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
}

TEST(TeamInfoProgram, AModsTeamsAreRead)
{
	ProgramSandbox sandbox;
	ProgramResult result = RunWithTeams(sandbox, "ClearTeams Team \"North\" { } Team \"South\" { Game Any }");
	// "-norun" ends a start-up that went through with 255 and no error.
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_EQ(result.err, "");
	EXPECT_NE(result.out.find("ParseTeamInfo: Load team definitions.\n"), std::string::npos) << result.out;
	EXPECT_EQ(result.out.find("ParseTeamInfo: At least"), std::string::npos) << result.out;
}

} // namespace
