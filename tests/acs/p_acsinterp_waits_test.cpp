// Waits that depend on the world: a script waiting for the movers of tagged
// sectors of a real level and for a polyobject's action, and delays of old
// modules in the Orsek game.

#include <gtest/gtest.h>

#include <memory>

#include "acs/acs_testing.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/po_actions.h"
#include "mapspecials/po_man.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "resourcefiles/gamenames.h"
#include "swrenderer/view/r_interpolate.h"
#include "support/acs_run_harness.h"
#include "support/grid_level.h"
#include "video/gi.h"

namespace
{

using WaitHeader = AcsAssembler::Header;

class ACSWaitTest : public ACSTest
{
protected:
	void SetUp() override
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		SavedFlags2 = level.flags2;
		SavedGame = gameinfo.gametype;
		level.flags2 = 0;
		P_ClearACSVars(true);
	}

	void TearDown() override
	{
		DThinker::DestroyAllThinkers();
		FBehavior::StaticUnloadModules();
		tagManager.Reset();
		Grid.reset();
		level.flags2 = SavedFlags2;
		gameinfo.gametype = SavedGame;
		ACSTest::TearDown();
	}

	// Script 1 of a fresh module: the wait opcode, then world variable 0
	// set to 3.
	DLevelScript *Start(WaitHeader form, int opcode, int32_t operand)
	{
		AcsAssembler acs(form);
		acs.Label("one");
		acs.Op(opcode).Int(operand);
		acs.Op(3).Int(3).Op(27).Index(0).Op(1);
		acs.Script(1, 0, 0, "one");
		EXPECT_NE(LoadBehavior(acs.Build()), nullptr);
		return StartScriptOnly(1);
	}

	std::unique_ptr<GridLevel> Grid;
	uint32_t SavedFlags2 = 0;
	int SavedGame = 0;
};

TEST_F(ACSWaitTest, ATagWaitLastsWhileAMoverOfATaggedSectorLives)
{
	Grid = std::make_unique<GridLevel>();
	sector_t *left = Grid->Cell(0, 0);
	sector_t *right = Grid->Cell(1, 0);
	tagManager.AddSectorTag(left->sectornum, 12);
	tagManager.AddSectorTag(right->sectornum, 12);
	tagManager.HashTags();

	DFloor *floor = new DFloor(right);
	ASSERT_EQ(right->floordata.Get(), floor);
	DLevelScript *script = Start(WaitHeader::Enhanced, 62, 12);
	ASSERT_NE(script, nullptr);
	EXPECT_EQ(RunOnce(script).State, SCRIPT_TagWait);
	// The second tagged sector's floor is busy: the wait goes on, whatever
	// the first one does.
	EXPECT_EQ(RunOnce(script).State, SCRIPT_TagWait);
	EXPECT_EQ(RunOnce(script).State, SCRIPT_TagWait);
	EXPECT_EQ(ACS_WorldVars[0], 0);

	// A mover of another tag does not hold it.
	sector_t *other = Grid->Cell(2, 0);
	new DFloor(other);
	floor->Destroy();
	EXPECT_EQ(right->floordata.Get(), nullptr);
	RunOnce(script);
	EXPECT_EQ(ACS_WorldVars[0], 3) << "the destroyed mover reads as none";
	EXPECT_EQ(script->state, SCRIPT_PleaseRemove);
}

TEST_F(ACSWaitTest, ACeilingMoverHoldsATagWaitToo)
{
	Grid = std::make_unique<GridLevel>();
	sector_t *sector = Grid->Cell(1, 1);
	tagManager.AddSectorTag(sector->sectornum, 4);
	tagManager.HashTags();
	DFloor *mover = new DFloor(sector);
	// The mover is kept as the ceiling's: the wait asks both planes.
	sector->floordata = nullptr;
	sector->ceilingdata = mover;
	DLevelScript *script = Start(WaitHeader::Compact, 62, 4);
	ASSERT_NE(script, nullptr);
	RunOnce(script);
	EXPECT_EQ(RunOnce(script).State, SCRIPT_TagWait);
	EXPECT_EQ(ACS_WorldVars[0], 0);
	mover->Destroy();
	RunOnce(script);
	EXPECT_EQ(ACS_WorldVars[0], 3);
}

TEST_F(ACSWaitTest, APolyWaitLastsWhileThePolyobjectHasAnAction)
{
	std::unique_ptr<FPolyObj[]> polys(new FPolyObj[2]);
	polys[0].number = 5;
	polys[1].number = 6;
	FPolyObj *const savedPolys = polyobjs;
	const int savedCount = po_NumPolyobjs;
	polyobjs = polys.get();
	po_NumPolyobjs = 2;

	DRotatePoly *turn = new DRotatePoly(6);
	polys[1].specialdata = turn;
	DLevelScript *waiting = Start(WaitHeader::Enhanced, 64, 6);
	ASSERT_NE(waiting, nullptr);
	EXPECT_EQ(RunOnce(waiting).State, SCRIPT_PolyWait);
	EXPECT_EQ(RunOnce(waiting).State, SCRIPT_PolyWait);
	EXPECT_EQ(ACS_WorldVars[0], 0);
	turn->Destroy();
	RunOnce(waiting);
	EXPECT_EQ(ACS_WorldVars[0], 3);

	// An idle polyobject, and a number no polyobject has, end the wait in
	// the next run.
	for (int number : {5, 77})
	{
		ACS_WorldVars[0] = 0;
		FBehavior::StaticUnloadModules();
		DLevelScript *script = Start(WaitHeader::Enhanced, 64, number);
		ASSERT_NE(script, nullptr);
		EXPECT_EQ(RunOnce(script).State, SCRIPT_PolyWait);
		RunOnce(script);
		EXPECT_EQ(ACS_WorldVars[0], 3) << number;
	}
	// The actions' interpolations point into these polyobjects.
	interpolator.ClearInterpolations();
	DThinker::DestroyAllThinkers();
	polyobjs = savedPolys;
	po_NumPolyobjs = savedCount;
}

TEST_F(ACSWaitTest, OldModulesInTheOrsekGameWaitOneTicLonger)
{
	struct Case
	{
		WaitHeader Form;
		int Game;
		int32_t Tics;
		int32_t Waits; // the state data after the delay opcode; 0 for no delay
	};
	for (const Case &c : {Case{WaitHeader::Basic, GAME_Orsek, 2, 3}, Case{WaitHeader::Basic, GAME_Orsek, 0, 1},
	         Case{WaitHeader::Basic, GAME_Orsek, -1, 0}, Case{WaitHeader::Basic, GAME_Yelk, 2, 2},
	         Case{WaitHeader::Enhanced, GAME_Orsek, 2, 2}, Case{WaitHeader::Compact, GAME_Orsek, 0, 0}})
	{
		gameinfo.gametype = c.Game;
		DThinker::DestroyAllThinkers();
		FBehavior::StaticUnloadModules();
		ACS_WorldVars[0] = 0;
		DLevelScript *script = Start(c.Form, 56, c.Tics);
		ASSERT_NE(script, nullptr);
		const ACSRunOutcome first = RunOnce(script);
		const std::string where = "game " + std::to_string(c.Game) + ", " + std::to_string(c.Tics) + " tics";
		if (c.Waits == 0)
		{
			EXPECT_EQ(ACS_WorldVars[0], 3) << where;
			continue;
		}
		EXPECT_EQ(first.State, SCRIPT_Delayed) << where;
		EXPECT_EQ(script->statedata, c.Waits) << where;
		// It resumes in the run that counts the last tic down.
		int runs = 1;
		while (ACS_WorldVars[0] == 0 && runs < 10)
		{
			RunOnce(script);
			runs++;
		}
		EXPECT_EQ(runs, 1 + c.Waits) << where;
	}
}

} // namespace
