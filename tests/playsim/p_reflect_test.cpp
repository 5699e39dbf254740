// The angle a missile leaves a reflecting actor at, or whether it explodes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/objects_testing.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "core/standinlog.h"
#include "support/world_standins.h"

namespace
{

class ReflectTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		ResetWorldStandIns();
		Missile = New("missile");
		Wall = New("wall");
		Wall->angle = DAngle(90.);
	}
	void TearDown() override
	{
		ResetWorldStandIns();
		ObjectTest::TearDown();
	}

	// Makes a bare AActor through CreateNew instead of spawning it, so it has no place in any
	// level, and tags it with the given name.
	static AActor *New(const char *tag)
	{
		auto *actor = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
		actor->SetTag(tag);
		return actor;
	}

	AActor *Missile = nullptr;
	AActor *Wall = nullptr;
};

TEST_F(ReflectTest, TheReflectorDecidesTheTurn)
{
	struct Case
	{
		uint32_t missileflags2, wallflags4, wallflags7;
		double angle;   // the missile's new angle, in degrees
		bool explodes;
		int turn;       // 0 none, 1 by the shield draw, 2 by the small draw
	} cases[] = {
	    {MF2_DONTREFLECT, 0, 0, 90., true, 0},
	    {0, 0, MF7_THRUREFLECT, 90., false, 0},
	    {0, MF4_SHIELDREFLECT, 0, 90. + 45., false, 1},
	    {0, MF4_SHIELDREFLECT, 0, 90. + 46., true, 0},
	    {0, MF4_SHIELDREFLECT, MF7_NOSHIELDREFLECT, 90., true, 0},
	    {0, MF4_DEFLECT, 0, 270., false, 1},
	    {0, 0, 0, 10., false, 2},
	};
	for (const Case &c : cases)
	{
		Missile->flags2 = c.missileflags2;
		Wall->flags4 = c.wallflags4;
		Wall->flags7 = c.wallflags7;
		// Seeding with 3 and drawing once predicts the value AdjustReflectionAngle will draw,
		// because the generator is seeded with 3 again just before the call.
		pr_reflect.Init(3);
		const int draw = pr_reflect();
		double expected = c.angle;
		// A shield turn is 45 degrees, its sign set by bit 0x80 of the draw; the small turn is the
		// draw's low four bits less 8, from -8 to +7, so a draw ending in 3 takes 10 degrees to 5.
		if (c.turn == 1)
			expected += (draw & 0x80) ? -45. : 45.;
		else if (c.turn == 2)
			expected += (draw & 15) - 8;
		pr_reflect.Init(3);
		DAngle angle(c.angle);
		// The angle is changed in place, and the returned flag says whether the missile explodes
		// instead of turning.
		EXPECT_EQ(Missile->AdjustReflectionAngle(Wall, angle), c.explodes) << c.angle;
		EXPECT_EQ(angle.Degrees, expected) << c.angle;
	}
}

// With MF7_AIMREFLECT the missile faces its own target while that target lives, and the wall's
// target once it is destroyed; from the missile's default position the shooter at (0, 100) lies at
// 90 degrees and the owner at (-100, 0) at 180.
TEST_F(ReflectTest, AimReflectTurnsTheMissileToALiveTarget)
{
	AActor *shooter = New("shooter");
	AActor *owner = New("owner");
	shooter->pos = DVector3(0., 100., 0.);
	owner->pos = DVector3(-100., 0., 0.);
	Wall->flags7 = MF7_AIMREFLECT;
	Wall->target = owner;
	Missile->target = shooter;
	Missile->pitch = DAngle(5.);
	DAngle angle(0.);
	Missile->AdjustReflectionAngle(Wall, angle);
	EXPECT_DOUBLE_EQ(Missile->angle.Normalized360().Degrees, 90.);
	shooter->Destroy();
	Missile->AdjustReflectionAngle(Wall, angle);
	EXPECT_DOUBLE_EQ(Missile->angle.Normalized360().Degrees, 180.);
	// The turn leaves the pitch alone.
	EXPECT_DOUBLE_EQ(Missile->pitch.Degrees, 5.);
}

} // namespace
