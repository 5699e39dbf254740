// Bouncing off walls and actors.

#include <gtest/gtest.h>

#include <cmath>

#include "actors/states.h"
#include "playsim/actor_random.h"
#include "playsim/move_testing.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"

namespace
{

// Fixture whose missiles start beside the level's east wall; tests that need a fresh level per
// case call TearDown and then SetUp inside their loop, because MissileAtWall reloads the level and
// the bounce moves the missile.
class BounceTest : public MoveTest
{
protected:
	// A wall-bouncing missile 4 units from the level's east wall, moving
	// north-east.
	AActor *MissileAtWall(DVector2 vel = DVector2(8, 8))
	{
		// The level is loaded again on every call, so each call starts from an unmoved map.
		Load();
		// The 24-unit offset less the 20 passed here gives the 4-unit gap to Left(3) that the
		// comment above names.
		AActor *missile = Walker(Left(3) - 24, Grid->CenterY(0), 20.);
		missile->flags |= MF_MISSILE | MF_NOGRAVITY;
		missile->flags &= ~MF_SOLID;
		missile->bounceflags |= BOUNCE_BOUNCEONWALLS;
		// A factor of 1 keeps the speed, so the mirrored velocity can be checked exactly.
		missile->wallbouncefactor = 1;
		missile->Vel = DVector3(vel.X, vel.Y, 0);
		// Floor 0 and ceiling 128 are set by hand so the plane checks see known heights.
		missile->floorz = 0;
		missile->ceilingz = 128;
		missile->SetTag("missile");
		return missile;
	}
	// The outer wall of cell (2, 0) on the level's east side.
	line_t *EastWall() const
	{
		// Picks the one-sided line in front of cell (2, 0) whose two vertices both lie at x
		// Left(3); this is a vertical line on the east edge. It returns null if no line matches,
		// so callers assert before they use it.
		for (line_t &line : level.lines)
		{
			if (line.backsector == nullptr && line.frontsector == Grid->Cell(2, 0) && line.v1->x == Left(3) &&
			    line.v2->x == Left(3))
				return &line;
		}
		return nullptr;
	}
};

TEST_F(BounceTest, OnlyWallBouncersBounceOffWalls)
{
	AActor *missile = MissileAtWall();
	missile->bounceflags &= ~BOUNCE_BOUNCEONWALLS;
	// Without BOUNCE_BOUNCEONWALLS the call returns false and leaves the velocity as it was.
	EXPECT_FALSE(P_BounceWall(missile));
	EXPECT_EQ(missile->Vel, DVector3(8, 8, 0));
}

TEST_F(BounceTest, TheWallMirrorsTheMoveAndScalesTheSpeed)
{
	struct Case
	{
		DVector2 vel;
		double factor;
		DAngle angle;
		double speed;
	};
	// The east wall flips the x speed. (8, 8) becomes (-8, 8) at 135 degrees with speed sqrt(128),
	// about 11.31. The 0.5 factor halves the (8, -8) bounce to about 5.66 at 225 degrees. (4, 4)
	// at 0.1 would leave about 0.57, which is less than 1, so the speed is set to 2.
	const Case cases[] = {
	    {DVector2(8, 8), 1, DAngle(135.), std::sqrt(128.)},
	    {DVector2(8, -8), 0.5, DAngle(225.), std::sqrt(128.) / 2},
	    {DVector2(6, 0), 1, DAngle(180.), 6},
	    // Below one unit the speed becomes 2.
	    {DVector2(4, 4), 0.1, DAngle(135.), 2},
	};
	for (const Case &c : cases)
	{
		AActor *missile = MissileAtWall(c.vel);
		missile->wallbouncefactor = c.factor;
		EXPECT_TRUE(P_BounceWall(missile));
		EXPECT_NEAR(missile->angle.Normalized360().Degrees, c.angle.Degrees, 1e-9) << c.vel.X << " " << c.vel.Y;
		EXPECT_NEAR(missile->Vel.X, c.angle.Cos() * c.speed, 1e-9) << c.vel.X << " " << c.vel.Y;
		EXPECT_NEAR(missile->Vel.Y, c.angle.Sin() * c.speed, 1e-9) << c.vel.X << " " << c.vel.Y;
		TearDown();
		SetUp();
	}
}

TEST_F(BounceTest, AMissileAstrideTheWallIsMovedOffIt)
{
	AActor *missile = MissileAtWall(DVector2(8, 0));
	// With the 20 passed to Walker, the missile's x now sits 10 units west of the wall. It is
	// expected to end 20 units further west, at Left(3) - 30.
	missile->SetOrigin(Left(3) - 10, missile->pos.Y, 20., false);
	// Already past the wall with its lead corner: the wall it ran into is
	// the one it knows.
	missile->BlockingLine = EastWall();
	EXPECT_TRUE(P_BounceWall(missile));
	EXPECT_NEAR(missile->pos.X, Left(3) - 10 - 20, 1e-9);
}

TEST_F(BounceTest, TheLastBounceEndsTheFlight)
{
	AActor *missile = MissileAtWall();
	// Starting at 2, the first bounce leaves one and the missile keeps flying.
	missile->bouncecount = 2;
	EXPECT_TRUE(P_BounceWall(missile));
	EXPECT_EQ(missile->bouncecount, 1);
	EXPECT_TRUE(missile->flags & MF_MISSILE);
	// The first bounce turned the velocity around, so it is reset to aim at the wall again.
	missile->Vel = DVector3(8, 8, 0);
	HeardLog().Clear();
	EXPECT_TRUE(P_BounceWall(missile));
	EXPECT_EQ(missile->bouncecount, 0);
	// It explodes where it is, and without a death state it is gone.
	EXPECT_NEAR(missile->pos.X, Left(3) - 24, 1e-9);
	EXPECT_TRUE(missile->ObjFlags & ObjDestroyed);
}

TEST_F(BounceTest, AHorizonSwallowsTheMissileSilently)
{
	AActor *missile = MissileAtWall();
	ASSERT_NE(EastWall(), nullptr);
	// With special 9 on the east wall the missile is destroyed, and the SeeSound of 5 given below
	// must come back as the empty id.
	EastWall()->special = 9;
	missile->SeeSound = FSoundID(5);
	EXPECT_TRUE(P_BounceWall(missile));
	EXPECT_TRUE(missile->ObjFlags & ObjDestroyed);
	EXPECT_EQ(missile->SeeSound, FSoundID());
}

TEST_F(BounceTest, WithoutAWallTheNearerPlaneIsBouncedOff)
{
	struct Case
	{
		double z;
		const char *state; // entered by the bounce off that plane
	};
	// Floor 0 and ceiling 128: equally far from both at z 64.
	const Case cases[] = {{60, "Bounce.Floor"}, {64, "Bounce.Floor"}, {65, "Bounce.Ceiling"}};
	// The missile moves (2, 0) at the centre of cell (1, 0) with no BlockingLine, so no wall is
	// hit. At z 60 the floor is 60 away and the ceiling 68, so the floor wins. The tie at 64 also
	// goes to the floor. At 65 the ceiling is 63 away, so it wins.
	for (const Case &c : cases)
	{
		Load();
		// Class setup has to follow Load here, since the previous case's TearDown and SetUp reset
		// the world.
		EnsureActorClasses();
		PClassActor *cls = NewActorClass(RootActorClass(), "PlaneBouncer");
		DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
		                      {.Label = "Bounce.Floor", .Frames = "TNT1 B -1", .UseFlags = SUF_ACTOR},
		                      {.Label = "Bounce.Ceiling", .Frames = "TNT1 C -1", .UseFlags = SUF_ACTOR}});
		AActor *missile = PlaceOf(cls, Grid->CenterX(1), Grid->CenterY(0), 20., c.z);
		missile->flags &= ~MF_SOLID;
		missile->bounceflags |= BOUNCE_BOUNCEONWALLS | BOUNCE_BOUNCEONFLOORS | BOUNCE_BOUNCEONCEILINGS |
		                        BOUNCE_USEBOUNCESTATE;
		missile->bouncefactor = 1;
		missile->Vel = DVector3(2, 0, 0);
		missile->floorz = 0;
		missile->ceilingz = 128;
		missile->BlockingLine = nullptr;
		missile->SetTag("missile");
		HeardLog().Clear();
		EXPECT_TRUE(P_BounceWall(missile)) << c.z;
		EXPECT_EQ(missile->curstate, cls->FindStateByString(c.state, true)) << c.z;
		TearDown();
		SetUp();
	}
}

// A bouncer class with states under "Bounce": "Wall", "Actor" and, when
// asked, "Actor.Creature".
PClassActor *StatedBouncer(bool creature)
{
	EnsureActorClasses();
	PClassActor *cls = NewActorClass(RootActorClass(), "Bouncer");
	std::vector<StateRow> rows = {
	    {.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
	    {.Label = "Bounce.Wall", .Frames = "TNT1 B -1", .UseFlags = SUF_ACTOR},
	    {.Label = "Bounce.Actor", .Frames = "TNT1 C -1", .UseFlags = SUF_ACTOR},
	};
	// Leaving out "Bounce.Actor.Creature" lets a test check that the bounce falls back to
	// "Bounce.Actor".
	if (creature)
		rows.push_back({.Label = "Bounce.Actor.Creature", .Frames = "TNT1 D -1", .UseFlags = SUF_ACTOR});
	DefineStates(cls, rows);
	return cls;
}

TEST_F(BounceTest, ABounceStateIsEnteredAtTheWallOnlyWhenAskedFor)
{
	for (bool asked : {true, false})
	{
		SCOPED_TRACE(asked);
		Load();
		PClassActor *cls = StatedBouncer(false);
		AActor *missile = PlaceOf(cls, Left(3) - 24, Grid->CenterY(0), 20., 20.);
		missile->flags |= MF_MISSILE | MF_NOGRAVITY;
		missile->flags &= ~MF_SOLID;
		missile->bounceflags |= BOUNCE_BOUNCEONWALLS;
		if (asked)
			missile->bounceflags |= BOUNCE_USEBOUNCESTATE;
		missile->wallbouncefactor = 1;
		missile->Vel = DVector3(8, 8, 0);
		missile->floorz = 0;
		missile->ceilingz = 128;
		// The missile is put in its spawn state first, so any state change can only come from the
		// bounce.
		FState *spawn = cls->FindStateByString("Spawn", true);
		missile->SetState(spawn);
		EXPECT_TRUE(P_BounceWall(missile));
		EXPECT_NEAR(missile->Vel.X, -8, 1e-6); // turned back by the east wall
		EXPECT_EQ(missile->curstate, asked ? cls->FindStateByString("Bounce.Wall", true) : spawn);
		TearDown();
		SetUp();
	}
}

class BounceActorTest : public MoveTest
{
protected:
	void SetUp() override
	{
		MoveTest::SetUp();
		Load();
		// The blocker stands at the centre of cell (1, 0). The mover starts 30 units south-west of
		// it with radius 10.
		Blocker = Walker(Grid->CenterX(1), Grid->CenterY(0));
		Blocker->SetTag("blocker");
		Mover = Walker(Grid->CenterX(1) - 30, Grid->CenterY(0) - 30, 10.);
		Mover->flags &= ~MF_SOLID;
		Mover->flags |= MF_MISSILE;
		Mover->bounceflags |= BOUNCE_BOUNCEONACTORS;
		Mover->wallbouncefactor = 0.5;
		// The horizontal speed of (6, 8) is 10, so a bounce factor of 0.5 gives the speed of 5
		// that the side bounce expects.
		Mover->bouncefactor = 0.5;
		Mover->Vel = DVector3(6, 8, -4);
		Mover->SetTag("mover");
	}
	AActor *Blocker = nullptr, *Mover = nullptr;
};

TEST_F(BounceActorTest, NothingToBounceOffOrAReflectorToPassThrough)
{
	// A null blocker gives false. A reflector with MF7_THRUREFLECT gives true even for a null
	// mover, and the velocity is not touched.
	EXPECT_FALSE(P_BounceActor(Mover, nullptr, false));
	Blocker->flags2 |= MF2_REFLECTIVE;
	Blocker->flags7 |= MF7_THRUREFLECT;
	EXPECT_TRUE(P_BounceActor(Mover, Blocker, false));
	EXPECT_TRUE(P_BounceActor(nullptr, Blocker, false));
	EXPECT_EQ(Mover->Vel, DVector3(6, 8, -4));
}

TEST_F(BounceActorTest, FromTheSideTheMoverLeavesAwayFromTheBlocker)
{
	// Seeding, drawing once and seeding again lets the test know the byte the bounce will draw.
	pr_bounce.Init(11);
	const int draw = pr_bounce();
	pr_bounce.Init(11);
	Mover->BounceSound = FSoundID(5);
	HeardLog().Clear();
	EXPECT_TRUE(P_BounceActor(Mover, Blocker, false));
	// The low four bits less 8 turn the away angle by -8 to 7 degrees.
	const DAngle away = Blocker->AngleTo(Mover) + DAngle(double((draw & 15) - 8));
	EXPECT_EQ(Mover->angle, away);
	EXPECT_NEAR(Mover->Vel.X, away.Cos() * 5, 1e-9);
	EXPECT_NEAR(Mover->Vel.Y, away.Sin() * 5, 1e-9);
	EXPECT_EQ(Mover->Vel.Z, -4);
	// The bounce sound on the voice channel at idle attenuation.
	EXPECT_TRUE(Recorded(StandInCall("S_Sound", Mover, 2, FSoundID(5), 1., double(1.001f))));
}

TEST_F(BounceActorTest, OnTopTheFallTurnsIntoARise)
{
	Mover->BounceSound = FSoundID(5);
	HeardLog().Clear();
	EXPECT_TRUE(P_BounceActor(Mover, Blocker, true));
	// On top, only z changes: -4 times the 0.5 factor, negated, gives 2.
	EXPECT_EQ(Mover->Vel, DVector3(6, 8, 2));
	EXPECT_TRUE(Recorded(StandInCall("S_Sound", Mover, 2, FSoundID(5), 1., double(1.001f))));
}

TEST_F(BounceActorTest, GrenadesComeToRestAndAutoOffBouncersStop)
{
	level.gravity = 800;
	Mover->Sector->gravity = 1;
	Mover->Gravity = 1;
	// A gravity of 1 per tic: a mass of 100 rests below 100/64.
	Mover->bounceflags |= BOUNCE_MBFBOUNCER;
	Mover->Mass = 100;
	Mover->Vel.Z = -3;
	EXPECT_TRUE(P_BounceActor(Mover, Blocker, true));
	EXPECT_EQ(Mover->Vel.Z, 0);
	Mover->Vel.Z = -3.25;
	EXPECT_TRUE(P_BounceActor(Mover, Blocker, true));
	EXPECT_EQ(Mover->Vel.Z, 1.625);

	Mover->bounceflags = BOUNCE_BOUNCEONACTORS | BOUNCE_BOUNCEONWALLS | BOUNCE_BOUNCEAUTOOFF | BOUNCE_NOBOUNCESOUND;
	Mover->Vel.Z = -7;
	// The bounce from -7 keeps BOUNCE_BOUNCEAUTOOFF. The bounce from -5 clears it together with
	// BOUNCE_BOUNCEONWALLS.
	EXPECT_TRUE(P_BounceActor(Mover, Blocker, true));
	EXPECT_EQ(Mover->bounceflags & BOUNCE_BOUNCEAUTOOFF, BOUNCE_BOUNCEAUTOOFF);
	Mover->Vel.Z = -5;
	EXPECT_TRUE(P_BounceActor(Mover, Blocker, true));
	EXPECT_EQ(Mover->bounceflags, BOUNCE_BOUNCEONACTORS | BOUNCE_NOBOUNCESOUND);
	// The gravity raised for this test is set back to 0.
	level.gravity = 0;
}

TEST_F(BounceActorTest, AnOldStyleBouncerDiesOnTop)
{
	Mover->bounceflags |= BOUNCE_BOUNCELIKEVALTRIN;
	// An old-style bouncer landing on top returns false instead of bouncing.
	EXPECT_FALSE(P_BounceActor(Mover, Blocker, true));
	// Without a death state the actor is gone.
	EXPECT_TRUE(Mover->ObjFlags & ObjDestroyed);
}

TEST_F(BounceActorTest, ShootableBlockersEndSomeBouncersAndLetRippersThrough)
{
	Blocker->flags |= MF_SHOOTABLE;
	Mover->bounceflags |= BOUNCE_DONTBOUNCEONSHOOTABLES;
	Mover->bouncecount = 5;
	Mover->BounceSound = FSoundID(5);
	HeardLog().Clear();
	EXPECT_TRUE(P_BounceActor(Mover, Blocker, false));
	// BOUNCE_DONTBOUNCEONSHOOTABLES sets the count of 5 straight to 0.
	EXPECT_EQ(Mover->bouncecount, 0);
	// The missile explodes on the blocker; without a death state it is gone.
	EXPECT_TRUE(Mover->ObjFlags & ObjDestroyed);

	// The first mover was destroyed, so a new one is built for the ripper case.
	Mover = Walker(Grid->CenterX(1) - 30, Grid->CenterY(0) - 30, 10.);
	Mover->flags &= ~MF_SOLID;
	Mover->bounceflags |= BOUNCE_BOUNCEONACTORS;
	Mover->Vel = DVector3(6, 8, -4);
	Mover->flags |= MF_MISSILE;
	Mover->flags2 |= MF2_RIPPER;
	Mover->bounceflags &= ~BOUNCE_DONTBOUNCEONSHOOTABLES;
	Mover->BounceSound = FSoundID(5);
	HeardLog().Clear();
	EXPECT_TRUE(P_BounceActor(Mover, Blocker, false));
	// A ripper passes the shootable blocker with its velocity unchanged and plays no bounce sound,
	// even though one is set.
	EXPECT_EQ(Mover->Vel, DVector3(6, 8, -4));
	EXPECT_EQ(HeardLog().Size(), 0u);
}

TEST_F(BounceActorTest, WithoutActorBouncesMonstersBlockButReflectorsBounce)
{
	Mover->bounceflags &= ~BOUNCE_BOUNCEONACTORS;
	Blocker->flags3 |= MF3_ISMONSTER;
	// Without actor bounces a monster blocks the mover and the call returns false. Once the
	// blocker is reflective, the mover bounces and its direction changes.
	EXPECT_FALSE(P_BounceActor(Mover, Blocker, false));
	Blocker->flags2 |= MF2_REFLECTIVE;
	EXPECT_TRUE(P_BounceActor(Mover, Blocker, false));
	EXPECT_NE(Mover->Vel.XY(), DVector2(6, 8));
}

TEST_F(BounceActorTest, TheBounceStateDependsOnWhetherTheBlockerBleeds)
{
	struct Case
	{
		const char *what;
		bool creatureState;
		uint32_t blockerFlags;
		const char *entered; // null: the spawn state stays
		// Defaults to true, so only the last case opts out of bounce states.
		bool asked = true;
	} cases[] = {
	    {"a bleeding shootable blocker", true, MF_SHOOTABLE, "Bounce.Actor.Creature"},
	    {"a shootable blocker without blood", true, MF_SHOOTABLE | MF_NOBLOOD, "Bounce.Actor"},
	    {"a blocker that cannot be shot", true, 0, "Bounce.Actor"},
	    {"no creature state: the nearest label", false, MF_SHOOTABLE, "Bounce.Actor"},
	    {"no bounce state asked for", true, MF_SHOOTABLE, nullptr, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		PClassActor *cls = StatedBouncer(c.creatureState);
		AActor *mover = PlaceOf(cls, Mover->pos.X, Mover->pos.Y, 20., 10.);
		mover->flags &= ~MF_SOLID;
		mover->flags |= MF_MISSILE;
		mover->bounceflags = BOUNCE_BOUNCEONACTORS | (c.asked ? BOUNCE_USEBOUNCESTATE : 0);
		mover->wallbouncefactor = 0.5;
		mover->bouncefactor = 0.5;
		mover->Vel = DVector3(6, 8, -4);
		FState *spawn = cls->FindStateByString("Spawn", true);
		mover->SetState(spawn);
		// Both flags are cleared before the case's own flags are set, so nothing carries over from
		// the previous case.
		Blocker->flags = (Blocker->flags & ~(MF_SHOOTABLE | MF_NOBLOOD)) | c.blockerFlags;
		for (bool ontop : {false, true})
		{
			// The spawn state is restored before each of the two bounces, so the second check does
			// not see the first bounce's state.
			mover->SetState(spawn);
			EXPECT_TRUE(P_BounceActor(mover, Blocker, ontop)) << ontop;
			EXPECT_EQ(mover->curstate, c.entered != nullptr ? cls->FindStateByString(c.entered, true) : spawn)
			    << ontop;
		}
		// The case's mover is destroyed so it does not remain in the next case.
		mover->Destroy();
	}
}

TEST_F(BounceActorTest, TheLastBounceAndTheHitPointers)
{
	// With these flags the bounce points target and tracer at the blocker and leaves master unset.
	Mover->flags7 |= MF7_HITTARGET | MF7_HITTRACER;
	Mover->bouncecount = 2;
	EXPECT_TRUE(P_BounceActor(Mover, Blocker, false));
	EXPECT_EQ(Mover->bouncecount, 1);
	EXPECT_EQ(Mover->target, Blocker);
	EXPECT_EQ(Mover->tracer, Blocker);
	EXPECT_EQ(Mover->master, nullptr);
	Mover->BounceSound = FSoundID(5);
	HeardLog().Clear();
	// The count is now 1, so this bounce is the last and the missile explodes.
	EXPECT_TRUE(P_BounceActor(Mover, Blocker, false));
	// Exploded on the blocker: the hit pointers name it, and without a
	// death state the missile is gone.
	EXPECT_EQ(Mover->target, Blocker);
	EXPECT_TRUE(Mover->ObjFlags & ObjDestroyed);
}

} // namespace
