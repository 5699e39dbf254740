// The renderer in the real program: started on the test game with a warp to
// its first map, the program draws frames of the level through the software
// renderer (the frame statistics page is shown each frame and written to a
// log) and closes cleanly.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "support/program_runner.h"

namespace
{

bool SwProgramHas(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

std::string SwProgramReadFile(const std::string &path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// The frames the accumulated statistics page counted in the log so far.
int SwProgramFramesLogged(const std::string &log)
{
	int frames = 0;
	size_t at = log.rfind(" counts");
	if (at == std::string::npos)
		return 0;
	size_t start = log.rfind(' ', at - 1);
	frames = std::atoi(log.substr(start + 1, at - start - 1).c_str());
	return frames;
}

} // namespace

TEST(SwRendererProgram, TheFirstMapOfTheTestGameIsRenderedFrameAfterFrame)
{
	ProgramSandbox sandbox;
	const std::string logpath = sandbox.WorkDir() + "/frames.log";
	std::unique_ptr<RunningProgram> program =
	    sandbox.Start({"-warp", "1", "+logfile", logpath, "+stat", "fps_accumulated"},
	        {
	            {"SDL_VIDEODRIVER", "dummy"},
	            {"ASAN_OPTIONS", "detect_leaks=0"},
	        });
	// Frames of the level: the page counts one per frame drawn, from the
	// moment the level was entered.
	int entered = -1, frames = 0;
	for (int attempt = 0; attempt < 600 && frames < 10; attempt++)
	{
		if (!program->Running())
			break;
		usleep(100 * 1000);
		const int counted = SwProgramFramesLogged(SwProgramReadFile(logpath));
		if (entered < 0 && SwProgramHas(program->OutputSoFar(), "map01 - First Room"))
			entered = counted;
		if (entered >= 0)
			frames = counted - entered;
	}
	EXPECT_GE(frames, 10) << program->OutputSoFar();
	EXPECT_TRUE(program->Running()) << program->OutputSoFar();

	ProgramResult result = program->Stop(SIGTERM);
	const std::string log = SwProgramReadFile(logpath);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_TRUE(SwProgramHas(log, "frame=")) << log;
	EXPECT_FALSE(SwProgramHas(result.out + log, "Tried to render from a NULL actor.")) << result.out;
	EXPECT_FALSE(SwProgramHas(result.err, "runtime error")) << result.err;
	EXPECT_FALSE(SwProgramHas(result.err, "AddressSanitizer")) << result.err;
}
