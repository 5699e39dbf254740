// The line-of-fire test against scripted trace hits.

#include <string>
#include <vector>

#include "combat/p_trace.h"
#include "support/attack_fixture.h"

namespace
{

// What the ray meets, nearest first: an actor, or a wall where null.
struct Hit
{
	AActor *Actor;
	double Distance;
};
using Hits = std::vector<Hit>;

class CheckLOFTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		Self->pos = DVector3(0., 0., 0.);
		Self->Height = 56;
		Self->radius = 20;
		Victim->pos = DVector3(100., 0., 0.);
		Victim->Height = 56;
		Other = MakeActor(Thing, "other");
	}
	void Script(const Hits &hits)
	{
		TraceStandIn = FTraceStandIn();
		for (const Hit &hit : hits)
			TraceStandIn.Add(hit.Actor != nullptr ? TRACE_HitActor : TRACE_HitWall, hit.Distance, hit.Actor);
	}
	// CheckLOF(flags, range, minrange, angle, pitch, offsetheight,
	// offsetwidth, ptr, offsetforward)
	int Check(AActor *self, int flags, double range = 0, double minrange = 0, std::vector<VMValue> more = {})
	{
		std::vector<VMValue> args = {VMValue(flags), VMValue(range), VMValue(minrange)};
		args.insert(args.end(), more.begin(), more.end());
		int result = -1;
		Caller.CallMethod("AActor", "CheckLOF", self, args, ZeroCells(9), &result);
		return result;
	}
	// The trace's start and length as its log line shows them.
	std::string TraceLine() const
	{
		for (const FString &line : StandInLog.Calls)
		{
			if (strncmp(line.GetChars(), "Trace(", 6) == 0)
				return line.GetChars();
		}
		return "";
	}
	static std::string StartOf(const std::string &line) { return line.substr(0, line.find(')') + 1); }
	// The end of the trace's log line for that length: every actor and
	// every wall may stop the ray, the shooter is ignored, no trace flags.
	static std::string TailOf(double range, AActor *shooter)
	{
		const std::string call = ExpectCall("Trace", range, -1, -1, shooter, 0);
		return ", " + call.substr(call.find('(') + 1);
	}

	AActor *Other = nullptr;
};

TEST_F(CheckLOFTest, WhatTheRayMeetsDecides)
{
	struct Case
	{
		const char *Name;
		Hits Scripted;
		int Flags;
		double MinRange;
		int Expected;
	};
	AActor *victim = Victim, *other = Other;
	const Case cases[] = {
	    {"clear view", {{victim, 100}}, 0, 0, 1},
	    {"wall", {{nullptr, 50}, {victim, 100}}, 0, 0, 0},
	    {"wall, a miss counts", {{nullptr, 50}, {victim, 100}}, 0x200000, 0, 1},
	    {"wall below the minimum", {{nullptr, 50}}, 0x200000, 60, 0},
	    {"target below the minimum", {{victim, 100}}, 0, 150, 0},
	    {"target at the minimum", {{victim, 100}}, 0, 100, 1},
	    {"nothing at all", {}, 0x200000, 0, 0},
	    {"something unwanted", {{other, 50}, {victim, 100}}, 0, 0, 0},
	    {"skip objects", {{other, 50}, {victim, 100}}, 0x100, 0, 1},
	    {"stop at objects", {{other, 50}}, 0x10, 0, 1},
	    {"skip the target: abandon", {{victim, 100}, {nullptr, 150}}, 0x800, 0, 0},
	    {"beyond the target to a wall", {{victim, 100}, {nullptr, 150}}, 0x800 | 0x20000 | 0x200000, 0, 1},
	    {"beyond the target to nothing", {{victim, 100}}, 0x800 | 0x20000, 0, 0},
	    {"shootable only", {{other, 50}, {victim, 100}}, 0x400, 0, 1},
	    {"solid only", {{other, 50}, {victim, 100}}, 0x10000, 0, 1},
	    {"ghosts only", {{other, 50}, {victim, 100}}, 0x4000, 0, 1},
	    {"ghosts skipped, an object is not one", {{other, 50}, {victim, 100}}, 0x8000, 0, 0},
	};
	for (const Case &c : cases)
	{
		Script(c.Scripted);
		EXPECT_EQ(Check(Self, c.Flags, 0, c.MinRange), c.Expected) << c.Name;
	}
	// A ghost is skipped with 0x8000, not with 0x4000 as well.
	Other->flags3 |= MF3_GHOST;
	Script({{Other, 50}, {Victim, 100}});
	EXPECT_EQ(Check(Self, 0x8000), 1);
	EXPECT_EQ(Check(Self, 0x8000 | 0x4000), 0);
	// A monster that is not hostile with 0x200; a hostile one with 0x40.
	Other->flags3 = MF3_ISMONSTER;
	ASSERT_FALSE(Self->IsHostile(Other));
	EXPECT_EQ(Check(Self, 0x200), 1);
	EXPECT_EQ(Check(Self, 0x100), 0);
}

TEST_F(CheckLOFTest, TheHitActorIsStoredUnlessUnwanted)
{
	Script({{Other, 50}});
	EXPECT_EQ(Check(Self, 0x10 | 0x800000 | 0x1000000 | 0x2000000), 1);
	EXPECT_EQ(Self->target.Get(), Other);
	EXPECT_EQ(Self->master.Get(), Other);
	EXPECT_EQ(Self->tracer.Get(), Other);

	Self->target = Victim;
	Self->master = nullptr;
	Script({{Victim, 100}});
	EXPECT_EQ(Check(Self, 0x1000000), 1);
	EXPECT_EQ(Self->master.Get(), Victim);
	EXPECT_EQ(Self->tracer.Get(), Other);

	// An unwanted actor stores nothing.
	Self->master = nullptr;
	Script({{Other, 50}});
	EXPECT_EQ(Check(Self, 0x1000000), 0);
	EXPECT_EQ(Self->master.Get(), nullptr);
}

TEST_F(CheckLOFTest, RangeStartAndLength)
{
	Script({{nullptr, 10}});
	// The target beyond the range: no trace.
	StandInLog.Calls.Clear();
	EXPECT_EQ(Check(Self, 0x200000, 50), 0);
	EXPECT_EQ(TraceLine(), "");
	// 0x2000 lets it go, as far as the range.
	EXPECT_EQ(Check(Self, 0x200000 | 0x2000, 50), 1);
	const std::string line = TraceLine();
	EXPECT_EQ(StartOf(line), ExpectCall("Trace", DVector3(0., 0., 36.)).substr(0, StartOf(line).size()));
	EXPECT_NE(line.find(TailOf(50., Self)), std::string::npos) << line;

	// Without a target only with 0x1000, along the facing; 2048 long.
	Self->target = nullptr;
	StandInLog.Calls.Clear();
	EXPECT_EQ(Check(Self, 0x200000), 0);
	EXPECT_EQ(TraceLine(), "");
	EXPECT_EQ(Check(Self, 0x200000 | 0x1000), 1);
	EXPECT_NE(TraceLine().find(TailOf(2048., Self)), std::string::npos) << TraceLine();
}

TEST_F(CheckLOFTest, TheStartHeight)
{
	Script({});
	Self->Floorclip = 4;
	struct Case
	{
		int Flags;
		double OffsetHeight;
		double Z;
	};
	const Case cases[] = {
	    {0, 0, 28 + 8 - 4},
	    {0, 10, 10 + 28 + 8 - 4},
	    {0x40000, 10, 10 - 4},              // from the feet
	    {0x40000 | 0x80000, 0.5, 28 - 4},   // times the height
	};
	for (const Case &c : cases)
	{
		StandInLog.Calls.Clear();
		Check(Self, c.Flags | 0x2, 0, 0, {VMValue(0.), VMValue(0.), VMValue(c.OffsetHeight)});
		EXPECT_EQ(StartOf(TraceLine()), StartOf(ExpectCall("Trace", DVector3(0., 0., c.Z)))) << c.Flags;
	}

	// A crouching pawn: its attack offset scaled, 8192 long.
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	pawn->Height = 56;
	static_cast<APlayerPawn *>(pawn)->AttackZOffset = 8;
	players[0].crouchfactor = 0.5;
	pawn->target = Victim; // named, so that no aim looks for one
	StandInLog.Calls.Clear();
	Check(pawn, 0x80000 | 0x2, 0, 0, {VMValue(0.), VMValue(0.), VMValue(0.5), VMValue(0.), VMValue(0x2)});
	const std::string line = TraceLine();
	EXPECT_EQ(StartOf(line), StartOf(ExpectCall("Trace", DVector3(0., 0., 14 + 28 + 4))));
	EXPECT_NE(line.find(TailOf(8192., pawn)), std::string::npos) << line;
}

} // namespace
