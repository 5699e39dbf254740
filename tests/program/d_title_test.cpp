// The title and demo sequence: which page, demo, music and sound each step
// brings, for the ordinary cycle and for the voiced intro.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/sound_harness.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "maploader/p_setup.h"
#include "menu/menu.h"
#include "network/d_net.h"
#include "program/d_display.h"
#include "program/d_title.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"
#include "statusbar/sbar.h"
#include "support/archive_builder.h"
#include "support/map_builder.h"
#include "support/music_requests.h"
#include "support/temp_dir.h"
#include "support/test_framebuffer.h"
#include "support/texture_builder.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_colormaps.h"

namespace
{

// A page that counts how often its pixels were dropped.
FTestTexture *AddPage(const char *name)
{
	// Each page is registered with the texture manager, and TearDown's TexMan.DeleteAll clears the
	// manager again, so every test starts with only the four pages SetUp adds plus any it adds
	// itself.
	auto *page = new FTestTexture(name, TEXUSE_MiscPatch, 320, 200);
	TexMan.AddTexture(page);
	return page;
}

// The fixture sets the global gameinfo and game state to a known title setup before each test and
// puts them back afterwards, since the title code reads only globals.
class TitleTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Tests also change gameinfo themselves (credit pages, game type, advisory time), so the
		// whole struct is copied here and restored in TearDown.
		Saved = gameinfo;
		gameinfo.gametype = GAME_Yelk;
		gameinfo.titlePage = "TITLE";
		gameinfo.titleMusic = "TITLEMUS";
		gameinfo.titleOrder = 2;
		// Times are in seconds and become tics at 35 per second with the fraction dropped: 5.99
		// gives 209 tics, advisoryTime 2 gives 70, and pageTime 3 gives the credit pages 105.
		gameinfo.titleTime = 5.99f;
		gameinfo.advisoryTime = 2;
		gameinfo.pageTime = 3;
		gameaction = EGameAction::Nothing;
		M_DemoNoPlay = false;
		Title = AddPage("TITLE");
		Advisor = AddPage("ADVISOR");
		Credit1 = AddPage("CREDIT1");
		Credit2 = AddPage("CREDIT2");
	}
	void TearDown() override
	{
		gameinfo = Saved;
		gameaction = EGameAction::Nothing;
		gamestate = Startup;
		// Page and Advisory still point at pages that DeleteAll removes next, so they are cleared
		// first; a later Step would otherwise report a page that is no longer registered.
		Page = Advisory = nullptr;
		TexMan.DeleteAll();
		Wads.DeleteAll();
	}

	// The built wad is written into the temporary folder and becomes the only loaded file; a test
	// that needs a different set of lumps calls Wads.DeleteAll before loading again.
	void LoadWad(WadBuilder wad)
	{
		TArray<FString> files;
		files.Push(FString(WriteArchive(Dir, "title.wad", wad.Build()).c_str()));
		Wads.InitMultipleFiles(files);
	}

	// Runs a step the way the main loop does once the previous one is over;
	// a demo the step asked for is taken as played at once.
	std::string Step()
	{
		// A demo request is cleared here because a pending game action holds the next step back
		// (see the NewGame case), so without this reset the cycle would stop at the first demo.
		D_DoAdvanceDemo();
		std::string what;
		if (gameaction == EGameAction::PlayDemo)
		{
			what = std::string("demo ") + defdemoname.GetChars();
			gameaction = EGameAction::Nothing;
		}
		else if (Page != nullptr)
			what = Page->Name.GetChars();
		// The advisory is reported on top of whatever the step showed, for example
		// "TITLE+advisory" for the title's second showing.
		if (Advisory != nullptr)
			what += "+advisory";
		return what;
	}

	gameinfo_t Saved;
	TempDir Dir;
	FTestTexture *Title = nullptr, *Advisor = nullptr, *Credit1 = nullptr, *Credit2 = nullptr;
};

} // namespace

TEST_F(TitleTest, TheOrdinaryCycle)
{
	FMusicRequests requests({"TITLEMUS"});
	LoadWad(WadBuilder().Lump("DEMO1", 4).Lump("DEMO2", 4));
	gameinfo.creditPages.Push(FName("CREDIT1"));
	gameinfo.creditPages.Push(FName("CREDIT2"));
	D_StartTitle();
	// This drops the change D_StartTitle requested, so the counts below start with the first step.
	requests.TakeChange();

	EXPECT_EQ(Step(), "TITLE");
	EXPECT_EQ(gamestate, DemoScreen);
	// The title page's 5.99 seconds are 209.65 tics, truncated to 209.
	EXPECT_EQ(PageTics, 209) << "seconds times 35, the fraction dropped";
	EXPECT_EQ(requests.Name(), "TITLEMUS");
	EXPECT_EQ(requests.Order(), 2);
	EXPECT_FALSE(requests.Looping());
	int changes = requests.TakeChange();

	EXPECT_EQ(Step(), "TITLE+advisory");
	EXPECT_EQ(PageTics, 70);
	// The title appears once in these eight steps, so the music changes twice in all: at the first
	// step and here.
	const std::vector<std::string> cycle = {"demo DEMO1", "CREDIT1", "demo DEMO2", "CREDIT2", "TITLE",
	    "TITLE+advisory", "demo DEMO1", "CREDIT1"};
	for (const std::string &expected : cycle)
	{
		EXPECT_EQ(Step(), expected);
		changes += requests.TakeChange();
	}
	// The last step showed CREDIT1, which runs for pageTime's 3 seconds, 105 tics.
	EXPECT_EQ(PageTics, 105);
	EXPECT_EQ(changes, 2) << "only the title changes the music";
	// CREDIT2 was shown before TITLE replaced it, so its unload count shows the old page was
	// dropped.
	EXPECT_GT(Credit2->Unloads, 0) << "an old page is unloaded before the next";

	// The title's change is not forced: a playlist keeps its own music.
	requests.BlockUnforced(true);
	for (const char *expected : {"demo DEMO2", "CREDIT2", "TITLE"})
		EXPECT_EQ(Step(), expected);
	EXPECT_FALSE(requests.TakeChange());
}

// Without any DEMO lumps the cycle never reaches the credit page either: only the title and its
// advisory showing take turns.
TEST_F(TitleTest, WithoutDemosTitleAndAdvisoryAlternate)
{
	LoadWad(WadBuilder().Lump("OTHER", 4));
	gameinfo.creditPages.Push(FName("CREDIT1"));
	D_StartTitle();
	for (int round = 0; round < 3; round++)
	{
		EXPECT_EQ(Step(), "TITLE");
		EXPECT_EQ(Step(), "TITLE+advisory");
	}

	// No advisory time: straight from the title to the demos (none here).
	gameinfo.advisoryTime = 0;
	EXPECT_EQ(Step(), "TITLE");
	EXPECT_EQ(Step(), "TITLE");
}

TEST_F(TitleTest, NoDemoPlayAndPendingActionsAndTheTitleMap)
{
	LoadWad(WadBuilder().Lump("DEMO1", 4));
	// With demo play turned off, the step after the advisory goes back to the title even though
	// DEMO1 exists.
	M_DemoNoPlay = true;
	D_StartTitle();
	EXPECT_EQ(Step(), "TITLE");
	EXPECT_EQ(Step(), "TITLE+advisory");
	EXPECT_EQ(Step(), "TITLE") << "no demo: straight back to the title";

	// A pending game action holds the step back.
	gameaction = EGameAction::NewGame;
	int tics = PageTics;
	advancedemo = true;
	// With a game action pending, the step is dropped rather than delayed: advancedemo is cleared
	// and the page time stays unchanged.
	D_DoAdvanceDemo();
	EXPECT_FALSE(advancedemo);
	EXPECT_EQ(PageTics, tics);
	gameaction = EGameAction::Nothing;

	// A screenshot only delays the step to the next tic: the title loop
	// that the end of a game starts is not lost to the screenshot key.
	gamestate = Finale;
	D_StartTitle();
	gameaction = EGameAction::Screenshot;
	// A screenshot leaves advancedemo set and the game state at Finale, so the same step runs on
	// the next call once the action is gone.
	D_DoAdvanceDemo();
	EXPECT_TRUE(advancedemo);
	EXPECT_EQ(gamestate, Finale);
	gameaction = EGameAction::Nothing;
	EXPECT_EQ(Step(), "TITLE");
	EXPECT_FALSE(advancedemo);
	EXPECT_EQ(gamestate, DemoScreen);

	// The demo wad is dropped so that the wad holding TITLEMAP is the only loaded file.
	Wads.DeleteAll();
	WadBuilder titlemap;
	FirstTestMap().AddTo(titlemap, "TITLEMAP");
	LoadWad(titlemap);
	// The level keeps the game's own colormap, taken as installed: the
	// colormaps are not built here.
	const bool addedColormap = fakecmaps.Size() == 0;
	if (addedColormap)
	{
		fakecmaps.Resize(1);
		memcpy(fakecmaps[0].name, "COLORMAP", 8);
	}
	// The random seed has to advance for the new-game check below to see seed + 1.
	use_staticrng = false;
	uint32_t seed = rngseed;
	gamestate = InLevel;
	Step();
	EXPECT_EQ(rngseed, seed + 1) << "the title map starts as a new game";
	EXPECT_EQ(gamestate, TitleLevel) << "no page is shown";
	EXPECT_EQ(level.MapName, "TITLEMAP");
	// The loaded level, the status bar and the level's info are torn down here so later tests do
	// not start inside the title map.
	P_FreeLevelData();
	ST_Clear();
	level.info = nullptr;
	if (addedColormap)
		fakecmaps.Clear();
}

TEST_F(TitleTest, TheVoicedIntro)
{
	FMusicRequests requests({"d_intro"});
	LoadWad(WadBuilder().Marker("M_START").Lump("D_LOGO", 4).Marker("M_END"));
	gameinfo.gametype = GAME_Calvur;
	for (const char *name : {"TITLEPIC", "MTQLOGO", "PANEL1", "PANEL2", "PANEL3", "PANEL4", "PANEL5", "PANEL6", "CREDIT"})
		AddPage(name);
	D_StartTitle();

	struct Row
	{
		const char *page; // "" for a blank page
		int tics;
		const char *voice; // null for none
	};
	// Each row is one step: the page shown, its tics and the voice started with it; the title pair
	// repeats at the end to show that the intro loops back.
	const Row rows[] = {
		{"TITLEPIC", 210, nullptr}, {"TITLEPIC", 210, nullptr}, {"", 10, "bishop/active"}, {"MTQLOGO", 140, nullptr},
		{"PANEL1", 245, "svox/pro1"}, {"PANEL2", 315, "svox/pro2"}, {"PANEL3", 420, "svox/pro3"},
		{"PANEL4", 385, "svox/pro4"}, {"PANEL5", 350, "svox/pro5"}, {"PANEL6", 560, "svox/pro6"},
		{"CREDIT", 420, nullptr}, {"TITLEPIC", 210, nullptr}, {"TITLEPIC", 210, nullptr},
	};
	for (const Row &row : rows)
	{
		SCOPED_TRACE(row.page);
		// A fresh harness per row means Sounds() lists only the sounds this step started, and the
		// voices must be marked playable for the step to start them.
		FSoundHarness sound;
		sound.Playable({"bishop/active", "svox/pro1", "svox/pro2", "svox/pro3", "svox/pro4", "svox/pro5", "svox/pro6"});
		EXPECT_EQ(Step(), row.page);
		EXPECT_EQ(gamestate, DemoScreen);
		EXPECT_EQ(PageTics, row.tics);
		EXPECT_EQ(PageBlank, row.page[0] == 0);
		if (row.voice != nullptr)
		{
			EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{ExpectSound(34, FSoundID(row.voice), 1., 1.)});
		}
		else
		{
			EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{});
		}
		std::string page = row.page;
		// The title pages request d_logo and the first panel switches to d_intro, so the music is
		// checked only at those two pages.
		if (page == "TITLEPIC" || page == "PANEL1")
		{
			EXPECT_EQ(requests.Name(), page == "PANEL1" ? "d_intro" : "d_logo");
		}
		if (page == "CREDIT")
		{
			EXPECT_EQ(wipegamestate, -2);
		}
	}
}

TEST_F(TitleTest, ThePageTickerAndEndGame)
{
	// The ticker counts PageTics down once per call: from 1 it reaches 0 without a step being due,
	// and the second call takes it to -1, which makes the step due.
	PageTics = 1;
	advancedemo = false;
	D_PageTicker();
	EXPECT_FALSE(advancedemo);
	D_PageTicker();
	EXPECT_TRUE(advancedemo) << "below 0 the next step is due";

	gamestate = DemoScreen; // commands wait while starting up
	netgame = true;
	// In a network game endgame requests nothing; outside one it asks for the full console.
	C_DoCommand("endgame");
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	netgame = false;
	C_DoCommand("endgame");
	EXPECT_EQ(gameaction, EGameAction::FullConsole);
}

TEST_F(TitleTest, ThePageDrawerDrawsThePageAndTheAdvisory)
{
	// No network game: drawing leaves the net loop alone.
	int savedticdup = ticdup;
	ticdup = 0;
	screen = new TestFrameBuffer(320, 200);
	screen->Lock(true);
	// The screen is filled with index 3 so that clearing a blank page to index 0 can be told
	// apart.
	auto fill = [](int index) {
		for (int y = 0; y < 200; y++)
			memset(screen->GetBuffer() + y * screen->GetPitch(), index, 320);
	};
	// The page is index 7 throughout and the 8 by 8 advisory index 9, so every pixel shows which
	// of the two drew it.
	auto *page = new FTestTexture("PAGE", TEXUSE_MiscPatch, 320, 200, std::vector<uint8_t>(320 * 200, 7));
	auto *advisory = new FTestTexture("ADV", TEXUSE_MiscPatch, 8, 8, std::vector<uint8_t>(64, 9));
	TexMan.AddTexture(page);
	TexMan.AddTexture(advisory);

	fill(3);
	Page = nullptr;
	PageBlank = true;
	D_PageDrawer();
	EXPECT_EQ(screen->GetBuffer()[100 * screen->GetPitch() + 100], 0) << "cleared to index 0";

	Page = page;
	Advisory = advisory;
	D_PageDrawer();
	const uint8_t *pixels = screen->GetBuffer();
	int pitch = screen->GetPitch();
	EXPECT_EQ(pixels[100 * pitch + 100], 7);
	EXPECT_EQ(pixels[0], 7);
	// At 4, 160 the advisory covers rows 160 to 167 and columns 4 to 11: x 5 on row 161 lies
	// inside it, and row 159 just above still shows the page.
	EXPECT_EQ(pixels[161 * pitch + 5], 9) << "the advisory at 4, 160";
	EXPECT_EQ(pixels[159 * pitch + 5], 7);

	// The frame buffer and ticdup are restored because later tests share these globals.
	screen->Unlock();
	screen->Destroy();
	screen = nullptr;
	ticdup = savedticdup;
}
