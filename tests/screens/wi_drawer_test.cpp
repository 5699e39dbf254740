// The level-end statistics screen as drawn: numbers, percentages and times
// ending where they must, the spacing of level names, the finished word
// that a tall name pushes out, the single-player pages of a game with
// pictures and of one with the engine archive's texts, the cooperative and
// deathmatch tables, and the next location over the episode map.
//
// Screenshots go to THYRREL_SCREENSHOT_DIR or screenshots/ for a person to
// look at; the checks read pixels.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "network/b_bot.h"
#include "player/d_player.h"
#include "resourcefiles/gamenames.h"
#include "resourcefiles/w_wad.h"
#include "screens/wi_background.h"
#include "screens/wi_stuff.h"
#include "support/archive_builder.h"
#include "support/hud_harness.h"
#include "support/screens_harness.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "support/texture_builder.h"
#include "video/gi.h"
#include "video/v_video.h"

EXTERN_CVAR(Int, deathmatch)
EXTERN_CVAR(Bool, teamplay)
EXTERN_CVAR(Bool, wi_percents)
EXTERN_CVAR(Bool, wi_showtotaltime)
EXTERN_CVAR(Int, wi_autoadvance)

namespace
{

constexpr uint8_t SmallIndex = FHudTestFont::GlyphIndex;
constexpr uint8_t IntermissionIndex = FScreensFonts::IntermissionIndex;
constexpr uint8_t BigIndex = FScreensFonts::BigIndex;

// The pictures of the screen, each of its own colour.
struct FPictureSpec
{
	const char *Name;
	int Width, Height;
	uint8_t Index;
};
const FPictureSpec ScreenPictures[] = {
    {"WIOSTK", 40, 10, 101},
    {"WIOSTI", 40, 10, 102},
    {"WISCRT2", 40, 10, 103},
    {"WITIME", 30, 10, 104},
    {"WIPAR", 30, 10, 105},
    {"READYICO", 8, 8, 106},
    {"WDRMAP", 320, 200, 107},
    {"WDRSPLAT", 10, 10, 108},
    {"WDRPOINT", 12, 8, 109},
    {"WDRFR0", 8, 8, 110},
    {"WDRFR1", 8, 8, 111},
    {"WDRENTER", 60, 12, 112},
    {"INTERPIC", 320, 200, 113},
    {"WISUCKS", 30, 8, 114}, // the backdrop of MAPxx games, for the bars to dim
};

// Tics that show as the seconds given.
int TicsFor(int seconds)
{
	return (seconds * 3500 + 97) / 98;
}

class WiDrawerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		SavedGameInfo = gameinfo;
		SavedInfos = wadlevelinfos;
		SavedLevelName = level.LevelName;
		SavedDeathmatch = *deathmatch;
		SavedTeamplay = *teamplay;
		SavedConsolePlayer = consoleplayer;
		wadlevelinfos.Clear();
		gameinfo.gametype = GAME_Yelk;
		gameinfo.flags = GI_MAPxx;
		gameinfo.intermissioncounter = true;
		gameinfo.mStatscreenMapNameFont = {};
		gameinfo.mStatscreenFinishedFont = {};
		gameinfo.mStatscreenEnteringFont = {};
		deathmatch = 0;
		teamplay = false;
		wi_percents = true;
		wi_showtotaltime = true;
		wi_autoadvance = 0;
		consoleplayer = 0;
		level.LevelName = "Hangar";
		Level("MAP01");
		Level("MAP02").LevelName = "Depot";
		for (const char *name : {"intermission/tick", "intermission/nextstage", "intermission/paststats",
		         "intermission/cooptotal", "intermission/pastcoopstats", "intermission/pastdmstats"})
			Sound.Playable({name});
		if (TexMan.NumTextures() == 0)
			TexMan.AddTexture(new FTestTexture("WDRNONE", TEXUSE_Null, 1, 1));
		for (const FPictureSpec &p : ScreenPictures)
		{
			if (TexMan.CheckForTexture(p.Name, TEXUSE_MiscPatch).isValid())
				continue;
			TexMan.AddTexture(new FTestTexture(p.Name, TEXUSE_MiscPatch, p.Width, p.Height,
			    std::vector<uint8_t>(size_t(p.Width) * p.Height, p.Index)));
		}
	}

	void TearDown() override
	{
		WI_Screen.mStage = 2;
		delete WI_Screen.mBackdrop;
		WI_Screen.mBackdrop = nullptr;
		WI_Screen.mResults = nullptr;
		gameinfo = SavedGameInfo;
		wadlevelinfos = SavedInfos;
		level.LevelName = SavedLevelName;
		deathmatch = SavedDeathmatch;
		teamplay = SavedTeamplay;
		consoleplayer = SavedConsolePlayer;
		wi_percents = true;
		wi_showtotaltime = true;
	}

	static level_info_t &Level(const char *map, uint32_t flags = 0)
	{
		level_info_t &info = wadlevelinfos[wadlevelinfos.Reserve(1)];
		info.MapName = map;
		info.flags = flags;
		return info;
	}

	static FTexture *Pic(const char *name)
	{
		const FTextureID id = TexMan.CheckForTexture(name, TEXUSE_MiscPatch);
		return id.isValid() ? TexMan[id] : nullptr;
	}

	// A button pressed by the players given for one tic, then released.
	static void Press(std::vector<int> who)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
			players[i].cmd.ucmd.buttons = 0;
		for (int p : who)
			players[p].cmd.ucmd.buttons = BT_USE;
		WI_Ticker();
		for (int i = 0; i < MAXPLAYERS; i++)
			players[i].cmd.ucmd.buttons = 0;
		WI_Ticker();
	}

	// The rightmost column + 1 of the index in the rows, 0 when none.
	static int RightEdge(const FHudHarness &h, uint8_t index, int top, int bottom, int left = 0, int right = -1)
	{
		if (right < 0)
			right = h.Screen->GetWidth();
		for (int x = right - 1; x >= left; x--)
		{
			if (h.CountIndex(index, x, top, x + 1, bottom) > 0)
				return x + 1;
		}
		return 0;
	}
	static int LeftEdge(const FHudHarness &h, uint8_t index, int top, int bottom, int left = 0, int right = -1)
	{
		if (right < 0)
			right = h.Screen->GetWidth();
		for (int x = left; x < right; x++)
		{
			if (h.CountIndex(index, x, top, x + 1, bottom) > 0)
				return x;
		}
		return -1;
	}
	static uint8_t At(const FHudHarness &h, int x, int y)
	{
		return h.Screen->GetBuffer()[y * h.Screen->GetPitch() + x];
	}

	gameinfo_t SavedGameInfo;
	TArray<level_info_t> SavedInfos;
	FString SavedLevelName;
	int SavedDeathmatch;
	bool SavedTeamplay;
	int SavedConsolePlayer;
	FSoundHarness Sound;
};

TEST_F(WiDrawerTest, NumbersPercentagesAndTimesEndWhereTheyMust)
{
	FHudHarness harness(640, 400); // clean scale 2
	FScreensFonts fonts;
	wbstartstruct_t results = MakeLevelResults("MAP01", "MAP02", 0, 0, 0, {{}});
	results.sucktime = 1;
	// A game without statistics pictures: the remark is text.
	gameinfo.gametype = GAME_Valtrin;
	WI_Start(&results);

	// Right and left ends in real pixels; the intermission font draws on
	// the 320x200 screen, so each of its pixels is two.
	struct Case
	{
		const char *what;
		int kind; // 0 percent, 1 time, 2 time without the remark
		bool percents;
		int value, total;
		bool showtotal;
		int left, right, top, bottom;   // the intermission font's box; left -1: nothing
		bool remark = false;            // the big font's "SUCKS" above
	};
	const Case cases[] = {
	    {"50%", 0, true, 5, 10, true, 500, 540, 100, 124},
	    {"a total of 0 is 100%", 0, true, 0, 0, true, 490, 540, 100, 124},
	    {"33%", 0, true, 1, 3, true, 500, 540, 100, 124},
	    {"below 0 draws nothing", 0, true, -1, 10, true, -1, 0, 0, 0},
	    {"3/7, the total two cells wide", 0, false, 3, 7, true, 496, 540, 100, 124},
	    {"12/100", 0, false, 12, 100, true, 474, 540, 100, 124},
	    {"the bare value", 0, false, 7, 10, false, 528, 540, 100, 124},
	    {"1:02:05", 1, true, 3725, 0, false, 234, 304, 336, 360, true},
	    {"1:02:05 without the remark", 2, true, 3725, 0, false, 234, 304, 336, 360},
	    {"2:05", 1, true, 125, 0, false, 262, 304, 336, 360},
	    {"0:59", 1, true, 59, 0, false, 262, 304, 336, 360},
	    {"a time below 0 draws nothing", 1, true, -1, 0, false, -1, 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		harness.ClearScreen();
		wi_percents = c.percents;
		if (c.kind == 0)
			WI_Screen.WI_drawPercent(IntermissionFont, 270, 50, c.value, c.total, c.showtotal, 11);
		else
			WI_Screen.WI_drawTime(152, 168, c.value, c.kind == 2);
		if (c.left < 0)
		{
			EXPECT_TRUE(harness.DrawnBox().Empty);
			continue;
		}
		EXPECT_EQ(LeftEdge(harness, IntermissionIndex, 0, 400), c.left);
		EXPECT_EQ(RightEdge(harness, IntermissionIndex, 0, 400), c.right);
		EXPECT_EQ(harness.CountIndex(IntermissionIndex, 0, 0, 640, c.top), 0);
		EXPECT_EQ(harness.CountIndex(IntermissionIndex, 0, c.bottom, 640, 400), 0);
		EXPECT_GT(harness.CountIndex(IntermissionIndex, 0, c.top, 640, c.top + 1), 0);
		// The remark ends at x, its top the font's height and 2 more above.
		EXPECT_EQ(harness.CountIndex(BigIndex, 0, 0, 640, 400) > 0, c.remark);
		if (c.remark)
		{
			EXPECT_EQ(RightEdge(harness, BigIndex, 0, 400), 304);
			EXPECT_EQ(harness.CountIndex(BigIndex, 0, 0, 640, 308), 0);
			EXPECT_GT(harness.CountIndex(BigIndex, 0, 308, 640, 309), 0);
		}
	}

	// The colons sit one pixel left of what follows them: 1:02:05 leaves
	// virtual columns 139 and 124 empty, between the colons and the digits.
	harness.ClearScreen();
	WI_Screen.WI_drawTime(152, 168, 3725, true);
	EXPECT_EQ(harness.CountIndex(IntermissionIndex, 278, 336, 280, 360), 0);
	EXPECT_GT(harness.CountIndex(IntermissionIndex, 274, 336, 278, 360), 0);
	EXPECT_EQ(harness.CountIndex(IntermissionIndex, 248, 336, 250, 360), 0);
	EXPECT_GT(harness.CountIndex(IntermissionIndex, 244, 336, 248, 360), 0);

	// A game with the pictures draws the remark's, ending at x.
	gameinfo.gametype = GAME_Yelk;
	WI_Start(&results);
	harness.ClearScreen();
	WI_Screen.WI_drawTime(152, 168, 3725, false);
	EXPECT_EQ(harness.CountIndex(114, 244, 308, 304, 324), 60 * 16);
	EXPECT_EQ(harness.CountIndex(114, 0, 0, 640, 400), 60 * 16);
	EXPECT_EQ(harness.CountIndex(BigIndex, 0, 0, 640, 400), 0);
	// Below the suck time no remark.
	harness.ClearScreen();
	WI_Screen.WI_drawTime(152, 168, 3599, false);
	EXPECT_EQ(harness.CountIndex(114, 0, 0, 640, 400), 0);

	// Other fonts keep real positions and scale their cells: the small
	// font's '%' ends at x, the number two clean pixels further left.
	harness.ClearScreen();
	wi_percents = true;
	WI_Screen.WI_drawPercent(SmallFont, 540, 100, 5, 10, false, 11);
	EXPECT_EQ(RightEdge(harness, SmallIndex, 0, 400), 540);
	EXPECT_EQ(harness.CountIndex(SmallIndex, 528, 100, 540, 116), 12 * 16);
	// "50": cells of 12 (the '3' times two) ending at 524, each glyph
	// offset by half the cell less its unscaled width.
	EXPECT_EQ(LeftEdge(harness, SmallIndex, 0, 400), 524 - 24 + 3);
}

TEST_F(WiDrawerTest, LevelNamesSpaceByTheirPicturesOrLines)
{
	FHudHarness harness(640, 400);
	FScreensFonts fonts;
	wbstartstruct_t results = MakeLevelResults("MAP01", "MAP02", 0, 0, 0, {{}});
	WI_Start(&results);
	const int quarter = BigFont->GetHeight() / 4; // 4

	struct Case
	{
		int rows, opaque;
		double scale;
		int spacing;
	};
	const Case cases[] = {
	    {120, 40, 1.0, 40}, // taller than 50: the opaque rows count
	    {50, 20, 1.0, 50},  // exactly 50 keeps its height
	    {60, 60, 1.0, 60},
	    {120, 41, 2.0, 21}, // 60 scaled; 41 real rows are 20.5, rounded half up
	    {40, 10, 1.0, 40},
	};
	std::vector<std::unique_ptr<FTestTexture>> made;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.opaque) + " opaque");
		std::vector<uint8_t> pixels(size_t(30) * c.rows, 0);
		for (int x = 0; x < 30; x++)
			for (int y = 0; y < c.opaque; y++)
				pixels[size_t(x) * c.rows + y] = 60;
		made.push_back(std::make_unique<FTestTexture>("WDRNAME", TEXUSE_MiscPatch, 30, c.rows, pixels));
		FTestTexture *pic = made.back().get();
		pic->Masked = 1;
		pic->ScaleX = pic->ScaleY = c.scale;
		harness.ClearScreen();
		EXPECT_EQ(WI_Screen.WI_drawName(4, pic, FString("ignored")), 4 + 2 * (c.spacing + quarter));
		// Centred: the scaled width times the clean scale.
		const int w = int(30 / c.scale) * 2;
		EXPECT_EQ(LeftEdge(harness, 60, 0, 400), (640 - w) / 2);
	}

	// Without a picture the name is broken into lines of the map-name font
	// (the big font here), each 32 real pixels high, plus a quarter.
	const std::string word(60, 'A'); // 300 virtual pixels: one to a line
	const struct
	{
		std::string name;
		int expected;
	} names[] = {{"", 0}, {"Hangar", 4 + 32 + 8}, {word + " " + word, 4 + 64 + 8}};
	for (const auto &n : names)
	{
		SCOPED_TRACE(n.name);
		harness.ClearScreen();
		EXPECT_EQ(WI_Screen.WI_drawName(4, nullptr, FString(n.name.c_str())), n.expected);
	}
	harness.ClearScreen();
	WI_Screen.WI_drawName(4, nullptr, FString("Hangar"));
	// Centred in the real width.
	EXPECT_EQ(LeftEdge(harness, BigIndex, 0, 400), (640 - 6 * 5 * 2) / 2);
	EXPECT_EQ(RightEdge(harness, BigIndex, 0, 400), (640 - 6 * 5 * 2) / 2 + 60);
}

TEST_F(WiDrawerTest, ATallNameLeavesTheFinishedWordOut)
{
	FHudHarness harness(640, 400);
	FScreensFonts fonts;
	FEngineArchiveTexts texts;
	FScreensTestFont finished("WdrFinished", 10, 120);
	gameinfo.mStatscreenFinishedFont = {FName("WdrFinished"), NAME_None};
	ASSERT_STRNE(GStrings("WI_FINISHED"), "WI_FINISHED") << "the engine archive's text";
	const std::string word(60, 'A');
	const struct
	{
		int lines;
		bool shown;
	} cases[] = {{1, true}, {2, true}, {3, false}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.lines) + " lines");
		std::string name = word;
		for (int i = 1; i < c.lines; i++)
			name += " " + word;
		level.LevelName = name.c_str();
		wbstartstruct_t results = MakeLevelResults("MAP01", "MAP02", 0, 0, 0, {{}});
		WI_Start(&results);
		harness.ClearScreen();
		const int y = WI_Screen.WI_drawLF();
		// Below the name: 2 x 2, then lines of 32 and a quarter of one,
		// less 2 x (16 - 10) / 4; the word adds its height.
		const int below = 4 + 32 * c.lines + 8 - 3;
		EXPECT_EQ(harness.CountIndex(120, 0, 0, 640, 400) > 0, c.shown);
		EXPECT_EQ(y, c.shown ? below + 20 : below);
		if (c.shown)
		{
			const int width = finished.StringWidth(GStrings("WI_FINISHED")) * 2;
			EXPECT_EQ(LeftEdge(harness, 120, 0, 400), 320 - width / 2);
			EXPECT_EQ(harness.CountIndex(120, 0, 0, 640, below), 0);
		}
	}
}

TEST_F(WiDrawerTest, TitleStylesOfPicturesAndFonts)
{
	FHudHarness harness(640, 400);
	FScreensFonts fonts;
	FEngineArchiveTexts texts;
	FScreensTestFont named("WdrEntering", 10, 121);
	struct Case
	{
		FGameInfoFont entry;
		uint8_t index; // what the entering word is drawn in
		int left;      // its left end
	};
	const int bigWidth = BigFont->StringWidth(GStrings("WI_ENTERING")) * 2;
	const int namedWidth = named.StringWidth(GStrings("WI_ENTERING")) * 2;
	const Case cases[] = {
	    {{FName("WDRENTER"), NAME_Null}, 112, 320 - 60},              // the picture
	    {{FName("WDRNOPIC"), NAME_Null}, BigIndex, 320 - bigWidth / 2}, // missing: the big font's text
	    {{FName("WdrEntering"), NAME_None}, 121, 320 - namedWidth / 2},
	    {{FName("WdrNoSuchFont"), NAME_None}, BigIndex, 320 - bigWidth / 2},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.entry.fontname.GetChars());
		gameinfo.mStatscreenEnteringFont = c.entry;
		wbstartstruct_t results = MakeLevelResults("MAP01", "MAP02", 0, 0, 0, {{}});
		WI_Start(&results);
		harness.ClearScreen();
		WI_Screen.WI_drawEL();
		EXPECT_EQ(LeftEdge(harness, c.index, 0, 40), c.left);
		EXPECT_GT(harness.CountIndex(c.index, 0, 4, 640, 5), 0);
		// The next level's name below in the big font.
		EXPECT_GT(harness.CountIndex(BigIndex, 0, 45, 640, 46), 0);
	}
}

TEST_F(WiDrawerTest, TheSinglePlayerPageOfAGameWithPictures)
{
	FHudHarness harness(640, 400);
	FScreensFonts fonts;
	FEngineArchiveTexts texts;
	wbstartstruct_t results = MakeLevelResults("MAP01", "MAP02", 10, 5, 2, {{7, 3, 1, TicsFor(125)}},
	    90 * 35, 0, TicsFor(3725));
	FGamePlayers inGame(1);
	WI_Start(&results);
	// Before anything is counted only the titles show.
	WI_Drawer();
	EXPECT_EQ(harness.CountIndex(IntermissionIndex, 0, 0, 640, 400), 0);
	EXPECT_GT(harness.CountIndex(BigIndex, 0, 0, 640, 100), 0);

	Press({0});
	ASSERT_EQ(WI_Screen.mSoloStage, 10);
	harness.ClearScreen();
	WI_Drawer();
	harness.SavePicture("wi_single_player_pictures");

	const int d = IntermissionFont->GetHeight() * 3 / 2; // 18
	const char *rows[] = {"WIOSTK", "WIOSTI", "WISCRT2"};
	for (int i = 0; i < 3; i++)
	{
		SCOPED_TRACE(rows[i]);
		const int top = (50 + i * d) * 2;
		EXPECT_EQ(harness.CountIndex(ScreenPictures[i].Index, 100, top, 180, top + 20), 80 * 20);
		EXPECT_EQ(RightEdge(harness, IntermissionIndex, top, top + 24), 540);
	}
	// 70%, 60%, 50%: the kills row's number starts two cells before the
	// percent sign.
	EXPECT_EQ(LeftEdge(harness, IntermissionIndex, 100, 124), 500);
	// Time, total time and par.
	EXPECT_EQ(harness.CountIndex(104, 16, 336, 76, 356), 60 * 20);
	EXPECT_EQ(RightEdge(harness, IntermissionIndex, 336, 360, 0, 320), 304);
	EXPECT_EQ(LeftEdge(harness, IntermissionIndex, 336, 360, 0, 320), 262);        // 2:05
	EXPECT_EQ(LeftEdge(harness, IntermissionIndex, 372, 396, 0, 320), 234);        // 1:02:05
	EXPECT_EQ(harness.CountIndex(105, 336, 336, 396, 356), 60 * 20);
	EXPECT_EQ(RightEdge(harness, IntermissionIndex, 336, 360, 320, 640), 624); // 1:30

	// With percents off: value, slash, and the total two cells wide.
	wi_percents = false;
	harness.ClearScreen();
	WI_Drawer();
	EXPECT_EQ(LeftEdge(harness, IntermissionIndex, 100, 124), 540 - 12 * 2 - 8 - 12);
	// No par time: neither its picture nor its time.
	results.partime = 0;
	harness.ClearScreen();
	WI_Drawer();
	EXPECT_EQ(harness.CountIndex(105, 0, 0, 640, 400), 0);
	EXPECT_EQ(RightEdge(harness, IntermissionIndex, 336, 360, 320, 640), 0);
}

TEST_F(WiDrawerTest, TheSinglePlayerPageOfOtherGamesShowsTextsStageByStage)
{
	FHudHarness harness(640, 400);
	FScreensFonts fonts;
	FEngineArchiveTexts texts;
	FGamePlayers inGame(1);
	const struct
	{
		int game;
		int right;
	} cases[] = {{GAME_Valtrin, 540}, {GAME_Calvur, 570}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.game);
		gameinfo.gametype = c.game;
		wbstartstruct_t results = MakeLevelResults("MAP01", "MAP02", 10, 5, 2, {{7, 3, 1, TicsFor(125)}});
		WI_Start(&results);
		harness.ClearScreen();
		WI_Drawer();
		// The three headings, from the engine archive, before any number.
		const int killsWidth = BigFont->StringWidth(GStrings("TXT_IMKILLS")) * 2;
		ASSERT_STRNE(GStrings("TXT_IMKILLS"), "TXT_IMKILLS");
		EXPECT_EQ(LeftEdge(harness, BigIndex, 130, 162), 100);
		EXPECT_EQ(RightEdge(harness, BigIndex, 130, 162), 100 + killsWidth);
		EXPECT_GT(harness.CountIndex(BigIndex, 100, 180, 640, 181), 0);
		EXPECT_GT(harness.CountIndex(BigIndex, 100, 230, 640, 231), 0);
		EXPECT_EQ(harness.CountIndex(IntermissionIndex, 0, 0, 640, 400), 0);

		// Each row shows once its sub-stage has come; the time from 8.
		const struct
		{
			int stage;
			int rows;
			bool time;
		} stages[] = {{2, 1, false}, {4, 2, false}, {6, 3, false}, {8, 3, true}};
		for (const auto &s : stages)
		{
			SCOPED_TRACE(s.stage);
			WI_Screen.mSoloStage = s.stage;
			WI_Screen.mShownKills[0] = 7;
			WI_Screen.mShownItems[0] = 3;
			WI_Screen.mShownSecrets[0] = 1;
			WI_Screen.mShownTime = 125;
			WI_Screen.mShownTotalTime = 125;
			harness.ClearScreen();
			WI_Drawer();
			const int bands[] = {130, 180, 230};
			for (int r = 0; r < 3; r++)
				EXPECT_EQ(RightEdge(harness, IntermissionIndex, bands[r], bands[r] + 24), r < s.rows ? c.right : 0);
			EXPECT_EQ(RightEdge(harness, IntermissionIndex, 320, 344), s.time ? 498 : 0);
			EXPECT_EQ(RightEdge(harness, IntermissionIndex, 360, 384), s.time ? 498 : 0);
		}
		harness.SavePicture(c.game == GAME_Calvur ? "wi_single_player_text_calvur" : "wi_single_player_text");
	}
}

TEST_F(WiDrawerTest, ACooperativeTableOfFourPlayers)
{
	FHudHarness harness(640, 400);
	harness.UseDistinctPalette();
	FScreensFonts fonts;
	FEngineArchiveTexts texts;
	FGamePlayers inGame(4, {"Ann", "Bo", "Cyd", "Dee"});
	wbstartstruct_t results = MakeLevelResults("MAP01", "MAP02", 20, 10, 4,
	    {{8, 4, 1, 100}, {6, 2, 2, 100}, {3, 1, 0, 100}, {1, 0, 0, 100}});
	// Player 3 is a bot, ready without a key.
	auto *bot = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
	players[3].Bot = bot;
	WI_Start(&results);
	Press({0}); // completes the table; player 0 is ready
	ASSERT_EQ(WI_Screen.mNetStage, 10);
	harness.ClearScreen();
	WI_Drawer();
	harness.SavePicture("wi_cooperative_table");

	// Columns (in small-font pixels, 6 a character, times 2): widest name
	// "Name" 24; kills at 16 + (24 + 30 + 8) x 2 = 140, items + (30 + 8) x 2 =
	// 216, secrets + (42 + 8) x 2 = 316; the table's left edge (640 - 316) / 2.
	const int left = (640 - 316) >> 1;
	const int killsX = left + 140, itemsX = left + 216, secretX = left + 316;
	const int barRight = secretX + 16;

	// The bars: rows where the column just inside the bar's right end
	// differs from the one just outside.
	std::vector<std::pair<int, int>> bands;
	for (int y = 0; y < 400; y++)
	{
		const bool bar = At(harness, barRight - 1, y) != At(harness, barRight, y);
		if (bar && (bands.empty() || bands.back().second != y))
			bands.push_back({y, y + 1});
		else if (bar)
			bands.back().second = y + 1;
	}
	ASSERT_EQ(bands.size(), 4u);
	for (size_t i = 0; i < bands.size(); i++)
	{
		SCOPED_TRACE(i);
		// Each as high as a line (the ready mark's 8 rows, doubled), one
		// clean pixel apart, reaching from the table's left edge.
		EXPECT_EQ(bands[i].second - bands[i].first, 16);
		if (i > 0)
		{
			EXPECT_EQ(bands[i].first, bands[i - 1].second + 2);
		}
		const int mid = bands[i].first + 8;
		EXPECT_EQ(At(harness, left, mid), At(harness, barRight - 1, mid));
		EXPECT_NE(At(harness, left + 1, mid), At(harness, left - 20, mid));
		// The numbers end at their columns.
		EXPECT_EQ(RightEdge(harness, SmallIndex, bands[i].first, bands[i].second, left, killsX + 10), killsX);
		EXPECT_EQ(RightEdge(harness, SmallIndex, bands[i].first, bands[i].second, killsX + 10, itemsX + 10), itemsX);
		EXPECT_EQ(RightEdge(harness, SmallIndex, bands[i].first, bands[i].second, itemsX + 10, barRight), secretX);
		// The ready mark left of the table for the player who pressed and
		// the bot.
		EXPECT_EQ(harness.CountIndex(106, left - 16, bands[i].first, left, bands[i].second) > 0, i == 0 || i == 3);
	}
	// Below the rows: the missed line and the totals, in the engine
	// archive's words.
	ASSERT_STRNE(GStrings("SCORE_MISSED"), "SCORE_MISSED");
	ASSERT_STRNE(GStrings("SCORE_TOTAL"), "SCORE_TOTAL");
	const int missedTop = bands[3].second + 2 + 6;
	EXPECT_GT(harness.CountIndex(SmallIndex, left + 16, missedTop, left + 30, missedTop + 16), 0);
	EXPECT_GT(harness.CountIndex(SmallIndex, left + 16, missedTop + 16 + 6, left + 30, missedTop + 38), 0);

	// Items and secrets wait for their sub-stages.
	WI_Screen.mNetStage = 4;
	harness.ClearScreen();
	WI_Drawer();
	EXPECT_EQ(RightEdge(harness, SmallIndex, bands[0].first, bands[0].second, itemsX + 10, barRight), 0);
	EXPECT_EQ(RightEdge(harness, SmallIndex, bands[0].first, bands[0].second, killsX + 10, itemsX + 10), itemsX);
	WI_Screen.mNetStage = 2;
	harness.ClearScreen();
	WI_Drawer();
	EXPECT_EQ(RightEdge(harness, SmallIndex, bands[0].first, bands[0].second, killsX + 10, barRight), 0);
	players[3].Bot = nullptr;
	bot->Destroy();
}

TEST_F(WiDrawerTest, ADeathmatchTableSortedByFrags)
{
	FHudHarness harness(640, 400);
	harness.UseDistinctPalette();
	FScreensFonts fonts;
	FEngineArchiveTexts texts;
	deathmatch = 1;
	// Names one, two and three letters long, so that the rows tell whose
	// they are by the name's width.
	FGamePlayers inGame(3, {"A", "BB", "CCC"});
	wbstartstruct_t results = MakeLevelResults("MAP01", "MAP02", 0, 0, 0,
	    {{0, 0, 0, TicsFor(3725), {0, 1, 0}}, {0, 0, 0, 100, {2, 0, 5}}, {0, 0, 0, 100, {0, 3, 1}}});
	// The scoreboard orders by the players' own counts, which the results
	// copy.
	const int fragcounts[] = {1, 7, 2};
	for (int i = 0; i < 3; i++)
		players[i].fragcount = fragcounts[i];
	WI_Start(&results);
	Press({0});
	ASSERT_EQ(WI_Screen.mNetStage, 6);
	harness.ClearScreen();
	WI_Drawer();
	harness.SavePicture("wi_deathmatch_table");

	// Name at (0 + 8) x 2; frags at + (24 + 30 + 8) x 2; deaths at + (36 + 8)
	// x 2; centred on the deaths column.
	const int width = 16 + 124 + 88;
	const int left = (640 - width) >> 1;
	const int nameX = left + 16, fragsX = nameX + 124, deathsX = fragsX + 88;
	const int barRight = deathsX + 16;
	std::vector<std::pair<int, int>> bands;
	for (int y = 0; y < 400; y++)
	{
		const bool bar = At(harness, barRight - 1, y) != At(harness, barRight, y);
		if (bar && (bands.empty() || bands.back().second != y))
			bands.push_back({y, y + 1});
		else if (bar)
			bands.back().second = y + 1;
	}
	ASSERT_EQ(bands.size(), 3u);
	// BB has 7 frags, CCC 2 (3 less a suicide), A 1. A digit is centred
	// in its cell by its unscaled width, so a small-font digit at clean
	// scale 2 reaches 3 pixels past the column.
	const int nameWidths[] = {2 * 12, 3 * 12, 1 * 12};
	for (int i = 0; i < 3; i++)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(RightEdge(harness, SmallIndex, bands[i].first, bands[i].second, nameX, fragsX - 40),
		    nameX + nameWidths[i]);
		EXPECT_EQ(RightEdge(harness, SmallIndex, bands[i].first, bands[i].second, fragsX - 40, fragsX + 10), fragsX + 3);
		EXPECT_EQ(RightEdge(harness, SmallIndex, bands[i].first, bands[i].second, fragsX + 10, barRight), deathsX + 3);
	}
	// Total, then the level time of the local player.
	ASSERT_STRNE(GStrings("SCORE_LVLTIME"), "SCORE_LVLTIME");
	const std::string line = std::string(GStrings("SCORE_LVLTIME")) + ": 01:02:05";
	const int timeTop = bands[2].second + 2 + 16 + 6 + 16 + 2;
	EXPECT_EQ(LeftEdge(harness, SmallIndex, timeTop, timeTop + 16), left);
	EXPECT_EQ(RightEdge(harness, SmallIndex, timeTop, timeTop + 16), left + SmallFont->StringWidth(line.c_str()) * 2);

	// Deaths wait for their sub-stage; their total for the next.
	WI_Screen.mNetStage = 1;
	harness.ClearScreen();
	WI_Drawer();
	EXPECT_EQ(RightEdge(harness, SmallIndex, bands[0].first, bands[0].second, fragsX + 10, barRight), 0);
	for (int i = 0; i < 3; i++)
		players[i].fragcount = 0;
}

TEST_F(WiDrawerTest, TheNextLocationOverTheEpisodeMap)
{
	FHudHarness harness(640, 400);
	FScreensFonts fonts;
	TempDir dir;
	WadBuilder wad;
	wad.Lump("IN_EPI1", TextBytes("Background WDRMAP\nSplat WDRSPLAT\nPointer WDRPOINT\n"
	                              "Spots { E1M1 40 40 E1M2 120 60 }\n"
	                              "Animation 250 150 1 { WDRFR0 WDRFR1 }\n"));
	FEngineArchiveTexts texts({WriteArchive(dir, "episode.wad", wad.Build())});
	gameinfo.flags = 0;
	Level("E1M1", LEVEL_VISITED);
	Level("E1M2").LevelName = "Second";
	FGamePlayers inGame(1);
	wbstartstruct_t results = MakeLevelResults("E1M1", "E1M2", 0, 0, 0, {{}});
	WI_Start(&results);
	Press({0}); // all shown
	Press({0}); // past the statistics
	ASSERT_EQ(WI_Screen.mStage, 1);

	struct Case
	{
		int stage;
		bool pointerOn;
		bool pointerShown;
	};
	const Case cases[] = {{1, false, false}, {1, true, true}, {-1, false, true}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.stage) + (c.pointerOn ? " on" : " off"));
		WI_Screen.mStage = c.stage;
		WI_Screen.mPointerOn = c.pointerOn;
		harness.ClearScreen();
		WI_Drawer();
		// The map fills the screen (its own placement is the background's
		// to test); the splat on the visited level; the pointer in its
		// phase (stage -1 turns it on); an animation frame.
		EXPECT_GT(harness.CountIndex(107, 0, 300, 640, 400), 0);
		EXPECT_GT(harness.CountIndex(108, 0, 0, 640, 400), 0);
		EXPECT_EQ(harness.CountIndex(109, 0, 0, 640, 400) > 0, c.pointerShown);
		EXPECT_GT(harness.CountIndex(110, 0, 0, 640, 400) + harness.CountIndex(111, 0, 0, 640, 400), 0);
		// The entering title, and the next level's name below it.
		EXPECT_GT(harness.CountIndex(BigIndex, 0, 4, 640, 5), 0);
		EXPECT_GT(harness.CountIndex(BigIndex, 0, 4 + 32 + 8, 640, 4 + 32 + 9), 0);
	}
	harness.SavePicture("wi_next_location");

	// Leaving draws nothing.
	WI_Screen.mStage = 2;
	harness.ClearScreen();
	WI_Drawer();
	EXPECT_TRUE(harness.DrawnBox().Empty);
}

} // namespace
