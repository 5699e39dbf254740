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
#include "actors/sprites.h"
#include "player/a_pickups.h"
#include "core/numconv.h"
#include "screens/am_shapes.h"
#include "support/fixed_class.h"
#include "support/lock_defs.h"
#include "support/temp_dir.h"
#include "textures/r_sprites.h"
#include "video/r_renderstyle.h"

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
		for (FBaseCVar *var : std::initializer_list<FBaseCVar *>{
		         &am_cheat, &am_rotate, &am_showthingsprites, &am_showkeys, &am_showkeys_always})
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

	// An actor of the class linked at the point, as Place links one.
	AActor *PlaceOf(PClass *cls, double x, double y, double radius = 20.)
	{
		auto *actor = static_cast<AActor *>(cls->CreateNew());
		actor->radius = radius;
		actor->Height = 56.;
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(x, y, 0, false);
		Made.push_back(actor);
		return actor;
	}

	std::unique_ptr<FAutomapHarness> Harness;
	TArray<mline_t> SavedArrow, SavedCheatArrow;
};

// The sprite table of the sprite tests: sprite 0 unused (a thing of sprite
// 0 is never drawn as one), sprite 1 with two frames. Frame 0 has sixteen
// rotations, rotation r a picture of index 10 + r on its left half and
// 40 + r on its right, and rotations 2 and 13 drawn mirrored; frame 1 has
// one picture for every rotation, of index 70 and 71. Put back at the end.
class FSpriteTables
{
public:
	FSpriteTables()
		: SavedSprites(sprites), SavedFrames(SpriteFrames)
	{
		sprites.Clear();
		SpriteFrames.Clear();
		spritedef_t none = {"NONE", 0, 0};
		spritedef_t shown = {"AMSP", 2, 0};
		sprites.Push(none);
		sprites.Push(shown);
		spriteframe_t turning = {};
		for (int r = 0; r < 16; r++)
			turning.rotations[r] = Picture(("AMSPA" + std::to_string(r)).c_str(), uint8_t(10 + r), uint8_t(40 + r));
		turning.flipBits = (1 << 2) | (1 << 13);
		SpriteFrames.Push(turning);
		spriteframe_t still = {};
		const FTextureID one = Picture("AMSPB0", 70, 71);
		for (FTextureID &rotation : still.rotations)
			rotation = one;
		SpriteFrames.Push(still);
	}
	~FSpriteTables()
	{
		sprites = SavedSprites;
		SpriteFrames = SavedFrames;
	}
	FSpriteTables(const FSpriteTables &) = delete;
	FSpriteTables &operator=(const FSpriteTables &) = delete;

	static FTextureID Picture(const char *name, uint8_t left, uint8_t right)
	{
		std::vector<uint8_t> pixels(16 * 16, left);
		for (size_t i = 16 * 8; i < pixels.size(); i++)
			pixels[i] = right;
		return TexMan.AddTexture(new FTestTexture(name, TEXUSE_Sprite, 16, 16, pixels));
	}

private:
	TArray<spritedef_t> SavedSprites;
	TArray<spriteframe_t> SavedFrames;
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

TEST_F(AutomapThingsTest, ThingsAsSpritesTurnAndMirror)
{
	FSpriteTables tables;
	AActor *thing = Place(-172, -136);
	thing->sprite = 1;
	thing->Scale = DVector2(1., 1.);
	AActor *camera = Place(-300, -300);
	players[consoleplayer].camera = camera;
	am_cheat = 2;
	struct Case
	{
		const char *name;
		int mode;     // am_showthingsprites
		int frame;    // the thing's
		double yaw;   // the thing's
		double view;  // the camera's, with the map turned
		int left, right; // the picture's two halves as drawn
	};
	const Case cases[] = {
	    // 292.5 - 0 + 11.25 (rotations 0 and 1 differ) = 303.75: rotation 13,
	    // mirrored.
	    {"yaw 0", 3, 0, 0, -1, 40 + 13, 10 + 13},
	    // 213.75: rotation 9.
	    {"yaw 90", 3, 0, 90, -1, 10 + 9, 40 + 9},
	    // 11.25 exactly: rotation 0.
	    {"yaw 292.5", 3, 0, 292.5, -1, 10, 40},
	    // -7.5 wraps to 352.5: rotation 15.
	    {"yaw 311.25", 3, 0, 311.25, -1, 10 + 15, 40 + 15},
	    // 56.25: rotation 2, mirrored.
	    {"yaw 247.5", 3, 0, 247.5, -1, 40 + 2, 10 + 2},
	    // The map turned to a camera facing 180: 303.75 + 90 = 33.75, rotation 1.
	    {"yaw 0, turned map", 3, 0, 0, 180, 10 + 1, 40 + 1},
	    // Mode 2: always the first rotation, of the thing's frame.
	    {"mode 2", 2, 0, 90, -1, 10, 40},
	    {"mode 2, second frame", 2, 1, 90, -1, 70, 71},
	    // Mode 1: the first frame whatever the thing's.
	    {"mode 1, second frame", 1, 1, 90, -1, 10, 40},
	    // A frame its sprite lacks has no picture; the modes below fall back to
	    // frame 0, rotation 0.
	    {"mode 3, frame past the sprite's", 3, 5, 90, -1, 10, 40},
	    {"mode 2, frame past the sprite's", 2, 29, 90, -1, 10, 40},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		am_showthingsprites = c.mode;
		thing->frame = uint8_t(c.frame);
		thing->angle = DAngle(c.yaw);
		am_rotate = c.view >= 0 ? 1 : 0;
		camera->angle = DAngle(c.view >= 0 ? c.view : 90.);
		if (c.view >= 0)
		{
			// Rotation turns about the view's centre; the thing sits there.
			view_x = -172 - 160;
			view_y = -136 - 84;
		}
		Draw([] { AM_drawThings(); });
		// 16 x 0.625 = 10 pixels square from the thing's point: the left
		// half is columns 160 to 164, the right 165 to 169.
		EXPECT_EQ(Harness->Pixel(161, 88), c.left);
		EXPECT_EQ(Harness->Pixel(168, 88), c.right);
		EXPECT_EQ(Harness->Pixel(170, 88), 0) << "ten pixels wide at scale 1";
		EXPECT_EQ(Harness->Pixel(161, 94), 0) << "ten pixels high at scale 1";
	}
	// Twice the scale, twice the size.
	am_rotate = 0;
	am_showthingsprites = 1;
	scale_mtof = 2;
	scale_ftom = 0.5;
	view_x = -172 - 80;
	view_y = -136 - 42;
	Draw([] { AM_drawThings(); });
	EXPECT_EQ(Harness->Pixel(160 + 19, 84 + 19), 40);
	EXPECT_EQ(Harness->Pixel(160 + 20, 84 + 19), 0);
	Harness->SavePng("sprites");
}

TEST_F(AutomapThingsTest, SpritesWithoutAPicture)
{
	FSpriteTables tables;
	AActor *thing = Place(-172, -136);
	thing->angle = DAngle(0.);
	am_cheat = 2;
	am_showthingsprites = 3;
	const int triangle = ThingEntryIndex(TC::ThingColor);
	// A null picture hides the thing entirely.
	SpriteFrames[0].rotations[0] = TexMan.AddTexture(new FTestTexture("AMNULL", TEXUSE_Null, 16, 16));
	thing->sprite = 1;
	thing->frame = 0;
	thing->angle = DAngle(292.5); // rotation 0
	Draw([] { AM_drawThings(); });
	EXPECT_EQ(Harness->Pixel(152, 84), 0);
	EXPECT_EQ(Harness->Pixel(161, 88), 0);
	// No picture in any mode: the triangle.
	for (FTextureID &rotation : SpriteFrames[0].rotations)
		rotation = FTextureID(-1);
	thing->angle = DAngle(0.);
	Draw([] { AM_drawThings(); });
	EXPECT_EQ(Harness->Pixel(152, 84), triangle);
	// Sprite 0, and a sprite past the table: the triangle.
	for (int sprite : {0, 7})
	{
		thing->sprite = sprite;
		Draw([] { AM_drawThings(); });
		EXPECT_EQ(Harness->Pixel(152, 84), triangle) << sprite;
	}
}

TEST_F(AutomapThingsTest, KeysLyingInTheWorld)
{
	TempDir dir;
	PClassActor *keyclass = FixedClass("Key", RUNTIME_CLASS(AInventory));
	PClassActor *redkey = FixedClass("AutomapRedKey", keyclass);
	PClassActor *plainkey = FixedClass("AutomapPlainKey", keyclass);
	LoadLockDefs(dir, {"LOCK 3 { AutomapRedKey MAPCOLOR 255 0 0 }"});
	const TArray<mline_t> savedEasy = EasyKey, savedCheat = CheatKey;
	EasyKey.Clear();
	EasyKey.Push({{0, 0}, {0, 20}}); // up
	CheatKey.Clear();
	CheatKey.Push({{0, 0}, {0, -20}}); // down
	AActor *red = PlaceOf(redkey, -172, -136);
	AActor *plain = PlaceOf(plainkey, -132, -136);
	AActor *taken = PlaceOf(redkey, -92, -136);
	AActor *item = Place(-52, -136);
	red->flags |= MF_SPECIAL;
	plain->flags |= MF_SPECIAL;
	taken->flags &= ~MF_SPECIAL;
	item->flags |= MF_SPECIAL;
	red->angle = plain->angle = DAngle(90.);
	// A key in another thinker list is found too.
	plain->ChangeStatNum(41);
	const int redindex = Harness->Nearest(0xff0000);
	const int countitem = ThingEntryIndex(TC::ThingColor_CountItem);
	// The plain colour green, so that a box keeping only its RGB shows.
	current_colorset[TC::ThingColor] = {ThingEntryIndex(TC::ThingColor), 0xff00ff00u};
	const int green = Harness->Nearest(0x00ff00);

	// The keys pass: the easy-key shape upright whatever the yaw, in the
	// lock's colour or the counted item colour; only keys lying to be taken.
	Draw([] { AM_drawKeys(); });
	EXPECT_EQ(Harness->Pixel(160, 74), redindex);
	EXPECT_EQ(Harness->Pixel(200, 74), countitem);
	EXPECT_EQ(Harness->Pixel(240, 74), 0) << "a key without SPECIAL";
	EXPECT_EQ(Harness->Pixel(280, 74), 0) << "not a key";
	EXPECT_EQ(Harness->Pixel(160, 94), 0);

	// The things pass under the cheat.
	am_cheat = 6;
	struct Case
	{
		const char *name;
		bool always, showkeys;
		int up, down, triangle; // the colours at the key's shapes, 0 for none
		int box;
	};
	const int item_ = ThingEntryIndex(TC::ThingColor_Item);
	const Case cases[] = {
	    // The keys pass draws it: no triangle, the box in the key's colour.
	    {"shown always", true, false, 0, 0, 0, green},
	    {"shown by the setting", false, true, 0, redindex, 0, redindex},
	    // The edge case: the item triangle and the box.
	    {"not shown", false, false, 0, 0, item_, item_},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		am_showkeys_always = c.always;
		am_showkeys = c.showkeys;
		Draw([] { AM_drawThings(); });
		EXPECT_EQ(Harness->Pixel(160, 74), c.up);
		EXPECT_EQ(Harness->Pixel(160, 94), c.down);
		// The triangle's back edge, turned up with the yaw of 90: row 92.
		EXPECT_EQ(Harness->Pixel(156, 92), c.triangle);
		// The box's left side, 20 units out.
		EXPECT_EQ(Harness->Pixel(140, 80), c.box);
	}
	EasyKey = savedEasy;
	CheatKey = savedCheat;
	LoadLockDefs(dir, {"CLEARLOCKS"});
}

TEST_F(AutomapThingsTest, PlayersInDeathmatch)
{
	APlayerPawn *mine = PlacePawn(-172, -136);
	APlayerPawn *other = PlacePawn(-132, -136);
	mine->angle = other->angle = DAngle(90.);
	players[0].mo = mine;
	players[1].mo = other;
	const int savedConsole = consoleplayer;
	const bool savedIngame[2] = {playeringame[0], playeringame[1]};
	consoleplayer = 0;
	playeringame[0] = playeringame[1] = true;
	multiplayer = true;
	SetServerVar(deathmatch, 1);
	struct Case
	{
		const char *name;
		bool watching; // the console player's camera is the other player
		bool demo;
		bool mineShown, otherShown;
	};
	const Case cases[] = {
	    {"an opponent", false, false, true, false},
	    // Watching the other player hides one's own arrow in turn.
	    {"the opponent watched", true, false, false, true},
	    {"an opponent in a demo", false, true, true, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		players[0].camera = c.watching ? other : mine;
		demoplayback = c.demo;
		Draw([] { AM_drawPlayers(); });
		EXPECT_EQ(Harness->Pixel(160, 70) != 0, c.mineShown);
		EXPECT_EQ(Harness->Pixel(200, 70) != 0, c.otherShown);
	}
	demoplayback = false;
	SetServerVar(deathmatch, 0);
	multiplayer = false;
	players[0].mo = players[1].mo = nullptr;
	players[0].camera = nullptr;
	playeringame[0] = savedIngame[0];
	playeringame[1] = savedIngame[1];
	consoleplayer = savedConsole;
}

TEST_F(AutomapThingsTest, TheAuthorsMarkers)
{
	FSpriteTables tables;
	PClassActor *markerclass = FixedClass("MapMarker", RUNTIME_CLASS(AActor));
	auto marker = [&](double x, double y, int tid, int seen) {
		AActor *m = PlaceOf(markerclass, x, y);
		m->ChangeStatNum(41);
		m->args[0] = tid;
		m->args[1] = seen;
		m->sprite = 1;
		m->frame = 1; // the still frame: index 70 on the left
		m->Scale = DVector2(1., 1.);
		m->Alpha = 1;
		m->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		return m;
	};
	// Three tid-5 actors in the lower left room, one in the upper right.
	AActor *targets[] = {Place(-280, -180), Place(-250, -180), Place(-220, -180), Place(-100, -60)};
	for (AActor *t : targets)
	{
		t->tid = 5;
		t->AddToHash();
	}
	AActor *self = marker(-172, -136, 0, 0);
	auto shown = [&](AActor *at) {
		const int x = 160 + TruncToInt32(at->pos.X + 172), y = 84 - TruncToInt32(at->pos.Y + 136);
		return x >= 0 && x < 320 && y >= 0 && y < 168 ? Harness->Pixel(x + 1, y + 1) == 70 : false;
	};
	Draw([] { AM_drawAuthorMarkers(); });
	EXPECT_TRUE(shown(self));
	EXPECT_EQ(Harness->Pixel(160 + 15, 84 + 15), 71) << "sixteen pixels square at scale 1";
	EXPECT_EQ(Harness->Pixel(160 + 16, 84 + 15), 0);
	for (AActor *t : targets)
		EXPECT_FALSE(shown(t));

	// Dormant: not drawn; a frame past the sprite's: not drawn.
	self->flags2 |= MF2_DORMANT;
	Draw([] { AM_drawAuthorMarkers(); });
	EXPECT_FALSE(shown(self));
	self->flags2 &= ~MF2_DORMANT;
	self->frame = 2;
	Draw([] { AM_drawAuthorMarkers(); });
	EXPECT_FALSE(shown(self));
	self->Destroy();

	// Every target of the tid; by args[1], always, when seen, or never.
	AActor *always = marker(-172, -136, 5, 0);
	Draw([] { AM_drawAuthorMarkers(); });
	EXPECT_FALSE(shown(always)) << "drawn at its targets, not itself";
	for (AActor *t : targets)
		EXPECT_TRUE(shown(t));
	always->args[1] = 1;
	hasglnodes = false;
	Grid->Cell(1, 1)->MoreFlags |= 0x80;
	Draw([] { AM_drawAuthorMarkers(); });
	for (int i = 0; i < 3; i++)
		EXPECT_FALSE(shown(targets[i])) << "an unseen sector";
	EXPECT_TRUE(shown(targets[3])) << "a seen sector";
	always->args[1] = 2;
	Draw([] { AM_drawAuthorMarkers(); });
	for (AActor *t : targets)
		EXPECT_FALSE(shown(t));
	Grid->Cell(1, 1)->MoreFlags &= ~0x80;

	// The size does not follow the zoom.
	always->args[1] = 0;
	scale_mtof = 0.5;
	scale_ftom = 2;
	view_x = -172 - 320;
	view_y = -136 - 168;
	Draw([] { AM_drawAuthorMarkers(); });
	// The first target at (-280, -180): pixel (106, 106), sixteen rows.
	EXPECT_EQ(Harness->Pixel(106 + 1, 106 + 15), 70);
	EXPECT_EQ(Harness->Pixel(106 + 1, 106 + 16), 0);
	for (AActor *t : targets)
		t->RemoveFromHash();
}

} // namespace
