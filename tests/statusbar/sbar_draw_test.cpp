// What the base bar draws around the view: the log box, the power-up icons,
// the border beside a narrow bar and the automap's texts. Every expected
// place is worked out from the harness font (glyphs 6 x 8) and the placement
// rules, never copied from a run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "screens/am_map.h"
#include "statusbar/sbar.h"
#include "support/fixed_class.h"
#include "support/hud_harness.h"
#include "support/item_virtuals.h"
#include "support/state_table_driver.h"
#include "swrenderer/scene/r_utility.h"
#include "video/gi.h"
#include "video/v_scale.h"

EXTERN_CVAR(Int, con_scaletext)
EXTERN_CVAR(Int, uiscale)

namespace
{

constexpr int DrawGW = FHudTestFont::GlyphWidth;
constexpr int GH = 8;

struct DrawnRect
{
	int a, b, c, d;
	bool operator==(const DrawnRect &other) const = default;
};

std::ostream &operator<<(std::ostream &out, const DrawnRect &r)
{
	return out << "(" << r.a << ", " << r.b << ", " << r.c << ", " << r.d << ")";
}

std::vector<DrawnRect> DrawnRects(EDrawCallKind kind)
{
	std::vector<DrawnRect> rects;
	for (const FDrawCall &call : DrawCallsOfKind(kind))
		rects.push_back({call.Rect[0], call.Rect[1], call.Rect[2], call.Rect[3]});
	return rects;
}

// The console text scale set through its variables: 0 and 1 as such (1 is
// what an unknown setting gives), 2 and 4 through their settings.
class SBarDrawTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedConScale = con_scaletext;
		SavedUiScale = uiscale;
		SavedViewActive = viewactive;
		SavedAutomap = automapactive;
		SavedGameType = gameinfo.gametype;
		SetTextScale(1);
	}
	void TearDown() override
	{
		con_scaletext = SavedConScale;
		uiscale = SavedUiScale;
		viewactive = SavedViewActive;
		automapactive = SavedAutomap;
		gameinfo.gametype = SavedGameType;
		players[consoleplayer].LogText = "";
	}
	static void SetTextScale(int scale)
	{
		switch (scale)
		{
		case 0:
			uiscale = 0;
			con_scaletext = 1;
			break;
		case 2:
			con_scaletext = 2;
			break;
		case 4:
			con_scaletext = 3;
			break;
		default:
			con_scaletext = 0;
			break;
		}
		ASSERT_EQ(active_con_scaletext(), scale);
	}

	int SavedConScale = 0, SavedUiScale = 0;
	bool SavedViewActive = false, SavedAutomap = false;
	int SavedGameType = 0;
};

TEST_F(SBarDrawTest, TheLogBoxAndItsLines)
{
	// 61 glyphs break into two lines under the narrow widths.
	const std::string longText = std::string(30, 'a') + " " + std::string(30, 'b');
	struct Case
	{
		int width, height, scale;
		const char *text;
		int vw, vh;
		std::vector<std::pair<int, int>> lines; // virtual positions
		DrawnRect dim;                               // screen pixels
	};
	// A 640-wide virtual screen: lines of 560, the box 600 wide from
	// 640/2 - 300 and centred at three tenths of the height. Narrower:
	// lines of vw * 9/10 - 40, the box from vw/20 at vh/8.
	const int one = 20 + (GH + 1);
	const int two = 20 + 2 * (GH + 1);
	const Case cases[] = {
	    {640, 480, 1, "log line", 640, 480, {{40, 480 * 3 / 10 - one / 2 + 10}},
	        {20, 480 * 3 / 10 - one / 2, 600, one}},
	    {320, 200, 1, longText.c_str(), 320, 200, {{16 + 20, 25 + 10}, {16 + 20, 25 + 10 + GH + 1}},
	        {320 / 20, 200 / 8, 320 - 2 * 16, two}},
	    // Clean scaling at factor 2: the same box, twice as large.
	    {640, 400, 0, longText.c_str(), 320, 200, {{36, 35}, {36, 44}}, {32, 50, 576, 2 * two}},
	    {1280, 960, 2, "log line", 640, 480, {{40, 140}}, {40, 260, 1200, 2 * one}},
	};
	for (const Case &c : cases)
	{
		FHudHarness hud(c.width, c.height);
		SetTextScale(c.scale);
		DBaseStatusBar *bar = hud.MakeBar();
		bar->AttachToPlayer(&players[consoleplayer]);
		players[consoleplayer].LogText = c.text;
		hud.ClearScreen();
		bar->DrawLog();
		const std::vector<FDrawCall> dims = DrawCallsOfKind(DRAWCALL_Dim);
		ASSERT_EQ(dims.size(), 1u) << c.width;
		EXPECT_EQ((DrawnRect{dims[0].Rect[0], dims[0].Rect[1], dims[0].Rect[2], dims[0].Rect[3]}), c.dim) << c.width;
		EXPECT_EQ(dims[0].DimColor.r | dims[0].DimColor.g | dims[0].DimColor.b, 0);
		EXPECT_FLOAT_EQ(dims[0].DimAmount, 0.5f);
		const std::vector<FDrawCall> texts = DrawCallsOfKind(DRAWCALL_Text);
		ASSERT_EQ(texts.size(), c.lines.size()) << c.width;
		for (size_t i = 0; i < texts.size(); i++)
		{
			EXPECT_EQ(texts[i].X, c.lines[i].first) << c.width << " line " << i;
			EXPECT_EQ(texts[i].Y, c.lines[i].second) << c.width << " line " << i;
			EXPECT_EQ(texts[i].Color, 11);
			EXPECT_EQ(texts[i].TagValue(DTA_VirtualWidth), c.vw) << c.width;
			EXPECT_EQ(texts[i].TagValue(DTA_VirtualHeight), c.vh) << c.width;
		}
		hud.SavePicture("log" + std::to_string(c.width));
	}
}

TEST_F(SBarDrawTest, TheLogIsDrawnOnlyWhenShownAndNotEmpty)
{
	FHudHarness hud(320, 200);
	DBaseStatusBar *bar = hud.MakeBar();
	bar->AttachToPlayer(&players[consoleplayer]);
	const auto logDrawn = [&] {
		hud.ClearScreen();
		bar->DrawTopStuff(HUD_StatusBar);
		return !DrawCallsOfKind(DRAWCALL_Dim).empty();
	};
	players[consoleplayer].LogText = "text";
	EXPECT_FALSE(logDrawn()) << "closed";
	const int savedState = gamestate;
	gamestate = InLevel;
	C_DoCommand("showpop 1");
	gamestate = savedState;
	EXPECT_TRUE(bar->LogShown);
	EXPECT_TRUE(logDrawn());
	players[consoleplayer].LogText = "";
	EXPECT_FALSE(logDrawn()) << "empty";
	bar->LogShown = false;
}

// The border beside a bar narrower than the screen: without a border flat
// it is cleared to colour 0, so each piece is a recorded Clear.
TEST_F(SBarDrawTest, TheBorderBesideTheBar)
{
	struct Case
	{
		const char *name;
		int width, height;
		bool scale, full;
		std::vector<DrawnRect> border;
	};
	// 16:9 and scaled: the bar sits between columns x and x2 of the
	// screen's 4:3 middle.
	const int m = AspectMultiplier(ActiveRatio(1920, 1080));
	const int x = (48 - m) * 1920 / 96;
	const int x2 = 1920 - ((48 - m) * 1920 + 95) / 96;
	const Case cases[] = {
	    // Unscaled: the bar from ST_X = 160 to 480, its top at ST_Y = 448.
	    {"unscaled", 640, 480, false, false,
	        {{161, 448, 640, 449}, {161, 479, 640, 480}, {0, 448, 161, 480}, {479, 448, 640, 480}}},
	    // Scaled at 4:3 the bar spans the screen: its top and bottom rows only.
	    {"scaled 4:3", 640, 480, true, false, {{1, 403, 640, 404}, {1, 479, 640, 480}}},
	    {"scaled 16:9", 1920, 1080, true, false,
	        {{x + 1, 907, 1920, 908}, {x + 1, 1079, 1920, 1080}, {0, 907, x + 1, 1080}, {x2 - 1, 907, 1920, 1080}}},
	    // The full border covers the width beside the bar.
	    {"full", 640, 480, false, true, {{0, 448, 641, 480}, {639, 448, 640, 480}}},
	};
	const bool savedScale = st_scale;
	for (const Case &c : cases)
	{
		FHudHarness hud(c.width, c.height);
		st_scale = c.scale;
		DBaseStatusBar *bar = hud.MakeBar(32);
		bar->FullBorder = c.full;
		hud.ClearScreen();
		bar->RefreshBackground();
		EXPECT_EQ(DrawnRects(DRAWCALL_Clear), c.border) << c.name;
		EXPECT_TRUE(DrawCallsOfKind(DRAWCALL_FlatFill).empty()) << c.name << ": the game has no bottom edge";

		if (std::string(c.name) == "unscaled")
		{
			// The pixels: colour 0 exactly over the union of the pieces.
			int expected = 0;
			for (int py = 0; py < c.height; py++)
				for (int px = 0; px < c.width; px++)
				{
					bool inside = false;
					for (const DrawnRect &r : c.border)
						inside |= px >= r.a && px < r.c && py >= r.b && py < r.d;
					expected += inside;
				}
			EXPECT_EQ(hud.CountIndex(0, 0, 0, c.width, c.height), expected);
			EXPECT_EQ(hud.CountIndex(0, 0, 0, c.width, 448), 0) << "nothing above the bar";
			hud.SavePicture("border");
		}
	}
	st_scale = savedScale;
}

// The automap's texts, with the view inactive: the times at the top right,
// the title above the bar and the counts at the top left.
TEST_F(SBarDrawTest, TheAutomapTexts)
{
	const FString savedMap = level.MapName, savedName = level.LevelName;
	const int savedFlags = level.clusterflags;
	const int savedMaptime = level.maptime, savedTotal = level.totaltime;
	level.MapName = "MAP07";
	level.LevelName = "The Yard";
	level.clusterflags = 0;
	level.maptime = 3600;
	// 3600 s are 128571.4 tics of 0.028 s.
	level.totaltime = 128572;
	level.killed_monsters = 3;
	level.total_monsters = 9;
	level.found_secrets = 1;
	level.total_secrets = 2;
	level.found_items = 4;
	level.total_items = 5;
	am_showmaplabel = 2;
	viewactive = false;
	automapactive = true;

	struct Case
	{
		const char *name;
		int width, height, gametype;
		bool time, total, stats, deathmatch;
		int color;
		std::vector<std::string> texts;
	};
	// 3600 tics are 100 s at 0.028 s a tic.
	const std::string title = "MAP07: \034CThe Yard";
	const Case cases[] = {
	    {"everything", 640, 400, GAME_Yelk, true, true, true, false, 11,
	        {"00:01:40", "01:00:00", title, "AM_MONSTERS\034C 3/9", "AM_SECRETS\034C 1/2", "AM_ITEMS\034C 4/5"}},
	    {"total alone", 640, 400, GAME_Orsek, false, true, false, false, 10, {"01:00:00", title}},
	    {"deathmatch", 320, 200, GAME_Quon, false, false, true, true, 11, {title}},
	};
	for (const Case &c : cases)
	{
		FHudHarness hud(c.width, c.height);
		gameinfo.gametype = c.gametype;
		am_showtime = c.time;
		am_showtotaltime = c.total;
		am_showmonsters = c.stats;
		am_showsecrets = c.stats;
		am_showitems = c.stats;
		deathmatch = c.deathmatch ? 1 : 0;
		DBaseStatusBar *bar = hud.MakeBar();
		hud.ClearScreen();
		bar->Draw(HUD_StatusBar);
		const std::vector<FDrawCall> texts = DrawCallsOfKind(DRAWCALL_Text);
		ASSERT_EQ(texts.size(), c.texts.size()) << c.name;
		for (size_t i = 0; i < texts.size(); i++)
			EXPECT_STREQ(texts[i].Text.GetChars(), c.texts[i].c_str()) << c.name;

		const int lineHeight = GH * CleanYfac;
		size_t i = 0;
		if (c.time)
		{
			EXPECT_EQ(texts[i].X, c.width - 80 * CleanXfac) << c.name;
			EXPECT_EQ(texts[i].Y, 8) << c.name;
			EXPECT_EQ(texts[i].Color, 2);
			i++;
		}
		if (c.total)
		{
			EXPECT_EQ(texts[i].X, c.width - 80 * CleanXfac) << c.name;
			EXPECT_EQ(texts[i].Y, c.time ? 8 + 8 * CleanYfac : 8) << c.name;
			i++;
		}
		// The title, centred; the escape takes no room. The Orsek game's
		// unscaled title is lowered by 12 below 640 columns, else 28.
		const int titleWidth = int(title.size() - 2) * DrawGW;
		EXPECT_EQ(texts[i].X, (c.width - titleWidth * CleanXfac) / 2) << c.name;
		const int lowered = c.gametype == GAME_Orsek ? (c.width < 640 ? 12 : 28) : 0;
		EXPECT_EQ(texts[i].Y, c.height - lineHeight + lowered) << c.name;
		EXPECT_EQ(texts[i].Color, c.color) << c.name;
		EXPECT_TRUE(texts[i].TagValue(DTA_CleanNoMove) != 0) << c.name;
		i++;
		for (int line = 0; i < texts.size(); i++, line++)
		{
			EXPECT_EQ(texts[i].X, 8) << c.name;
			EXPECT_EQ(texts[i].Y, 8 + line * lineHeight) << c.name;
			EXPECT_EQ(texts[i].Color, c.color) << c.name;
		}
		hud.SavePicture(std::string("automap_") + (c.stats ? "stats" : "plain") + std::to_string(c.width));
	}

	for (FBoolCVar *var : {&am_showtime, &am_showtotaltime, &am_showmonsters, &am_showsecrets, &am_showitems})
		*var = false;
	deathmatch = 0;
	level.MapName = savedMap;
	level.LevelName = savedName;
	level.clusterflags = savedFlags;
	level.maptime = savedMaptime;
	level.totaltime = savedTotal;
	level.killed_monsters = level.total_monsters = level.found_secrets = level.total_secrets = 0;
	level.found_items = level.total_items = 0;
}

// "DrawPowerup" stands in for the script virtual of the items: it notes
// where it was asked to draw and answers as its class says.
struct PowerupCall
{
	int X, Y;
	bool operator==(const PowerupCall &other) const = default;
};
std::vector<PowerupCall> PowerupCalls;

int DrawnPowerup(VMValue *params, TArray<VMValue> &, int, VMReturn *ret, int numret)
{
	PowerupCalls.push_back({params[1].i, params[2].i});
	if (numret > 0)
		ret->SetInt(1);
	return numret > 0 ? 1 : 0;
}

int HiddenPowerup(VMValue *params, TArray<VMValue> &, int, VMReturn *ret, int numret)
{
	PowerupCalls.push_back({params[1].i, params[2].i});
	if (numret > 0)
		ret->SetInt(0);
	return numret > 0 ? 1 : 0;
}

TEST_F(SBarDrawTest, PowerupIconsRunRightToLeftAndWrap)
{
	EnsureActorClasses();
	PClass *inventory = RUNTIME_CLASS(AInventory);
	ItemVirtualSlot("DrawPowerup");
	PClassActor *drawn = FixedClass("SBarTestDrawnPowerup", inventory);
	SetItemVirtual(drawn, "DrawPowerup", DrawnPowerup);
	PClassActor *hidden = FixedClass("SBarTestHiddenPowerup", inventory);
	SetItemVirtual(hidden, "DrawPowerup", HiddenPowerup);
	PClassActor *plain = FixedClass("SBarTestPlainItem", inventory);

	FHudHarness hud(320, 200);
	DBaseStatusBar *bar = hud.MakeBar();
	player_t &player = players[consoleplayer];
	auto *pawn = new APlayerPawn;
	player.mo = pawn;
	bar->AttachToPlayer(&player);
	// Drawn, hidden, plain, then five drawn: the sixth drawn icon passes
	// -160 and starts a new row 64 lower.
	std::vector<PClassActor *> chain = {drawn, hidden, plain, drawn, drawn, drawn, drawn, drawn};
	std::vector<AInventory *> items;
	for (PClassActor *cls : chain)
		items.push_back(static_cast<AInventory *>(cls->CreateNew()));
	for (size_t i = 0; i < items.size(); i++)
	{
		items[i]->Owner = pawn;
		items[i]->Inv = i + 1 < items.size() ? items[i + 1] : nullptr;
	}
	pawn->Inv = items[0];

	PowerupCalls.clear();
	bar->DrawPowerups();
	const std::vector<PowerupCall> expected = {
	    {-20, 17}, {-52, 17}, {-52, 17}, {-84, 17}, {-116, 17}, {-148, 17}, {-20, 17 + 64}};
	EXPECT_EQ(PowerupCalls, expected);

	// No icons without a body to carry them.
	player.mo = nullptr;
	PowerupCalls.clear();
	bar->DrawPowerups();
	EXPECT_TRUE(PowerupCalls.empty());

	pawn->Inv = nullptr;
	for (AInventory *item : items)
	{
		item->Inv = nullptr;
		item->Destroy();
	}
	pawn->Destroy();
}

} // namespace
