// The network console commands: packet timing per player and the list of
// setting controllers, whose changes travel as net commands 48 and 49.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "player/d_player.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"

namespace
{

// Three players share the game: Ann, Ben and Cal in slots 0 to 2. Slot 0 is both the net
// arbitrator and the only setting controller. The in-game flags are saved and put back, and any
// bots and receive times are cleared afterwards.
class NetCommandsFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Registers the classes first, because a test builds a DBot through RUNTIME_CLASS.
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			SavedInGame[i] = playeringame[i];
			playeringame[i] = i < 3;
			players[i].userinfo.Reset();
			// With player 0 alone on the list, "net_removecontroller 0" reaches the arbitrator
			// rule and the first listing shows only Ann.
			players[i].settings_controller = i == 0;
		}
		const char *names[] = {"Ann", "Ben", "Cal"};
		for (int i = 0; i < 3; i++)
			(*players[i].userinfo.CheckKey(NAME_Name))->SetGenericRep(FBaseCVar::FromString(names[i], CVT_String), CVT_String);
		consoleplayer = 0;
		// Together with consoleplayer 0, this makes the local player the arbitrator, whom the
		// controller commands require.
		Net_Arbitrator = 0;
		netgame = true;
		// At start-up commands wait for the game; these run at once.
		gamestate = FullConsole;
		// Each test then sees only the bytes its own commands queue.
		Net_ResetLocalStream();
	}
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].userinfo = userinfo_t();
			players[i].settings_controller = false;
			// Destroys a bot made by a test before the pointer is dropped.
			if (players[i].Bot != nullptr)
				players[i].Bot->Destroy();
			players[i].Bot = nullptr;
			playeringame[i] = SavedInGame[i];
			// Zeroed because "pings" prints the difference of these two tables.
			lastrecvtime[i] = currrecvtime[i] = 0;
		}
		consoleplayer = 0;
		Net_Arbitrator = 0;
		netgame = false;
		gamestate = Startup;
		Net_ResetLocalStream();
	}

	// Returns everything printed while the command ran.
	static std::string NetCommandsRun(const char *command)
	{
		FPrintCapture capture;
		C_DoCommand(command);
		return capture.Text();
	}
	static std::vector<uint8_t> NetCommandsStream()
	{
		const TArray<uint8_t> &stream = Net_LocalStream();
		return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
	}

	bool SavedInGame[MAXPLAYERS] = {};
};

TEST_F(NetCommandsFixture, PingsListsEveryPlayerInTheGame)
{
	// Pings are currrecvtime minus lastrecvtime: 128 - 100 = 28 for Ann, 13000 - 1000 = 12000 for
	// Cal, and 0 - 0 = 0 for Ben.
	lastrecvtime[0] = 100;
	currrecvtime[0] = 128;
	lastrecvtime[2] = 1000;
	currrecvtime[2] = 13000;
	// The sign's place stays blank before a positive number.
	EXPECT_EQ(NetCommandsRun("pings"), "  28 Ann\n   0 Ben\n 12000 Cal\n");
	// Alone: one line for player 1.
	netgame = false;
	// With no net game and slots 1 and 2 out of the game, only slot 0 is listed.
	playeringame[1] = playeringame[2] = false;
	EXPECT_EQ(NetCommandsRun("pings"), "  28 Ann\n");
}

TEST_F(NetCommandsFixture, ControllerRequestsAreRefusedInTheirOrder)
{
	// Ben becomes a bot, for the bot refusal.
	players[1].Bot = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
	// Cal is already a controller, for the "already on the list" refusal.
	players[2].settings_controller = true;
	struct Case
	{
		const char *command;
		const char *printed;
	};
	// Each refusal prints one line and queues nothing. Slot 5 is within range but not in the game.
	const Case cases[] = {
	    {"net_addcontroller", "Usage: net_addcontroller <player>\n"},
	    {"net_removecontroller", "Usage: net_removecontroller <player>\n"},
	    {"net_addcontroller 2", "Cal is already on the setting controller list.\n"},
	    {"net_removecontroller 1", "Ben is not on the setting controller list.\n"},
	    {"net_addcontroller 5", "Player (5) not found!\n"},
	    // Numbers past the slots are refused before any table is read.
	    {"net_addcontroller 8", "Player (8) not found!\n"},
	    {"net_removecontroller -1", "Player (-1) not found!\n"},
	    {"net_addcontroller 1", "Bots cannot be added to the controller list.\n"},
	    {"net_removecontroller 0", "The net arbitrator cannot have their status changed on this list.\n"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(NetCommandsRun(c.command), c.printed) << c.command;
	EXPECT_TRUE(NetCommandsStream().empty());

	// Only the arbitrator, and only in a net game.
	consoleplayer = 2;
	// Player 2 is not the arbitrator.
	EXPECT_EQ(NetCommandsRun("net_addcontroller 1"), "This command is only accessible to the net arbitrator.\n");
	netgame = false;
	// consoleplayer is still 2, yet the net-game message wins, so the net-game check comes before
	// the arbitrator check.
	for (const char *command : {"net_addcontroller 1", "net_removecontroller 1", "net_listcontrollers"})
		EXPECT_EQ(NetCommandsRun(command), "This command can only be used when playing a net game.\n") << command;
	EXPECT_TRUE(NetCommandsStream().empty());
}

TEST_F(NetCommandsFixture, AcceptedRequestsTravelAndApplyOnTheSameTic)
{
	// An accepted request prints nothing and queues two bytes: the command and the player number.
	EXPECT_EQ(NetCommandsRun("net_addcontroller 1"), "");
	EXPECT_EQ(NetCommandsStream(), (std::vector<uint8_t>{DEM_ADDCONTROLLER, 1}));
	EXPECT_FALSE(players[1].settings_controller) << "applied when the command runs";
	{
		FPrintCapture capture;
		// Runs the queued commands as if they had been received. This sets the flag and prints the
		// notice.
		RunLocalNetCommands();
		EXPECT_EQ(capture.Text(), "Ben has been added to the controller list.\n");
	}
	EXPECT_TRUE(players[1].settings_controller);
	// Controllers are listed in slot order.
	EXPECT_EQ(NetCommandsRun("net_listcontrollers"),
	    "The following players can change the game settings:\n- Ann\n- Ben\n");

	EXPECT_EQ(NetCommandsRun("net_removecontroller 1"), "");
	EXPECT_EQ(NetCommandsStream(), (std::vector<uint8_t>{DEM_DELCONTROLLER, 1}));
	{
		FPrintCapture capture;
		RunLocalNetCommands();
		EXPECT_EQ(capture.Text(), "Ben has been removed from the controller list.\n");
	}
	EXPECT_FALSE(players[1].settings_controller);
	EXPECT_EQ(NetCommandsRun("net_listcontrollers"), "The following players can change the game settings:\n- Ann\n");
}

} // namespace
