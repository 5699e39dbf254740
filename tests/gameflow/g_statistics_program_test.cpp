// The statistics file over several starts of the real program: the test
// game copied to a file whose name holds a space, a mod's episode whose
// title quotes, and three games each ended a few tics in by "finishgame".
// Every game's run stays in the file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

std::string StatisticsProgramRead(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The runs of a statistics file: lines that begin with a tab and a
// position ("\t 1. ").
int StatisticsProgramRuns(const std::string &text)
{
	int runs = 0;
	for (size_t at = text.find("\n\t "); at != std::string::npos; at = text.find("\n\t ", at + 1))
		runs++;
	return runs;
}

TEST(StatisticsProgram, EveryGameOfAnEpisodeStaysInTheFile)
{
	ProgramSandbox sandbox;
	const std::string folder = sandbox.WorkDir() + "/base game";
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	const std::string game = folder + "/my game.wad";
	{
		const std::string testgame = StatisticsProgramRead(ProgramSandbox::TestGamePath());
		ASSERT_FALSE(testgame.empty());
		WriteBytes(game, Bytes(testgame.begin(), testgame.end()));
	}
	const std::string mod = sandbox.WorkDir() + "/episode.wad";
	WriteBytes(mod, WadBuilder()
	                    .Lump("MAPINFO", TextBytes("clearepisodes\n"
	                                               "episode MAP01\n"
	                                               "{\n"
	                                               "\tname = \"The \\\"Quoted\\\" End\"\n"
	                                               "}\n"))
	                    .Build());
	const std::string statfile = sandbox.WorkDir() + "/stats.txt";
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}};

	for (int run = 1; run <= 3; run++)
	{
		SCOPED_TRACE(run);
		std::unique_ptr<RunningProgram> program = sandbox.Start({"-iwad", game, "-file", mod, "+savestatistics", "1",
		                                                           "+statfile", statfile, "-warp", "1",
		                                                           "+wait 5;finishgame"},
		    env);
		// The game's end writes the file; the program then goes on.
		bool written = false;
		for (int attempt = 0; attempt < 600 && !written && program->Running(); attempt++)
		{
			written = StatisticsProgramRuns(StatisticsProgramRead(statfile)) == run;
			if (!written)
				usleep(100 * 1000);
		}
		const ProgramResult result = program->Stop(SIGTERM);
		const std::string said = result.out + result.err;
		EXPECT_TRUE(written) << StatisticsProgramRead(statfile) << said;
		EXPECT_EQ(result.exitcode, 0) << said;
		EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
		EXPECT_EQ(said.find("was not read completely"), std::string::npos) << said;
	}

	const std::string text = StatisticsProgramRead(statfile);
	EXPECT_EQ(text.find("\"MY GAME.MAP01\" \"The \\\"Quoted\\\" End\"\n{\n"), 0u) << text;
	for (const char *position : {"\t 1. ", "\t 2. ", "\t 3. "})
		EXPECT_NE(text.find(position), std::string::npos) << position << "\n" << text;
	// Nothing was ever set aside as unreadable.
	struct stat info;
	EXPECT_NE(stat((statfile + ".bak").c_str(), &info), 0);
}

} // namespace
