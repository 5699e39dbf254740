// The floor and ceiling search at an actor's own position: its sector's
// planes, narrowed by the openings of the lines its box crosses.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "player/d_player.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_map.h"
#include "playsim/playsim_testing.h"
#include "resourcefiles/resourcefiles_testing.h"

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

// "ffcf" traces the search for the first player's body, step by step.
TEST_F(FindFloorCeilingTest, TheCommandTracesTheSearch)
{
	LoadStep();
	auto *body = static_cast<AActor *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
	body->radius = 20;
	body->Height = 56;
	body->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	Made.push_back(body);
	players[0].mo = static_cast<APlayerPawn *>(body);
	const int step = int(Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0)) - &level.lines[0]);
	auto f = [](const char *format, auto... args) {
		char text[200];
		snprintf(text, sizeof(text), format, args...);
		return std::string(text);
	};

	struct Case
	{
		double x;
		std::string trace;
	} cases[] = {
	    // From the low side the step's floor and ceiling win.
	    {edge - 10, f("Starting with ceilingz = %f, floorz = %f\n", 128., 0.) +
	                    f("Hit line %d at position %f,%f, group %d\n", step, edge - 10, Grid->CenterY(0), 0) +
	                    f("    Adjust ceilingz to %f\n", 96.) + f("    Adjust floorz to %f\n", 24.)},
	    // From the step only the drop beside it is new.
	    {edge + 10, f("Starting with ceilingz = %f, floorz = %f\n", 96., 24.) +
	                    f("Hit line %d at position %f,%f, group %d\n", step, edge + 10, Grid->CenterY(0), 0) +
	                    f("    Adjust dropoffz to %f\n", 0.)},
	    // Inside one sector nothing is hit.
	    {Grid->CenterX(0), f("Starting with ceilingz = %f, floorz = %f\n", 128., 0.)},
	};
	// Commands wait while the game starts.
	gamestate = InLevel;
	for (const Case &c : cases)
	{
		body->SetOrigin(c.x, Grid->CenterY(0), body->pos.Z, false);
		body->MaxDropOffHeight = 24;
		PrintCapture capture;
		C_DoCommand("ffcf");
		EXPECT_EQ(capture.Text(), c.trace) << c.x;
		EXPECT_FALSE(ffcf_verbose);
	}

	// The search itself prints nothing; without a body the command does
	// nothing.
	PrintCapture capture;
	P_FindFloorCeiling(body);
	players[0].mo = nullptr;
	C_DoCommand("ffcf");
	EXPECT_EQ(capture.Text(), "");
	gamestate = Startup;
}

} // namespace
