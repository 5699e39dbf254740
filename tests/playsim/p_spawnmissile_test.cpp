// The missile spawns: aimed, by angle and speed, by missiles and by
// players with autoaim, and their script natives.

#include <cmath>

#include "console/c_cvars.h"
#include "gameflow/d_dmflags.h"
#include "player/a_weapons.h"
#include "playsim/actor_random.h"
#include "playsim/missile_testing.h"
#include "support/net_command_runner.h"

namespace
{

// Degrees per radian (180 / pi), used to turn the radians from std::atan2 into the degree values
// DAngle holds.
constexpr double PSpawnmissileRadToDeg = 57.29577951308232;

// Gives the horizontal heading of a vector in degrees and ignores Z. For (6, 8, 0) it is atan2(8,
// 6), about 53.13 degrees. The tests use it to predict the angle a spawned missile should face.
DAngle AngleOf(const DVector3 &v)
{
	return DAngle(std::atan2(v.Y, v.X) * PSpawnmissileRadToDeg);
}

// Fixture that looks up the Rocket missile class for every test. It also restores the global state
// the tests change: the server dmflags, the Autoaim user cvar of player 0 and that player's ready
// weapon.
class SpawnMissileTest : public MissileTest
{
protected:
	void SetUp() override
	{
		// The base setup runs first, so the Rocket lookup happens inside the test world that
		// MissileTest builds.
		MissileTest::SetUp();
		Rocket = MissileClass("Rocket");
	}
	void TearDown() override
	{
		// Both dmflags words go back to 0, so free-look and no-autoaim flags set by one test
		// cannot reach the next.
		SetServerVar(dmflags, 0);
		SetServerVar(dmflags2, 0);
		if (Autoaim != nullptr)
		{
			// The cvar is taken out of player 0's userinfo before it is deleted, so the userinfo
			// never holds a pointer to a freed cvar.
			players[0].userinfo.Remove(FName("Autoaim"));
			delete Autoaim;
			Autoaim = nullptr;
		}
		players[0].ReadyWeapon = nullptr;
		MissileTest::TearDown();
	}

	// On first use this creates a float cvar and inserts it into player 0's userinfo under
	// "Autoaim". Later calls only force a new value onto the same cvar, and TearDown undoes the
	// insertion.
	void SetAutoaim(float value)
	{
		if (Autoaim == nullptr)
		{
			Autoaim = C_CreateCVar(nullptr, CVT_Float, 0);
			players[0].userinfo.Insert(FName("Autoaim"), Autoaim);
		}
		UCVarValue v;
		v.AsFloat = value;
		Autoaim->ForceSet(v, CVT_Float);
	}

	// Compares each velocity component within 1e-9. The what text is added to a failure so cases
	// inside a loop can be told apart.
	static void ExpectVelocity(const AActor *missile, const DVector3 &expected, const char *what = "")
	{
		EXPECT_NEAR(missile->Vel.X, expected.X, 1e-9) << what;
		EXPECT_NEAR(missile->Vel.Y, expected.Y, 1e-9) << what;
		EXPECT_NEAR(missile->Vel.Z, expected.Z, 1e-9) << what;
	}

	// Set in SetUp. Tests change its Speed and flags through Defaults.
	PClassActor *Rocket = nullptr;
	// Null until SetAutoaim first runs. The fixture owns it and frees it in TearDown.
	FBaseCVar *Autoaim = nullptr;
};

TEST_F(SpawnMissileTest, WithoutSourceTypeOrDestNothingIsSpawned)
{
	AActor *shooter = Shooter(0., 0.);
	AActor *dest = Target(300., 0.);
	const DVector3 pos(0., 0., 32.);
	// A null source, or else a null missile type, makes every spawn form return null before any
	// actor is made.
	EXPECT_EQ(P_SpawnMissileXYZ(pos, nullptr, dest, Rocket), nullptr);
	EXPECT_EQ(P_SpawnMissileXYZ(pos, shooter, dest, nullptr), nullptr);
	EXPECT_EQ(P_SpawnMissile(nullptr, dest, Rocket), nullptr);
	EXPECT_EQ(P_SpawnMissileZ(nullptr, 32., dest, Rocket), nullptr);
	EXPECT_EQ(P_OldSpawnMissile(nullptr, shooter, dest, Rocket), nullptr);
	EXPECT_EQ(P_SpawnMissileAngleZSpeed(nullptr, 32., Rocket, DAngle(0.), 0., 10.), nullptr);
	EXPECT_EQ(P_SpawnMissileZAimed(nullptr, 32., dest, Rocket), nullptr);
	EXPECT_EQ(P_SpawnSubMissile(nullptr, Rocket, dest), nullptr);
	EXPECT_EQ(P_SpawnPlayerMissile(nullptr, Rocket), nullptr);
	// No rocket actor exists after any of the refused calls.
	EXPECT_EQ(Live(Rocket), 0);

	// A missing dest is the only refusal that prints. Stdout is captured so the exact message,
	// which names the missile type and the shooter type, can be compared.
	testing::internal::CaptureStdout();
	EXPECT_EQ(P_SpawnMissileXYZ(pos, shooter, nullptr, Rocket), nullptr);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out, std::string("P_SpawnMissilyXYZ: Tried to shoot ") + Rocket->TypeIdent.GetChars() + " from " +
	                   shooter->GetClass()->TypeIdent.GetChars() + " with no dest\n");
	EXPECT_EQ(Live(Rocket), 0);
}

// The shooter is at the origin and the dest at (300, 400), so the distance is 500. At Rocket speed
// 10 the velocity is (300, 400) / 500 * 10 = (6, 8, 0). Z stays 0 because a 32-high spawn is under
// the target's height, so the aim runs feet to feet, and both actors stand on the floor.
TEST_F(SpawnMissileTest, AimedAtTheDestAtItsSpeedOwnedByTheShooterOrOwner)
{
	AActor *shooter = Shooter(0., 0.);
	AActor *dest = Target(300., 400.);
	AActor *missile = P_SpawnMissileXYZ(DVector3(0., 0., 32.), shooter, dest, Rocket);
	ASSERT_NE(missile, nullptr);
	ExpectVelocity(missile, DVector3(6., 8., 0.));
	EXPECT_EQ(missile->angle, AngleOf(DVector3(6., 8., 0.)));
	// With no owner given, the shooter is stored as the missile's target.
	EXPECT_EQ(missile->target.Get(), shooter);
	EXPECT_EQ(missile->SpawnPoint, DVector3(0., 0., 32.));
	EXPECT_EQ(missile->Sector, Grid->Cell(0, 0));

	// Owned by another, the missile no longer passes through the shooter:
	// spawned without the check.
	AActor *owner = Shooter(-100., 0.);
	missile = P_SpawnMissileXYZ(DVector3(0., 0., 32.), shooter, dest, Rocket, false, owner);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->target.Get(), owner);
}

TEST_F(SpawnMissileTest, TheHeightOfTheSpawn)
{
	struct Case
	{
		const char *what;
		double z;
		double floorclip;
		double expected; // the missile's spawn height
	};
	// Floorclip lowers a given height: 32 - 10 = 22. ZPOS_FLOOR and ZPOS_CEILING ignore it. The
	// floor case gives 0, and the ceiling case gives 8 below the 512 ceiling, which is 504.
	const Case cases[] = {
	    {"given height", 32., 0., 32.},
	    {"sunk into the floor", 32., 10., 22.},
	    {"on the floor", ZPOS_FLOOR, 10., 0.},
	    {"from the ceiling", ZPOS_CEILING, 10., 512. - 8.},
	};
	for (const Case &c : cases)
	{
		AActor *shooter = Shooter(0., 0.);
		shooter->Floorclip = c.floorclip;
		AActor *dest = Target(300., 0.);
		AActor *missile = P_SpawnMissileXYZ(DVector3(0., 0., c.z), shooter, dest, Rocket, false);
		ASSERT_NE(missile, nullptr) << c.what;
		EXPECT_EQ(missile->pos.Z, c.expected) << c.what;
		// Aimed at the target's top from above its head, else at its feet.
		const double dz = c.expected >= dest->Height ? dest->Height - c.expected : 0.;
		// In the ceiling case 504 is at or above the target's height, so dz = height - 504. The
		// aim vector is then scaled to length 10.
		const DVector3 aim(300., 0., dz);
		ExpectVelocity(missile, aim * (10. / aim.Length()), c.what);
		// Each case removes its actors, so the next case's spawn sees only its own shooter and
		// dest.
		missile->Destroy();
		shooter->Destroy();
		dest->Destroy();
	}
}

TEST_F(SpawnMissileTest, FromAboveTheTargetsHeadTheMissileGoesDownToItsTop)
{
	AActor *shooter = Shooter(0., 0.);
	AActor *dest = Target(300., 0.);
	AActor *missile = P_SpawnMissileXYZ(DVector3(0., 0., 100.), shooter, dest, Rocket);
	ASSERT_NE(missile, nullptr);
	// The target's height here is 56. From 100 the aim drops 56 - 100 = -44 over 300, and the
	// result is scaled to length 10.
	const DVector3 aim(300., 0., 56. - 100.);
	ExpectVelocity(missile, aim * (10. / aim.Length()));
	// Just below the head height it flies level at the feet.
	missile = P_SpawnMissileXYZ(DVector3(0., 0., 55.), shooter, dest, Rocket);
	ASSERT_NE(missile, nullptr);
	// 55 is under 56, so the aim is feet to feet and the missile flies level at full speed.
	ExpectVelocity(missile, DVector3(10., 0., 0.));
}

TEST_F(SpawnMissileTest, AShadowIsMissedByUpToAboutTwentyTwoDegrees)
{
	AActor *shooter = Shooter(0., 0.);
	AActor *dest = Target(300., 0.);
	// MF_SHADOW on the dest makes the spawn turn the missile by a random offset.
	dest->flags |= MF_SHADOW;
	for (int seed : {1, 2, 3, 4})
	{
		// Two values are drawn, then the generator is re-seeded, so the spawn draws the same pair.
		// The predicted turn is (r1 - r2) * 22.5 / 256 degrees. A difference of 255 gives about
		// 22.41, under the 22.42 bound checked below.
		pr_spawnmissile.Init(seed);
		const int r1 = pr_spawnmissile();
		const int r2 = pr_spawnmissile();
		pr_spawnmissile.Init(seed);
		AActor *missile = P_SpawnMissileXYZ(DVector3(0., 0., 32.), shooter, dest, Rocket, false);
		ASSERT_NE(missile, nullptr);
		const DAngle off((r1 - r2) * 22.5 / 256);
		EXPECT_LT(std::fabs(off.Degrees), 22.42);
		// The turn changes only the heading. The speed stays 10 and the flight stays level.
		ExpectVelocity(missile, DVector3(10. * off.Cos(), 10. * off.Sin(), 0.));
		EXPECT_NEAR(missile->angle.Degrees, AngleOf(missile->Vel).Degrees, 1e-12);
	}

	// A monster that sees the invisible aims true and draws nothing.
	shooter->flags6 |= MF6_SEEINVISIBLE;
	// After the re-seed the next draw must still equal first. This shows the spawn used no random
	// numbers at all.
	pr_spawnmissile.Init(9);
	const int first = pr_spawnmissile();
	pr_spawnmissile.Init(9);
	AActor *missile = P_SpawnMissileXYZ(DVector3(0., 0., 32.), shooter, dest, Rocket, false);
	ASSERT_NE(missile, nullptr);
	ExpectVelocity(missile, DVector3(10., 0., 0.));
	EXPECT_EQ(pr_spawnmissile(), first);
}

// FriendPlayer is the owner's player slot given to PlayerBody, plus one. Slot 2 gives 3, slot 1
// gives 2, and a monster without a player gives 0. An explicit owner wins over the shooter.
TEST_F(SpawnMissileTest, ASpectralMissileBelongsToThePlayerOfItsOwnerOrShooter)
{
	Defaults(Rocket)->flags4 |= MF4_SPECTRAL;
	AActor *body = PlayerBody(0., 0., 2);
	AActor *other = PlayerBody(-100., 100., 1);
	AActor *dest = Target(300., 0.);
	AActor *missile = P_SpawnMissileXYZ(DVector3(0., 0., 32.), body, dest, Rocket, false);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->FriendPlayer, 3);
	missile = P_SpawnMissileXYZ(DVector3(0., 0., 32.), body, dest, Rocket, false, other);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->FriendPlayer, 2);
	AActor *monster = Shooter(0., -100.);
	missile = P_SpawnMissileXYZ(DVector3(0., -100., 32.), monster, dest, Rocket, false);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->FriendPlayer, 0);
	// Unlinks both bodies from player slots 1 and 2, in both directions, so those slots hold no
	// body after the test.
	players[1].mo = players[2].mo = nullptr;
	body->player = other->player = nullptr;
}

TEST_F(SpawnMissileTest, AMissileStartingInAWallExplodesAndTheCheckingSpawnsGiveNull)
{
	// 8 from the west wall: the missile of radius 4, nudged half a step
	// west towards its target beyond the wall, is in the wall.
	const double x = Grid->Desc.originx + 8.;
	AActor *shooter = Shooter(x, 0.);
	shooter->angle = DAngle(180.);
	AActor *dest = Target(x + 200., 0.);
	// The dest is made east of the shooter and then moved 1000 west, past the wall, so the aim
	// points into the wall.
	dest->SetOrigin(DVector3(x - 1000., 0., 0.), false);
	const int before = Live(Rocket);
	EXPECT_EQ(P_SpawnMissileXYZ(DVector3(x, 0., 32.), shooter, dest, Rocket), nullptr);
	// The angle form fires due west at 180 degrees and meets the same wall.
	EXPECT_EQ(P_SpawnMissileAngleZSpeed(shooter, 32., Rocket, DAngle(180.), 0., 10.), nullptr);
	// Each left an explosion behind.
	EXPECT_EQ(Live(Rocket), before + 2);
	// Without the check the missile is returned; the older form checks but
	// returns it in every case.
	AActor *unchecked = P_SpawnMissileAngleZSpeed(shooter, 32., Rocket, DAngle(180.), 0., 10., nullptr, false);
	ASSERT_NE(unchecked, nullptr);
	EXPECT_TRUE(unchecked->flags & MF_MISSILE);
	// The older form also hits the wall. It returns a missile that is already in its Death state
	// with MF_MISSILE cleared.
	AActor *old = P_OldSpawnMissile(shooter, shooter, dest, Rocket);
	ASSERT_NE(old, nullptr);
	EXPECT_EQ(old->curstate, StateOf(Rocket, "Death"));
	EXPECT_FALSE(old->flags & MF_MISSILE);
}

TEST_F(SpawnMissileTest, SpawnMissileFiresFromThirtyTwoUpPlusTheBob)
{
	struct Case
	{
		bool floatbob;
		int phase;
		int maptime;
	};
	// The bob is 8 * sin((phase + maptime) * 5.625 degrees). For phase 16 at maptime 0 that is sin
	// 90 = 1, so the spawn Z is 20 + 32 + 8 = 60. For phase 200 at maptime 77 the angle is 277 *
	// 5.625 = 1558.125 degrees, which is 118.125 degrees after full turns are removed.
	const Case cases[] = {{false, 16, 0}, {true, 16, 0}, {true, 16, 5}, {true, 200, 77}};
	for (const Case &c : cases)
	{
		AActor *shooter = Shooter(0., 0., 20.);
		if (c.floatbob)
			shooter->flags2 |= MF2_FLOATBOB;
		// The phase is stored as a byte, and all the case values fit.
		shooter->FloatBobPhase = uint8_t(c.phase);
		level.maptime = c.maptime;
		AActor *dest = Target(300., 0.);
		AActor *missile = P_SpawnMissile(shooter, dest, Rocket);
		ASSERT_NE(missile, nullptr);
		const double bob = c.floatbob ? 8 * DAngle((c.phase + c.maptime) * 5.625).Sin() : 0.;
		EXPECT_EQ(missile->SpawnPoint.Z, 20. + 32. + bob) << c.phase << " " << c.maptime;
		EXPECT_EQ(missile->target.Get(), shooter);
		shooter->Destroy();
		dest->Destroy();
	}
	// maptime is global level state, so it goes back to 0 for later tests.
	level.maptime = 0;
}

TEST_F(SpawnMissileTest, SpawnMissileZTakesTheHeightAndNoOwner)
{
	AActor *shooter = Shooter(0., 0.);
	AActor *dest = Target(0., 300.);
	// The height 40 is taken as given. With the shooter on the floor, the spawn point is at Z 40.
	AActor *missile = P_SpawnMissileZ(shooter, 40., dest, Rocket);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->SpawnPoint, DVector3(0., 0., 40.));
	EXPECT_EQ(missile->target.Get(), shooter);
	// Below the target's head height: at its feet, level with the shooter's.
	ExpectVelocity(missile, DVector3(0., 10., 0.));
}

TEST_F(SpawnMissileTest, OldSpawnMissileAimsBySlope)
{
	AActor *shooter = Shooter(0., 0.);
	shooter->Floorclip = 10; // not applied by this form
	// Owned by another, the missile would hit a solid shooter.
	shooter->flags &= ~MF_SOLID;
	AActor *owner = Shooter(-100., 0.);
	struct Case
	{
		double x, y, z;
		double speed;
	};
	// The third case has speed 0.5, which tests the clamp of the speed to at least 1 in the flight
	// time.
	const Case cases[] = {{300., 400., 100., 10.}, {30., 0., 50., 10.}, {300., 0., 64., 0.5}};
	for (const Case &c : cases)
	{
		// The class defaults change, so each case's missile is built with that case's speed.
		Defaults(Rocket)->Speed = c.speed;
		AActor *dest = Target(c.x, c.y, c.z);
		AActor *missile = P_OldSpawnMissile(shooter, owner, dest, Rocket);
		ASSERT_NE(missile, nullptr);
		// The spawn stays at 32 even though the shooter has a floorclip of 10.
		EXPECT_EQ(missile->SpawnPoint.Z, 32.);
		EXPECT_EQ(missile->target.Get(), owner);
		const double dist = std::sqrt(c.x * c.x + c.y * c.y);
		const DAngle an = AngleOf(DVector3(c.x, c.y, 0.));
		EXPECT_EQ(missile->angle, an);
		EXPECT_NEAR(missile->Vel.X, c.speed * an.Cos(), 1e-9);
		EXPECT_NEAR(missile->Vel.Y, c.speed * an.Sin(), 1e-9);
		// The climb is the dest's height over the shooter's feet, divided by the flight time in
		// tics, max(1, dist / max(1, speed)). Case one: 100 / (500 / 10) = 2. Case two: 50 / (30 /
		// 10), about 16.67. Case three: 64 / 300, because the speed 0.5 counts as 1 there, while
		// the horizontal part still uses 0.5.
		EXPECT_NEAR(missile->Vel.Z, c.z / std::max(1., dist / std::max(1., c.speed)), 1e-9) << c.x;
		dest->Destroy();
	}
}

TEST_F(SpawnMissileTest, AngleZSpeedTakesItsDirectionAsGiven)
{
	AActor *shooter = Shooter(0., 0.);
	// The floorclip of 4 is applied to the given height: 40 - 4 = 36.
	shooter->Floorclip = 4;
	shooter->flags &= ~MF_SOLID;
	AActor *missile = P_SpawnMissileAngleZSpeed(shooter, 40., Rocket, DAngle(30.), 2., 15.);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->SpawnPoint, DVector3(0., 0., 36.));
	EXPECT_EQ(missile->angle, DAngle(30.));
	// The angle, speed and climb are used exactly as given. The speed applies only to the
	// horizontal part, and Z is the 2 that was passed.
	ExpectVelocity(missile, DVector3(15. * DAngle(30.).Cos(), 15. * DAngle(30.).Sin(), 2.));
	EXPECT_EQ(missile->target.Get(), shooter);
	AActor *owner = Shooter(-100., 0.);
	missile = P_SpawnMissileAngleZSpeed(shooter, 40., Rocket, DAngle(30.), 2., 15., owner);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->target.Get(), owner);
}

TEST_F(SpawnMissileTest, ZAimedFollowsTheShootersAngleAndClimbsToTheDest)
{
	AActor *shooter = Shooter(0., 0.);
	// The dest lies at 90 degrees, but the missile keeps the shooter's 10 degrees.
	shooter->angle = DAngle(10.);
	AActor *dest = Target(0., 200., 50.);
	AActor *missile = P_SpawnMissileZAimed(shooter, 32., dest, Rocket);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->angle, DAngle(10.));
	// The climb is the dest's height divided by the flight time in tics: 50 / (200 / 10) = 2.5.
	ExpectVelocity(missile, DVector3(10. * DAngle(10.).Cos(), 10. * DAngle(10.).Sin(), 50. / (200. / 10.)));
	EXPECT_EQ(missile->target.Get(), shooter);

	// Straight overhead the climb is the speed itself.
	dest->SetOrigin(DVector3(0., 0., 200.), false);
	missile = P_SpawnMissileZAimed(shooter, 32., dest, Rocket);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->Vel.Z, 10.);

	// A shadow turns the angle by a signed draw of 16/360 degrees.
	dest->SetOrigin(DVector3(0., 200., 50.), false);
	dest->flags |= MF_SHADOW;
	// Re-seeding makes the spawn's Random2 draw equal r, so the exact turn can be predicted.
	pr_spawnmissile.Init(4);
	const int r = pr_spawnmissile.Random2();
	pr_spawnmissile.Init(4);
	missile = P_SpawnMissileZAimed(shooter, 32., dest, Rocket);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->angle, DAngle(10.) + DAngle(r * (16. / 360.)));
}

TEST_F(SpawnMissileTest, ASubMissileContinuesItsSourceAndAims)
{
	AActor *source = Spawn(MissileClass("Carrier"), 0., 0., 20.);
	source->angle = DAngle(0.);
	AActor *owner = PlayerBody(-200., 0., 0);
	AActor *ahead = Target(300., 0., 100.);
	// The pitch is worked out separately toward the monster at height 100. A negative pitch points
	// upward.
	const DAngle pitch = P_AimLineAttack(source, DAngle(0.), 1024.);
	ASSERT_LT(pitch.Degrees, 0.); // up towards the monster
	Defaults(Rocket)->flags4 |= MF4_SPECTRAL;
	AActor *missile = P_SpawnSubMissile(source, Rocket, owner);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->SpawnPoint, DVector3(0., 0., 20.));
	EXPECT_EQ(missile->target.Get(), owner);
	EXPECT_EQ(missile->angle, DAngle(0.));
	// The horizontal part keeps the full speed of 10. The climb, -10 * sin(pitch), is added on top
	// instead of being split out of that speed.
	ExpectVelocity(missile, DVector3(10., 0., -10. * pitch.Sin()));
	// Spectral: from the target's player, or copied from a spectral source.
	EXPECT_EQ(missile->FriendPlayer, 1);
	source->flags4 |= MF4_SPECTRAL;
	// Once the source is spectral, its FriendPlayer of 4 is copied over the 1 that would come from
	// the target's player.
	source->FriendPlayer = 4;
	missile = P_SpawnSubMissile(source, Rocket, owner);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->FriendPlayer, 4);
	(void)ahead;
}

TEST_F(SpawnMissileTest, HuggersNeverClimbOrDive)
{
	PClassActor *hugger = MissileClass("Hugger");
	Defaults(hugger)->flags3 |= MF3_FLOORHUGGER;
	AActor *shooter = Shooter(0., 0.);
	AActor *body = PlayerBody(0., -200., 0);
	body->pitch = DAngle(-20.);
	AActor *dest = Target(300., 0., 200.);
	AActor *high = Target(300., -200., 150.);
	struct Case
	{
		const char *what;
		AActor *missile;
	};
	// Each of the eight spawn forms gets a case. The dests sit high and the player looks up, so
	// every one of them would climb if it were not a hugger.
	const Case cases[] = {
	    {"aimed", P_SpawnMissileXYZ(DVector3(0., 0., 32.), shooter, dest, hugger)},
	    {"from 32 up", P_SpawnMissile(shooter, dest, hugger)},
	    {"at a height", P_SpawnMissileZ(shooter, 10., dest, hugger)},
	    {"older form", P_OldSpawnMissile(shooter, shooter, dest, hugger)},
	    {"angle and speed", P_SpawnMissileAngleZSpeed(shooter, 32., hugger, DAngle(0.), 5., 10.)},
	    {"aimed upwards", P_SpawnMissileZAimed(shooter, 32., dest, hugger)},
	    {"from a missile", P_SpawnSubMissile(shooter, hugger, shooter)},
	    {"by a player", P_SpawnPlayerMissile(body, hugger)},
	};
	for (const Case &c : cases)
	{
		ASSERT_NE(c.missile, nullptr) << c.what;
		EXPECT_EQ(c.missile->Vel.Z, 0.) << c.what;
		// The climb is dropped, not folded into the heading, so the horizontal speed stays exactly
		// 10.
		EXPECT_NEAR(c.missile->Vel.XY().Length(), 10., 1e-9) << c.what;
	}
	(void)high;
}

TEST_F(SpawnMissileTest, APlayersMissileWithoutAutoaimFliesWhereThePlayerLooks)
{
	AActor *body = PlayerBody(0., 0., 0);
	body->angle = DAngle(0.);
	// A positive pitch looks down, so the expected Z below is negative.
	body->pitch = DAngle(12.);
	Target(300., 0.);
	struct Case
	{
		const char *what;
		bool weaponflag;
		bool noautoaim;
	};
	const Case cases[] = {{"weapon", true, false}, {"argument", false, true}};
	// A weapon class is made at runtime so its WIF_NOAUTOAIM flag can be set directly.
	PClassActor *launcher = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "Launcher");
	auto *weapon = static_cast<AWeapon *>(launcher->CreateNew());
	for (const Case &c : cases)
	{
		weapon->WeaponFlags = c.weaponflag ? int(WIF_NOAUTOAIM) : 0;
		players[0].ReadyWeapon = weapon;
		FTranslatedLineTarget t;
		// linetarget is preset to a non-null actor, so the test can see that the spawn clears it
		// when no aim is done.
		t.linetarget = body;
		AActor *missile = P_SpawnPlayerMissile(body, 0., 0., 0., Rocket, DAngle(0.), &t, nullptr, false, c.noautoaim);
		players[0].ReadyWeapon = nullptr;
		ASSERT_NE(missile, nullptr) << c.what;
		EXPECT_EQ(t.linetarget, nullptr) << c.what;
		const DAngle p(12.);
		// At pitch 12 the speed splits into 10 cos 12 forward and 10 sin 12 downward.
		ExpectVelocity(missile, DVector3(10. * p.Cos(), 0., -10. * p.Sin()), c.what);
	}
	weapon->Destroy();
}

TEST_F(SpawnMissileTest, APlayersMissileAimsAtTheMonsterAheadThenToEitherSide)
{
	AActor *body = PlayerBody(0., 0., 0);
	body->angle = DAngle(0.);
	struct Case
	{
		const char *what;
		double offset; // of the monster's direction, in degrees
		double found;  // the offset the missile flies at
	};
	// The monster stands 400 away at the given offset. Ahead is found on the first try, and plus
	// or minus 5.625 degrees only by the side tries. The missile turns to exactly the angle of the
	// find.
	const Case cases[] = {{"ahead", 0., 0.}, {"left", 5.625, 5.625}, {"right", -5.625, -5.625}};
	for (const Case &c : cases)
	{
		const DAngle dir(c.offset);
		// The monster is raised to height 60, so the pitch found by the aim points upward.
		AActor *monster = Target(400. * dir.Cos(), 400. * dir.Sin(), 60.);
		FTranslatedLineTarget t;
		AActor *spawned = nullptr;
		AActor *missile = P_SpawnPlayerMissile(body, 0., 0., 0., Rocket, DAngle(0.), &t, &spawned);
		ASSERT_NE(missile, nullptr) << c.what;
		EXPECT_EQ(spawned, missile) << c.what;
		EXPECT_EQ(t.linetarget, monster) << c.what;
		EXPECT_EQ(missile->angle, DAngle(c.found)) << c.what;
		// The same aim routine is called again along the found angle to predict the pitch the
		// missile used.
		const DAngle pitch = P_AimLineAttack(body, DAngle(c.found), 1024.);
		EXPECT_LT(pitch.Degrees, 0.) << c.what;
		ExpectVelocity(missile,
		    DVector3(10. * DAngle(c.found).Cos() * pitch.Cos(), 10. * DAngle(c.found).Sin() * pitch.Cos(),
		        -10. * pitch.Sin()),
		    c.what);
		monster->Destroy();
	}
}

TEST_F(SpawnMissileTest, AutoaimTurnedDownWithFreeLookShootsExactlyWhereThePlayerLooks)
{
	AActor *body = PlayerBody(0., 0., 0);
	body->angle = DAngle(0.);
	body->pitch = DAngle(-5.);
	// Off to the side: only the second try would find it.
	AActor *monster = Target(400. * DAngle(5.625).Cos(), 400. * DAngle(5.625).Sin());
	struct Case
	{
		const char *what;
		float autoaim;
		int dmflags;
		int dmflags2;
		bool found;
		double pitch; // without a find
	};
	// An autoaim of 0 or 0.5 finds nothing, and DF2_NO_AUTOAIM overrides the player's 35. With
	// free look forbidden, even autoaim 0 finds the side monster. Autoaim 10 finds it at 5.625
	// degrees.
	const Case cases[] = {
	    {"autoaim 0", 0.f, 0, 0, false, -5.},
	    {"autoaim 0.5", 0.5f, 0, 0, false, -5.},
	    {"no autoaim on the server", 35.f, 0, DF2_NO_AUTOAIM, false, -5.},
	    {"autoaim 0 without free look", 0.f, DF_NO_FREELOOK, 0, true, 0.},
	    {"autoaim 10", 10.f, 0, 0, true, 0.},
	};
	for (const Case &c : cases)
	{
		SetAutoaim(c.autoaim);
		SetServerVar(dmflags, c.dmflags);
		SetServerVar(dmflags2, c.dmflags2);
		FTranslatedLineTarget t;
		AActor *missile = P_SpawnPlayerMissile(body, 0., 0., 0., Rocket, DAngle(0.), &t);
		ASSERT_NE(missile, nullptr) << c.what;
		EXPECT_EQ(t.linetarget, c.found ? monster : nullptr) << c.what;
		if (!c.found)
		{
			EXPECT_EQ(missile->angle, DAngle(0.)) << c.what;
			const DAngle p(c.pitch);
			// Without a find the missile keeps the player's heading and the -5 pitch, and flies
			// upward.
			ExpectVelocity(missile, DVector3(10. * p.Cos(), 0., -10. * p.Sin()), c.what);
		}
		else
		{
			EXPECT_EQ(missile->angle, DAngle(5.625)) << c.what;
		}
	}

	// Nothing anywhere: with free look forbidden the missile flies level.
	monster->Destroy();
	SetAutoaim(35.f);
	SetServerVar(dmflags, DF_NO_FREELOOK);
	AActor *missile = P_SpawnPlayerMissile(body, Rocket);
	ASSERT_NE(missile, nullptr);
	ExpectVelocity(missile, DVector3(10., 0., 0.));
	// With it allowed, the missile takes the player's pitch.
	SetServerVar(dmflags, 0);
	missile = P_SpawnPlayerMissile(body, Rocket);
	ASSERT_NE(missile, nullptr);
	ExpectVelocity(missile, DVector3(10. * DAngle(-5.).Cos(), 0., -10. * DAngle(-5.).Sin()));
	// The no-free-aim flag levels it too.
	missile = P_SpawnPlayerMissile(body, Rocket, DAngle(0.), nullptr, nullptr, true);
	ASSERT_NE(missile, nullptr);
	ExpectVelocity(missile, DVector3(10., 0., 0.));
}

TEST_F(SpawnMissileTest, APlayersMissileStartsAtTheAttackHeightAboveTheFloor)
{
	// The player body stands at height 30 and is 56 tall, which the expected heights below use.
	AActor *body = PlayerBody(0., 0., 0, 30.);
	body->Floorclip = 6;
	const double attack = static_cast<APlayerPawn *>(body)->AttackZOffset;
	AActor *missile = P_SpawnPlayerMissile(body, 20., -10., 5., Rocket, DAngle(0.), nullptr, nullptr, false, true);
	ASSERT_NE(missile, nullptr);
	// The spawn Z adds the given 5, the body's 30, half its height 28 and the attack offset, then
	// takes off the floorclip of 6. The given x and y are added at angle 0.
	EXPECT_EQ(missile->SpawnPoint, DVector3(20., -10., 5. + 30. + 56. / 2 - 6. + attack));
	EXPECT_EQ(missile->target.Get(), body);

	// Far below the feet: raised to the floor.
	missile = P_SpawnPlayerMissile(body, 0., 0., -500., Rocket, DAngle(0.), nullptr, nullptr, false, true);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->SpawnPoint.Z, 0.);

	// Without a player, 4 above the middle.
	AActor *shooter = Shooter(100., 100.);
	missile = P_SpawnPlayerMissile(shooter, 0., 0., 0., Rocket, DAngle(90.), nullptr, nullptr, false, true);
	ASSERT_NE(missile, nullptr);
	// A non-player shooter starts 4 above its middle: 56 / 2 + 4 = 32.
	EXPECT_EQ(missile->SpawnPoint.Z, 56. / 2 + 4.);
}

TEST_F(SpawnMissileTest, TheNativesSpawnAsTheEngineDoesAndRefuseNullTargets)
{
	AActor *shooter = Shooter(0., 0.);
	// Not solid, so the natives that set dest as owner do not spawn the missile against the
	// shooter.
	shooter->flags &= ~MF_SOLID;
	AActor *dest = Target(300., 400.);
	AActor *missile = CallNative("SpawnMissile", {Obj(shooter), Obj(dest), Ptr(Rocket), Obj(nullptr)});
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->SpawnPoint.Z, 32.);
	// The same (6, 8, 0) as the engine call, from the same 300 by 400 setup.
	ExpectVelocity(missile, DVector3(6., 8., 0.));
	missile = CallNative("SpawnMissileXYZ",
	    {Obj(shooter), VMValue(0.), VMValue(0.), VMValue(50.), Obj(dest), Ptr(Rocket), VMValue(1), Obj(nullptr)});
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->SpawnPoint.Z, 50.);
	missile = CallNative("SpawnMissileZ", {Obj(shooter), VMValue(44.), Obj(dest), Ptr(Rocket)});
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->SpawnPoint.Z, 44.);
	missile = CallNative("OldSpawnMissile", {Obj(shooter), Obj(dest), Ptr(Rocket), Obj(dest)});
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->target.Get(), dest);
	missile = CallNative("SpawnMissileZAimed", {Obj(shooter), VMValue(32.), Obj(dest), Ptr(Rocket)});
	ASSERT_NE(missile, nullptr);
	// At 90 degrees with speed 7 and climb 1, the velocity is (0, 7, 1).
	missile = CallNative("SpawnMissileAngleZSpeed", {Obj(shooter), VMValue(32.), Ptr(Rocket), VMValue(90.),
	                                                    VMValue(1.), VMValue(7.), Obj(nullptr), VMValue(1)});
	ASSERT_NE(missile, nullptr);
	ExpectVelocity(missile, DVector3(0., 7., 1.));
	missile = CallNative("SpawnSubMissile", {Obj(shooter), Ptr(Rocket), Obj(dest)});
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->target.Get(), dest);
	AActor *spawned = nullptr;
	shooter->angle = DAngle(45.);
	// The call asks for two return values. The second is written to spawned and must equal the
	// missile.
	missile = CallNative("SpawnPlayerMissile",
	    {Obj(shooter), Ptr(Rocket), VMValue(1e37), VMValue(0.), VMValue(0.), VMValue(0.), Ptr(nullptr), VMValue(0),
	        VMValue(1), VMValue(0)},
	    2, &spawned);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(spawned, missile);
	EXPECT_EQ(missile->angle, DAngle(45.));

	// A null shooter gives null; a null required actor aborts the call.
	EXPECT_EQ(CallNative("SpawnMissile", {Obj(nullptr), Obj(dest), Ptr(Rocket), Obj(nullptr)}), nullptr);
	EXPECT_EQ(CallNative("SpawnPlayerMissile", {Obj(nullptr), Ptr(Rocket), VMValue(1e37), VMValue(0.), VMValue(0.),
	                                               VMValue(0.), Ptr(nullptr), VMValue(0), VMValue(1), VMValue(0)},
	              2, &spawned),
	    nullptr);
	// spawned held the earlier missile, so becoming null shows that the failed call wrote its
	// second return.
	EXPECT_EQ(spawned, nullptr);
	// None of the aborting calls below may leave a rocket behind.
	const int before = Live(Rocket);
	EXPECT_THROW(CallNative("SpawnMissile", {Obj(shooter), Obj(nullptr), Ptr(Rocket), Obj(nullptr)}),
	    CVMAbortException);
	EXPECT_THROW(CallNative("SpawnMissileXYZ", {Obj(shooter), VMValue(0.), VMValue(0.), VMValue(0.), Obj(nullptr),
	                                               Ptr(Rocket), VMValue(1), Obj(nullptr)}),
	    CVMAbortException);
	EXPECT_THROW(CallNative("SpawnMissileZ", {Obj(shooter), VMValue(0.), Obj(nullptr), Ptr(Rocket)}),
	    CVMAbortException);
	EXPECT_THROW(CallNative("OldSpawnMissile", {Obj(shooter), Obj(nullptr), Ptr(Rocket), Obj(nullptr)}),
	    CVMAbortException);
	EXPECT_THROW(CallNative("SpawnMissileZAimed", {Obj(shooter), VMValue(0.), Obj(nullptr), Ptr(Rocket)}),
	    CVMAbortException);
	EXPECT_THROW(CallNative("SpawnSubMissile", {Obj(shooter), Ptr(Rocket), Obj(nullptr)}), CVMAbortException);
	// PlaySpawnSound, given a null missile, aborts the same way.
	EXPECT_THROW(CallNative("PlaySpawnSound", {Obj(shooter), Obj(nullptr)}), CVMAbortException);
	EXPECT_EQ(Live(Rocket), before);
}

} // namespace
