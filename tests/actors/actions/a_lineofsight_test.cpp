// Field-of-view tests between the caller and the actor it relates to.

#include <string>
#include <vector>

#include "support/world_standins.h"
#include "support/attack_fixture.h"

namespace
{

using ALineofsightLog = std::vector<std::string>;

class LineOfSightTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// The caller at the origin facing east, its target 100 units east
		// facing back at it.
		Self->pos = DVector3(0., 0., 0.);
		Self->angle = DAngle(0.);
		Victim->pos = DVector3(100., 0., 0.);
		Victim->angle = DAngle(180.);
		Victim->health = 10;
	}
	int Ask(const char *name, AActor *self, double fov, int flags, double maxdist = 0, double closedist = 0)
	{
		int result = -1;
		Caller.CallMethod("AActor", name, self, {VMValue(fov), VMValue(flags), VMValue(maxdist), VMValue(closedist)},
		    ZeroCells(4), &result);
		return result;
	}
};

TEST_F(LineOfSightTest, InTargetLOSByAngleDistanceAndSight)
{
	struct Case
	{
		double LookerAngle;
		double Fov;
		int Flags;
		double Max, Close;
		bool Sight;
		int Expected;
	};
	const Case cases[] = {
	    {180., 90., 0, 0, 0, true, 1},     // faced and seen
	    {0., 90., 0, 0, 0, true, 0},       // the looker turns away
	    {0., 0., 0, 0, 0, true, 1},        // no field of view: only sight
	    {0., 360., 0, 0, 0, true, 1},
	    {180., 90., 0, 0, 0, false, 0},    // not seen
	    {180., 90., 2, 0, 0, false, 1},    // sight not asked
	    {180., 90., 0, 50, 0, true, 0},    // beyond the maximum
	    {180., 90., 0, 150, 0, true, 1},
	    {180., 90., 0x10, 0, 150, true, 0},  // too close
	    {180., 90., 0x10, 0, 50, true, 1},   // not close enough to count
	    {0., 90., 4, 0, 150, true, 1},       // close: no field of view
	    {0., 90., 4, 0, 150, false, 0},      // but sight still
	    {180., 90., 8, 0, 150, false, 1},    // close: no sight test
	    {0., 90., 8, 0, 150, false, 0},      // but the field of view still
	    {0., 90., 4 | 8, 0, 150, false, 1},  // close: neither
	    {134., 90., 0, 0, 0, true, 0},       // 46 degrees off: outside 45
	    {136., 90., 0, 0, 0, true, 1},
	};
	for (const Case &c : cases)
	{
		Victim->angle = DAngle(c.LookerAngle);
		SightScript.Sight = c.Sight;
		EXPECT_EQ(Ask("CheckIfInTargetLOS", Self, c.Fov, c.Flags, c.Max, c.Close), c.Expected)
		    << c.LookerAngle << " " << c.Fov << " " << c.Flags << " " << c.Max << " " << c.Close;
	}
}

TEST_F(LineOfSightTest, InTargetLOSChoosesTheLooker)
{
	AActor *master = MakeActor(Thing, "master");
	master->pos = DVector3(0., 100., 0.);
	master->angle = DAngle(-90.);
	master->health = 1;
	Self->master = master;
	StandInLog.Calls.Clear();
	EXPECT_EQ(Ask("CheckIfInTargetLOS", Self, 0., 0x40), 1);
	EXPECT_EQ(StandInCalls(), ALineofsightLog{ExpectCall("P_CheckSight", master, Self, 1)});

	// A dead looker with 0x20; no master at all.
	master->health = 0;
	EXPECT_EQ(Ask("CheckIfInTargetLOS", Self, 0., 0x40 | 0x20), 0);
	EXPECT_EQ(Ask("CheckIfInTargetLOS", Self, 0., 0x40), 1);
	Self->master = nullptr;
	EXPECT_EQ(Ask("CheckIfInTargetLOS", Self, 0., 0x40), 0);

	// A missile with flag 1 measures its tracer, and only as a seeker.
	AActor *tracer = MakeActor(Thing, "tracer");
	Self->tracer = tracer;
	Self->flags |= MF_MISSILE;
	StandInLog.Calls.Clear();
	EXPECT_EQ(Ask("CheckIfInTargetLOS", Self, 0., 1), 0);
	EXPECT_EQ(StandInCalls(), ALineofsightLog{});
	Self->flags2 |= MF2_SEEKERMISSILE;
	EXPECT_EQ(Ask("CheckIfInTargetLOS", Self, 0., 1), 1);
	EXPECT_EQ(StandInCalls(), ALineofsightLog{ExpectCall("P_CheckSight", tracer, Self, 1)});
	// Without flag 1 a missile measures its target.
	StandInLog.Calls.Clear();
	EXPECT_EQ(Ask("CheckIfInTargetLOS", Self, 0., 0), 1);
	EXPECT_EQ(StandInCalls(), ALineofsightLog{ExpectCall("P_CheckSight", Victim, Self, 1)});

	// A destroyed target is cleared.
	Self->flags &= ~MF_MISSILE;
	Victim->Destroy();
	EXPECT_EQ(Ask("CheckIfInTargetLOS", Self, 0., 0), 0);
	EXPECT_EQ(Self->target.ForceGet(), nullptr);
}

TEST_F(LineOfSightTest, TargetInLOSByTheCallersView)
{
	struct Case
	{
		double SelfAngle, TargetAngle;
		double Fov;
		int Flags;
		int Expected;
	};
	const Case cases[] = {
	    {0., 0., 90., 0, 1},            // the caller faces its target
	    {180., 0., 90., 0, 0},          // and turns away
	    {180., 180., 90., 0x80, 1},     // the target looks at the caller
	    {180., 0., 90., 0x80, 0},
	    {180., 180., 90., 0x100, 1},    // one flag alone: the target's view
	    {0., 180., 90., 0x80 | 0x100, 1}, // both: the caller's view again
	    {180., 180., 90., 0x80 | 0x100, 0},
	    {180., 0., 0., 0, 1},           // no field of view
	};
	for (const Case &c : cases)
	{
		Self->angle = DAngle(c.SelfAngle);
		Victim->angle = DAngle(c.TargetAngle);
		EXPECT_EQ(Ask("CheckIfTargetInLOS", Self, c.Fov, c.Flags), c.Expected)
		    << c.SelfAngle << " " << c.TargetAngle << " " << c.Flags;
	}
}

TEST_F(LineOfSightTest, TargetInLOSSightDirectionAndFilters)
{
	StandInLog.Calls.Clear();
	Ask("CheckIfTargetInLOS", Self, 0., 0);
	Ask("CheckIfTargetInLOS", Self, 0., 0x80);
	EXPECT_EQ(StandInCalls(), (ALineofsightLog{ExpectCall("P_CheckSight", Self, Victim, 0), ExpectCall("P_CheckSight", Victim, Self, 0)}));

	// Only pawns and monsters with 0x400.
	EXPECT_EQ(Ask("CheckIfTargetInLOS", Self, 0., 0x400), 0);
	Victim->flags3 |= MF3_ISMONSTER;
	EXPECT_EQ(Ask("CheckIfTargetInLOS", Self, 0., 0x400), 1);
	// No friends with 0x200.
	Self->flags |= MF_FRIENDLY;
	Victim->flags |= MF_FRIENDLY;
	ASSERT_TRUE(Self->IsFriend(Victim));
	EXPECT_EQ(Ask("CheckIfTargetInLOS", Self, 0., 0x200), 0);
	EXPECT_EQ(Ask("CheckIfTargetInLOS", Self, 0., 0), 1);
	// Tracer and master with their flags; dead ones with 0x20.
	EXPECT_EQ(Ask("CheckIfTargetInLOS", Self, 0., 0x1000), 0);
	Self->tracer = Victim;
	Self->target = nullptr;
	EXPECT_EQ(Ask("CheckIfTargetInLOS", Self, 0., 0x1000), 1);
	Victim->health = 0;
	EXPECT_EQ(Ask("CheckIfTargetInLOS", Self, 0., 0x1000 | 0x20), 0);
	EXPECT_EQ(Ask("CheckIfTargetInLOS", Self, 0., 0), 0); // no target
}

TEST_F(LineOfSightTest, APawnMeasuresWhatItAimsAt)
{
	// A real aim on a level: the victim 50 units east of the pawn, in its
	// cell.
	LoadLevel();
	const double x = Grid->CenterX(0), y = Grid->CenterY(0);
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	Stand(pawn, x, y);
	Stand(Victim, x + 50., y);
	Victim->flags |= MF_SHOOTABLE;
	pawn->angle = DAngle(180.); // facing away from the victim
	SightScript.Sight = false;
	EXPECT_EQ(Ask("CheckIfTargetInLOS", pawn, 90., 0), 0); // aims at nothing
	pawn->angle = DAngle(0.);
	// Neither view flag: no field of view and no sight test.
	EXPECT_EQ(Ask("CheckIfTargetInLOS", pawn, 90., 0x800), 1);
	// 0x100 alone skips only the sight test: the victim's view decides.
	Victim->angle = DAngle(0.);
	EXPECT_EQ(Ask("CheckIfTargetInLOS", pawn, 90., 0x100), 0);
	Victim->angle = DAngle(180.);
	EXPECT_EQ(Ask("CheckIfTargetInLOS", pawn, 90., 0x100), 1);
	// Both: no field of view, but sight.
	EXPECT_EQ(Ask("CheckIfTargetInLOS", pawn, 90., 0x80 | 0x100), 0);
	SightScript.Sight = true;
	EXPECT_EQ(Ask("CheckIfTargetInLOS", pawn, 90., 0x80 | 0x100), 1);
	// Looking north, the aim finds nothing.
	pawn->angle = DAngle(90.);
	EXPECT_EQ(Ask("CheckIfTargetInLOS", pawn, 90., 0x800), 0);
}

} // namespace
