#pragma once
// The fixture of the sector mover and light tests: a grid level loaded per
// test, with the compatibility words and the tags put back afterwards.

#include "gameflow/d_dmflags.h"
#include "mapspecials/p_tags.h"
#include "playsim/p_map.h"
#include "playsim/playsim_testing.h"

class SectorLevelTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		savedCompat = i_compatflags;
		savedCompat2 = i_compatflags2;
	}
	void TearDown() override
	{
		i_compatflags = savedCompat;
		i_compatflags2 = savedCompat2;
		tagManager.Reset();
		GridLevelTest::TearDown();
	}

	// A solid actor standing on the floor at the point, 56 tall.
	AActor *Solid(double x, double y)
	{
		AActor *actor = Place(x, y, 20.);
		actor->flags |= MF_SOLID;
		actor->MaxStepHeight = 24;
		actor->MaxDropOffHeight = 24;
		P_FindFloorCeiling(actor);
		return actor;
	}
	// A solid actor that no plane moves: it blocks every plane that reaches
	// it.
	AActor *Blocker(double x, double y)
	{
		AActor *actor = Solid(x, y);
		actor->flags4 |= MF4_ACTLIKEBRIDGE;
		return actor;
	}

	int savedCompat = 0, savedCompat2 = 0;
};
