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
	// The engine archive's map definitions for the game are read, and name
	// the engine's player class, so every step after the classes runs.
	size_t at = 0;
	for (const char *step : {"G_ParseMapInfo: Load map definitions.\n", "LoadActors: Load actor definitions.\n",
	         "R_Init: Init Yelk refresh subsystem.\n", "M_Init: Init menus.\n", "P_Init: Init Playloop state.\n",
	         "D_CheckNetGame: Checking network game status.\n"})
	{
		at = result.out.find(step, at);
		EXPECT_NE(at, std::string::npos) << step << result.out;
	}
	EXPECT_EQ(result.err, "");
	EXPECT_FALSE(Has(result.out, "Script error")) << result.out;
	EXPECT_FALSE(Has(result.out, "Unknown property")) << result.out;
	EXPECT_FALSE(Has(result.out, "Select an IWAD")) << result.out;
	// The engine's player class passes every check of the class list.
	for (const char *message : {"Unknown player class", "Invalid player class", "Missing displayname"})
		EXPECT_FALSE(Has(result.out, message)) << message << "\n" << result.out;
}

TEST(TestGameProgram, ABaseGameNamedOnTheCommandLineIsUsedInstead)
{
	ProgramSandbox sandbox;
	const std::string other = sandbox.WorkDir() + "/yelk2.wad";
	WriteBytes(other, BaseGameWad(BaseGameKind::MapNumbered));
	ProgramResult result = sandbox.Run({"-iwad", other, "-norun"});
	EXPECT_EQ(result.exitcode, 255) << result.err;
	// The engine's definitions for that game give it the engine's player
	// class too.
	EXPECT_EQ(result.err, "");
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

TEST(TestGameProgram, AStartWithoutThePickerLoadsNoGtk)
{
	// The dynamic loader lists every library it maps; GTK comes only with
	// the base-game picker, which a start that finds one game never shows.
	ProgramSandbox sandbox;
	ProgramResult result = sandbox.Run({"-norun"}, {{"LD_DEBUG", "libs"}});
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_TRUE(Has(result.err, "libSDL2")) << "the loader listed no libraries:\n" << result.err.substr(0, 2000);
	EXPECT_FALSE(Has(result.err, "libgtk-3")) << result.err.substr(0, 2000);
	EXPECT_FALSE(Has(result.err, "libgdk-3")) << result.err.substr(0, 2000);
}
