// The real program on the test game, started straight into its first map
// with a command string that waits on the command line: what follows the
// wait runs once the level has started (the level start destroys every
// thinker made before it), and the window shows the level's view, not a
// black screen.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/run_command.h"
#include "support/xvfb.h"
#include "support/xwd_reader.h"

namespace
{

// The program's window, found by its process; width 0 when none.
FXwdImage StartupWaitProgramCapture(const FXvfb &server, pid_t pid)
{
	FXwdImage image;
	auto [found, ids] = RunCommand("DISPLAY=" + server.Name() + " xdotool search --pid " + std::to_string(pid) + " 2>/dev/null");
	if (found != 0 || ids.empty())
		return image;
	const std::string window = ids.substr(0, ids.find('\n'));
	auto [status, out] = RunCommand("xwd -silent -display " + server.Name() + " -id " + window + " 2>/dev/null");
	std::string error;
	if (status != 0 || !ReadXwd(std::vector<uint8_t>(out.begin(), out.end()), image, error))
		image = FXwdImage();
	return image;
}

// The share of the picture's pixels that are pure black.
double StartupWaitProgramBlackShare(const FXwdImage &image)
{
	if (image.Width <= 0 || image.Height <= 0)
		return 1;
	long black = 0;
	for (int y = 0; y < image.Height; y++)
		for (int x = 0; x < image.Width; x++)
			black += (image.At(x, y) & 0xFFFFFF) == 0;
	return double(black) / (double(image.Width) * image.Height);
}

// Runs the program with the map named as args says and checks what the
// file's comment promises.
void StartupWaitProgramRun(const std::vector<std::string> &mapArgs)
{
	ProgramSandbox sandbox;
	const std::string program = ProgramSandbox::ProgramPath();
	const std::string wad = program.substr(0, program.rfind('/')) + "/testgame.wad";
	ASSERT_EQ(access(wad.c_str(), R_OK), 0) << "the test game is built beside the program: " << wad;

	std::vector<std::string> args = {"-iwad", wad};
	args.insert(args.end(), mapArgs.begin(), mapArgs.end());
	args.push_back("+wait 5;echo StartupWaitRan;wait 70;quit");
	// A private X server that another test's starting at the same moment
	// leaves unreachable makes the program stop before its window opens;
	// that says nothing of the program, so it gets a fresh server.
	std::unique_ptr<FXvfb> server;
	std::unique_ptr<RunningProgram> running;
	for (int tries = 0; tries < 3; tries++)
	{
		running.reset();
		server = std::make_unique<FXvfb>("1024x768x24");
		ASSERT_XSERVER(*server);
		running = sandbox.Start(args, {
		                                  {"DISPLAY", server->Name()},
		                                  {"SDL_VIDEODRIVER", "x11"},
		                                  // Exact pixels: SDL's software renderer.
		                                  {"SDL_RENDER_DRIVER", "software"},
		                                  // SDL's X11 back end leaves buffers behind in
		                                  // libraries it has unloaded by then, which the
		                                  // leak checker can neither name nor suppress.
		                                  {"ASAN_OPTIONS", "detect_leaks=0"},
		                              });
		for (int waited = 0; waited < 600 && running->Running() &&
		     running->OutputSoFar().find("Resolution: ") == std::string::npos;
		     waited++)
			usleep(50 * 1000);
		if (running->Running())
			break;
		ProgramResult ended = running->Stop(SIGTERM);
		if (ended.err.find("x11 not available") == std::string::npos)
			FAIL() << "the program ended before its window opened:\n" << ended.out << ended.err;
	}
	ASSERT_TRUE(running->Running()) << "no X server stayed reachable for the program";

	// The level's tics have begun once the text after the first wait ran.
	for (int waited = 0; waited < 1200 && running->Running() &&
	     running->OutputSoFar().find("StartupWaitRan") == std::string::npos;
	     waited++)
		usleep(50 * 1000);
	EXPECT_NE(running->OutputSoFar().find("StartupWaitRan"), std::string::npos)
	    << "the text after the command line's wait never ran:\n" << running->OutputSoFar();

	// The second wait leaves two seconds of the level in the window.
	FXwdImage image;
	for (int attempt = 0; attempt < 40 && running->Running(); attempt++)
	{
		image = StartupWaitProgramCapture(*server, running->GetPid());
		if (image.Width > 0 && StartupWaitProgramBlackShare(image) < 0.5)
			break;
		usleep(50 * 1000);
	}
	EXPECT_EQ(image.Width, 1024);
	EXPECT_LT(StartupWaitProgramBlackShare(image), 0.5) << "the level's view is black";

	// And "quit" after it ends the program by itself.
	for (int waited = 0; waited < 1200 && running->Running(); waited++)
		usleep(50 * 1000);
	const bool ended = !running->Running();
	ProgramResult result = running->Stop(SIGKILL);
	EXPECT_TRUE(ended) << "the program did not quit:\n" << result.out;
	EXPECT_EQ(result.exitcode, 0) << result.err;
}

} // namespace

TEST(StartupWaitProgram, TheCommandLineWaitRunsInTheWarpedToLevelOverItsView)
{
	StartupWaitProgramRun({"-warp", "1"});
}

// A map asked for by a command of the command line is started, not given
// up for the title loop.
TEST(StartupWaitProgram, TheCommandLineWaitRunsInTheMapCommandsLevelOverItsView)
{
	StartupWaitProgramRun({"+map MAP01"});
}
