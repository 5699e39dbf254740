// Facing another actor: the yaw with and without a turn limit, the pitch
// toward the chosen height, two aim points in one place, and the aim fuzz
// against a shadowed target with its two draws.

#include <cmath>

#include "combat/monster_ai_testing.h"

namespace
{

class FaceTest : public MonsterAITest
{
protected:
	void SetUp() override
	{
		MonsterAITest::SetUp();
		LoadArena(4, 4);
	}
};

TEST_F(FaceTest, TheYawAndPitchFollowTheLimitsOffsetsAndHeights)
{
	struct Case
	{
		const char *name;
		double dx, dy, otherz;
		double maxturn, maxpitch, angoffset, pitchoffset;
		int flags;
		double zadd;
		double angle, pitch;
	};
	// The looker stands on the floor facing east with pitch 10; its eyes are
	// 32 up. The other is 56 high.
	const double p45 = -45.;
	const Case cases[] = {
	    {"no limit, pitch left alone", 100, 100, 0, 0, 270, 0, 0, 0, 0, 45, 10},
	    {"turn limit", 100, 100, 0, 10, 270, 0, 0, 0, 0, 10, 10},
	    {"turn limit clockwise", 100, -100, 0, 10, 270, 0, 0, 0, 0, -10, 10},
	    {"turn limit with offset", 100, 100, 0, 10, 270, 5, 0, 0, 0, 15, 10},
	    {"limit above the turn", 100, 100, 0, 60, 270, 0, 0, 0, 0, 45, 10},
	    {"offset without limit", 100, 0, 0, 0, 270, -20, 0, 0, 0, -20, 10},
	    {"level pitch", 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
	    {"pitch up 45", 100, 0, 100, 0, 0, 0, 0, 0, 0, 0, p45},
	    {"pitch limited", 100, 0, 100, 0, 20, 0, 0, 0, 0, 0, -10},
	    {"pitch offset", 100, 0, 0, 0, 180, 0, 3, 0, 0, 0, 3},
	    {"bottom", 100, 0, 0, 0, 0, 0, 0, FACE_BOTTOM, 0, 0, 17.74467},
	    {"middle", 100, 0, 0, 0, 0, 0, 0, FACE_MIDDLE, 0, 0, 2.29061},
	    {"top", 100, 0, 0, 0, 0, 0, 0, FACE_TOP, 0, 0, -13.49573},
	    {"top wins", 100, 0, 0, 0, 0, 0, 0, FACE_TOP | FACE_MIDDLE | FACE_BOTTOM, 0, 0, -13.49573},
	    {"middle over bottom", 100, 0, 0, 0, 0, 0, 0, FACE_MIDDLE | FACE_BOTTOM, 0, 0, 2.29061},
	    {"z added", 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, p45},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *self = Monster(X(1), Y(1));
		AActor *other = Monster(X(1) + c.dx, Y(1) + c.dy);
		other->pos.Z = c.otherz;
		self->angle = DAngle(0.);
		self->pitch = DAngle(10.);
		A_Face(self, other, DAngle(c.maxturn), DAngle(c.maxpitch), DAngle(c.angoffset), DAngle(c.pitchoffset), c.flags,
		    c.zadd);
		EXPECT_NEAR(self->angle.Normalized180().Degrees, c.angle, 1e-4);
		EXPECT_NEAR(self->pitch.Degrees, c.pitch, 1e-4);
		self->Destroy();
		other->Destroy();
	}
}

// A missile turned toward a puff at its own position has no direction to
// pitch to; the pitch stays instead of turning into a NaN.
TEST_F(FaceTest, TwoAimPointsInOnePlaceLeaveThePitch)
{
	AActor *self = Monster(X(1), Y(1));
	AActor *other = Monster(X(1), Y(1));
	self->pitch = DAngle(7.);
	A_Face(self, other, DAngle(0.), DAngle(0.), DAngle(0.), DAngle(2.));
	EXPECT_FALSE(std::isnan(self->pitch.Degrees));
	EXPECT_DOUBLE_EQ(self->pitch.Degrees, 9.);
}

TEST_F(FaceTest, FacingWakesAStealthyActorAndEndsItsAmbush)
{
	AActor *self = Monster(X(1), Y(1));
	AActor *other = Monster(X(2), Y(1));
	self->flags |= MF_STEALTH | MF_AMBUSH;
	A_Face(self, nullptr);
	EXPECT_EQ(self->visdir, 0);
	EXPECT_TRUE(self->flags & MF_AMBUSH);
	A_Face(self, other);
	EXPECT_EQ(self->visdir, 1);
	EXPECT_FALSE(self->flags & MF_AMBUSH);
}

TEST_F(FaceTest, AShadowedTargetIsMissedByTwoDrawsOfFuzz)
{
	struct Case
	{
		const char *name;
		bool shadow, seeinvisible;
		double maxturn, angoffset;
		int draws;
	};
	const Case cases[] = {
	    {"shadow", true, false, 0, 0, 2},
	    {"plain target", false, false, 0, 0, 0},
	    {"sees the invisible", true, true, 0, 0, 0},
	    {"turn limit", true, false, 10, 0, 0},
	    {"offset: yaw not on the target", true, false, 0, 5, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *self = Monster(X(1), Y(1));
		AActor *other = Monster(X(2), Y(2));
		if (c.shadow)
			other->flags |= MF_SHADOW;
		if (c.seeinvisible)
			self->flags6 |= MF6_SEEINVISIBLE;
		const int r1 = FDrawCounter::PeekByte("FaceTarget");
		FDrawCounter draws("FaceTarget");
		A_Face(self, other, DAngle(c.maxturn), DAngle(270.), DAngle(c.angoffset));
		EXPECT_EQ(draws.Draws(), c.draws);
		if (c.draws == 2)
		{
			// r1 first, then r2: the fuzz is (r1 - r2) * 45 / 256 degrees.
			const double fuzz = (self->angle - self->AngleTo(other)).Normalized180().Degrees;
			const double r2 = r1 - fuzz * 256 / 45;
			EXPECT_NEAR(r2, std::round(r2), 1e-6);
			EXPECT_GE(r2, 0);
			EXPECT_LE(r2, 255);
		}
		self->Destroy();
		other->Destroy();
	}
}

TEST_F(FaceTest, FacingTheTargetTurnsTheYawOnly)
{
	AActor *self = Monster(X(1), Y(1));
	AActor *other = Monster(X(1), Y(2));
	other->pos.Z = 40;
	self->pitch = DAngle(5.);
	A_FaceTarget(self);
	EXPECT_DOUBLE_EQ(self->angle.Degrees, 0.);
	self->target = other;
	A_FaceTarget(self);
	EXPECT_NEAR(self->angle.Normalized180().Degrees, 90., 1e-9);
	EXPECT_DOUBLE_EQ(self->pitch.Degrees, 5.);
}

} // namespace
