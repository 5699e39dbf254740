// The SDL frame buffer on a private X server: what the window shows is read
// back with xwd and compared with the colours the canvas and palette must
// give.

#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/timerfd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/stats.h"
#include "core/version.h"
#include "platform/display/i_video.h"
#include "platform/display/sdlvideo.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/run_command.h"
#include "support/xvfb.h"
#include "support/xwd_reader.h"
#include "video/v_palette.h"
#include "video/v_pfx.h"

namespace
{

FXvfb *Server;

// A colour for every index, all different and none black.
PalEntry SdlfbTestColor(int i)
{
	return PalEntry{uint8_t((i * 7 + 3) & 255), uint8_t(255 - i), uint8_t(i | 1), 0};
}

uint32_t RGB(PalEntry c)
{
	return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
	for (int shift : {0, 8, 16})
	{
		if (abs(int(a >> shift & 255) - int(b >> shift & 255)) > tolerance)
			return false;
	}
	return true;
}

// The renderer driver of each run: SDL's software renderer for exact
// pixels, and SDL's own choice (OpenGL through Mesa under Xvfb).
class SDLFBTest : public ::testing::TestWithParam<const char *>
{
protected:
	// SDL's video stays up from here to the end of the program, so that
	// the libraries it loads are not unloaded under the allocations they
	// keep, which the leak checker would then count against the tests.
	static void SetUpTestSuite()
	{
		Server = new FXvfb("1920x1080x24");
		if (!Server->Running())
			return;
		setenv("DISPLAY", Server->Name().c_str(), 1);
		setenv("SDL_VIDEODRIVER", "x11", 1);
		SDL_InitSubSystem(SDL_INIT_VIDEO);
	}
	static void TearDownTestSuite()
	{
		delete Server;
		Server = nullptr;
	}

	void SetUp() override
	{
		ASSERT_XSERVER(*Server);
		setenv("DISPLAY", Server->Name().c_str(), 1);
		setenv("SDL_VIDEODRIVER", "x11", 1);
		if (*GetParam() != '\0')
			setenv("SDL_RENDER_DRIVER", GetParam(), 1);
		else
			unsetenv("SDL_RENDER_DRIVER");
		FBaseCVar::m_UseCallback = true;
		for (int i = 0; i < 256; i++)
			GPalette.Colors[i] = SdlfbTestColor(i);
		PrintCapture quiet;
		I_InitGraphics();
	}

	void TearDown() override
	{
		if (Video != nullptr)
			I_ShutdownGraphics();
		SDLVideoFaults = FSDLVideoFaults();
		FPSLimitTimerCalls = {timerfd_create, timerfd_settime};
		for (const char *name : {"vid_displaybits", "vid_forcesurface", "rgamma", "ggamma", "bgamma", "fullscreen",
		         "vid_maxfps"})
			FindCVar(name)->ResetToDefault();
		FBaseCVar::m_UseCallback = false;
	}

	SDLFB *Make(int width, int height, bool fullscreen = false)
	{
		auto *fb = static_cast<SDLFB *>(Video->CreateFrameBuffer(width, height, fullscreen, screen));
		screen = fb;
		return fb;
	}

	// Fills the canvas with fill(x, y) and presents it.
	void Show(SDLFB *fb, const std::function<uint8_t(int, int)> &fill)
	{
		fb->Lock(true);
		for (int y = 0; y < fb->GetHeight(); y++)
			for (int x = 0; x < fb->GetWidth(); x++)
				fb->GetBuffer()[y * fb->GetPitch() + x] = fill(x, y);
		fb->Update();
	}

	static uint8_t Bars(int x, int) { return uint8_t(x); }

	FXwdImage Capture(SDLFB *fb)
	{
		// The only window of the server: found by its title.
		auto [status, out] = RunCommand("(xwd -silent -display " + Server->Name() + " -name '" +
		                                SDL_GetWindowTitle(fb->GetSDLWindow()) + "' 2>/dev/null)");
		FXwdImage image;
		std::string error;
		EXPECT_EQ(status, 0);
		EXPECT_TRUE(ReadXwd(std::vector<uint8_t>(out.begin(), out.end()), image, error)) << error;
		return image;
	}

	// Captures until the window shows what check accepts: a presented
	// frame may reach the server a moment later. With present, the frame
	// is presented again each time, for a window that changed its size
	// meanwhile.
	FXwdImage CaptureUntil(SDLFB *fb, const std::function<bool(const FXwdImage &)> &check,
	    const std::function<void()> &present = nullptr)
	{
		FXwdImage image;
		for (int attempt = 0; attempt < 100; attempt++)
		{
			if (present)
			{
				SDL_PumpEvents();
				present();
			}
			image = Capture(fb);
			if (image.Width > 0 && check(image))
				break;
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		return image;
	}

	// Runs xdotool on the window, as a window manager or user would act.
	void XDoTool(SDLFB *, const std::string &command)
	{
		auto [status, out] = RunCommand("DISPLAY=" + Server->Name() + " timeout 20 xdotool search --name '^THYRREL ' " + command);
		EXPECT_EQ(status, 0) << out;
	}

	static uint8_t Frame(int x, int y, int w, int h) { return uint8_t(x == 0 || y == 0 || x == w - 1 || y == h - 1 ? 200 : 3); }

	// Every column shows the colour of its index through palette.
	static bool ShowsBars(const FXwdImage &image, const PalEntry *palette, int tolerance)
	{
		for (int x = 0; x < image.Width && x < 256; x++)
		{
			if (!Near(image.At(x, image.Height / 2), RGB(palette[x]), tolerance))
				return false;
		}
		return true;
	}

	int MismatchedBars(const FXwdImage &image, const PalEntry *palette, int tolerance)
	{
		int wrong = 0;
		for (int x = 0; x < image.Width && x < 256; x++)
			wrong += !Near(image.At(x, image.Height / 2), RGB(palette[x]), tolerance);
		return wrong;
	}
};

} // namespace

TEST_P(SDLFBTest, TheWindow)
{
	ASSERT_TRUE(Video->SetResolution(640, 480, 8));
	auto *fb = dynamic_cast<SDLFB *>(screen);
	ASSERT_NE(fb, nullptr);
	EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
	const std::string title = std::string("THYRREL ") + GetVersionString() + " (" + GetGitTime() + ")";
	EXPECT_EQ(SDL_GetWindowTitle(fb->GetSDLWindow()), title);
	const Uint32 flags = SDL_GetWindowFlags(fb->GetSDLWindow());
	EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
	EXPECT_FALSE(fb->IsFullscreen());
	EXPECT_EQ(fb->GetPageCount(), 1);
	EXPECT_TRUE(fb->IsValid());
	// SDL's own choice under Xvfb is OpenGL through Mesa.
	SDL_RendererInfo info;
	ASSERT_EQ(SDL_GetRendererInfo(fb->GetSDLRenderer(), &info), 0);
	EXPECT_STREQ(info.name, *GetParam() != '\0' ? GetParam() : "opengl");
	int w, h;
	SDL_GetWindowSize(fb->GetSDLWindow(), &w, &h);
	EXPECT_EQ(w, 640);
	EXPECT_EQ(h, 480);
}

TEST_P(SDLFBTest, EveryTextureFormatShowsThePalette)
{
	struct Case
	{
		int bits;
		Uint32 format;
		int tolerance;
	};
	const Case cases[] = {
		{15, SDL_PIXELFORMAT_ARGB1555, 8},
		{16, SDL_PIXELFORMAT_RGB565, 8},
		{24, SDL_PIXELFORMAT_RGB888, 0},
		{30, SDL_PIXELFORMAT_ARGB2101010, 1},
		{32, SDL_PIXELFORMAT_ARGB8888, 0},
		{0, SDL_PIXELFORMAT_ARGB8888, 0},
		{8, SDL_PIXELFORMAT_ARGB8888, 0},
	};
	for (const Case &c : cases)
	{
		vid_displaybits = c.bits;
		SDLFB *fb = Make(256, 16);
		fb->ResetSDLRenderer();
		Uint32 format;
		ASSERT_EQ(SDL_QueryTexture(fb->GetSDLTexture(), &format, nullptr, nullptr, nullptr), 0) << c.bits;
		EXPECT_EQ(format, c.format) << c.bits;
		FXwdImage image = CaptureUntil(
		    fb, [&](const FXwdImage &i) { return ShowsBars(i, GPalette.Colors, c.tolerance); }, [&] { Show(fb, Bars); });
		EXPECT_EQ(MismatchedBars(image, GPalette.Colors, c.tolerance), 0) << c.bits;
	}
}

TEST_P(SDLFBTest, AFrameLockedTwiceWaitsForTheLastUnlock)
{
	SDLFB *fb = Make(256, 16);
	Show(fb, [](int, int) { return uint8_t(5); });
	CaptureUntil(fb, [](const FXwdImage &i) { return i.At(0, 0) == RGB(SdlfbTestColor(5)); });

	fb->Lock(true);
	fb->Lock(true);
	for (int x = 0; x < 256; x++)
		fb->GetBuffer()[x] = 9;
	fb->Update();
	EXPECT_TRUE(fb->IsLocked());
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(Capture(fb).At(0, 0), RGB(SdlfbTestColor(5)));
	fb->Unlock();
	EXPECT_FALSE(fb->IsLocked());
	FXwdImage image = CaptureUntil(fb, [](const FXwdImage &i) { return i.At(0, 0) == RGB(SdlfbTestColor(9)); });
	EXPECT_EQ(image.At(0, 0), RGB(SdlfbTestColor(9)));

	// Unlocked: nothing to show.
	fb->Update();
	EXPECT_FALSE(fb->IsLocked());
}

TEST_P(SDLFBTest, ColourChangesShowFromTheNextFrame)
{
	SDLFB *fb = Make(256, 16);
	PalEntry grey[256];
	for (int i = 0; i < 256; i++)
		grey[i] = PalEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
	memcpy(fb->GetPalette(), grey, sizeof(grey));
	fb->UpdatePalette();
	// This frame still shows the old colours; the next the new ones.
	Show(fb, Bars);
	FXwdImage image = CaptureUntil(fb, [&](const FXwdImage &i) { return ShowsBars(i, GPalette.Colors, 0); });
	EXPECT_EQ(MismatchedBars(image, GPalette.Colors, 0), 0);
	Show(fb, Bars);
	image = CaptureUntil(fb, [&](const FXwdImage &i) { return ShowsBars(i, grey, 0); });
	EXPECT_EQ(MismatchedBars(image, grey, 0), 0);

	// Flash: blended by the amount, not in the palette itself.
	const PalEntry red = {0, 0, 255, 0};
	EXPECT_TRUE(fb->SetFlash(red, 128));
	PalEntry flashcolor;
	int amount;
	fb->GetFlash(flashcolor, amount);
	EXPECT_EQ(amount, 128);
	PalEntry flashed[256];
	fb->GetFlashedPalette(flashed);
	for (int i : {0, 100, 255})
	{
		EXPECT_EQ(flashed[i].r, (i * 128 + 255 * 128) >> 8) << i;
		EXPECT_EQ(flashed[i].g, (i * 128) >> 8) << i;
	}
	EXPECT_EQ(fb->GetPalette()[100].r, 100);
	Show(fb, Bars);
	Show(fb, Bars);
	image = CaptureUntil(fb, [&](const FXwdImage &i) { return ShowsBars(i, flashed, 0); });
	EXPECT_EQ(MismatchedBars(image, flashed, 0), 0);
	fb->SetFlash(red, 0);

	// Gamma 2 with a red factor of 0 (the plain gamma) and a blue one of
	// 0.5 (gamma 1).
	rgamma = 0.f;
	bgamma = 0.5f;
	EXPECT_TRUE(fb->SetGamma(2.f));
	uint8_t table2[256];
	DCanvas::CalcGamma(2.f, table2);
	PalEntry expected[256];
	for (int i = 0; i < 256; i++)
		expected[i] = PalEntry{uint8_t(i), table2[i], table2[i], 0};
	Show(fb, Bars);
	Show(fb, Bars);
	image = CaptureUntil(fb, [&](const FXwdImage &i) { return ShowsBars(i, expected, 0); });
	EXPECT_EQ(MismatchedBars(image, expected, 0), 0);

	// A changed factor asks `screen` for the gamma of the variable (1).
	ASSERT_EQ(*Gamma, 1.f);
	rgamma = 1.f;
	bgamma = 1.f;
	Show(fb, Bars);
	Show(fb, Bars);
	for (int i = 0; i < 256; i++)
		expected[i] = PalEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
	image = CaptureUntil(fb, [&](const FXwdImage &i) { return ShowsBars(i, expected, 0); });
	EXPECT_EQ(MismatchedBars(image, expected, 0), 0);
}

TEST_P(SDLFBTest, FullScreenLetterboxesOtherRatios)
{
	SDLFB *fb = Make(320, 200, true);
	ASSERT_TRUE(fb->IsFullscreen());
	int w, h;
	SDL_GetWindowSize(fb->GetSDLWindow(), &w, &h);
	ASSERT_EQ(w, 1920);
	ASSERT_EQ(h, 1080);
	SDL_RenderGetLogicalSize(fb->GetSDLRenderer(), &w, &h);
	EXPECT_EQ(w, 1728);
	EXPECT_EQ(h, 1080);

	struct Case
	{
		int16_t wx, wy, cx, cy;
	};
	const Case cases[] = {{96, 0, 0, 0}, {1823, 1079, 319, 199}, {960, 540, 160, 100}};
	for (const Case &c : cases)
	{
		int16_t x = c.wx, y = c.wy;
		fb->ScaleCoordsFromWindow(x, y);
		EXPECT_EQ(x, c.cx) << c.wx;
		EXPECT_EQ(y, c.cy) << c.wy;
	}

	// A frame at the canvas edge: bars of 96 black columns beside it. There
	// is no window manager to give the window the whole screen: do it as
	// one would.
	XDoTool(fb, "windowmove 0 0 windowsize 1920 1080");
	FXwdImage image = CaptureUntil(
	    fb, [](const FXwdImage &i) { return i.Width == 1920 && i.At(96, 540) == RGB(SdlfbTestColor(200)); },
	    [&] { Show(fb, [](int x, int y) { return Frame(x, y, 320, 200); }); });
	ASSERT_EQ(image.Width, 1920);
	EXPECT_EQ(image.At(95, 540), 0u);
	EXPECT_EQ(image.At(96, 540), RGB(SdlfbTestColor(200)));
	EXPECT_EQ(image.At(1823, 540), RGB(SdlfbTestColor(200)));
	EXPECT_EQ(image.At(1824, 540), 0u);
	EXPECT_EQ(image.At(960, 540), RGB(SdlfbTestColor(3)));

	// 21:9 is stretched over the whole screen.
	SDLFB *wide = Make(560, 240, true);
	SDL_RenderGetLogicalSize(wide->GetSDLRenderer(), &w, &h);
	EXPECT_EQ(w, 1920);
	EXPECT_EQ(h, 1080);
}

TEST_P(SDLFBTest, AResizedWindowStretchesTheCanvas)
{
	SDLFB *fb = Make(320, 200);
	XDoTool(fb, "windowsize 640 400");
	FXwdImage image = CaptureUntil(
	    fb, [](const FXwdImage &i) { return i.Width == 640 && i.At(639, 399) == RGB(SdlfbTestColor(200)); },
	    [&] { Show(fb, [](int x, int y) { return Frame(x, y, 320, 200); }); });
	EXPECT_EQ(fb->GetWidth(), 320);
	EXPECT_EQ(fb->GetHeight(), 200);
	ASSERT_EQ(image.Width, 640);
	EXPECT_EQ(image.At(0, 0), RGB(SdlfbTestColor(200)));
	EXPECT_EQ(image.At(639, 399), RGB(SdlfbTestColor(200)));
	EXPECT_EQ(image.At(320, 200), RGB(SdlfbTestColor(3)));
	int16_t x = 639, y = 399;
	fb->ScaleCoordsFromWindow(x, y);
	EXPECT_EQ(x, 319);
	EXPECT_EQ(y, 199);
}

TEST_P(SDLFBTest, ModeChangesKeepTheWindow)
{
	SDLFB *first = Make(320, 200);
	SDL_Window *window = first->GetSDLWindow();
	first->SetFlash(PalEntry{1, 2, 3, 0}, 77);

	// Full screen at the same size: the same frame buffer.
	EXPECT_EQ(Make(320, 200, true), first);
	EXPECT_TRUE(first->IsFullscreen());
	EXPECT_NE(first->GetSDLRenderer(), nullptr);
	EXPECT_EQ(Make(320, 200, false), first);
	EXPECT_FALSE(first->IsFullscreen());

	SDLFB *second = Make(640, 400);
	EXPECT_EQ(second->GetSDLWindow(), window);
	PalEntry color;
	int amount;
	second->GetFlash(color, amount);
	EXPECT_EQ(amount, 77);
	EXPECT_EQ(color.b, 1);
	Show(second, Bars);
	FXwdImage image = CaptureUntil(second, [](const FXwdImage &i) { return i.Width == 640; });
	EXPECT_EQ(image.Width, 640);
}

TEST_P(SDLFBTest, FailedWindowsAreRetried)
{
	struct Case
	{
		int failures;
		int width, height;
		bool fullscreen;
	};
	// Closest mode, then the request at the other full-screen state, then
	// the closest mode of that.
	const Case cases[] = {{1, 1024, 768, false}, {2, 1000, 700, true}, {3, 1024, 768, true}};
	for (const Case &c : cases)
	{
		SDLVideoFaults.WindowFailures = c.failures;
		auto *fb = static_cast<SDLFB *>(Video->CreateFrameBuffer(1000, 700, false, nullptr));
		EXPECT_EQ(SDLVideoFaults.WindowFailures, 0);
		EXPECT_EQ(fb->GetWidth(), c.width) << c.failures;
		EXPECT_EQ(fb->GetHeight(), c.height) << c.failures;
		EXPECT_EQ(fb->IsFullscreen(), c.fullscreen) << c.failures;
		V_DeleteFrameBuffer(fb);
	}
}

// Without windows nothing of the display is touched, so the fatal end can
// be tested without one.
TEST(SDLVideoTest, AFourthFailedWindowIsFatal)
{
	SDLVideo video;
	Video = &video;
	SDLVideoFaults.WindowFailures = 4;
	EXPECT_EXIT(video.CreateFrameBuffer(1000, 700, false, nullptr), testing::ExitedWithCode(255),
	    "Could not create new screen \\(1000 x 700\\)");
	SDLVideoFaults = FSDLVideoFaults();
	Video = nullptr;
}

TEST_P(SDLFBTest, TheWindowSurfaceShowsTheSamePixels)
{
	vid_forcesurface = true;
	SDLFB *fb = Make(256, 16);
	EXPECT_TRUE(fb->UsesSurface());
	Show(fb, Bars);
	FXwdImage image = CaptureUntil(fb, [&](const FXwdImage &i) { return ShowsBars(i, GPalette.Colors, 0); });
	EXPECT_EQ(MismatchedBars(image, GPalette.Colors, 0), 0);
}

TEST_P(SDLFBTest, AShrunkWindowSurfaceGetsOnlyWhatFits)
{
	vid_forcesurface = true;
	SDLFB *fb = Make(256, 16);
	XDoTool(fb, "windowsize 100 8");
	FXwdImage image = CaptureUntil(
	    fb, [&](const FXwdImage &i) { return i.Width == 100 && ShowsBars(i, GPalette.Colors, 0); },
	    [&] { Show(fb, Bars); });
	ASSERT_EQ(image.Width, 100);
	EXPECT_EQ(image.Height, 8);
	EXPECT_EQ(MismatchedBars(image, GPalette.Colors, 0), 0);
}

TEST_P(SDLFBTest, WithoutARendererTheWindowSurfaceIsUsed)
{
	SDLVideoFaults.RefuseRenderer = true;
	PrintCapture capture;
	SDLFB *fb = Make(256, 16);
	EXPECT_EQ(capture.Count("Cannot draw through an SDL renderer, using the window surface: Renderer refused"), 1)
	    << capture.Text();
	EXPECT_TRUE(fb->UsesSurface());
	EXPECT_FALSE(*vid_forcesurface);
	Show(fb, Bars);
	FXwdImage image = CaptureUntil(fb, [&](const FXwdImage &i) { return ShowsBars(i, GPalette.Colors, 0); });
	EXPECT_EQ(MismatchedBars(image, GPalette.Colors, 0), 0);
}

TEST_P(SDLFBTest, AFailedCapTimerDoesNotHoldFrames)
{
	FPSLimitTimerCalls.Create = [](int, int) { return -1; };
	PrintCapture capture;
	vid_maxfps = 60;
	SDLFB *fb = Make(256, 16);
	// Each of these would wait for ever on a timer that never ticks.
	for (int i = 0; i < 3; i++)
		Show(fb, Bars);
	FXwdImage image = CaptureUntil(fb, [&](const FXwdImage &i) { return ShowsBars(i, GPalette.Colors, 0); });
	EXPECT_EQ(MismatchedBars(image, GPalette.Colors, 0), 0);

	// A working timer paces them.
	FPSLimitTimerCalls.Create = timerfd_create;
	vid_maxfps = 1000;
	ASSERT_TRUE(I_FPSLimitArmed());
	for (int i = 0; i < 3; i++)
		Show(fb, Bars);
	vid_maxfps = 0;
}

TEST_P(SDLFBTest, TheBlitPage)
{
	SDLFB *fb = Make(256, 16);
	Show(fb, Bars);
	FStat *stat = FStat::FindStat("blit");
	ASSERT_NE(stat, nullptr);
	const std::string text = stat->GetStats().GetChars();
	EXPECT_TRUE(std::regex_match(text, std::regex(R"(blit=\d\d+\.\d ms  flip=\d\d+\.\d ms)"))) << text;
}

INSTANTIATE_TEST_SUITE_P(Drivers, SDLFBTest, ::testing::Values("software", ""),
    [](const ::testing::TestParamInfo<const char *> &info) { return *info.param ? "Software" : "Default"; });
