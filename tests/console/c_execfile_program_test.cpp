// The "+" commands of the real program's command line after a map to start
// ("+map" or -warp): a "+wait" among them holds the commands after it for
// its tics of the level that the command line starts, and then they run.
// A mod's event handler reports the level and its time as it plays.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

constexpr const char *ExecListProbeScript = R"(version "2.4"
class ExecListProbe : EventHandler
{
	override void WorldTick()
	{
		if (level.maptime % 10 == 0 || level.maptime >= 30)
			Console.Printf("probe: %s %d", level.MapName, level.maptime);
	}
}
)";

struct FProbeRun
{
	ProgramResult Result;
	bool Ended = false;
	std::string LastMap;
	int LastTime = -1;
};

// Runs the test game with the probe and the arguments; a program that has
// not ended within a minute is killed.
FProbeRun RunWithProbe(const std::vector<std::string> &arguments)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/probe.wad";
	WriteBytes(mod, WadBuilder()
	                    .Lump("YSCRIPT", TextBytes(ExecListProbeScript))
	                    .Lump("MAPINFO", TextBytes("gameinfo\n{\n\tAddEventHandlers = \"ExecListProbe\"\n}\n"))
	                    .Build());
	std::vector<std::string> args = {"-iwad", ProgramSandbox::TestGamePath(), "-file", mod};
	args.insert(args.end(), arguments.begin(), arguments.end());
	std::unique_ptr<RunningProgram> program =
	    sandbox.Start(args, {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}});
	FProbeRun run;
	for (int waited = 0; waited < 600 && program->Running(); waited++)
		usleep(100 * 1000);
	run.Ended = !program->Running();
	run.Result = program->Stop(SIGKILL);
	const std::regex probe("probe: (\\S+) (\\d+)");
	const std::string &out = run.Result.out;
	for (auto it = std::sregex_iterator(out.begin(), out.end(), probe); it != std::sregex_iterator(); ++it)
	{
		// "+map" keeps the name as typed; a warp makes it.
		run.LastMap.clear();
		for (char ch : (*it)[1].str())
			run.LastMap += char(toupper(static_cast<unsigned char>(ch)));
		run.LastTime = std::stoi((*it)[2].str());
	}
	return run;
}

TEST(ExecListProgram, CommandsAfterAWaitRunThatManyTicsIntoTheLevelTheCommandLineStarts)
{
	struct Case
	{
		std::vector<std::string> Args;
		const char *Map;
		int Tics;
	};
	const Case cases[] = {
		{{"+map", "map02", "+wait", "100", "+quit"}, "MAP02", 100},
		{{"-warp", "2", "+wait", "35", "+quit"}, "MAP02", 35},
	};
	for (const Case &c : cases)
	{
		std::string line;
		for (const std::string &arg : c.Args)
			line += arg + " ";
		SCOPED_TRACE(line);
		const FProbeRun run = RunWithProbe(c.Args);
		const std::string said = run.Result.out + run.Result.err;
		ASSERT_TRUE(run.Ended) << "the program never quit:\n" << said;
		EXPECT_EQ(run.Result.termsignal, 0) << said;
		EXPECT_EQ(run.Result.exitcode, 0) << said;
		EXPECT_NE(said.find("\nmap02 - Twelve Sectors\n"), std::string::npos) << said;
		// The quit came after the wait, and not much later: a tic or two
		// for the command that carries the rest to count down.
		EXPECT_EQ(run.LastMap, c.Map) << said;
		EXPECT_GE(run.LastTime, c.Tics - 1) << said;
		EXPECT_LE(run.LastTime, c.Tics + 2) << said;
	}
}

} // namespace
