// A polyobject door on the project's test game, in-process: a mod replaces
// the first map with a generated one whose polyobject's west side carries
// a sliding door special, used from the front. The game starts from the
// console; the player presses use through its tic command, and the door
// slides away, waits and slides back while the game ticker runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/testgame_session_testing.h"
#include "mapspecials/po_actions.h"
#include "mapspecials/po_man.h"
#include "network/d_net.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "program/g_ticker.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/archive_builder.h"
#include "support/map_generator.h"
#include "support/temp_dir.h"

namespace
{

class PolyDoorTestGameTest : public TestGameSessionTest
{
protected:
	std::vector<std::string> ExtraFiles() override
	{
		MapGeneratorOptions options;
		options.roomsAcross = options.roomsDown = 2;
		MapDesc map = GenerateMap(options);
		// The polyobject's lines follow its start line: south, east, north,
		// west. Its west side, facing out, opens the door north by 48 at
		// speed 2 and keeps it open 20 tics; used by a player, repeatably
		// (binary Orsek flags: activation 1 in bits 10 to 12, repeat 0x200).
		auto start = std::find_if(map.linedefs.begin(), map.linedefs.end(),
		    [](const MapLinedef &line) { return line.special == 1; });
		EXPECT_NE(start, map.linedefs.end());
		if (start != map.linedefs.end() && start + 3 < map.linedefs.end())
		{
			MapLinedef &west = start[3];
			west.special = 8;
			const uint8_t args[5] = {1, 16, 64, 48, 20};
			std::copy(args, args + 5, west.args);
			west.flags = uint16_t(west.flags | 0x200 | (1 << 10));
		}
		WadBuilder mod;
		mod.Lump("MAPINFO", TextBytes("yelkednums\n{\n\t9300 = \"$PolyAnchor\"\n\t9301 = \"$PolySpawn\"\n}\n"));
		map.AddTo(mod, "MAP01");
		return {WriteArchive(Dir, "polydoor.wad", mod.Build())};
	}

	static void SetCommands(const ticcmd_t &cmd)
	{
		for (ticcmd_t &slot : netcmds[0])
			slot = cmd;
	}

	TempDir Dir;
};

TEST_F(PolyDoorTestGameTest, UsingTheDoorsSideOpensItAndItClosesAgain)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("map MAP01");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	ASSERT_EQ(po_NumPolyobjs, 1);
	FPolyObj *door = PO_GetPolyobj(1);
	ASSERT_NE(door, nullptr);
	// The generator moves the polyobject to the first room's middle.
	ASSERT_EQ(door->position, DVector2(128, 128));
	const line_t *west = door->wallLines[3];
	ASSERT_EQ(west->special, 8);
	ASSERT_EQ(west->v1->x, 112.);

	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	// West of the side, facing it from 40 units.
	ASSERT_TRUE(P_TeleportMove(pawn, DVector3(72, 128, pawn->floorz), false));
	pawn->Vel = DVector3(0, 0, 0);
	pawn->angle = DAngle(180.);
	ticcmd_t use{};
	use.ucmd.buttons = BT_USE;
	// Facing away, nothing opens.
	SetCommands(use);
	G_Ticker();
	SetCommands(ticcmd_t{});
	G_Ticker();
	EXPECT_EQ(door->specialdata.Get(), nullptr);

	pawn->angle = DAngle(0.);
	SetCommands(use);
	G_Ticker();
	SetCommands(ticcmd_t{});
	auto *action = dynamic_cast<DPolyDoor *>(door->specialdata.Get());
	ASSERT_NE(action, nullptr);
	EXPECT_EQ(action->type, PolyDoorSlide);

	double highest = door->position.Y;
	int tics = 1;
	for (; tics < 400 && door->specialdata.Get() != nullptr; tics++)
	{
		G_Ticker();
		highest = std::max(highest, door->position.Y);
	}
	EXPECT_EQ(highest, 176.);
	EXPECT_EQ(door->position, DVector2(128, 128));
	// 24 tics out, 20 open and 24 back.
	EXPECT_EQ(tics, 68);
	EXPECT_EQ(door->wallLines[3]->v1->x, 112.);
}

} // namespace
