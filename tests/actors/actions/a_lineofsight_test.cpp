// Field-of-view tests between the caller and the actor it relates to.

#include <string>
#include <vector>

#include "support/sound_harness.h"
#include "support/world_standins.h"
#include "maploader/r_defs.h"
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
		LoadLevel(Rooms());
		// Sight passes between the cells.
		Grid->MarkTwoSided();
		// The caller at the origin facing east, its target 100 units east
		// facing back at it.
		Place(Self, 0., 0.);
		Self->angle = DAngle(0.);
		Place(Victim, 100., 0.);
		Victim->angle = DAngle(180.);
		Victim->health = 10;
	}

	// Four cells of 128 from (-64, -64); in the first, a two-sided line
	// across the way from the origin east, at x 40, that Hide turns into
	// a sight blocker.
	static GridLevelDesc Rooms()
	{
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 2;
		desc.originx = -64;
		desc.originy = -64;
		desc.diagonals.push_back({.column = 0, .row = 0, .x1 = 40, .y1 = -30, .x2 = 40, .y2 = 30});
		return desc;
	}
	void Hide(bool hidden)
	{
		line_t &screen = level.lines[Grid->FirstDiagonal()];
		if (hidden)
			screen.flags |= ML_BLOCKSIGHT;
		else
			screen.flags &= ~ML_BLOCKSIGHT;
	}
	// Links the actor there with a drawn body, so that sight finds it (an
	// actor made in code has no render style and counts as invisible).
	static void Place(AActor *actor, double x, double y)
	{
		Stand(actor, x, y);
		actor->RenderStyle = FRenderStyle(STYLE_Normal);
		actor->Alpha = 1;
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
		Hide(!c.Sight);
		EXPECT_EQ(Ask("CheckIfInTargetLOS", Self, c.Fov, c.Flags, c.Max, c.Close), c.Expected)
		    << c.LookerAngle << " " << c.Fov << " " << c.Flags << " " << c.Max << " " << c.Close;
	}
}

TEST_F(LineOfSightTest, InTargetLOSChoosesTheLooker)
{
	AActor *master = MakeActor(Thing, "master");
	Place(master, 0., 100.);
	master->angle = DAngle(-90.);
	master->health = 1;
	Self->master = master;
	HeardLog().Clear();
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
	Place(tracer, -40., -40.);
	Self->tracer = tracer;
	Self->flags |= MF_MISSILE;
	HeardLog().Clear();
	EXPECT_EQ(Ask("CheckIfInTargetLOS", Self, 0., 1), 0);
	EXPECT_EQ(StandInCalls(), ALineofsightLog{});
	Self->flags2 |= MF2_SEEKERMISSILE;
	EXPECT_EQ(Ask("CheckIfInTargetLOS", Self, 0., 1), 1);
	EXPECT_EQ(StandInCalls(), ALineofsightLog{ExpectCall("P_CheckSight", tracer, Self, 1)});
	// Without flag 1 a missile measures its target.
	HeardLog().Clear();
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
	HeardLog().Clear();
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
	// A real aim: the victim 100 units east of the pawn, behind the sight
	// blocker, which aims pass; the caller out of the way.
	Self->SetOrigin(-40., 150., 0., false);
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	Place(pawn, 0., 0.);
	Victim->flags |= MF_SHOOTABLE;
	pawn->angle = DAngle(180.); // facing away from the victim
	Hide(true);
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
	Hide(false);
	EXPECT_EQ(Ask("CheckIfTargetInLOS", pawn, 90., 0x80 | 0x100), 1);
	// Looking north, the aim finds nothing.
	pawn->angle = DAngle(90.);
	EXPECT_EQ(Ask("CheckIfTargetInLOS", pawn, 90., 0x800), 0);
}

} // namespace
