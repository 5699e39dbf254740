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
		player = PlacePlayer(Grid->CenterX(0), Grid->CenterY(0));
		player->angle = DAngle(30.);
	}

	// A talker of that radius at the distance along the angle from the
	// player, alive and with something to say.
	AActor *TalkerAt(double angle, double dist, double radius = 20.)
	{
		const DAngle a(angle);
		AActor *talker = Solid(player->pos.X + dist * a.Cos(), player->pos.Y + dist * a.Sin(), radius);
		talker->health = 50;
		talker->Conversation = &page;
		return talker;
	}

	FCalvurDialogueNode page;
	AActor *player = nullptr;
};

TEST_F(TalkFacingTest, NothingInFrontTalks)
{
	// Behind the player and out of reach ahead: no one.
	TalkerAt(30. + 180., 64.);
	TalkerAt(30., 200.);
	EXPECT_FALSE(P_TalkFacing(player));
	EXPECT_EQ(CountCalls("P_StartConversation"), 0);
}

TEST_F(TalkFacingTest, OnlyTheLivingAtPeaceWithAConversationTalk)
{
	AActor *talker = TalkerAt(30., 64.);
	// One that would talk, to the side where a second look would find it.
	AActor *bystander = TalkerAt(30. + 90. / 16, 100., 4.);
	EXPECT_TRUE(P_TalkFacing(player));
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
		// No second look past the one found.
		EXPECT_FALSE(P_TalkFacing(player)) << c.what;
		EXPECT_EQ(CountCalls("P_StartConversation"), 0) << c.what;
		EXPECT_FALSE(Recorded(StandInCall("P_StartConversation", bystander, player, true, true))) << c.what;
	}
}

} // namespace
