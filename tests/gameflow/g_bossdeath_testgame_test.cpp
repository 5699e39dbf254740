// A boss death on the project's test game, in-process: a mod's boss class
// and a MAPINFO that gives the first room the boss's level flag. Killing
// the last boss through the damage pipeline ends the level while the game
// ticker runs; a second living boss holds the exit back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/p_interaction.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "player/d_player.h"
#include "program/g_ticker.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"
#include "support/level_end_screen.h"
#include "testgame_session_testing.h"

namespace
{

class BossDeathTestGameTest : public TestGameSessionTest
{
protected:
	std::vector<std::string> ExtraFiles() override
	{
		WadBuilder mod;
		mod.Lump("YSCRIPT", TextBytes("version \"2.4\"\n"
		                              "class BaronOfHell : Actor\n"
		                              "{\n"
		                              "\tdefault\n"
		                              "\t{\n"
		                              "\t\t+ISMONSTER\n"
		                              "\t\t+SHOOTABLE\n"
		                              "\t\t+SOLID\n"
		                              "\t\tHealth 40;\n"
		                              "\t\tRadius 20;\n"
		                              "\t\tHeight 56;\n"
		                              "\t}\n"
		                              "\tstates\n"
		                              "\t{\n"
		                              "\tSpawn:\n"
		                              "\t\tTNT1 A -1;\n"
		                              "\tDeath:\n"
		                              "\t\tTNT1 A 5 A_BossDeath;\n"
		                              "\t\tTNT1 A -1;\n"
		                              "\t\tStop;\n"
		                              "\t}\n"
		                              "}\n"));
		mod.Lump("MAPINFO", TextBytes("map MAP01 \"First Room\"\n{\n\tnext = \"MAP02\"\n\tbaronspecial\n}\n"));
		return {WriteArchive(Dir, "boss.wad", mod.Build())};
	}

	void SetUp() override
	{
		TestGameSessionTest::SetUp();
		UseLevelDamage();
	}
	void TearDown() override
	{
		TestGameSessionTest::TearDown();
	}

	AActor *Baron(double dx)
	{
		APlayerPawn *pawn = players[consoleplayer].mo;
		return AActor::StaticSpawn(PClass::FindActor("BaronOfHell"), pawn->pos + DVector3(dx, 0, 0), ALLOW_REPLACE);
	}

	TempDir Dir;
};

TEST_F(BossDeathTestGameTest, KillingTheLastBossEndsTheLevel)
{
	ASSERT_EQ(Error, "") << Printed;
	UCVarValue skill;
	skill.AsInt = 0;
	gameskill.ForceSet(skill, CVT_Int);
	C_DoCommand("map MAP01");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	ASSERT_EQ(level.MapName, "MAP01");
	ASSERT_TRUE(level.flags & LEVEL_BARONSPECIAL);
	ASSERT_NE(players[consoleplayer].mo, nullptr);
	players[consoleplayer].health = players[consoleplayer].mo->health;

	AActor *first = Baron(96);
	AActor *second = Baron(-96);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	P_DamageMobj(first, nullptr, nullptr, 100, NAME_None);
	EXPECT_LE(first->health, 0);
	for (int tic = 0; tic < 8; tic++)
		G_Ticker();
	// Another baron stands: the level goes on.
	EXPECT_EQ(gamestate, InLevel);
	EXPECT_EQ(gameaction, EGameAction::Nothing);

	P_DamageMobj(second, nullptr, nullptr, 100, NAME_None);
	for (int tic = 0; tic < 8 && gameaction != EGameAction::Completed; tic++)
		G_Ticker();
	EXPECT_EQ(gameaction, EGameAction::Completed);
	EXPECT_EQ(exitmapname, "MAP02");
	// The next tic carries the exit out: the level-end screen, and after it
	// the game goes on in the next map.
	G_Ticker();
	ASSERT_GT(RunLevelEndScreen(), 0);
	G_Ticker();
	EXPECT_EQ(level.MapName, "MAP02");
}

} // namespace
