#pragma once
// The fixture of the world-linking tests: a grid level loaded for each test
// and actors placed in it, destroyed again before the level goes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "maploader/r_defs.h"
#include "objects/dobjgc.h"
#include "objects/objects_testing.h"
#include "playsim/actor.h"
#include "playsim/p_secnodes.h"
#include "support/grid_level.h"
#include "support/sound_harness.h"

class GridLevelTest : public ObjectTest
{
protected:
	// Every sound the game starts is heard, and noted in StandInLog.
	FSoundHarness HeardSounds{FSoundHarness::HearGame};
	void SetUp() override { ObjectTest::SetUp(); }
	void TearDown() override
	{
		for (AActor *actor : Made)
		{
			if (!(actor->ObjFlags & ObjDestroyed))
				actor->Destroy();
		}
		Made.clear();
		Grid.reset();
		ObjectTest::TearDown();
	}

	void Load(const GridLevelDesc &desc = GridLevelDesc()) { Grid = std::make_unique<GridLevel>(desc); }

	// An actor of that radius linked at the point.
	AActor *Place(double x, double y, double radius = 20., double z = 0.)
	{
		auto *actor = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
		actor->radius = radius;
		actor->Height = 56.;
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(x, y, z, false);
		Made.push_back(actor);
		return actor;
	}

	// The owners of the actor's touching list, in list order.
	static std::vector<sector_t *> Touching(const AActor *actor)
	{
		std::vector<sector_t *> owners;
		for (msecnode_t *node = actor->touchingSectors; node != nullptr; node = node->thingnext)
			owners.push_back(node->owner);
		return owners;
	}

	std::unique_ptr<GridLevel> Grid;
	std::vector<AActor *> Made;
};
