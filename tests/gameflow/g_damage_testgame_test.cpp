// Damage on the project's test game, in-process: the engine archive's
// player class in the test game's first room, hurt and killed through the
// damage pipeline while the game ticker runs.

#include <gtest/gtest.h>

#include <string>

#include "combat/p_interaction.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "player/d_player.h"
#include "program/g_ticker.h"
#include "support/world_standins.h"
#include "testgame_session_testing.h"

namespace
{

class DamageTestGameTest : public TestGameSessionTest
{
protected:
	void SetUp() override
	{
		TestGameSessionTest::SetUp();
		UseLevelDamage();
	}
	void TearDown() override
	{
		TestGameSessionTest::TearDown();
	}
};

TEST_F(DamageTestGameTest, ThePlayerIsHurtThenKilledWhileTheGameRuns)
{
	ASSERT_EQ(Error, "") << Printed;
	// A skill the test game does not have: the new game settles on its last
	// skill before the level loads, whose damage factor scales what players
	// take.
	UCVarValue skill;
	skill.AsInt = 7;
	gameskill.ForceSet(skill, CVT_Int);
	C_DoCommand("map MAP01");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	EXPECT_EQ(*gameskill, 3);
	AActor *pawn = players[consoleplayer].mo;
	ASSERT_NE(pawn, nullptr);
	ASSERT_EQ(pawn->health, 100);
	players[consoleplayer].health = pawn->health;

	EXPECT_EQ(P_DamageMobj(pawn, nullptr, nullptr, 30, NAME_Slime), 30);
	EXPECT_EQ(pawn->health, 70);
	EXPECT_EQ(players[consoleplayer].health, 70);
	EXPECT_EQ(players[consoleplayer].damagecount, 30);
	EXPECT_EQ(players[consoleplayer].LastDamageType, NAME_Slime);
	G_Ticker();

	// God mode holds off everything but a telefrag.
	players[consoleplayer].cheats |= CHEAT_GODMODE;
	EXPECT_EQ(P_DamageMobj(pawn, nullptr, nullptr, 500, NAME_None), 0);
	EXPECT_EQ(pawn->health, 70);
	FState *alive = pawn->curstate;
	const int killedAt = level.maptime;
	const int fragsBefore = players[consoleplayer].fragcount;
	EXPECT_EQ(P_DamageMobj(pawn, nullptr, nullptr, TELEFRAG_DAMAGE, NAME_Telefrag), TELEFRAG_DAMAGE);
	players[consoleplayer].cheats &= ~CHEAT_GODMODE;
	EXPECT_EQ(players[consoleplayer].health, 0);
	EXPECT_LE(pawn->health, 0);
	EXPECT_NE(pawn->flags & MF_CORPSE, 0u);
	// The death of the player: its bookkeeping, and the body of a class
	// without a death state keeps its state.
	EXPECT_NE(pawn->flags6 & MF6_KILLED, 0u);
	EXPECT_EQ(pawn->flags & (MF_SOLID | MF_SHOOTABLE), 0u);
	EXPECT_EQ(players[consoleplayer].playerstate, EPlayerState::Dead);
	EXPECT_EQ(players[consoleplayer].respawn_time, killedAt + 35);
	EXPECT_EQ(players[consoleplayer].fragcount, fragsBefore - 1);
	EXPECT_EQ(pawn->curstate, alive);
	EXPECT_EQ(players[consoleplayer].mo, pawn);
	EXPECT_EQ(G_SkillProperty(SKILLP_DamageFactor), 1.);
	// The game goes on with the body dead; a dead body takes no more.
	for (int i = 0; i < 5; i++)
		G_Ticker();
	EXPECT_EQ(P_DamageMobj(pawn, nullptr, nullptr, 10, NAME_None), 0);
}

} // namespace
