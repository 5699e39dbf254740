// Seeker steering, facing a target and the launch sound, on a generated
// level with the sounds recorded.

#include <gtest/gtest.h>

#include <cmath>

#include "playsim/move_testing.h"
#include "playsim/p_attacks.h"
#include "support/sound_harness.h"

namespace
{

constexpr double RadToDeg = 57.29577951308232;

class MissileTest : public MoveTest
{
protected:
	void SetUp() override
	{
		MoveTest::SetUp();
		GridLevelDesc desc;
		desc.columns = desc.rows = 1;
		desc.cellsize = 1024;
		desc.originx = desc.originy = -512;
		desc.ceiling = 512;
		Load(desc);
	}

	// A seeker at the origin, 8 high, facing east at speed 10.
	AActor *Seeker()
	{
		AActor *missile = Place(0., 0., 8., 100.);
		missile->Height = 8;
		missile->flags |= MF_MISSILE | MF_NOGRAVITY;
		missile->Speed = 10;
		missile->SetTag("seeker");
		return missile;
	}

	AActor *Target(double x, double y, double z = 100.)
	{
		AActor *target = Place(x, y, 20., z);
		target->flags |= MF_SHOOTABLE;
		target->SetTag("target");
		return target;
	}
};

TEST_F(MissileTest, FaceMobjGivesTheShorterTurnAndItsDirection)
{
	AActor *source = Place(0., 0.);
	source->angle = DAngle(10.);
	struct Case
	{
		double x, y;
		int dir;
		double delta;
	};
	const Case cases[] = {
	    {0, 100, 1, 80},      // 90: counter-clockwise
	    {100, 0, 0, 10},      // 0: clockwise
	    {0, -100, 0, 100},    // 270 is -90
	    {-100, -1, 1, 170.57}, // just below west: the long way is not taken
	};
	for (const Case &c : cases)
	{
		AActor *target = Place(c.x, c.y);
		DAngle delta;
		EXPECT_EQ(P_FaceMobj(source, target, &delta), c.dir) << c.x << " " << c.y;
		EXPECT_NEAR(delta.Degrees, c.delta, 0.01) << c.x << " " << c.y;
		target->Destroy();
	}
}

TEST_F(MissileTest, ASeekerTurnsByHalfTheAngleUpToTheMaximum)
{
	AActor *missile = Seeker();
	missile->tracer = Target(0., 300.);
	struct Case
	{
		double thresh, turnmax, turned;
	};
	// 90 off: above the threshold halved (45) and capped; below it whole.
	const Case cases[] = {{10, 20, 20}, {10, 60, 45}, {100, 20, 90}};
	for (const Case &c : cases)
	{
		missile->angle = DAngle(0.);
		EXPECT_TRUE(P_SeekerMissile(missile, c.thresh, c.turnmax));
		EXPECT_NEAR(missile->angle.Degrees, c.turned, 1e-9) << c.thresh << " " << c.turnmax;
		EXPECT_NEAR(missile->Vel.X, 10 * missile->angle.Cos(), 1e-9);
		EXPECT_NEAR(missile->Vel.Y, 10 * missile->angle.Sin(), 1e-9);
		// Level with the target: no climb.
		EXPECT_EQ(missile->Vel.Z, 0);
	}
}

TEST_F(MissileTest, ASeekerClimbsTowardATargetAboveIt)
{
	AActor *missile = Seeker();
	AActor *target = Target(300., 0., 200.);
	missile->tracer = target;
	EXPECT_TRUE(P_SeekerMissile(missile, 10, 20));
	// Middle to middle (228 - 104) over the 30 tics the distance takes.
	EXPECT_NEAR(missile->Vel.Z, (228. - 104.) / 30., 1e-9);

	// Precise: the pitch toward the target's middle, the speed along it.
	missile->angle = DAngle(0.);
	EXPECT_TRUE(P_SeekerMissile(missile, 10, 20, true));
	const double pitch = -atan2(228. - 104., 300.) * RadToDeg;
	EXPECT_NEAR(missile->Vel.Z, -10 * DAngle(pitch).Sin(), 1e-9);
	EXPECT_NEAR(missile->Vel.X, 10 * DAngle(pitch).Cos(), 1e-9);

	// A floor hugger never climbs.
	missile->flags3 |= MF3_FLOORHUGGER;
	missile->Vel.Z = 0;
	EXPECT_TRUE(P_SeekerMissile(missile, 10, 20));
	EXPECT_EQ(missile->Vel.Z, 0);
	EXPECT_TRUE(P_SeekerMissile(missile, 10, 20, true));
	EXPECT_EQ(missile->Vel.Z, 0);
}

TEST_F(MissileTest, ASeekerWithoutAShootableTracerFliesStraight)
{
	AActor *missile = Seeker();
	missile->Vel = DVector3(10, 0, 0);
	EXPECT_FALSE(P_SeekerMissile(missile, 10, 20));

	// A dead tracer is dropped.
	AActor *target = Target(0., 300.);
	target->flags &= ~MF_SHOOTABLE;
	missile->tracer = target;
	EXPECT_FALSE(P_SeekerMissile(missile, 10, 20));
	EXPECT_EQ(missile->tracer, nullptr);
	EXPECT_EQ(missile->Vel, DVector3(10, 0, 0));

	// One it may not seek is kept, but not followed.
	target->flags |= MF_SHOOTABLE | MF_SHADOW;
	missile->flags2 |= MF2_DONTSEEKINVISIBLE;
	missile->tracer = target;
	EXPECT_FALSE(P_SeekerMissile(missile, 10, 20));
	EXPECT_EQ(missile->tracer, target);
	EXPECT_EQ(missile->angle, DAngle(0.));

	// Speed 0: success without a turn.
	missile->flags2 &= ~MF2_DONTSEEKINVISIBLE;
	missile->Speed = 0;
	EXPECT_TRUE(P_SeekerMissile(missile, 10, 20));
	EXPECT_EQ(missile->angle, DAngle(0.));
	// Unless the current speed is asked for.
	EXPECT_TRUE(P_SeekerMissile(missile, 100, 100, false, true));
	EXPECT_NEAR(missile->angle.Degrees, 90, 1e-9);
	EXPECT_NEAR(missile->Vel.Y, 10, 1e-9);
}

TEST_F(MissileTest, TheLaunchSoundComesFromTheMissileOrItsSpawner)
{
	AActor *missile = Seeker();
	AActor *spawner = Target(-50., 0.);
	spawner->SetTag("spawner");

	P_PlaySpawnSound(missile, spawner);
	EXPECT_EQ(HeardLog().Size(), 0u);

	missile->SeeSound = FSoundID(9);
	P_PlaySpawnSound(missile, spawner);
	EXPECT_TRUE(Recorded(StandInCall("S_Sound", missile, 2, FSoundID(9), 1., 1.)));

	HeardLog().Clear();
	missile->flags |= MF_SPAWNSOUNDSOURCE;
	P_PlaySpawnSound(missile, spawner);
	EXPECT_TRUE(Recorded(StandInCall("S_Sound", spawner, 1, FSoundID(9), 1., 1.)));

	// Without a spawner a silent sector keeps it quiet.
	HeardLog().Clear();
	missile->Sector->Flags |= 0x1;
	P_PlaySpawnSound(missile, nullptr);
	EXPECT_EQ(HeardLog().Size(), 0u);
	missile->Sector->Flags &= ~0x1u;
	P_PlaySpawnSound(missile, nullptr);
	EXPECT_EQ(CountCalls("S_Sound"), 1);
}

} // namespace
