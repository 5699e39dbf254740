// The test game's lift, played in-process: the second map started through
// the console and the game ticker, the player pressing use at the lift's
// face in the east hall and then standing on it. The lift goes down to
// just above the low yard's floor with the player on it, waits there and
// carries the player back up.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_plats.h"
#include "network/d_net.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "playsim/p_maputl.h"
#include "program/g_ticker.h"
#include "testgame_session_testing.h"

namespace
{

using LiftTestGameTest = TestGameSessionTest;

void SetLiftCommands(const ticcmd_t &cmd)
{
	for (ticcmd_t &slot : netcmds[0])
		slot = cmd;
}

double LiftFloorAt(const sector_t *sec)
{
	return sec->floorplane.ZatPoint(880, 128);
}

TEST_F(LiftTestGameTest, ThePlayerRidesTheLiftDownAndBackUp)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("map MAP02");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);

	sector_t *lift = P_PointInSectorBuggy(880, 128);
	sector_t *hall = P_PointInSectorBuggy(820, 128);
	sector_t *yard = P_PointInSectorBuggy(1000, 40);
	ASSERT_NE(lift, hall);
	const double top = LiftFloorAt(lift);
	// Down to the lowest floor around it, 8 above.
	const double bottom = yard->floorplane.ZatPoint(1000, 40) + 8;
	ASSERT_LT(bottom, top - 64);

	// Used from the east hall, facing east.
	ASSERT_TRUE(P_TeleportMove(pawn, DVector3(820, 128, hall->floorplane.ZatPoint(820, 128)), false));
	pawn->angle = DAngle(0.);
	pawn->Vel = DVector3(0, 0, 0);
	G_Ticker();
	ASSERT_EQ(lift->floordata.Get(), nullptr);
	ticcmd_t use{};
	use.ucmd.buttons = BT_USE;
	SetLiftCommands(use);
	G_Ticker();
	SetLiftCommands(ticcmd_t{});
	auto *plat = dynamic_cast<DPlat *>(lift->floordata.Get());
	ASSERT_NE(plat, nullptr);
	EXPECT_EQ(plat->type, DPlat::platDownWaitUpStay);

	// The player steps onto it and goes down with the floor, tic by tic.
	ASSERT_TRUE(P_TeleportMove(pawn, DVector3(880, 128, LiftFloorAt(lift)), false));
	pawn->Vel = DVector3(0, 0, 0);
	int tics = 0;
	for (; tics < 200 && LiftFloorAt(lift) > bottom; tics++)
	{
		const double before = LiftFloorAt(lift);
		G_Ticker();
		EXPECT_LT(LiftFloorAt(lift), before);
		EXPECT_EQ(pawn->pos.Z, LiftFloorAt(lift)) << "after " << tics << " tics";
	}
	ASSERT_EQ(LiftFloorAt(lift), bottom);
	EXPECT_GT(tics, 10);

	// It waits at the bottom, then comes back up with the player and lets
	// go of the sector.
	for (int i = 0; i < 60; i++)
		G_Ticker();
	EXPECT_EQ(LiftFloorAt(lift), bottom);
	EXPECT_EQ(pawn->pos.Z, bottom);
	for (tics = 0; tics < 400 && lift->floordata.Get() != nullptr; tics++)
		G_Ticker();
	EXPECT_EQ(lift->floordata.Get(), nullptr);
	EXPECT_EQ(LiftFloorAt(lift), top);
	EXPECT_EQ(pawn->pos.Z, top);
	EXPECT_GT(tics, 60);
}

} // namespace
