// Sector actions across a restart of the class system, as "restart" makes
// one: the actions of the new start are asked through the action class and
// the slot of that start, not through those of the classes that went.

#include <gtest/gtest.h>

#include <vector>

#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "core/standinlog.h"
#include "support/sector_action_recorder.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"

namespace
{

class SectorActionsRestartTest : public testing::Test
{
protected:
	void TearDown() override
	{
		DropActions();
		SectorActionAnswers.clear();
		HeardLog().Clear();
	}

	void DropActions()
	{
		Watched.SecActTarget = nullptr;
		for (AActor *action : Made)
			action->Destroy();
		Made.clear();
	}

	// The class system is this case's own, taken down again at its end.
	FActorClassesScope Classes;
	sector_t Watched;
	std::vector<AActor *> Made;
};

} // namespace

TEST_F(SectorActionsRestartTest, TheActionsOfEachStartAreAsked)
{
	Watched.sectornum = 5;
	// Whatever an earlier case of this program looked up.
	ForgetVirtualSlots();
	for (const char *start : {"the first start", "the start after the restart"})
	{
		SCOPED_TRACE(start);
		// The class of this start, without having the engine's lookups
		// forgotten by the test: only the class system's teardown does that.
		RecordingSectorActionClass(false);
		AddRecordingSectorAction(&Watched, Made, 1);
		SectorActionAnswers[1] = true;
		HeardLog().Clear();
		EXPECT_TRUE(Watched.TriggerSectorActions(nullptr, 4));
		ASSERT_EQ(HeardLog().Size(), 1u);
		EXPECT_EQ(HeardLog()[0], StandInCall("SectorAction.TriggerAction", 5, nullptr, 4));

		// What the restart does: the world goes, then the classes, and the
		// native classes are registered again.
		DropActions();
		ShutDownActorClasses();
		EnsureActorClasses();
		GiveNativeActorClassesDefaults();
	}
}
