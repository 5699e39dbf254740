// Missiles bouncing off floors and ceilings, and the bounce sound.

#include <cmath>

#include "maploader/p_terrain.h"
#include "playsim/missile_testing.h"
#include "support/sound_harness.h"

namespace
{

// Fixture for AActor::FloorBounceMissile and PlayBounceSound. The Bouncer class has separate
// Bounce.Floor and Bounce.Ceiling states, and the fixture saves the global Terrains because the
// liquid test replaces them.
class FloorBounceTest : public MissileTest
{
protected:
	void SetUp() override
	{
		MissileTest::SetUp();
		Bouncer = Class("Bouncer", {{.Label = "Spawn", .Frames = "THNG A 100"},
		                               {.Label = "Death", .Frames = "THNG A 50"},
		                               {.Label = "Bounce.Floor", .Frames = "THNG A 7"},
		                               {.Label = "Bounce.Ceiling", .Frames = "THNG A 8"}});
		Defaults(Bouncer)->flags |= MF_MISSILE | MF_NOGRAVITY;
		Defaults(Bouncer)->radius = 4;
		Defaults(Bouncer)->Height = 8;
		// Terrains is restored in TearDown, since the liquid test clears it and pushes its own
		// definitions.
		SavedTerrains = Terrains;
	}
	void TearDown() override
	{
		Terrains = SavedTerrains;
		MissileTest::TearDown();
	}
	// A bouncer at the floor (or under the ceiling) moving at vel.
	AActor *Falling(uint16_t bounceflags, DVector3 vel, bool atceiling = false)
	{
		AActor *missile = Spawn(Bouncer, 0., 0., atceiling ? 504. : 0.);
		missile->bounceflags = bounceflags;
		// A bounce factor of 0.5 halves every bounced velocity in the expectations. For example, a
		// vertical speed of -6 turns into 3.
		missile->bouncefactor = 0.5;
		missile->Vel = vel;
		return missile;
	}
	secplane_t &Floor() const { return Grid->Cell(0, 0)->floorplane; }
	secplane_t &Ceiling() const { return Grid->Cell(0, 0)->ceilingplane; }

	PClassActor *Bouncer = nullptr;
	TArray<FTerrainDef> SavedTerrains;
};

// Short names for the two flags that pick the planes a missile bounces on.
constexpr uint16_t FLOORS = BOUNCE_BOUNCEONFLOORS;
constexpr uint16_t CEILINGS = BOUNCE_BOUNCEONCEILINGS;

TEST_F(FloorBounceTest, ThePlaneMustBeOneTheMissileBouncesOn)
{
	struct Case
	{
		const char *what;
		uint16_t flags;
		bool ceiling;
		bool bounces;
	};
	const Case cases[] = {
	    {"floor, floor bouncer", FLOORS, false, true},
	    {"floor, ceiling bouncer", CEILINGS, false, false},
	    {"ceiling, ceiling bouncer", CEILINGS, true, true},
	    {"ceiling, floor bouncer", FLOORS, true, false},
	};
	for (const Case &c : cases)
	{
		// The result of FloorBounceMissile is true when the missile does not bounce. For a plane
		// the missile does not bounce on, the velocity is left untouched.
		const DVector3 vel(3., 4., c.ceiling ? 6. : -6.);
		AActor *missile = Falling(c.flags, vel, c.ceiling);
		const bool gone = missile->FloorBounceMissile(c.ceiling ? Ceiling() : Floor());
		EXPECT_EQ(gone, !c.bounces) << c.what;
		if (c.bounces)
		{
			// Mirrored by the plane and slowed by the bounce factor.
			EXPECT_EQ(missile->Vel, DVector3(1.5, 2., c.ceiling ? -3. : 3.)) << c.what;
			// (3, 4, -6) is mirrored to (3, 4, 6) and halved to (1.5, 2, 3). The missile then
			// faces along the new horizontal velocity, atan2(2, 1.5), about 53.13 degrees.
			EXPECT_NEAR(missile->angle.Degrees, std::atan2(2., 1.5) * 180 / M_PI, 1e-9) << c.what;
		}
		else
		{
			EXPECT_EQ(missile->Vel, vel) << c.what;
		}
	}
}

TEST_F(FloorBounceTest, BounceCountsRunOutIntoAnExplosion)
{
	AActor *missile = Falling(FLOORS, DVector3(0., 0., -6.));
	// A bounce count of 1 runs out on this bounce, so the missile explodes into Death, loses
	// MF_MISSILE and the call returns true. A count of 3 drops to 2 and the missile bounces as
	// usual.
	missile->bouncecount = 1;
	EXPECT_TRUE(missile->FloorBounceMissile(Floor()));
	EXPECT_EQ(missile->curstate, StateOf(Bouncer, "Death"));
	EXPECT_FALSE(missile->flags & MF_MISSILE);

	AActor *more = Falling(FLOORS, DVector3(0., 0., -6.));
	more->bouncecount = 3;
	EXPECT_FALSE(more->FloorBounceMissile(Floor()));
	EXPECT_EQ(more->bouncecount, 2);
	EXPECT_EQ(more->Vel.Z, 3.);
}

TEST_F(FloorBounceTest, TheOldTypeReflectsThenDiesAndGrenadesOnlyLoseHeight)
{
	// The old type is reflected at full speed, ignoring the bounce factor, and is then put into
	// its death state while the call still returns false.
	AActor *old = Falling(FLOORS | BOUNCE_BOUNCELIKEVALTRIN, DVector3(3., 4., -6.));
	EXPECT_FALSE(old->FloorBounceMissile(Floor()));
	// Reflected at full speed, then into its death state; the in-bounce
	// mark is gone again.
	EXPECT_EQ(old->Vel, DVector3(3., 4., 6.));
	EXPECT_EQ(old->curstate, StateOf(Bouncer, "Death"));
	EXPECT_FALSE(old->flags & MF_INFLOAT);

	// The grenade type keeps its horizontal speed and loses only height: -6 becomes 3. It stays in
	// its Spawn state.
	AActor *grenade = Falling(FLOORS | BOUNCE_MBFBOUNCER, DVector3(3., 4., -6.));
	grenade->Mass = 10;
	EXPECT_FALSE(grenade->FloorBounceMissile(Floor()));
	EXPECT_EQ(grenade->Vel, DVector3(3., 4., 3.));
	EXPECT_EQ(grenade->curstate, StateOf(Bouncer, "Spawn"));
}

TEST_F(FloorBounceTest, GrenadesComeToRestAndAutoOffBouncersStopBouncing)
{
	// Gravity 1 per tic: a mass of 100 rests below 100/64.
	struct Case
	{
		const char *what;
		uint16_t flags;
		bool ceiling;
		bool nogravity;
		double vz;
		double expectedvz;
		bool stops;
	};
	const uint16_t autooff = FLOORS | CEILINGS | BOUNCE_BOUNCEAUTOOFF;
	const uint16_t flooronly = FLOORS | CEILINGS | BOUNCE_BOUNCEAUTOOFFFLOORONLY;
	// With the grenade type, -3 halves to 1.5, which is under 100/64 = 1.5625, so it becomes 0.
	// -3.25 halves to 1.625, which is above the limit, so it bounces on. The auto-off rows show
	// stopping at -5 but not at -8, not without gravity, and, for the floor-only flag, not at the
	// ceiling.
	const Case cases[] = {
	    {"grenade comes to rest", FLOORS | BOUNCE_MBFBOUNCER, false, false, -3., 0., false},
	    {"grenade bounces on", FLOORS | BOUNCE_MBFBOUNCER, false, false, -3.25, 1.625, false},
	    {"auto-off, slow", autooff, false, false, -5., 2.5, true},
	    {"auto-off, fast", autooff, false, false, -8., 4., false},
	    {"auto-off without gravity", autooff, false, true, -5., 2.5, false},
	    {"floor-only auto-off on the floor", flooronly, false, false, -5., 2.5, true},
	    {"floor-only auto-off at the ceiling", flooronly, true, false, 5., -2.5, false},
	};
	for (const Case &c : cases)
	{
		// Every row adds BOUNCE_NOBOUNCESOUND, so the row's sound setting stays out of the bounce,
		// and the flag check below ORs it back in.
		AActor *missile = Falling(c.flags | BOUNCE_NOBOUNCESOUND, DVector3(0., 0., c.vz), c.ceiling);
		missile->Mass = 100;
		missile->Gravity = 1;
		if (c.nogravity)
			missile->flags |= MF_NOGRAVITY;
		else
			missile->flags &= ~MF_NOGRAVITY;
		EXPECT_FALSE(missile->FloorBounceMissile(c.ceiling ? Ceiling() : Floor())) << c.what;
		EXPECT_EQ(missile->Vel.Z, c.expectedvz) << c.what;
		// A bouncer that stops loses the bits of mask 0x106F from its flags. Every other row keeps
		// its flags unchanged.
		const uint16_t kept = c.stops ? uint16_t(c.flags & ~0x106F) : c.flags;
		EXPECT_EQ(missile->bounceflags, kept | BOUNCE_NOBOUNCESOUND) << c.what;
	}
}

TEST_F(FloorBounceTest, TheBounceStateOfThePlaneIsEnteredWhenAskedFor)
{
	struct Case
	{
		bool ceiling;
		bool asked;
		const char *state;
	};
	const Case cases[] = {
	    {false, true, "Bounce.Floor"}, {true, true, "Bounce.Ceiling"}, {false, false, "Spawn"}, {true, false, "Spawn"}};
	for (const Case &c : cases)
	{
		// Only with BOUNCE_USEBOUNCESTATE does the missile enter the state named after the plane.
		// Without it, the missile stays in Spawn.
		const uint16_t flags = FLOORS | CEILINGS | (c.asked ? BOUNCE_USEBOUNCESTATE : 0);
		AActor *missile = Falling(flags, DVector3(0., 0., c.ceiling ? 6. : -6.), c.ceiling);
		EXPECT_FALSE(missile->FloorBounceMissile(c.ceiling ? Ceiling() : Floor()));
		EXPECT_EQ(missile->curstate, StateOf(Bouncer, c.state)) << c.state << c.asked;
	}
	// A class without bounce states stays where it is.
	PClassActor *plain = MissileClass("Plain");
	AActor *missile = Spawn(plain, 0., 0., 0.);
	missile->bounceflags = FLOORS | BOUNCE_USEBOUNCESTATE;
	missile->Vel = DVector3(0., 0., -6.);
	EXPECT_FALSE(missile->FloorBounceMissile(Floor()));
	EXPECT_EQ(missile->curstate, StateOf(plain, "Spawn"));
}

TEST_F(FloorBounceTest, OnLiquidMissilesExplodeSinkOrBounceByTheirFlags)
{
	Terrains.Clear();
	// Terrain 0 is a default definition and terrain 1 is liquid. Only cell (0, 0) gets terrain 1
	// on its floor.
	Terrains.Push(FTerrainDef());
	FTerrainDef water;
	water.IsLiquid = true;
	Terrains.Push(water);
	Grid->Cell(0, 0)->terrainnum[sector_t::floor] = 1;
	struct Case
	{
		const char *what;
		uint16_t flags;
		bool gone;    // the result
		bool exists;  // the missile afterwards
		const char *state;
	};
	// On liquid, BOUNCE_EXPLODEONWATER explodes the missile into Death, a plain floor bouncer is
	// removed, and BOUNCE_CANBOUNCEWATER bounces as on solid ground. Only the last row returns
	// false.
	const Case cases[] = {
	    {"explodes on water", FLOORS | BOUNCE_EXPLODEONWATER, true, true, "Death"},
	    {"sinks", FLOORS, true, false, nullptr},
	    {"bounces on water", FLOORS | BOUNCE_CANBOUNCEWATER, false, true, "Spawn"},
	};
	for (const Case &c : cases)
	{
		AActor *missile = Falling(c.flags, DVector3(0., 0., -6.));
		EXPECT_EQ(missile->FloorBounceMissile(Floor()), c.gone) << c.what;
		EXPECT_EQ(!Gone(missile), c.exists) << c.what;
		if (c.exists)
		{
			EXPECT_EQ(missile->curstate, StateOf(Bouncer, c.state)) << c.what;
		}
	}
	// Above the floor the water is not touched.
	AActor *above = Falling(FLOORS, DVector3(0., 0., -6.));
	// Raised to z 10 without a position check, the missile bounces as over solid ground, and its
	// speed of -6 halves to 3.
	above->SetOrigin(DVector3(0., 0., 10.), false);
	EXPECT_FALSE(above->FloorBounceMissile(Floor()));
	EXPECT_EQ(above->Vel.Z, 3.);
}

TEST_F(FloorBounceTest, TheBounceSoundBySettingAndSurface)
{
	const FSoundID see(21), bounce(22), wall(23);
	struct Case
	{
		const char *what;
		uint16_t flags;
		bool onfloor;
		int wallsound;
		int expected; // 0: nothing played
	};
	// Rows with flag 0x80 play the see sound, even at walls. Otherwise the floor plays the bounce
	// sound, and a wall plays its wall sound, or the bounce sound when that is 0.
	// BOUNCE_NOWALLBOUNCESND silences only wall bounces.
	const Case cases[] = {
	    {"floor", 0, true, 23, 22},
	    {"wall", 0, false, 23, 23},
	    {"wall without a wall sound", 0, false, 0, 22},
	    {"see sound", 0x80, true, 23, 21},
	    {"see sound at a wall", 0x80, false, 23, 21},
	    {"silent", BOUNCE_NOBOUNCESOUND, true, 23, 0},
	    {"silent walls, wall", BOUNCE_NOWALLBOUNCESND, false, 23, 0},
	    {"silent walls, floor", BOUNCE_NOWALLBOUNCESND, true, 23, 22},
	};
	for (const Case &c : cases)
	{
		AActor *missile = Falling(c.flags, DVector3(0., 0., 0.));
		missile->SeeSound = see;
		missile->BounceSound = bounce;
		missile->WallBounceSound = FSoundID(c.wallsound);
		HeardLog().Clear();
		missile->PlayBounceSound(c.onfloor);
		if (c.expected == 0)
		{
			EXPECT_EQ(CountCalls("S_Sound"), 0) << c.what;
		}
		else
		{
			EXPECT_EQ(HeardLog().Size(), 1u) << c.what;
			EXPECT_TRUE(Recorded(StandInCall("S_Sound", missile, 2, FSoundID(c.expected), 1., double(1.001f))))
			    << c.what;
		}
	}
	(void)wall;
}

} // namespace
