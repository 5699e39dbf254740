// The automap's actors: shapes at their transforms, the player's arrow, the
// things' colours by kind under the cheat, their boxes, and the user's mark
// digits, read back as pixels of a test frame buffer over a generated grid
// level.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/playsim_testing.h"
#include "screens/am_map.h"
#include "support/automap_harness.h"
#include "support/net_command_runner.h"
#include "gameflow/d_dmflags.h"
#include "support/texture_builder.h"
#include "textures/textures.h"

namespace
{

using TC = AutomapColorSet;

constexpr int ThingEntryIndex(int entry)
{
	return 100 + entry;
}

class AutomapThingsTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		Harness = std::make_unique<FAutomapHarness>(320, 200, 32);
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 2;
		Load(desc);
		for (int i = 0; i < TC::AM_NUM_COLORS; i++)
			current_colorset[i] = {ThingEntryIndex(i), 0xff000000u | uint32_t(i + 1)};
		// Scale 1, the window's centre (160, 84) on the map point (-172,
		// -136), the middle of the lower left room's right wall.
		win_x = win_y = 0;
		win_w = 320;
		win_h = 168;
		scale_mtof = scale_ftom = 1;
		view_x = -172 - 160;
		view_y = -136 - 84;
		view_w = 320;
		view_h = 168;
		view_x2 = view_x + view_w;
		view_y2 = view_y + view_h;
		map_portal_group = 0;
		SavedArrow = MapArrow;
		SavedCheatArrow = CheatMapArrow;
		MapArrow.Clear();
		MapArrow.Push({{0, 0}, {32, 0}});
		CheatMapArrow.Clear();
	}
	void TearDown() override
	{
		MapArrow = SavedArrow;
		CheatMapArrow = SavedCheatArrow;
		for (FBaseCVar *var : std::initializer_list<FBaseCVar *>{&am_cheat, &am_rotate, &am_showthingsprites})
			var->ResetToDefault();
		players[consoleplayer].camera = nullptr;
		for (int i = 0; i < 10; i++)
		{
			markpoints[i].x = -1;
			mark_digits[i] = FTextureID(-1);
		}
		Harness.reset();
		GridLevelTest::TearDown();
	}

	void ClearScreen()
	{
		Harness->Screen->Lock();
		memset(Harness->Screen->GetBuffer(), 0, size_t(Harness->Screen->GetPitch()) * 200);
		Harness->Screen->Unlock();
	}

	template <class F> void Draw(F pass)
	{
		ClearScreen();
		Harness->Screen->Lock();
		pass();
		Harness->Screen->Unlock();
	}

	APlayerPawn *PlacePawn(double x, double y)
	{
		auto *pawn = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
		pawn->radius = 16;
		pawn->Height = 56;
		pawn->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		pawn->SetOrigin(x, y, 0, false);
		Made.push_back(pawn);
		return pawn;
	}

	std::unique_ptr<FAutomapHarness> Harness;
	TArray<mline_t> SavedArrow, SavedCheatArrow;
};

TEST_F(AutomapThingsTest, AShapeIsScaledThenTurnedThenMoved)
{
	const mline_t line[] = {{{0, 0}, {1, 0}}};
	struct Case
	{
		double scale, angle;
		int endx, endy; // the pixel of the moved far end
	};
	const Case cases[] = {
	    {20, 0, 180, 84},
	    {20, 90, 160, 64},
	    {0, 0, 161, 84}, // scale 0: the shape is in map units already
	    {10, 180, 150, 84},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "scale " << c.scale << " angle " << c.angle);
		Draw([&] { AM_drawLineCharacter(line, 1, c.scale, DAngle(c.angle), {77, 0xff000000u}, -172, -136); });
		EXPECT_EQ(Harness->Pixel(160, 84), 77);
		EXPECT_EQ(Harness->Pixel(c.endx, c.endy), 77);
	}
}

TEST_F(AutomapThingsTest, TheSinglePlayersArrow)
{
	AActor *camera = Place(-172, -136);
	players[consoleplayer].camera = camera;
	players[consoleplayer].viewheight = 41;
	struct Case
	{
		double yaw;
		int rotate;
		int cheat, sprites;
		bool cheatArrow;
		int x, y; // a pixel of the arrow away from its base, or -1 for none drawn
	};
	const Case cases[] = {
	    {0, 0, 0, 0, false, 180, 84},
	    {90, 0, 0, 0, false, 160, 64},
	    // Turned with the map: always pointing up.
	    {0, 1, 0, 0, false, 160, 64},
	    // The cheat's own arrow (down) when the cheat is on.
	    {90, 0, 1, 0, true, 160, 104},
	    {90, 0, 0, 0, true, 160, 64},
	    // The things pass draws the players as sprites then.
	    {90, 0, 2, 1, false, -1, -1},
	    {90, 0, 4, 1, false, 160, 64},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " cheat " << c.cheat << " sprites " << c.sprites);
		camera->angle = DAngle(c.yaw);
		am_rotate = c.rotate;
		am_cheat = c.cheat;
		am_showthingsprites = c.sprites;
		CheatMapArrow.Clear();
		if (c.cheatArrow)
			CheatMapArrow.Push({{0, 0}, {-32, 0}});
		Draw([] { AM_drawPlayers(); });
		const int your = ThingEntryIndex(TC::YourColor);
		if (c.x < 0)
		{
			EXPECT_NE(Harness->Pixel(160, 84), your);
		}
		else
		{
			EXPECT_EQ(Harness->Pixel(160, 84), your);
			EXPECT_EQ(Harness->Pixel(c.x, c.y), your);
		}
	}
}

TEST_F(AutomapThingsTest, ThingColoursByKind)
{
	constexpr int None = -1;
	struct Case
	{
		const char *name;
		uint32_t flags, flags3, flags6;
		int cheat;
		int entry; // the triangle's colour, or None
	};
	const Case cases[] = {
	    {"monster", MF_COUNTKILL, MF3_ISMONSTER, 0, 2, TC::ThingColor_Monster},
	    {"friend", MF_COUNTKILL | MF_FRIENDLY, MF3_ISMONSTER, 0, 2, TC::ThingColor_Friend},
	    {"uncounted monster", 0, MF3_ISMONSTER, 0, 2, TC::ThingColor_NocountMonster},
	    {"corpse", MF_CORPSE | MF_COUNTKILL, MF3_ISMONSTER, 0, 2, TC::ThingColor},
	    {"dead monster holding an item", MF_CORPSE | MF_SPECIAL, MF3_ISMONSTER, 0, 2, TC::ThingColor_Item},
	    {"counted item", MF_SPECIAL | MF_COUNTITEM, 0, 0, 2, TC::ThingColor_CountItem},
	    {"item", MF_SPECIAL, 0, 0, 2, TC::ThingColor_Item},
	    {"decoration", 0, 0, 0, 2, TC::ThingColor},
	    {"not on the map, cheat 0", 0, 0, MF6_NOTONAUTOMAP, 0, None},
	    {"not on the map, cheat 2", 0, 0, MF6_NOTONAUTOMAP, 2, TC::ThingColor},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *thing = Place(-172, -136);
		thing->angle = DAngle(0.);
		thing->flags |= c.flags;
		thing->flags3 |= c.flags3;
		thing->flags6 |= c.flags6;
		am_cheat = c.cheat;
		Draw([] { AM_drawThings(); });
		// The triangle's back edge runs from (-8, -11.2) to (-8, 11.2) x 16
		// around the thing: pixel column 152, rows 72 to 95.
		if (c.entry == None)
		{
			EXPECT_NE(Harness->Pixel(152, 84), ThingEntryIndex(TC::ThingColor));
		}
		else
		{
			EXPECT_EQ(Harness->Pixel(152, 84), ThingEntryIndex(c.entry));
			EXPECT_EQ(Harness->Pixel(152, 75), ThingEntryIndex(c.entry));
		}
		thing->Destroy();
	}
}

TEST_F(AutomapThingsTest, TheBoxAtCheatThreeAndSix)
{
	AActor *thing = Place(-172, -136, 30);
	thing->angle = DAngle(45.);
	for (int cheat : {2, 3, 6})
	{
		SCOPED_TRACE(cheat);
		am_cheat = cheat;
		Draw([] { AM_drawThings(); });
		// The box's left side, 30 units from the middle, unturned by the yaw.
		const bool boxed = cheat != 2;
		EXPECT_EQ(Harness->Pixel(130, 84) == ThingEntryIndex(TC::ThingColor), boxed);
		EXPECT_EQ(Harness->Pixel(190, 100) == ThingEntryIndex(TC::ThingColor), boxed);
	}
}

TEST_F(AutomapThingsTest, TheMarksShowTheirDigitsThreePixelsUp)
{
	for (int i = 0; i < 10; i++)
	{
		const uint8_t colour = uint8_t(30 + i);
		mark_digits[i] = TexMan.AddTexture(new FTestTexture(("AMMNUM" + std::to_string(i)).c_str(),
		    TEXUSE_MiscPatch, 4, 6, std::vector<uint8_t>(24, colour)));
	}
	markpoints[0] = {-172, -136};
	markpoints[3] = {-152, -126};
	markpoints[5] = {-132, -126};
	mark_digits[5] = FTextureID(-1); // missing: skipped
	Draw([] { AM_drawMarks(); });
	EXPECT_EQ(Harness->Pixel(160, 81), 30) << "digit 0 from 3 pixels above its point";
	EXPECT_EQ(Harness->Pixel(160, 80), 0);
	EXPECT_EQ(Harness->Pixel(163, 86), 30);
	EXPECT_EQ(Harness->Pixel(180, 71), 33) << "slot 3 shows digit 3";
	EXPECT_EQ(Harness->Pixel(200, 71), 0) << "slot 5 has no digit";
}

TEST_F(AutomapThingsTest, TheOtherPlayersArrows)
{
	// Two players in a cooperative game: the console player at the window's
	// centre, the other 40 units to the right; both face up.
	APlayerPawn *mine = PlacePawn(-172, -136);
	APlayerPawn *other = PlacePawn(-132, -136);
	mine->angle = other->angle = DAngle(90.);
	players[0].mo = mine;
	players[1].mo = other;
	players[0].camera = mine;
	const int savedConsole = consoleplayer;
	const bool savedIngame[2] = {playeringame[0], playeringame[1]};
	consoleplayer = 0;
	playeringame[0] = playeringame[1] = true;
	multiplayer = true;
	struct Case
	{
		const char *name;
		int dmflags2;
		double alpha;
		bool otherShown;
		bool almostBackground;
	};
	const Case cases[] = {
	    {"both", 0, 1, true, false},
	    {"allies hidden", DF2_NO_AUTOMAP_ALLIES, 1, false, false},
	    {"partly invisible", 0, 0.5, true, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		SetServerVar(dmflags2, c.dmflags2);
		other->Alpha = c.alpha;
		Draw([] { AM_drawPlayers(); });
		EXPECT_NE(Harness->Pixel(160, 70), 0) << "the console player's own arrow";
		const int theirs = Harness->Pixel(200, 70);
		EXPECT_EQ(theirs != 0, c.otherShown);
		if (c.almostBackground)
		{
			EXPECT_EQ(theirs, ThingEntryIndex(TC::AlmostBackgroundColor));
		}
		else if (c.otherShown)
		{
			EXPECT_NE(theirs, ThingEntryIndex(TC::AlmostBackgroundColor));
		}
	}
	SetServerVar(dmflags2, 0);
	multiplayer = false;
	players[0].mo = players[1].mo = nullptr;
	playeringame[0] = savedIngame[0];
	playeringame[1] = savedIngame[1];
	consoleplayer = savedConsole;
}

// The full-screen map of the grid level with a monster, an item and the
// player, at three cheat levels, for a person to look at.
TEST_F(AutomapThingsTest, ScreenshotsAtThreeCheatLevels)
{
	AActor *camera = Place(-236, -136);
	camera->angle = DAngle(45.);
	players[consoleplayer].camera = camera;
	AActor *monster = Place(-108, -8, 20);
	monster->flags |= MF_COUNTKILL;
	monster->flags3 |= MF3_ISMONSTER;
	AActor *item = Place(-236, -8, 10);
	item->flags |= MF_SPECIAL | MF_COUNTITEM;
	// Half of the lines seen.
	for (unsigned i = 0; i < level.lines.Size(); i += 2)
		level.lines[i].flags |= 0x100;
	scale_mtof = 0.5;
	scale_ftom = 2;
	view_x = -320;
	view_y = -220;
	view_w = 640;
	view_h = 336;
	view_x2 = view_x + view_w;
	view_y2 = view_y + view_h;
	for (int cheat : {0, 1, 3})
	{
		SCOPED_TRACE(cheat);
		am_cheat = cheat;
		Draw([] {
			screen->Clear(0, 0, 320, 168, ThingEntryIndex(TC::Background), 0xff000000u);
			AM_drawWalls(false);
			AM_drawPlayers();
			if (am_cheat > 1)
				AM_drawThings();
		});
		int walls = 0, monsters = 0;
		for (int y = 0; y < 168; y++)
		{
			for (int x = 0; x < 320; x++)
			{
				walls += Harness->Pixel(x, y) == ThingEntryIndex(TC::WallColor);
				monsters += Harness->Pixel(x, y) == ThingEntryIndex(TC::ThingColor_Monster);
			}
		}
		EXPECT_GT(walls, 100);
		EXPECT_EQ(monsters > 0, cheat == 3);
		Harness->SavePng("cheat" + std::to_string(cheat));
	}
}

} // namespace
