/*
 * Tests of the SDL video layer: the fixed mode table and its console listing, the choice of the
 * closest resolution, the full-screen request of I_SetMode, the frame-rate cap timer and its
 * poster thread, the CVars that ask for a mode change, display start-up, renderer creation, and
 * the CD stubs. VideoModeTest installs an SDLVideo as the global Video, turns CVar callbacks on
 * and puts the game in FullConsole so that assignments and console commands take effect at once.
 * Its TearDown puts every shared global back, because later tests run in the same process.
 * ListVideo replaces Video where a test needs its own mode list or wants to record mode requests.
 */
#include "platform/display/i_video.h"

#include <gtest/gtest.h>
#include <sys/timerfd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "maploader/r_defs.h"
#include "network/d_net.h"
#include "platform/display/sdlvideo.h"
#include "platform/i_cd.h"
#include "program/d_main.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/command_line.h"
#include "support/developer_level.h"
#include "support/env_scope.h"
#include "support/list_video.h"
#include "support/test_framebuffer.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/view/r_renderer.h"

namespace
{

class VideoModeTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Assignments to vid_maxfps, cl_capfps, fullscreen and vid_winscale below rely on their
		// callbacks running.
		FBaseCVar::m_UseCallback = true;
		Video = &Provider;
		// Commands run at once once the game is up.
		gamestate = FullConsole;
	}
	// The timer calls go back to the real timerfd functions because some tests replace them. The
	// cap CVars are reset while callbacks are still on, so their callbacks run for the reset
	// values before callbacks are turned off.
	void TearDown() override
	{
		Video = nullptr;
		if (screen != nullptr)
		{
			screen->Destroy();
			screen = nullptr;
		}
		FPSLimitTimerCalls = {timerfd_create, timerfd_settime};
		cl_capfps.ResetToDefault();
		vid_maxfps.ResetToDefault();
		FBaseCVar::m_UseCallback = false;
		gamestate = Startup;
	}

	// letterbox is set to true before each NextMode call, so every row must actively write false.
	std::vector<std::pair<int, int>> Listed(int bits)
	{
		std::vector<std::pair<int, int>> modes;
		Provider.StartModeIterator(bits, false);
		int w, h;
		bool letterbox = true;
		while (Provider.NextMode(&w, &h, &letterbox))
		{
			EXPECT_FALSE(letterbox);
			letterbox = true;
			modes.push_back({w, h});
		}
		return modes;
	}

	SDLVideo Provider;
};

// The ids of this process's threads.
std::set<int> Threads()
{
	std::set<int> ids;
	for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
		ids.insert(std::stoi(entry.path().filename().string()));
	return ids;
}

} // namespace

// The list keeps the table's order, which is not sorted by height: 1280x854 comes before 1280x800.
// No other depth lists anything, and I_CheckResolution accepts only an exact listed size at depth
// 8.
TEST_F(VideoModeTest, TheModeTableHasItsRowsAtDepthEightOnly)
{
	const auto modes = Listed(8);
	ASSERT_EQ(modes.size(), 61u);
	EXPECT_EQ(modes.front(), std::make_pair(320, 200));
	EXPECT_EQ(modes[30], std::make_pair(1280, 854));
	EXPECT_EQ(modes[31], std::make_pair(1280, 800));
	EXPECT_EQ(modes.back(), std::make_pair(5120, 2880));
	for (size_t i = 0; i < std::size(SDLVideo::Modes); i++)
		EXPECT_EQ(modes[i], std::make_pair(int(SDLVideo::Modes[i].Width), int(SDLVideo::Modes[i].Height)));
	for (int bits : {1, 15, 16, 24, 32})
		EXPECT_TRUE(Listed(bits).empty()) << bits;

	EXPECT_TRUE(I_CheckResolution(640, 480, 8));
	EXPECT_FALSE(I_CheckResolution(640, 480, 32));
	EXPECT_FALSE(I_CheckResolution(641, 480, 8));
}

// For 1279x801, 1280x800 is not tall enough, so 1280x854, the nearest mode that holds the request,
// wins. At depth 32 no mode exists and the size stays as asked.
TEST_F(VideoModeTest, ClosestResolution)
{
	struct Case
	{
		int width, height, bits;
		int expectw, expecth;
	};
	const Case cases[] = {
		{1000, 700, 8, 1024, 768},
		{6000, 4000, 8, 5120, 2880}, // nothing holds it: the nearest of all
		{640, 480, 8, 640, 480},
		{1279, 801, 8, 1280, 854},
		{1000, 700, 32, 1000, 700}, // no modes: unchanged
	};
	for (const Case &c : cases)
	{
		int w = c.width, h = c.height;
		I_ClosestResolution(&w, &h, c.bits);
		EXPECT_EQ(w, c.expectw) << c.width << "x" << c.height;
		EXPECT_EQ(h, c.expecth) << c.width << "x" << c.height;
	}

	// Equally near: the first row stays.
	ListVideo ties({{660, 480}, {640, 500}});
	// For 640x480, both 660x480 and 640x500 hold the request and are equally near, so the row
	// listed first wins. 630x470 does not hold it and loses to 650x490 in either order. When
	// neither holds it, the nearer 630x470 is taken.
	Video = &ties;
	int w = 640, h = 480;
	I_ClosestResolution(&w, &h, 8);
	EXPECT_EQ(std::make_pair(w, h), std::make_pair(660, 480));
	ties.Modes = {{640, 500}, {660, 480}};
	w = 640, h = 480;
	I_ClosestResolution(&w, &h, 8);
	EXPECT_EQ(std::make_pair(w, h), std::make_pair(640, 500));
	ties.Modes = {{650, 490}, {630, 470}};
	w = 640, h = 480;
	I_ClosestResolution(&w, &h, 8);
	EXPECT_EQ(w, 650);
	ties.Modes = {{630, 470}, {650, 490}};
	w = 640, h = 480;
	I_ClosestResolution(&w, &h, 8);
	EXPECT_EQ(w, 650) << "a mode that holds the request wins over a nearer one that does not";
	ties.Modes = {{630, 470}, {620, 460}};
	w = 640, h = 480;
	I_ClosestResolution(&w, &h, 8);
	EXPECT_EQ(w, 630);
}

TEST_F(VideoModeTest, SetModeAsksForFullScreenByDisplayType)
{
	ListVideo video({});
	Video = &video;
	// The pointer stands only as the old frame buffer that must be passed on to the request
	// unchanged.
	auto *old = reinterpret_cast<DFrameBuffer *>(&video);
	struct Case
	{
		int type;
		bool variable, fullscreen;
	};
	// Display type 1 always asks for full screen, type 2 follows the fullscreen CVar, and types 0
	// and 3 never do.
	const Case cases[] = {{2, true, true}, {2, false, false}, {1, false, true}, {0, true, false}, {3, true, false}};
	for (const Case &c : cases)
	{
		video.DisplayType = c.type;
		fullscreen = c.variable;
		setmodeneeded = false;
		int w = 1000, h = 700;
		EXPECT_EQ(I_SetMode(w, h, old), nullptr);
		ASSERT_FALSE(video.Requests.empty());
		const auto &r = video.Requests.back();
		EXPECT_EQ(r.fullscreen, c.fullscreen) << c.type << " " << c.variable;
		EXPECT_EQ(r.width, 1000);
		EXPECT_EQ(r.height, 700);
		EXPECT_EQ(r.old, old);
	}
	fullscreen.ResetToDefault();
	setmodeneeded = false;
}

TEST_F(VideoModeTest, ListingModes)
{
	DisplayWidth = 640;
	DisplayHeight = 480;
	DisplayBits = 8;
	std::string text;
	{
		PrintCapture capture;
		C_DoCommand("vid_listmodes");
		text = capture.Text();
	}
	std::vector<std::string> lines;
	// Splits the text on newlines; anything after the last newline is dropped.
	for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
		lines.push_back(text.substr(start, end - start));
	ASSERT_EQ(lines.size(), 61u);

	struct Case
	{
		size_t row;
		std::string line;
	};
	// Rows of a ratio with bit 0 or 1 set are marked; the current mode is
	// printed bold without marks.
	const Case cases[] = {
		{0, "\034F 320 x  200 x  8 - 16:10"},
		{1, " 320 x  240 x  8"},
		{8, "\034F 640 x  360 x  8 - 16:9"},
		{33, "1280 x 1024 x  8 - 5:4"},
		{49, "\034F2560 x 1080 x  8 - 21:9"},
		{60, "\034F5120 x 2880 x  8 - 16:9"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(lines[c.row], c.line) << c.row;
	// The current mode, 640x480x8, has its row printed without the \034F prefix.
	EXPECT_NE(lines[10].find(" 640 x  480 x  8"), std::string::npos);
	EXPECT_EQ(lines[10].find("\034F"), std::string::npos);

	PrintCapture capture;
	C_DoCommand("vid_currentmode");
	EXPECT_EQ(capture.Text(), "640x480x8\n");
	// With no Video, both commands print nothing, so the captured text is unchanged.
	Video = nullptr;
	C_DoCommand("vid_currentmode");
	C_DoCommand("vid_listmodes");
	EXPECT_EQ(capture.Text(), "640x480x8\n");
}

TEST_F(VideoModeTest, TheFrameRateCap)
{
	std::vector<itimerspec> armed;
	// Static so the capture-less lambda can reach it and still convert to the plain function
	// pointer SetTime holds.
	static std::vector<itimerspec> *record;
	record = &armed;
	FPSLimitTimerCalls.SetTime = [](int timer, int flags, const itimerspec *value, itimerspec *old) {
		record->push_back(*value);
		return timerfd_settime(timer, flags, value, old);
	};
	DeveloperLevel developer(3);

	struct Case
	{
		int set, stored;
		long period;
		const char *message;
	};
	// The period is 1e9 ns divided by the limit: 200 gives 5000000 and 35 gives 28571428 (printed
	// as 28 ms). 20 is raised to 35 and 5000 is lowered to 1000. Zero and negative values disarm
	// without setting the timer, and a negative value is stored as given.
	const Case cases[] = {
		{200, 200, 5000000, "FPS timer set to 5 ms\n"},
		{35, 35, 28571428, "FPS timer set to 28 ms\n"},
		{20, 35, 28571428, "FPS timer set to 28 ms\n"},
		{5000, 1000, 1000000, "FPS timer set to 1 ms\n"},
		{0, 0, 0, "FPS timer disabled\n"},
		{-5, -5, 0, "FPS timer disabled\n"},
	};
	for (const Case &c : cases)
	{
		armed.clear();
		PrintCapture capture;
		vid_maxfps = c.set;
		EXPECT_EQ(*vid_maxfps, c.stored) << c.set;
		EXPECT_EQ(capture.Count(c.message), 1) << c.set << ": " << capture.Text();
		EXPECT_EQ(I_FPSLimitArmed(), c.period != 0) << c.set;
		if (c.period != 0)
		{
			ASSERT_EQ(armed.size(), 1u) << c.set;
			EXPECT_EQ(armed[0].it_interval.tv_sec, 0);
			EXPECT_EQ(armed[0].it_interval.tv_nsec, c.period);
			EXPECT_EQ(armed[0].it_value.tv_nsec, c.period);
		}
		else
		{
			EXPECT_TRUE(armed.empty()) << c.set;
		}
	}

	// The timer ticks: every tick posts the semaphore.
	vid_maxfps = 1000;
	ASSERT_TRUE(I_FPSLimitArmed());
	timespec limit;
	// sem_timedwait takes an absolute CLOCK_REALTIME deadline; five seconds is far longer than one
	// 1 ms tick.
	clock_gettime(CLOCK_REALTIME, &limit);
	limit.tv_sec += 5;
	EXPECT_EQ(sem_timedwait(&FPSLimitSemaphore, &limit), 0);

	// Uncapped frames: the timer stops, and a new limit does not start it.
	cl_capfps = true;
	EXPECT_FALSE(I_FPSLimitArmed());
	armed.clear();
	vid_maxfps = 100;
	EXPECT_TRUE(armed.empty());
	EXPECT_FALSE(I_FPSLimitArmed());
	cl_capfps = false;
	EXPECT_TRUE(I_FPSLimitArmed());
	ASSERT_EQ(armed.size(), 1u);
	EXPECT_EQ(armed[0].it_interval.tv_nsec, 10000000);
}

TEST_F(VideoModeTest, OneThreadPostsEveryTickOfTheCap)
{
	// Starting from no limit gives a thread set without the poster, to compare against.
	vid_maxfps = 0;
	const std::set<int> before = Threads();
	vid_maxfps = 1000;
	ASSERT_TRUE(I_FPSLimitArmed());
	const std::set<int> armed = Threads();
	EXPECT_EQ(armed.size(), before.size() + 1);

	// A thread started for a tick is still there, or just leaving, when the
	// waiter wakes: a look after each wake would see some of two hundred.
	std::set<int> seen = armed;
	for (int i = 0; i < 200; i++)
	{
		timespec limit;
		clock_gettime(CLOCK_REALTIME, &limit);
		limit.tv_sec += 5;
		ASSERT_EQ(sem_timedwait(&FPSLimitSemaphore, &limit), 0) << i;
		const std::set<int> now = Threads();
		seen.insert(now.begin(), now.end());
	}
	// Over two hundred ticks no thread appeared beyond the one that arming added, so one thread
	// posts every tick.
	EXPECT_EQ(seen, armed);

	// A new limit replaces the poster; no limit ends it.
	vid_maxfps = 500;
	EXPECT_EQ(Threads().size(), before.size() + 1);
	vid_maxfps = 0;
	EXPECT_EQ(Threads(), before);
}

TEST_F(VideoModeTest, AFailedCapTimerLeavesFramesUncapped)
{
	// A failed create also fails the following set, so both messages are printed. A failed set
	// alone prints only the second.
	FPSLimitTimerCalls.Create = [](int, int) { return -1; };
	{
		PrintCapture capture;
		I_SetFPSLimit(60);
		EXPECT_EQ(capture.Text(), "Failed to create FPS limitter event\nFailed to set FPS limitter timer\n");
		EXPECT_FALSE(I_FPSLimitArmed());
	}
	FPSLimitTimerCalls.Create = timerfd_create;
	FPSLimitTimerCalls.SetTime = [](int, int, const itimerspec *, itimerspec *) { return -1; };
	{
		PrintCapture capture;
		I_SetFPSLimit(60);
		EXPECT_EQ(capture.Text(), "Failed to set FPS limitter timer\n");
		EXPECT_FALSE(I_FPSLimitArmed());
	}
	// The timer that was made but not set is deleted by the next call.
	FPSLimitTimerCalls.SetTime = timerfd_settime;
	I_SetFPSLimit(60);
	EXPECT_TRUE(I_FPSLimitArmed());
	I_SetFPSLimit(0);
	EXPECT_FALSE(I_FPSLimitArmed());
}

TEST_F(VideoModeTest, FullScreenAndWindowScaleAskForAModeChange)
{
	// Turning full screen on asks for a mode change at the screen's current size and at
	// DisplayBits.
	screen = new TestFrameBuffer(800, 500);
	DisplayBits = 8;
	setmodeneeded = false;
	fullscreen = true;
	EXPECT_TRUE(setmodeneeded);
	EXPECT_EQ(NewWidth, 800);
	EXPECT_EQ(NewHeight, 500);
	EXPECT_EQ(NewBits, 8);
	fullscreen = false;

	setmodeneeded = false;
	// 0.5 is raised to 1 and still asks for a change; with Video null the assignment asks for
	// nothing.
	vid_winscale = 0.5f;
	EXPECT_EQ(*vid_winscale, 1.f);
	EXPECT_TRUE(setmodeneeded);
	setmodeneeded = false;
	Video = nullptr;
	vid_winscale = 2.f;
	EXPECT_FALSE(setmodeneeded);
	vid_winscale.ResetToDefault();
	setmodeneeded = false;
}

TEST(VideoStartTest, StartingTheDisplay)
{
	// FEnvScope restores SDL_VIDEODRIVER afterwards. SDL's dummy driver lets the display start
	// without a real screen.
	FEnvScope environment{"SDL_VIDEODRIVER"};
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	DArgs *saved = Args;
	// With -devparm the ticker CVar defaults to true; without it, to false.
	Args = NewArgs({"prog", "-devparm"});
	{
		PrintCapture capture;
		I_InitGraphics();
		EXPECT_EQ(capture.Text(), "Using video driver dummy\n");
	}
	EXPECT_NE(dynamic_cast<SDLVideo *>(Video), nullptr);
	EXPECT_EQ(Video->GetDisplayType(), 2);
	FBaseCVar *ticker = FindCVar("ticker");
	ASSERT_NE(ticker, nullptr);
	EXPECT_STREQ(ticker->GetHumanStringDefault(), "true");
	I_ShutdownGraphics();
	EXPECT_EQ(Video, nullptr);
	Args = NewArgs({"prog"});
	I_InitGraphics();
	EXPECT_STREQ(ticker->GetHumanStringDefault(), "false");
	I_ShutdownGraphics();
	Args = saved;
}

TEST(VideoStartTest, NoVideoDriverIsFatal)
{
	FEnvScope environment{"SDL_VIDEODRIVER"};
	setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
	// A driver SDL cannot start ends the process with exit code 255 and this message.
	EXPECT_EXIT(I_InitGraphics(), testing::ExitedWithCode(255), "Could not initialize SDL video:\n");
}

TEST(VideoStartTest, TheRendererIsMadeOnce)
{
	// The renderer is created only when none exists: a second call keeps the first object.
	ASSERT_EQ(Renderer, nullptr);
	I_CreateRenderer();
	FRenderer *first = Renderer;
	ASSERT_NE(dynamic_cast<FSoftwareRenderer *>(first), nullptr);
	I_CreateRenderer();
	EXPECT_EQ(Renderer, first);

	// The defaults of the interface do nothing; the stand-in's answers.
	EXPECT_FALSE(Renderer->RequireGLNodes());
	EXPECT_TRUE(Renderer->UsesColormap());
	EXPECT_EQ(Renderer->GetMaxViewPitch(true), 56);
	EXPECT_EQ(Renderer->GetMaxViewPitch(false), 32);
	// A sector without a height transfer is drawn as it is.
	sector_t plain;
	// FakeFlat returns the same sector pointer it was given for a sector with no height transfer.
	EXPECT_EQ(Renderer->FakeFlat(&plain, nullptr, nullptr, nullptr, false), &plain);
	I_DeleteRenderer();
	EXPECT_EQ(Renderer, nullptr);
}

// Every CD call reports failure, and the mode reads 0.
TEST(VideoStartTest, ThereIsNoCDAudio)
{
	EXPECT_FALSE(CD_Init());
	EXPECT_FALSE(CD_Init(0));
	EXPECT_FALSE(CD_InitID(1, 2));
	EXPECT_FALSE(CD_UnEject());
	EXPECT_FALSE(CD_Play(1, true));
	EXPECT_FALSE(CD_PlayCD(false));
	EXPECT_FALSE(CD_Resume());
	EXPECT_FALSE(CD_CheckTrack(3));
	EXPECT_EQ(CD_GetMode(), 0);
}
