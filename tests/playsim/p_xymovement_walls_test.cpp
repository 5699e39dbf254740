// Players against walls: the jump out of water onto a ledge, and the old
// wall running that lets a player sliding along a wall keep its whole speed.

#include "gameflow/d_dmflags.h"
#include "playsim/p_xymovement.h"
#include "playsim/tick_testing.h"

namespace
{

class XYWallTest : public TickTest
{
protected:
	// Cell (1, 0) is a ledge 64 high: too high to step onto from the floor
	// of cell (0, 0).
	void LoadLedge()
	{
		GridLevelDesc desc;
		desc.heights = {{0, 128}, {64, 192}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
		LoadLevel(desc);
	}

	AActor *Thing(double x, double y, double z = 0.) { return Spawn(NamedClass("WallThing"), x, y, z); }

	// The player's body, sliding along walls as player bodies do.
	AActor *Swimmer(double x, double y, double z = 0.)
	{
		AActor *body = PlayerBody(x, y, 0, z);
		body->flags2 |= MF2_SLIDESONWALLS;
		return body;
	}
};

TEST_F(XYWallTest, APlayerInWaterPushingAgainstALedgeJumps)
{
	LoadLedge();
	struct Case
	{
		const char *what;
		bool player;
		int waterlevel;
		int forward, side;
		bool ledge;     // else the cell's outer wall, which has no back
		bool jumps;
	};
	const Case cases[] = {
	    {"waist deep, walking", true, 2, 1, 0, true, true},
	    {"knee deep, walking", true, 1, 1, 0, true, true},
	    {"waist deep, strafing", true, 2, 0, -1, true, true},
	    {"dry", true, 0, 1, 0, true, false},
	    {"under water", true, 3, 1, 0, true, false},
	    {"holding no key", true, 2, 0, 0, true, false},
	    {"against a wall with no back", true, 2, 1, 0, false, false},
	    {"a monster", false, 2, 1, 0, true, false},
	};
	for (const Case &c : cases)
	{
		const double x = c.ledge ? FirstEdge() - 20 : Left(0) + 20;
		AActor *actor = c.player ? Swimmer(x, Grid->CenterY(0)) : Thing(x, Grid->CenterY(0));
		actor->flags2 |= MF2_SLIDESONWALLS;
		actor->waterlevel = c.waterlevel;
		players[0].cmd.ucmd.forwardmove = c.forward;
		players[0].cmd.ucmd.sidemove = c.side;
		actor->Vel = DVector3(c.ledge ? 6. : -6., 0., 0.);
		P_XYMovement(actor, DVector2(0., 0.));
		EXPECT_EQ(actor->Vel.Z, c.jumps ? 3.5 : 0.) << c.what;
		// Blocked all the same.
		EXPECT_EQ(actor->Sector, Grid->Cell(0, 0)) << c.what;
		actor->player = nullptr;
		players[0].mo = nullptr;
		actor->Destroy();
	}
}

// Swimming against the ledge, the player rises by the jump speed every tic
// that the wall blocks it, until it can step up; then it walks on.
TEST_F(XYWallTest, ASwimmerClimbsOutOntoTheLedge)
{
	LoadLedge();
	// The pool of cell (0, 0) is filled to 40 by the water of its control
	// sector.
	sector_t *pool = Grid->Cell(0, 0);
	sector_t *control = Grid->Cell(2, 1);
	control->floorplane.set(0, 0, 1, -40.);
	control->MoreFlags = 0x20;
	pool->heightsec = control;

	struct Case
	{
		int forward;
		bool climbs;
	};
	for (const Case &c : {Case{1, true}, Case{0, false}})
	{
		// A unit short of the ledge's wall.
		const double startx = FirstEdge() - 17;
		AActor *body = Swimmer(startx, Grid->CenterY(0));
		// The eyes above the surface.
		players[0].viewheight = 41;
		body->UpdateWaterLevel(false);
		ASSERT_EQ(body->waterlevel, 2);
		players[0].cmd.ucmd.forwardmove = c.forward;
		double lastz = body->pos.Z;
		int tic = 0;
		for (; tic < 35 && body->pos.Z < 64; tic++)
		{
			// Holding the key keeps the thrust up.
			body->Vel.X = 4;
			body->Tick();
			if (c.climbs && body->pos.Z < 40)
			{
				// While it is blocked and wet it rises at the jump speed.
				EXPECT_EQ(body->pos.Z - lastz, 3.5) << tic;
				EXPECT_LE(body->pos.X + body->radius, FirstEdge()) << tic;
			}
			lastz = body->pos.Z;
		}
		if (c.climbs)
		{
			// Out of the water by 40 and stepped up 24 from there, onto the
			// ledge's edge.
			EXPECT_EQ(body->pos.Z, 64.);
			EXPECT_EQ(body->floorz, 64.);
			EXPECT_GT(body->pos.X + body->radius, FirstEdge());
			EXPECT_LT(tic, 16);
		}
		else
		{
			EXPECT_LE(body->pos.Z, 0.);
			EXPECT_LE(body->pos.X + body->radius, FirstEdge());
		}
		body->player = nullptr;
		players[0].mo = nullptr;
		body->Destroy();
	}
	pool->heightsec = nullptr;
}

// With the wall-running compatibility bit a player's speed is capped at
// 30 per axis, keeping its direction, even out of water; a monster's is not.
TEST_F(XYWallTest, WallRunningCapsAPlayersSpeedKeepingItsDirection)
{
	LoadLevel();
	struct Case
	{
		bool wallrun, player;
		DVector2 moved;
	};
	const Case cases[] = {
	    {false, true, DVector2(40., 10.)},
	    {true, true, DVector2(30., 7.5)},
	    {true, false, DVector2(40., 10.)},
	};
	for (const Case &c : cases)
	{
		i_compatflags = c.wallrun ? COMPATF_WALLRUN : 0;
		const double x = Grid->CenterX(0) - 40, y = Grid->CenterY(0) - 20;
		AActor *actor = c.player ? Swimmer(x, y) : Thing(x, y);
		actor->Vel = DVector3(40., 10., 0.);
		P_XYMovement(actor, DVector2(0., 0.));
		EXPECT_EQ(actor->pos.X - x, c.moved.X) << c.wallrun << c.player;
		EXPECT_EQ(actor->pos.Y - y, c.moved.Y) << c.wallrun << c.player;
		actor->player = nullptr;
		players[0].mo = nullptr;
		actor->Destroy();
	}
}

// A player running into a wall at an angle slides along it. Sliding the
// whole velocity at once, with the rest of the move still tried, carries
// it further along the wall than the sliding of one step.
TEST_F(XYWallTest, AWallRunningPlayerSlidesFurtherAlongTheWall)
{
	LoadLevel();
	Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0))->flags |= ML_BLOCKING;
	double along[2] = {};
	for (bool wallrun : {false, true})
	{
		i_compatflags = wallrun ? COMPATF_WALLRUN : 0;
		const double x = FirstEdge() - 18, y = Grid->CenterY(0) - 40;
		AActor *body = Swimmer(x, y);
		players[0].cmd.ucmd.forwardmove = 1;
		// Two steps of (10, 10); the first meets the wall.
		body->Vel = DVector3(20., 20., 0.);
		P_XYMovement(body, DVector2(0., 0.));
		EXPECT_LE(body->pos.X + body->radius, FirstEdge()) << wallrun;
		EXPECT_GT(body->pos.Y, y) << wallrun;
		along[wallrun] = body->pos.Y - y;
		body->player = nullptr;
		players[0].mo = nullptr;
		body->Destroy();
	}
	EXPECT_GT(along[1], along[0] + 5);
}

} // namespace
