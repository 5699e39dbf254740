// The intermission controller and its pages, tic by tic: starting and
// ending in each state, following links and wipers, the input it takes and
// the advance it sends through the network stream, and each page kind's
// timing and drawing on a test frame buffer.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "console/c_bind.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "platform/d_event.h"
#include "program/d_title.h"
#include "resourcefiles/gamenames.h"
#include "resourcefiles/w_wad.h"
#include "screens/am_map.h"
#include "screens/intermission.h"
#include "sound/s_sound.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/archive_builder.h"
#include "support/hud_harness.h"
#include "support/music_requests.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "support/test_framebuffer.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/viewimports.h"
#include "video/gi.h"
#include "video/v_palette.h"

EXTERN_CVAR(Bool, nointerscrollabort)

namespace
{

int TitleStarts;

class IntermissionTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The screens are classes of the class system.
		EnsureActorClasses();
		SavedTitle = ViewImports.D_StartTitle;
		SavedNoWipe = ViewImports.NoWipe;
		SavedWipe = ViewImports.wipegamestate;
		ViewImports.D_StartTitle = [] { TitleStarts++; };
		ViewImports.NoWipe = &NoWipe;
		ViewImports.wipegamestate = &WipeState;
		TitleStarts = 0;
		SavedGameInfo = gameinfo;
		SavedGameState = gamestate;
		SavedAction = gameaction;
		SavedView = viewactive;
		SavedAutomap = automapactive;
		SavedMultiplayer = multiplayer;
		gameinfo.gametype = GAME_Yelk;
		gameinfo.textscreenx = 10;
		gameinfo.textscreeny = 20;
		gamestate = InLevel;
		gameaction = EGameAction::Nothing;
		viewactive = true;
		automapactive = true;
		multiplayer = false;
		Net_ResetLocalStream();
		Bindings.UnbindAll();
		// Another test may have restarted the texture manager, which frees
		// every picture it held: they are made again then.
		if (!Pictures || TexMan.CheckForTexture("INTBACKA", TEXUSE_MiscPatch) != BackA)
		{
			// Number 0 is no texture: a placeholder takes it should the
			// texture list still be empty.
			if (TexMan.NumTextures() == 0)
				TexMan.AddTexture(new FTestTexture("INTNONE", TEXUSE_Null, 1, 1));
			// Distinct sizes and colours, so that a drawn call tells which.
			BackA = TexMan.AddTexture(new FTestTexture("INTBACKA", TEXUSE_MiscPatch, 320, 200, Fill(320 * 200, 10)));
			BackB = TexMan.AddTexture(new FTestTexture("INTBACKB", TEXUSE_MiscPatch, 320, 200, Fill(320 * 200, 20)));
			Flat = TexMan.AddTexture(new FTestTexture("INTFLAT", TEXUSE_Flat, 64, 64, Fill(64 * 64, 30)));
			Overlay = TexMan.AddTexture(new FTestTexture("INTOVER", TEXUSE_MiscPatch, 16, 8, Fill(16 * 8, 40)));
			PageOne = TexMan.AddTexture(new FTestTexture("INTPAGE1", TEXUSE_MiscPatch, 320, 200, Fill(320 * 200, 50)));
			PageTwo = TexMan.AddTexture(new FTestTexture("INTPAGE2", TEXUSE_MiscPatch, 320, 200, Fill(320 * 200, 60)));
			Pictures = true;
		}
	}

	void TearDown() override
	{
		F_EndFinale();
		DeinitIntermissions();
		Bindings.UnbindAll();
		Net_ResetLocalStream();
		ViewImports.D_StartTitle = SavedTitle;
		ViewImports.NoWipe = SavedNoWipe;
		ViewImports.wipegamestate = SavedWipe;
		gameinfo = SavedGameInfo;
		gamestate = SavedGameState;
		gameaction = SavedAction;
		viewactive = SavedView;
		automapactive = SavedAutomap;
		multiplayer = SavedMultiplayer;
		V_SetBlend(0, 0, 0, 0);
		Wads.DeleteAll();
	}

	static std::vector<uint8_t> Fill(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

	static event_t Key(int code = 0)
	{
		event_t ev = {};
		ev.type = EV_KeyDown;
		ev.data1 = int16_t(code);
		return ev;
	}

	static DIntermissionController *Running() { return DIntermissionController::CurrentIntermission; }
	static DIntermissionScreen *Page()
	{
		return Running() != nullptr ? Running()->mCurrentScreen : nullptr;
	}

	// A descriptor stored under the name, of the given actions.
	static FIntermissionDescriptor *Store(const char *name, std::vector<FIntermissionAction *> actions,
	    const char *link = nullptr)
	{
		auto *desc = new FIntermissionDescriptor;
		for (FIntermissionAction *a : actions)
			desc->mActionList.Push(a);
		if (link != nullptr)
			desc->mLinkName = FName(link);
		SetIntermissionDescriptor(FName(name), desc);
		return desc;
	}

	template<class T = FIntermissionAction>
	static T *Action(const char *background = "", int duration = 0)
	{
		auto *a = new T;
		a->mBackgroundName = background;
		a->mDurationTics = duration;
		return a;
	}

	static FIntermissionAction *Wiper(int kind)
	{
		auto *w = new FIntermissionActionWiper;
		w->mWipeKind = kind;
		return w;
	}

	// Ticks until the page changes or the count runs out; the tics taken.
	static int TickUntilPageChanges(int most)
	{
		DIntermissionScreen *start = Page();
		for (int i = 1; i <= most; i++)
		{
			F_Ticker();
			if (Page() != start)
				return i;
		}
		return -1;
	}

	// Reads archives holding the lumps.
	void LoadLumps(const std::vector<std::pair<const char *, Bytes>> &lumps)
	{
		WadBuilder wad;
		for (const auto &l : lumps)
			wad.Lump(l.first, l.second);
		TArray<FString> names;
		names.Push(FString(WriteArchive(Dir, "screens.wad", wad.Build()).c_str()));
		Wads.InitMultipleFiles(names);
	}

	static inline bool Pictures = false;
	static inline FTextureID BackA, BackB, Flat, Overlay, PageOne, PageTwo;

	TempDir Dir;
	int NoWipe = 0;
	int WipeState = -100;
	void (*SavedTitle)() = nullptr;
	int *SavedNoWipe = nullptr;
	int *SavedWipe = nullptr;
	gameinfo_t SavedGameInfo;
	int SavedGameState = 0;
	EGameAction SavedAction = EGameAction::Nothing;
	bool SavedView = false, SavedAutomap = false, SavedMultiplayer = false;
};

TEST_F(IntermissionTest, StartingTakesOverTheGame)
{
	Store("Seq", {Action("INTBACKA")});
	gameaction = EGameAction::WorldDone;
	F_StartIntermission(FName("Seq"), 2);
	ASSERT_NE(Running(), nullptr);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_EQ(gamestate, Finale);
	EXPECT_EQ(WipeState, Finale) << "returning to the level shows no wipe";
	EXPECT_FALSE(viewactive);
	EXPECT_FALSE(automapactive);
	EXPECT_FALSE(Running()->mOwnsDescriptor);
	ASSERT_NE(Page(), nullptr);
	EXPECT_EQ(Page()->mBackground, BackA);

	// Starting another destroys the first.
	DIntermissionController *first = Running();
	WipeState = -100;
	F_StartIntermission(FName("Seq"), 1);
	EXPECT_NE(Running(), first);
	EXPECT_TRUE(first->ObjFlags & ObjDestroyed);
	EXPECT_EQ(WipeState, -100);

	// An unknown name changes nothing.
	DIntermissionController *second = Running();
	F_StartIntermission(FName("NoSuchSequence"), 1);
	EXPECT_EQ(Running(), second);

	// An empty sequence only keeps the wipe away.
	Store("Empty", {});
	F_StartIntermission(FName("Empty"), 1);
	EXPECT_EQ(WipeState, Finale);
	EXPECT_EQ(Page(), nullptr);
}

TEST_F(IntermissionTest, WipersLinksAndTheTitle)
{
	// Only wipers and a link: the linked sequence's first page, with the
	// last wiper's kind.
	Store("Next", {Action("INTBACKB", 5)});
	Store("Wipes", {Wiper(-2), Wiper(-3)}, "Next");
	F_StartIntermission(FName("Wipes"), 1);
	ASSERT_NE(Page(), nullptr);
	EXPECT_EQ(Page()->mBackground, BackB);
	EXPECT_EQ(WipeState, -3);
	EXPECT_EQ(Running()->mDescriptor, IntermissionDescriptors[FName("Next")]);

	// A page without a background keeps the previous picture and tiling.
	auto *tiled = Action("INTFLAT", 1);
	tiled->mTileBackground = true;
	Store("Keep", {tiled, Action("", 1)});
	F_StartIntermission(FName("Keep"), 1);
	EXPECT_TRUE(Page()->mTileBackground);
	EXPECT_EQ(TickUntilPageChanges(3), 1);
	EXPECT_EQ(Page()->mBackground, Flat);
	EXPECT_TRUE(Page()->mTileBackground);

	// The jump to the title loop ends the controller.
	Store("Title", {Action("INTBACKA", 1), new FIntermissionAction}, nullptr);
	IntermissionDescriptors[FName("Title")]->mActionList[1]->mScreenClass = TITLE_ID;
	F_StartIntermission(FName("Title"), 1);
	DIntermissionController *controller = Running();
	F_Ticker();
	EXPECT_EQ(Running(), nullptr);
	EXPECT_TRUE(controller->ObjFlags & ObjDestroyed);
	EXPECT_EQ(TitleStarts, 1);
	EXPECT_EQ(gameaction, EGameAction::Nothing) << "no world done after the title";
}

// The end of a game through the program's own title loop: the page times
// out, the jump ends the sequence, and the title page follows, even when the
// screenshot key was pressed in the tic the loop was to start (the title
// step then waits a tic rather than leave the last page on for good).
TEST_F(IntermissionTest, TheTitleLoopFollowsTheEndOfTheGame)
{
	ViewImports.D_StartTitle = D_StartTitle;
	Store("Closing", {Action("INTBACKA", 3), new FIntermissionAction}, nullptr);
	IntermissionDescriptors[FName("Closing")]->mActionList[1]->mScreenClass = TITLE_ID;
	F_StartIntermission(FName("Closing"), 0);
	for (int tic = 0; tic < 3; tic++)
		F_Ticker();
	EXPECT_EQ(Running(), nullptr);
	EXPECT_EQ(gamestate, Finale);
	EXPECT_TRUE(advancedemo);

	gameaction = EGameAction::Screenshot;
	D_DoAdvanceDemo();
	EXPECT_EQ(gamestate, Finale);
	EXPECT_TRUE(advancedemo);
	gameaction = EGameAction::Nothing;
	D_DoAdvanceDemo();
	EXPECT_EQ(gamestate, DemoScreen);
	EXPECT_FALSE(advancedemo);
	::Page = ::Advisory = nullptr;
}

TEST_F(IntermissionTest, ARingWithoutPagesEnds)
{
	Store("RingA", {Wiper(-2)}, "RingB");
	Store("RingB", {Wiper(-4)}, "RingA");
	F_StartIntermission(FName("RingA"), 1);
	// No page to show: the wipe is kept away and the sequence ends at the
	// next tic.
	EXPECT_EQ(Page(), nullptr);
	EXPECT_EQ(WipeState, Finale);
	ASSERT_NE(Running(), nullptr);
	F_AdvanceIntermission();
	F_Ticker();
	EXPECT_EQ(Running(), nullptr);
	EXPECT_EQ(gameaction, EGameAction::WorldDone);

	// A link to a name that is not stored ends the sequence too.
	Store("Lost", {Action("INTBACKA", 1)}, "Nowhere");
	F_StartIntermission(FName("Lost"), 1);
	F_Ticker();
	EXPECT_EQ(Running(), nullptr);
}

TEST_F(IntermissionTest, TheEndStates)
{
	FMusicRequests requests({"LEVELMUS"});
	level.Music = "LEVELMUS";
	level.musicorder = 3;
	level.CDTrack = 0;
	Store("One", {Action("INTBACKA", 2)});

	F_StartIntermission(FName("One"), 1);
	F_Ticker();
	EXPECT_NE(Running(), nullptr);
	F_Ticker();
	EXPECT_EQ(Running(), nullptr);
	EXPECT_EQ(gameaction, EGameAction::WorldDone);

	gameaction = EGameAction::Nothing;
	F_StartIntermission(FName("One"), 2);
	F_Ticker();
	F_Ticker();
	EXPECT_EQ(Running(), nullptr);
	EXPECT_EQ(gamestate, InLevel);
	EXPECT_EQ(WipeState, InLevel);
	EXPECT_TRUE(viewactive);
	EXPECT_EQ(requests.Name(), "LEVELMUS");
	EXPECT_EQ(requests.Order(), 3);
	EXPECT_TRUE(requests.Looping());
	EXPECT_EQ(gameaction, EGameAction::Nothing);

	// The end of the game keeps its last page on screen.
	FHudHarness harness(320, 200);
	F_StartIntermission(FName("One"), 0);
	DIntermissionScreen *last = Page();
	for (int i = 0; i < 10; i++)
		F_Ticker();
	ASSERT_NE(Running(), nullptr);
	EXPECT_EQ(Page(), last);
	EXPECT_EQ(gamestate, Finale);
	screen->ClearDrawCalls();
	F_Drawer();
	EXPECT_EQ(DrawCallsOfKind(DRAWCALL_Texture).size(), 1u);
}

TEST_F(IntermissionTest, InputAsATable)
{
	FHudHarness harness(320, 200);
	const int toggle = 60, shot = 61, menu = 62, pause = 63, plain = 64;
	Bindings.SetBind(toggle, "toggleconsole");
	Bindings.SetBind(shot, "screenshot");
	Bindings.SetBind(menu, "menu_main");
	Bindings.SetBind(pause, "pause");
	struct Case
	{
		const char *name;
		int key;
		int elapsed;
		bool taken;
		unsigned sent; // advance commands in the stream
	};
	const Case cases[] = {
	    {"the console's key runs its binding", toggle, 5, false, 0},
	    {"the screenshot key runs its binding", shot, 5, false, 0},
	    {"the menu key opens the menu", menu, 5, true, 0},
	    {"pause opens the menu", pause, 0, true, 0},
	    {"the page's first tic keeps its keys", plain, 0, false, 0},
	    {"the page's second tic too", plain, 1, false, 0},
	    {"the third tic turns the page", plain, 2, true, 1},
	};
	Store("Keys", {Action("INTBACKA"), Action("INTBACKB")});
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		F_StartIntermission(FName("Keys"), 1);
		Page()->mTicsElapsed = c.elapsed;
		Net_ResetLocalStream();
		event_t ev = Key(c.key);
		FPrintCapture capture;
		EXPECT_EQ(F_Responder(&ev), c.taken);
		const TArray<uint8_t> &stream = Net_LocalStream();
		ASSERT_EQ(stream.Size(), c.sent);
		if (c.sent > 0)
		{
			EXPECT_EQ(stream[0], DEM_ADVANCEINTER);
		}
	}
	// Keys above the binding table have no binding.
	F_StartIntermission(FName("Keys"), 1);
	Page()->mTicsElapsed = 5;
	Net_ResetLocalStream();
	event_t high = Key(NUM_KEYS + 3);
	EXPECT_TRUE(F_Responder(&high));

	// A held key sends one command per page, however often it repeats, and
	// the command turns the page on the next tic.
	F_StartIntermission(FName("Keys"), 1);
	Page()->mTicsElapsed = 5;
	Net_ResetLocalStream();
	event_t ev = Key(plain);
	for (int i = 0; i < 4; i++)
		EXPECT_TRUE(F_Responder(&ev));
	EXPECT_EQ(Net_LocalStream().Size(), 1u);
	DIntermissionScreen *first = Page();
	EXPECT_EQ(RunLocalNetCommands(), 1);
	F_Ticker();
	EXPECT_NE(Page(), first);
	EXPECT_EQ(Page()->mBackground, BackB);
	// The next page sends its own.
	Page()->mTicsElapsed = 5;
	EXPECT_TRUE(F_Responder(&ev));
	EXPECT_EQ(Net_LocalStream().Size(), 1u);

	// No sequence, no answer.
	F_EndFinale();
	EXPECT_FALSE(F_Responder(&ev));
}

TEST_F(IntermissionTest, ThePicturePage)
{
	FMusicRequests requests({"FINMUS", "OWNMUS"});
	FHudHarness harness(320, 200);
	Bytes palette(768);
	for (int i = 0; i < 768; i++)
		palette[i] = uint8_t(i / 3);
	LoadLumps({{"INTPAL", palette}, {"SHORTPAL", Bytes(500, 7)}});
	gameinfo.finaleMusic = "FINMUS";
	gameinfo.finaleOrder = 4;
	gameinfo.finalePages.Clear();
	gameinfo.finalePages.Push(FName("INTPAGE1"));
	gameinfo.finalePages.Push(FName("INTPAGE2"));

	// Backgrounds: finale pages by number, anything else the first page.
	struct Case
	{
		const char *name;
		FTextureID expected;
	};
	const Case cases[] = {
	    {"@2", PageTwo}, {"@1", PageOne}, {"@3", PageOne}, {"@0", PageOne}, {"@2x", PageOne}, {"@", PageOne},
	    {"INTBACKB", BackB}, {"NOSUCHPIC", FTextureID()},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Store("Pic", {Action(c.name)});
		F_StartIntermission(FName("Pic"), 1);
		EXPECT_EQ(Page()->mBackground, c.expected);
	}
	gameinfo.finalePages.Clear();
	gameinfo.titlePage = "INTBACKA";
	Store("Title", {Action("@1")});
	F_StartIntermission(FName("Title"), 1);
	EXPECT_EQ(Page()->mBackground, BackA);

	// The first page without music of its own plays the finale music.
	S_StopMusic(true);
	F_StartIntermission(FName("Title"), 1);
	EXPECT_EQ(requests.Name(), "FINMUS");
	EXPECT_EQ(requests.Order(), 4);
	auto *music = Action("INTBACKA");
	music->mMusicName = "OWNMUS";
	music->mLoopMusic = false;
	music->mCDTrackNumber = 2;
	Store("Music", {music});
	F_StartIntermission(FName("Music"), 1);
	EXPECT_EQ(requests.Name(), "OWNMUS") << "no CD plays here";
	EXPECT_FALSE(requests.Looping());

	// A palette lump of 256 colours is installed while the page shows.
	auto *paletted = Action("INTBACKA", 3);
	paletted->mPaletteLump = "INTPAL";
	auto *shortPal = Action("INTBACKB", 3);
	shortPal->mPaletteLump = "SHORTPAL";
	Store("Pal", {paletted, shortPal});
	F_StartIntermission(FName("Pal"), 1);
	EXPECT_TRUE(Page()->mPaletteChanged);
	EXPECT_EQ(NoWipe, 1);
	EXPECT_EQ(harness.Screen->Palette[100].r, 100);
	EXPECT_EQ(harness.Screen->Palette[100].b, 100);
	// While it shows, even the menu key is the page's.
	const int menu = 62;
	Bindings.SetBind(menu, "menu_main");
	Page()->mTicsElapsed = 2;
	event_t ev = Key(menu);
	EXPECT_TRUE(F_Responder(&ev));
	EXPECT_EQ(Net_LocalStream().Size(), 1u);
	Net_ResetLocalStream();
	EXPECT_EQ(TickUntilPageChanges(3), 1);
	// The next page puts the game's colours back; its lump is too short to
	// be a palette.
	EXPECT_EQ(NoWipe, 5);
	EXPECT_FALSE(Page()->mPaletteChanged);
	EXPECT_EQ(harness.Screen->Palette[100].r, GPalette.Colors[100].r);
}

TEST_F(IntermissionTest, OverlaysAndTheirConditions)
{
	FHudHarness harness(320, 200);
	auto *page = Action("INTBACKA");
	for (const char *cond : {"", "Multiplayer", "NoSuchClass"})
	{
		FIntermissionOverlay o;
		o.mCondition = *cond ? FName(cond) : NAME_None;
		o.mPictureName = "INTOVER";
		o.mX = 100;
		o.mY = 50;
		page->mOverlays.Push(o);
	}
	Store("Over", {page});
	F_StartIntermission(FName("Over"), 1);
	screen->ClearDrawCalls();
	F_Drawer();
	int overlays = 0;
	for (const FDrawCall &call : DrawCallsOfKind(DRAWCALL_Texture))
		overlays += call.Texture == TexMan[Overlay];
	EXPECT_EQ(overlays, 1) << "only the unconditional overlay";

	// No picture clears to colour 0; a tiled one fills the screen.
	Store("Black", {Action("NOSUCHPIC")});
	F_StartIntermission(FName("Black"), 1);
	screen->ClearDrawCalls();
	F_Drawer();
	const std::vector<FDrawCall> clears = DrawCallsOfKind(DRAWCALL_Clear);
	ASSERT_FALSE(clears.empty());
	EXPECT_EQ(clears[0].Color, 0);
	auto *tiled = Action("INTFLAT");
	tiled->mTileBackground = true;
	Store("Tiled", {tiled});
	F_StartIntermission(FName("Tiled"), 1);
	screen->ClearDrawCalls();
	F_Drawer();
	EXPECT_FALSE(DrawCallsOfKind(DRAWCALL_FlatFill).empty());
}

TEST_F(IntermissionTest, TheFader)
{
	FHudHarness harness(320, 200);
	auto *in = Action<FIntermissionActionFader>("INTBACKA", 100);
	auto *out = Action<FIntermissionActionFader>("INTBACKA", 100);
	out->mFadeKind = 1;
	auto *endless = Action<FIntermissionActionFader>("INTBACKA", 0);
	endless->mFadeKind = 1;
	auto *endlessIn = Action<FIntermissionActionFader>("INTBACKA", 0);
	struct Case
	{
		const char *name;
		FIntermissionAction *action;
		int elapsed;
		int alpha;
	};
	const Case cases[] = {
	    {"fading in, at half", in, 50, 128},
	    {"fading in, at the start", in, 0, 256},
	    {"fading out, at a quarter", out, 25, 64},
	    {"fading out, past the end", out, 150, 256},
	    // Without a length the fade is over at once.
	    {"an endless fade-out stays black", endless, 0, 256},
	    {"an endless fade-in shows its picture", endlessIn, 7, 0},
	};
	Store("Fades", {in, out, endless, endlessIn});
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		auto *desc = new FIntermissionDescriptor;
		// A copy of the action: the stored sequence owns the original.
		auto *copy = new FIntermissionActionFader(*static_cast<FIntermissionActionFader *>(c.action));
		desc->mActionList.Push(copy);
		F_StartIntermission(desc, true, 1);
		Page()->mTicsElapsed = c.elapsed;
		F_Drawer();
		EXPECT_EQ(BlendA, c.alpha);
	}
	harness.ClearScreen();
	F_StartIntermission(IntermissionDescriptors[FName("Fades")], false, 1);
	Page()->mTicsElapsed = 50;
	F_Drawer();
	harness.SavePicture("intermission_fader_half");

	// A key clears the blend and turns the page.
	Page()->mTicsElapsed = 5;
	event_t ev = Key(64);
	EXPECT_TRUE(F_Responder(&ev));
	EXPECT_EQ(BlendA, 0);
	EXPECT_EQ(Net_LocalStream().Size(), 1u);

	// A tiled or missing picture is no fade: the page ends at once.
	Store("NoFade", {Action<FIntermissionActionFader>("NOSUCHPIC", 100), Action("INTBACKB")});
	F_StartIntermission(FName("NoFade"), 1);
	screen->ClearDrawCalls();
	F_Drawer();
	EXPECT_TRUE(screen->DrawCalls.Size() == 0);
	EXPECT_EQ(TickUntilPageChanges(1), 1);
}

TEST_F(IntermissionTest, TheTextPage)
{
	FHudHarness harness(640, 400); // clean factor 2
	auto *text = Action<FIntermissionActionTextscreen>("INTBACKA", 70);
	text->mText = std::string(100, 'x').c_str();
	Store("Long", {text});
	F_StartIntermission(FName("Long"), 1);
	auto *page = static_cast<DIntermissionScreenText *>(Page());
	EXPECT_EQ(page->mDurationTics, 280);
	EXPECT_EQ(page->mTextX, 10) << "the game's position";
	EXPECT_EQ(page->mTextY, 20);
	EXPECT_EQ(TickUntilPageChanges(400), 280);

	// A key shows the whole text, the next one turns the page.
	F_StartIntermission(FName("Long"), 1);
	page = static_cast<DIntermissionScreenText *>(Page());
	page->mTicsElapsed = 20;
	event_t ev = Key(64);
	EXPECT_TRUE(F_Responder(&ev));
	EXPECT_EQ(page->mTicsElapsed, 210);
	EXPECT_EQ(Net_LocalStream().Size(), 0u);
	EXPECT_TRUE(F_Responder(&ev));
	EXPECT_EQ(Net_LocalStream().Size(), 1u);
	Net_ResetLocalStream();

	// The characters shown, newlines counted: at x0 = (10 - 160) * 2 + 320
	// and y0 = (20 - 100) * 2 + 200, rows 16 + 6 apart.
	auto *small = Action<FIntermissionActionTextscreen>("INTBACKA");
	small->mText = "AB\nC";
	Store("Small", {small});
	struct Case
	{
		int elapsed;
		std::vector<std::pair<int, int>> glyphs;
	};
	const Case cases[] = {
	    {9, {}},
	    {10, {}},
	    {13, {{20, 40}}},
	    {15, {{20, 40}, {32, 40}}},
	    {17, {{20, 40}, {32, 40}}},
	    {18, {{20, 40}, {32, 40}, {20, 62}}},
	    {500, {{20, 40}, {32, 40}, {20, 62}}},
	};
	F_StartIntermission(FName("Small"), 1);
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.elapsed);
		Page()->mTicsElapsed = c.elapsed;
		screen->ClearDrawCalls();
		F_Drawer();
		std::vector<std::pair<int, int>> drawn;
		for (const FDrawCall &call : DrawCallsOfKind(DRAWCALL_Char))
			drawn.emplace_back(int(call.X), int(call.Y));
		EXPECT_EQ(drawn, c.glyphs);
	}

	// Games with tight rows.
	gameinfo.gametype = GAME_Valtrin;
	Page()->mTicsElapsed = 500;
	screen->ClearDrawCalls();
	F_Drawer();
	const std::vector<FDrawCall> tight = DrawCallsOfKind(DRAWCALL_Char);
	ASSERT_EQ(tight.size(), 3u);
	EXPECT_EQ(tight[2].Y, 40 + 16 - 2);
	gameinfo.gametype = GAME_Yelk;

	// Too many lines: the rows close up to 1 pixel, then the block is
	// centred, never above the top.
	auto *tall = Action<FIntermissionActionTextscreen>("INTBACKA");
	FString lines;
	for (int i = 0; i < 30; i++)
		lines += "L\n";
	tall->mText = lines;
	Store("Tall", {tall});
	F_StartIntermission(FName("Tall"), 1);
	Page()->mTicsElapsed = 10000;
	screen->ClearDrawCalls();
	F_Drawer();
	const std::vector<FDrawCall> rows = DrawCallsOfKind(DRAWCALL_Char);
	ASSERT_EQ(rows.size(), 30u);
	EXPECT_EQ(rows[0].Y, 0);
	EXPECT_EQ(rows[1].Y, 17);

	// A line wider than the screen: glyphs that would cross the edge are
	// not drawn.
	auto *wide = Action<FIntermissionActionTextscreen>("INTBACKA");
	wide->mText = std::string(60, 'W').c_str();
	Store("Wide", {wide});
	F_StartIntermission(FName("Wide"), 1);
	Page()->mTicsElapsed = 10000;
	screen->ClearDrawCalls();
	F_Drawer();
	const std::vector<FDrawCall> wideGlyphs = DrawCallsOfKind(DRAWCALL_Char);
	ASSERT_EQ(wideGlyphs.size(), 51u);
	EXPECT_EQ(wideGlyphs.back().X, 20 + 50 * 12);

	// Half typed, for a person to look at.
	F_StartIntermission(FName("Long"), 1);
	Page()->mTicsElapsed = 110;
	harness.ClearScreen();
	F_Drawer();
	harness.SavePicture("intermission_text_half");
}

TEST_F(IntermissionTest, ATextSpeedOfZeroShowsTheWholeText)
{
	FHudHarness harness(320, 200);
	auto *text = Action<FIntermissionActionTextscreen>("INTBACKA", 70);
	text->mText = "ABCDEF";
	text->mTicsPerChar = 0;
	Store("Fast", {text});
	F_StartIntermission(FName("Fast"), 1);
	EXPECT_EQ(Page()->mDurationTics, 80);
	Page()->mTicsElapsed = 9;
	screen->ClearDrawCalls();
	F_Drawer();
	EXPECT_TRUE(DrawCallsOfKind(DRAWCALL_Char).empty());
	Page()->mTicsElapsed = 10;
	screen->ClearDrawCalls();
	F_Drawer();
	EXPECT_EQ(DrawCallsOfKind(DRAWCALL_Char).size(), 6u);
	// Past the delay a key turns the page.
	event_t ev = Key(64);
	EXPECT_TRUE(F_Responder(&ev));
	EXPECT_EQ(Net_LocalStream().Size(), 1u);
}

TEST_F(IntermissionTest, TheScrollerInEachDirection)
{
	FHudHarness harness(320, 200);
	struct Case
	{
		int direction;
		double x1, y1, x2, y2;
	};
	const Case cases[] = {
	    {0, 160, 0, -160, 0},
	    {1, -160, 0, 160, 0},
	    {2, 0, 100, 0, -100},
	    {3, 0, -100, 0, 100},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.direction);
		auto *scroll = Action<FIntermissionActionScroller>("INTBACKA", 200);
		scroll->mSecondPicture = "INTBACKB";
		scroll->mScrollDelayTics = 10;
		scroll->mScrollTics = 100;
		scroll->mScrollDirection = c.direction;
		auto *desc = new FIntermissionDescriptor;
		desc->mActionList.Push(scroll);
		F_StartIntermission(desc, true, 1);
		auto *page = static_cast<DIntermissionScreenScroller *>(Page());

		// Before the window the first picture.
		page->mTicsElapsed = 9;
		screen->ClearDrawCalls();
		F_Drawer();
		std::vector<FDrawCall> calls = DrawCallsOfKind(DRAWCALL_Texture);
		ASSERT_EQ(calls.size(), 1u);
		EXPECT_EQ(calls[0].Texture, TexMan[BackA]);

		page->mTicsElapsed = 60;
		screen->ClearDrawCalls();
		harness.ClearScreen();
		F_Drawer();
		calls = DrawCallsOfKind(DRAWCALL_Texture);
		ASSERT_EQ(calls.size(), 2u);
		EXPECT_EQ(calls[0].Texture, TexMan[BackA]);
		EXPECT_EQ(calls[0].X, c.x1);
		EXPECT_EQ(calls[0].Y, c.y1);
		EXPECT_EQ(calls[1].Texture, TexMan[BackB]);
		EXPECT_EQ(calls[1].X, c.x2);
		EXPECT_EQ(calls[1].Y, c.y2);
		// The boundary between the two pictures on screen.
		if (c.direction == 0)
		{
			// The pictures keep their aspect in the middle of the screen:
			// the second ends and the first begins at its centre.
			EXPECT_EQ(harness.CountIndex(20, 100, 0, 160, 200), 60 * 200);
			EXPECT_EQ(harness.CountIndex(10, 160, 0, 220, 200), 60 * 200);
		}
		harness.SavePicture("intermission_scroller_dir" + std::to_string(c.direction));

		// After it the second.
		page->mTicsElapsed = 110;
		screen->ClearDrawCalls();
		F_Drawer();
		calls = DrawCallsOfKind(DRAWCALL_Texture);
		ASSERT_EQ(calls.size(), 1u);
		EXPECT_EQ(calls[0].Texture, TexMan[BackB]);
	}

	// A key jumps to the end, unless that is switched off; each key press
	// turns the page.
	for (bool noAbort : {false, true})
	{
		SCOPED_TRACE(noAbort);
		nointerscrollabort = noAbort;
		auto *scroll = Action<FIntermissionActionScroller>("INTBACKA", 0);
		scroll->mSecondPicture = "INTBACKB";
		scroll->mScrollDelayTics = 10;
		auto *desc = new FIntermissionDescriptor;
		desc->mActionList.Push(scroll);
		F_StartIntermission(desc, true, 1);
		Page()->mTicsElapsed = 20;
		event_t ev = Key(64);
		EXPECT_TRUE(F_Responder(&ev));
		EXPECT_EQ(Page()->mTicsElapsed, noAbort ? 20 : 650);
		EXPECT_EQ(Page()->mBackground, noAbort ? BackA : BackB);
		EXPECT_EQ(Net_LocalStream().Size(), 1u);
		Net_ResetLocalStream();
	}
	nointerscrollabort = false;
}

TEST_F(IntermissionTest, AFinaleTextBecomesATextPage)
{
	LoadLumps({{"STORYLMP", TextBytes("From a lump")}});
	Store("Inter_TestEnd", {Action("INTBACKB")});
	struct Case
	{
		const char *name;
		const char *text;
		int inLump, isPic, isKey;
		bool ending;
		const char *endsequence;
		const char *expectedText; // null: no text page
		int state;
	};
	const Case cases[] = {
	    {"plain text, then the next level", "Plain words", 0, 0, 0, false, "", "Plain words", 1},
	    {"a lump's text", "STORYLMP", 1, 0, 0, false, "", "From a lump", 1},
	    {"a missing lump", "NOLUMP", 1, 0, 0, false, "", "Unknown text lump 'NOLUMP'", 1},
	    {"a string-table key", "NOSUCHKEY", 0, 0, 1, false, "", "NOSUCHKEY", 1},
	    {"an ending's text", "Last words", 0, 1, 0, true, "Inter_TestEnd", "Last words", 0},
	    {"the chess ending has no text page", "Last words", 0, 0, 0, true, "Inter_Chess", nullptr, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		F_EndFinale();
		F_StartFinale("FINMUS", 2, 0, 0, "INTFLAT", c.text, c.inLump, c.isPic, c.isKey, c.ending,
		    *c.endsequence ? FName(c.endsequence) : FName(NAME_None));
		if (c.expectedText == nullptr)
		{
			EXPECT_EQ(Running(), nullptr) << "no such sequence is stored";
			continue;
		}
		ASSERT_NE(Running(), nullptr);
		EXPECT_TRUE(Running()->mOwnsDescriptor);
		EXPECT_EQ(Running()->mEndState, c.state);
		FIntermissionDescriptor *desc = Running()->mDescriptor;
		ASSERT_EQ(desc->mActionList.Size(), c.ending ? 2u : 1u);
		auto *page = dynamic_cast<FIntermissionActionTextscreen *>(desc->mActionList[0]);
		ASSERT_NE(page, nullptr);
		auto *shown = static_cast<DIntermissionScreenText *>(Page());
		EXPECT_STREQ(shown->mText, c.expectedText);
		EXPECT_EQ(page->mTextDelayTics, 10);
		EXPECT_STREQ(page->mBackgroundName.GetChars(), "INTFLAT");
		EXPECT_EQ(page->mTileBackground, !c.isPic);
		EXPECT_STREQ(page->mMusicName.GetChars(), "FINMUS");
		EXPECT_EQ(page->mMusicOrder, 2);
		if (c.ending)
		{
			EXPECT_EQ(desc->mLinkName, FName(c.endsequence));
			EXPECT_EQ(desc->mActionList[1]->mScreenClass, WIPER_ID);
			EXPECT_EQ(static_cast<FIntermissionActionWiper *>(desc->mActionList[1])->mWipeKind, -1);
		}
		else
		{
			EXPECT_EQ(desc->mLinkName, NAME_None);
		}
	}

	// An ending's text is followed by a wipe and its sequence, which stays
	// stored.
	F_StartFinale("", 0, 0, 0, "", "Last words", 0, 0, 0, true, FName("Inter_TestEnd"));
	ASSERT_NE(Running(), nullptr);
	EXPECT_STREQ(static_cast<FIntermissionActionTextscreen *>(Running()->mDescriptor->mActionList[0])
	                 ->mBackgroundName.GetChars(),
	    "-");
	F_AdvanceIntermission();
	F_Ticker();
	EXPECT_EQ(WipeState, -1);
	EXPECT_EQ(Page()->mBackground, BackB);
	EXPECT_FALSE(Running()->mOwnsDescriptor);
	EXPECT_EQ(Running()->mDescriptor, IntermissionDescriptors[FName("Inter_TestEnd")]);

	// Without a text an ending starts its stored sequence; anything else
	// starts nothing.
	F_EndFinale();
	F_StartFinale("", 0, 0, 0, "", "", 0, 0, 0, true, FName("Inter_TestEnd"));
	ASSERT_NE(Running(), nullptr);
	EXPECT_FALSE(Running()->mOwnsDescriptor);
	EXPECT_EQ(Running()->mEndState, 0);
	F_EndFinale();
	F_StartFinale("", 0, 0, 0, "", nullptr, 0, 0, 0, false, NAME_None);
	EXPECT_EQ(Running(), nullptr);
}

// The cast's classes are the test's own: the class system is taken down
// after it.
class IntermissionCastTest : public IntermissionTest
{
protected:
	FActorClassesScope Classes;
};

TEST_F(IntermissionCastTest, TheCastCall)
{
	FHudHarness harness(320, 200);
	PClassActor *walker = NewActorClass(RootActorClass(), "CastWalker");
	DefineStates(walker, {
	                         {.Label = "Spawn", .Frames = "CWLK A 1", .Loop = true},
	                         {.Label = "See", .Frames = "CWLK AB 1", .Loop = true},
	                         {.Label = "Melee", .Frames = "CWLK CD 1", .Goto = "See"},
	                         {.Label = "Missile", .Frames = "CWLK EF 1", .Goto = "See"},
	                         {.Label = "Death.Cast", .Frames = "CWLK G 1", .Stop = true},
	                     });
	PClassActor *idle = NewActorClass(RootActorClass(), "CastIdle");
	DefineStates(idle, {
	                       {.Label = "Spawn", .Frames = "CIDL A 1", .Loop = true},
	                       {.Label = "See", .Frames = "CIDL AB 1", .Loop = true},
	                   });

	auto cast = [](const char *cls) {
		auto *a = new FIntermissionActionCast;
		a->mBackgroundName = "INTBACKA";
		a->mCastName = "A WALKER";
		a->mCastClassName = FName(cls);
		auto *desc = new FIntermissionDescriptor;
		desc->mActionList.Push(a);
		return desc;
	};

	// No such class: background and name, and the next page at once.
	F_StartIntermission(cast("NoSuchCastClass"), true, 1);
	EXPECT_EQ(TickUntilPageChanges(1), 1);

	F_StartIntermission(cast(walker->TypeIdent.GetChars()), true, 0);
	auto *page = static_cast<DIntermissionScreenCast *>(Page());
	ASSERT_EQ(page->mCastClass, walker);
	AActor *defaults = GetDefaultByType(walker);
	EXPECT_EQ(page->mCastState, defaults->SeeState);
	EXPECT_EQ(page->mPlayerAttackState, nullptr);
	// Twelve frames of walking, then an attack: the missile state first,
	// the melee one the next time.
	std::vector<FState *> attacks;
	bool wasAttacking = false;
	for (int tic = 0; tic < 200 && attacks.size() < 2; tic++)
	{
		F_Ticker();
		if (page->mAttacking && !wasAttacking)
			attacks.push_back(page->mAttackBaseState);
		wasAttacking = page->mAttacking;
	}
	ASSERT_EQ(attacks.size(), 2u);
	EXPECT_EQ(attacks[0], defaults->MissileState);
	EXPECT_EQ(attacks[1], defaults->MeleeState);

	// A key kills it; a key while dying is taken; the death ends the page.
	page->mTicsElapsed = 5;
	event_t ev = Key(64);
	EXPECT_TRUE(F_Responder(&ev));
	EXPECT_TRUE(page->mDying);
	FName death[] = {NAME_Death, NAME_Cast};
	EXPECT_EQ(page->mCastState, walker->FindState(2, death, true));
	EXPECT_TRUE(F_Responder(&ev));
	EXPECT_EQ(Net_LocalStream().Size(), 0u);
	EXPECT_EQ(TickUntilPageChanges(5), -1) << "the last page of an ending stays";
	EXPECT_EQ(Running()->mAdvanceRequested, false);

	// Without attack states it keeps walking; without a death it goes on.
	F_StartIntermission(cast(idle->TypeIdent.GetChars()), true, 1);
	page = static_cast<DIntermissionScreenCast *>(Page());
	AActor *idleDefaults = GetDefaultByType(idle);
	for (int tic = 0; tic < 40; tic++)
	{
		F_Ticker();
		EXPECT_FALSE(page->mAttacking);
		EXPECT_TRUE(page->mCastState == idleDefaults->SeeState || page->mCastState == idleDefaults->SeeState->NextState);
	}
	page->mTicsElapsed = 5;
	EXPECT_TRUE(F_Responder(&ev));
	EXPECT_EQ(Net_LocalStream().Size(), 1u) << "no death: the next page";

	// The sprites have no frames here: only the background and the name
	// are drawn.
	screen->ClearDrawCalls();
	F_Drawer();
	const std::vector<FDrawCall> text = DrawCallsOfKind(DRAWCALL_Text);
	ASSERT_EQ(text.size(), 1u);
	EXPECT_STREQ(text[0].Text.GetChars(), "A WALKER");
	EXPECT_EQ(text[0].Y, 180);
	EXPECT_EQ(DrawCallsOfKind(DRAWCALL_Texture).size(), 1u);
	harness.ClearScreen();
	F_Drawer();
	harness.SavePicture("intermission_cast");
}

} // namespace
