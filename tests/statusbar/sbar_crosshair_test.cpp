// The crosshair: which graphic, how big, what colour and where; and the
// view blend the bar builds every frame.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "console/c_console.h"
#include "console/g_state.h"
#include "core/colormatcher.h"
#include "gameflow/g_players.h"
#include "menu/menu.h"
#include "objects/dobjtype.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "statusbar/sbar.h"
#include "support/hud_harness.h"
#include "support/state_table_driver.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_palette.h"

namespace
{

// Crosshair graphics of distinct sizes, made once for the program: the
// texture manager keeps what it is given.
struct CrosshairSet
{
	FTestTexture *Small1, *Small2, *Big3;
};

CrosshairSet &Crosshairs()
{
	static CrosshairSet set = [] {
		// Texture 0 means none: the manager gets its placeholder first.
		TexMan.AddTexture(new FTestTexture("-", TEXUSE_Null));
		auto make = [](const char *name, int size) {
			auto *tex = new FTestTexture(name, TEXUSE_MiscPatch, size, size, std::vector<uint8_t>(size * size, 255));
			TexMan.AddTexture(tex);
			return tex;
		};
		return CrosshairSet{make("XHAIRS1", 4), make("XHAIRS2", 5), make("XHAIRB3", 6)};
	}();
	return set;
}

class CrosshairTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The weapon is made through its class.
		EnsureActorClasses();
		Crosshairs();
		SavedCamera = camera;
		Viewer = new AActor;
		Viewer->health = 100;
		camera = Viewer;
		players[consoleplayer].camera = Viewer;
		players[consoleplayer].cheats = 0;
		SavedGamestate = gamestate;
		gamestate = InLevel;
	}
	void TearDown() override
	{
		crosshair = 0;
		crosshairforce = false;
		crosshairhealth = true;
		crosshairscale = 1.f;
		crosshairgrow = false;
		ST_LoadCrosshair(true);
		camera = SavedCamera;
		players[consoleplayer].camera = nullptr;
		players[consoleplayer].health = 0;
		Viewer->Destroy();
		gamestate = SavedGamestate;
	}

	AActor *SavedCamera = nullptr;
	AActor *Viewer = nullptr;
	int SavedGamestate = 0;
};

TEST_F(CrosshairTest, TheGraphicByNumberAndScreenWidth)
{
	struct Case
	{
		int width;
		int number;
		FTexture *expected;
		int loaded;
	};
	const CrosshairSet &set = Crosshairs();
	const Case cases[] = {
	    {639, 2, set.Small2, 2},
	    {640, -3, set.Big3, 3},      // the sign is ignored
	    {640, 2, set.Small1, 2},     // no "XHAIRB2", no "XHAIRB1": the small first one
	    {320, 7, set.Small1, 7},     // no "XHAIRS7": the small first one
	    {320, INT_MIN, set.Small1, INT_MIN},
	    {320, 0, nullptr, 0},
	};
	for (const Case &c : cases)
	{
		FHudHarness hud(c.width, 480);
		crosshair = c.number;
		ST_LoadCrosshair(true);
		EXPECT_EQ(CrosshairImage, c.expected) << c.width << " " << c.number;
		EXPECT_EQ(LoadedCrosshairNum, c.loaded) << c.width << " " << c.number;
	}

	// The same number reuses the graphic; a forced load lets it go first.
	FHudHarness hud(320, 200);
	crosshair = 2;
	ST_LoadCrosshair(true);
	const int unloads = set.Small2->Unloads;
	ST_LoadCrosshair(false);
	EXPECT_EQ(set.Small2->Unloads, unloads);
	ST_LoadCrosshair(true);
	EXPECT_EQ(set.Small2->Unloads, unloads + 1);
	ST_Clear();
	EXPECT_EQ(CrosshairImage, nullptr);
	EXPECT_EQ(LoadedCrosshairNum, 0);
}

TEST_F(CrosshairTest, DrawnAtTheViewsCentreInItsColour)
{
	FHudHarness hud(640, 400);
	hud.UseDistinctPalette();
	DBaseStatusBar *bar = hud.MakeBar();
	bar->AttachToPlayer(&players[consoleplayer]);
	viewwindowx = 0;
	viewwindowy = 0;
	viewwidth = 640;
	viewheight = 400;
	crosshair = 1;
	crosshairhealth = false;
	crosshaircolor = 0xFF0000;
	bar->DrawCrosshair();
	hud.SavePicture("red");

	// "XHAIRB1" is missing: the small 4 x 4 one, at twice its size on 400
	// rows, its corner at the centre (the graphic has no offsets).
	const int size = 4 * 400 / 200;
	const uint8_t red = uint8_t(ColorMatcher.Pick(255, 0, 0));
	EXPECT_EQ(hud.DrawnBox(), (FHudHarness::Box{320, 200, 320 + size, 200 + size, false}));
	EXPECT_EQ(hud.CountIndex(red, 0, 0, 640, 400), size * size);

	// Its own size with a scale of 0; larger with the pulse when growing.
	struct Case
	{
		float scale;
		bool grow;
		int size;
	};
	const Case cases[] = {{0.f, false, 4}, {1.f, true, TruncToInt32(2. * (37. / 18) * 4)}, {0.5f, false, 4}};
	bar->FlashCrosshair();
	for (const Case &c : cases)
	{
		hud.ClearScreen();
		crosshairscale = c.scale;
		crosshairgrow = c.grow;
		bar->DrawCrosshair();
		const std::vector<FDrawCall> drawn = DrawCallsOfKind(DRAWCALL_Texture);
		ASSERT_EQ(drawn.size(), 1u) << c.scale;
		EXPECT_EQ(drawn[0].TagValue(DTA_DestWidth), c.size) << c.scale << " " << c.grow;
		EXPECT_EQ(drawn[0].TagValue(DTA_DestHeight), c.size) << c.scale << " " << c.grow;
	}

	// Not on the title level, not for a dead view, not in chase mode.
	crosshairscale = 1.f;
	crosshairgrow = false;
	const auto nothingDrawn = [&] {
		hud.ClearScreen();
		bar->DrawCrosshair();
		return hud.DrawnBox().Empty;
	};
	gamestate = TitleLevel;
	EXPECT_TRUE(nothingDrawn());
	gamestate = InLevel;
	Viewer->health = 0;
	EXPECT_TRUE(nothingDrawn());
	Viewer->health = 1;
	players[consoleplayer].cheats = CHEAT_CHASECAM;
	EXPECT_TRUE(nothingDrawn());
	players[consoleplayer].cheats = 0;
	EXPECT_FALSE(nothingDrawn());
}

// Coloured by health: a player without a pawn has no class default, which
// counts as 100, so the percentages are the health itself.
TEST_F(CrosshairTest, ColouredByHealth)
{
	FHudHarness hud(320, 200);
	hud.UseDistinctPalette();
	DBaseStatusBar *bar = hud.MakeBar();
	player_t &player = players[consoleplayer];
	bar->AttachToPlayer(&player);
	crosshair = 1;
	crosshairhealth = true;
	struct Case
	{
		int health;
		uint32_t color;
	};
	const Case cases[] = {
	    {100, 0x00FF00}, {85, 0x00FF00}, {84, 0x08FF00}, {70, 0x7FFF00},
	    {55, 0xFFFF00},  {40, 0xFF7F00}, {25, 0xFF0000}, {10, 0xFF0000},
	};
	for (const Case &c : cases)
	{
		player.health = c.health;
		hud.ClearScreen();
		bar->DrawCrosshair();
		const std::vector<FDrawCall> drawn = DrawCallsOfKind(DRAWCALL_Texture);
		ASSERT_EQ(drawn.size(), 1u) << c.health;
		const uint32_t fill = uint32_t(drawn[0].TagValue(DTA_FillColor));
		EXPECT_EQ(fill & 0xFFFFFF, c.color) << c.health;
		EXPECT_EQ(fill >> 24, uint32_t(ColorMatcher.Pick(c.color >> 16, (c.color >> 8) & 0xFF, c.color & 0xFF)))
		    << c.health;
	}
}

TEST_F(CrosshairTest, TheWeaponsOwnCrosshairUnlessForced)
{
	FHudHarness hud(320, 200);
	auto *weapon = static_cast<AWeapon *>(RUNTIME_CLASS(AWeapon)->CreateNew());
	weapon->Crosshair = 2;
	Viewer->player = &players[consoleplayer];
	players[consoleplayer].ReadyWeapon = weapon;
	crosshair = 1;
	ST_LoadCrosshair(true);
	EXPECT_EQ(LoadedCrosshairNum, 2);
	crosshairforce = true;
	ST_LoadCrosshair(true);
	EXPECT_EQ(LoadedCrosshairNum, 1);
	players[consoleplayer].ReadyWeapon = nullptr;
	Viewer->player = nullptr;
	weapon->Destroy();
}

// The blend sent to the palette: the sector's, scaled under water, and the
// camera's own unless a menu or the console is open.
TEST(StatusBarBlend, TheViewBlend)
{
	FHudHarness hud(320, 200);
	DBaseStatusBar *bar = hud.MakeBar();
	player_t &player = players[consoleplayer];
	bar->AttachToPlayer(&player);
	auto *viewer = new AActor;
	viewer->player = &player;
	struct Case
	{
		const char *name;
		float baseAlpha, scalar;
		bool camera, menu;
		int r, g, b, a;
	};
	const Case cases[] = {
	    {"sector", 0.5f, 1.f, false, false, 255, 0, 0, 128},
	    {"sector under water", 0.5f, 0.5f, false, false, 255, 0, 0, 64},
	    {"scalar 0", 0.5f, 0.f, false, false, 0, 0, 0, 0},
	    {"camera", 0.f, 1.f, true, false, 0, 255, 0, 64},
	    {"camera under a menu", 0.f, 1.f, true, true, 0, 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		BaseBlendR = 255;
		BaseBlendG = BaseBlendB = 0;
		BaseBlendA = c.baseAlpha;
		underwater_fade_scalar = c.scalar;
		player.camera = c.camera ? viewer : nullptr;
		player.BlendR = 0;
		player.BlendG = 1;
		player.BlendB = 0;
		player.BlendA = 0.25f;
		menuactive = c.menu ? 1 : 0;
		V_ForceBlend(9, 9, 9, 9);
		float blend[4] = {0, 0, 0, 0};
		bar->BlendView(blend);
		EXPECT_EQ(BlendR, c.r) << c.name;
		EXPECT_EQ(BlendG, c.g) << c.name;
		EXPECT_EQ(BlendB, c.b) << c.name;
		EXPECT_EQ(BlendA, c.a) << c.name;
	}
	BaseBlendA = 0;
	underwater_fade_scalar = 1.f;
	menuactive = 0;
	player.camera = nullptr;
	player.BlendR = player.BlendG = player.BlendB = player.BlendA = 0;
	V_ForceBlend(0, 0, 0, 0);
	viewer->Destroy();
}

} // namespace
