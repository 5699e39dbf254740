// Walking in the real program: on the test game's first map in a window of
// a private X server, the forward key of a fresh configuration's bindings,
// held for a second, moves the player's pawn, as the position the console
// prints before and after shows.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/run_command.h"
#include "support/xvfb.h"

namespace
{

// Every position "currentpos" printed so far, as x and y.
std::vector<std::pair<double, double>> InputProgramPositions(const std::string &text)
{
	std::vector<std::pair<double, double>> found;
	const std::regex line(R"(Current player position: \((-?[0-9.]+),(-?[0-9.]+),)");
	for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
		found.emplace_back(std::stod((*it)[1].str()), std::stod((*it)[2].str()));
	return found;
}

// Waits until the program has printed the text, or ended, or a minute has
// passed.
bool InputProgramWaitFor(RunningProgram &program, const std::string &text)
{
	for (int attempt = 0; attempt < 600; attempt++)
	{
		if (program.OutputSoFar().find(text) != std::string::npos)
			return true;
		if (!program.Running())
			break;
		usleep(100 * 1000);
	}
	return program.OutputSoFar().find(text) != std::string::npos;
}

// Sends keys to the program's window as a user at the keyboard would: the
// window takes the focus, then each step (an xdotool command, or a pause)
// runs against the focused window, which is what a real keyboard reaches.
void InputProgramKeys(const std::string &display, const std::vector<std::string> &steps)
{
	const std::string tool = "DISPLAY=" + display + " timeout 20 xdotool ";
	std::string command = tool + "search --sync --name '^THYRREL ' windowfocus --sync";
	for (const std::string &step : steps)
		command += step.rfind("sleep ", 0) == 0 ? " && " + step : " && " + tool + step;
	auto [status, out] = RunCommand(command);
	EXPECT_EQ(status, 0) << out;
}

// The console's key opens the console, the command is typed and entered,
// and the key closes it again.
std::vector<std::string> InputProgramConsoleCommand(const char *command)
{
	return {"key grave", "sleep 0.3", std::string("type '") + command + "'", "key Return", "sleep 0.3", "key grave",
	    "sleep 0.3"};
}

TEST(InputProgram, TheForwardKeyWalksThePlayerOnTheFirstMap)
{
	FXvfb server;
	ASSERT_XSERVER(server);
	ProgramSandbox sandbox;
	std::unique_ptr<RunningProgram> program = sandbox.Start({"-warp", "1"},
	    {
	        {"DISPLAY", server.Name()},
	        {"SDL_VIDEODRIVER", "x11"},
	        {"ASAN_OPTIONS", "detect_leaks=0"},
	    });
	ASSERT_TRUE(InputProgramWaitFor(*program, "\nmap01 - First Room\n")) << program->OutputSoFar();
	sleep(1);

	InputProgramKeys(server.Name(), InputProgramConsoleCommand("currentpos"));
	ASSERT_TRUE(InputProgramWaitFor(*program, "Current player position")) << program->OutputSoFar();
	std::vector<std::string> walk = {"keydown w", "sleep 1", "keyup w", "sleep 0.5"};
	for (const std::string &step : InputProgramConsoleCommand("currentpos"))
		walk.push_back(step);
	InputProgramKeys(server.Name(), walk);
	for (int attempt = 0; attempt < 100 && InputProgramPositions(program->OutputSoFar()).size() < 2; attempt++)
		usleep(100 * 1000);

	const std::vector<std::pair<double, double>> positions = InputProgramPositions(program->OutputSoFar());
	ProgramResult result = program->Stop(SIGTERM);
	ASSERT_EQ(positions.size(), 2u) << result.out << result.err;
	const double dx = positions[1].first - positions[0].first;
	const double dy = positions[1].second - positions[0].second;
	// A second of walking covers far more than a pawn's width.
	EXPECT_GT(dx * dx + dy * dy, 32. * 32.) << result.out;
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
}

} // namespace
