#pragma once
// The real program on the test game in a window of a private X server, as
// a person plays it: keys sent to the window, screenshots taken by the
// engine's own screenshot key, the position read through the console's
// "currentpos" (bound to a key on the command line), and an end by a close
// request or a console command. The screen shows no console messages: the
// scenarios read them from the output. Every wait is bounded by seconds, so a
// scenario that goes wrong fails quickly.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/program_runner.h"
#include "support/xvfb.h"
#include "support/xwd_reader.h"

// A screenshot as the engine wrote it: palette indices row by row and the
// file's palette.
struct FPlayableShot
{
	std::string Path;
	std::vector<uint8_t> File;
	int Width = 0, Height = 0;
	std::vector<uint8_t> Pixels;
	uint8_t Palette[256][3] = {};

	uint8_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// What "currentpos" printed.
struct FPlayablePosition
{
	double X = 0, Y = 0, Z = 0, Angle = 0;
};

class FPlayableWindow
{
public:
	// The key the command line binds to "currentpos".
	static constexpr const char *PositionKey = "p";
	// Printed once the level has run a second of tics, so its view has
	// been drawn.
	static constexpr const char *ReadyText = "FirstPlayableReady";

	// Starts the program with the test game and these arguments (the map
	// to start) in a 1024 x 768 screen; screenshots go to shotdir. Without
	// inLevel the program starts where its arguments leave it (the title
	// loop when they name no map) and the start waits only for its window:
	// the console's waiting commands stand still outside a level.
	FPlayableWindow(const std::vector<std::string> &mapArgs, const std::string &shotdir, bool inLevel = true);
	// Starts the program the same way on a display the caller keeps, so
	// that several programs share one screen, and returns at once: a
	// program that waits for others before its level (a network game's)
	// is started beside them, and AwaitLevel() then waits for it.
	FPlayableWindow(const std::vector<std::string> &mapArgs, const std::string &shotdir, FXvfb &display);
	~FPlayableWindow();

	// Waits up to the seconds for the window and the level's first second;
	// false, with StartError() saying why, when they do not come.
	bool AwaitLevel(double seconds);

	// Empty when the window is up and the level drawn; otherwise why not,
	// a missing X server included: a test that needs the window fails.
	const std::string &StartError() const { return Error; }

	// Runs xdotool steps ("key F12", "keydown w", "sleep 0.5") in one run of
	// the tool against the focused window; false with the tool's output in
	// error on a failure.
	bool Keys(const std::vector<std::string> &steps, std::string &error);
	// The console key, the command typed and entered, the console closed.
	bool ConsoleCommand(const std::string &command, std::string &error);
	// Presses the position key and reads what it printed.
	bool Position(FPlayablePosition &pos, std::string &error);
	// Presses the screenshot key and reads the file the engine wrote, then
	// gives the file the name (with ".png") in its folder, so a person finds
	// each picture of a scenario by what it shows. Other key steps may ask
	// for the picture instead (Return after "screenshot" is typed at the
	// console, which keeps the screenshot key for itself).
	bool Screenshot(FPlayableShot &shot, const std::string &name, std::string &error,
	    const std::vector<std::string> &keys = {"key F12"});
	// The window's pixels as the X server shows them, read with xwd: what
	// a menu shows, which the screenshot keys do not reach.
	bool WindowDump(FXwdImage &image, std::string &error);
	// The window's size as the X server has it.
	bool WindowSize(int &width, int &height, std::string &error);
	// Sends the window a close request.
	bool RequestClose(std::string &error);

	// Waits up to the seconds for the text to appear count times in the
	// output (or for the program to end).
	bool WaitForCount(const std::string &text, size_t count, double seconds);
	// Waits up to the seconds for the program to end by itself; false if
	// it is still running, in which case it is killed.
	bool WaitForEnd(double seconds, ProgramResult &result);
	std::string Output() const;
	// What it printed to standard error so far.
	std::string Errors() const;

	const ProgramSandbox &Sandbox() const { return Box; }

private:
	std::string WindowId();
	std::vector<std::string> Arguments(const std::vector<std::string> &mapArgs, const std::string &shotdir);
	void Launch(const std::vector<std::string> &args);

	ProgramSandbox Box;
	std::unique_ptr<FXvfb> Server;
	// The server the program shows on: its own, or the caller's.
	FXvfb *Display = nullptr;
	std::unique_ptr<RunningProgram> Program;
	std::string Window;
	std::string Error;
};

// Writes what the window's program printed, to standard output and to
// standard error, into the folder as NAME.out.log and NAME.err.log when it
// goes out of scope, however the scenario ends: a failed scenario leaves its
// logs beside its screenshots. Declared after the window, it is gone first.
class FPlayableLogKeeper
{
public:
	FPlayableLogKeeper(const FPlayableWindow &window, std::string folder, std::string name)
	    : Window(window), Folder(std::move(folder)), Name(std::move(name))
	{
	}
	~FPlayableLogKeeper();
	FPlayableLogKeeper(const FPlayableLogKeeper &) = delete;
	FPlayableLogKeeper &operator=(const FPlayableLogKeeper &) = delete;

private:
	const FPlayableWindow &Window;
	std::string Folder, Name;
};

// How often the text occurs in the output.
size_t PlayableCount(const std::string &output, const std::string &text);
// Reads a screenshot file; false with the reason when it is no 8-bit
// paletted PNG the engine's reader takes.
bool ReadPlayableShot(const std::string &path, FPlayableShot &shot, std::string &error);
// A folder of the build tree for a scenario's screenshots, kept after the
// run for a person to open; emptied first.
std::string PlayableArtefactFolder(const std::string &scenario);
