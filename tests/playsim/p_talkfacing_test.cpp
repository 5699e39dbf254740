// The conversation key: who P_TalkFacing looks for, and who may talk, with
// real aims on a small level.

#include <gtest/gtest.h>

#include "gameflow/g_players.h"
#include "player/d_player.h"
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
		// A player that is not the console player, so that no menu opens:
		// a started conversation shows in its record.
		player->player = &players[1];
		ForgetTalk();
	}

	void TearDown() override
	{
		ForgetTalk();
		player->player = nullptr;
		CheckPositionTest::TearDown();
	}

	void ForgetTalk()
	{
		players[1].ConversationNPC = nullptr;
		players[1].ConversationPC = nullptr;
		players[1].ConversationFaceTalker = false;
	}

	// The talker the player started a conversation with, or null.
	AActor *TalkingTo() const
	{
		return players[1].ConversationPC == player && players[1].ConversationFaceTalker ? players[1].ConversationNPC.Get()
		                                                                                 : nullptr;
	}

	FCalvurDialogueNode page;
	AActor *player = nullptr;
	AActor *talker = nullptr;
	double x = 0, y = 0;
};

TEST_F(TalkFacingTest, NothingInFrontLooksAheadThenToEitherSide)
{
	EXPECT_FALSE(P_TalkFacing(player));
	EXPECT_EQ(TalkingTo(), nullptr);

	// Straight ahead and the first side look miss; the other side finds it.
	for (double angle : {90. / 16, -90. / 16})
	{
		ForgetTalk();
		player->angle = DAngle(angle);
		EXPECT_TRUE(P_TalkFacing(player)) << angle;
		EXPECT_EQ(TalkingTo(), talker) << angle;
	}
}

TEST_F(TalkFacingTest, OnlyTheLivingAtPeaceWithAConversationTalk)
{
	player->angle = DAngle(0.);
	EXPECT_TRUE(P_TalkFacing(player));
	EXPECT_EQ(TalkingTo(), talker);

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
		ForgetTalk();
		talker->health = c.health;
		talker->flags4 = c.flags4;
		talker->Conversation = c.conversation ? &page : nullptr;
		EXPECT_FALSE(P_TalkFacing(player)) << c.what;
		EXPECT_EQ(TalkingTo(), nullptr) << c.what;
	}
}

} // namespace
