// A new game on the project's test game, in-process: the engine archive's
// classes and map definitions with the test game's maps, as start-up reads
// them, then "map MAP01" through the game ticker. The editor numbers of the
// base MAPINFO place the engine's player class at the player 1 start.

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "actors/info.h"
#include "actors/sprites.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_editornums.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "gameflow/g_players.h"
#include "maploader/mapthing.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "network/d_net.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "program/g_ticker.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"
#include "statusbar/sbar.h"
#include "swrenderer/scene/r_spriteinit.h"
#include "video/r_renderstyle.h"
#include "support/archive_builder.h"
#include "support/print_capture.h"
#include "support/program_runner.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_segs.h"
#include "textures/r_sprites.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "testgame_session_testing.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

namespace
{

class NewGameTestGameTest : public TestGameSessionTest
{
protected:
	std::vector<std::string> ExtraFiles() override
	{
		// One more editor number, for a class of the mod's own.
		WadBuilder mod;
		// And a plain body that stays in the world, for the fall.
		mod.Lump("YSCRIPT", TextBytes("version \"2.4\"\nclass TestGameMarker : Actor {}\n"
		                              "class TestGameFaller : Actor { states { Spawn: TNT1 A -1; stop; } }\n"));
		mod.Lump("MAPINFO", TextBytes("yelkednums\n{\n\t5000 = TestGameMarker\n}\n"));
		return {WriteArchive(Dir, "mod.wad", mod.Build())};
	}

	TempDir Dir;
};

TEST_F(NewGameTestGameTest, MapStartsTheFirstRoomWithThePlayerAtItsStart)
{
	ASSERT_EQ(Error, "") << Printed;
	// The base MAPINFO's editor numbers, and the mod's.
	const FYelkEdEntry *start = YelkEdMap.CheckKey(1);
	ASSERT_NE(start, nullptr);
	EXPECT_EQ(start->ActorClass, nullptr);
	EXPECT_EQ(start->SpecialNum, 1);
	const FYelkEdEntry *deathmatch = YelkEdMap.CheckKey(11);
	ASSERT_NE(deathmatch, nullptr);
	EXPECT_EQ(deathmatch->SpecialNum, 9);
	const FYelkEdEntry *marker = YelkEdMap.CheckKey(5000);
	ASSERT_NE(marker, nullptr);
	EXPECT_EQ(static_cast<PClass *>(marker->ActorClass), PClass::FindClass("TestGameMarker"));

	FPrintCapture capture;
	C_DoCommand("map MAP01");
	EXPECT_EQ(gameaction, EGameAction::NewGameNextTic);
	G_Ticker();
	G_Ticker();
	const std::string printed = capture.Text();

	EXPECT_EQ(gamestate, InLevel);
	EXPECT_EQ(level.MapName, "MAP01");
	EXPECT_EQ(level.LevelName, "First Room");
	EXPECT_NE(printed.find("\034+map01 - First Room\n\n"), std::string::npos) << printed;
	ASSERT_TRUE(playeringame[0]);
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	EXPECT_EQ(pawn->GetClass(), PClass::FindClass("TestPlayer"));
	ASSERT_GT(AllPlayerStarts.Size(), 0u);
	EXPECT_EQ(pawn->pos.X, playerstarts[0].pos.X);
	EXPECT_EQ(pawn->pos.Y, playerstarts[0].pos.Y);
	EXPECT_EQ(playerstarts[0].type, 1);
}

// The engine's player class is the game's one class, and its body on the
// first map walks: a forward and a side command both move it.
TEST_F(NewGameTestGameTest, TheTestPlayerIsTheOnePlayerClassAndItsBodyWalks)
{
	ASSERT_EQ(Error, "") << Printed;
	EXPECT_EQ(Printed.find("player class"), std::string::npos) << Printed;
	{
		FPrintCapture capture;
		C_DoCommand("playerclasses");
		EXPECT_EQ(capture.Text(), "  0: Class = TestPlayer, Name = Test Player\n");
	}

	C_DoCommand("map MAP01");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	auto *pawn = static_cast<APlayerPawn *>(players[0].mo.Get());
	ASSERT_NE(pawn, nullptr);
	ASSERT_EQ(pawn->GetClass(), PClass::FindClass("TestPlayer"));
	for (double command : {256., 12800.})
	{
		double forward = command, side = command;
		pawn->TweakSpeeds(forward, side);
		EXPECT_NE(forward, 0.) << command;
		EXPECT_NE(side, 0.) << command;
		EXPECT_GT(forward * command, 0.) << command;
	}
}

// The test player walks on the first map through the game ticker: the
// forward command moves the body, the view bobs while it walks and comes
// back to the class's eye height once it stands.
TEST_F(NewGameTestGameTest, TheTestPlayerWalksForwardAndItsViewBobsAndSettles)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("map MAP01");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	auto *pawn = static_cast<APlayerPawn *>(players[0].mo.Get());
	ASSERT_NE(pawn, nullptr);
	const DVector3 start = pawn->pos;
	const double eyes = pawn->ViewHeight;

	ticcmd_t walk{};
	walk.ucmd.forwardmove = 6400;
	for (ticcmd_t &cmd : netcmds[0])
		cmd = walk;
	double lowest = 1e9, highest = -1e9;
	for (int i = 0; i < 20; i++)
	{
		G_Ticker();
		const double offset = players[0].viewz - pawn->pos.Z - players[0].viewheight;
		lowest = std::min(lowest, offset);
		highest = std::max(highest, offset);
	}
	EXPECT_GT((pawn->pos.XY() - start.XY()).Length(), 16.);
	EXPECT_GT(players[0].bob, 0.);
	EXPECT_LT(lowest, 0.);
	EXPECT_GT(highest, 0.);

	for (ticcmd_t &cmd : netcmds[0])
		cmd = ticcmd_t{};
	for (int i = 0; i < 70; i++)
		G_Ticker();
	// The walk has run out: what is left of the bob is a fraction of a unit.
	EXPECT_LT(players[0].bob, 0.01);
	EXPECT_EQ(players[0].viewheight, eyes);
	EXPECT_NEAR(players[0].viewz, pawn->pos.Z + eyes, 0.1);
}

// Walking forward and a little sideways, the test player meets the north
// wall of the first room away from its corner; it then slides along the
// wall into the corner instead of stopping where it hit.
TEST_F(NewGameTestGameTest, TheTestPlayerSlidesAlongTheWallItRunsInto)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("map MAP01");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	auto *pawn = static_cast<APlayerPawn *>(players[0].mo.Get());
	ASSERT_NE(pawn, nullptr);
	// The room's walls, from its lines.
	double north = -1e9, east = -1e9;
	for (const line_t &line : level.lines)
	{
		north = std::max({north, line.v1->y, line.v2->y});
		east = std::max({east, line.v1->x, line.v2->x});
	}
	ASSERT_EQ(pawn->angle.Degrees, 90.);

	ticcmd_t walk{};
	walk.ucmd.forwardmove = 6400;
	walk.ucmd.sidemove = 1600;
	for (ticcmd_t &cmd : netcmds[0])
		cmd = walk;
	double hitx = 0;
	int tic = 0;
	for (; tic < 200 && hitx == 0; tic++)
	{
		G_Ticker();
		if (pawn->pos.Y >= north - pawn->radius - 0.5)
			hitx = pawn->pos.X;
	}
	ASSERT_NE(hitx, 0.) << "never reached the north wall";
	ASSERT_LT(hitx, east - pawn->radius - 16) << "met the wall too near the corner to show a slide";
	for (int i = 0; i < 70; i++)
		G_Ticker();
	EXPECT_GT(pawn->pos.X, hitx + 16);
	EXPECT_NEAR(pawn->pos.X, east - pawn->radius, 1.);
	EXPECT_NEAR(pawn->pos.Y, north - pawn->radius, 1.);
	for (ticcmd_t &cmd : netcmds[0])
		cmd = ticcmd_t{};
}

// A class that sets nothing of its own starts from the root actor's
// neutral values, as a spawned body shows them; the player class inherits
// them too, its grip on the floor among them.
TEST_F(NewGameTestGameTest, APlainActorClassStartsFromTheNeutralActorValues)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("map MAP01");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	auto *marker = static_cast<PClassActor *>(PClass::FindClass("TestGameFaller"));
	ASSERT_NE(marker, nullptr);
	AActor *plain = AActor::StaticSpawn(marker, players[0].mo->pos, NO_REPLACE);
	ASSERT_NE(plain, nullptr);
	const AActor *player = GetDefaultByType(PClass::FindClass("TestPlayer"));
	ASSERT_NE(player, nullptr);

	struct Case
	{
		const char *field;
		double AActor::*member;
		double expected;
	};
	const Case cases[] = {
	    {"Gravity", &AActor::Gravity, 1},
	    {"Friction", &AActor::Friction, 1},
	    {"Alpha", &AActor::Alpha, 1},
	    {"DamageFactor", &AActor::DamageFactor, 1},
	    {"DamageMultiply", &AActor::DamageMultiply, 1},
	    {"SelfDamageFactor", &AActor::SelfDamageFactor, 1},
	    {"RadiusDamageFactor", &AActor::RadiusDamageFactor, 1},
	    {"CameraHeight", &AActor::CameraHeight, -2147483648.0},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(plain->*c.member, c.expected) << c.field;
		EXPECT_EQ(player->*c.member, c.expected) << c.field;
	}
	EXPECT_EQ(plain->Scale.X, 1.);
	EXPECT_EQ(plain->Scale.Y, 1.);
	EXPECT_TRUE(plain->RenderStyle == LegacyRenderStyles[STYLE_Normal]);
	EXPECT_EQ(plain->DesignatedTeam, 255);
	EXPECT_EQ(GetDefaultByType(marker)->FloatBobPhase, 255);
	EXPECT_EQ(plain->GetCameraHeight(), plain->Height / 2);
	EXPECT_EQ(plain->flags & MF_NOGRAVITY, 0u);
}

// Something let go of above the floor of the first room falls to it over
// the next tics, speeding up on the way, and lies still there.
TEST_F(NewGameTestGameTest, AThingSpawnedAboveTheFloorFallsToIt)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("map MAP01");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	const double floor = pawn->floorz;
	AActor *thing = AActor::StaticSpawn(static_cast<PClassActor *>(PClass::FindClass("TestGameFaller")),
	    DVector3(pawn->pos.X, pawn->pos.Y, floor + 64), NO_REPLACE);
	ASSERT_NE(thing, nullptr);
	ASSERT_EQ(thing->pos.Z, floor + 64);

	std::vector<double> heights;
	for (int i = 0; i < 35; i++)
	{
		G_Ticker();
		heights.push_back(thing->pos.Z);
	}
	// Gravity first gives it speed, then each tic drops it further than
	// the one before, until it lands.
	EXPECT_LT(heights[1], floor + 64);
	EXPECT_GT(heights[2] - heights[3], heights[1] - heights[2]);
	EXPECT_GT(heights[3] - heights[4], heights[2] - heights[3]);
	EXPECT_EQ(heights.back(), floor);
	EXPECT_EQ(thing->Vel.Z, 0.);
}

// The first map's room, loaded without nodes, is walked as its one
// subsector: from the player's start, looking each way, a closed convex room
// shows walls in every column, and the room is marked as seen.
TEST_F(NewGameTestGameTest, TheFirstRoomIsWalkedAsItsOneSubsector)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("map MAP01");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	EXPECT_EQ(numnodes, 0);
	ASSERT_EQ(numsubsectors, 1);

	const int savedwidth = viewwidth;
	viewwidth = 320;
	R_SetWindow(12, 320, 200, 200, true);
	WindowLeft = 0;
	WindowRight = 320;
	MirrorFlags = 0;
	viewsector = subsectors[0].sector;
	for (double angle : {0., 90., 180., 270.})
	{
		ViewPos = DVector3(pawn->pos.X, pawn->pos.Y, pawn->pos.Z + 41);
		ViewAngle = DAngle(angle);
		R_SetViewAngle();
		subsectors[0].flags = 0;
		subsectors[0].sector->MoreFlags &= ~0x80;
		R_ClearClipSegs(0, 320);
		R_ClearDrawSegs();
		std::vector<bool> covered(320, false);
		R_RenderBSPNode(numnodes > 0 ? &nodes[numnodes - 1] : nullptr);
		// Each wall the walk stored left its draw segment.
		for (const drawseg_t *ds = firstdrawseg; ds < ds_p; ds++)
		{
			for (int x = ds->x1; x < ds->x2; x++)
				covered[size_t(x)] = true;
		}
		EXPECT_EQ(std::count(covered.begin(), covered.end(), true), 320) << angle;
		EXPECT_FALSE(R_CheckClipWallSegment(0, 320)) << angle;
		EXPECT_EQ(subsectors[0].flags & SSECF_DRAWN, SSECF_DRAWN) << angle;
		EXPECT_EQ(subsectors[0].sector->MoreFlags & 0x80, 0x80) << angle;
	}
	viewwidth = savedwidth;
	viewsector = nullptr;
}

// The first map's player, seen from across the room after start-up built the
// sprite tables from the engine archive and the test game: the walk projects
// it as its own sprite, standing where it stands and facing the view.
TEST_F(NewGameTestGameTest, TheFirstRoomsPlayerIsProjectedAsItsSprite)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("map MAP01");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	ASSERT_EQ(numsubsectors, 1);

	const TArray<spritedef_t> savedsprites = sprites;
	const TArray<spriteframe_t> savedframes = SpriteFrames;
	const TArray<FPlayerSkin> savedskins = Skins;
	{
		FPrintCapture capture;
		R_InitSprites();
		EXPECT_EQ(capture.Text().find("R_InstallSprite"), std::string::npos) << capture.Text();
	}
	ASSERT_LT(unsigned(pawn->sprite), sprites.Size());
	EXPECT_EQ(std::string(sprites[unsigned(pawn->sprite)].name), "WAYF");
	EXPECT_EQ(sprites[unsigned(pawn->sprite)].numFrames, 2);

	// The colormaps are not built here: the room's light gets tables.
	FDynamicColormap *light = subsectors[0].sector->ColorMap;
	ASSERT_NE(light, nullptr);
	std::vector<uint8_t> tables(COLORMAP_BLOCK_SIZE);
	uint8_t *const savedtables = light->LightMaps;
	if (light->LightMaps == nullptr)
		light->LightMaps = tables.data();

	const int savedwidth = viewwidth;
	viewwidth = 320;
	R_SetWindow(12, 320, 200, 200, true);
	// Without a renderer object nothing takes the window's projection:
	// a focal length of half the width both ways.
	const double savedcenterx = CenterX, savedinvz = InvZtoScale;
	CenterX = centerx;
	InvZtoScale = CenterX;
	R_SetupFreelook();
	WindowLeft = 0;
	WindowRight = 320;
	MirrorFlags = 0;
	CurrentPortal = nullptr;
	fixedcolormap = nullptr;
	fixedlightlev = -1;
	r_TicFracF = 1;
	viewsector = subsectors[0].sector;
	// 100 units north of the player, which faces north, looking south.
	ViewPos = DVector3(pawn->pos.X, pawn->pos.Y + 100, pawn->pos.Z + 41);
	ViewAngle = DAngle(270.);
	R_SetViewAngle();
	subsectors[0].flags = 0;
	R_ClearClipSegs(0, 320);
	R_ClearDrawSegs();
	R_DeinitSprites();
	R_ClearSprites();
	validcount++;
	R_RenderBSPNode(numnodes > 0 ? &nodes[numnodes - 1] : nullptr);

	ASSERT_EQ(vissprite_p - firstvissprite, 1);
	const vissprite_t *vis = *firstvissprite;
	ASSERT_NE(vis->picture, nullptr);
	EXPECT_EQ(std::string(vis->picture->Name.GetChars(), 4), "WAYF");
	EXPECT_FALSE(vis->isVoxel);
	EXPECT_FALSE(vis->isWallSprite);
	// 100 units south of the view, in the depth unit of the field of view.
	EXPECT_NEAR(vis->depth, -100 * ViewTanSin, 0.01);
	EXPECT_LT(vis->x1, 160);
	EXPECT_GT(vis->x2, 160);
	EXPECT_EQ(vis->worldPos[0], float(pawn->pos.X));
	EXPECT_EQ(vis->worldPos[1], float(pawn->pos.Y));
	EXPECT_EQ(vis->sector, pawn->Sector);
	// The 56-row picture hangs from 52 rows above the player's feet.
	EXPECT_NEAR(vis->topZ, pawn->pos.Z + 52 * pawn->Scale.Y, 0.01);
	EXPECT_NEAR(vis->bottomZ, pawn->pos.Z - 4 * pawn->Scale.Y, 0.01);
	EXPECT_NE(vis->colormap, nullptr);

	R_DeinitSprites();
	CenterX = savedcenterx;
	InvZtoScale = savedinvz;
	light->LightMaps = savedtables;
	viewwidth = savedwidth;
	viewsector = nullptr;
	Skins = savedskins;
	SpriteFrames = savedframes;
	sprites = savedsprites;
}

} // namespace
