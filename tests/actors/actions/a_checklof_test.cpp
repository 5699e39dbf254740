// The line-of-fire test on a generated room: lanes along which the ray
// meets a wall, the target or another actor where each case puts them.

#include <string>
#include <vector>

#include "combat/p_trace.h"
#include "support/attack_fixture.h"
#include "support/sound_harness.h"

namespace
{

// The lanes of the room, each a row the shooter fires east along: open to
// the far wall, or with a short wall across it this far east.
enum class Lane
{
	Open,
	WallAt40,
	WallAt150,
};

// Where along the lane the front of an actor's box stands; 0: the actor
// is off every lane.
struct Lineup
{
	Lane Path = Lane::Open;
	double OtherFront = 0;
	double VictimFront = 100;
};

class CheckLOFTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// One room 1200 square: the lanes run east from x 0 at y 0, 300
		// and 600, to the far wall at x 1000.
		GridLevelDesc room;
		room.columns = room.rows = 1;
		room.cellsize = 1200;
		room.originx = room.originy = -200;
		room.ceiling = 256;
		for (const auto &[lane, x] : {std::pair{Lane::WallAt40, 40}, std::pair{Lane::WallAt150, 150}})
		{
			const int16_t y = int16_t(LaneY(lane));
			room.diagonals.push_back({0, 0, int16_t(x), int16_t(y + 40), int16_t(x), int16_t(y - 40), true});
		}
		LoadLevel(room);
		Other = MakeActor(Thing, "other");
		Line({});
	}
	static double LaneY(Lane lane) { return 300. * int(lane); }

	// The shooter at the lane's start facing east, the victim and the other
	// actor along the lane with the fronts of their boxes where asked.
	void Line(const Lineup &lineup)
	{
		const double y = LaneY(lineup.Path);
		Stand(Self, 0., y);
		Self->angle = DAngle(0.);
		PlaceFront(Victim, lineup.VictimFront, y);
		PlaceFront(Other, lineup.OtherFront, y);
	}
	// Off every lane when front is 0.
	static void PlaceFront(AActor *actor, double front, double y)
	{
		if (front == 0)
			Stand(actor, 900., 900.);
		else
			Stand(actor, front + 20., y);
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
		for (const FString &line : HeardLog())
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

// The ray dips a little towards the target's middle, so a box front at
// 100 is met a little over 100 along it.
TEST_F(CheckLOFTest, WhatTheRayMeetsDecides)
{
	struct Case
	{
		const char *Name;
		Lineup Meets;
		int Flags;
		double MinRange;
		int Expected;
		double Range = 0; // with the partial check, so the target may lie beyond
	};
	const Lane open = Lane::Open, wall40 = Lane::WallAt40, wall150 = Lane::WallAt150;
	const Case cases[] = {
	    {"clear view", {open, 0, 100}, 0, 0, 1},
	    {"wall", {wall40, 0, 100}, 0, 0, 0},
	    {"wall, a miss counts", {wall40, 0, 100}, 0x200000, 0, 1},
	    {"wall below the minimum", {wall40, 0, 100}, 0x200000, 60, 0},
	    {"target below the minimum", {open, 0, 100}, 0, 101, 0},
	    {"target at the minimum", {open, 0, 100}, 0, 100, 1},
	    {"nothing at all", {open, 0, 100}, 0x200000 | 0x2000, 0, 0, 60},
	    {"something unwanted", {open, 50, 100}, 0, 0, 0},
	    {"skip objects", {open, 50, 100}, 0x100, 0, 1},
	    {"stop at objects", {open, 50, 0}, 0x10, 0, 1},
	    {"skip the target: abandon", {wall150, 0, 100}, 0x800, 0, 0},
	    // Abandoned on the target: not a miss either, though the ray, aimed
	    // down at the target's middle, would meet the floor further on.
	    {"skip the target: abandon, a miss counts", {open, 0, 100}, 0x800 | 0x200000, 0, 0},
	    {"beyond the target to a wall", {wall150, 0, 100}, 0x800 | 0x20000 | 0x200000, 0, 1},
	    {"beyond the target to nothing", {open, 0, 100}, 0x800 | 0x20000 | 0x200000 | 0x2000, 0, 0, 140},
	    {"shootable only", {open, 50, 100}, 0x400, 0, 1},
	    {"solid only", {open, 50, 100}, 0x10000, 0, 1},
	    {"ghosts only", {open, 50, 100}, 0x4000, 0, 1},
	    {"ghosts skipped, an object is not one", {open, 50, 100}, 0x8000, 0, 0},
	};
	for (const Case &c : cases)
	{
		Line(c.Meets);
		EXPECT_EQ(Check(Self, c.Flags, c.Range, c.MinRange), c.Expected) << c.Name;
	}
	// A ghost is skipped with 0x8000, not with 0x4000 as well.
	Other->flags3 |= MF3_GHOST;
	Line({Lane::Open, 50, 100});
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
	Line({Lane::Open, 50, 100});
	EXPECT_EQ(Check(Self, 0x10 | 0x800000 | 0x1000000 | 0x2000000), 1);
	EXPECT_EQ(Self->target.Get(), Other);
	EXPECT_EQ(Self->master.Get(), Other);
	EXPECT_EQ(Self->tracer.Get(), Other);

	Self->target = Victim;
	Self->master = nullptr;
	Line({Lane::Open, 0, 100});
	EXPECT_EQ(Check(Self, 0x1000000), 1);
	EXPECT_EQ(Self->master.Get(), Victim);
	EXPECT_EQ(Self->tracer.Get(), Other);

	// An unwanted actor stores nothing.
	Self->master = nullptr;
	Line({Lane::Open, 50, 100});
	EXPECT_EQ(Check(Self, 0x1000000), 0);
	EXPECT_EQ(Self->master.Get(), nullptr);
}

TEST_F(CheckLOFTest, RangeStartAndLength)
{
	Line({Lane::WallAt40, 0, 80});
	// The target beyond the range: no trace.
	HeardLog().Clear();
	EXPECT_EQ(Check(Self, 0x200000, 50), 0);
	EXPECT_EQ(TraceLine(), "");
	// 0x2000 lets it go, as far as the range.
	EXPECT_EQ(Check(Self, 0x200000 | 0x2000, 50), 1);
	const std::string line = TraceLine();
	const double y = LaneY(Lane::WallAt40);
	EXPECT_EQ(StartOf(line), ExpectCall("Trace", DVector3(0., y, 36.)).substr(0, StartOf(line).size()));
	EXPECT_NE(line.find(TailOf(50., Self)), std::string::npos) << line;

	// Without a target only with 0x1000, along the facing; 2048 long.
	Self->target = nullptr;
	HeardLog().Clear();
	EXPECT_EQ(Check(Self, 0x200000), 0);
	EXPECT_EQ(TraceLine(), "");
	EXPECT_EQ(Check(Self, 0x200000 | 0x1000), 1);
	EXPECT_NE(TraceLine().find(TailOf(2048., Self)), std::string::npos) << TraceLine();
}

TEST_F(CheckLOFTest, TheStartHeight)
{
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
		HeardLog().Clear();
		Check(Self, c.Flags | 0x2, 0, 0, {VMValue(0.), VMValue(0.), VMValue(c.OffsetHeight)});
		EXPECT_EQ(StartOf(TraceLine()), StartOf(ExpectCall("Trace", DVector3(0., 0., c.Z)))) << c.Flags;
	}

	// A crouching pawn: its attack offset scaled, 8192 long.
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	pawn->Height = 56;
	static_cast<APlayerPawn *>(pawn)->AttackZOffset = 8;
	players[0].crouchfactor = 0.5;
	pawn->target = Victim; // named, so that no aim looks for one
	HeardLog().Clear();
	Check(pawn, 0x80000 | 0x2, 0, 0, {VMValue(0.), VMValue(0.), VMValue(0.5), VMValue(0.), VMValue(0x2)});
	const std::string line = TraceLine();
	EXPECT_EQ(StartOf(line), StartOf(ExpectCall("Trace", DVector3(0., 0., 14 + 28 + 4))));
	EXPECT_NE(line.find(TailOf(8192., pawn)), std::string::npos) << line;
}

} // namespace
