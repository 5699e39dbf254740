// The particle pool in the real program on the test game: a pool size from
// the command line, and r_maxparticles corrected and the pool rebuilt while
// a level runs, with the corrected value archived at exit.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/program_runner.h"

namespace
{

TEST(ParticlesProgram, AnOutOfRangePoolSizeIsCorrectedWhileALevelRuns)
{
	ProgramSandbox sandbox;
	const ProgramResult result = sandbox.Run({"-iwad", ProgramSandbox::TestGamePath(), "-warp", "1", "-numparticles",
	                                             "50", "+wait 10;r_maxparticles 0;r_maxparticles;r_maxparticles 99999;"
	                                                   "r_maxparticles;r_particles false;wait 10;quit"},
	    {{"SDL_VIDEODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
	EXPECT_EQ(result.termsignal, 0);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	const std::string &out = result.out;
	EXPECT_NE(out.find("\"r_maxparticles\" is \"4000\" (default: \"4000\")"), std::string::npos) << out;
	EXPECT_NE(out.find("\"r_maxparticles\" is \"65535\" (default: \"4000\")"), std::string::npos) << out;

	std::ifstream ini(sandbox.Home() + "/.config/thyrrel/thyrrel.ini");
	std::stringstream text;
	text << ini.rdbuf();
	EXPECT_NE(text.str().find("r_maxparticles=65535\n"), std::string::npos) << text.str();
}

} // namespace
