// The music the real program chooses on the test game: MAP01's own when the
// map starts, read back through the console's music commands, which also
// change, stop and query it.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/program_runner.h"

namespace
{

TEST(MusicProgram, TheFirstMapsMusicIsChosenAndTheCommandsChangeIt)
{
	ProgramSandbox sandbox;
	const std::map<std::string, std::string> env = {
	    {"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
	const ProgramResult result = sandbox.Run({"-iwad", ProgramSandbox::TestGamePath(), "-warp", "1",
	                                             "+wait 10;echo musicmark1;changemus;stopmus;echo musicmark2;changemus;"
	                                             "changemus TGMROOM 2;echo musicmark3;changemus;"
	                                             "changemus NOSUCHTUNE;echo musicmark4;changemus;"
	                                             "stopmus;torqe 01;echo musicmark5;changemus;quit"},
	    env);
	const std::string said = result.out + result.err;
	EXPECT_EQ(result.termsignal, 0) << said;
	EXPECT_EQ(result.exitcode, 0) << said;
	EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
	EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
	const auto after = [&](const std::string &mark) {
		const size_t at = said.find(mark + "\n");
		return at == std::string::npos ? std::string() : said.substr(at + mark.size() + 1);
	};
	// The map's music, from its MAPINFO entry, is current once it started.
	EXPECT_EQ(after("musicmark1").rfind("currently playing TGMROOM\n", 0), 0u) << said;
	EXPECT_EQ(after("musicmark2").rfind("no music playing\n", 0), 0u) << said;
	EXPECT_EQ(after("musicmark3").rfind("currently playing TGMROOM\n", 0), 0u) << said;
	// A name that is nowhere leaves what was chosen.
	EXPECT_EQ(after("musicmark4").rfind("currently playing TGMROOM\n", 0), 0u) << said;
	EXPECT_NE(said.find("Music \"NOSUCHTUNE\" not found\n"), std::string::npos) << said;
	// The music cheat's command plays a map's music by its number.
	EXPECT_NE(said.find("Music change\n"), std::string::npos) << said;
	EXPECT_EQ(after("musicmark5").rfind("currently playing TGMROOM\n", 0), 0u) << said;
}

} // namespace
