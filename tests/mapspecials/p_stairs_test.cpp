// Staircases and donuts: the walk along lines and along sector specials,
// busy and locked steps, the links and locks of the chain, sync steps, and
// the pillar with its ring.

#include <gtest/gtest.h>

#include <cmath>

#include "mapspecials/p_floor.h"
#include "mapspecials/p_stairs.h"
#include "mover_level_testing.h"
#include "support/texture_builder.h"

namespace
{

class StairsTest : public MoverLevelTest
{
protected:
	// A row of five sectors at floor 0; each faces its left neighbour
	// through a two-sided line, so a staircase started at the right end
	// walks left. The first step carries tag 1.
	void PrepareRow()
	{
		GridLevelDesc desc;
		desc.columns = 5;
		desc.rows = 1;
		Reload(desc);
		Grid->MarkTwoSided();
		for (sector_t &sec : level.sectors)
		{
			sec.seqType = -1;
			sec.SeqName = NAME_None;
		}
		Start = Grid->Cell(4, 0);
		tagManager.AddSectorTag(Start->sectornum, 1);
		tagManager.HashTags();
		ResetWorldStandIns();
	}

	static DFloor *Step(const sector_t *sec) { return dyn_cast<DFloor>(sec->floordata.Get()); }
	static double Dest(const sector_t *sec) { return -Step(sec)->floordestdist; }
	// Ticks every step of the level once.
	static void TickAll()
	{
		std::vector<DFloor *> steps;
		for (sector_t &sec : level.sectors)
		{
			if (DFloor *step = Step(&sec))
				steps.push_back(step);
		}
		for (DFloor *step : steps)
			step->Tick();
	}

	sector_t *Start = nullptr;
};

TEST_F(StairsTest, AStaircaseAlongTwoSidedLines)
{
	PrepareRow();
	ASSERT_TRUE(EV_BuildStairs(1, buildUp, nullptr, 8, 2, 3, 0, 0, 0));
	for (int col = 4; col >= 0; col--)
	{
		sector_t *sec = Grid->Cell(col, 0);
		ASSERT_NE(Step(sec), nullptr) << col;
		EXPECT_EQ(Dest(sec), 8 * (5 - col)) << col;
		EXPECT_EQ(Step(sec)->type, DFloor::buildStair);
		EXPECT_EQ(Step(sec)->persteptime, 4);
		EXPECT_EQ(Step(sec)->delay, 3);
		EXPECT_EQ(Step(sec)->speed, 2);
		EXPECT_EQ(Step(sec)->crushmode, col == 4) << col;
		EXPECT_EQ(sec->stairlock, col == 4 ? 0 : -2) << col;
		EXPECT_EQ(sec->prevsec, col == 4 ? -1 : Grid->Cell(col + 1, 0)->sectornum) << col;
		EXPECT_EQ(sec->nextsec, col == 0 ? -1 : Grid->Cell(col - 1, 0)->sectornum) << col;
	}
	// The first step starts no sound; each further one does.
	const std::vector<std::string> calls = Calls();
	EXPECT_EQ(calls.size(), 4u);
	EXPECT_EQ(std::count(calls.begin(), calls.end(), Seq(Start->sectornum, 1, "Floor", 0)), 0);

	// Retriggering finds the first step busy and the rest locked.
	EXPECT_FALSE(EV_BuildStairs(1, buildUp, nullptr, 8, 2, 3, 0, 0, 0));
	for (int i = 0; i < 200; i++)
		TickAll();
	for (int col = 0; col < 5; col++)
	{
		EXPECT_EQ(Floor(Grid->Cell(col, 0)), 8 * (5 - col)) << col;
		EXPECT_EQ(Grid->Cell(col, 0)->stairlock, 0) << col << ": released";
		EXPECT_EQ(Step(Grid->Cell(col, 0)), nullptr);
	}
}

TEST_F(StairsTest, SpeedZeroDirectionsCrushAndASingleStep)
{
	PrepareRow();
	EXPECT_FALSE(EV_BuildStairs(1, buildUp, nullptr, 8, 0, 0, 0, 0, 0));
	EXPECT_EQ(Step(Start), nullptr);

	ASSERT_TRUE(EV_BuildStairs(1, buildDown, nullptr, 8, 4, 0, 0, 0, stairCrush));
	EXPECT_EQ(Step(Start)->direction, -1);
	EXPECT_EQ(Dest(Start), -8);
	EXPECT_EQ(Dest(Grid->Cell(0, 0)), -40);
	EXPECT_EQ(Step(Start)->crush, 10) << "the crushing first step";
	EXPECT_EQ(Step(Grid->Cell(3, 0))->crush, 10) << "speed exactly 4 by lines";

	// Another floor texture stops the walk at once: one step is still a
	// staircase.
	PrepareRow();
	const FTextureID other = TexMan.AddTexture(new FTestTexture("OTHERFLT", TEXUSE_Flat, 64, 64));
	Grid->Cell(3, 0)->SetTexture(sector_t::floor, other);
	ASSERT_TRUE(EV_BuildStairs(1, buildUp, nullptr, 8, 2, 0, 0, 0, 0));
	EXPECT_EQ(Step(Grid->Cell(3, 0)), nullptr);
	EXPECT_EQ(Start->nextsec, -1);
	EXPECT_EQ(Step(Start)->crush, -1);
	Step(Start)->Destroy();
	// Ignoring the texture walks on.
	ASSERT_TRUE(EV_BuildStairs(1, buildUp, nullptr, 8, 2, 0, 0, 1, 0));
	EXPECT_NE(Step(Grid->Cell(0, 0)), nullptr);
}

TEST_F(StairsTest, SyncStepsArriveTogether)
{
	PrepareRow();
	ASSERT_TRUE(EV_BuildStairs(1, buildUp, nullptr, 8, 1, 0, 0, 0, stairSync));
	for (int col = 0; col < 5; col++)
		EXPECT_EQ(Step(Grid->Cell(col, 0))->speed, 5 - col) << col;
	for (int tic = 1; tic <= 8; tic++)
	{
		TickAll();
		for (int col = 0; col < 5; col++)
			EXPECT_EQ(Step(Grid->Cell(col, 0)) == nullptr, tic == 8) << col << " at " << tic;
	}

	// No step height: every further step takes the plain speed and the
	// planes keep finite heights.
	PrepareRow();
	ASSERT_TRUE(EV_BuildStairs(1, buildUp, nullptr, 0, 1, 0, 0, 0, stairSync));
	for (int col = 0; col < 5; col++)
		EXPECT_EQ(Step(Grid->Cell(col, 0))->speed, 1) << col;
	TickAll();
	for (int col = 0; col < 5; col++)
	{
		EXPECT_TRUE(std::isfinite(Grid->Cell(col, 0)->floorplane.D)) << col;
		EXPECT_EQ(Floor(Grid->Cell(col, 0)), 0) << col;
	}
}

// A busy or locked sector where two lines lead on: without compatibility
// it adds nothing, with it the skipped candidate leaves a gap.
TEST_F(StairsTest, BusyAndLockedCandidatesAndTheCompatibilityGap)
{
	struct Case
	{
		bool locked;
		bool compat;
		double second;
	};
	const Case cases[] = {{false, false, 16}, {true, false, 16}, {false, true, 24}, {true, true, 24}};
	for (const Case &c : cases)
	{
		// Cell (1, 1) faces the cell below it first, then the one left.
		LoadRow({0, 128}, {0, 128}, {0, 128}, 2);
		sector_t *first = Grid->Cell(1, 1), *below = Grid->Cell(1, 0), *left = Grid->Cell(0, 1);
		tagManager.AddSectorTag(first->sectornum, 1);
		tagManager.HashTags();
		i_compatflags = c.compat ? COMPATF_STAIRS : 0;
		if (c.locked)
			below->stairlock = -1;
		else
			ASSERT_TRUE(P_CreateFloor(below, DFloor::floorRaiseByValue, nullptr, 1, 64, -1, 0, false, false));
		ASSERT_TRUE(EV_BuildStairs(1, buildUp, nullptr, 8, 2, 0, 0, 0, 0));
		EXPECT_EQ(Dest(first), 8);
		ASSERT_NE(Step(left), nullptr);
		EXPECT_EQ(Dest(left), c.second) << c.locked << c.compat;
		EXPECT_EQ(first->nextsec, left->sectornum);
		for (sector_t &sec : level.sectors)
		{
			if (DSectorEffect *mover = sec.floordata.Get())
				mover->Destroy();
		}
	}
}

class SpecialStairsTest : public StairsTest
{
protected:
	// A ring of four: (0,0), (1,0), (1,1), (0,1), each next to the two
	// around it, the specials alternating 26 and 27.
	void PrepareRing()
	{
		LoadRow({0, 128}, {0, 128}, {0, 128}, 2);
		Ring = {Grid->Cell(0, 0), Grid->Cell(1, 0), Grid->Cell(1, 1), Grid->Cell(0, 1)};
		for (int i = 0; i < 4; i++)
			Ring[i]->special = int16_t(i % 2 == 0 ? 26 : 27);
		// The third column takes no part.
		Grid->Cell(2, 0)->special = 0;
		Grid->Cell(2, 1)->special = 0;
		tagManager.AddSectorTag(Ring[0]->sectornum, 1);
		tagManager.HashTags();
	}
	std::vector<sector_t *> Ring;
};

TEST_F(SpecialStairsTest, AStaircaseBySpecialsAlternates)
{
	PrepareRow();
	for (int col = 0; col < 5; col++)
		Grid->Cell(col, 0)->special = int16_t(col % 2 == 0 ? 26 : 27);
	// A busy sector on the way is passed over but still adds its height.
	ASSERT_TRUE(P_CreateFloor(Grid->Cell(2, 0), DFloor::floorRaiseByValue, nullptr, 1, 64, -1, 0, false, false));
	ASSERT_TRUE(EV_BuildStairs(1, buildUp, nullptr, 8, 2, 0, 0, 0, stairUseSpecials));
	EXPECT_EQ(Dest(Start), 8);
	EXPECT_EQ(Dest(Grid->Cell(3, 0)), 16);
	EXPECT_EQ(Step(Grid->Cell(2, 0))->type, DFloor::floorRaiseByValue) << "passed over";
	EXPECT_EQ(Dest(Grid->Cell(1, 0)), 32);
	EXPECT_EQ(Dest(Grid->Cell(0, 0)), 40);
	EXPECT_EQ(Step(Grid->Cell(3, 0))->crush, -1) << "no crushing by specials";
	EXPECT_EQ(Grid->Cell(2, 0)->nextsec, Grid->Cell(1, 0)->sectornum);
}

TEST_F(SpecialStairsTest, ARingThatLeadsBackEnds)
{
	PrepareRing();
	ASSERT_TRUE(EV_BuildStairs(1, buildUp, nullptr, 8, 2, 0, 0, 0, stairUseSpecials));
	int steps = 0;
	for (sector_t *sec : Ring)
	{
		if (Step(sec) != nullptr)
			steps++;
	}
	EXPECT_EQ(steps, 4);
	EXPECT_EQ(Dest(Ring[0]), 8);
	EXPECT_EQ(Ring[0]->prevsec, -1);
	// The three further steps rise one by one in the order found.
	std::vector<double> heights;
	for (const sector_t *sec = Ring[0]; sec->nextsec >= 0 && heights.size() < 4;)
	{
		sec = &level.sectors[sec->nextsec];
		heights.push_back(Dest(sec));
	}
	EXPECT_EQ(heights, (std::vector<double>{16, 24, 32}));
}

class DonutTest : public MoverLevelTest
{
protected:
	// Outer (left) 16 with its own floor texture, ring (middle) 0, pillar
	// (right) 32; the pillar's first line faces the ring.
	void Prepare(bool firstLineToRing)
	{
		LoadRow({16, 128}, {0, 128}, {32, 128});
		Outer = Grid->Cell(0, 0);
		Pillar = Grid->Cell(2, 0);
		Flat = TexMan.AddTexture(new FTestTexture("OUTERFLT", TEXUSE_Flat, 64, 64));
		Outer->SetTexture(sector_t::floor, Flat);
		mid->special = 9;
		if (firstLineToRing)
		{
			for (int i = 0; i < Pillar->linecount; i++)
			{
				if (Pillar->Lines[i]->backsector == mid)
					std::swap(Pillar->Lines[0], Pillar->Lines[i]);
			}
		}
		tagManager.AddSectorTag(Pillar->sectornum, 1);
		tagManager.HashTags();
		ResetWorldStandIns();
	}
	sector_t *Outer = nullptr, *Pillar = nullptr;
	FTextureID Flat;
};

TEST_F(DonutTest, ThePillarLowersAndTheRingRisesToTheOuterFloor)
{
	Prepare(true);
	ASSERT_TRUE(EV_DoDonut(1, nullptr, 2, 1));
	auto *ring = dyn_cast<DFloor>(mid->floordata.Get());
	auto *pillar = dyn_cast<DFloor>(Pillar->floordata.Get());
	ASSERT_NE(ring, nullptr);
	ASSERT_NE(pillar, nullptr);
	EXPECT_EQ(ring->type, DFloor::donutRaise);
	EXPECT_EQ(ring->direction, 1);
	EXPECT_EQ(ring->speed, 1);
	EXPECT_EQ(-ring->floordestdist, 16);
	EXPECT_EQ(pillar->type, DFloor::floorLowerToNearest);
	EXPECT_EQ(pillar->direction, -1);
	EXPECT_EQ(pillar->speed, 2);
	EXPECT_EQ(-pillar->floordestdist, 16);
	EXPECT_EQ(Calls(), (std::vector<std::string>{Seq(mid->sectornum, 1, "Floor", 0),
	                       Seq(Pillar->sectornum, 1, "Floor", 0)}));
	for (int i = 0; i < 20; i++)
	{
		if (!(ring->ObjFlags & ObjDestroyed))
			ring->Tick();
		if (!(pillar->ObjFlags & ObjDestroyed))
			pillar->Tick();
	}
	EXPECT_EQ(Floor(mid), 16);
	EXPECT_EQ(Floor(Pillar), 16);
	EXPECT_EQ(mid->GetTexture(sector_t::floor), Flat);
	EXPECT_EQ(mid->special, 0);
}

TEST_F(DonutTest, WithoutADonutTheResultIsStillTrue)
{
	// The pillar's first line is its outer wall.
	Prepare(false);
	ASSERT_FALSE(Pillar->Lines[0]->flags & ML_TWOSIDED);
	EXPECT_TRUE(EV_DoDonut(1, nullptr, 2, 1));
	EXPECT_EQ(mid->floordata.Get(), nullptr);
	EXPECT_EQ(Pillar->floordata.Get(), nullptr);

	// A busy ring, and a silent one.
	Prepare(true);
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorRaiseByValue, nullptr, 1, 64, -1, 0, false, false));
	EXPECT_TRUE(EV_DoDonut(1, nullptr, 2, 1));
	EXPECT_EQ(Pillar->floordata.Get(), nullptr);
	Prepare(true);
	mid->Flags |= SECF_SILENTMOVE;
	Pillar->Flags |= SECF_SILENTMOVE;
	EXPECT_TRUE(EV_DoDonut(1, nullptr, 2, 1));
	EXPECT_NE(Pillar->floordata.Get(), nullptr);
	EXPECT_EQ(Calls(), std::vector<std::string>{});
	// A busy pillar makes nothing and reports nothing.
	EXPECT_FALSE(EV_DoDonut(1, nullptr, 2, 1));
}

TEST_F(DonutTest, ARingLineWithoutABackSectorIsPassedOver)
{
	Prepare(true);
	// The ring's line to the outer sector loses its back sector.
	for (int i = 0; i < mid->linecount; i++)
	{
		if (mid->Lines[i]->backsector == Outer)
			mid->Lines[i]->backsector = nullptr;
	}
	EXPECT_TRUE(EV_DoDonut(1, nullptr, 2, 1));
}

} // namespace
