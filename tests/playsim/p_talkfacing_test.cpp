// The conversation key: who P_TalkFacing looks for, and who may talk, with
// real aims on a small level.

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
		x = Grid->CenterX(0);
		y = Grid->CenterY(0);
		player = PlacePlayer(x, y);
		player->angle = DAngle(30.);
		// 50 units east of the player, in its cell, narrow enough that a
		// look a sixteenth of a right angle aside misses it.
		talker = Solid(x + 50., y, 3.);
		talker->health = 50;
		talker->Conversation = &page;
	}

	FCalvurDialogueNode page;
	AActor *player = nullptr;
	AActor *talker = nullptr;
	double x = 0, y = 0;
};

TEST_F(TalkFacingTest, NothingInFrontLooksAheadThenToEitherSide)
{
	EXPECT_FALSE(P_TalkFacing(player));
	EXPECT_EQ(CountCalls("P_StartConversation"), 0);

	// Straight ahead and the first side look miss; the other side finds it.
	for (double angle : {90. / 16, -90. / 16})
	{
		StandInLog.Calls.Clear();
		player->angle = DAngle(angle);
		EXPECT_TRUE(P_TalkFacing(player)) << angle;
		EXPECT_TRUE(Recorded(StandInCall("P_StartConversation", talker, player, true, true))) << angle;
	}
}

TEST_F(TalkFacingTest, OnlyTheLivingAtPeaceWithAConversationTalk)
{
	player->angle = DAngle(0.);
	EXPECT_TRUE(P_TalkFacing(player));
	EXPECT_TRUE(Recorded(StandInCall("P_StartConversation", talker, player, true, true)));

	// A willing talker on the first side look, nearer than the one ahead,
	// shows that the search ends at the first actor found.
	const DAngle side = DAngle(90. / 16);
	AActor *other = Solid(x + 40. * side.Cos(), y + 40. * side.Sin(), 3.);
	other->health = 50;
	other->Conversation = &page;
	talker->flags |= MF_SHOOTABLE; // found even without a conversation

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
	}
}

} // namespace
