// SDL input as engine events: real SDL events are pushed into SDL's queue
// and I_StartTic translates them into the event queue.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/c_buttons.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/ct_chat.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "menu/menu.h"
#include "platform/d_eventqueue.h"
#include "platform/i_input.h"
#include "sound/s_sound.h"
#include "support/run_command.h"
#include "support/sound_harness.h"
#include "support/texture_builder.h"
#include "support/xvfb.h"
#include "textures/textures.h"
#include "video/v_palette.h"

EXTERN_CVAR(Int, mouse_capturemode)
EXTERN_CVAR(Bool, m_filter)
EXTERN_CVAR(Bool, i_soundinbackground)
EXTERN_CVAR(Bool, m_noprescale)

namespace
{

std::vector<event_t> Drain()
{
	std::vector<event_t> out;
	for (; eventtail != eventhead; eventtail = (eventtail + 1) & (MAXEVENTS - 1))
		out.push_back(events[eventtail]);
	return out;
}

class InputTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
		menuactive = 0;
		ConsoleState = CON_RAISED;
		chatmodeon = 0;
		SDL_SetModState(KMOD_NONE);
		Capture(false);
		Drain();
	}
	void TearDown() override
	{
		menuactive = 0;
		ConsoleState = CON_RAISED;
		SDL_SetModState(KMOD_NONE);
		Capture(false);
		SDL_QuitSubSystem(SDL_INIT_EVENTS);
	}

	// GUI capture through the menu, which always captures at 1.
	static void Capture(bool on)
	{
		menuactive = on ? 1 : 0;
		I_StartTic();
		Drain();
	}

	static std::vector<event_t> Run()
	{
		I_StartTic();
		return Drain();
	}

	static void PushKey(bool down, SDL_Keycode key, SDL_Scancode scan, bool repeat = false)
	{
		SDL_Event ev = {};
		ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
		ev.key.repeat = repeat;
		ev.key.keysym.sym = key;
		ev.key.keysym.scancode = scan;
		ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
	}
	static void PushButton(bool down, int button)
	{
		SDL_Event ev = {};
		ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
		ev.button.button = uint8_t(button);
		ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
		ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
	}
	static void PushWheel(int x, int y)
	{
		SDL_Event ev = {};
		ev.type = SDL_MOUSEWHEEL;
		ev.wheel.x = x;
		ev.wheel.y = y;
		ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
	}
	static void PushJoyButton(bool down, int button)
	{
		SDL_Event ev = {};
		ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
		ev.jbutton.button = uint8_t(button);
		ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
	}
	static void PushText(const char *text)
	{
		SDL_Event ev = {};
		ev.type = SDL_TEXTINPUT;
		strncpy(ev.text.text, text, sizeof(ev.text.text) - 1);
		ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
	}
};

// Every row of the key table that SDL names by a scancode: its default key
// code reaches the row's engine code, except where a later row or a fix-up
// claims the key code.
TEST_F(InputTest, KeyCodeMapCoversTheTable)
{
	struct Case
	{
		int sdlkey;
		int code;
	} cases[] = {
		{ 'w', 17 }, { SDLK_ESCAPE, 1 }, { SDLK_RETURN, 28 }, { SDLK_KP_ENTER, 156 }, { SDLK_UP, 200 },
		{ SDLK_F11, 87 }, { SDLK_RSHIFT, 42 }, { SDLK_LSHIFT, 42 }, { SDLK_RCTRL, 29 }, { SDLK_RALT, 56 },
		{ SDLK_PRINTSCREEN, 183 }, { SDLK_SYSREQ, 183 }, { '@', 145 }, { ':', 146 }, { '1', 2 }, { '0', 11 },
		{ 'a', 30 }, { 'm', 50 }, { SDLK_F1, 59 }, { SDLK_F10, 68 }, { SDLK_F15, 102 }, { SDLK_DELETE, 211 },
		{ SDLK_MEDIASELECT, 237 }, { SDLK_KP_EQUALS, 141 }, { '`', 41 }, { 0, 0 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(I_TranslateKeyCode(c.sdlkey), c.code) << "key code " << c.sdlkey;
	EXPECT_EQ(I_TranslateKeyCode(0xE4), -1);
	EXPECT_EQ(I_TranslateScanCode(SDL_SCANCODE_APOSTROPHE), 40);
	EXPECT_EQ(I_TranslateScanCode(SDL_SCANCODE_UNKNOWN), 0);
	EXPECT_EQ(I_TranslateScanCode(SDL_SCANCODE_KP_HEXADECIMAL), -1);
}

TEST_F(InputTest, KeysInPlay)
{
	struct Case
	{
		SDL_Keycode key;
		SDL_Scancode scan;
		int code; // 0: nothing posted
		int data2;
	} cases[] = {
		{ 'w', SDL_SCANCODE_W, 17, 'w' },
		{ SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 1, 27 },
		{ SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 42, 0 },
		{ SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 183, 0 },
		{ SDLK_UP, SDL_SCANCODE_UP, 200, 0 },
		// A German layout's a-umlaut: found by the scancode of its key.
		{ 0xE4, SDL_SCANCODE_APOSTROPHE, 40, 0xE4 },
		{ 0x40000400, SDL_SCANCODE_KP_HEXADECIMAL, 0, 0 },
		{ 0, SDL_SCANCODE_UNKNOWN, 0, 0 },
	};
	for (const Case &c : cases)
	{
		PushKey(true, c.key, c.scan);
		PushKey(true, c.key, c.scan, true);
		PushKey(false, c.key, c.scan);
		std::vector<event_t> got = Run();
		if (c.code == 0)
		{
			EXPECT_TRUE(got.empty()) << "key code " << c.key;
			continue;
		}
		ASSERT_EQ(got.size(), 2u) << "key code " << c.key;
		EXPECT_EQ(got[0].type, EV_KeyDown);
		EXPECT_EQ(got[1].type, EV_KeyUp);
		for (const event_t &ev : got)
		{
			EXPECT_EQ(ev.data1, c.code) << "key code " << c.key;
			EXPECT_EQ(ev.data2, c.data2) << "key code " << c.key;
		}
	}
}

TEST_F(InputTest, KeysUnderCapture)
{
	Capture(true);
	struct Case
	{
		SDL_Keycode key;
		SDL_Keymod mod;
		int data1; // -1: nothing posted
		int data3;
	} cases[] = {
		{ SDLK_ESCAPE, KMOD_NONE, 27, 0 }, { SDLK_DELETE, KMOD_NONE, 26, 0 }, { SDLK_F1, KMOD_NONE, 14, 0 },
		{ SDLK_F12, KMOD_NONE, 25, 0 }, { SDLK_HOME, KMOD_NONE, 3, 0 }, { SDLK_PAGEUP, KMOD_NONE, 2, 0 },
		{ SDLK_END, KMOD_NONE, 4, 0 }, { SDLK_PAGEDOWN, KMOD_NONE, 1, 0 }, { SDLK_RIGHT, KMOD_NONE, 6, 0 },
		{ SDLK_LEFT, KMOD_NONE, 5, 0 }, { SDLK_DOWN, KMOD_NONE, 10, 0 }, { SDLK_UP, KMOD_NONE, 11, 0 },
		{ SDLK_KP_ENTER, KMOD_NONE, 13, 0 }, { 'a', KMOD_NONE, 65, 0 }, { '1', KMOD_LSHIFT, '1', 1 },
		{ SDLK_LSHIFT, KMOD_LSHIFT, 0, 1 }, { 'x', KMOD_RCTRL, 'X', 2 }, { 'x', KMOD_LALT, 'X', 4 },
		{ 'x', SDL_Keymod(KMOD_LSHIFT | KMOD_RCTRL | KMOD_RALT), 'X', 7 }, { 0xE4, KMOD_NONE, -1, 0 },
	};
	for (const Case &c : cases)
	{
		SDL_SetModState(c.mod);
		PushKey(true, c.key, SDL_SCANCODE_UNKNOWN);
		PushKey(true, c.key, SDL_SCANCODE_UNKNOWN, true);
		PushKey(false, c.key, SDL_SCANCODE_UNKNOWN);
		std::vector<event_t> got = Run();
		if (c.data1 < 0)
		{
			EXPECT_TRUE(got.empty()) << "key code " << c.key;
			continue;
		}
		ASSERT_EQ(got.size(), 3u) << "key code " << c.key;
		const int kinds[3] = { EV_GUI_KeyDown, EV_GUI_KeyRepeat, EV_GUI_KeyUp };
		for (int i = 0; i < 3; i++)
		{
			EXPECT_EQ(got[i].type, EV_GUI_Event);
			EXPECT_EQ(got[i].subtype, kinds[i]);
			EXPECT_EQ(got[i].data1, c.data1) << "key code " << c.key;
			EXPECT_EQ(got[i].data3, c.data3) << "key code " << c.key;
		}
	}
}

TEST_F(InputTest, TextOnlyUnderCapture)
{
	PushText("a");
	EXPECT_TRUE(Run().empty());

	Capture(true);
	PushText("\xC3\xA9"); // e acute: the first byte, signed
	std::vector<event_t> got = Run();
	SDL_SetModState(KMOD_LALT);
	PushText("q");
	for (const event_t &ev : Run())
		got.push_back(ev);
	ASSERT_EQ(got.size(), 2u);
	EXPECT_EQ(got[0].subtype, EV_GUI_Char);
	EXPECT_EQ(got[0].data1, -61);
	EXPECT_EQ(got[0].data2, 0);
	EXPECT_EQ(got[1].data1, 'q');
	EXPECT_EQ(got[1].data2, 1);
}

TEST_F(InputTest, MouseButtonsAndWheelInPlay)
{
	const int codes[9] = { 256, 258, 257, 259, 260, 261, 262, 263, -1 };
	for (int button = 1; button <= 9; button++)
	{
		testing::internal::CaptureStdout();
		PushButton(true, button);
		PushButton(false, button);
		std::vector<event_t> got = Run();
		const std::string out = testing::internal::GetCapturedStdout();
		if (codes[button - 1] < 0)
		{
			EXPECT_TRUE(got.empty());
			EXPECT_EQ(out, "SDL mouse button down 9\nSDL mouse button up 9\n");
			continue;
		}
		EXPECT_EQ(out, "");
		ASSERT_EQ(got.size(), 2u);
		EXPECT_EQ(got[0].type, EV_KeyDown);
		EXPECT_EQ(got[1].type, EV_KeyUp);
		EXPECT_EQ(got[0].data1, codes[button - 1]);
		EXPECT_EQ(got[1].data1, codes[button - 1]);
	}

	PushWheel(0, 1);
	PushWheel(0, -2);
	PushWheel(1, 0);
	std::vector<event_t> got = Run();
	ASSERT_EQ(got.size(), 4u);
	const int wheel[4][2] = { { EV_KeyDown, 408 }, { EV_KeyUp, 408 }, { EV_KeyDown, 409 }, { EV_KeyUp, 409 } };
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(got[i].type, wheel[i][0]);
		EXPECT_EQ(got[i].data1, wheel[i][1]);
	}
}

TEST_F(InputTest, MouseButtonsAndWheelUnderCapture)
{
	Capture(true);
	SDL_SetModState(KMOD_LSHIFT);
	for (int button = 1; button <= 6; button++)
	{
		PushButton(true, button);
		PushButton(false, button);
	}
	PushWheel(0, 3);
	PushWheel(0, -1);
	PushWheel(1, 0);
	PushWheel(-1, 0);
	std::vector<event_t> got = Run();
	const int kinds[] = { 7, 8, 10, 11, 13, 14, 20, 21, 22, 23, 16, 17, 18, 19 };
	ASSERT_EQ(got.size(), std::size(kinds));
	for (size_t i = 0; i < got.size(); i++)
	{
		EXPECT_EQ(got[i].type, EV_GUI_Event);
		EXPECT_EQ(got[i].subtype, kinds[i]);
		EXPECT_EQ(got[i].data3, GKM_SHIFT);
	}
}

TEST_F(InputTest, JoystickButtons)
{
	PushJoyButton(true, 0);
	PushJoyButton(false, 127);
	PushJoyButton(true, 128);
	PushJoyButton(true, 199);
	std::vector<event_t> got = Run();
	ASSERT_EQ(got.size(), 2u);
	EXPECT_EQ(got[0].type, EV_KeyDown);
	EXPECT_EQ(got[0].data1, 264);
	EXPECT_EQ(got[1].type, EV_KeyUp);
	EXPECT_EQ(got[1].data1, 391);

	Capture(true);
	PushJoyButton(true, 3);
	EXPECT_TRUE(Run().empty());
}

TEST_F(InputTest, CaptureDecision)
{
	struct Case
	{
		int menu;
		int console;
		int chat;
		bool capture;
	} cases[] = {
		{ 1, CON_RAISED, 0, true }, { 3, CON_RAISED, 0, true }, { 2, CON_LOWERED, 1, false },
		{ 0, CON_LOWERED, 0, true }, { 0, CON_LOWERING, 0, true }, { 0, CON_RAISING, 0, false },
		{ 0, CON_RAISED, 1, true }, { 0, CON_RAISED, 0, false },
	};
	for (const Case &c : cases)
	{
		menuactive = c.menu;
		ConsoleState = c.console;
		chatmodeon = c.chat;
		I_StartTic();
		EXPECT_EQ(GUICapture, c.capture) << c.menu << " " << c.console << " " << c.chat;
	}
}

TEST_F(InputTest, FocusPausesSound)
{
	FSoundHarness sound;
	const int savedpaused = paused;
	paused = 0;
	SDL_Event ev = {};
	ev.type = SDL_WINDOWEVENT;
	ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
	SDL_PushEvent(&ev);
	Run();
	ASSERT_EQ(sound.Renderer.Inactive.size(), 1u);
	EXPECT_NE(sound.Renderer.Inactive.back(), SoundRenderer::Audible);
	EXPECT_TRUE(pauseext);
	ev.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
	SDL_PushEvent(&ev);
	Run();
	ASSERT_EQ(sound.Renderer.Inactive.size(), 2u);
	EXPECT_EQ(sound.Renderer.Inactive.back(), SoundRenderer::Audible);
	EXPECT_FALSE(pauseext);

	i_soundinbackground = true;
	ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
	SDL_PushEvent(&ev);
	Run();
	i_soundinbackground = false;
	ASSERT_EQ(sound.Renderer.Inactive.size(), 3u);
	EXPECT_EQ(sound.Renderer.Inactive.back(), SoundRenderer::Audible);
	paused = savedpaused;
}

TEST_F(InputTest, ACaptureChangeReleasesTheButtons)
{
	Button_Strafe.IsDown = true;
	I_StartTic();
	EXPECT_TRUE(Button_Strafe.IsDown);
	menuactive = 3;
	I_StartTic();
	EXPECT_TRUE(GUICapture);
	EXPECT_FALSE(Button_Strafe.IsDown);
	Button_Strafe.IsDown = false;
}

TEST(InputQuitTest, QuitExitsWithZero)
{
	EXPECT_EXIT(
	    {
		    SDL_InitSubSystem(SDL_INIT_EVENTS);
		    SDL_Event ev = {};
		    ev.type = SDL_QUIT;
		    SDL_PushEvent(&ev);
		    I_StartTic();
		    exit(3);
	    },
	    testing::ExitedWithCode(0), "");
}

// SDL's cursors belong to its video subsystem; the off-screen driver gives
// them one without a display, and starts afresh whatever the window of an
// earlier test left in SDL's mouse state.
class InputCursorTest : public testing::Test
{
protected:
	void SetUp() override
	{
		SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
	}
	void TearDown() override
	{
		I_SetCursor(nullptr);
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		SDL_ResetHint(SDL_HINT_VIDEODRIVER);
	}
};

TEST_F(InputCursorTest, SizeCheckAndReset)
{
	FTestTexture big("big", TEXUSE_MiscPatch, 33, 8);
	// Column-major: column 1 holds colour 5, the rest is transparent.
	std::vector<uint8_t> pixels(32 * 32, 0);
	std::fill(pixels.begin() + 32, pixels.begin() + 64, uint8_t(5));
	FTestTexture small("small", TEXUSE_MiscPatch, 32, 32, pixels);
	PalEntry saved = GPalette.Colors[5];
	GPalette.Colors[5] = PalEntry{30, 20, 10, 0};

	EXPECT_FALSE(I_SetCursor(&big));
	EXPECT_EQ(I_CursorSurface(), nullptr);
	EXPECT_TRUE(I_SetCursor(&small));
	SDL_Surface *surface = I_CursorSurface();
	ASSERT_NE(surface, nullptr);
	EXPECT_EQ(surface->w, 32);
	EXPECT_EQ(surface->h, 32);
	EXPECT_EQ(surface->format->BitsPerPixel, 32);
	EXPECT_EQ(surface->format->Amask, 0xFF000000u);
	// The picture's pixels, opaque where it has colour.
	auto pixel = [surface](int x, int y) {
		uint32_t value;
		memcpy(&value, static_cast<uint8_t *>(surface->pixels) + y * surface->pitch + x * 4, 4);
		return value;
	};
	EXPECT_EQ(pixel(1, 0), 0xFF0A141Eu);
	EXPECT_EQ(pixel(1, 31), 0xFF0A141Eu);
	EXPECT_EQ(pixel(0, 0), 0u);
	EXPECT_EQ(pixel(2, 5), 0u);
	GPalette.Colors[5] = saved;
	EXPECT_TRUE(I_SetCursor(nullptr));
	EXPECT_EQ(I_CursorSurface(), nullptr);
	EXPECT_EQ(CursorPicture, nullptr);
}

// A window on a private X server: the grab follows focus, the game state and
// "mouse_capturemode"; motion made while grabbed posts scaled and filtered.
class InputWindowTest : public InputTest
{
protected:
	// Each test has a server of its own: a second window on a server whose
	// first window was destroyed is at times never found to be focused.
	void SetUp() override
	{
		Server = std::make_unique<FXvfb>();
		ASSERT_XSERVER(*Server);
		setenv("DISPLAY", Server->Name().c_str(), 1);
		// Relative motion from XTest may not reach SDL as raw input under
		// Xvfb; warping the pointer makes it plain motion.
		SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "1");
		// Without the hint a failed connection falls back to a driver with no
		// server, whose window nothing outside can focus; a loaded machine
		// may refuse the first connection, so it is asked a few times.
		SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
		std::string refusals;
		for (int attempt = 0; attempt < 5 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0; attempt++)
		{
			refusals += std::string(SDL_GetError()) + "\n";
			SDL_Delay(500);
		}
		SDL_ResetHint(SDL_HINT_VIDEODRIVER);
		ASSERT_TRUE(SDL_WasInit(SDL_INIT_VIDEO)) << refusals;
		ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
		InitRefusals = refusals;
		Window = SDL_CreateWindow("INPUTTEST", 0, 0, 320, 200, SDL_WINDOW_SHOWN);
		ASSERT_NE(Window, nullptr) << SDL_GetError();
		// A loaded machine may map the window late or drop the first focus
		// request, so the request is repeated a few times.
		// Asking the server from this process comes first: it needs no
		// search for the window, which a loaded machine at times never
		// finishes; the outside tool is the second way.
		std::string tries;
		for (int attempt = 0; attempt < 4 && SDL_GetKeyboardFocus() != Window; attempt++)
		{
			if (attempt % 2 == 0)
			{
				SDL_RaiseWindow(Window);
				SDL_SetWindowInputFocus(Window);
			}
			else
			{
				const auto [status, output] = RunCommand("DISPLAY=" + Server->Name() +
				    " timeout 20 xdotool search --sync --name '^INPUTTEST$' windowfocus 2>&1");
				tries += "xdotool " + std::to_string(status) + ": " + output + "\n";
			}
			for (int i = 0; i < 250 && SDL_GetKeyboardFocus() != Window; i++)
			{
				SDL_PumpEvents();
				SDL_Delay(20);
			}
		}
		if (SDL_GetKeyboardFocus() != Window)
		{
			// What the server holds tells a window never made from one
			// never focused.
			tries += InitRefusals + "windows on " + Server->Name() + ":\n";
			tries += RunCommand("DISPLAY=" + Server->Name() +
			    " timeout 10 xdotool search --name '.*' getwindowname %@ 2>&1").second;
		}
		FocusTries = tries;
		InputTest::SetUp();
		gamestate = InLevel;
		paused = 0;
		demoplayback = false;
	}
	void TearDown() override
	{
		if (Window != nullptr)
		{
			InputTest::TearDown();
			mouse_capturemode = 1;
			gamestate = InLevel;
			SDL_DestroyWindow(Window);
			Window = nullptr;
			// Without a focused window the tic lets the mouse go, so the
			// next test's first grab reaches SDL again.
			I_StartTic();
			EXPECT_TRUE(MouseReleased);
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}
		Server.reset();
	}

	std::unique_ptr<FXvfb> Server;
	SDL_Window *Window = nullptr;
	// What the outside tool said, for a failure's message.
	std::string FocusTries;
	// Connections the server refused before one was made.
	std::string InitRefusals;
};

TEST_F(InputWindowTest, GrabFollowsTheRules)
{
	ASSERT_EQ(SDL_GetKeyboardFocus(), Window) << "the window never got the focus\n" << FocusTries;
	struct Case
	{
		int mode;
		int state;
		int pause;
		bool demo;
		bool capture;
		bool grab;
	} cases[] = {
		{ 0, InLevel, 0, false, false, true }, { 0, Intermission, 0, false, false, false },
		{ 1, Intermission, 0, false, false, true }, { 1, Finale, 0, false, false, true },
		{ 1, DemoScreen, 0, false, false, false }, { 2, DemoScreen, 0, false, false, true },
		{ -1, Intermission, 0, false, false, false }, { 3, FullConsole, 0, false, false, true },
		{ 2, InLevel, 1, false, false, false }, { 2, InLevel, 0, true, false, false },
		{ 2, InLevel, 0, false, true, false },
	};
	for (const Case &c : cases)
	{
		mouse_capturemode = c.mode;
		gamestate = c.state;
		paused = c.pause;
		demoplayback = c.demo;
		menuactive = c.capture ? 1 : 0;
		I_StartTic();
		EXPECT_EQ(!MouseReleased, c.grab) << c.mode << " " << c.state;
		EXPECT_EQ(SDL_GetRelativeMouseMode() == SDL_TRUE, c.grab) << c.mode << " " << c.state;
		EXPECT_EQ(SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE, c.grab) << c.mode << " " << c.state;
	}
}

// Motion reaches SDL through the X server; sums over a tic are read once.
class InputMotionTest : public InputWindowTest
{
protected:
	void SetUp() override
	{
		InputWindowTest::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		ASSERT_EQ(SDL_GetKeyboardFocus(), Window) << "the window never got the focus\n" << FocusTries;
		RunCommand("DISPLAY=" + Server->Name() + " xdotool mousemove 160 100");
		mouse_capturemode = 2;
		I_StartTic();
		ASSERT_FALSE(MouseReleased);
		// SDL takes the first motion it sees as the pointer's position.
		Move(1, 0);
		Settle();
		I_ResetMouseFilter();
		// Strafing keeps the horizontal motion in the event rather than
		// turning the view with it.
		Button_Strafe.IsDown = true;
	}
	void TearDown() override
	{
		Button_Strafe.IsDown = false;
		m_filter = false;
		InputWindowTest::TearDown();
	}

	void Move(int dx, int dy)
	{
		RunCommand("DISPLAY=" + Server->Name() + " xdotool mousemove_relative -- " + std::to_string(dx) + " " +
		    std::to_string(dy));
		SDL_Delay(100);
		SDL_PumpEvents();
	}
	// Drops what the grab itself and earlier moves left behind.
	static void Settle()
	{
		SDL_Delay(100);
		SDL_PumpEvents();
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
		SDL_GetRelativeMouseState(nullptr, nullptr);
		Drain();
	}
	std::vector<int> MotionX(const std::vector<event_t> &got)
	{
		std::vector<int> xs;
		for (const event_t &ev : got)
			if (ev.type == EV_Mouse)
				xs.push_back(ev.x);
		return xs;
	}
};

TEST_F(InputMotionTest, FilterAveragesWithThePreviousMotion)
{
	m_filter = true;
	Move(10, 0);
	EXPECT_EQ(MotionX(Run()), std::vector<int>{ 15 });
	Move(10, 0);
	EXPECT_EQ(MotionX(Run()), std::vector<int>{ 30 });
	EXPECT_TRUE(MotionX(Run()).empty());
}

TEST_F(InputMotionTest, CaptureDropsEarlierMotion)
{
	Move(20, 0);
	I_SetMouseCapture();
	EXPECT_TRUE(MotionX(Run()).empty());
	EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE);
	I_ReleaseMouseCapture();
	EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
}

} // namespace
