// Demos through the real program on the test game: a game recorded with
// "-record", played back with "-playdemo" to its end, and timed with
// "-timedemo", which ends the program with its report.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace
{

const std::map<std::string, std::string> DemoProgramEnv = {
    // No display is needed to play: SDL's dummy video driver.
    {"SDL_VIDEODRIVER", "dummy"},
    {"ASAN_OPTIONS", "detect_leaks=0"},
};

bool DemoProgramHas(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// Waits until the program has printed the text, or ended, or a minute has
// passed.
bool DemoProgramWaitFor(RunningProgram &program, const std::string &text)
{
	for (int attempt = 0; attempt < 600; attempt++)
	{
		if (DemoProgramHas(program.OutputSoFar(), text))
			return true;
		if (!program.Running())
			return DemoProgramHas(program.OutputSoFar(), text);
		usleep(100 * 1000);
	}
	return false;
}

TEST(DemoProgram, ARecordedGamePlaysBackToItsEndAndTimes)
{
	ProgramSandbox sandbox;
	TempDir dir;
	const std::string demo = dir.File("walk");

	{
		std::unique_ptr<RunningProgram> program = sandbox.Start({"-record", demo, "-warp", "1"}, DemoProgramEnv);
		ASSERT_TRUE(DemoProgramWaitFor(*program, "\nmap01 - First Room\n")) << program->OutputSoFar();
		// A second of play goes into the demo.
		sleep(1);
		ProgramResult result = program->Stop(SIGTERM);
		EXPECT_EQ(result.exitcode, 0) << result.err;
		// Quitting ends the recording and saves it.
		EXPECT_TRUE(DemoProgramHas(result.out, "Demo " + demo + ".lmp recorded\n")) << result.out;
		EXPECT_FALSE(DemoProgramHas(result.err, "runtime error")) << result.err;
	}
	ASSERT_TRUE(dir.Exists("walk.lmp"));
	const std::string bytes = dir.Read("walk.lmp");
	ASSERT_GT(bytes.size(), 12u);
	EXPECT_EQ(bytes.substr(0, 4), "FORM");
	EXPECT_EQ(bytes.substr(8, 8), "YDEMYDHD");

	{
		std::unique_ptr<RunningProgram> program = sandbox.Start({"-playdemo", demo}, DemoProgramEnv);
		EXPECT_TRUE(DemoProgramWaitFor(*program, "Demo ended.\n")) << program->OutputSoFar();
		ProgramResult result = program->Stop(SIGTERM);
		EXPECT_EQ(result.exitcode, 0) << result.err;
		EXPECT_TRUE(DemoProgramHas(result.out, "Playing demo " + demo + "\n")) << result.out;
		EXPECT_TRUE(DemoProgramHas(result.out, "\nmap01 - First Room\n")) << result.out;
		EXPECT_FALSE(DemoProgramHas(result.out, "Demo is mangled")) << result.out;
		EXPECT_FALSE(DemoProgramHas(result.err, "runtime error")) << result.err;
	}

	{
		// The timing run ends the program by itself.
		const ProgramResult result = sandbox.Run({"-timedemo", demo, "-nodraw"}, DemoProgramEnv);
		EXPECT_NE(result.exitcode, 0);
		EXPECT_EQ(result.termsignal, 0);
		const std::string all = result.out + result.err;
		EXPECT_TRUE(DemoProgramHas(all, "timed ")) << all;
		EXPECT_TRUE(DemoProgramHas(all, " gametics in ")) << all;
		EXPECT_TRUE(DemoProgramHas(all, " fps)\n(This is not really an error.)")) << all;
		EXPECT_FALSE(DemoProgramHas(all, "runtime error")) << all;
	}
}

TEST(DemoProgram, ADemoThatIsNoDemoIsRefusedAtStart)
{
	ProgramSandbox sandbox;
	TempDir dir;
	dir.Write("junk.lmp", "JUNKJUNKJUNK");
	std::unique_ptr<RunningProgram> program = sandbox.Start({"-playdemo", dir.File("junk")}, DemoProgramEnv);
	EXPECT_TRUE(DemoProgramWaitFor(*program, "Cannot play non-Thyrrel demos.")) << program->OutputSoFar();
	// The program stays up at its console.
	sleep(1);
	EXPECT_TRUE(program->Running());
	ProgramResult result = program->Stop(SIGTERM);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_FALSE(DemoProgramHas(result.err, "runtime error")) << result.err;
}

} // namespace
