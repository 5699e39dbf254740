// The program and the test game the build writes beside it: started with
// no base game named, it finds and starts that game without asking; a base
// game named with -iwad is used instead.

#include <gtest/gtest.h>

#include <string>

#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

bool Has(const std::string &text, const std::string &what)
{
	return text.find(what) != std::string::npos;
}

} // namespace

TEST(TestGameProgram, WithNoBaseGameNamedTheTestGameBesideTheProgramStarts)
{
	ProgramSandbox sandbox;
	ProgramResult result = sandbox.Run({"-norun"});
	EXPECT_EQ(result.exitcode, 255) << result.err;
	// Start-up reads the game's files and runs every step, its player class
	// and big font found, up to where -norun ends it.
	EXPECT_TRUE(Has(result.out, " adding " + ProgramSandbox::TestGamePath() + ", ")) << result.out;
	EXPECT_TRUE(Has(result.out, "LoadActors: Load actor definitions.\n")) << result.out;
	EXPECT_TRUE(Has(result.out, "D_CheckNetGame: Checking network game status.\n")) << result.out;
	EXPECT_EQ(result.err, "");
	EXPECT_FALSE(Has(result.out, "Select an IWAD")) << result.out;
}

TEST(TestGameProgram, ABaseGameNamedOnTheCommandLineIsUsedInstead)
{
	ProgramSandbox sandbox;
	const std::string other = sandbox.WorkDir() + "/yelk2.wad";
	WriteBytes(other, BaseGameWad(BaseGameKind::MapNumbered));
	ProgramResult result = sandbox.Run({"-iwad", other, "-norun"});
	EXPECT_EQ(result.exitcode, 255) << result.err;
	EXPECT_TRUE(Has(result.out, other)) << result.out;
	EXPECT_FALSE(Has(result.out, "testgame.wad")) << result.out;
}

TEST(TestGameProgram, AProgramFolderWithoutItFindsNoBaseGame)
{
	ProgramSandbox sandbox;
	ProgramResult result = sandbox.Run({"-norun"}, {}, sandbox.BareProgramArgv0());
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_TRUE(Has(result.err, "Cannot find a game IWAD")) << result.err;
}
