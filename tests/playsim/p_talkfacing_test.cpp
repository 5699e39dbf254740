// The conversation key: who P_TalkFacing looks for, and who may talk.

#include <gtest/gtest.h>

#include "player/p_conversation.h"
#include "playsim/checkposition_testing.h"
#include "playsim/p_uselines.h"

namespace
{

class TalkFacingTest : public CheckPositionTest
{
protected:
	void SetUp() override
	{
		CheckPositionTest::SetUp();
		Load();
		AimStandIn = FAimStandIn();
		player = PlacePlayer(Grid->CenterX(0), Grid->CenterY(0));
		player->angle = DAngle(30.);
		talker = Solid(Grid->CenterX(1), Grid->CenterY(0));
		talker->health = 50;
		talker->Conversation = &page;
	}
	void TearDown() override
	{
		AimStandIn = FAimStandIn();
		CheckPositionTest::TearDown();
	}

	FString Aimed(double angle) const
	{
		return StandInCall("P_AimLineAttack", player, DAngle(angle), 128., DAngle(35.), 41, nullptr);
	}

	FCalvurDialogueNode page;
	AActor *player = nullptr;
	AActor *talker = nullptr;
};

TEST_F(TalkFacingTest, NothingInFrontLooksAheadThenToEitherSide)
{
	EXPECT_FALSE(P_TalkFacing(player));
	ASSERT_EQ(StandInLog.Calls.Size(), 3u);
	EXPECT_EQ(StandInLog.Calls[0], Aimed(30));
	EXPECT_EQ(StandInLog.Calls[1], Aimed(30 + 5.625));
	EXPECT_EQ(StandInLog.Calls[2], Aimed(30 - 5.625));
}

TEST_F(TalkFacingTest, OnlyTheLivingAtPeaceWithAConversationTalk)
{
	AimStandIn.Target = talker;
	EXPECT_TRUE(P_TalkFacing(player));
	EXPECT_EQ(CountCalls("P_AimLineAttack"), 1) << "the first actor found wins";
	EXPECT_TRUE(Recorded(StandInCall("P_StartConversation", talker, player, true, true)));

	struct Case
	{
		const char *what;
		int health;
		uint32_t flags4;
		bool conversation;
	};
	const Case cases[] = {
	    {"dead", 0, 0, true},
	    {"in combat", 50, MF4_INCOMBAT, true},
	    {"without a conversation", 50, 0, false},
	};
	for (const Case &c : cases)
	{
		StandInLog.Calls.Clear();
		talker->health = c.health;
		talker->flags4 = c.flags4;
		talker->Conversation = c.conversation ? &page : nullptr;
		EXPECT_FALSE(P_TalkFacing(player)) << c.what;
		EXPECT_EQ(CountCalls("P_StartConversation"), 0) << c.what;
		EXPECT_EQ(CountCalls("P_AimLineAttack"), 1) << "no second look past the one found: " << c.what;
	}
}

} // namespace
