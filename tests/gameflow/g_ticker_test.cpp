// The game ticker: deferred actions, then the ticker of the game state.

#include <gtest/gtest.h>

#include "gameflow/g_game.h"
#include "gameflow/g_state.h"
#include "gameflow/gi.h"
#include "platform/d_title.h"

namespace
{

class GameTickerTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		gamestate = Startup;
		gameaction = EGameAction::Nothing;
		advancedemo = false;
	}
};

TEST_F(GameTickerTest, TheDemoScreenCountsThePageDown)
{
	gamestate = DemoScreen;
	gameaction = EGameAction::Nothing;
	advancedemo = false;
	PageTics = 1;
	G_Ticker();
	EXPECT_EQ(PageTics, 0);
	EXPECT_FALSE(advancedemo);
	G_Ticker();
	EXPECT_TRUE(advancedemo);
}

TEST_F(GameTickerTest, AStartWithNothingAskedForEndsAtTheFullConsole)
{
	gamestate = Startup;
	gameaction = EGameAction::Nothing;
	G_Ticker();
	EXPECT_EQ(gamestate, FullConsole);
	EXPECT_EQ(gameaction, EGameAction::FullConsole);
	G_Ticker();
	EXPECT_EQ(gamestate, FullConsole);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
}

TEST_F(GameTickerTest, ANewGameWaitsForTheNextTic)
{
	gamestate = FullConsole;
	gameaction = EGameAction::NewGameNextTic;
	G_Ticker();
	EXPECT_EQ(gameaction, EGameAction::NewGame);
}

TEST_F(GameTickerTest, TheTitleSequenceShowsTheDemoScreen)
{
	gamestate = FullConsole;
	float savedtime = gameinfo.titleTime;
	gameinfo.titleTime = 8;
	D_StartTitle();
	EXPECT_TRUE(advancedemo);
	D_DoAdvanceDemo();
	EXPECT_FALSE(advancedemo);
	EXPECT_EQ(gamestate, DemoScreen);
	EXPECT_EQ(PageTics, 8 * 35);
	gameinfo.titleTime = savedtime;
}

} // namespace
