// The line-of-sight check on generated grid levels: the reject table, the
// invisibility roll, fake floors, the view cone narrowed at each line, the
// lines that block sight, the block walk, 3D floors, plane portals and the
// statistics page.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "combat/p_sight.h"
#include "core/m_random.h"
#include "core/numconv.h"
#include "core/stats.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "network/b_bot.h"
#include "playsim/playsim_testing.h"
#include "support/native_lookup.h"
#include "support/solid_3dfloor.h"
#include "support/world_standins.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

class SightTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		// The second reset also forgets the time of the tic the first ended.
		P_ResetSightCounters(true);
		P_ResetSightCounters(true);
	}
	void TearDown() override
	{
		Floors.clear();
		level.levelnum = 0;
		i_compatflags = 0;
		bglobal.Thinking = false;
		GridLevelTest::TearDown();
	}

	// A row of cells: the looker in the first, the target in the last, each
	// standing on the floor, 56 high, so the eye is at 42.
	void LoadRow(int columns, std::vector<std::pair<int16_t, int16_t>> heights = {})
	{
		GridLevelDesc desc;
		desc.columns = columns;
		desc.rows = 1;
		desc.heights = std::move(heights);
		desc.extraSectors = 2;
		Load(desc);
		Grid->MarkTwoSided();
	}
	void LoadGrid(GridLevelDesc desc)
	{
		Load(desc);
		Grid->MarkTwoSided();
	}
	AActor *At(int column, int row, double z = 0)
	{
		return Seeable(Place(Grid->CenterX(column), Grid->CenterY(row), 20., z));
	}
	// A bare actor is drawn in no style at all, which counts as invisible.
	static AActor *Seeable(AActor *actor)
	{
		actor->RenderStyle = FRenderStyle(STYLE_Normal);
		actor->Alpha = 1;
		return actor;
	}
	sector_t *Extra(int i) const { return &level.sectors[unsigned(Grid->Desc.columns * Grid->Desc.rows + i)]; }

	// The six counters of the page: lines collected, REJECT hits, early outs,
	// full traversals, corner crossings, lost traces.
	static std::vector<int> PageCounters()
	{
		FStat *page = FStat::FindStat("sight");
		EXPECT_NE(page, nullptr);
		if (page == nullptr)
			return {};
		const FString text = page->GetStats();
		const char *rest = strstr(text.GetChars(), "), ");
		EXPECT_NE(rest, nullptr) << text.GetChars();
		if (rest == nullptr)
			return {};
		std::vector<int> counts(6);
		const int read = sscanf(rest + 3, "%d %d %d %d %d %d", &counts[0], &counts[1], &counts[2], &counts[3],
		    &counts[4], &counts[5]);
		EXPECT_EQ(read, 6) << text.GetChars();
		return counts;
	}

	std::vector<std::unique_ptr<FSolid3DFloor>> Floors;
};

TEST_F(SightTest, NullActorsAreNeverSeenAndCostNothing)
{
	LoadRow(3);
	AActor *looker = At(0, 0);
	FRandom *rng = FRandom::StaticFindRNG("CheckSight");
	const int index = rng->GetIndex();
	const int stamp = validcount;
	EXPECT_FALSE(P_CheckSight(nullptr, looker));
	EXPECT_FALSE(P_CheckSight(looker, nullptr));
	EXPECT_EQ(rng->GetIndex(), index);
	EXPECT_EQ(validcount, stamp);
}

// Looker in cell 0, target in cell 2, 256 apart; the middle cell's floor and
// ceiling decide. The cone from the eye at 42 spans the target's feet (-42)
// to its top (+14) per unit of the trace; the lines lie at 1/4 and 3/4.
TEST_F(SightTest, TheConeNarrowsAtEveryTwoSidedLine)
{
	struct Case
	{
		const char *name;
		int16_t floor, ceiling;
		bool seen;
	};
	const Case cases[] = {
	    {"open room", 0, 128, true},
	    {"closed door", 0, 0, false},
	    {"low opening", 0, 30, false},      // (30 - 42) / 0.25 = -48, below the feet
	    {"half-open door", 0, 40, true},    // -8 at the near line
	    {"step above the eye", 50, 128, false},
	    {"step below the eye", 40, 128, true},
	};
	for (const Case &c : cases)
	{
		LoadRow(3, {{0, 128}, {c.floor, c.ceiling}, {0, 128}});
		AActor *looker = At(0, 0);
		AActor *target = At(2, 0);
		const int stamp = validcount;
		EXPECT_EQ(P_CheckSight(looker, target), c.seen) << c.name;
		// Once for the check, once for its one trace.
		EXPECT_EQ(validcount, stamp + 2) << c.name;
		looker->Destroy();
		target->Destroy();
		Made.clear();
		Grid.reset();
	}
}

TEST_F(SightTest, LinesThatBlockSightByTheirFlagsAndSpecial)
{
	struct Case
	{
		const char *name;
		uint32_t setflags, clearflags;
		uint32_t activation;
		int special, mapArg;
		int sightflags;
		bool seen;
	};
	// The level is map 7.
	const Case cases[] = {
	    {"plain two-sided", 0, 0, 0, 0, 0, 0, true},
	    {"not two-sided", 0, ML_TWOSIDED, 0, 0, 0, SIGHT_PASTANYBLOCKALL | SIGHT_PASTSCRIPTBLOCKALL, false},
	    {"blocksight", ML_BLOCKSIGHT, 0, 0, 0, 0, SIGHT_PASTANYBLOCKALL | SIGHT_PASTSCRIPTBLOCKALL, false},
	    {"block everything", ML_BLOCKEVERYTHING, 0, 0, 0, 0, 0, false},
	    {"block everything, flag 2 alone", ML_BLOCKEVERYTHING, 0, 0, 0, 0, SIGHT_PASTANYBLOCKALL, false},
	    {"block everything, flag 4, no script", ML_BLOCKEVERYTHING, 0, 0, 0, 0, SIGHT_PASTSCRIPTBLOCKALL, false},
	    {"block everything, flags 4 and 2", ML_BLOCKEVERYTHING, 0, 0, 0, 0,
	        SIGHT_PASTANYBLOCKALL | SIGHT_PASTSCRIPTBLOCKALL, true},
	    {"script 80 of map 0", ML_BLOCKEVERYTHING, 0, SPAC_Impact, 80, 0, SIGHT_PASTSCRIPTBLOCKALL, true},
	    {"script 226 of map 0", ML_BLOCKEVERYTHING, 0, SPAC_Impact, 226, 0, SIGHT_PASTSCRIPTBLOCKALL, true},
	    {"script 80 of this map", ML_BLOCKEVERYTHING, 0, SPAC_Impact, 80, 7, SIGHT_PASTSCRIPTBLOCKALL, true},
	    {"script 80 of another map", ML_BLOCKEVERYTHING, 0, SPAC_Impact, 80, 8, SIGHT_PASTSCRIPTBLOCKALL, false},
	    {"script 80 of another map, flags 4 and 2", ML_BLOCKEVERYTHING, 0, SPAC_Impact, 80, 8,
	        SIGHT_PASTANYBLOCKALL | SIGHT_PASTSCRIPTBLOCKALL, true},
	    {"script 80 on crossing", ML_BLOCKEVERYTHING, 0, SPAC_Cross, 80, 0, SIGHT_PASTSCRIPTBLOCKALL, false},
	    {"another special on impact", ML_BLOCKEVERYTHING, 0, SPAC_Impact, 81, 0, SIGHT_PASTSCRIPTBLOCKALL, false},
	    {"script line without block everything", 0, 0, SPAC_Impact, 80, 8, 0, true},
	};
	LoadRow(3);
	level.levelnum = 7;
	AActor *looker = At(0, 0);
	AActor *target = At(2, 0);
	line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	ASSERT_NE(line, nullptr);
	const line_t saved = *line;
	for (const Case &c : cases)
	{
		line->flags = (saved.flags | c.setflags) & ~c.clearflags;
		line->activation = c.activation;
		line->special = c.special;
		line->args[1] = c.mapArg;
		EXPECT_EQ(P_CheckSight(looker, target, c.sightflags), c.seen) << c.name;
	}
}

TEST_F(SightTest, ARejectBitHidesATargetInPlainView)
{
	LoadRow(3);
	AActor *looker = At(0, 0);
	AActor *target = At(2, 0);
	ASSERT_TRUE(P_CheckSight(looker, target));

	const unsigned n = level.sectors.Size();
	rejectmatrix = new uint8_t[(n * n + 7) / 8]();
	const unsigned bit = unsigned(looker->Sector->sectornum) * n + unsigned(target->Sector->sectornum);
	rejectmatrix[bit >> 3] |= uint8_t(1 << (bit & 7));
	P_ResetSightCounters(false);
	EXPECT_FALSE(P_CheckSight(looker, target));
	// Only that pair: the other way round is looked for.
	EXPECT_TRUE(P_CheckSight(target, looker));
	const std::vector<int> counts = PageCounters();
	ASSERT_EQ(counts.size(), 6u);
	EXPECT_EQ(counts[1], 1);
	EXPECT_EQ(counts[3], 1);
	P_FreeReject();
}

TEST_F(SightTest, AnInvisibleTargetCostsOneRollFromItsGenerator)
{
	LoadRow(3);
	AActor *looker = At(0, 0);
	AActor *target = At(2, 0);
	FRandom *sight = FRandom::StaticFindRNG("CheckSight");
	FRandom *botsight = FRandom::StaticFindRNG("BotCheckSight");

	enum Look
	{
		Visible,
		InvisibleFlag,
		InvisibleStyle
	};
	struct Case
	{
		Look look;
		int flags;
		bool bot;
		int sightDraws, botDraws;
	};
	const Case cases[] = {
	    {Visible, 0, false, 0, 0},
	    {InvisibleFlag, SIGHT_IGNOREINVISIBLE, false, 0, 0},
	    {InvisibleStyle, SIGHT_IGNOREINVISIBLE, true, 0, 0},
	    {InvisibleFlag, 0, false, 1, 0},
	    {InvisibleStyle, 0, false, 1, 0},
	    {InvisibleFlag, 0, true, 0, 1},
	};
	const FRenderStyle normal = target->RenderStyle;
	for (const Case &c : cases)
	{
		target->renderflags = c.look == InvisibleFlag ? uint32_t(RF_INVISIBLE) : 0u;
		target->RenderStyle = normal;
		if (c.look == InvisibleStyle)
			target->RenderStyle = FRenderStyle(FRenderStyle::BLEND_None, 0, 0, 0);
		bglobal.Thinking = c.bot;
		// Fresh blocks with one word taken, so that the index counts draws
		// without wrapping.
		sight->Init(1);
		botsight->Init(1);
		(*sight)();
		(*botsight)();
		const int before = sight->GetIndex(), botBefore = botsight->GetIndex();
		P_CheckSight(looker, target, c.flags);
		// Each draw of one byte takes one word of the generator's block.
		EXPECT_EQ(sight->GetIndex() - before, c.sightDraws) << int(c.look) << " " << c.flags;
		EXPECT_EQ(botsight->GetIndex() - botBefore, c.botDraws) << int(c.look) << " " << c.flags;
	}
}

// The byte decides: up to 50 sees, above it does not. The generator is put
// back to a known state, the byte read, and the state put back again.
TEST_F(SightTest, TheInvisibilityRollSeesUpToFifty)
{
	LoadRow(3);
	AActor *looker = At(0, 0);
	AActor *target = At(2, 0);
	target->renderflags |= RF_INVISIBLE;
	FRandom *sight = FRandom::StaticFindRNG("CheckSight");
	int seen = 0, hidden = 0;
	for (uint32_t seed = 0; seed < 64; seed++)
	{
		sight->Init(seed);
		const int roll = (*sight)();
		sight->Init(seed);
		const bool result = P_CheckSight(looker, target);
		EXPECT_EQ(result, roll <= 50) << roll;
		(result ? seen : hidden)++;
	}
	EXPECT_GT(seen, 0);
	EXPECT_GT(hidden, 0);
}

// A height-transfer sector splits the world at its floor: from below it one
// does not see above it, and the other way round. The lower actor's sector
// carries it, so the looker's and then the target's transfer is tested.
TEST_F(SightTest, AFakeFloorSeparatesBelowFromAbove)
{
	LoadRow(3, {{0, 256}, {0, 256}, {0, 256}});
	sector_t *water = Extra(0);
	water->floorplane.set(0, 0, 1, -100);
	water->ceilingplane.set(0, 0, -1, 200);
	AActor *lower = At(0, 0);
	AActor *upper = At(2, 0, 120.);
	ASSERT_TRUE(P_CheckSight(lower, upper));
	lower->Sector->heightsec = water;

	struct Case
	{
		bool fromBelow;
		int flags;
		bool seen;
	};
	const Case cases[] = {
	    {true, 0, false},
	    {true, SIGHT_IGNOREFAKEFLOORS, true},
	    {false, 0, false},
	    {false, SIGHT_IGNOREFAKEFLOORS, true},
	};
	for (const Case &c : cases)
	{
		const bool seen = c.fromBelow ? P_CheckSight(lower, upper, c.flags) : P_CheckSight(upper, lower, c.flags);
		EXPECT_EQ(seen, c.seen) << c.fromBelow << " " << c.flags;
	}
	// Both above the water's floor: nothing between them.
	lower->SetOrigin(lower->pos.X, lower->pos.Y, 110., false);
	EXPECT_TRUE(P_CheckSight(lower, upper));
	lower->Sector->heightsec = nullptr;
}

// A 3D floor in the middle cell from 20 to 100 fills the whole cone.
TEST_F(SightTest, ASolidThreeDFloorAcrossTheConeHidesTheTarget)
{
	struct Case
	{
		const char *name;
		uint32_t flags;
		int sightflags;
		double bottom, top;
		bool seen;
	};
	const Case cases[] = {
	    {"solid", F3D_EXISTS | F3D_SOLID, 0, 20, 100, false},
	    {"see-through", F3D_EXISTS | F3D_SOLID | F3D_SEETHROUGH, 0, 20, 100, true},
	    {"not existing", F3D_SOLID, 0, 20, 100, true},
	    {"not solid", F3D_EXISTS, 0, 20, 100, false},
	    {"not solid, fake floors ignored", F3D_EXISTS, SIGHT_IGNOREFAKEFLOORS, 20, 100, true},
	    {"above the cone", F3D_EXISTS | F3D_SOLID, 0, 60, 100, true},
	    {"a slab inside the cone", F3D_EXISTS | F3D_SOLID, 0, 30, 34, true},
	};
	LoadRow(3, {{0, 128}, {0, 128}, {0, 128}});
	AActor *looker = At(0, 0);
	AActor *target = At(2, 0);
	for (const Case &c : cases)
	{
		Floors.push_back(std::make_unique<FSolid3DFloor>(Grid->Cell(1, 0), Extra(0), c.bottom, c.top));
		Floors.back()->Floor.flags = c.flags;
		EXPECT_EQ(P_CheckSight(looker, target, c.sightflags), c.seen) << c.name;
		Floors.clear();
	}
}

// A target standing on a solid 3D floor of its own sector, seen from below
// it: at the last line the whole cone passes under the floor's bottom and at
// the target it is above it, so the cone went through the floor.
TEST_F(SightTest, ATargetAboveASolidFloorInItsSectorIsHiddenFromBelow)
{
	LoadRow(3, {{0, 512}, {0, 512}, {0, 512}});
	AActor *looker = At(0, 0);
	AActor *target = At(2, 0, 260.);
	ASSERT_TRUE(P_CheckSight(looker, target));
	Floors.push_back(std::make_unique<FSolid3DFloor>(Grid->Cell(2, 0), Extra(0), 250, 260));
	EXPECT_FALSE(P_CheckSight(looker, target));
	Floors.back()->Floor.flags |= F3D_SEETHROUGH;
	EXPECT_TRUE(P_CheckSight(looker, target));
}

TEST_F(SightTest, WithTheTraceCompatibilityASameSectorLineDoesNotNarrowTheCone)
{
	// A same-sector line across cell 1 whose sides belong to a closed sector.
	GridLevelDesc desc;
	desc.columns = 3;
	desc.rows = 1;
	desc.extraSectors = 1;
	desc.diagonals.push_back({1, 0, 0, 0, 0, 0, false, 3});
	const int16_t x = int16_t(desc.originx + 128 + 64);
	desc.diagonals.back().x1 = x;
	desc.diagonals.back().y1 = int16_t(desc.originy + 1);
	desc.diagonals.back().x2 = x;
	desc.diagonals.back().y2 = int16_t(desc.originy + 127);
	LoadGrid(desc);
	sector_t *closed = Extra(0);
	closed->floorplane.set(0, 0, 1, 0);
	closed->ceilingplane.set(0, 0, -1, 0);
	line_t *diagonal = &level.lines[unsigned(Grid->FirstDiagonal())];
	ASSERT_EQ(diagonal->frontsector, diagonal->backsector);
	diagonal->flags |= ML_TWOSIDED;
	AActor *looker = At(0, 0);
	AActor *target = At(2, 0);
	EXPECT_FALSE(P_CheckSight(looker, target));
	i_compatflags = COMPATF_TRACE;
	EXPECT_TRUE(P_CheckSight(looker, target));
}

// Cells are blockmap cells here (the grid's corner is the blockmap's origin),
// so a trace from cell (0, 0) to cell (2, 2) passes two cell corners. A wall
// from the first corner into cell (0, 1) crosses it there and is found only
// in that neighbour's cell; one into cell (1, 0) stays on one side of it.
TEST_F(SightTest, TheBlockWalkChecksBothNeighboursOfACorner)
{
	struct Case
	{
		const char *name;
		int column, row;
		int16_t x2, y2; // from the corner, relative to the grid's origin
		bool seen;
		int earlyOuts;
	};
	const Case cases[] = {
	    {"no wall", -1, 0, 0, 0, true, 0},
	    {"wall into the upper neighbour", 0, 1, 60, 200, false, 1},
	    {"wall into the right neighbour", 1, 0, 200, 60, true, 0},
	};
	for (const Case &c : cases)
	{
		GridLevelDesc desc;
		desc.columns = 3;
		desc.rows = 3;
		if (c.column >= 0)
		{
			desc.diagonals.push_back({c.column, c.row, int16_t(desc.originx + 128), int16_t(desc.originy + 128),
			    int16_t(desc.originx + c.x2), int16_t(desc.originy + c.y2), true, -1});
		}
		LoadGrid(desc);
		ASSERT_EQ(bmaporgx, desc.originx);
		ASSERT_EQ(bmaporgy, desc.originy);
		AActor *looker = At(0, 0);
		AActor *target = At(2, 2);
		P_ResetSightCounters(false);
		EXPECT_EQ(P_CheckSight(looker, target), c.seen) << c.name;
		const std::vector<int> counts = PageCounters();
		ASSERT_EQ(counts.size(), 6u);
		EXPECT_EQ(counts[2], c.earlyOuts) << c.name << ": early outs";
		if (c.seen)
		{
			EXPECT_EQ(counts[4], 2) << c.name << ": corner crossings";
			EXPECT_EQ(counts[3], 1) << c.name << ": full traversals";
		}
		looker->Destroy();
		target->Destroy();
		Made.clear();
		Grid.reset();
	}
}

TEST_F(SightTest, ATraceInItsOwnCellOrFromOutsideTheBlockmap)
{
	GridLevelDesc desc;
	desc.columns = 3;
	desc.rows = 3;
	LoadGrid(desc);
	AActor *looker = At(0, 0);
	AActor *near = Seeable(Place(Grid->CenterX(0) + 20, Grid->CenterY(0) + 10));
	EXPECT_TRUE(P_CheckSight(looker, near));
	std::vector<int> counts = PageCounters();
	EXPECT_EQ(counts[0], 0) << "lines collected";
	EXPECT_EQ(counts[3], 1) << "full traversals";

	// A looker left of the blockmap: one traversal counted, nothing seen.
	P_ResetSightCounters(false);
	AActor *outside = Seeable(Place(desc.originx - 40., Grid->CenterY(0)));
	EXPECT_FALSE(P_CheckSight(outside, near));
	counts = PageCounters();
	EXPECT_EQ(counts[3], 1);
	EXPECT_EQ(counts[2], 0);
}

TEST_F(SightTest, TheBlockIndexCountsValuesJustBelowAnIntegerAsThatInteger)
{
	struct Case
	{
		double value;
		int32_t block;
	};
	const Case cases[] = {
	    {3 - 1e-8, 3}, {3 - 2e-8, 2}, {2.5, 2}, {2.999, 2}, {0, 0}, {-1e-9, 0}, {-0.5, -1}, {-1, -1}, {-1.5, -2},
	};
	for (const Case &c : cases)
		EXPECT_EQ(FloorToInt32(c.value), c.block) << c.value;
}

// The space above cell (0, 0)'s ceiling is cell (2, 1), in a walled-off
// column: a target there is seen only by the follow-up trace.
TEST_F(SightTest, ATargetSeenOnlyThroughACeilingPortal)
{
	GridLevelDesc desc;
	desc.columns = 3;
	desc.rows = 2;
	desc.walledColumns = true;
	LoadGrid(desc);
	const double dx = Grid->CenterX(2) - Grid->CenterX(0), dy = Grid->CenterY(1) - Grid->CenterY(0);
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 1), dx, dy, 128);
	Grid->Cell(2, 1)->floorplane.set(0, 0, 1, -128);
	Grid->Cell(2, 1)->ceilingplane.set(0, 0, -1, 256);
	AActor *looker = At(0, 0);
	AActor *target = Seeable(Place(Grid->CenterX(2) + 30, Grid->CenterY(1) + 20, 20., 128.));
	ASSERT_EQ(target->Sector->PortalGroup, 1);

	const int stamp = validcount;
	EXPECT_TRUE(P_CheckSight(looker, target));
	// The check, the first trace and the follow-up.
	EXPECT_EQ(validcount, stamp + 3);
	std::vector<int> counts = PageCounters();
	EXPECT_EQ(counts[3], 2) << "full traversals";

	// A plane closed to sight (0x08) lets nothing through.
	Grid->Cell(0, 0)->planes[sector_t::ceiling].Flags |= 0x08;
	EXPECT_FALSE(P_CheckSight(looker, target));
	Grid->Cell(0, 0)->planes[sector_t::ceiling].Flags &= ~0x08u;

	// A looker standing in the upper space sees down through the floor
	// portal to a target below.
	AActor *below = At(0, 0);
	AActor *above = Seeable(Place(Grid->CenterX(2) - 20, Grid->CenterY(1), 20., 128.));
	EXPECT_TRUE(P_CheckSight(above, below));
}

// A ring of ceiling portals (each space's ceiling opens into the other) with
// the target out of sight: every follow-up trace appends another. The walk
// stops at its bound and the answer is no.
TEST_F(SightTest, ARingOfPortalsEndsAtTheTaskBound)
{
	GridLevelDesc desc;
	desc.columns = 3;
	desc.rows = 2;
	desc.walledColumns = true;
	LoadGrid(desc);
	const double dx = Grid->CenterX(2) - Grid->CenterX(0), dy = Grid->CenterY(1) - Grid->CenterY(0);
	sector_t *lower = Grid->Cell(0, 0), *upper = Grid->Cell(2, 1);
	Grid->LinkCeilingPortal(lower, upper, dx, dy, 128);
	AActor *looker = At(0, 0);
	// Behind the wall of column 1.
	AActor *target = At(1, 0);
	// upper's ceiling leads back into lower's group, through the entry that
	// goes down. Level set-up refuses such a ring and actors cannot be
	// linked in one, so it is closed once they stand.
	upper->Portals[sector_t::ceiling] = upper->Portals[sector_t::floor];
	upper->planes[sector_t::ceiling].Flags |= PLANEF_LINKED;
	EXPECT_FALSE(P_CheckSight(looker, target));
	EXPECT_GE(P_SightTaskCount(), 1000u);
	EXPECT_LE(P_SightTaskCount(), 1002u);
}

TEST_F(SightTest, TheResetKeepsTheSlowestTicUntilAFullReset)
{
	LoadRow(3);
	AActor *looker = At(0, 0);
	AActor *target = At(2, 0);
	for (int i = 0; i < 200; i++)
		P_CheckSight(looker, target);
	FStat *page = FStat::FindStat("sight");
	ASSERT_NE(page, nullptr);
	double tic = 0, max = 0;
	int lines = 0, reject = 0, early = 0, full = 0, corners = 0, lost = 0;
	ASSERT_EQ(sscanf(page->GetStats().GetChars(), "%lf ms (%lf max), %d %d %d %d %d %d", &tic, &max, &lines, &reject,
	              &early, &full, &corners, &lost),
	    8);
	EXPECT_EQ(max, 0.);
	EXPECT_EQ(lines, 400);
	EXPECT_EQ(full, 200);
	// The line ends with a newline and pads the counters to their widths.
	const std::string text = page->GetStats().GetChars();
	EXPECT_EQ(text.back(), '\n');
	EXPECT_NE(text.find("),   400  0   0 200   0   0\n"), std::string::npos) << text;

	P_ResetSightCounters(false);
	ASSERT_EQ(sscanf(page->GetStats().GetChars(), "%lf ms (%lf max), %d %d %d %d %d %d", &tic, &max, &lines, &reject,
	              &early, &full, &corners, &lost),
	    8);
	EXPECT_EQ(tic, 0.);
	EXPECT_EQ(lines, 0);
	EXPECT_EQ(full, 0);
	EXPECT_EQ(std::string(page->GetStats().GetChars()).rfind("00.0 ms (", 0), 0u);
	P_ResetSightCounters(true);
	EXPECT_NE(std::string(page->GetStats().GetChars()).find("(00.0 max)"), std::string::npos);
}

} // namespace

namespace
{

// The script native CheckSight: the calling actor looks, the flags default
// to 0 and a null target aborts the script.
TEST_F(SightTest, TheNativeLooksFromTheCallerAndRefusesANullTarget)
{
	LoadRow(3, {{0, 128}, {0, 0}, {0, 128}});
	AActor *looker = At(0, 0);
	AActor *target = At(2, 0);
	AActor *neighbour = Seeable(Place(Grid->CenterX(0) + 30, Grid->CenterY(0)));
	const AFuncDesc *desc = FindNativeRecord("AActor", "CheckSight");
	ASSERT_NE(desc, nullptr);
	auto call = [&](AActor *self, AActor *other) {
		std::vector<VMValue> params = {VMValue(static_cast<DObject *>(self)), VMValue(static_cast<DObject *>(other)),
		    VMValue(0)};
		TArray<VMValue> defaults;
		defaults.Resize(unsigned(params.size()));
		for (unsigned i = 0; i < params.size(); i++)
			defaults[i] = params[i];
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		EXPECT_EQ(desc->Function(params.data(), defaults, 2, &ret, 1), 1);
		return result;
	};
	EXPECT_EQ(call(looker, neighbour), 1);
	// The closed door between them.
	EXPECT_EQ(call(looker, target), 0);
	try
	{
		call(looker, nullptr);
		ADD_FAILURE() << "a null target must abort";
	}
	catch (const CVMAbortException &err)
	{
		EXPECT_NE(std::string(err.GetMessage()).find("In function parameter \"target\""), std::string::npos)
		    << err.GetMessage();
	}
}

} // namespace
