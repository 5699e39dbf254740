// The ray trace on generated grid levels: the wall tier, plane or actor a
// ray meets first, the callback's answers, the wall mask, and rays that
// could not run at all.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "combat/p_trace.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/playsim_testing.h"
#include "support/solid_3dfloor.h"
#include "support/sound_harness.h"
#include "support/world_standins.h"
#include "textures/r_sky.h"

namespace
{

class TraceTest : public GridLevelTest
{
protected:
	// A row of three 128-unit cells from x = -300; floor 0, ceiling 128
	// unless the middle cell's heights are given.
	void LoadRow(int16_t midfloor = 0, int16_t midceiling = 128)
	{
		GridLevelDesc desc;
		desc.columns = 3;
		desc.rows = 1;
		desc.heights = {{0, 128}, {midfloor, midceiling}, {0, 128}};
		Load(desc);
		Grid->MarkTwoSided();
	}
	sector_t *Cell(int column) const { return Grid->Cell(column, 0); }
	// The side of the line a ray going east comes from.
	static int WestSide(const line_t *line) { return line->v1->y < line->v2->y ? 1 : 0; }
	// Whether the line is the east outer wall of the last cell, at x = 84.
	bool IsFarWall(const line_t *line) const
	{
		return line != nullptr && line->backsector == nullptr && line->frontsector == Cell(2) && line->v1->x == 84
		    && line->v2->x == 84;
	}

	// A level ray east from the centre of cell 0 at height z.
	bool East(double z, double maxDist, FTraceResults &res, uint32_t actorMask = 0, uint32_t wallMask = 0,
	    ETraceStatus (*callback)(FTraceResults &, void *) = nullptr, void *data = nullptr)
	{
		return Trace(DVector3(Grid->CenterX(0), Grid->CenterY(0), z), Cell(0), DVector3(1, 0, 0), maxDist,
		    actorMask, wallMask, nullptr, res, 0, callback, data);
	}
};

// Cell 0's centre is at x = -236; the lines between cells at -172 and -44,
// the far wall at 84.
TEST_F(TraceTest, TheFirstWallTierOnTheWay)
{
	struct Case
	{
		const char *name;
		int16_t midfloor, midceiling;
		double z;
		int tier;
		double distance;
		bool farWall;
	};
	const Case cases[] = {
	    {"open row: the far wall", 0, 128, 64, 0, 320, true},
	    {"a step up: its lower tier", 100, 128, 64, 2, 64, false},
	    {"a low ceiling: its upper tier", 0, 40, 64, 1, 64, false},
	    {"over the step: the far wall", 30, 128, 64, 0, 320, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		LoadRow(c.midfloor, c.midceiling);
		FTraceResults res;
		EXPECT_TRUE(East(c.z, 1000, res));
		EXPECT_EQ(res.HitType, TRACE_HitWall);
		EXPECT_EQ(res.Tier, c.tier);
		EXPECT_DOUBLE_EQ(res.Distance, c.distance);
		EXPECT_DOUBLE_EQ(res.HitPos.X, Grid->CenterX(0) + c.distance);
		EXPECT_DOUBLE_EQ(res.HitPos.Z, c.z);
		if (c.farWall)
		{
			EXPECT_TRUE(IsFarWall(res.Line));
			EXPECT_EQ(res.Side, 0);
			EXPECT_EQ(res.Sector, Cell(2));
		}
		else
		{
			EXPECT_EQ(res.Line, Grid->Between(Cell(0), Cell(1)));
			EXPECT_EQ(res.Side, WestSide(res.Line));
			EXPECT_EQ(res.Sector, Cell(0));
		}
		Grid.reset();
	}
}

TEST_F(TraceTest, ARayThatEndsInTheOpenMeetsNothing)
{
	LoadRow();
	FTraceResults res;
	res.Line = Grid->Between(Cell(0), Cell(1)); // whatever was in the record before is cleared
	EXPECT_FALSE(East(64, 100, res));
	EXPECT_EQ(res.HitType, TRACE_HitNone);
	EXPECT_EQ(res.Line, nullptr);
	EXPECT_DOUBLE_EQ(res.Distance, 100);
	EXPECT_DOUBLE_EQ(res.Fraction, 1);
	EXPECT_DOUBLE_EQ(res.HitPos.X, Grid->CenterX(0) + 100);
	EXPECT_EQ(res.Sector, Cell(1));
}

TEST_F(TraceTest, FloorAndCeilingHitsCarryThePlaneTexture)
{
	LoadRow();
	const double s = std::sqrt(0.5);
	struct Case
	{
		const char *name;
		double z, dz;
		int kind;
		int plane;
	};
	const Case cases[] = {
	    {"down", 96, -s, TRACE_HitFloor, sector_t::floor},
	    {"up", 32, s, TRACE_HitCeiling, sector_t::ceiling},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FTraceResults res;
		// At 45 degrees the plane is 96 away in height, so 96 along x, in
		// cell 1 past the line at -172.
		EXPECT_TRUE(Trace(DVector3(Grid->CenterX(0), Grid->CenterY(0), c.z), Cell(0), DVector3(s, 0, c.dz), 1000,
		    0, 0, nullptr, res));
		EXPECT_EQ(res.HitType, c.kind);
		EXPECT_NEAR(res.HitPos.X, Grid->CenterX(0) + 96, 1e-9);
		EXPECT_NEAR(res.Distance, 96 / s, 1e-9);
		EXPECT_EQ(res.Sector, Cell(1));
		EXPECT_EQ(res.HitTexture, Cell(1)->GetTexture(c.plane));
	}
}

TEST_F(TraceTest, TheWallMaskMakesAnOpenLineAWall)
{
	LoadRow();
	Grid->Between(Cell(0), Cell(1))->flags |= ML_BLOCKEVERYTHING;
	FTraceResults res;
	EXPECT_TRUE(East(64, 1000, res, 0, ML_BLOCKEVERYTHING));
	EXPECT_EQ(res.HitType, TRACE_HitWall);
	EXPECT_EQ(res.Line, Grid->Between(Cell(0), Cell(1)));
	EXPECT_EQ(res.Tier, 0);
	EXPECT_TRUE(East(64, 1000, res, 0, 0));
	EXPECT_TRUE(IsFarWall(res.Line));
}

// Every cell carries the same ceiling texture; naming it the sky makes
// every ceiling a sky.
TEST_F(TraceTest, SkyHitsAreMissesOnlyWhenAsked)
{
	LoadRow(0, 40);
	const FTextureID savedSky = skyflatnum;
	skyflatnum = Cell(0)->GetTexture(sector_t::ceiling);
	ASSERT_EQ(Cell(1)->GetTexture(sector_t::ceiling), skyflatnum);
	const double s = std::sqrt(0.5);
	const DVector3 start(Grid->CenterX(0), Grid->CenterY(0), 64);
	struct Case
	{
		const char *name;
		DVector3 direction;
		uint32_t flags;
		bool hit;
		int kind;
	};
	const Case cases[] = {
	    {"upper tier between two skies", DVector3(1, 0, 0), 0, true, TRACE_HitWall},
	    {"upper tier between two skies, sky is a miss", DVector3(1, 0, 0), RAY_SKY_IS_MISS, false, TRACE_HitNone},
	    {"sky ceiling", DVector3(s, 0, s), 0, true, TRACE_HitCeiling},
	    {"sky ceiling, sky is a miss", DVector3(s, 0, s), RAY_SKY_IS_MISS, false, TRACE_HitNone},
	    {"floor, sky is a miss", DVector3(s, 0, -s), RAY_SKY_IS_MISS, true, TRACE_HitFloor},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FTraceResults res;
		EXPECT_EQ(Trace(start, Cell(0), c.direction, 1000, 0, 0, nullptr, res, c.flags), c.hit);
		EXPECT_EQ(res.HitType, c.kind);
	}
	skyflatnum = savedSky;
}

// A solid slab from 40 to 80 in the middle cell, bounded by the planes of
// an extra sector no leaf holds.
TEST_F(TraceTest, SolidThreeDFloorsAreWallsPlanesAndRooms)
{
	GridLevelDesc desc;
	desc.columns = 3;
	desc.rows = 1;
	desc.extraSectors = 1;
	Load(desc);
	Grid->MarkTwoSided();
	sector_t *control = &level.sectors[3];
	FSolid3DFloor slab(Cell(1), control, 40, 80);
	const double s = std::sqrt(0.5);
	const double shallow = std::sqrt(1 + 0.25 * 0.25);
	struct Case
	{
		const char *name;
		int column;
		double z;
		DVector3 direction;
		int kind;
		int tier;
		double hitz;
		double hitx; // from the start
	};
	const Case cases[] = {
	    {"into its side", 0, 64, DVector3(1, 0, 0), TRACE_HitWall, 3, 64, 64},
	    {"over it", 0, 100, DVector3(1, 0, 0), TRACE_HitWall, 0, 100, 320},
	    {"under it", 0, 20, DVector3(1, 0, 0), TRACE_HitWall, 0, 20, 320},
	    {"down onto its top", 0, 120, DVector3(1 / shallow, 0, -0.25 / shallow), TRACE_HitFloor, 0, 80, 160},
	    {"from inside, up to its top", 1, 64, DVector3(s, 0, s), TRACE_HitCeiling, 0, 80, 16},
	    {"from inside, down to its bottom", 1, 64, DVector3(s, 0, -s), TRACE_HitFloor, 0, 40, 24},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FTraceResults res;
		EXPECT_TRUE(Trace(DVector3(Grid->CenterX(c.column), Grid->CenterY(0), c.z), Cell(c.column), c.direction,
		    1000, 0, 0, nullptr, res));
		EXPECT_EQ(res.HitType, c.kind);
		EXPECT_NEAR(res.HitPos.Z, c.hitz, 1e-9);
		EXPECT_NEAR(res.HitPos.X, Grid->CenterX(c.column) + c.hitx, 1e-9);
		if (c.kind == TRACE_HitWall)
		{
			EXPECT_EQ(res.Tier, c.tier);
			EXPECT_EQ(res.ffloor, c.tier == 3 ? &slab.Floor : nullptr);
		}
		else
			EXPECT_EQ(res.Sector, Cell(1));
	}
}

struct CallbackScript
{
	ETraceStatus answer = TRACE_Stop;
	std::vector<int> kinds;
};

ETraceStatus ScriptedAnswer(FTraceResults &res, void *data)
{
	auto *script = static_cast<CallbackScript *>(data);
	script->kinds.push_back(res.HitType);
	return res.HitType == TRACE_HitActor ? script->answer : TRACE_Stop;
}

TEST_F(TraceTest, ActorsAndTheCallbacksAnswers)
{
	LoadRow();
	AActor *target = Place(Grid->CenterX(1), Grid->CenterY(0));
	FTraceResults res;

	// No mask: actors are not even looked at.
	EXPECT_TRUE(East(28, 1000, res));
	EXPECT_EQ(res.HitType, TRACE_HitWall);

	// Without a callback the first actor ends the trace, at its box.
	EXPECT_TRUE(East(28, 1000, res, 0xffffffff));
	EXPECT_EQ(res.HitType, TRACE_HitActor);
	EXPECT_EQ(res.Actor, target);
	EXPECT_NEAR(res.HitPos.X, Grid->CenterX(1) - 20, 1e-9);

	// Above the actor's top the ray passes it.
	EXPECT_TRUE(East(100, 1000, res, 0xffffffff));
	EXPECT_EQ(res.HitType, TRACE_HitWall);

	struct Case
	{
		ETraceStatus answer;
		bool hit;
		int kind;
		bool keepsActor;
	};
	const Case cases[] = {
	    {TRACE_Stop, true, TRACE_HitActor, true},
	    {TRACE_Continue, true, TRACE_HitWall, true},
	    {TRACE_Skip, true, TRACE_HitWall, false},
	    {TRACE_Abort, false, TRACE_HitNone, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(int(c.answer));
		CallbackScript script;
		script.answer = c.answer;
		EXPECT_EQ(East(28, 1000, res, 0xffffffff, 0, ScriptedAnswer, &script), c.hit);
		EXPECT_EQ(res.HitType, c.kind);
		EXPECT_EQ(res.Actor, c.keepsActor ? target : nullptr);
		ASSERT_FALSE(script.kinds.empty());
		EXPECT_EQ(script.kinds[0], TRACE_HitActor);
	}
}

TEST_F(TraceTest, TheTestLogSeesEveryTraceAndCallbackAnswer)
{
	LoadRow();
	AActor *target = Place(Grid->CenterX(1), Grid->CenterY(0));
	HeardLog().Clear();
	CallbackScript script;
	script.answer = TRACE_Skip;
	FTraceResults res;
	East(28, 1000, res, 0xffffffff, 0, ScriptedAnswer, &script);
	const std::vector<std::string> calls = StandInCalls();
	ASSERT_GE(calls.size(), 2u);
	EXPECT_EQ(calls[0], ExpectCall("Trace", DVector3(Grid->CenterX(0), Grid->CenterY(0), 28), DVector3(1, 0, 0),
	                        1000., int(0xffffffff), 0, static_cast<AActor *>(nullptr), 0));
	EXPECT_EQ(calls[1], ExpectCall("TraceCallback", target, int(TRACE_Skip)));
}

TEST_F(TraceTest, RaysThatCannotRunEndAtOnce)
{
	LoadRow();
	const double inf = std::numeric_limits<double>::infinity();
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const DVector3 start(Grid->CenterX(0), Grid->CenterY(0), 64);
	struct Case
	{
		const char *name;
		DVector3 start;
		DVector3 direction;
		double maxDist;
		bool nullSector;
	};
	const Case cases[] = {
	    {"zero distance", start, DVector3(1, 0, 0), 0, false},
	    {"negative distance", start, DVector3(1, 0, 0), -5, false},
	    {"infinite distance", start, DVector3(1, 0, 0), inf, false},
	    {"no direction", start, DVector3(0, 0, 0), 1000, false},
	    {"direction not a number", start, DVector3(nan, 0, 0), 1000, false},
	    {"no start sector", start, DVector3(1, 0, 0), 1000, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FTraceResults res;
		EXPECT_FALSE(Trace(c.start, c.nullSector ? nullptr : Cell(0), c.direction, c.maxDist, 0xffffffff, 0,
		    nullptr, res));
		EXPECT_EQ(res.HitType, TRACE_HitNone);
	}
}

TEST_F(TraceTest, HugeDistancesAndStartsOutsideTheMapStillEnd)
{
	LoadRow();
	FTraceResults res;
	// Far past the level: the far wall still stops it.
	EXPECT_TRUE(East(64, 1e12, res));
	EXPECT_TRUE(IsFarWall(res.Line));
	// From outside the map, towards it and away from it.
	const DVector3 outside(-5000, Grid->CenterY(0), 64);
	Trace(outside, Cell(0), DVector3(1, 0, 0), 10000, 0xffffffff, 0, nullptr, res);
	Trace(outside, Cell(0), DVector3(-1, 0, 0), 10000, 0xffffffff, 0, nullptr, res);
	EXPECT_EQ(res.HitType, TRACE_HitNone);
}

} // namespace
