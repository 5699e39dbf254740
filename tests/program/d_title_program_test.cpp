// The title loop of the real program: started on a test game with a player
// class and a title page, under a private X server, its window shows the
// page, read back with xwd and compared with the page's colours through the
// game's palette.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/basegame_builder.h"
#include "support/palette_builder.h"
#include "support/program_runner.h"
#include "support/run_command.h"
#include "support/texture_builder.h"
#include "support/xvfb.h"
#include "support/xwd_reader.h"

namespace
{

// The page's four quarters, left to right and top to bottom.
constexpr uint8_t DTitleProgramQuarters[4] = {10, 60, 130, 220};

// A 320 x 200 patch whose columns are two posts, the top and the bottom
// half.
Bytes DTitleProgramQuarterPage()
{
	std::vector<std::vector<PatchPost>> columns(320);
	for (int x = 0; x < 320; x++)
	{
		columns[x] = {PatchPost{0, Bytes(100, DTitleProgramQuarters[x >= 160])}, PatchPost{100, Bytes(100, DTitleProgramQuarters[2 + (x >= 160)])}};
	}
	return EncodePatch(320, 200, 0, 0, columns);
}

uint32_t PaletteRGB(const PaletteBytes &palette, int index)
{
	PaletteColor c = GetColor(palette, index);
	return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// The program's window, found by its process.
FXwdImage CaptureWindowOf(const FXvfb &server, pid_t pid)
{
	auto [found, ids] = RunCommand("DISPLAY=" + server.Name() + " xdotool search --pid " + std::to_string(pid) + " 2>/dev/null");
	FXwdImage image;
	if (found != 0 || ids.empty())
		return image;
	std::string window = ids.substr(0, ids.find('\n'));
	auto [status, out] = RunCommand("xwd -silent -display " + server.Name() + " -id " + window + " 2>/dev/null");
	std::string error;
	if (status != 0 || !ReadXwd(std::vector<uint8_t>(out.begin(), out.end()), image, error))
		image.Width = 0;
	return image;
}

// The page fills the 4:3 window whole, each quarter a quarter of it.
bool DTitleProgramShowsQuarters(const FXwdImage &image, const PaletteBytes &palette)
{
	if (image.Width != 1024 || image.Height != 768)
		return false;
	const int xs[2] = {256, 768}, ys[2] = {192, 576};
	for (int q = 0; q < 4; q++)
	{
		if (image.At(xs[q % 2], ys[q / 2]) != PaletteRGB(palette, DTitleProgramQuarters[q]))
			return false;
	}
	return true;
}

} // namespace

TEST(TitleProgram, TheProgramShowsTheTitlePageInItsWindow)
{
	ProgramSandbox sandbox;
	std::vector<std::pair<std::string, Bytes>> lumps = BaseGamePlayerClass();
	lumps.push_back({"TITLEPG", DTitleProgramQuarterPage()});
	lumps.push_back({"MAPINFO", TextBytes("gameinfo\n{\n\ttitlePage = \"TITLEPG\"\n\ttitleTime = 1000\n"
	                                      "\tadvisoryTime = 0\n}\n")});
	std::string basegame = sandbox.WorkDir() + "/yelk2.wad";
	WriteBytes(basegame, BaseGameWad(BaseGameKind::MapNumbered, lumps));

	// A private X server that another test's starting at the same moment
	// leaves unreachable makes the program stop before its window opens;
	// that says nothing of the program, so it gets a fresh server.
	std::unique_ptr<FXvfb> server;
	std::unique_ptr<RunningProgram> program;
	for (int tries = 0; tries < 3; tries++)
	{
		program.reset();
		server = std::make_unique<FXvfb>("1024x768x24");
		ASSERT_XSERVER(*server);
		program = sandbox.Start({"-iwad", basegame},
		    {
		        {"DISPLAY", server->Name()},
		        {"SDL_VIDEODRIVER", "x11"},
		        // Exact pixels: SDL's software renderer.
		        {"SDL_RENDER_DRIVER", "software"},
		        // SDL's X11 back end leaves buffers of the desktop message bus
		        // behind in libraries it has unloaded by then, which the leak
		        // checker can neither name nor suppress.
		        {"ASAN_OPTIONS", "detect_leaks=0"},
		    });
		for (int waited = 0; waited < 600 && program->Running() &&
		     program->OutputSoFar().find("Resolution: ") == std::string::npos;
		     waited++)
			usleep(50 * 1000);
		if (program->Running())
			break;
		ProgramResult ended = program->Stop(SIGTERM);
		if (ended.err.find("x11 not available") == std::string::npos)
			FAIL() << "the program ended before its window opened:\n" << ended.out << ended.err;
	}
	ASSERT_TRUE(program->Running()) << "no X server stayed reachable for the program";
	const PaletteBytes palette = DistinctPalette();
	FXwdImage image;
	// Start-up takes a moment, and a presented frame may reach the server
	// a moment later still.
	for (int attempt = 0; attempt < 600 && program->Running(); attempt++)
	{
		image = CaptureWindowOf(*server, program->GetPid());
		if (DTitleProgramShowsQuarters(image, palette))
			break;
		usleep(100 * 1000);
	}
	EXPECT_TRUE(DTitleProgramShowsQuarters(image, palette)) << "window " << image.Width << "x" << image.Height << "\n"
	                                           << program->OutputSoFar();

	// The window's close request ends the program as the user's would.
	ProgramResult result = program->Stop(SIGTERM);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_NE(result.out.find("Resolution: 1024 x 768\n"), std::string::npos) << result.out;
}
