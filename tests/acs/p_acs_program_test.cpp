// Script libraries in the real program: a mod's LOADACS lump names its
// libraries, which the level setup loads with the test game's first map.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"
#include "support/testgame_mod_run.h"
#include "writers/acs_assembler.h"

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
	const ModRun run = RunTestGameWithMod(sandbox, mod, {"+developer 3", "-warp", "1", "+wait 20;quit"});
	const std::string &said = run.Said;
	EXPECT_TRUE(EndedCleanly(run));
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
	const ModRun run = RunTestGameWithMod(
	    sandbox, mod, {"-warp", "1", "+wait 20;scriptstat;acsprofile 5 avg;acsprofile bogus;quit"});
	const std::string &said = run.Said;
	EXPECT_TRUE(EndedCleanly(run));
	EXPECT_NE(said.find("script 7: Delayed"), std::string::npos) << said;
	EXPECT_EQ(said.find("script 8:"), std::string::npos) << said;
	EXPECT_NE(said.find("Top 5 scripts:"), std::string::npos) << said;
	EXPECT_NE(said.find("Module       script                    Total    Runs     Avg     Min     Max"),
	    std::string::npos)
	    << said;
	EXPECT_NE(said.find("Unknown option 'bogus'"), std::string::npos) << said;
	EXPECT_NE(said.find("acsprofile [total|min|max|avg|runs] [<limit>]"), std::string::npos) << said;
}

TEST(ACSProgram, AnOpenScriptPrintsAndRunsAScriptThroughASpecial)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/print.wad";
	// The open script logs a text built of a module string and a number,
	// runs script 9 at once through the special that answers its result
	// and logs that result; script 9 logs a text of its own and answers
	// 41.
	AcsAssembler library(AcsAssembler::Header::Enhanced);
	library.Label("open").Op(85).Op(3).Int(0).Op(225).Op(87).Op(3).Int(12).Op(88).Op(270);
	library.Op(85).Op(3).Int(1).Op(225).Op(87);
	for (int32_t v : {9, 0, 0, 0, 0})
		library.Op(3).Int(v);
	library.Op(263).Index(84).Op(88).Op(270).Op(1);
	library.Label("nine").Op(85).Op(3).Int(2).Op(225).Op(87).Op(270).Op(3).Int(41).Op(257).Op(1);
	library.Script(7, 1, 0, "open").Script(9, 0, 0, "nine");
	library.String("open script counts ").String("script nine answered ").String("script nine runs");
	WriteBytes(mod, WadBuilder()
	                    .Marker("A_START")
	                    .Lump("PRINTLIB", library.Build())
	                    .Marker("A_END")
	                    .Lump("LOADACS", TextBytes("PRINTLIB\n"))
	                    .Build());
	const ModRun run = RunTestGameWithMod(sandbox, mod, {"-warp", "1", "+wait 20;quit"});
	const std::string &said = run.Said;
	EXPECT_TRUE(EndedCleanly(run));
	const size_t counts = said.find("open script counts 12\n");
	const size_t runs = said.find("script nine runs\n");
	const size_t answered = said.find("script nine answered 41\n");
	EXPECT_NE(counts, std::string::npos) << said;
	EXPECT_NE(runs, std::string::npos) << said;
	EXPECT_NE(answered, std::string::npos) << said;
	EXPECT_LT(counts, runs) << said;
	EXPECT_LT(runs, answered) << said;
}

TEST(ACSProgram, AnOpenScriptChangesTheLevel)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/leave.wad";
	// The library loads with every map. Its open script counts the visits in
	// a global variable, logs the count and the map's name, and on the first
	// visit leaves for MAP02 without the statistics screen.
	AcsAssembler library(AcsAssembler::Header::Enhanced);
	library.Label("open").Op(188).Index(0);
	library.Op(85).Op(3).Int(0).Op(225).Op(87).Op(182).Index(0).Op(88);
	library.Op(3).Int(1).Op(225).Op(87).Op(3).Int(-2).Op(131).Op(270);
	library.Op(182).Index(0).Op(3).Int(1).Op(19).Op(79).LabelRef("stay");
	library.Op(3).Int(2).Op(225).Op(3).Int(0).Op(3).Int(0x10).Op(3).Int(-1).Op(327);
	library.Label("stay").Op(1);
	library.Script(3, 1, 0, "open");
	library.String("visit ").String(" of ").String("map02");
	WriteBytes(mod, WadBuilder()
	                    .Marker("A_START")
	                    .Lump("LEAVELIB", library.Build())
	                    .Marker("A_END")
	                    .Lump("LOADACS", TextBytes("LEAVELIB\n"))
	                    .Build());
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}};
	// Console commands queued at the start do not outlive the level change,
	// so the program is stopped from here once the second map has logged.
	std::unique_ptr<RunningProgram> program =
	    sandbox.Start({"-iwad", ProgramSandbox::TestGamePath(), "-file", mod, "-warp", "1"}, env);
	ASSERT_NE(program, nullptr);
	bool arrived = false;
	for (int attempt = 0; attempt < 600 && !arrived && program->Running(); attempt++)
	{
		arrived = program->OutputSoFar().find("visit 2 of MAP02\n") != std::string::npos;
		if (!arrived)
			usleep(100 * 1000);
	}
	const ProgramResult result = program->Stop(SIGKILL);
	const std::string said = result.out + result.err;
	EXPECT_TRUE(arrived) << said;
	EXPECT_EQ(result.termsignal, SIGKILL) << "the program was still running: " << said;
	EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
	EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
	const size_t first = said.find("visit 1 of MAP01\n");
	const size_t second = said.find("visit 2 of MAP02\n");
	EXPECT_NE(first, std::string::npos) << said;
	EXPECT_NE(second, std::string::npos) << said;
	EXPECT_LT(first, second) << said;
	EXPECT_EQ(said.find("visit 3"), std::string::npos) << said;
}

TEST(ACSProgram, TheLengthOfNoTextWarnsOnceInTheProgramsRun)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/strlen.wad";
	// The open script asks three times for the length of a handle that names
	// no text and logs the three answers.
	AcsAssembler library(AcsAssembler::Header::Enhanced);
	library.Label("open").Op(85);
	for (int i = 0; i < 3; i++)
		library.Op(3).Int(0x7FFFF00).Op(253).Op(88);
	library.Op(270).Op(1);
	library.Script(4, 1, 0, "open");
	WriteBytes(mod, WadBuilder()
	                    .Marker("A_START")
	                    .Lump("LENLIB", library.Build())
	                    .Marker("A_END")
	                    .Lump("LOADACS", TextBytes("LENLIB\n"))
	                    .Build());
	const ModRun run = RunTestGameWithMod(sandbox, mod, {"-warp", "1", "+wait 10;quit"});
	const std::string &said = run.Said;
	EXPECT_TRUE(EndedCleanly(run));
	EXPECT_NE(said.find("000\n"), std::string::npos) << said;
	const std::string warning = "Warning: ACS function strlen called with invalid string argument.\n";
	const size_t first = said.find(warning);
	EXPECT_NE(first, std::string::npos) << said;
	EXPECT_EQ(said.find(warning, first + 1), std::string::npos) << said;
}

TEST(ACSProgram, AnEnterScriptReachesThePlayersActorAndInventory)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/enter.wad";
	// Enter scripts run with the entering player's actor as activator.
	// Script 9 writes the actor's score and keeps waiting while it reads
	// back; script 10 gives the test game's ammunition and keeps waiting
	// while at least that much is held; script 11 ends at once.
	AcsAssembler library(AcsAssembler::Header::Enhanced);
	library.String("Pellets");
	library.Label("score")
	    .Op(3).Int(0).Op(3).Int(22).Op(3).Int(4321).Op(245)
	    .Op(3).Int(0).Op(3).Int(22).Op(246)
	    .Op(3).Int(4321).Op(19).Op(79).LabelRef("end")
	    .Label("wait9").Op(56).Int(1).Op(52).LabelRef("wait9");
	library.Label("ammo")
	    .Op(144).Int(0).Int(5)
	    .Op(148).Int(0).Op(3).Int(5).Op(24).Op(79).LabelRef("end")
	    .Label("wait10").Op(56).Int(1).Op(52).LabelRef("wait10");
	library.Label("end").Op(1);
	library.Script(9, 4, 0, "score").Script(10, 4, 0, "ammo").Script(11, 4, 0, "end");
	WriteBytes(mod, WadBuilder()
	                    .Marker("A_START")
	                    .Lump("ENTERLIB", library.Build())
	                    .Marker("A_END")
	                    .Lump("LOADACS", TextBytes("ENTERLIB\n"))
	                    .Build());
	const ModRun run = RunTestGameWithMod(sandbox, mod, {"-warp", "1", "+wait 20;scriptstat;quit"});
	const std::string &said = run.Said;
	EXPECT_TRUE(EndedCleanly(run));
	EXPECT_EQ(said.find("Unknown P-Code"), std::string::npos) << said;
	EXPECT_NE(said.find("script 9: Delayed"), std::string::npos) << said;
	EXPECT_NE(said.find("script 10: Delayed"), std::string::npos) << said;
	EXPECT_EQ(said.find("script 11:"), std::string::npos) << said;
}

} // namespace
