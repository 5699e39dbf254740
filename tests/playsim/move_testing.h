#pragma once
// The fixture of the movement tests: the position-check fixture with the
// portals, friction switch, line-special hook and camera it changes put
// back after every test.

#include "mapspecials/p_friction.h"
#include "mapspecials/portal.h"
#include "playsim/checkposition_testing.h"
#include "swrenderer/scene/r_utility.h"
#include "support/sector_action_recorder.h"
#include "support/net_command_runner.h"

class MoveTest : public CheckPositionTest
{
protected:
	void SetUp() override
	{
		CheckPositionTest::SetUp();
		SectorActionAnswers.clear();
		SetServerVar(var_friction, true);
	}
	void TearDown() override
	{
		SectorActionAnswers.clear();
		SetServerVar(var_friction, true);
		for (int i = 0; i < MAXPLAYERS; i++)
			players[i].camera = nullptr;
		linePortals.Clear();
		CheckPositionTest::TearDown();
		Displacements.Reset(1);
		level.sectorPortals.Clear();
	}

	// A monster-like solid actor of height 56 on the floor at the point,
	// with no friction factor of its own.
	AActor *Walker(double x, double y, double z = 0.)
	{
		AActor *actor = Solid(x, y, 20., z);
		actor->Friction = 1;
		return actor;
	}

	// The left edge x of the cell column.
	double Left(int column) const { return Grid->Desc.originx + column * double(Grid->Desc.cellsize); }
	double Bottom(int row) const { return Grid->Desc.originy + row * double(Grid->Desc.cellsize); }

	// Line number of the line between the two cells.
	int LineBetween(int c1, int r1, int c2, int r2) const
	{
		return LineNumber(Grid->Between(Grid->Cell(c1, r1), Grid->Cell(c2, r2)));
	}

	// A recording sector action watching the sector.
	AActor *ActionTarget(sector_t *sec) { return AddRecordingSectorAction(sec, Made); }
};
