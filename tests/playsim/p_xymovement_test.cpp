// Horizontal movement: carry, wind, limits, steps, blocked moves of actors
// and missiles, and friction.

#include "playsim/p_xymovement.h"
#include "playsim/tick_testing.h"
#include "support/sound_harness.h"
#include "textures/r_sky.h"

namespace
{

// Fixture for the horizontal movement tests; it saves skyflatnum before each test and puts it back
// after, because the sky test assigns its own sky texture.
class XYMovementTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		savedSky = skyflatnum;
	}
	void TearDown() override
	{
		skyflatnum = savedSky;
		TickTest::TearDown();
	}

	// Every plain actor in these tests comes from the one XYThing class; z defaults to 0.
	AActor *Thing(double x, double y, double z = 0.) { return Spawn(NamedClass("XYThing"), x, y, z); }

	// A missile class with a death state, and one for deaths in the sky.
	static PClassActor *RocketClass()
	{
		// Exploded looks the states up through this same call, so it relies on each call giving
		// the class that Missile spawned.
		return NamedClass("XYRocket", {{.Label = "Spawn", .Frames = "THNG A 100"},
		                                  {.Label = "Death", .Frames = "THNG A 50"},
		                                  {.Label = "Death.Sky", .Frames = "THNG A 60"}});
	}
	// True only for a missile that still exists, sits in exactly the named state, has lost
	// MF_MISSILE and has zero velocity; this is how an explosion is told apart from a missile that
	// Gone reports as removed.
	static bool Exploded(AActor *missile, const char *state = "Death")
	{
		return !(missile->ObjFlags & ObjDestroyed) && missile->curstate == RocketClass()->FindStateByString(state, true) &&
		       !(missile->flags & MF_MISSILE) && missile->Vel == DVector3(0., 0., 0.);
	}

	// Builds a moving missile; Speed is taken from the velocity, so (-10, 0, 0) gives Speed 10,
	// which the reflection cases compare against.
	AActor *Missile(double x, double y, double z, DVector3 vel)
	{
		AActor *missile = Spawn(RocketClass(), x, y, z);
		// Out of the blockmap, as missiles are.
		missile->UnlinkFromWorld();
		missile->flags |= MF_MISSILE | MF_NOGRAVITY | MF_NOBLOCKMAP;
		missile->flags &= ~MF_SOLID;
		missile->LinkToWorld();
		missile->radius = 8;
		missile->Height = 8;
		missile->Vel = vel;
		missile->Speed = vel.Length();
		return missile;
	}

	FTextureID savedSky;
};

TEST_F(XYMovementTest, ASlowCarryMovesWithoutSpeedingUpAFastOneAddsSpeed)
{
	LoadLevel();
	struct Case
	{
		DVector2 carry;
		double moved;
		double vel;
	};
	// A 0.5 carry moves the actor 0.5 and leaves its speed at 0; a carry of 1 moves it only
	// 0.09375, and that 0.09375 stays as speed, times the friction 0.90625.
	const Case cases[] = {
	    {DVector2(0.5, 0.), 0.5, 0.},
	    {DVector2(1., 0.), 0.09375, 0.09375 * 0.90625},
	};
	for (const Case &c : cases)
	{
		AActor *actor = Thing(Grid->CenterX(0), Grid->CenterY(0));
		const double start = actor->pos.X;
		P_XYMovement(actor, c.carry);
		EXPECT_EQ(actor->pos.X - start, c.moved) << c.carry.X;
		EXPECT_EQ(actor->Vel.X, c.vel) << c.carry.X;
		actor->Destroy();
	}
}

TEST_F(XYMovementTest, TheSpeedLimitKeepsTheDirection)
{
	LoadLevel();
	AActor *actor = Thing(Grid->CenterX(0), Grid->CenterY(0));
	actor->Vel = DVector3(0., 0., 6000.);
	P_XYMovement(actor, DVector2(0., 0.));
	// The limit of 5000 scales the whole vector by 5000 / 6000, so the direction is kept; 4999 is
	// under the limit and is left unchanged.
	EXPECT_EQ(actor->Vel.Z, 6000. * (5000. / 6000.));
	actor->Vel = DVector3(0., 0., 4999.);
	P_XYMovement(actor, DVector2(0., 0.));
	EXPECT_EQ(actor->Vel.Z, 4999.);
}

TEST_F(XYMovementTest, WindPushesByTheSectorsSpecial)
{
	struct Case
	{
		int special;
		DVector2 push;
	};
	// Each special gives one push in units of 1/32, for example 40 pushes 5/32 along +X and 48
	// pushes 25/32 along -Y.
	const Case cases[] = {
	    {40, DVector2(5 / 32., 0.)},
	    {44, DVector2(0., 10 / 32.)},
	    {48, DVector2(0., -25 / 32.)},
	    {49, DVector2(-5 / 32., 0.)},
	};
	LoadLevel();
	for (const Case &c : cases)
	{
		Grid->Cell(0, 0)->special = int16_t(c.special);
		AActor *actor = Thing(Grid->CenterX(0), Grid->CenterY(0));
		actor->flags2 |= MF2_WINDTHRUST;
		const DVector3 start = actor->pos;
		P_XYMovement(actor, DVector2(0., 0.));
		// The push moves the actor, then friction takes its share.
		EXPECT_NEAR(actor->pos.X - start.X, c.push.X, 1e-12) << c.special;
		EXPECT_NEAR(actor->pos.Y - start.Y, c.push.Y, 1e-12) << c.special;
		// The speed left afterwards is the push times the ground friction 0.90625.
		EXPECT_NEAR(actor->Vel.X, c.push.X * 0.90625, 1e-12) << c.special;
		EXPECT_NEAR(actor->Vel.Y, c.push.Y * 0.90625, 1e-12) << c.special;
		actor->Destroy();
	}
}

TEST_F(XYMovementTest, FastMovesAreCutIntoStepsThatDoNotSkipThinWalls)
{
	// A wall 4 units thick between cells: a 30-unit move of a radius 11
	// actor takes four steps and stops at the wall.
	GridLevelDesc desc;
	LoadLevel(desc);
	// A radius of 0 must stop at the wall too, with no box to catch the line.
	for (double radius : {11., 0.})
	{
		AActor *actor = Thing(FirstEdge() - 60, Grid->CenterY(0));
		actor->radius = radius;
		actor->UnlinkFromWorld();
		actor->LinkToWorld();
		Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0))->flags |= ML_BLOCKING;
		// The Y part makes the move diagonal, so stopping at the wall cannot depend on a move
		// straight along X.
		actor->Vel = DVector3(30., 10., 0.);
		P_XYMovement(actor, DVector2(0., 0.));
		// Starting 60 short, the first 30-unit move is free and ends exactly 30 short of the line.
		EXPECT_EQ(actor->pos.X, FirstEdge() - 30) << radius;
		P_XYMovement(actor, DVector2(0., 0.));
		// The second move would cross the line, so the actor's front edge must end at or before
		// it.
		EXPECT_LE(actor->pos.X + actor->radius, FirstEdge()) << radius;
		actor->Destroy();
	}
}

// Two blocking lines 4 units apart inside cell 0: a 30-unit move of a
// radius 11 actor that started 13 units short of them would, taken whole,
// end with the box past both, and only the check of each step stops it.
TEST_F(XYMovementTest, AWallThinnerThanAWholeMoveStopsTheSteps)
{
	constexpr int16_t WALL = -200;
	GridLevelDesc desc;
	desc.diagonals.push_back({0, 0, WALL, -190, WALL, -82});
	desc.diagonals.push_back({0, 0, WALL + 4, -82, WALL + 4, -190});
	LoadLevel(desc);
	// Both added lines are marked blocking, found by index from the first diagonal.
	for (int i = 0; i < 2; i++)
		level.lines[unsigned(Grid->FirstDiagonal() + i)].flags |= ML_BLOCKING;
	for (DVector2 vel : {DVector2(30., 0.), DVector2(30., 10.)})
	{
		// The box front starts at -202, 2 units short of the first line; a whole 30-unit move
		// would put it at -170, past both lines at -200 and -196.
		AActor *actor = Thing(WALL - 13, Grid->CenterY(0));
		actor->radius = 11;
		actor->UnlinkFromWorld();
		actor->LinkToWorld();
		actor->Vel = DVector3(vel, 0.);
		P_XYMovement(actor, DVector2(0., 0.));
		EXPECT_LE(actor->pos.X + actor->radius, WALL) << vel.Y;
		actor->Destroy();
	}
}

TEST_F(XYMovementTest, BlockedActorsStopUnlessTheySlide)
{
	LoadLevel();
	Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0))->flags |= ML_BLOCKING;
	struct Case
	{
		const char *what;
		uint32_t flags2;
		DVector2 carry;
		bool slides;
	};
	// A walker that hits the wall loses all its speed; MF2_SLIDESONWALLS or a carry lets it keep
	// moving along Y.
	const Case cases[] = {
	    {"walker", 0, DVector2(0., 0.), false},
	    {"slider", MF2_SLIDESONWALLS, DVector2(0., 0.), true},
	    {"on a conveyor", 0, DVector2(0.25, 0.25), true},
	};
	for (const Case &c : cases)
	{
		AActor *actor = Thing(FirstEdge() - 20, Grid->CenterY(0));
		actor->flags2 |= c.flags2;
		actor->Vel = DVector3(8., 8., 0.);
		const double y = actor->pos.Y;
		P_XYMovement(actor, c.carry);
		EXPECT_EQ(actor->pos.Y > y, c.slides) << c.what;
		if (!c.slides)
		{
			EXPECT_EQ(actor->Vel.XY(), DVector2(0., 0.)) << c.what;
		}
		// In no case may the actor, 20 short of the line, get closer than 16 to it.
		EXPECT_LE(actor->pos.X, FirstEdge() - 16) << c.what;
		actor->Destroy();
	}
}

TEST_F(XYMovementTest, BlockedByAnActorTheSliderKeepsTheFreeAxis)
{
	LoadLevel();
	AActor *post = Thing(Grid->CenterX(1), Grid->CenterY(0));
	post->flags |= MF_SOLID;
	// Both actors are solid and 33 apart along X, so the X part of the move is blocked by the post
	// while the Y part is free.
	AActor *actor = Thing(Grid->CenterX(1) - 33, Grid->CenterY(0));
	actor->flags |= MF_SOLID;
	actor->flags2 |= MF2_SLIDESONWALLS;
	actor->Vel = DVector3(4., 4., 0.);
	const DVector3 start = actor->pos;
	P_XYMovement(actor, DVector2(0., 0.));
	EXPECT_EQ(actor->pos.X, start.X);
	EXPECT_EQ(actor->pos.Y, start.Y + 4);
	EXPECT_EQ(actor->Vel.X, 0.);
	// The blocked axis loses its speed; the free axis keeps its 4, times friction.
	EXPECT_EQ(actor->Vel.Y, 4 * 0.90625);
}

TEST_F(XYMovementTest, MissilesExplodeOnWallsAndVanishIntoTheSky)
{
	// The line's back sector is the low one on the left.
	GridLevelDesc desc;
	// Only cell 0 has the low ceiling of 64; a missile at height 80 flying into it from cell 1
	// hits the upper wall above the line.
	desc.heights = {{0, 64}, {0, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
	LoadLevel(desc);
	const FTextureID sky(91);
	// The sky texture takes an arbitrary ID; TearDown restores skyflatnum afterwards.
	skyflatnum = sky;
	line_t *between = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	ASSERT_EQ(between->backsector, Grid->Cell(0, 0));

	// Under a normal low ceiling: an explosion at the ceiling line.
	AActor *rocket = Missile(FirstEdge() + 12, Grid->CenterY(0), 80., DVector3(-10., 0., 0.));
	P_XYMovement(rocket, DVector2(0., 0.));
	EXPECT_TRUE(Exploded(rocket));

	Grid->Cell(0, 0)->SetTexture(sector_t::ceiling, sky);
	HeardLog().Clear();
	AActor *skyward = Missile(FirstEdge() + 12, Grid->CenterY(0), 80., DVector3(-10., 0., 0.));
	P_XYMovement(skyward, DVector2(0., 0.));
	// With a sky ceiling in cell 0, the same missile is removed instead of exploding.
	EXPECT_TRUE(Gone(skyward));

	AActor *exploder = Missile(FirstEdge() + 12, Grid->CenterY(0), 80., DVector3(-10., 0., 0.));
	// MF3_SKYEXPLODE makes it explode even at the sky, and in the Death.Sky state rather than
	// plain Death.
	exploder->flags3 |= MF3_SKYEXPLODE;
	P_XYMovement(exploder, DVector2(0., 0.));
	EXPECT_FALSE(Gone(exploder));
	EXPECT_TRUE(Exploded(exploder, "Death.Sky"));

	// Below the sky ceiling's height it explodes as on any wall.
	between->flags |= ML_BLOCKEVERYTHING;
	// At height 20 the missile is below the low ceiling, so it meets the line itself, which
	// ML_BLOCKEVERYTHING now blocks.
	AActor *low = Missile(FirstEdge() + 12, Grid->CenterY(0), 20., DVector3(-10., 0., 0.));
	P_XYMovement(low, DVector2(0., 0.));
	EXPECT_TRUE(Exploded(low));

	// A horizon line swallows missiles too.
	line_t *outer = Grid->Between(Grid->Cell(1, 1), nullptr);
	ASSERT_NE(outer, nullptr);
	// The missile flies +Y across the outer line of cell (1, 1), which has special 9.
	outer->special = 9;
	AActor *lost = Missile(Grid->CenterX(1), Bottom(2) - 12, 40., DVector3(0., 10., 0.));
	P_XYMovement(lost, DVector2(0., 0.));
	EXPECT_TRUE(Gone(lost));
}

TEST_F(XYMovementTest, ReflectiveActorsTurnMissilesBack)
{
	LoadLevel();
	struct Case
	{
		const char *what;
		uint32_t flags7;
		bool withtarget;
	};
	const Case cases[] = {
	    {"plain", 0, false},
	    {"mirror without targets", MF7_MIRRORREFLECT, false},
	    {"mirror", MF7_MIRRORREFLECT, true},
	    {"aim", MF7_AIMREFLECT, true},
	};
	for (const Case &c : cases)
	{
		AActor *shield = Thing(Grid->CenterX(1), Grid->CenterY(0));
		shield->flags |= MF_SOLID | MF_SHOOTABLE;
		shield->flags2 |= MF2_REFLECTIVE;
		shield->flags7 |= c.flags7;
		AActor *shooter = Thing(Grid->CenterX(0) - 40, Grid->CenterY(0));
		// Velocity (8, 0, 2) carries the missile toward the shield 30 units away; the 2 along Z
		// later checks how Z is reflected.
		AActor *missile = Missile(Grid->CenterX(1) - 30, Grid->CenterY(0), 10., DVector3(8., 0., 2.));
		missile->UnlinkFromWorld();
		// Unlike the other missiles this one must be in the blockmap, so it can meet the shield.
		missile->flags &= ~MF_NOBLOCKMAP;
		missile->LinkToWorld();
		if (c.withtarget)
			missile->target = shooter;
		P_XYMovement(missile, DVector2(0., 0.));
		// After a reflection the shield is the missile's target in every case, with or without a
		// previous target.
		EXPECT_EQ(missile->target, shield) << c.what;
		EXPECT_TRUE(missile->flags & MF_MISSILE) << c.what;
		if (c.flags7 == MF7_MIRRORREFLECT && c.withtarget)
		{
			// A mirror reflection with a target reverses and halves the whole velocity: (8, 0, 2)
			// becomes (-4, 0, -1).
			EXPECT_EQ(missile->Vel, DVector3(-4., 0., -1.)) << c.what;
		}
		else if (c.flags7 == MF7_AIMREFLECT)
		{
			EXPECT_LT(missile->Vel.X, 0) << c.what;
			// An aimed reflection heads back at the missile's full Speed.
			EXPECT_NEAR(missile->Vel.Length(), missile->Speed, 1e-9) << c.what;
		}
		else
		{
			// Back along the line from the reflector (give or take a few
			// degrees), at half speed.
			EXPECT_NEAR(missile->angle.Degrees, 180., 8.) << c.what;
			EXPECT_EQ(missile->Vel.X, missile->Speed / 2 * missile->angle.Cos()) << c.what;
			EXPECT_EQ(missile->Vel.Y, missile->Speed / 2 * missile->angle.Sin()) << c.what;
			// The fallback keeps only the halved, reversed Z, from 2 to -1.
			EXPECT_EQ(missile->Vel.Z, -1.) << c.what;
		}
		shield->Destroy();
		shooter->Destroy();
		missile->Destroy();
	}
}

TEST_F(XYMovementTest, FrictionSlowsThenStops)
{
	LoadLevel();
	AActor *actor = Thing(Grid->CenterX(0), Grid->CenterY(0));
	actor->Vel = DVector3(1., 0., 0.);
	P_XYMovement(actor, DVector2(0., 0.));
	// One tick of ground friction multiplies the speed by 0.90625.
	EXPECT_EQ(actor->Vel.X, 0.90625);
	actor->Vel = DVector3(0.06, 0.01, 0.);
	actor->flags4 |= MF4_SCROLLMOVE;
	P_XYMovement(actor, DVector2(0., 0.));
	// A speed this small is cut to zero, and MF4_SCROLLMOVE is cleared along with it.
	EXPECT_EQ(actor->Vel.XY(), DVector2(0., 0.));
	EXPECT_FALSE(actor->flags4 & MF4_SCROLLMOVE);

	// Missiles keep their speed.
	AActor *missile = Missile(Grid->CenterX(0), Grid->CenterY(1), 20., DVector3(1., 0., 0.));
	P_XYMovement(missile, DVector2(0., 0.));
	// A missile gets no friction: its speed of 1 is unchanged.
	EXPECT_EQ(missile->Vel.X, 1.);
}

// A player's body that does not slide stops at the wall, and its bob stops
// with it: a still body gets no friction that would wear the bob down.
TEST_F(XYMovementTest, APlayerStoppedByAWallStopsBobbing)
{
	LoadLevel();
	Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0))->flags |= ML_BLOCKING;
	AActor *body = PlayerBody(FirstEdge() - 20, Grid->CenterY(0));
	body->flags2 &= ~MF2_SLIDESONWALLS;
	body->Vel = DVector3(8., 0., 0.);
	// The player's own velocity is separate from the body's and must be zeroed with it.
	players[0].Vel = DVector2(2., 0.);
	P_XYMovement(body, DVector2(0., 0.));
	EXPECT_EQ(body->Vel.XY(), DVector2(0., 0.));
	EXPECT_EQ(players[0].Vel, DVector2(0., 0.));
	EXPECT_LE(body->pos.X, FirstEdge() - body->radius);
}

TEST_F(XYMovementTest, APlayerHoldingAKeyKeepsSliding)
{
	LoadLevel();
	AActor *body = PlayerBody(Grid->CenterX(0), Grid->CenterY(0));
	// While a movement key is held, the slow speeds get friction instead of being zeroed; once
	// released, both the body's and the player's speeds go to 0.
	players[0].cmd.ucmd.forwardmove = 10;
	body->Vel = DVector3(0.05, 0., 0.);
	players[0].Vel = DVector2(0.5, 0.);
	P_XYMovement(body, DVector2(0., 0.));
	EXPECT_EQ(body->Vel.X, 0.05 * 0.90625);
	EXPECT_EQ(players[0].Vel.X, 0.5 * 0.90625);
	players[0].cmd.ucmd.forwardmove = 0;
	P_XYMovement(body, DVector2(0., 0.));
	EXPECT_EQ(body->Vel.X, 0.);
	EXPECT_EQ(players[0].Vel.X, 0.);
}

TEST_F(XYMovementTest, PlayersInTheAirTakeTheLevelsAirFriction)
{
	LoadLevel();
	// Air friction of 0.5 halves a player's speeds while it is 20 above the floor: the body's 2
	// becomes 1 and the player's 1 becomes 0.5.
	level.airfriction = 0.5;
	AActor *body = PlayerBody(Grid->CenterX(0), Grid->CenterY(0), 0, 20.);
	body->Vel = DVector3(2., 0., 0.);
	players[0].Vel = DVector2(1., 0.);
	P_XYMovement(body, DVector2(0., 0.));
	EXPECT_EQ(body->Vel.X, 1.);
	EXPECT_EQ(players[0].Vel.X, 0.5);
	AActor *monster = Thing(Grid->CenterX(1), Grid->CenterY(0), 20.);
	monster->Vel = DVector3(2., 0., 0.);
	P_XYMovement(monster, DVector2(0., 0.));
	// A monster in the air gets no friction, air or ground.
	EXPECT_EQ(monster->Vel.X, 2.);
}

TEST_F(XYMovementTest, ACorpseOverALedgeKeepsSliding)
{
	GridLevelDesc desc;
	desc.heights = {{0, 128}, {64, 192}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
	LoadLevel(desc);
	// Held up by the ledge's edge, its middle over the low floor.
	AActor *corpse = Thing(FirstEdge() - 6, Grid->CenterY(0), 64.);
	corpse->flags |= MF_CORPSE;
	corpse->flags &= ~MF_SOLID;
	P_FindFloorCeiling(corpse);
	ASSERT_EQ(corpse->floorz, 64.);
	ASSERT_EQ(corpse->dropoffz, 0.);
	corpse->Vel = DVector3(-1., 0., 0.);
	P_XYMovement(corpse, DVector2(0., 0.));
	// Hanging over the drop, the corpse keeps its speed of -1.
	EXPECT_EQ(corpse->Vel.X, -1.);
	// A live actor in the same place is slowed.
	corpse->flags &= ~MF_CORPSE;
	// The same actor without MF_CORPSE is slowed by friction.
	P_XYMovement(corpse, DVector2(0., 0.));
	EXPECT_EQ(corpse->Vel.X, -0.90625);
}

TEST_F(XYMovementTest, ASkullThatStopsEntersItsSeeState)
{
	LoadLevel();
	PClassActor *cls = Class("XYSkull", {{.Label = "Spawn", .Frames = "THNG A 100"}, {.Label = "See", .Frames = "THNG A 7"}});
	AActor *skull = Spawn(cls, Grid->CenterX(0), Grid->CenterY(0), 20.);
	skull->flags |= MF_SKULLFLY;
	// The skull has no horizontal speed, so it counts as stopped: it loses MF_SKULLFLY, all of its
	// speed, even along Z, and enters its See state.
	skull->Vel = DVector3(0., 0., 3.);
	P_XYMovement(skull, DVector2(0., 0.));
	EXPECT_FALSE(skull->flags & MF_SKULLFLY);
	EXPECT_EQ(skull->Vel, DVector3(0., 0., 0.));
	EXPECT_EQ(skull->curstate, skull->SeeState);
}

} // namespace
