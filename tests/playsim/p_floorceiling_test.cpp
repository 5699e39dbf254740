// The floor and ceiling search at an actor's own position: its sector's
// planes, narrowed by the openings of the lines its box crosses.

#include <gtest/gtest.h>

#include "playsim/p_checkposition.h"
#include "playsim/p_map.h"
#include "playsim/playsim_testing.h"

namespace
{

class FindFloorCeilingTest : public GridLevelTest
{
protected:
	// Cell 1 of the bottom row raised to 24 with its ceiling at 96.
	void LoadStep()
	{
		GridLevelDesc desc;
		desc.heights = {{0, 128}, {24, 96}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
		Load(desc);
		edge = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0))->v1->x;
	}

	double edge = 0;
};

TEST_F(FindFloorCeilingTest, ABoxAcrossALineTakesTheHigherFloorAndTheLowerCeiling)
{
	LoadStep();
	AActor *actor = Place(edge - 10, Grid->CenterY(0), 20);
	actor->MaxDropOffHeight = 24;
	P_FindFloorCeiling(actor);
	EXPECT_EQ(actor->floorz, 24);
	EXPECT_EQ(actor->ceilingz, 96);
	EXPECT_EQ(actor->dropoffz, 0);
	EXPECT_EQ(actor->floorsector, Grid->Cell(1, 0));
	EXPECT_EQ(actor->ceilingsector, Grid->Cell(1, 0));
	EXPECT_EQ(actor->Sector, Grid->Cell(0, 0));
}

TEST_F(FindFloorCeilingTest, ABoxInsideOneSectorKeepsItsPlanes)
{
	LoadStep();
	AActor *actor = Place(Grid->CenterX(1), Grid->CenterY(0), 20);
	actor->floorz = actor->ceilingz = actor->dropoffz = -1;
	P_FindFloorCeiling(actor);
	EXPECT_EQ(actor->floorz, 24);
	EXPECT_EQ(actor->dropoffz, 24);
	EXPECT_EQ(actor->ceilingz, 96);
	EXPECT_EQ(actor->floorpic, Grid->Cell(1, 0)->GetTexture(sector_t::floor));
	EXPECT_EQ(actor->ceilingpic, Grid->Cell(1, 0)->GetTexture(sector_t::ceiling));
}

TEST_F(FindFloorCeilingTest, AtASpawnSpotOnlyTheOwnPointCounts)
{
	LoadStep();
	AActor *actor = Place(edge - 10, Grid->CenterY(0), 20);
	P_FindFloorCeiling(actor, FLOORCEIL_SPAWNPOS);
	EXPECT_EQ(actor->floorz, 0);
	EXPECT_EQ(actor->ceilingz, 128);
	EXPECT_EQ(actor->floorsector, Grid->Cell(0, 0));
}

TEST_F(FindFloorCeilingTest, TheRecordComesFromTheSectorAtItsPoint)
{
	LoadStep();
	AActor *actor = Place(Grid->CenterX(0), Grid->CenterY(0), 20);
	FCheckPosition tmf;
	tmf.thing = actor;
	tmf.pos = DVector3(Grid->CenterX(1), Grid->CenterY(0), 0);
	P_GetFloorCeilingZ(tmf, 0);
	EXPECT_EQ(tmf.cursector, Grid->Cell(1, 0));
	EXPECT_EQ(tmf.floorz, 24);
	EXPECT_EQ(tmf.dropoffz, 24);
	EXPECT_EQ(tmf.ceilingz, 96);
	// With the same-sector flag the record's sector is taken as it is.
	tmf.cursector = Grid->Cell(0, 0);
	P_GetFloorCeilingZ(tmf, FLOORCEIL_SAMESECTOR);
	EXPECT_EQ(tmf.floorz, 0);
	EXPECT_EQ(tmf.ceilingz, 128);
}

TEST(CheckPositionRecord, StartsEmpty)
{
	FCheckPosition tmf;
	EXPECT_FALSE(tmf.DoRipping);
	EXPECT_EQ(tmf.PushTime, 0);
	EXPECT_FALSE(tmf.FromPMove);
	EXPECT_EQ(tmf.LastRipped.CountUsed(), 0u);
	tmf.LastRipped[reinterpret_cast<AActor *>(&tmf)] = true;
	EXPECT_EQ(tmf.LastRipped.CountUsed(), 1u);
	tmf.ClearLastRipped();
	EXPECT_EQ(tmf.LastRipped.CountUsed(), 0u);
}

} // namespace
