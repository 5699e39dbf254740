// Ring searches of the blockmap: the order of the cells, the edges of the
// grid, and the ready-made search for something to attack.

#include <vector>

#include "support/standins_restorer.h"
#include "support/world_standins.h"
#include "maploader/p_blockmap.h"
#include "playsim/p_attacks.h"
#include "playsim/playsim_testing.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

class BlockmapSearchTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		GridLevelDesc desc;
		desc.columns = 6;
		desc.rows = 6;
		Load(desc);
		Visited.clear();
	}
	void TearDown() override
	{
		GridLevelTest::TearDown();
	}

	// The middle of blockmap cell (col, row); the cell may lie off the grid.
	static double CellX(int col) { return bmaporgx + 128. * col + 64.; }
	static double CellY(int row) { return bmaporgy + 128. * row + 64.; }
	static int Index(int col, int row) { return row * bmapwidth + col; }

	// Records every cell checked; accepts nothing.
	static AActor *Record(AActor *, int index, void *)
	{
		Visited.push_back(index);
		return nullptr;
	}

	AActor *Searcher(int col, int row)
	{
		AActor *mo = Place(CellX(col), CellY(row));
		return mo;
	}

	static inline std::vector<int> Visited;
};

TEST_F(BlockmapSearchTest, RingsInOrderWithTheirCorners)
{
	ASSERT_GE(bmapwidth, 5);
	ASSERT_GE(bmapheight, 5);
	AActor *mo = Searcher(2, 2);
	const int before = validcount;
	EXPECT_EQ(P_BlockmapSearch(mo, 2, Record, nullptr), nullptr);
	EXPECT_EQ(validcount, before + 1);
	const std::vector<int> expected = {
	    Index(2, 2),
	    // Ring 1: bottom row west to east, right column up, top row back,
	    // left column down to above the bottom row.
	    Index(1, 1), Index(2, 1), Index(3, 1), Index(3, 1), Index(3, 2), Index(3, 3), Index(3, 3), Index(2, 3),
	    Index(1, 3), Index(1, 3), Index(1, 2),
	    // Ring 2.
	    Index(0, 0), Index(1, 0), Index(2, 0), Index(3, 0), Index(4, 0), Index(4, 0), Index(4, 1), Index(4, 2),
	    Index(4, 3), Index(4, 4), Index(4, 4), Index(3, 4), Index(2, 4), Index(1, 4), Index(0, 4), Index(0, 4),
	    Index(0, 3), Index(0, 2), Index(0, 1)};
	EXPECT_EQ(Visited, expected);
}

TEST_F(BlockmapSearchTest, DistanceZeroChecksTheStartCellOnly)
{
	AActor *mo = Searcher(3, 1);
	P_BlockmapSearch(mo, 0, Record, nullptr);
	EXPECT_EQ(Visited, std::vector<int>{Index(3, 1)});
}

TEST_F(BlockmapSearchTest, ClampedAtTheGridsCorner)
{
	AActor *mo = Searcher(0, 0);
	P_BlockmapSearch(mo, 1, Record, nullptr);
	// The clamped ring repeats its cells.
	EXPECT_EQ(Visited, (std::vector<int>{Index(0, 0), Index(0, 0), Index(1, 0), Index(1, 0), Index(1, 1), Index(1, 1),
	                       Index(0, 1), Index(0, 1)}));
}

TEST_F(BlockmapSearchTest, OutsideTheGridOnlyTheRingsThatReachIn)
{
	// Two cells west of the grid: no start cell, ring 1 lies wholly
	// outside, ring 2 touches column 0.
	AActor *mo = Searcher(0, 1);
	mo->SetOrigin(bmaporgx - 256. - 64., CellY(1), 0., false);
	P_BlockmapSearch(mo, 2, Record, nullptr);
	EXPECT_EQ(Visited, (std::vector<int>{Index(0, 0), Index(0, 0), Index(0, 1), Index(0, 2), Index(0, 3), Index(0, 3),
	                       Index(0, 3), Index(0, 2), Index(0, 1)}));
}

TEST_F(BlockmapSearchTest, FirstAcceptedEndsTheSearch)
{
	AActor *mo = Searcher(2, 2);
	static int stopAt;
	stopAt = Index(3, 2);
	AActor *found = P_BlockmapSearch(mo, 3, [](AActor *searcher, int index, void *) -> AActor * {
		Visited.push_back(index);
		return index == stopAt ? searcher : nullptr;
	}, nullptr);
	EXPECT_EQ(found, mo);
	EXPECT_EQ(Visited.back(), stopAt);
	EXPECT_EQ(Visited.size(), 6u);
}

class RoughMonsterSearchTest : public BlockmapSearchTest
{
	// The level's answers end with the case.
	FStandInsRestorer RestoreStandIns;

protected:
	void SetUp() override
	{
		BlockmapSearchTest::SetUp();
		// What sees what is the level's answer, on the same level with a
		// short wall near the seeker (where the blockmap cells lie is known
		// once the level is loaded): it hides what stands 12 east and 4
		// south of the seeker, and nothing straight east or in the eight
		// directions.
		const double sx = CellX(2), sy = CellY(2);
		GridLevelDesc desc = Grid->Desc;
		const int column = int((sx - desc.originx) / desc.cellsize);
		const int row = int((sy - desc.originy) / desc.cellsize);
		desc.diagonals.push_back({.column = column, .row = row, .x1 = int16_t(sx + 6), .y1 = int16_t(sy - 4),
		    .x2 = int16_t(sx + 7), .y2 = int16_t(sy - 1), .wall = true});
		Grid.reset();
		Load(desc);
		Grid->MarkTwoSided();
		Owner = Place(CellX(5), CellY(5));
		Seeker = Searcher(2, 2);
		Seeker->flags2 |= MF2_SEEKERMISSILE;
		Seeker->target = Owner;
	}

	AActor *Monster(int col, int row, double dx = 0., double dy = 0.)
	{
		AActor *m = Place(CellX(col) + dx, CellY(row) + dy);
		m->flags |= MF_SHOOTABLE;
		m->flags3 |= MF3_ISMONSTER;
		// Drawn, so that sight finds it (a bare actor has no style at all).
		m->RenderStyle = FRenderStyle(STYLE_Normal);
		m->Alpha = 1;
		return m;
	}

	AActor *Owner = nullptr;
	AActor *Seeker = nullptr;
};

TEST_F(RoughMonsterSearchTest, OwnCellFirstThenTheNearestRing)
{
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 3), nullptr);

	AActor *far = Monster(4, 2);
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 1), nullptr);
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 2), far);

	AActor *near = Monster(2, 2, 10., 10.);
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 0), near);
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 2), near);
}

TEST_F(RoughMonsterSearchTest, BottomRowFirstAndWestFirst)
{
	AActor *top = Monster(2, 3);
	AActor *east = Monster(3, 1);
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 1), east);
	AActor *west = Monster(1, 1);
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 1), west);
	(void)top;
}

TEST_F(RoughMonsterSearchTest, SkipsWhatItMayNotAttackOrSeek)
{
	AActor *m = Monster(2, 2, 5., 5.);
	// Not a monster.
	m->flags3 &= ~MF3_ISMONSTER;
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 1), nullptr);
	m->flags3 |= MF3_ISMONSTER;
	// Out of sight, behind the wall.
	const DVector3 seen = m->pos;
	m->SetOrigin(Seeker->pos + DVector3(12., -4., 0.), false);
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 1), nullptr);
	m->SetOrigin(seen, false);
	// Unseekable, only when asked.
	m->flags5 |= MF5_CANTSEEK;
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 1), m);
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 1, true), nullptr);
}

TEST_F(RoughMonsterSearchTest, FrontLineTest)
{
	// Facing angle 0 the test line runs from the seeker along (-0, -1):
	// side 0 is the west.
	Seeker->angle = DAngle(0.);
	AActor *east = Monster(3, 2);
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 1), east);
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 1, false, true), nullptr);
	AActor *west = Monster(1, 2);
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 1, false, true), west);

	// Facing 90 the line runs along (-1, -0): side 0 is the north.
	east->Destroy();
	west->Destroy();
	Seeker->angle = DAngle(90.);
	Monster(2, 1);
	AActor *north = Monster(2, 3);
	EXPECT_EQ(P_RoughMonsterSearch(Seeker, 1, false, true), north);
}

} // namespace
