#include "support/playable_window.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>
#include <tuple>

#include "core/files.h"
#include "platform/m_png.h"
#include "support/run_command.h"
#include "support/x_close_request.h"

namespace
{

using Clock = std::chrono::steady_clock;

void Nap()
{
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

uint32_t PlayableBig32(const uint8_t *p)
{
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Single quotes for the shell.
std::string Quoted(const std::string &text)
{
	std::string out = "'";
	for (char c : text)
		out += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return out + "'";
}

} // namespace

size_t PlayableCount(const std::string &output, const std::string &text)
{
	size_t count = 0;
	for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size()))
		count++;
	return count;
}

bool ReadPlayableShot(const std::string &path, FPlayableShot &shot, std::string &error)
{
	std::ifstream in(path, std::ios::binary);
	shot.Path = path;
	shot.File.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	if (shot.File.size() < 33)
	{
		error = "no picture in " + path;
		return false;
	}
	PNGHandle *png = M_VerifyPNG(
	    new MemoryReader(reinterpret_cast<const char *>(shot.File.data()), long(shot.File.size())), true);
	if (png == nullptr)
	{
		error = path + " is no PNG file";
		return false;
	}
	// IHDR is the first chunk: width, height, depth, colour type, then
	// compression, filter and interlace.
	const uint8_t *ihdr = &shot.File[16];
	shot.Width = int(PlayableBig32(ihdr));
	shot.Height = int(PlayableBig32(ihdr + 4));
	bool ok = ihdr[8] == 8 && ihdr[9] == 3 && shot.Width > 0 && shot.Height > 0 && shot.Width <= 8192 &&
	          shot.Height <= 8192;
	if (!ok)
		error = path + " is not an 8-bit paletted picture";
	if (ok && M_FindPNGChunk(png, PNGChunkId('P', 'L', 'T', 'E')) != 768)
	{
		ok = false;
		error = path + " has no palette of 256 colours";
	}
	if (ok && png->Reader->Read(shot.Palette, 768) != 768)
	{
		ok = false;
		error = path + ": the palette is cut short";
	}
	if (ok)
	{
		shot.Pixels.assign(size_t(shot.Width) * size_t(shot.Height), 0);
		const unsigned len = M_FindPNGChunk(png, PNGChunkId('I', 'D', 'A', 'T'));
		ok = len > 0 && M_ReadIDAT(png->Reader, shot.Pixels.data(), shot.Width, shot.Height, shot.Width, 8, 3,
		                    ihdr[12], len);
		if (!ok)
			error = path + ": the image data cannot be decoded";
	}
	M_FreePNG(png);
	return ok;
}

std::vector<std::string> FPlayableWindow::Arguments(const std::vector<std::string> &mapArgs, const std::string &shotdir)
{
	const std::string wad = ProgramSandbox::TestGamePath();
	if (access(wad.c_str(), R_OK) != 0)
	{
		Error = "the test game is built beside the program: " + wad;
		return {};
	}
	std::vector<std::string> args = {"-iwad", wad, "-shotdir", shotdir};
	// What the scenarios' console commands print is read from the output;
	// on the screen it would lie over the view the screenshots compare, now
	// that the game's fonts spell it out. A scenario's own arguments come
	// after, so one that shows messages can ask for them.
	args.push_back("+show_messages 0");
	args.insert(args.end(), mapArgs.begin(), mapArgs.end());
	args.push_back(std::string("+bind ") + PositionKey + " currentpos");
	args.push_back(std::string("+wait 35;echo ") + ReadyText);
	return args;
}

void FPlayableWindow::Launch(const std::vector<std::string> &args)
{
	Program = Box.Start(args, {
	                              {"DISPLAY", Display->Name()},
	                              {"SDL_VIDEODRIVER", "x11"},
	                              // Exact pixels: SDL's software renderer.
	                              {"SDL_RENDER_DRIVER", "software"},
	                              // SDL's X11 back end leaves buffers behind in
	                              // libraries it has unloaded by then, which the
	                              // leak checker can neither name nor suppress.
	                              {"ASAN_OPTIONS", "detect_leaks=0"},
	                          });
}

FPlayableWindow::FPlayableWindow(const std::vector<std::string> &mapArgs, const std::string &shotdir, bool inLevel)
{
	const std::vector<std::string> args = Arguments(mapArgs, shotdir);
	if (args.empty())
		return;

	// A private X server that another test's starting at the same moment
	// leaves unreachable makes the program stop before its window opens;
	// that says nothing of the program, so it gets a fresh server.
	for (int tries = 0; tries < 3; tries++)
	{
		Program.reset();
		Server = std::make_unique<FXvfb>("1024x768x24");
		Display = Server.get();
		if (!Server->Running())
		{
			Error = Server->Failure();
			return;
		}
		Launch(args);
		if (WaitForCount("Resolution: ", 1, 30) && Program->Running())
			break;
		ProgramResult ended = Program->Stop(SIGTERM);
		if (ended.err.find("x11 not available") == std::string::npos)
		{
			Error = "the program ended (exit code " + std::to_string(ended.exitcode) + ", signal " +
			        std::to_string(ended.termsignal) + ") before its level ran:\n" + ended.out + ended.err;
			return;
		}
	}
	if (!Program->Running())
	{
		Error = "no X server stayed reachable for the program";
		return;
	}
	if (inLevel)
	{
		AwaitLevel(30);
		return;
	}
	Window = WindowId();
	if (Window.empty())
		Error = "the program's window was not found";
}

FPlayableWindow::FPlayableWindow(const std::vector<std::string> &mapArgs, const std::string &shotdir, FXvfb &display)
{
	Display = &display;
	if (!display.Running())
	{
		Error = display.Failure();
		return;
	}
	const std::vector<std::string> args = Arguments(mapArgs, shotdir);
	if (!args.empty())
		Launch(args);
}

bool FPlayableWindow::AwaitLevel(double seconds)
{
	if (Program == nullptr)
	{
		if (Error.empty())
			Error = "the program was not started";
		return false;
	}
	if (!WaitForCount(ReadyText, 1, seconds) || !Program->Running())
	{
		ProgramResult ended;
		if (!Program->Running())
			ended = Program->Stop(SIGKILL);
		Error = "the level never ran its first second:\n" + Output() + ended.err;
		return false;
	}
	Window = WindowId();
	if (Window.empty())
		Error = "the program's window was not found";
	return Error.empty();
}

FPlayableWindow::~FPlayableWindow() = default;

std::string FPlayableWindow::Output() const
{
	return Program != nullptr ? Program->OutputSoFar() : std::string();
}

std::string FPlayableWindow::Errors() const
{
	return Program != nullptr ? Program->ErrorsSoFar() : std::string();
}

FPlayableLogKeeper::~FPlayableLogKeeper()
{
	std::ofstream(Folder + "/" + Name + ".out.log", std::ios::binary) << Window.Output();
	std::ofstream(Folder + "/" + Name + ".err.log", std::ios::binary) << Window.Errors();
}

bool FPlayableWindow::WaitForCount(const std::string &text, size_t count, double seconds)
{
	const auto end = Clock::now() + std::chrono::duration<double>(seconds);
	while (Program != nullptr && PlayableCount(Program->OutputSoFar(), text) < count)
	{
		if (!Program->Running() || Clock::now() > end)
			return PlayableCount(Program->OutputSoFar(), text) >= count;
		Nap();
	}
	return Program != nullptr;
}

bool FPlayableWindow::WaitForEnd(double seconds, ProgramResult &result)
{
	const auto end = Clock::now() + std::chrono::duration<double>(seconds);
	while (Program->Running() && Clock::now() < end)
		Nap();
	const bool ended = !Program->Running();
	result = Program->Stop(SIGKILL);
	return ended;
}

std::string FPlayableWindow::WindowId()
{
	auto [status, ids] = RunCommand("DISPLAY=" + Display->Name() + " timeout 10 xdotool search --sync --pid " +
	                                std::to_string(Program->GetPid()) + " 2>/dev/null");
	if (status != 0 || ids.empty())
		return std::string();
	return ids.substr(0, ids.find('\n'));
}

bool FPlayableWindow::Keys(const std::vector<std::string> &steps, std::string &error)
{
	// One run of the tool: the window takes the focus, then each step runs
	// against the focused window, which is what a real keyboard reaches.
	// The tool's own pauses time a held key; starting a tool for the
	// release would add its start-up, which a loaded machine makes long.
	auto command = [&] {
		std::string line = "DISPLAY=" + Display->Name() + " timeout 20 xdotool windowfocus --sync " + Window;
		for (const std::string &step : steps)
			line += " " + step;
		return line + " 2>&1";
	};
	auto [status, out] = RunCommand(command());
	// The first window the program's process showed may be gone (the video
	// start can replace it): the focus then fails before any key is sent,
	// so the window is looked up again and the steps run once more.
	if (status != 0 && out.find("BadWindow") != std::string::npos)
	{
		Window = WindowId();
		std::tie(status, out) = RunCommand(command());
	}
	if (status != 0)
		error = "xdotool failed (" + std::to_string(status) + "): " + out;
	return status == 0;
}

bool FPlayableWindow::ConsoleCommand(const std::string &command, std::string &error)
{
	// Typing takes the rest of a run's words as text, so it runs alone; the
	// "--" keeps a command that starts with a dash ("-use") from being read
	// as an option of the typing tool.
	return Keys({"key grave", "sleep 0.3"}, error) && Keys({"type -- " + Quoted(command)}, error) &&
	       Keys({"key Return", "sleep 0.3", "key grave", "sleep 0.3"}, error);
}

bool FPlayableWindow::Position(FPlayablePosition &pos, std::string &error)
{
	static const char *const printed = "Current player position: ";
	const size_t before = PlayableCount(Output(), printed);
	if (!Keys({std::string("key ") + PositionKey}, error))
		return false;
	if (!WaitForCount(printed, before + 1, 10))
	{
		error = "the position key printed nothing:\n" + Output();
		return false;
	}
	const std::string out = Output();
	const std::regex line(R"(Current player position: \((-?[0-9.]+),(-?[0-9.]+),(-?[0-9.]+)\), angle: (-?[0-9.]+))");
	std::smatch found;
	std::string last = out.substr(out.rfind(printed));
	if (!std::regex_search(last, found, line))
	{
		error = "the position cannot be read from: " + last.substr(0, last.find('\n'));
		return false;
	}
	pos.X = std::stod(found[1].str());
	pos.Y = std::stod(found[2].str());
	pos.Z = std::stod(found[3].str());
	pos.Angle = std::stod(found[4].str());
	return true;
}

bool FPlayableWindow::Screenshot(
    FPlayableShot &shot, const std::string &name, std::string &error, const std::vector<std::string> &keys)
{
	static const char *const captured = "Captured ";
	const size_t before = PlayableCount(Output(), captured);
	if (!Keys(keys, error))
		return false;
	if (!WaitForCount(captured, before + 1, 10))
	{
		error = "the screenshot key wrote no picture:\n" + Output();
		return false;
	}
	const std::string out = Output();
	size_t at = 0;
	for (size_t i = 0; i <= before; i++)
		at = out.find(captured, i == 0 ? 0 : at + 1);
	at += std::string(captured).size();
	if (!ReadPlayableShot(out.substr(at, out.find('\n', at) - at), shot, error))
		return false;
	const std::filesystem::path named = std::filesystem::path(shot.Path).parent_path() / (name + ".png");
	std::error_code failed;
	std::filesystem::rename(shot.Path, named, failed);
	if (failed)
	{
		error = "cannot rename " + shot.Path + ": " + failed.message();
		return false;
	}
	shot.Path = named.string();
	return true;
}

bool FPlayableWindow::WindowDump(FXwdImage &image, std::string &error)
{
	auto [status, out] =
	    RunCommand("timeout 20 xwd -silent -display " + Server->Name() + " -id " + Window + " 2>/dev/null");
	if (status != 0)
	{
		error = "xwd failed (" + std::to_string(status) + ")";
		return false;
	}
	return ReadXwd(std::vector<uint8_t>(out.begin(), out.end()), image, error);
}

bool FPlayableWindow::WindowSize(int &width, int &height, std::string &error)
{
	auto [status, out] =
	    RunCommand("DISPLAY=" + Display->Name() + " timeout 10 xdotool getwindowgeometry --shell " + Window + " 2>&1");
	const std::regex w("WIDTH=([0-9]+)"), h("HEIGHT=([0-9]+)");
	std::smatch mw, mh;
	if (status != 0 || !std::regex_search(out, mw, w) || !std::regex_search(out, mh, h))
	{
		error = "the window's size cannot be read: " + out;
		return false;
	}
	width = std::stoi(mw[1].str());
	height = std::stoi(mh[1].str());
	return true;
}

bool FPlayableWindow::RequestClose(std::string &error)
{
	return XSendCloseRequest(Display->Name(), std::stoul(Window), error);
}

std::string PlayableArtefactFolder(const std::string &scenario)
{
	const std::filesystem::path folder = std::filesystem::path(THYRREL_BUILD_DIR) / "tests" / "screenshots" / scenario;
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder);
	return folder.string();
}
