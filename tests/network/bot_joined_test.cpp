// What a bot's joining tells others: a bot restored from a savegame puts its
// definition back in the game, and a bot that joins tells the status bar
// on the screen that the set of players changed.

#include <gtest/gtest.h>

#include <string>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"
#include "statusbar/sbar.h"
#include "support/env_scope.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"
#include "support/test_framebuffer.h"
#include "video/v_video.h"

namespace
{

class BotJoinedTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		setenv("HOME", Home.Path().c_str(), 1);
		Home.Write(".config/thyrrel/bots.cfg", "{ name Ash }\n{ name Wren }\n");
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].userinfo.Reset();
			playeringame[i] = false;
		}
		playeringame[0] = true;
		consoleplayer = 0;
		Net_Arbitrator = 0;
		players[0].settings_controller = true;
		gamestate = InLevel;
		Net_ResetLocalStream();
		FPrintCapture quiet;
		bglobal.ForgetBots();
		bglobal.Init();
	}

	void TearDown() override
	{
		{
			FPrintCapture quiet;
			bglobal.RemoveAllBots(true);
		}
		bglobal.ForgetBots();
		Net_ResetLocalStream();
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			playeringame[i] = false;
			players[i].userinfo = userinfo_t();
		}
		players[0].settings_controller = false;
		bglobal.BotCount = 0;
		multiplayer = netgame = false;
		gamestate = Startup;
	}

	static botdef_t *Def(const char *name)
	{
		for (botdef_t *def = bglobal.Definitions; def != nullptr; def = def->next)
		{
			if (def->name.CompareNoCase(name) == 0)
				return def;
		}
		return nullptr;
	}

	FEnvScope Env{"HOME"};
	TempDir Home;
};

TEST_F(BotJoinedTest, ARestoredBotsDefinitionIsInTheGameAgain)
{
	struct Case
	{
		const char *savedName;
		bool brain;          // the saved player was a bot
		bool destroyedBrain; // whose brain is gone already
		BotUse ash, wren;
		int counted;
	};
	const Case cases[] = {
	    {"ASH", true, false, BOTUSE_Yes, BOTUSE_No, 1},     // any case
	    {"wren", true, false, BOTUSE_No, BOTUSE_Yes, 1},
	    {"Rook", true, false, BOTUSE_No, BOTUSE_No, 1},     // no such definition: counted all the same
	    {nullptr, true, false, BOTUSE_No, BOTUSE_No, 1},
	    {"Ash", false, false, BOTUSE_No, BOTUSE_No, 0},     // a person of that name
	    {"Ash", true, true, BOTUSE_No, BOTUSE_No, 0},       // a brain destroyed before the copy
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.savedName != nullptr ? c.savedName : "(none)");
		bglobal.Init();
		bglobal.BotCount = 0;
		player_t saved;
		DBot *brain = nullptr;
		if (c.brain)
		{
			brain = new DBot();
			brain->player = &players[3];
			saved.Bot = brain;
			if (c.destroyedBrain)
				brain->Destroy();
		}
		CopyPlayer(&players[3], &saved, c.savedName);
		ASSERT_NE(Def("Ash"), nullptr);
		ASSERT_NE(Def("Wren"), nullptr);
		EXPECT_EQ(int(Def("Ash")->inuse), int(c.ash));
		EXPECT_EQ(int(Def("Wren")->inuse), int(c.wren));
		EXPECT_EQ(bglobal.BotCount, c.counted);
		EXPECT_EQ(players[3].Bot != nullptr, c.brain && !c.destroyedBrain);
		players[3].Bot = nullptr;
		if (brain != nullptr && !(brain->ObjFlags & ObjDestroyed))
			brain->Destroy();
	}
	bglobal.BotCount = 0;
}

// The world's call goes through the program's own entry to the bar that is
// on the screen, which asks for its background to be drawn again on every
// page.
TEST_F(BotJoinedTest, AJoiningBotMakesTheStatusBarDrawItselfAgain)
{
	TestFrameBuffer framebuffer(320, 200);
	framebuffer.PageCount = 2;
	DFrameBuffer *savedScreen = screen;
	screen = &framebuffer;
	auto *bar = new DBaseStatusBar(32, 320, 200);
	StatusBar = bar;

	SB_state = 0;
	{
		FPrintCapture quiet;
		C_DoCommand("addbot wren");
		RunLocalNetCommands();
	}
	EXPECT_EQ(players[1].Bot != nullptr && playeringame[1], true) << "Wren joined the first free slot";
	EXPECT_EQ(SB_state, 2);

	// A request that finds every slot taken changes nobody's game, and the
	// bar is not told.
	for (int i = 2; i < MAXPLAYERS; i++)
		playeringame[i] = true;
	SB_state = 0;
	{
		FPrintCapture out;
		C_DoCommand("addbot ash");
		RunLocalNetCommands();
		EXPECT_NE(out.Text().find("The maximum of 8 players/bots has been reached\n"), std::string::npos)
		    << out.Text();
	}
	EXPECT_EQ(SB_state, 0);
	for (int i = 2; i < MAXPLAYERS; i++)
		playeringame[i] = false;

	StatusBar = nullptr;
	bar->Destroy();
	screen = savedScreen;
}

} // namespace
