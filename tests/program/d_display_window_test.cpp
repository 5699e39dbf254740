// The title page through the whole display path: the title sequence picks
// the page, the frame display draws it and the SDL frame buffer shows it in
// a window on a private X server, read back with xwd and compared with the
// page's colours through the palette.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console/g_state.h"
#include "platform/display/i_video.h"
#include "platform/display/sdlvideo.h"
#include "platform/i_timer.h"
#include "program/d_display.h"
#include "program/d_title.h"
#include "sound/i_sound.h"
#include "support/run_command.h"
#include "support/texture_builder.h"
#include "support/xvfb.h"
#include "support/xwd_reader.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_palette.h"

namespace
{

// A colour for every index, all different and none black.
PalEntry TestColor(int i)
{
	return PalEntry{uint8_t((i * 7 + 3) & 255), uint8_t(255 - i), uint8_t(i | 1), 0};
}

uint32_t RGB(PalEntry c)
{
	return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// The page's four quarters, left to right and top to bottom.
constexpr uint8_t Quarters[4] = {10, 60, 130, 220};

// Column by column, as textures keep their pixels.
std::vector<uint8_t> QuarterPage()
{
	std::vector<uint8_t> pixels(320 * 200);
	for (int x = 0; x < 320; x++)
		for (int y = 0; y < 200; y++)
			pixels[x * 200 + y] = Quarters[(y >= 100) * 2 + (x >= 160)];
	return pixels;
}

FXwdImage Capture(const FXvfb &server, SDLFB *fb)
{
	auto [status, out] = RunCommand("(xwd -silent -display " + server.Name() + " -name '" +
	                                SDL_GetWindowTitle(fb->GetSDLWindow()) + "' 2>/dev/null)");
	FXwdImage image;
	std::string error;
	if (status != 0 || !ReadXwd(std::vector<uint8_t>(out.begin(), out.end()), image, error))
		image.Width = 0;
	return image;
}

bool ShowsQuarters(const FXwdImage &image)
{
	if (image.Width != 640 || image.Height != 480)
		return false;
	const int xs[2] = {160, 480}, ys[2] = {120, 360};
	for (int q = 0; q < 4; q++)
	{
		if (image.At(xs[q % 2], ys[q / 2]) != RGB(TestColor(Quarters[q])))
			return false;
	}
	return true;
}

} // namespace

TEST(TitlePageWindow, TheDemoScreenShowsTheTitlePageInTheWindow)
{
	FXvfb server("1024x768x24");
	ASSERT_XSERVER(server);
	setenv("DISPLAY", server.Name().c_str(), 1);
	setenv("SDL_VIDEODRIVER", "x11", 1);
	// Exact pixels: SDL's software renderer.
	setenv("SDL_RENDER_DRIVER", "software", 1);
	SDL_InitSubSystem(SDL_INIT_VIDEO);
	for (int i = 0; i < 256; i++)
		GPalette.Colors[i] = TestColor(i);
	I_InitGraphics();
	ASSERT_TRUE(Video->SetResolution(640, 480, 8));
	auto *fb = dynamic_cast<SDLFB *>(screen);
	ASSERT_NE(fb, nullptr);
	I_InitTimer();
	I_InitSound();

	gameinfo_t saved = gameinfo;
	TexMan.AddTexture(new FTestTexture("-", TEXUSE_Null));
	TexMan.AddTexture(new FTestTexture("TITLEPG", TEXUSE_MiscPatch, 320, 200, QuarterPage()));
	gameinfo.titlePage = "TITLEPG";
	gameinfo.titleTime = 5;
	gameinfo.advisoryTime = 0;
	D_StartTitle();
	D_DoAdvanceDemo();
	ASSERT_EQ(gamestate, DemoScreen);
	ASSERT_NE(Page, nullptr);
	wipegamestate = DemoScreen;

	FXwdImage image;
	for (int attempt = 0; attempt < 100; attempt++)
	{
		// A presented frame may reach the server a moment later.
		D_Display();
		image = Capture(server, fb);
		if (ShowsQuarters(image))
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	EXPECT_TRUE(ShowsQuarters(image)) << "window " << image.Width << "x" << image.Height;

	Page = nullptr;
	gamestate = Startup;
	wipegamestate = Startup;
	gameinfo = saved;
	TexMan.DeleteAll();
	I_ShutdownSound();
	I_ShutdownTimer();
	I_ShutdownGraphics();
}
