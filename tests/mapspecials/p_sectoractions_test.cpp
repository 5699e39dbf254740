// The sector action chain: every action of the chain is asked in order,
// the chain answers whether any took the activation, and actions that
// stand still go once they have taken one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/playsim_testing.h"
#include "core/standinlog.h"
#include "support/sector_action_recorder.h"
#include "support/sound_harness.h"

namespace
{

// Kinds of activation: entering, leaving, hitting the floor, using.
constexpr int ActionsEnter = 1, ActionsExit = 2, ActionsHitFloor = 4, ActionsUse = 16;

class SectorActionsTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		SectorActionAnswers.clear();
		HeardLog().Clear();
		Load();
		Watched = Grid->Cell(0, 0);
		Trigger = Place(Grid->CenterX(0), Grid->CenterY(0));
	}
	void TearDown() override
	{
		Watched->SecActTarget = nullptr;
		SectorActionAnswers.clear();
		HeardLog().Clear();
		GridLevelTest::TearDown();
	}

	// The calls of the last trigger, in order.
	std::vector<std::string> Asked() const
	{
		std::vector<std::string> calls;
		for (const FString &call : HeardLog())
			calls.push_back(call.GetChars());
		return calls;
	}
	std::string Call(int kind) const
	{
		return StandInCall("SectorAction.TriggerAction", Watched->sectornum, Trigger, kind).GetChars();
	}

	sector_t *Watched = nullptr;
	AActor *Trigger = nullptr;
};

} // namespace

TEST_F(SectorActionsTest, EveryActionIsAskedAndAnyTakerMakesTheResult)
{
	struct Case
	{
		const char *what;
		std::vector<bool> answers;
		bool result;
	};
	const Case cases[] = {
	    {"none takes it", {false, false, false}, false},
	    {"the middle one takes it", {false, true, false}, true},
	    {"the first and the last take it", {true, false, true}, true},
	    {"a lone taker", {true}, true},
	};
	for (const Case &c : cases)
	{
		Watched->SecActTarget = nullptr;
		SectorActionAnswers.clear();
		for (size_t i = 0; i < c.answers.size(); i++)
		{
			AddRecordingSectorAction(Watched, Made, int(i));
			SectorActionAnswers[int(i)] = c.answers[i];
		}
		HeardLog().Clear();
		EXPECT_EQ(Watched->TriggerSectorActions(Trigger, ActionsEnter), c.result) << c.what;
		// A taker does not stop the walk: every action hears of it.
		EXPECT_EQ(Asked(), std::vector<std::string>(c.answers.size(), Call(ActionsEnter))) << c.what;
	}
}

TEST_F(SectorActionsTest, AStandingStillTakerGoesAndTheRestStillRun)
{
	AActor *first = AddRecordingSectorAction(Watched, Made, 0);
	AActor *still = AddRecordingSectorAction(Watched, Made, 1);
	AActor *last = AddRecordingSectorAction(Watched, Made, 0);
	still->flags4 |= MF4_STANDSTILL;
	// A standing-still action that declines stays.
	EXPECT_FALSE(Watched->TriggerSectorActions(Trigger, ActionsUse));
	EXPECT_FALSE(still->ObjFlags & ObjDestroyed);

	SectorActionAnswers[1] = true;
	HeardLog().Clear();
	EXPECT_TRUE(Watched->TriggerSectorActions(Trigger, ActionsUse));
	EXPECT_EQ(Asked(), std::vector<std::string>(3, Call(ActionsUse)));
	EXPECT_TRUE(still->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(first->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(last->ObjFlags & ObjDestroyed);

	// The link to the destroyed action is let go, and the chain ends
	// after the action that held it.
	HeardLog().Clear();
	EXPECT_FALSE(Watched->TriggerSectorActions(Trigger, ActionsUse));
	EXPECT_EQ(Asked(), std::vector<std::string>{Call(ActionsUse)});
	EXPECT_EQ(first->tracer.ForceGet(), nullptr);
}

TEST_F(SectorActionsTest, ADestroyedHeadIsLetGo)
{
	AActor *head = AddRecordingSectorAction(Watched, Made, 0);
	AddRecordingSectorAction(Watched, Made, 0);
	SectorActionAnswers[0] = true;
	head->Destroy();
	EXPECT_FALSE(Watched->TriggerSectorActions(Trigger, ActionsExit));
	EXPECT_TRUE(Asked().empty());
	EXPECT_EQ(Watched->SecActTarget.ForceGet(), nullptr);
	// Without a chain nothing is asked.
	EXPECT_FALSE(Watched->TriggerSectorActions(Trigger, ActionsExit));
}

// A thing of another class in the chain has no "TriggerAction" of its own
// (its table's slot of that number may hold anything): it is passed over.
TEST_F(SectorActionsTest, AThingThatIsNoSectorActionIsPassedOver)
{
	AddRecordingSectorAction(Watched, Made, 0);
	AActor *stranger = Place(Grid->CenterX(1), Grid->CenterY(1));
	static_cast<AActor *>(Watched->SecActTarget)->tracer = stranger;
	AActor *after = AddRecordingSectorAction(Watched, Made, 1);
	EXPECT_EQ(stranger->tracer.ForceGet(), after);
	SectorActionAnswers[1] = true;
	EXPECT_TRUE(Watched->TriggerSectorActions(Trigger, ActionsHitFloor));
	EXPECT_EQ(Asked(), std::vector<std::string>(2, Call(ActionsHitFloor)));
}
