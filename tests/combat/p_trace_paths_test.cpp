// The ray trace's less travelled paths on generated grid levels: line and
// sector portals with their reports, a start above a ceiling portal, the
// order in which crossed and hit lines fire, the two compatibility options,
// water crossings, shot-passing 3D floors, an actor behind a 3D floor's
// plane, and the callback's answers for walls.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "combat/p_trace.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/playsim_testing.h"
#include "support/shifting_portal.h"
#include "support/solid_3dfloor.h"
#include "support/world_standins.h"

namespace
{

// What the callback was shown, in order.
struct TracePathReport
{
	int Kind;
	DVector3 HitPos;
	DVector3 SrcFromTarget;
};

// Answers the first report that is no portal report with First, every
// later one with TRACE_Stop; records them all.
struct TracePathScript
{
	ETraceStatus First = TRACE_Stop;
	std::vector<TracePathReport> Reports;
	bool Answered = false;
};

ETraceStatus TracePathAnswer(FTraceResults &res, void *data)
{
	auto *script = static_cast<TracePathScript *>(data);
	script->Reports.push_back({res.HitType, res.HitPos, res.SrcFromTarget});
	if (res.HitType == TRACE_CrossingPortal || script->Answered)
		return TRACE_Stop;
	script->Answered = true;
	return script->First;
}

std::vector<int> TracePathKinds(const TracePathScript &script)
{
	std::vector<int> kinds;
	for (const TracePathReport &r : script.Reports)
		kinds.push_back(r.Kind);
	return kinds;
}

DVector3 TracePathUnit(const DVector3 &v)
{
	return v / v.Length();
}

void ExpectPointNear(const DVector3 &got, const DVector3 &want, const char *what)
{
	EXPECT_NEAR(got.X, want.X, 1e-9) << what;
	EXPECT_NEAR(got.Y, want.Y, 1e-9) << what;
	EXPECT_NEAR(got.Z, want.Z, 1e-9) << what;
}

// The lines whose specials the trace fires, with the activation each had
// when it ran. A line that fired as crossed becomes an impact line, so an
// impact fired before the crossing would find nothing to run.
struct FiredLine
{
	line_t *Line;
	int Activation;
};
std::vector<FiredLine> TracePathFired;

int TracePathRecordSpecial(line_t *line, AActor *, bool, int, int, int, int, int)
{
	TracePathFired.push_back({line, int(line->activation)});
	if (line->activation == SPAC_PCross)
		line->activation = SPAC_Impact;
	return 0;
}

// The special number the tests give their lines; its handler is swapped
// for the recorder while a test runs.
constexpr int kTracePathSpecial = 80;

class TracePathTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		savedHandler = LineSpecials[kTracePathSpecial];
		LineSpecials[kTracePathSpecial] = TracePathRecordSpecial;
		TracePathFired.clear();
		savedCompat = i_compatflags;
		savedCompat2 = i_compatflags2;
	}
	void TearDown() override
	{
		i_compatflags = savedCompat;
		i_compatflags2 = savedCompat2;
		LineSpecials[kTracePathSpecial] = savedHandler;
		linePortals.Clear();
		GridLevelTest::TearDown();
	}

	// columns x rows cells from (-300, -200); the heights per cell.
	void LoadGrid(int columns, int rows, bool walled = false,
	    std::vector<std::pair<int16_t, int16_t>> heights = {}, int extra = 0,
	    std::vector<GridLevelDesc::Diagonal> diagonals = {})
	{
		GridLevelDesc desc;
		desc.columns = columns;
		desc.rows = rows;
		desc.walledColumns = walled;
		desc.heights = std::move(heights);
		desc.extraSectors = extra;
		desc.diagonals = std::move(diagonals);
		Load(desc);
		Grid->MarkTwoSided();
	}
	// The one-sided wall at that x facing into the cell.
	static line_t *WallAt(const sector_t *cell, double x)
	{
		for (line_t &line : level.lines)
		{
			if (line.frontsector == cell && line.backsector == nullptr && line.v1->x == x && line.v2->x == x)
				return &line;
		}
		return nullptr;
	}
	static void GiveSpecial(line_t *line, int activation)
	{
		line->special = kTracePathSpecial;
		line->activation = activation;
		line->flags |= ML_REPEAT_SPECIAL;
	}

	lnSpecFunc savedHandler = nullptr;
	int savedCompat = 0, savedCompat2 = 0;
};

// Three walled columns, two rows. The west wall of cell (1, 0) shows the
// west wall of cell (2, 1), 128 east and 128 north: a ray westward from
// cell (1, 0) comes out into cell (1, 1), where a target stands.
TEST_F(TracePathTest, LinePortalsCarryTheRayUnlessOnlyLinkedOnesMay)
{
	LoadGrid(3, 2, true);
	line_t *portalLine = WallAt(Grid->Cell(1, 0), -172);
	ASSERT_NE(portalLine, nullptr);
	linePortals.Resize(1);
	linePortals[0] = FLinePortal();
	linePortals[0].mOrigin = portalLine;
	linePortals[0].mFlags = PortalFlagPassable;
	MakeShiftingPortal(linePortals[0], DVector2(128., 128.));
	portalLine->portalindex = 0;
	AActor *target = Place(Grid->CenterX(1), Grid->CenterY(1));
	const DVector3 start(Grid->CenterX(1), Grid->CenterY(0), 32);

	struct Case
	{
		const char *name;
		int type;
		uint32_t flags;
		bool through, unlinked;
	};
	const Case cases[] = {
	    {"linked", LinePortalLinked, 0, true, false},
	    {"teleporting", LinePortalTeleport, 0, true, true},
	    {"linked, only linked ones", LinePortalLinked, RAY_LINKED_PORTALS_ONLY, true, false},
	    {"teleporting, only linked ones", LinePortalTeleport, RAY_LINKED_PORTALS_ONLY, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		linePortals[0].mType = uint8_t(c.type);
		FTraceResults res;
		EXPECT_TRUE(Trace(start, Grid->Cell(1, 0), DVector3(-1, 0, 0), 1000, 0xffffffff, 0, nullptr, res, c.flags));
		EXPECT_EQ(res.unlinked, c.unlinked);
		if (c.through)
		{
			// 64 to the portal, then from x -44 to the target's east face
			// at -88; the ray goes on from the destination's side.
			EXPECT_EQ(res.HitType, TRACE_HitActor);
			EXPECT_EQ(res.Actor, target);
			EXPECT_NEAR(res.Distance, 64 + 44, 1e-6);
			ExpectPointNear(res.HitPos, DVector3(-88, Grid->CenterY(1), 32), "hit");
			ExpectPointNear(res.SrcFromTarget, start + DVector3(128, 128, 0), "source");
			EXPECT_EQ(res.Sector, Grid->Cell(1, 1));
		}
		else
		{
			EXPECT_EQ(res.HitType, TRACE_HitWall);
			EXPECT_EQ(res.Line, portalLine);
			EXPECT_DOUBLE_EQ(res.Distance, 64);
		}
	}

	// Reported: the start, the crossing, the actor, the end. The portal
	// reports' answers change nothing.
	linePortals[0].mType = LinePortalLinked;
	TracePathScript script;
	FTraceResults res;
	EXPECT_TRUE(Trace(start, Grid->Cell(1, 0), DVector3(-1, 0, 0), 1000, 0xffffffff, 0, nullptr, res,
	    RAY_NOTIFY_PORTALS, TracePathAnswer, &script));
	ASSERT_EQ(TracePathKinds(script),
	    (std::vector<int>{TRACE_CrossingPortal, TRACE_CrossingPortal, TRACE_HitActor, TRACE_CrossingPortal}));
	ExpectPointNear(script.Reports[0].HitPos, start, "start");
	ExpectPointNear(script.Reports[0].SrcFromTarget, start, "start source");
	ExpectPointNear(script.Reports[1].HitPos, DVector3(-172, Grid->CenterY(0), 32), "crossing");
	ExpectPointNear(script.Reports[1].SrcFromTarget, DVector3(-44, Grid->CenterY(1), 32), "crossing, moved");
	ExpectPointNear(script.Reports[3].HitPos, res.HitPos, "end");
	ExpectPointNear(script.Reports[3].SrcFromTarget, res.HitPos, "end source");
	EXPECT_EQ(res.HitType, TRACE_HitActor);
	EXPECT_EQ(res.Actor, target);
}

// Two walled columns: cell 1 (floor 128, ceiling 256) is the space above
// cell 0's ceiling at 128, seen 128 further east.
class TraceSectorPortalTest : public TracePathTest
{
protected:
	void SetUp() override
	{
		TracePathTest::SetUp();
		LoadGrid(2, 1, true, {{0, 128}, {128, 256}});
		Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(1, 0), 128, 0, 128);
	}
};

// Down through cell 1's floor onto a monster below: the ray leaves the
// upper space at height 128 and hits the monster's top, its source now in
// the lower space's coordinates.
TEST_F(TraceSectorPortalTest, ARayGoesDownThroughAFloorPortalOntoAMonster)
{
	AActor *monster = Place(-215, Grid->CenterY(0));
	const DVector3 start(-160, Grid->CenterY(0), 200);
	const DVector3 dir = TracePathUnit(DVector3(0.5, 0, -1));
	TracePathScript script;
	FTraceResults res;
	EXPECT_TRUE(Trace(start, Grid->Cell(1, 0), dir, 400, 0xffffffff, 0, nullptr, res, RAY_NOTIFY_PORTALS,
	    TracePathAnswer, &script));
	EXPECT_EQ(res.HitType, TRACE_HitActor);
	EXPECT_EQ(res.Actor, monster);
	EXPECT_NEAR(res.HitPos.Z, 56, 1e-9);
	EXPECT_NEAR(res.Distance, 144 / -dir.Z, 1e-9);
	ExpectPointNear(res.SrcFromTarget, start - DVector3(128, 0, 0), "source below");
	EXPECT_EQ(res.Sector, Grid->Cell(0, 0));
	ASSERT_EQ(TracePathKinds(script),
	    (std::vector<int>{TRACE_CrossingPortal, TRACE_CrossingPortal, TRACE_HitActor, TRACE_CrossingPortal}));
	const DVector3 exit = start + dir * (72 / -dir.Z);
	ExpectPointNear(script.Reports[1].HitPos, exit, "portal crossing");
	ExpectPointNear(script.Reports[1].SrcFromTarget, exit - DVector3(128, 0, 0), "portal crossing, moved");
}

// A start beyond a taken plane portal begins on the other side of it.
TEST_F(TraceSectorPortalTest, AStartBeyondAPlanePortalMovesThroughIt)
{
	struct Case
	{
		const char *name;
		int column;
		double z;
		int endsIn;
	};
	const Case cases[] = {
	    {"below the ceiling portal: stays", 0, 100, 0},
	    {"above the ceiling portal: moves up", 0, 150, 1},
	    {"above the floor portal: stays", 1, 150, 1},
	    {"at the floor portal: moves down", 1, 128, 0},
	    {"below the floor portal: moves down", 1, 100, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FTraceResults res;
		// Eastward to the east wall of the cell it runs in, 64 away.
		EXPECT_TRUE(Trace(DVector3(Grid->CenterX(c.column), Grid->CenterY(0), c.z), Grid->Cell(c.column, 0),
		    DVector3(1, 0, 0), 1000, 0, 0, nullptr, res));
		EXPECT_EQ(res.HitType, TRACE_HitWall);
		EXPECT_DOUBLE_EQ(res.Distance, 64);
		// The cells' east walls, at -172 and -44.
		EXPECT_DOUBLE_EQ(res.HitPos.X, c.endsIn == 0 ? -172 : -44);
	}
}

// A row of three: the lines between the cells fire as the ray crosses
// them, crossing before impact, the nearer first; the far wall fires on
// impact.
TEST_F(TracePathTest, CrossedAndHitLinesFireInRayOrderCrossingFirst)
{
	LoadGrid(3, 1);
	line_t *first = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	line_t *second = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
	line_t *far = WallAt(Grid->Cell(2, 0), 84);
	ASSERT_NE(far, nullptr);
	const DVector3 start(Grid->CenterX(0), Grid->CenterY(0), 64);
	struct Case
	{
		const char *name;
		uint32_t flags;
		std::vector<FiredLine> fired;
	};
	const Case cases[] = {
	    {"none asked", 0, {}},
	    {"crossed only", RAY_FIRE_CROSSED_LINES, {{first, SPAC_PCross}, {second, SPAC_PCross}}},
	    {"impact only", RAY_FIRE_IMPACT_LINES, {{far, SPAC_Impact}}},
	    {"both", RAY_FIRE_CROSSED_LINES | RAY_FIRE_IMPACT_LINES,
	        {{first, SPAC_PCross}, {first, SPAC_Impact}, {second, SPAC_PCross}, {second, SPAC_Impact},
	            {far, SPAC_Impact}}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		GiveSpecial(first, SPAC_PCross);
		GiveSpecial(second, SPAC_PCross);
		GiveSpecial(far, SPAC_Impact);
		TracePathFired.clear();
		FTraceResults res;
		EXPECT_TRUE(Trace(start, Grid->Cell(0, 0), DVector3(1, 0, 0), 1000, 0, 0, nullptr, res, c.flags));
		EXPECT_EQ(res.Line, far);
		ASSERT_EQ(TracePathFired.size(), c.fired.size());
		for (size_t i = 0; i < c.fired.size(); i++)
		{
			EXPECT_EQ(TracePathFired[i].Line, c.fired[i].Line) << i;
			EXPECT_EQ(TracePathFired[i].Activation, c.fired[i].Activation) << i;
		}
	}
}

// A line across the middle cell with that cell on both sides, blocking
// everything: under "compat_trace" the ray passes it as if it were not
// there, and its specials still fire as asked.
TEST_F(TracePathTest, CompatTracePassesASameSectorLineAndStillFiresIt)
{
	const int16_t x = -108;
	LoadGrid(3, 1, false, {}, 0, {{1, 0, x, -190, x, -80, false, -1}});
	line_t *middle = &level.lines[unsigned(Grid->FirstDiagonal())];
	ASSERT_EQ(middle->frontsector, middle->backsector);
	middle->flags |= ML_BLOCKEVERYTHING;
	const DVector3 start(Grid->CenterX(0), Grid->CenterY(0), 64);
	struct Case
	{
		const char *name;
		int compat;
		bool passes;
		size_t fired;
	};
	const Case cases[] = {
	    {"off: a wall, fired on impact", 0, false, 1},
	    {"on: passed, fired crossed and on impact", COMPATF_TRACE, true, 2},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		i_compatflags = c.compat;
		middle->special = kTracePathSpecial;
		middle->activation = SPAC_PCross | SPAC_Impact;
		middle->flags |= ML_REPEAT_SPECIAL;
		TracePathFired.clear();
		FTraceResults res;
		EXPECT_TRUE(Trace(start, Grid->Cell(0, 0), DVector3(1, 0, 0), 1000, 0, ML_BLOCKEVERYTHING, nullptr, res,
		    RAY_FIRE_CROSSED_LINES | RAY_FIRE_IMPACT_LINES));
		EXPECT_EQ(res.HitType, TRACE_HitWall);
		EXPECT_EQ(res.Line == middle, !c.passes);
		EXPECT_DOUBLE_EQ(res.Distance, c.passes ? 320 : 128);
		EXPECT_EQ(TracePathFired.size(), c.fired);
		for (const FiredLine &f : TracePathFired)
			EXPECT_EQ(f.Line, middle);
	}
}

// A ray that starts on a line of neither its own sector takes its side
// from where it starts. On a westward line, the start exactly on it is in
// front by the cross product and behind by the older fixed-point test.
TEST_F(TracePathTest, CompatPointOnLineChoosesTheSideOfAStartOnTheLine)
{
	// The line's sector (both sides) is closed at 64: a wall below that.
	LoadGrid(3, 1, false, {{0, 128}, {0, 128}, {0, 128}, {64, 64}}, 1, {{1, 0, -120, -136, -160, -136, false, 3}});
	line_t *line = &level.lines[unsigned(Grid->FirstDiagonal())];
	ASSERT_EQ(line->frontsector, &level.sectors[3]);
	struct Case
	{
		const char *name;
		int compat2;
		int side;
	};
	const Case cases[] = {
	    {"cross product", 0, 0},
	    {"compat_pointonline", COMPATF2_POINTONLINE, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		i_compatflags2 = c.compat2;
		FTraceResults res;
		EXPECT_TRUE(Trace(DVector3(-140, -136, 32), Grid->Cell(1, 0), DVector3(0, -1, 0), 1000, 0, 0, nullptr, res));
		EXPECT_EQ(res.HitType, TRACE_HitWall);
		EXPECT_EQ(res.Line, line);
		EXPECT_EQ(res.Tier, 2);
		EXPECT_EQ(res.Side, c.side);
		EXPECT_DOUBLE_EQ(res.Distance, 0);
	}
}

// Cell 1 of a row of two lies under the water of an extra sector whose
// floor is at 64. A ray from above the water down into cell 1's floor
// records where it went under, and the hit stays the floor's.
TEST_F(TracePathTest, CrossingAHeightTransferWaterSurfaceIsRecorded)
{
	LoadGrid(2, 1, false, {}, 1);
	sector_t *water = &level.sectors[2];
	water->floorplane.set(0, 0, 1, -64);
	Grid->Cell(1, 0)->heightsec = water;
	const DVector3 start(-150, Grid->CenterY(0), 100);
	struct Case
	{
		const char *name;
		DVector3 dir;
		double maxDist;
		int kind;
	};
	const double s = std::sqrt(0.5);
	const Case cases[] = {
	    // Reaches the east wall's line below the floor: the line's check.
	    {"to the floor, past the wall's line", DVector3(s, 0, -s), 1000, TRACE_HitFloor},
	    // Meets no line: the check at the end, on a scratch record.
	    {"to the floor, no line on the way", DVector3(0.5, 0, -std::sqrt(0.75)), 150, TRACE_HitFloor},
	    {"ends under water in the open", DVector3(s, 0, -s), 120, TRACE_HitNone},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FTraceResults res;
		EXPECT_EQ(Trace(start, Grid->Cell(1, 0), c.dir, c.maxDist, 0, 0, nullptr, res), c.kind != TRACE_HitNone);
		EXPECT_EQ(res.HitType, c.kind);
		EXPECT_EQ(res.CrossedWater, Grid->Cell(1, 0));
		ExpectPointNear(res.CrossedWaterPos, start + c.dir * (36 / -c.dir.Z), "under water");
		const double length = c.kind == TRACE_HitFloor ? 100 / -c.dir.Z : c.maxDist;
		EXPECT_NEAR(res.Distance, length, 1e-9);
		ExpectPointNear(res.HitPos, start + c.dir * length, "hit");
	}
	// A ray that stays above the water crosses nothing.
	FTraceResults dry;
	Trace(start, Grid->Cell(1, 0), DVector3(1, 0, 0), 1000, 0, 0, nullptr, dry);
	EXPECT_EQ(dry.CrossedWater, nullptr);
}

// Two liquid, shot-passing 3D floors in the middle cell of a row of three,
// tops at 80 and 40: a ray down through both reaches the floor beyond.
// Entering the cell records the last of them it went into; a ray that
// starts in the cell records the first.
TEST_F(TracePathTest, CrossingALiquidThreeDFloorIsRecorded)
{
	LoadGrid(3, 1, false, {}, 2);
	FSolid3DFloor upper(Grid->Cell(1, 0), &level.sectors[3], 0, 80);
	FSolid3DFloor lower(Grid->Cell(1, 0), &level.sectors[4], 0, 40);
	upper.Floor.flags = lower.Floor.flags = F3D_EXISTS | F3D_LIQUID | F3D_SHOTPASS;
	const DVector3 dir = TracePathUnit(DVector3(1, 0, -0.5));
	struct Case
	{
		const char *name;
		double startx;
		int column;
		F3DFloor *crossed;
		double z;
	};
	const Case cases[] = {
	    {"entering the cell: the last", Grid->CenterX(0), 0, &lower.Floor, 40},
	    {"starting in the cell: the first", -160, 1, &upper.Floor, 80},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		const DVector3 start(c.startx, Grid->CenterY(0), 120);
		FTraceResults res;
		EXPECT_TRUE(Trace(start, Grid->Cell(c.column, 0), dir, 1000, 0, 0, nullptr, res));
		EXPECT_EQ(res.HitType, TRACE_HitFloor);
		EXPECT_NEAR(res.HitPos.Z, 0, 1e-9);
		EXPECT_EQ(res.Crossed3DWater, c.crossed);
		ExpectPointNear(res.Crossed3DWaterPos, start + dir * ((120 - c.z) / -dir.Z), "surface");
		EXPECT_NEAR(res.Distance, 120 / -dir.Z, 1e-9);
	}
}

// A slab from 40 to 80 in the middle cell that lets shots through: the ray
// passes its side and is not confined when it starts inside it.
TEST_F(TracePathTest, ShotPassingThreeDFloorsDoNotStopTheRay)
{
	LoadGrid(3, 1, false, {}, 1);
	FSolid3DFloor slab(Grid->Cell(1, 0), &level.sectors[3], 40, 80);
	const double s = std::sqrt(0.5);
	struct Case
	{
		const char *name;
		uint32_t extra;
		int column;
		DVector3 dir;
		int kind;
		int tier;
		double hitz;
	};
	const Case cases[] = {
	    {"solid: its side", 0, 0, DVector3(1, 0, 0), TRACE_HitWall, 3, 64},
	    {"shot-passing: the far wall", F3D_SHOTPASS, 0, DVector3(1, 0, 0), TRACE_HitWall, 0, 64},
	    {"solid, from inside: its top", 0, 1, DVector3(s, 0, s), TRACE_HitCeiling, 0, 80},
	    {"shot-passing, from inside: the real ceiling", F3D_SHOTPASS, 1, TracePathUnit(DVector3(0.25, 0, 1)),
	        TRACE_HitCeiling, 0, 128},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		slab.Floor.flags = F3D_EXISTS | F3D_SOLID | c.extra;
		FTraceResults res;
		EXPECT_TRUE(Trace(DVector3(Grid->CenterX(c.column), Grid->CenterY(0), 64), Grid->Cell(c.column, 0), c.dir,
		    1000, 0, 0, nullptr, res));
		EXPECT_EQ(res.HitType, c.kind);
		EXPECT_NEAR(res.HitPos.Z, c.hitz, 1e-9);
		if (c.kind == TRACE_HitWall)
		{
			EXPECT_EQ(res.Tier, c.tier);
			EXPECT_EQ(res.ffloor, c.tier == 3 ? &slab.Floor : nullptr);
		}
	}
}

// Under a slab from 40 to 80, a ray rising towards a tall actor meets its
// box above the slab's bottom: the slab's plane takes the hit, unless the
// callback says otherwise.
TEST_F(TracePathTest, AnActorBehindAThreeDFloorsPlaneIsNotHit)
{
	LoadGrid(3, 1, false, {}, 1);
	AActor *tall = Place(-80, Grid->CenterY(0));
	tall->Height = 100;
	const DVector3 start(-150, Grid->CenterY(0), 20);
	const DVector3 dir = TracePathUnit(DVector3(1, 0, 0.5));
	// The slab's bottom is met 20 up the ray's rise.
	const DVector3 underSlab = start + dir * (20 / dir.Z);

	FTraceResults open;
	EXPECT_TRUE(Trace(start, Grid->Cell(1, 0), dir, 1000, 0xffffffff, 0, nullptr, open));
	EXPECT_EQ(open.HitType, TRACE_HitActor);

	FSolid3DFloor slab(Grid->Cell(1, 0), &level.sectors[3], 40, 80);
	FTraceResults res;
	EXPECT_TRUE(Trace(start, Grid->Cell(1, 0), dir, 1000, 0xffffffff, 0, nullptr, res));
	EXPECT_EQ(res.HitType, TRACE_HitCeiling);
	EXPECT_EQ(res.Actor, nullptr);
	EXPECT_EQ(res.Sector, Grid->Cell(1, 0));
	ExpectPointNear(res.HitPos, underSlab, "under the slab");

	struct Case
	{
		const char *name;
		ETraceStatus answer;
		bool hit;
		int kind;
		std::vector<int> reports;
	};
	const Case cases[] = {
	    {"stop: the plane", TRACE_Stop, true, TRACE_HitCeiling, {TRACE_HitCeiling}},
	    {"continue: past the actor, the plane again at the wall", TRACE_Continue, true, TRACE_HitCeiling,
	        {TRACE_HitCeiling, TRACE_HitCeiling}},
	    {"skip: the same", TRACE_Skip, true, TRACE_HitCeiling, {TRACE_HitCeiling, TRACE_HitCeiling}},
	    {"abort: nothing", TRACE_Abort, false, TRACE_HitNone, {TRACE_HitCeiling}},
	    {"anything else: the actor after all", ETraceStatus(4), true, TRACE_HitActor,
	        {TRACE_HitCeiling, TRACE_HitActor}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		TracePathScript script;
		script.First = c.answer;
		EXPECT_EQ(Trace(start, Grid->Cell(1, 0), dir, 1000, 0xffffffff, 0, nullptr, res, 0, TracePathAnswer, &script),
		    c.hit);
		EXPECT_EQ(res.HitType, c.kind);
		EXPECT_EQ(TracePathKinds(script), c.reports);
		if (c.kind == TRACE_HitCeiling)
			ExpectPointNear(res.HitPos, underSlab, "under the slab");
		EXPECT_EQ(res.Actor, c.kind == TRACE_HitActor ? tall : nullptr);
	}
}

// A row of three whose first inner line blocks the ray: the callback's
// answer for that wall.
TEST_F(TracePathTest, TheCallbacksAnswerForAWall)
{
	LoadGrid(3, 1);
	line_t *first = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	first->flags |= ML_BLOCKEVERYTHING;
	line_t *far = WallAt(Grid->Cell(2, 0), 84);
	const DVector3 start(Grid->CenterX(0), Grid->CenterY(0), 64);
	struct Case
	{
		const char *name;
		ETraceStatus answer;
		bool hit;
		line_t *line;
		std::vector<int> reports;
	};
	const Case cases[] = {
	    {"stop: that wall", TRACE_Stop, true, first, {TRACE_HitWall}},
	    {"continue: that wall too", TRACE_Continue, true, first, {TRACE_HitWall}},
	    {"skip: the next wall", TRACE_Skip, true, far, {TRACE_HitWall, TRACE_HitWall}},
	    {"abort: nothing", TRACE_Abort, false, nullptr, {TRACE_HitWall}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		TracePathScript script;
		script.First = c.answer;
		FTraceResults res;
		EXPECT_EQ(Trace(start, Grid->Cell(0, 0), DVector3(1, 0, 0), 1000, 0, ML_BLOCKEVERYTHING, nullptr, res, 0,
		              TracePathAnswer, &script),
		    c.hit);
		EXPECT_EQ(res.HitType, c.hit ? TRACE_HitWall : TRACE_HitNone);
		if (c.hit)
		{
			EXPECT_EQ(res.Line, c.line);
		}
		EXPECT_EQ(TracePathKinds(script), c.reports);
	}
}

} // namespace
