// The check of a fresh missile: the random shortening of its first state,
// the nudge ahead, and what happens when it starts inside something.

#include <cmath>
#include <limits>

#include "gameflow/g_level.h"
#include "playsim/actor_random.h"
#include "playsim/missile_testing.h"

namespace
{

// Fixture that adds helpers for placing a missile with a set velocity and for finding the grid's
// west edge; Rocket is looked up again on every SetUp.
class CheckMissileSpawnTest : public MissileTest
{
protected:
	void SetUp() override
	{
		// The base setup runs first, so the class lookup happens only after MissileTest has
		// prepared its state.
		MissileTest::SetUp();
		Rocket = MissileClass("Rocket");
	}
	// The default grid of cells, with the lines between cells two-sided as
	// a map's translator would mark them.
	void LoadCells(const GridLevelDesc &desc = GridLevelDesc())
	{
		LoadLevel(desc);
		// Each line that has a back sector gets ML_TWOSIDED; the one-sided outer walls keep their
		// flags.
		for (line_t &line : level.lines)
		{
			if (line.backsector != nullptr)
				line.flags |= ML_TWOSIDED;
		}
	}
	// A missile of the class at the point, moving at vel.
	AActor *Fired(PClassActor *cls, double x, double y, double z, DVector3 vel)
	{
		AActor *missile = Spawn(cls, x, y, z);
		// The velocity is set after the spawn, so P_CheckMissileSpawn works from the velocity each
		// test gives.
		missile->Vel = vel;
		return missile;
	}
	// The tests below take this x to be the x of the west wall, and the last test matches wall
	// lines by it.
	double West() const { return Grid->Desc.originx; }

	PClassActor *Rocket = nullptr;
};

TEST_F(CheckMissileSpawnTest, ARandomizedMissileLosesUpToThreeTicsButKeepsOne)
{
	struct Case
	{
		int tics;
		bool draws;
	};
	// Positive tics draw one number and lose its low two bits, but never go below 1: 10 tics with
	// a draw whose low bits are 2 gives 8, and 1 tic always stays 1. Zero and negative tics draw
	// nothing and keep their value.
	const Case cases[] = {{10, true}, {3, true}, {2, true}, {1, true}, {0, false}, {-1, false}};
	for (int seed = 1; seed <= 4; seed++)
	{
		for (const Case &c : cases)
		{
			AActor *missile = Fired(Rocket, 0., 0., 32., DVector3(0., 0., 0.));
			missile->flags4 |= MF4_RANDOMIZE;
			missile->tics = c.tics;
			// The test seeds the stream and reads two values ahead to learn what the check will
			// draw, then seeds it again so the check sees the same first value.
			pr_checkmissilespawn.Init(seed);
			const int draw = pr_checkmissilespawn();
			const int next = pr_checkmissilespawn();
			pr_checkmissilespawn.Init(seed);
			EXPECT_TRUE(P_CheckMissileSpawn(missile, 0.));
			const int expected = c.draws ? std::max(1, c.tics - (draw & 3)) : c.tics;
			EXPECT_EQ(missile->tics, expected) << c.tics << " seed " << seed;
			// The stream moved on by exactly the draws made.
			EXPECT_EQ(pr_checkmissilespawn(), c.draws ? next : draw) << c.tics;
		}
	}
	// Without the flag nothing changes.
	AActor *missile = Fired(Rocket, 0., 0., 32., DVector3(0., 0., 0.));
	missile->tics = 7;
	EXPECT_TRUE(P_CheckMissileSpawn(missile, 0.));
	EXPECT_EQ(missile->tics, 7);
}

TEST_F(CheckMissileSpawnTest, TheMissileIsNudgedByItsStepHalvedBelowTheDistance)
{
	struct Case
	{
		DVector3 vel;
		double maxdist;
		DVector3 moved;
	};
	// The step is halved until its length falls below maxdist, at least once. (40,0,8) is about
	// 40.8 long, so it halves to 20.4; under 21 it stops there at (20,0,4), while 16 and 20 need
	// one more halving to (10,0,2). (6,8,-4) is about 10.8 long, below 100, yet it is still halved
	// once.
	const Case cases[] = {
	    {{40., 0., 8.}, 16., {10., 0., 2.}},
	    {{40., 0., 8.}, 20., {10., 0., 2.}},
	    {{40., 0., 8.}, 21., {20., 0., 4.}},
	    {{6., 8., -4.}, 100., {3., 4., -2.}},   // at least once
	    {{0., 0., 0.}, 5., {0., 0., 0.}},
	    {{40., 0., 8.}, 0., {0., 0., 0.}},      // no distance, no nudge
	};
	for (const Case &c : cases)
	{
		AActor *missile = Fired(Rocket, 0., 0., 100., c.vel);
		EXPECT_TRUE(P_CheckMissileSpawn(missile, c.maxdist));
		EXPECT_EQ(missile->pos, DVector3(0., 0., 100.) + c.moved) << c.maxdist;
		// Only the position moves by the halved step; the velocity itself is left as it was.
		EXPECT_EQ(missile->Vel, c.vel);
		// The interpolation starts from the checked position.
		EXPECT_EQ(missile->Prev, missile->pos);
	}
}

TEST_F(CheckMissileSpawnTest, AnEndlessSpeedIsNotHalvedForever)
{
	const double inf = std::numeric_limits<double>::infinity();
	// Each speed has an infinite or NaN part, so its length never falls below 16 however often it
	// is halved. The missile must come back at its start, still in cell (0,0).
	const DVector3 speeds[] = {{inf, 0., 0.}, {0., -inf, 0.}, {1., 1., inf}, {std::nan(""), 0., 0.}};
	for (const DVector3 &vel : speeds)
	{
		AActor *missile = Fired(Rocket, 0., 0., 100., vel);
		// The return value is not checked; only the position and the sector matter.
		P_CheckMissileSpawn(missile, 16.);
		EXPECT_EQ(missile->pos, DVector3(0., 0., 100.));
		EXPECT_EQ(missile->Sector, Grid->Cell(0, 0));
	}
}

TEST_F(CheckMissileSpawnTest, TheSectorFollowsTheNudgeEvenWhenTheCheckFails)
{
	// The grid that SetUp built is dropped so that the custom heights can be loaded in its place.
	Grid.reset();
	// The middle cell of the upper row has a ceiling at 20.
	GridLevelDesc desc;
	// With three cells to a row, the fifth entry is cell (1,1), the middle of the upper row.
	desc.heights = {{0, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 20}, {0, 128}};
	LoadCells(desc);
	const double edge = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0))->v1->x;
	// The missile starts 6 short of the edge. Speed 16 is not below 16, so it is halved to 8,
	// which carries the missile 2 past the edge into cell (1,0).
	AActor *missile = Fired(Rocket, edge - 6., Grid->CenterY(0), 32., DVector3(16., 0., 0.));
	EXPECT_EQ(missile->Sector, Grid->Cell(0, 0));
	EXPECT_TRUE(P_CheckMissileSpawn(missile, 16.));
	EXPECT_EQ(missile->Sector, Grid->Cell(1, 0));

	// Into the low ceiling: the move fails, the sector is the new one all
	// the same.
	AActor *blocked = Fired(Rocket, edge - 6., Grid->CenterY(1), 32., DVector3(16., 0., 0.));
	EXPECT_EQ(blocked->Sector, Grid->Cell(0, 1));
	// At z 32 the missile is above the ceiling of 20, so the move fails and the missile goes into
	// its Death state.
	EXPECT_FALSE(P_CheckMissileSpawn(blocked, 16.));
	EXPECT_EQ(blocked->Sector, Grid->Cell(1, 1));
	EXPECT_EQ(blocked->curstate, StateOf(Rocket, "Death"));
}

TEST_F(CheckMissileSpawnTest, CrossingLinesIsOffDuringTheCheckAndStaysOffWhenItFails)
{
	AActor *missile = Fired(Rocket, 0., 0., 32., DVector3(10., 0., 0.));
	missile->flags2 |= MF2_ACTIVATEMCROSS;
	// In open space the check passes, and the flag is there again afterwards.
	EXPECT_TRUE(P_CheckMissileSpawn(missile, 16.));
	EXPECT_TRUE(missile->flags2 & MF2_ACTIVATEMCROSS);

	AActor *walled = Fired(Rocket, West() + 2., 0., 32., DVector3(-10., 0., 0.));
	walled->flags2 |= MF2_ACTIVATEMCROSS;
	// With distance 0 there is no nudge, so the failure comes from the wall at the start spot
	// itself.
	EXPECT_FALSE(P_CheckMissileSpawn(walled, 0.));
	EXPECT_FALSE(walled->flags2 & MF2_ACTIVATEMCROSS);
}

TEST_F(CheckMissileSpawnTest, WhatAMissileStartingInsideSomethingDoes)
{
	enum Outcome
	{
		Kept,
		Exploded,     // in its death state
		Bled,         // the extreme death against a bleeding actor
		Vanished,
		BouncedBack,  // off the wall, still flying
	};
	struct Case
	{
		const char *what;
		bool inactor;
		int special;        // of the wall
		uint32_t flags;     // removed from the missile's
		uint32_t flags2;
		uint16_t bounce;
		uint32_t blockerflags5;
		Outcome outcome;
	};
	// The flags field clears bits from the missile: the grenade loses MF_MISSILE. Each bounce case
	// expects the missile to come back off the wall still in its Spawn state.
	const Case cases[] = {
	    {"rocket in a wall", false, 0, 0, 0, 0, 0, Exploded},
	    {"rocket in a horizon", false, 9, 0, 0, 0, 0, Vanished},
	    {"thrown grenade in a wall", false, 0, MF_MISSILE, 0, BOUNCE_BOUNCEONWALLS, 0, BouncedBack},
	    {"bouncing missile in a wall", false, 0, 0, 0, BOUNCE_MBFBOUNCER | BOUNCE_BOUNCEONWALLS, 0, BouncedBack},
	    {"rocket in a monster", true, 0, 0, 0, 0, 0, Bled},
	    {"ripper in a monster", true, 0, 0, MF2_RIPPER, 0, 0, Kept},
	    {"ripper in an unrippable monster", true, 0, 0, MF2_RIPPER, 0, MF5_DONTRIP, Bled},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// The fixture is restarted so that each case gets a fresh level and a fresh Rocket.
		TearDown();
		SetUp();
		// Wall cases start 2 east of the west wall. Actor cases start at x 80, with the target at
		// x 100.
		const bool west = !c.inactor;
		for (line_t &line : level.lines)
		{
			// Only the lines that lie on the west wall get the case's special; the horizon case
			// gives them 9.
			if (line.v1->x == West() && line.v2->x == West())
				line.special = c.special;
		}
		AActor *blocker = nullptr;
		if (c.inactor)
		{
			blocker = Target(100., 0.);
			blocker->flags5 |= c.blockerflags5;
		}
		AActor *missile = Fired(Rocket, west ? West() + 2. : 80., 0., 16., DVector3(-10., 0., 0.));
		missile->flags &= ~c.flags;
		missile->flags2 |= c.flags2;
		missile->bounceflags = c.bounce;
		missile->wallbouncefactor = 1;
		// Making the missile a counted kill with health lets a failure show up as a drop in
		// total_monsters.
		missile->flags |= MF_COUNTKILL;
		missile->health = 100;
		const int monsters = level.total_monsters;
		const bool kept = P_CheckMissileSpawn(missile, 0.);
		EXPECT_EQ(kept, c.outcome == Kept);
		// Whatever became of it, a failed missile no longer counts.
		EXPECT_EQ(level.total_monsters, monsters - (kept ? 0 : 1));
		if (c.outcome == Vanished)
		{
			EXPECT_TRUE(Gone(missile));
			continue;
		}
		ASSERT_FALSE(Gone(missile));
		switch (c.outcome)
		{
		case Kept:
			EXPECT_EQ(missile->curstate, StateOf(Rocket, "Spawn"));
			break;
		case Exploded:
			EXPECT_EQ(missile->curstate, StateOf(Rocket, "Death"));
			break;
		case Bled:
			EXPECT_EQ(missile->curstate, StateOf(Rocket, "Death.Extreme"));
			EXPECT_EQ(missile->BlockingMobj, blocker);
			break;
		case BouncedBack:
			EXPECT_EQ(missile->curstate, StateOf(Rocket, "Spawn"));
			// The start velocity was -10 in x, so a positive x velocity means it was turned back.
			EXPECT_GT(missile->Vel.X, 0.);
			break;
		default:
			break;
		}
	}
	// The failed cases lowered the level's monster count; it is set back to zero at the end.
	level.total_monsters = 0;
}

TEST_F(CheckMissileSpawnTest, TheScriptNativeReportsTheCheck)
{
	AActor *missile = Fired(Rocket, 0., 0., 32., DVector3(20., 0., 0.));
	const AFuncDesc *desc = FindNativeRecord("AActor", "CheckMissileSpawn");
	ASSERT_NE(desc, nullptr);
	// The self object and maxdist are passed with no defaults and one int return. The result
	// starts at -1, so a return that never arrives would show.
	auto call = [&](AActor *self, double maxdist) {
		std::vector<VMValue> params = {Obj(self), VMValue(maxdist)};
		TArray<VMValue> defaults;
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		desc->Function(params.data(), defaults, int(params.size()), &ret, 1);
		return result;
	};
	// Speed 20 is not below 16, so it is halved once to 10, and the missile moves to x 10.
	EXPECT_EQ(call(missile, 16.), 1);
	EXPECT_EQ(missile->pos.X, 10.);
	AActor *walled = Fired(Rocket, West() + 2., 0., 32., DVector3(-10., 0., 0.));
	// A failed check comes back through the script call as 0.
	EXPECT_EQ(call(walled, 0.), 0);
	EXPECT_EQ(walled->curstate, StateOf(Rocket, "Death"));
}

} // namespace
