// Sliding along walls and walking on slopes.

#include <gtest/gtest.h>

#include <cmath>

#include "playsim/move_testing.h"
#include "playsim/p_slide.h"
#include "support/net_command_runner.h"
#include "support/sound_harness.h"

namespace
{

class SlideTest : public MoveTest
{
protected:
	// A living player's body 2 units from the level's west wall.
	AActor *BodyAtWall()
	{
		AActor *body = PlacePlayer(Left(0) + 18, Grid->CenterY(0));
		body->health = 100;
		body->Friction = 1;
		body->floorz = 0;
		body->floorsector = Grid->Cell(0, 0);
		return body;
	}
};

TEST_F(SlideTest, RunningDiagonallyIntoAWallKeepsTheComponentAlongIt)
{
	Load();
	AActor *body = BodyAtWall();
	const DVector2 start = body->pos.XY();
	players[0].Vel = DVector2(-10, 10);
	P_SlideMove(body, DVector2(-8, 8), 1);
	// A quarter of the move reaches the wall; less the back-off of 1/32 of
	// it, the body goes there, then on along the wall with the rest.
	const double reach = 0.25 - 1 / 32.;
	EXPECT_EQ(body->pos.X, start.X - 8 * reach);
	EXPECT_EQ(body->pos.Y, start.Y + 8 * reach + 6);
	EXPECT_EQ(body->Vel.X, 0);
	EXPECT_EQ(body->Vel.Y, 6);
	// The player's own velocity is lowered to the body's.
	EXPECT_EQ(players[0].Vel, DVector2(0, 6));
}

TEST_F(SlideTest, RunningStraightIntoAWallStops)
{
	Load();
	AActor *body = BodyAtWall();
	const DVector2 start = body->pos.XY();
	P_SlideMove(body, DVector2(-8, 0), 3);
	EXPECT_EQ(body->pos.X, start.X - 8 * (0.25 - 1 / 32.));
	EXPECT_EQ(body->pos.Y, start.Y);
	EXPECT_EQ(body->Vel.XY(), DVector2(0, 0));
}

TEST_F(SlideTest, ABodyWaitingForItsReactionDoesNotSlide)
{
	Load();
	AActor *body = BodyAtWall();
	body->reactiontime = 5;
	const DVector3 start = body->pos;
	body->Vel = DVector3(-8, 8, 0);
	P_SlideMove(body, DVector2(-8, 8), 1);
	EXPECT_EQ(body->pos, start);
	EXPECT_EQ(body->Vel, DVector3(-8, 8, 0));
}

TEST_F(SlideTest, OnIceAFastPlayerBouncesOffTheWallAndGrunts)
{
	Load();
	sector_t *ice = Grid->Cell(0, 0);
	ice->Flags |= 0x10;
	ice->friction = 0.97;
	ice->movefactor = FrictionToMoveFactor(0.97);
	AActor *body = BodyAtWall();
	const DVector2 start = body->pos.XY();
	HeardLog().Clear();
	P_SlideMove(body, DVector2(-8, 2), 1);
	const double reach = 0.25 - 1 / 32.;
	// Three quarters of the move are left: (-6, 1.5), turned back at half
	// speed.
	EXPECT_EQ(body->Vel.XY(), DVector2(3, 0.75));
	EXPECT_EQ(body->pos.XY(), DVector2(start.X - 8 * reach + 3, start.Y + 2 * reach + 0.75));
	EXPECT_TRUE(Recorded(StandInCall("S_Sound", body, 2, FSoundID("*grunt"), 1., double(1.001f))));

	// Slow, or without variable friction, it only slides.
	for (bool slow : {true, false})
	{
		SetServerVar(var_friction, slow);
		body->SetOrigin(start.X, start.Y, 0., false);
		HeardLog().Clear();
		const DVector2 move = slow ? DVector2(-4, 1) : DVector2(-8, 2);
		P_SlideMove(body, move, 1);
		EXPECT_EQ(body->Vel.X, 0) << slow;
		EXPECT_EQ(CountCalls("S_Sound"), 0) << slow;
	}
}

TEST_F(SlideTest, AtASlantedWallTheMoveIsProjectedOntoIt)
{
	GridLevelDesc desc;
	// A wall across cell (1, 0) along y = x - 28, facing down and right.
	desc.diagonals = {{1, 0, -164, -192, -52, -80, true}};
	Load(desc);
	line_t *wall = &level.lines[unsigned(Grid->FirstDiagonal())];
	AActor *mover = Walker(-100, -150);
	mover->radius = 8;
	mover->floorz = 0;
	mover->floorsector = Grid->Cell(1, 0);
	ASSERT_EQ(P_PointOnLineSide(mover->pos.XY(), wall), 0);
	P_SlideMove(mover, DVector2(0, 16), 1);
	// The box's corner meets the wall after 6 of the 16 units; what is left
	// runs along the wall, up and to the right.
	EXPECT_NEAR(mover->Vel.X * wall->dy - mover->Vel.Y * wall->dx, 0, 1e-9);
	EXPECT_NEAR(mover->Vel.X, 5, 1e-9);
	EXPECT_NEAR(mover->Vel.Y, 5, 1e-9);
	EXPECT_NEAR(mover->pos.X, -95, 1e-9);
	EXPECT_NEAR(mover->pos.Y, -150 + 16 * (0.375 - 1 / 32.) + 5, 1e-9);
	EXPECT_EQ(P_PointOnLineSide(mover->pos.XY(), wall), 0);
}

class SlopeWalkTest : public MoveTest
{
protected:
	// Cell (1, 0) rises eastward with the normal's z at nz, from height
	// edgez at its west edge; cell (0, 0) west of it stays flat at 0.
	void LoadSlope(double nz, double edgez)
	{
		Load();
		const double nx = -std::sqrt(1 - nz * nz);
		secplane_t &plane = Grid->Cell(1, 0)->floorplane;
		// nx * x + nz * z + D = 0 holds at (Left(1), edgez).
		plane.set(nx, 0, nz, -(nx * Left(1) + nz * edgez));
	}
	AActor *OnSlope(double x)
	{
		const secplane_t &plane = Grid->Cell(1, 0)->floorplane;
		AActor *actor = Walker(x, Grid->CenterY(0), plane.ZatPoint(x, Grid->CenterY(0)));
		actor->floorz = actor->pos.Z;
		actor->floorsector = Grid->Cell(1, 0);
		return actor;
	}
};

TEST_F(SlopeWalkTest, FlatFloorsAndWeightlessOrAirborneActorsAreLeftAlone)
{
	Load();
	AActor *flat = Walker(Grid->CenterX(1), Grid->CenterY(0));
	flat->floorsector = Grid->Cell(1, 0);
	DVector2 move(-4, 0);
	EXPECT_EQ(P_CheckSlopeWalk(flat, move), nullptr);
	EXPECT_EQ(move, DVector2(-4, 0));
	TearDown();
	SetUp();

	LoadSlope(0.9, 0);
	AActor *walker = OnSlope(Left(1) + 60);
	walker->flags |= MF_NOGRAVITY;
	EXPECT_EQ(P_CheckSlopeWalk(walker, move), nullptr);
	walker->flags &= ~MF_NOGRAVITY;
	walker->pos.Z += 1.5;
	EXPECT_EQ(P_CheckSlopeWalk(walker, move), nullptr);
	EXPECT_EQ(move, DVector2(-4, 0));
}

TEST_F(SlopeWalkTest, AWalkableSlopeBendsTheMoveOntoItself)
{
	LoadSlope(0.9, 0);
	AActor *walker = OnSlope(Left(1) + 60);
	const secplane_t &plane = Grid->Cell(1, 0)->floorplane;
	// Uphill: the destination is pulled back onto the plane.
	DVector2 up(4, 0);
	EXPECT_EQ(P_CheckSlopeWalk(walker, up), &plane);
	EXPECT_LT(up.X, 4);
	EXPECT_GT(up.X, 0);
	EXPECT_EQ(up.Y, 0);
	// Downhill on the plane: the move follows it further down.
	DVector2 down(-4, 0);
	EXPECT_EQ(P_CheckSlopeWalk(walker, down), &plane);
	EXPECT_LT(down.X, -4);
	// Off the plane by more than 1/65536 downhill does not follow.
	walker->pos.Z += 0.5;
	DVector2 hover(-4, 0);
	EXPECT_EQ(P_CheckSlopeWalk(walker, hover), nullptr);
	EXPECT_EQ(hover, DVector2(-4, 0));
}

TEST_F(SlopeWalkTest, ASteepSlopePushesBackUnlessWalkableFloorIsNear)
{
	struct Case
	{
		const char *what;
		double nz, dx; // the walker's distance from the foot of the slope
		uint32_t flags;
		bool pushed;
	};
	// Near the foot of the slope cell (0, 0)'s flat floor at 0 is within
	// step height of the walker; 100 further up it is not.
	const Case cases[] = {
	    {"steep beside flat ground", 0.6, 10, 0, false},
	    {"steep away from flat ground", 0.6, 100, 0, true},
	    {"almost steep beside flat ground", 0.5, 10, 0, false},
	    {"too steep beside flat ground", 0.45, 10, 0, true},
	    {"no clipping", 0.45, 100, MF_NOCLIP, false},
	};
	for (const Case &c : cases)
	{
		LoadSlope(c.nz, 0);
		AActor *walker = OnSlope(Left(1) + c.dx);
		walker->flags |= c.flags;
		walker->Vel = DVector3(4, 0, 0);
		const secplane_t &plane = Grid->Cell(1, 0)->floorplane;
		DVector2 move(4, 0);
		EXPECT_EQ(P_CheckSlopeWalk(walker, move), &plane) << c.what;
		if (c.pushed)
		{
			EXPECT_EQ(move, DVector2(plane.normal.X * 2, plane.normal.Y * 2)) << c.what;
			EXPECT_EQ(walker->Vel.XY(), move) << c.what;
		}
		else
		{
			EXPECT_EQ(move, DVector2(4, 0)) << c.what;
			EXPECT_EQ(walker->Vel.XY(), DVector2(4, 0)) << c.what;
		}
		TearDown();
		SetUp();
	}
}

} // namespace
