// The frame display: what one call draws for each game state, in which
// order it calls the drawers, the sound and the network, when it starts a
// wipe and how it runs one, also when a drawer fails in the middle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/colormatcher.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "menu/menu.h"
#include "platform/d_gamecvars.h"
#include "platform/display/f_wipe.h"
#include "platform/i_timer.h"
#include "playsim/actor.h"
#include "program/d_display.h"
#include "program/d_title.h"
#include "screens/am_map.h"
#include "scripting/vm/vm.h"
#include "sound/i_sound.h"
#include "statusbar/sbar.h"
#include "support/hud_harness.h"
#include "support/palette_builder.h"
#include "support/sound_harness.h"
#include "support/test_framebuffer.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/view/r_renderer.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_palette.h"
#include "video/v_video.h"

EXTERN_CVAR(Int, con_scaletext)

namespace
{

// A frame buffer that notes the calls the frame display makes of it.
class DisplayFrameBuffer : public TestFrameBuffer
{
public:
	using TestFrameBuffer::TestFrameBuffer;

	// Reports lost contents when the base buffer does or when a test sets ContentsLost, so a test
	// can make the frame display see a lost screen on demand.
	bool Lock(bool buffered) override
	{
		bool lost = TestFrameBuffer::Lock(buffered);
		return lost || ContentsLost;
	}
	// Each presented frame leaves "Update" in the trace and the tic it was presented on, so the
	// wipe test can show that no tic passed while its steps were presented.
	void Update() override
	{
		CallTrace.Note("Update");
		TicsAtUpdate.push_back(I_GetTime(false));
		TestFrameBuffer::Update();
	}
	// Notes the rectangle as given. In the level case of WhatEachGameStateDraws, the window at
	// 10,20 sized 320x200 arrives as "10 20 330 220", the right and bottom edges being 10+320 and
	// 20+200.
	void SetBlendingRect(int x1, int y1, int x2, int y2) override
	{
		CallTrace.Note("SetBlendingRect %d %d %d %d", x1, y1, x2, y2);
	}
	// "Begin2D 0" marks the frames of the 2D-only states and "Begin2D 1" the level frames; the
	// answer is Hardware2DResult, false unless a test changes it.
	bool Begin2D(bool copy3d) override
	{
		CallTrace.Note("Begin2D %d", int(copy3d));
		return Hardware2DResult;
	}
	void DrawBlendingRect() override { CallTrace.Note("DrawBlendingRect"); }
	// The request is noted before it may be refused, so TheWipeDecision sees which type was asked
	// even though AllowWipes is off there and no wipe ever runs.
	bool WipeStartScreen(int type) override
	{
		CallTrace.Note("WipeStartScreen %d", type);
		return AllowWipes && DFrameBuffer::WipeStartScreen(type);
	}
	void WipeEndScreen() override
	{
		CallTrace.Note("WipeEndScreen");
		DFrameBuffer::WipeEndScreen();
	}
	// The time is taken before the step and the note is written after it, so a step that throws
	// leaves a time but no "WipeDo" in the trace. The spacing of these times shows the steps are a
	// tic apart.
	bool WipeDo(int ticks) override
	{
		StepTimes.push_back(I_MSTime());
		bool done = DFrameBuffer::WipeDo(ticks);
		CallTrace.Note("WipeDo %d", ticks);
		return done;
	}
	void WipeCleanup() override
	{
		CallTrace.Note("WipeCleanup");
		DFrameBuffer::WipeCleanup();
	}

	// Set by a test to make the next Lock report lost contents.
	bool ContentsLost = false;
	bool Hardware2DResult = false;
	// Off: every requested wipe is refused, as a display without wipes does.
	bool AllowWipes = false;
	// One entry per Update, in order.
	std::vector<int> TicsAtUpdate;
	// Milliseconds at the start of each wipe step.
	std::vector<uint32_t> StepTimes;
};

// Only SetResolution does anything: it notes the mode asked for and answers with Accept, so a test
// can have a mode change refused.
class ModeVideo : public IVideo
{
public:
	int GetDisplayType() override { return 0; }
	void SetWindowedScale(float) override {}
	DFrameBuffer *CreateFrameBuffer(int, int, bool, DFrameBuffer *) override { return nullptr; }
	void StartModeIterator(int, bool) override {}
	bool NextMode(int *, int *, bool *) override { return false; }
	bool SetResolution(int width, int height, int bits) override
	{
		CallTrace.Note("SetResolution %d %d %d", width, height, bits);
		return Accept;
	}
	bool Accept = true;
};

// A bar that notes what the frame display tells it beyond drawing.
class NotingStatusBar : public DBaseStatusBar
{
public:
	// Lets the mode-change test see that the bar is told of the new size, and in which order.
	void ScreenSizeChanged() override { CallTrace.Note("ScreenSizeChanged"); }
};

// A bar that notes the state of its Draw and the blend it is asked for,
// then does what the base does.
class DrawNotingStatusBar : public DBaseStatusBar
{
public:
	// The state number shows which HUD was picked. In the cases below, 0 is the bar below the
	// view, 1 the full-screen HUD, 2 no HUD and 3 the alternative HUD.
	void Draw(EHudState state) override
	{
		CallTrace.Note("Draw %d", int(state));
		DBaseStatusBar::Draw(state);
	}
	// The HUD test expects a zero blend to be asked for before the blending rectangle and the
	// view.
	void BlendView(float blend[4]) override
	{
		CallTrace.Note("BlendView %g %g %g %g", blend[0], blend[1], blend[2], blend[3]);
		DBaseStatusBar::BlendView(blend);
	}
};

// A message that notes the bottom of the area it is drawn in: placed at
// -1.0, its first line starts on that row.
class BottomNotingMessage : public DHUDMessage
{
public:
	BottomNotingMessage(FFont *font, const char *label)
		: DHUDMessage(font, "x", 0.f, -1.f, 0, 0, CR_UNTRANSLATED, 0.f), Label(label)
	{
	}
	// Draws nothing and notes the row it was given instead. The HUD test reads that row as the
	// bottom of the area the bar's layer was drawn in.
	void DoDraw(int, int, int y, bool, int) override { CallTrace.Note("%s %d", Label, y); }
	const char *Label;
};

// A crosshair graphic that notes when it is drawn or let go.
class NotingCrosshair : public FTestTexture
{
public:
	using FTestTexture::FTestTexture;
	// The mode-change test expects "Unload XHAIRS1" after the bar hears of the new size and before
	// the automap does.
	void Unload() override { CallTrace.Note("Unload %s", Name.GetChars()); }
};

// Every glyph is 8 pixels wide.
class FixedFont : public FFont
{
public:
	// With every glyph 8 wide, a text's width is 8 per character. "By " and the 5-letter name make
	// 8 characters, so 64 units, 128 pixels at clean scale 2, which the pause test centres on the
	// 640-wide screen at 256.
	FixedFont()
	{
		SpaceWidth = 8;
		Height = 8;
	}
	int GetCharWidth(int) const override { return 8; }
};

// The clock's own freeze function, saved by WipeRunTest before the noting one replaces it and put
// back in its TearDown.
void (*RealFreezeTime)(bool);
// Whether time was last frozen, so a test can check that time was thawed after a failure.
bool TimeFrozen;

// Forwards to the real function after noting, so the clock really stops and the wipe test can see
// that no tic passes.
void NotingFreezeTime(bool frozen)
{
	CallTrace.Note("I_FreezeTime %d", int(frozen));
	TimeFrozen = frozen;
	RealFreezeTime(frozen);
}

std::vector<std::string> Trace()
{
	std::vector<std::string> calls;
	for (const FString &call : CallTrace.Calls)
		calls.emplace_back(call.GetChars());
	return calls;
}

// Whether the calls appear in the trace in this order, others between them
// allowed.
::testing::AssertionResult InOrder(const std::vector<std::string> &expected)
{
	// One forward scan. Each expected call must appear after the match of the one before, and the
	// position moves past every match. A call listed twice therefore needs two occurrences:
	// {"WipeDo 1", "Update", "NetUpdate", "WipeDo 1"} needs a second step after the first update.
	std::vector<std::string> trace = Trace();
	size_t at = 0;
	for (const std::string &call : expected)
	{
		while (at < trace.size() && trace[at] != call)
			at++;
		// On failure the whole trace is printed, so the message shows where the order broke.
		if (at == trace.size())
		{
			std::string all;
			for (const std::string &c : trace)
				all += c + "; ";
			return ::testing::AssertionFailure() << "missing or out of order: " << call << "\ntrace: " << all;
		}
		at++;
	}
	return ::testing::AssertionSuccess();
}

bool Traced(const std::string &call)
{
	for (const FString &c : CallTrace.Calls)
		if (call == c.GetChars())
			return true;
	return false;
}

// Exact matches only; "WipeDo 1" does not count "WipeDo 10".
int TraceCount(const std::string &call)
{
	int count = 0;
	for (const FString &c : CallTrace.Calls)
		count += call == c.GetChars();
	return count;
}

// Notes where the view window reaches the renderer, so that the frame's
// order shows when the view size was computed, and stands in for the two
// drawing steps of the frame, whose order it notes without a picture.
class DisplayWindowRenderer : public FSoftwareRenderer
{
public:
	void RenderView(player_t *) override { CallTrace.Note("RenderView"); }
	void DrawRemainingPlayerSprites() override { CallTrace.Note("DrawRemainingPlayerSprites"); }
	// Noting the arguments shows the view size was computed: the window size, the screen's width
	// and height, and the status bar's top.
	void SetWindow(int windowsize, int fullwidth, int fullheight, int stbartop, float) override
	{
		CallTrace.Note("SetWindow %d %d %d %d", windowsize, fullwidth, fullheight, stbartop);
	}
};

class DisplayTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The pause test changes the pause sign's name, and the crosshair and pause tests change
		// the small font; both come back in TearDown.
		SavedGameinfo = gameinfo;
		SavedSmallFont = SmallFont;
		// A 640x400 screen, twice 320x200, matching the clean scale of 2 set below.
		Screen = new DisplayFrameBuffer(640, 400);
		screen = Screen;
		// The mode-change path asks this object for the new resolution.
		Video = &TestVideo;
		// A back end that notes the pauses and the wave display.
		GSnd = new FRecordingSoundRenderer;
		Renderer = new DisplayWindowRenderer;
		// The network reads the tic clock.
		I_InitTimer();
		// Starting state and wipe state equal, with NoWipe 0, so the first frame asks for no wipe
		// unless a test changes them.
		gamestate = DemoScreen;
		wipegamestate = DemoScreen;
		NoWipe = 0;
		// Nonzero, since the cases at tic 0 show that a level is not rendered on tic 0.
		gametic = 1;
		viewwindowx = viewwindowy = 0;
		viewwidth = 640;
		viewheight = 400;
		// A status bar drawn over the view, so that a full view keeps the
		// screen's height when the view size is computed.
		gST_Y = 400;
		viewactive = true;
		// The pause sign's and byline's expected positions are worked out at this scale.
		CleanXfac = CleanYfac = 2;
		// Texture 0 is the registry's null texture.
		TexMan.AddTexture(new FTestTexture("-", TEXUSE_Null));
		// The trace starts empty for every test; tests with several cases restart it per case.
		CallTrace.Start();
	}
	void TearDown() override
	{
		// The trace is stopped first, so the calls of the clean-up are not recorded.
		CallTrace.Stop();
		wipe_Cleanup();
		SmallFont = SavedSmallFont;
		// Bars created by tests are destroyed here, so tests only assign StatusBar.
		if (StatusBar != nullptr)
		{
			StatusBar->Destroy();
			StatusBar = nullptr;
		}
		// Tests point the cameras at actors they destroy.
		for (player_t &player : players)
			player.camera = nullptr;
		delete Renderer;
		Renderer = nullptr;
		setblocks = 10;
		R_SetFOV(90);
		I_ShutdownTimer();
		I_ShutdownSound();
		Video = nullptr;
		// The screen is unlocked before it is destroyed.
		screen->Unlock();
		screen->Destroy();
		screen = nullptr;
		TexMan.DeleteAll();
		gameinfo = SavedGameinfo;
		// Every global a test may change goes back to the value the next SetUp, or the first test,
		// relies on.
		gamestate = Startup;
		wipegamestate = Startup;
		NoWipe = 0;
		gametic = 0;
		paused = 0;
		pauseext = false;
		menuactive = 0;
		multiplayer = false;
		viewactive = false;
		automapactive = false;
		nodrawers = false;
		setmodeneeded = false;
		setsizeneeded = false;
		DrawFSHUD = false;
		D_DrawIcon = nullptr;
		hud_althud = false;
		screenblocks = 10;
		wipetype = 1;
		snd_drawoutput = 0;
		CleanXfac = CleanYfac = 1;
		gST_Y = 0;
	}

	// Registered textures are let go by the DeleteAll in TearDown.
	FTestTexture *AddTexture(const char *name, int width, int height)
	{
		auto *tex = new FTestTexture(name, TEXUSE_MiscPatch, width, height);
		TexMan.AddTexture(tex);
		return tex;
	}

	DisplayFrameBuffer *Screen = nullptr;
	ModeVideo TestVideo;
	gameinfo_t SavedGameinfo;
	FFont *SavedSmallFont = nullptr;
};

} // namespace

// Both early exits leave nothing in the trace and present no frame.
TEST_F(DisplayTest, NothingHappensWithoutDrawersOrAScreen)
{
	nodrawers = true;
	D_Display();
	EXPECT_TRUE(CallTrace.Calls.Size() == 0);
	EXPECT_EQ(Screen->FramesPresented, 0);

	nodrawers = false;
	screen = nullptr;
	D_Display();
	screen = Screen;
	EXPECT_TRUE(CallTrace.Calls.Size() == 0);
	EXPECT_EQ(Screen->FramesPresented, 0);
}

TEST_F(DisplayTest, APendingModeChangeTellsEveryoneWhoFollowsTheScreenSize)
{
	StatusBar = new NotingStatusBar;
	// A crosshair already loaded: the mode change loads it again, letting
	// the old graphic go.
	NotingCrosshair loaded("XHAIRS1", TEXUSE_MiscPatch, 4, 4);
	CrosshairImage = &loaded;
	LoadedCrosshairNum = 1;
	setmodeneeded = true;
	NewWidth = 800;
	NewHeight = 600;
	NewBits = 8;
	D_Display();
	// The window is computed for the 640x400 test screen with the bar's top at gST_Y 400, since
	// this video only notes the mode asked for.
	EXPECT_TRUE(InOrder({"SetResolution 800 600 8", "ScreenSizeChanged", "Unload XHAIRS1", "AM_NewResolution",
	    "SetWindow 10 640 400 400", "Update"}));
	// The graphic is a local that dies with the test, so nothing may keep pointing at it.
	CrosshairImage = nullptr;
	LoadedCrosshairNum = 0;
	EXPECT_FALSE(setmodeneeded);
	EXPECT_FALSE(setsizeneeded) << "the view size was computed for the new mode";

	// A refused mode keeps the old one and tells nobody.
	CallTrace.Start();
	setmodeneeded = true;
	TestVideo.Accept = false;
	D_Display();
	EXPECT_TRUE(Traced("SetResolution 800 600 8"));
	EXPECT_FALSE(Traced("ScreenSizeChanged"));
	EXPECT_FALSE(Traced("AM_NewResolution"));
	// A refused mode leads to no view-size computation for it.
	EXPECT_EQ(TraceCount("SetWindow 10 640 400 400"), 0);
	EXPECT_FALSE(setmodeneeded);
}

TEST_F(DisplayTest, LostScreenContentsAskForTheBarAndBorderToBeRedrawn)
{
	// The first frame, with nothing lost, must not ask for a refresh; only the second frame, whose
	// Lock reports lost contents, does.
	FRefreshProbe refresh;
	BorderNeedRefresh = 0;
	D_Display();
	EXPECT_FALSE(refresh.Asked());

	Screen->ContentsLost = true;
	D_Display();
	EXPECT_TRUE(refresh.Asked());
	EXPECT_GT(BorderNeedRefresh, 0);
}

TEST_F(DisplayTest, TheWipeDecision)
{
	// Each case gives NoWipe, the wipe state before the frame, the game state and the configured
	// wipe type. It also gives the wipe type expected to be asked for and the NoWipe and wipe
	// state expected after the frame.
	struct Case
	{
		const char *name;
		int nowipe, from, to, type;
		int expectedType;  // -1: no wipe asked for
		int nowipeAfter, fromAfter;
	};
	// Negative wipe states are requests. -1 asks for the configured type (3 here); -2, -3 and -4
	// ask for their own type whatever is configured. A counting NoWipe, the full console, a title
	// level and an unchanged state ask for none, yet the wipe state still follows the game state
	// except while counting. Type 0 is still asked for.
	const Case cases[] = {
	    {"counting down", 35, Startup, DemoScreen, 1, -1, 34, DemoScreen},
	    {"into the full console", 0, DemoScreen, FullConsole, 1, -1, 0, DemoScreen},
	    {"into a title level", 0, DemoScreen, TitleLevel, 1, -1, 0, DemoScreen},
	    {"no change", 0, Intermission, Intermission, 1, -1, 0, Intermission},
	    {"configured type", 0, DemoScreen, Intermission, 2, 2, 0, Intermission},
	    {"request -1", 0, -1, Intermission, 3, 3, 0, Intermission},
	    {"burn request", 0, -3, Intermission, 1, wipe_Burn, 0, Intermission},
	    {"crossfade request", 0, -2, Intermission, 1, wipe_Fade, 0, Intermission},
	    {"melt request", 0, -4, Intermission, 3, wipe_Melt, 0, Intermission},
	    {"type none", 0, DemoScreen, Intermission, 0, 0, 0, Intermission},
	};
	for (const Case &c : cases)
	{
		CallTrace.Start();
		NoWipe = c.nowipe;
		wipegamestate = c.from;
		gamestate = c.to;
		wipetype = c.type;
		int frames = Screen->FramesPresented;
		D_Display();
		// Exactly the expected type, and no other of the four, must have been asked for.
		for (int type = 0; type < 4; type++)
			EXPECT_EQ(Traced("WipeStartScreen " + std::to_string(type)), type == c.expectedType) << c.name << type;
		EXPECT_EQ(NoWipe, c.nowipeAfter) << c.name;
		EXPECT_EQ(wipegamestate, c.fromAfter) << c.name;
		EXPECT_EQ(Screen->FramesPresented, frames + 1) << c.name << ": the frame is presented";
		// Since AllowWipes is off, every request is refused and no step ever runs.
		EXPECT_FALSE(Traced("WipeDo 1")) << c.name;
	}
}

TEST_F(DisplayTest, ThirtyFiveFramesAfterAnAutomaticStartNeverWipe)
{
	// The count an automatic start leaves behind: each of the next 35 frames lowers it by one and
	// follows the state change without a wipe.
	NoWipe = 35;
	wipegamestate = Startup;
	for (int frame = 0; frame < 35; frame++)
	{
		gamestate = frame % 2 ? Intermission : InLevel;
		D_Display();
		EXPECT_EQ(wipegamestate, gamestate);
	}
	EXPECT_EQ(NoWipe, 0);
	EXPECT_EQ(TraceCount("WipeStartScreen 1"), 0);
	// The first change after the count ends asks for the configured type 1.
	gamestate = Finale;
	D_Display();
	EXPECT_EQ(TraceCount("WipeStartScreen 1"), 1);
}

TEST_F(DisplayTest, WhatEachGameStateDraws)
{
	struct Case
	{
		const char *name;
		int state;
		int tic;
		std::vector<std::string> expected;
		std::vector<std::string> absent;
	};
	// The intermission, the finale, the demo screen and the full console begin 2D without the 3D
	// picture. The full console skips the network update. The two console-hiding states and any
	// level at tic 0 draw no 2D frame, and a level draws the view first and the 2D over it with
	// the blending rectangle of the window set below.
	const Case cases[] = {
	    {"intermission", Intermission, 5,
	        {"SetBlendingRect 0 0 0 0", "Begin2D 0", "WI_Drawer", "NetUpdate", "M_Drawer", "Update"},
	        {"RenderView", "F_Drawer"}},
	    {"finale", Finale, 5, {"SetBlendingRect 0 0 0 0", "Begin2D 0", "F_Drawer", "NetUpdate", "M_Drawer", "Update"},
	        {"RenderView", "WI_Drawer"}},
	    {"demo screen", DemoScreen, 5, {"SetBlendingRect 0 0 0 0", "Begin2D 0", "NetUpdate", "M_Drawer", "Update"},
	        {"RenderView", "WI_Drawer", "F_Drawer"}},
	    {"full console", FullConsole, 5, {"SetBlendingRect 0 0 0 0", "Begin2D 0", "M_Drawer", "Update"},
	        {"NetUpdate", "RenderView"}},
	    {"hide console", HideConsole, 5, {"NetUpdate", "M_Drawer", "Update"}, {"Begin2D 0", "Begin2D 1"}},
	    {"start-up", Startup, 5, {"NetUpdate", "M_Drawer", "Update"}, {"Begin2D 0", "Begin2D 1"}},
	    {"level at tic 0", InLevel, 0, {"NetUpdate", "M_Drawer", "Update"}, {"RenderView", "Begin2D 1"}},
	    {"title level at tic 0", TitleLevel, 0, {"NetUpdate", "M_Drawer", "Update"}, {"RenderView", "Begin2D 1"}},
	    {"level", InLevel, 5,
	        {"SetBlendingRect 10 20 330 220", "RenderView", "Begin2D 1", "DrawRemainingPlayerSprites",
	            "DrawBlendingRect", "NetUpdate", "M_Drawer", "Update"},
	        {"WI_Drawer", "AM_Drawer"}},
	    {"title level", TitleLevel, 5, {"SetBlendingRect 10 20 330 220", "RenderView", "Begin2D 1", "Update"}, {}},
	};
	for (const Case &c : cases)
	{
		CallTrace.Start();
		gamestate = wipegamestate = c.state;
		gametic = c.tic;
		viewwindowx = 10;
		viewwindowy = 20;
		viewwidth = 320;
		viewheight = 200;
		// Every case, whatever it draws, presents exactly one frame.
		int frames = Screen->FramesPresented;
		D_Display();
		EXPECT_TRUE(InOrder(c.expected)) << c.name;
		for (const std::string &call : c.absent)
			EXPECT_FALSE(Traced(call)) << c.name << ": " << call;
		EXPECT_EQ(Screen->FramesPresented, frames + 1) << c.name;
	}
}

TEST_F(DisplayTest, TheDemoScreenShowsThePageOnAClearedScreen)
{
	Page = AddTexture("TITLE", 320, 200);
	D_Display();
	Page = nullptr;
	// The whole screen is cleared to colour index 0 before the page is drawn over it, full screen.
	std::vector<FDrawCall> clears = DrawCallsOfKind(DRAWCALL_Clear);
	ASSERT_EQ(clears.size(), 1u);
	EXPECT_EQ(clears[0].Color, 0);
	std::vector<FDrawCall> pages = DrawCallsOfKind(DRAWCALL_Texture);
	ASSERT_EQ(pages.size(), 1u);
	EXPECT_EQ(pages[0].Texture->Name, FString("TITLE"));
	EXPECT_TRUE(pages[0].HasTag(DTA_Fullscreen));

	// The record holds the last frame only.
	gamestate = wipegamestate = HideConsole;
	D_Display();
	EXPECT_TRUE(DrawCallsOfKind(DRAWCALL_Texture).empty());
}

TEST_F(DisplayTest, TheFullConsoleEndsTheFrameEarly)
{
	// Pause sign, icon, wave display and a marker frame time are all set up. The full console ends
	// the frame before any of them, so the icon stays waiting and the frame time stays -1, yet the
	// frame is still presented.
	gamestate = wipegamestate = FullConsole;
	paused = 1;
	D_DrawIcon = "ICON";
	AddTexture("ICON", 32, 16);
	gameinfo.pausesign = "PAUSE";
	AddTexture("PAUSE", 60, 20);
	snd_drawoutput = 2;
	FrameCycles = -1;
	D_Display();
	EXPECT_TRUE(DrawCallsOfKind(DRAWCALL_Texture).empty()) << "no pause sign or icon";
	EXPECT_STREQ(D_DrawIcon, "ICON");
	EXPECT_FALSE(Traced("DrawWaveDebug 2"));
	EXPECT_EQ(FrameCycles, -1);
	EXPECT_EQ(Screen->FramesPresented, 1);
}

TEST_F(DisplayTest, TheHudStateFollowsTheViewAndTheSettings)
{
	// The layers show which of the bar's calls ran, and the state each was
	// given: the area below the view (the bar's top, 368) for the status bar
	// state, the whole screen (400) for the others. The alternative HUD
	// first closes the console player's inventory pop-up, which shows that
	// it ran.
	struct Case
	{
		const char *name;
		bool althud, fullview, active;
		int blocks;
		bool fshud, automap;
		std::vector<std::string> expected;
		std::vector<std::string> absent;
		bool althudDrawn = false;
	};
	// The bar's area bottom is 368 only for the status bar state (view size 10, a reduced view of
	// 300 rows, or an inactive view). Otherwise it is 400. The alternative HUD over the automap
	// closes the pop-up even without the full-screen HUD, but not without the automap.
	const Case cases[] = {
	    {"alternative HUD", true, true, true, 11, true, false, {"DrawBottomStuff 400", "Draw 3", "DrawTopStuff 400"},
	        {"Crosshair"}, true},
	    {"alternative HUD, no full-screen HUD", true, true, true, 11, false, false,
	        {"DrawBottomStuff 400", "Draw 3", "DrawTopStuff 400"}, {}, false},
	    {"alternative HUD over the automap", true, true, true, 11, false, true,
	        {"AM_Drawer", "DrawBottomStuff 400", "Draw 3"}, {}, true},
	    {"full-screen HUD", false, true, true, 11, true, false, {"DrawBottomStuff 400", "Draw 1", "DrawTopStuff 400"},
	        {}, false},
	    {"no HUD", false, true, true, 11, false, false, {"DrawBottomStuff 400", "Draw 2", "DrawTopStuff 400"}, {}},
	    {"view size 10", false, true, true, 10, true, false, {"DrawBottomStuff 368", "Draw 0", "DrawTopStuff 368"}, {}},
	    {"reduced view", false, false, true, 11, true, false, {"DrawBottomStuff 368", "Draw 0", "DrawTopStuff 368"}, {}},
	    {"inactive view", false, true, false, 11, true, false, {"DrawBottomStuff 368", "Draw 0", "DrawTopStuff 368"}, {}},
	    {"alternative HUD at view size 10", true, true, true, 10, true, false,
	        {"DrawBottomStuff 368", "Draw 0", "DrawTopStuff 368"}, {}, false},
	};
	DBaseStatusBar *bar = new DrawNotingStatusBar;
	StatusBar = bar;
	FixedFont font;
	// Clean scaling: message rows are screen rows.
	const int savedScale = con_scaletext;
	con_scaletext = 0;
	// A message on each of layers 1 and 0, so the bottom and top passes each note the row they
	// were drawn to.
	bar->AttachMessage(new BottomNotingMessage(&font, "DrawBottomStuff"), 0, 1);
	bar->AttachMessage(new BottomNotingMessage(&font, "DrawTopStuff"), 0, 0);
	gamestate = wipegamestate = InLevel;
	for (const Case &c : cases)
	{
		CallTrace.Start();
		// Set for each case so that every case starts from the same bar top.
		gST_Y = 368;
		hud_althud = c.althud;
		viewheight = c.fullview ? 400 : 300;
		viewactive = c.active;
		screenblocks = c.blocks;
		DrawFSHUD = c.fshud;
		automapactive = c.automap;
		// A pop-up open for a tic; only the alternative HUD's drawing sets it to 0.
		players[consoleplayer].inventorytics = 1;
		D_Display();
		EXPECT_TRUE(InOrder(c.expected)) << c.name;
		EXPECT_EQ(players[consoleplayer].inventorytics, c.althudDrawn ? 0 : 1) << c.name;
		// The blending rectangle covers the view's full width down to its height, 400 or 300 by
		// the case.
		EXPECT_TRUE(InOrder({"BlendView 0 0 0 0", "SetBlendingRect 0 0 640 " + std::to_string(viewheight),
		    "RenderView"}))
		    << c.name;
		for (const std::string &call : c.absent)
			EXPECT_FALSE(Traced(call)) << c.name << ": " << call;
		// The top layer is drawn once per frame, whichever area it gets.
		EXPECT_EQ(TraceCount("DrawTopStuff 368") + TraceCount("DrawTopStuff 400"), 1) << c.name;
	}
	players[consoleplayer].inventorytics = 0;
	bar->DetachAllMessages();
	con_scaletext = savedScale;
}

TEST_F(DisplayTest, TheCrosshairBelongsToAPlayersCameraOutsideTheAutomap)
{
	// The crosshair is drawn as its graphic; the graphic notes nothing when
	// drawn, so the frame buffer's recorded calls show it.
	StatusBar = new DrawNotingStatusBar;
	gamestate = wipegamestate = InLevel;
	hud_althud = true;
	screenblocks = 11;
	FTestTexture *xhair = AddTexture("XHAIRS1", 4, 4);
	// With this setting the crosshair drawn is the XHAIRS1 graphic registered above, which the
	// draw-call scan looks for.
	crosshair = 1;
	auto *viewer = new AActor;
	viewer->health = 100;
	players[consoleplayer].camera = viewer;
	AActor *savedCamera = camera;
	camera = viewer;
	auto crosshairDrawn = [&] {
		for (const FDrawCall &call : Screen->DrawCalls)
			if (call.Kind == DRAWCALL_Texture && call.Texture == xhair)
				return true;
		return false;
	};
	// Draw calls are recorded only for this test and restored to the saved setting at its end.
	const bool savedRecording = DCanvas::RecordDrawCalls;
	DCanvas::RecordDrawCalls = true;
	Screen->ClearDrawCalls();
	D_Display();
	EXPECT_FALSE(crosshairDrawn()) << "a camera of no player";

	viewer->player = &players[consoleplayer];
	Screen->ClearDrawCalls();
	D_Display();
	EXPECT_TRUE(crosshairDrawn());

	automapactive = true;
	Screen->ClearDrawCalls();
	D_Display();
	EXPECT_FALSE(crosshairDrawn());
	// No crosshair is left loaded when TearDown deletes the textures.
	crosshair = 0;
	ST_LoadCrosshair(true);
	camera = savedCamera;
	viewer->Destroy();
	DCanvas::RecordDrawCalls = savedRecording;
}

TEST_F(DisplayTest, TheFieldOfViewComesFromTheCamerasPlayer)
{
	players[consoleplayer].FOV = 75;
	// This local shadows the global camera; only the player's camera is set.
	auto *camera = new AActor;
	camera->player = &players[consoleplayer];
	players[consoleplayer].camera = camera;
	D_Display();
	EXPECT_EQ(FieldOfView.Degrees, 75.);

	// A camera being destroyed gives way to the player's own body, here none.
	camera->Destroy();
	D_Display();
	EXPECT_EQ(FieldOfView.Degrees, 90.);

	// With the view inactive, the frame leaves the field of view as R_SetFOV set it.
	viewactive = false;
	R_SetFOV(60);
	D_Display();
	EXPECT_EQ(FieldOfView.Degrees, 60.) << "no view, no field of view";
	players[consoleplayer].FOV = 90;
}

TEST_F(DisplayTest, TheAutomapBelowAnAlternativeHudReachesTheScreensBottom)
{
	// Static, so the observer lambda needs no capture. It holds gST_Y as it stood while the
	// automap drew.
	static int seenTop;
	CallTrace.Observer = [](const char *call) {
		if (std::string(call) == "AM_Drawer")
			seenTop = gST_Y;
	};
	gamestate = wipegamestate = InLevel;
	automapactive = true;
	gST_Y = 368;
	StatusBar = new DBaseStatusBar;
	StatusBar->ST_Y = 168;

	hud_althud = true;
	seenTop = -1;
	D_Display();
	// With the alternative HUD the map reaches the screen's bottom, 400, and the bar's line and
	// the bar's own top are back to 368 and 168 after the frame.
	EXPECT_EQ(seenTop, 400);
	EXPECT_EQ(gST_Y, 368);
	EXPECT_EQ(StatusBar->ST_Y, 168);

	// With the status bar below it, the map stops above the bar.
	hud_althud = false;
	seenTop = -1;
	D_Display();
	EXPECT_EQ(seenTop, 368);

	// A reduced view keeps the bar's line too.
	hud_althud = true;
	viewheight = 300;
	seenTop = -1;
	D_Display();
	EXPECT_EQ(seenTop, 368);

	// A failing automap leaves the line as it was.
	viewheight = 400;
	// The observer throws as the automap starts drawing, so the frame leaves through the
	// exception.
	CallTrace.Observer = [](const char *call) {
		if (std::string(call) == "AM_Drawer")
			ThrowAbortException(VMABORT_OTHER, "automap failed");
	};
	EXPECT_THROW(D_Display(), CVMAbortException);
	EXPECT_EQ(gST_Y, 368);
	EXPECT_EQ(StatusBar->ST_Y, 168);
}

TEST_F(DisplayTest, TheAutomapKeepsTheBorderUnlessItCoversTheView)
{
	gamestate = wipegamestate = InLevel;
	setblocks = 9;
	viewwidth = 320;
	viewheight = 200;
	automapactive = true;
	viewactive = false;
	// With the view inactive the map covers the screen and the border's request is left alone.
	// Once the view is active, with or without the map, the frame draws the border and clears it.
	BorderNeedRefresh = 1;
	D_Display();
	EXPECT_TRUE(Traced("AM_Drawer"));
	EXPECT_EQ(BorderNeedRefresh, 1) << "the map covers the whole screen";

	viewactive = true;
	D_Display();
	EXPECT_EQ(BorderNeedRefresh, 0);

	automapactive = false;
	BorderNeedRefresh = 1;
	D_Display();
	EXPECT_EQ(BorderNeedRefresh, 0);
	setblocks = 10;
}

TEST_F(DisplayTest, ThePauseSignAndWhoPaused)
{
	gameinfo.pausesign = "PAUSE";
	FTestTexture *sign = AddTexture("PAUSE", 60, 20);
	sign->OffsetX = 5;
	// Nothing else is drawn on this frame.
	gamestate = wipegamestate = HideConsole;
	FixedFont font;
	SmallFont = &font;
	FBaseCVar *name = C_CreateCVar(nullptr, CVT_String, 0);
	UCVarValue value;
	value.AsText = "Quill";
	name->ForceSet(value, CVT_String);
	players[1].userinfo.Insert(NAME_Name, name);

	struct Case
	{
		const char *name;
		int paused;
		bool external, multi;
		int menu;
		bool sign, byline;
	};
	// A sign shows when paused or paused from outside, unless a menu is open. The name under it
	// shows only in a multiplayer game. Paused 2 names player 1, whose name is set above.
	const Case cases[] = {
	    {"not paused", 0, false, false, 0, false, false},
	    {"paused", 1, false, false, 0, true, false},
	    {"paused from outside", 0, true, false, 0, true, false},
	    {"paused by a player of a multiplayer game", 2, false, true, 0, true, true},
	    {"under an open menu", 2, false, true, 1, false, false},
	};
	for (const Case &c : cases)
	{
		paused = c.paused;
		pauseext = c.external;
		multiplayer = c.multi;
		menuactive = c.menu;
		D_Display();
		std::vector<FDrawCall> textures = DrawCallsOfKind(DRAWCALL_Texture);
		ASSERT_EQ(textures.size(), c.sign ? 1u : 0u) << c.name;
		if (c.sign)
		{
			EXPECT_EQ(textures[0].Texture, sign);
			// Centred at clean scale 2: (640 - 120) / 2 = 260, plus the graphic's offset of 5
			// scaled to 10, gives 270.
			EXPECT_EQ(textures[0].X, (640 - 60 * 2) / 2 + 5 * 2) << c.name;
			EXPECT_EQ(textures[0].Y, 4);
			EXPECT_EQ(textures[0].TagValue(DTA_CleanNoMove), 1);
		}
		std::vector<FDrawCall> texts = DrawCallsOfKind(DRAWCALL_Text);
		ASSERT_EQ(texts.size(), c.byline ? 1u : 0u) << c.name;
		if (c.byline)
		{
			EXPECT_EQ(texts[0].Text, FString("By Quill"));
			EXPECT_EQ(texts[0].Font, &font);
			EXPECT_EQ(texts[0].Color, 6);
			EXPECT_EQ(texts[0].X, (640 - 8 * 8 * 2) / 2);
			// The byline sits below the sign: the sign's 20 rows scaled to 40, plus the sign's top
			// row 4, gives 44.
			EXPECT_EQ(texts[0].Y, 20 * 2 + 4);
			EXPECT_EQ(texts[0].TagValue(DTA_CleanNoMove), 1);
		}
	}

	// A missing sign draws nothing, the name included.
	gameinfo.pausesign = "NOSIGN";
	paused = 2;
	menuactive = 0;
	D_Display();
	EXPECT_TRUE(DrawCallsOfKind(DRAWCALL_Texture).empty());
	for (const FDrawCall &text : DrawCallsOfKind(DRAWCALL_Text))
		EXPECT_NE(text.Text, FString("By Quill")) << "only the notify line of the missing texture";

	// The name is removed before it is deleted, so the player record keeps no pointer to it.
	players[1].userinfo.Remove(NAME_Name);
	delete name;
}

TEST_F(DisplayTest, AnIconIsDrawnOnceAndHoldsOffWipes)
{
	gamestate = wipegamestate = HideConsole;
	AddTexture("ICON", 33, 17);
	D_DrawIcon = "ICON";
	D_Display();
	std::vector<FDrawCall> icons = DrawCallsOfKind(DRAWCALL_Texture);
	ASSERT_EQ(icons.size(), 1u);
	// Centred on a 320x200 virtual screen: 160 - 16 = 144 and 100 - 8 = 92.
	EXPECT_EQ(icons[0].X, 160 - 33 / 2);
	EXPECT_EQ(icons[0].Y, 100 - 17 / 2);
	EXPECT_EQ(icons[0].TagValue(DTA_320x200), 1);
	EXPECT_EQ(D_DrawIcon, nullptr);
	// Drawing the icon clears it and sets NoWipe to 10, which the next frame counts down to 9.
	EXPECT_EQ(NoWipe, 10);

	D_Display();
	EXPECT_TRUE(DrawCallsOfKind(DRAWCALL_Texture).empty());
	EXPECT_EQ(NoWipe, 9);

	// A missing icon still holds off wipes.
	NoWipe = 0;
	D_DrawIcon = "NOICON";
	D_Display();
	EXPECT_TRUE(DrawCallsOfKind(DRAWCALL_Texture).empty());
	EXPECT_EQ(D_DrawIcon, nullptr);
	EXPECT_EQ(NoWipe, 10);
}

TEST_F(DisplayTest, TheSoundOutputDisplayAndTheFrameTime)
{
	snd_drawoutput = 3;
	FrameCycles = -1;
	// Waiting two vertical blanks inside the menu drawer makes the frame's time at least 2/70,
	// which the frame time must cover; the upper bound only rules out a runaway value.
	CallTrace.Observer = [](const char *call) {
		if (std::string(call) == "M_Drawer")
			I_WaitVBL(2);
	};
	D_Display();
	EXPECT_TRUE(InOrder({"DrawWaveDebug 3", "NetUpdate", "M_Drawer", "Update"}));
	EXPECT_GE(FrameCycles, 2 / 70.0);
	EXPECT_LT(FrameCycles, 5.0);
}

//===========================================================================
// Running a wipe, with the tic clock running.
//===========================================================================

namespace
{

// Runs real wipes on a 640x400 screen, with the clock's freeze noted.
class WipeRunTest : public DisplayTest
{
protected:
	void SetUp() override
	{
		DisplayTest::SetUp();
		// The crossfade blends through the palette's tables.
		GPalette.SetPalette(GreyPalette().data());
		ColorMatcher.SetPalette(GPalette.Colors);
		V_BuildTransTables(GPalette.Colors);
		// The clock picks its kind on first use; the noting stand-in goes
		// in after that.
		I_GetTime(false);
		RealFreezeTime = I_FreezeTime;
		I_FreezeTime = NotingFreezeTime;
		TimeFrozen = false;
		// Every case of this fixture asks for a crossfade (wipe state -2) when entering the
		// intermission.
		Screen->AllowWipes = true;
		gamestate = Intermission;
		wipegamestate = -2;
	}
	void TearDown() override
	{
		I_FreezeTime = RealFreezeTime;
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
		DisplayTest::TearDown();
	}
};

} // namespace

TEST_F(WipeRunTest, ACrossfadeRunsToItsEndWithTimeFrozen)
{
	D_Display();
	// The wipe takes the old screen, draws the new state, pauses sound effects, freezes time and
	// takes the new screen. Each step then runs with a network update before and the menu and a
	// present after.
	EXPECT_TRUE(InOrder({"WipeStartScreen 3", "WI_Drawer", "SetSfxPaused 1 1", "I_FreezeTime 1", "WipeEndScreen",
	    "NetUpdate", "WipeDo 1", "M_Drawer", "Update", "NetUpdate", "WipeDo 1"}));
	// After the last step the wipe is cleaned up, time is thawed and sound effects resume, the
	// last being the final call of the frame.
	EXPECT_TRUE(InOrder({"WipeDo 1", "Update", "NetUpdate", "WipeCleanup", "I_FreezeTime 0", "SetSfxPaused 0 1"}));
	EXPECT_EQ(TraceCount("WipeDo 1"), 33) << "one tic per step; over when the level passes 64";
	EXPECT_EQ(TraceCount("Update"), 33);
	EXPECT_EQ(CallTrace.Calls[CallTrace.Calls.Size() - 1], FString("SetSfxPaused 0 1"));
	EXPECT_FALSE(TimeFrozen);

	// With time frozen, all 33 presents happen on the same tic.
	ASSERT_EQ(Screen->TicsAtUpdate.size(), 33u);
	for (int tic : Screen->TicsAtUpdate)
		EXPECT_EQ(tic, Screen->TicsAtUpdate[0]) << "no tic passes during the wipe";
	// Steps are at least 25 ms apart, a little under one tic at 35 tics per second.
	for (size_t step = 1; step < Screen->StepTimes.size(); step++)
		EXPECT_GE(Screen->StepTimes[step] - Screen->StepTimes[step - 1], 25u) << step;
}

TEST_F(WipeRunTest, AFailureInsideTheWipeThawsTimeAndResumesSound)
{
	struct Case
	{
		const char *name;
		const char *failing;
		void (*observer)(const char *);
	};
	// Static, so the capture-less observers can read the case's failing call.
	static const char *failing;
	const Case cases[] = {
	    {"menu drawer aborts", "M_Drawer",
	        [](const char *call) {
		        // Throws only once a step has run, so the failure happens inside the wipe's loop
		        // and not in the frame before it.
		        if (std::string(call) == failing && Traced("WipeDo 1"))
			        ThrowAbortException(VMABORT_OTHER, "menu failed");
	        }},
	    {"network fails", "NetUpdate",
	        [](const char *call) {
		        if (std::string(call) == failing && Traced("WipeDo 1"))
			        I_Error("network failed");
	        }},
	};
	for (const Case &c : cases)
	{
		CallTrace.Start();
		failing = c.failing;
		CallTrace.Observer = c.observer;
		wipegamestate = -2;
		gamestate = Intermission;
		bool caught = false;
		try
		{
			D_Display();
		}
		catch (const CYelkError &)
		{
			caught = true;
		}
		CallTrace.Observer = nullptr;
		EXPECT_TRUE(caught) << c.name << ": the error goes on";
		// Even when a step fails, the wipe is cleaned up, time thawed and sound resumed, in that
		// order.
		EXPECT_TRUE(InOrder({"WipeDo 1", c.failing, "WipeCleanup", "I_FreezeTime 0", "SetSfxPaused 0 1"})) << c.name;
		// Waiting for a tic while time stands would never return.
		ASSERT_FALSE(TimeFrozen) << c.name;
		// The failure ends the wipe after its first step.
		EXPECT_EQ(TraceCount("WipeDo 1"), 1) << c.name;
		// Unlocked before the next case, so each case's frame starts from an unlocked screen.
		screen->Unlock();

		// Time runs again: the next tic comes.
		int tic = I_GetTime(false);
		// A later tic arrives only if the clock is running again.
		EXPECT_GT(I_WaitForTic(tic), tic) << c.name;
	}
}
