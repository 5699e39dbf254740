// Sector actions when the scripts define no sector action class: nothing
// in a chain is asked, and the failed lookup is not made again.

#include <gtest/gtest.h>

#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "playsim/playsim_testing.h"
#include "core/standinlog.h"
#include "support/sector_action_recorder.h"
#include "support/sound_harness.h"

namespace
{

class SectorActionsNoClassTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		// The scripts of this case define no sector action class: the one
		// an earlier case made under that name goes with a restart.
		if (PClass::FindClass("SectorAction") != nullptr)
		{
			FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
			RestartClassesAndTypes();
		}
		GridLevelTest::SetUp();
		SectorActionAnswers.clear();
		HeardLog().Clear();
		Load();
	}
	void TearDown() override
	{
		Grid->Cell(0, 0)->SecActTarget = nullptr;
		SectorActionAnswers.clear();
		HeardLog().Clear();
		GridLevelTest::TearDown();
	}
};

} // namespace

TEST_F(SectorActionsNoClassTest, WithoutTheClassNoActionIsAskedUntilTheScriptsStartAgain)
{
	ASSERT_EQ(PClass::FindClass("SectorAction"), nullptr);
	sector_t *watched = Grid->Cell(0, 0);
	AActor *trigger = Place(Grid->CenterX(0), Grid->CenterY(0));
	ForgetVirtualSlots();
	watched->SecActTarget = Place(Grid->CenterX(1), Grid->CenterY(1));
	EXPECT_FALSE(watched->TriggerSectorActions(trigger, 1));

	// The class that comes later is not looked for again...
	watched->SecActTarget = nullptr;
	PClassActor *cls = RecordingSectorActionClass(false);
	ASSERT_EQ(PClass::FindClass("SectorAction"), cls);
	AddRecordingSectorAction(watched, Made, 0);
	SectorActionAnswers[0] = true;
	EXPECT_FALSE(watched->TriggerSectorActions(trigger, 1));
	EXPECT_EQ(HeardLog().Size(), 0u);

	// ...until the script classes start again.
	ForgetVirtualSlots();
	EXPECT_TRUE(watched->TriggerSectorActions(trigger, 1));
	EXPECT_EQ(HeardLog().Size(), 1u);
}
