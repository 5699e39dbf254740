// Script libraries in the real program: a mod's LOADACS lump names its
// libraries, which the level setup loads with the test game's first map.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/acs_assembler.h"
#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

TEST(ACSProgram, AModsLibrariesLoadWithTheMapAndBadOnesAreReported)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/libs.wad";
	AcsAssembler good(AcsAssembler::Header::Compact);
	good.Label("open").Op(1).Script(7, 1, 0, "open").String("library text").MapVarString(0);
	AcsAssembler::Bytes bad = AcsAssembler(AcsAssembler::Header::Basic).Build();
	bad[3] = 'x';
	WriteBytes(mod, WadBuilder()
	                    .Marker("A_START")
	                    .Lump("GOODLIB", good.Build())
	                    .Lump("BADLIB", bad)
	                    .Marker("A_END")
	                    .Lump("LOADACS", TextBytes("GOODLIB MISSLIB\nBADLIB GOODLIB\n"))
	                    .Build());
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}};
	const ProgramResult result = sandbox.Run(
	    {"-iwad", ProgramSandbox::TestGamePath(), "-file", mod, "+developer 3", "-warp", "1", "+wait 20;quit"}, env);
	const std::string said = result.out + result.err;
	EXPECT_EQ(result.termsignal, 0) << said;
	EXPECT_EQ(result.exitcode, 0) << said;
	EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
	EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
	EXPECT_NE(said.find("Could not find autoloaded ACS library MISSLIB"), std::string::npos) << said;
	EXPECT_NE(said.find("BADLIB: invalid ACS module"), std::string::npos) << said;
	// The good library loads once, though it is named twice.
	const size_t loaded = said.find("Loaded 1 scripts, 0 functions");
	EXPECT_NE(loaded, std::string::npos) << said;
	EXPECT_EQ(said.find("Loaded 1 scripts, 0 functions", loaded + 1), std::string::npos) << said;
	EXPECT_NE(said.find("map01"), std::string::npos) << said;
}

TEST(ACSProgram, TheConsoleListsTheRunningScriptsAndTheirProfiles)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/open.wad";
	// An open script, started with the level, that waits a tic at a time
	// and counts its passes in world variable 3, and a closed one that
	// never runs.
	AcsAssembler library(AcsAssembler::Header::Compact);
	library.Label("open").Op(48).Index(3).Op(56).Int(1).Op(52).LabelRef("open");
	library.Script(7, 1, 0, "open").Script(8, 0, 0, "open");
	WriteBytes(mod, WadBuilder()
	                    .Marker("A_START")
	                    .Lump("OPENLIB", library.Build())
	                    .Marker("A_END")
	                    .Lump("LOADACS", TextBytes("OPENLIB\n"))
	                    .Build());
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}};
	const ProgramResult result = sandbox.Run({"-iwad", ProgramSandbox::TestGamePath(), "-file", mod, "-warp", "1",
	                                             "+wait 20;scriptstat;acsprofile 5 avg;acsprofile bogus;quit"},
	    env);
	const std::string said = result.out + result.err;
	EXPECT_EQ(result.termsignal, 0) << said;
	EXPECT_EQ(result.exitcode, 0) << said;
	EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
	EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
	EXPECT_NE(said.find("script 7: Delayed"), std::string::npos) << said;
	EXPECT_EQ(said.find("script 8:"), std::string::npos) << said;
	EXPECT_NE(said.find("Top 5 scripts:"), std::string::npos) << said;
	EXPECT_NE(said.find("Module       script                    Total    Runs     Avg     Min     Max"),
	    std::string::npos)
	    << said;
	EXPECT_NE(said.find("Unknown option 'bogus'"), std::string::npos) << said;
	EXPECT_NE(said.find("acsprofile [total|min|max|avg|runs] [<limit>]"), std::string::npos) << said;
}

} // namespace
