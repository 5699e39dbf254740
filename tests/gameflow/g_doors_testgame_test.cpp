// The test game's door, played in-process: the second map started through
// the console and the game ticker, the player standing before the door and
// pressing use through its tic command. The door rises to just below the
// lower of its neighbours' ceilings, waits there and comes down again.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_doors.h"
#include "network/d_net.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "playsim/p_maputl.h"
#include "program/g_ticker.h"
#include "testgame_session_testing.h"

namespace
{

using DoorTestGameTest = TestGameSessionTest;

void SetCommands(const ticcmd_t &cmd)
{
	for (ticcmd_t &slot : netcmds[0])
		slot = cmd;
}

// The used face of the door at x, and the door's sector behind it.
line_t *DoorFace(double x)
{
	for (line_t &line : level.lines)
	{
		if (line.v1->x == x && line.v2->x == x && line.special != 0)
			return &line;
	}
	return nullptr;
}

double CeilingAt(const sector_t *sec, double x, double y)
{
	return sec->ceilingplane.ZatPoint(x, y);
}

TEST_F(DoorTestGameTest, UsingTheDoorFromEitherHallRaisesItWaitsAndClosesIt)
{
	ASSERT_EQ(Error, "") << Printed;
	struct Case
	{
		const char *hall;
		double face;   // x of the door's face turned to that hall
		double stand;  // where the player stands, facing the door
		double facing; // degrees
	};
	const Case cases[] = {
	    {"upper hall", 576, 548, 0},
	    {"east hall", 592, 620, 180},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.hall);
		C_DoCommand("map MAP02");
		G_Ticker();
		G_Ticker();
		ASSERT_EQ(gamestate, InLevel);
		ASSERT_EQ(level.MapName, "MAP02");
		AActor *pawn = players[0].mo;
		ASSERT_NE(pawn, nullptr);

		line_t *face = DoorFace(c.face);
		ASSERT_NE(face, nullptr);
		ASSERT_NE(face->backsector, nullptr);
		// Used from the front, as lines are.
		ASSERT_EQ(face->frontsector, P_PointInSectorBuggy(c.stand, 128));
		sector_t *door = face->backsector;
		const double closed = CeilingAt(door, 584, 128);
		ASSERT_EQ(closed, door->floorplane.ZatPoint(584, 128));
		// Open: 4 below the lowest ceiling around the door.
		double lowest = 1e9;
		for (const line_t &line : level.lines)
		{
			if (line.frontsector == door && line.backsector != nullptr)
				lowest = std::min(lowest, CeilingAt(line.backsector, 584, 128));
			if (line.backsector == door)
				lowest = std::min(lowest, CeilingAt(line.frontsector, 584, 128));
		}
		const double open = lowest - 4;
		ASSERT_GT(open, closed + 56);

		ASSERT_TRUE(P_TeleportMove(pawn, DVector3(c.stand, 128, face->frontsector->floorplane.ZatPoint(c.stand, 128)),
		    false));
		pawn->angle = DAngle(c.facing);
		pawn->Vel = DVector3(0, 0, 0);
		G_Ticker();
		EXPECT_EQ(door->ceilingdata, nullptr);
		EXPECT_EQ(CeilingAt(door, 584, 128), closed);

		ticcmd_t use{};
		use.ucmd.buttons = BT_USE;
		SetCommands(use);
		G_Ticker();
		SetCommands(ticcmd_t{});
		auto *mover = dynamic_cast<DDoor *>(door->ceilingdata.Get());
		ASSERT_NE(mover, nullptr);
		EXPECT_EQ(mover->type, DDoor::doorRaise);

		// Rising, one step a tic, until it reaches the open height.
		double last = CeilingAt(door, 584, 128);
		int tics = 0;
		for (; tics < 200 && CeilingAt(door, 584, 128) < open; tics++)
		{
			G_Ticker();
			EXPECT_GE(CeilingAt(door, 584, 128), last);
			last = CeilingAt(door, 584, 128);
		}
		ASSERT_EQ(CeilingAt(door, 584, 128), open) << "after " << tics << " tics";
		EXPECT_GT(tics, 10);

		// It waits open for a good while, then comes down to the floor and
		// lets go of the sector.
		for (int i = 0; i < 100; i++)
			G_Ticker();
		EXPECT_EQ(CeilingAt(door, 584, 128), open);
		for (tics = 0; tics < 400 && door->ceilingdata != nullptr; tics++)
			G_Ticker();
		EXPECT_EQ(door->ceilingdata, nullptr);
		EXPECT_EQ(CeilingAt(door, 584, 128), closed);
		EXPECT_GT(tics, 60);
	}
}

} // namespace
