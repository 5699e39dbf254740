// Running tics: how many run for the real time and the commands at hand, the
// order of the steps around them, waiting for missing commands, the stall
// check and the set-up of a game alone.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <signal.h>
#include <unistd.h>
#include <vector>

#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/net_transport.h"
#include "objects/dargs.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "program/d_main.h"
#include "support/command_line.h"
#include "support/net_peer.h"
#include "support/program_runner.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

int NetLoopClock;
// When not 0, the clock moves one tic every this many readings.
int NetLoopAdvanceEvery;
int NetLoopReadings;

int NetLoopGetTime(bool)
{
	if (NetLoopAdvanceEvery != 0 && ++NetLoopReadings % NetLoopAdvanceEvery == 0)
		NetLoopClock++;
	return NetLoopClock;
}

int NetLoopWaitForTic(int prevtic)
{
	if (NetLoopClock <= prevtic)
		NetLoopClock = prevtic + 1;
	return NetLoopClock;
}

class NetLoopTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedGetTime = I_GetTime;
		SavedWaitForTic = I_WaitForTic;
		I_GetTime = NetLoopGetTime;
		I_WaitForTic = NetLoopWaitForTic;
		NetLoopClock = 1000;
		NetLoopAdvanceEvery = 0;
		SavedGamestate = gamestate;
		gamestate = FullConsole;
		SavedInterpolate = r_NoInterpolate;
		r_NoInterpolate = false;
		memcpy(SavedInGame, playeringame, sizeof(SavedInGame));
		ticdup = 1;
		consoleplayer = 0;
		Net_Arbitrator = 0;
		NetMode = 0;
		yelkcom.nodecount = 1;
		Net_ClearBuffers();
	}

	void TearDown() override
	{
		CallTrace.Stop();
		if (debugfile != nullptr)
		{
			fclose(debugfile);
			debugfile = nullptr;
		}
		CloseNetwork();
		netgame = false;
		multiplayer = false;
		yelkcom.nodecount = 1;
		memcpy(playeringame, SavedInGame, sizeof(SavedInGame));
		for (player_t &player : players)
			player.waiting = false;
		hadlate = false;
		Net_ClearBuffers();
		gamestate = SavedGamestate;
		r_NoInterpolate = SavedInterpolate;
		I_GetTime = SavedGetTime;
		I_WaitForTic = SavedWaitForTic;
	}

	// Two nodes: this machine, player 0, and a peer as player 1 whose
	// commands have arrived up to network tic available.
	void NetLoopTwoNodes(int available)
	{
		Net_OpenSocketForTest();
		Net_SetNodeAddress(1, Peer.Address(), 1);
		netgame = true;
		multiplayer = true;
		yelkcom.nodecount = 2;
		for (int i = 0; i < 2; i++)
		{
			nodeingame[i] = true;
			playeringame[i] = true;
			playerfornode[i] = i;
			nodeforplayer[i] = i;
		}
		nettics[1] = available;
	}

	// Builds the first `tics` local commands as if they had been built
	// earlier, so that this machine is never the one behind.
	void NetLoopBuiltAhead(int tics)
	{
		for (int t = 0; t <= tics; t++)
		{
			maketic = t;
			Net_ResetLocalStream();
			Net_NewMakeTic();
		}
		maketic = tics;
	}

	std::vector<std::string> NetLoopTrace(std::initializer_list<const char *> names)
	{
		std::vector<std::string> kept;
		for (const FString &call : CallTrace.Calls)
		{
			for (const char *name : names)
			{
				if (call.Compare(name) == 0)
					kept.push_back(call.GetChars());
			}
		}
		return kept;
	}

	FNetPeer Peer;
	int (*SavedGetTime)(bool) = nullptr;
	int (*SavedWaitForTic)(int) = nullptr;
	int SavedGamestate = 0;
	bool SavedInterpolate = false;
	bool SavedInGame[MAXPLAYERS] = {};
};

TEST_F(NetLoopTest, TicsRunForRealTimeAndAvailableCommands)
{
	struct Case
	{
		int real, available, expected;
	};
	const Case cases[] = {{3, 10, 4}, {5, 5, 5}, {5, 2, 2}, {1, 2, 1}};
	for (const Case &c : cases)
	{
		Net_ClearBuffers();
		NetLoopTwoNodes(c.available);
		NetLoopBuiltAhead(20);
		NetLoopClock += c.real;
		TryRunTics();
		EXPECT_EQ(gametic, c.expected) << c.real << " " << c.available;
		Peer.ReceiveAll(5);
		CloseNetwork();
	}
}

// A frame drawn before the tic clock runs keeps the network alive as any
// other: in a game alone it neither fails nor builds a command, and once the
// clock runs the tics that pass are built.
TEST_F(NetLoopTest, AnUpdateBeforeTheClockRunsBuildsNothing)
{
	gametime = NetLoopClock;
	maketic = 0;
	I_GetTime = nullptr;
	NetUpdate();
	NetUpdate();
	EXPECT_EQ(maketic, 0);
	EXPECT_EQ(gametime, NetLoopClock);

	I_GetTime = NetLoopGetTime;
	NetLoopClock += 2;
	NetUpdate();
	EXPECT_EQ(maketic, 2);
	EXPECT_EQ(gametime, NetLoopClock);
}

TEST_F(NetLoopTest, StepsAroundTheTicsRunInOrder)
{
	NetLoopTwoNodes(2);
	NetLoopBuiltAhead(20);
	NetLoopClock += 1;
	CallTrace.Start();
	TryRunTics();
	EXPECT_EQ(gametic, 1);
	EXPECT_EQ(NetLoopTrace({"NetUpdate", "P_UnPredictPlayer", "P_PredictPlayer"}),
	          (std::vector<std::string>{"NetUpdate", "P_UnPredictPlayer", "NetUpdate", "P_PredictPlayer"}));
}

TEST_F(NetLoopTest, NothingAvailableRunsNoTic)
{
	NetLoopTwoNodes(0);
	// No real time: only the stall check may run.
	CallTrace.Start();
	TryRunTics();
	EXPECT_EQ(gametic, 0);
	EXPECT_TRUE(NetLoopTrace({"P_UnPredictPlayer", "P_PredictPlayer"}).empty());

	// A real tic passed: the view is predicted again, still no game tic.
	CallTrace.Start();
	NetLoopClock += 1;
	TryRunTics();
	EXPECT_EQ(gametic, 0);
	EXPECT_EQ(NetLoopTrace({"P_UnPredictPlayer", "P_PredictPlayer"}),
	          (std::vector<std::string>{"P_UnPredictPlayer", "P_PredictPlayer"}));
}

TEST_F(NetLoopTest, MissingCommandsEndTheWaitAfterATic)
{
	// Waiting mode: the tic clock is waited for, then the commands; once the
	// clock passed the entry time the console and menus tick and the view
	// is predicted again, without a game tic.
	r_NoInterpolate = true;
	NetLoopTwoNodes(0);
	NetLoopBuiltAhead(3);
	NetLoopAdvanceEvery = 5;
	CallTrace.Start();
	TryRunTics();
	EXPECT_EQ(gametic, 0);
	EXPECT_EQ(NetLoopTrace({"P_UnPredictPlayer", "P_PredictPlayer"}),
	          (std::vector<std::string>{"P_UnPredictPlayer", "P_PredictPlayer"}));
}

TEST_F(NetLoopTest, DebugLogLines)
{
	debugfile = tmpfile();
	ASSERT_NE(debugfile, nullptr);
	NetLoopTwoNodes(2);
	NetLoopBuiltAhead(20);
	NetLoopClock += 1;
	TryRunTics();
	fflush(debugfile);
	rewind(debugfile);
	std::string log;
	char line[512];
	while (fgets(line, sizeof(line), debugfile) != nullptr)
		log += line;
	EXPECT_NE(log.find("=======real: 1  avail: 2  game: 1\n"), std::string::npos) << log;
	EXPECT_NE(log.find("run tic 0\n"), std::string::npos) << log;
}

TEST_F(NetLoopTest, StallMarksTheLateNodes)
{
	debugfile = tmpfile();
	ASSERT_NE(debugfile, nullptr);
	NetLoopTwoNodes(0);
	NetLoopBuiltAhead(3);
	// Well over three seconds since the last advance.
	NetLoopClock += 200;
	Net_CheckLastReceived(0);
	EXPECT_TRUE(players[1].waiting);
	EXPECT_TRUE(remoteresend[1]);
	EXPECT_TRUE(hadlate);
	EXPECT_FALSE(players[0].waiting);

	// Once the node caught up, the next stall check clears its mark.
	nettics[1] = 10;
	NetLoopClock += 200;
	Net_CheckLastReceived(0);
	EXPECT_FALSE(players[1].waiting);

	fflush(debugfile);
	rewind(debugfile);
	std::string log;
	char line[256];
	while (fgets(line, sizeof(line), debugfile) != nullptr)
		log += line;
	EXPECT_NE(log.find("1 is slow (0 to 0)\n"), std::string::npos) << log;
}

TEST_F(NetLoopTest, StallCheckWaitsForThreeSeconds)
{
	NetLoopTwoNodes(0);
	NetLoopClock += 200;
	Net_CheckLastReceived(0);
	ASSERT_TRUE(players[1].waiting);
	players[1].waiting = false;
	remoteresend[1] = false;
	// 104 tics later it is not due yet.
	NetLoopClock += 104;
	Net_CheckLastReceived(0);
	EXPECT_FALSE(players[1].waiting);
	NetLoopClock += 1;
	Net_CheckLastReceived(0);
	EXPECT_TRUE(players[1].waiting);
}

TEST_F(NetLoopTest, TicBookkeepingErrors)
{
	NetLoopTwoNodes(2);
	NetLoopBuiltAhead(8);
	gametic = 5;
	try
	{
		TryRunTics();
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "TryRunTics: lowtic < gametic");
	}
}

TEST_F(NetLoopTest, AGameAloneIsSetUpAndRuns)
{
	DArgs *saved = Args;
	Args = NewArgs({"prog"});
	ticdup = 3;
	consoleplayer = 2;
	D_CheckNetGame();
	Args = saved;
	EXPECT_EQ(consoleplayer, 0);
	EXPECT_EQ(ticdup, 1);
	EXPECT_TRUE(nodeingame[0]);
	EXPECT_FALSE(nodeingame[1]);
	EXPECT_TRUE(playeringame[0]);
	EXPECT_TRUE(players[0].settings_controller);
	EXPECT_FALSE(netgame);

	Net_ClearBuffers();
	for (int pass = 0; pass < 5; pass++)
	{
		NetLoopClock += 2;
		TryRunTics();
	}
	EXPECT_EQ(gametic, 10);
	EXPECT_EQ(maketic, 10);
	EXPECT_EQ(nettics[0], 10);
	// The set-up gave every slot its copies; the slots start without.
	EXPECT_NE(players[0].userinfo.CheckKey(NAME_Name), nullptr);
	for (player_t &player : players)
		player.userinfo = userinfo_t();
}

// The real program on the test game: the tic loop of a game alone loads
// MAP01 and plays on, running the command line's deferred commands seventy
// tics into the level.
TEST(NetLoopProgram, TheProgramRunsTicsAlone)
{
	ProgramSandbox sandbox;
	std::unique_ptr<RunningProgram> program = sandbox.Start({"-warp", "1", "+wait", "70", "+echo", "seventy tics ran"},
	    {
	        {"SDL_VIDEODRIVER", "dummy"},
	        {"ASAN_OPTIONS", "detect_leaks=0"},
	    });
	const std::string title = "\nmap01 - First Room\n";
	// A minute at most for start-up, the map and seventy tics of play.
	for (int i = 0; i < 600 && program->Running() && program->OutputSoFar().find("seventy tics ran") == std::string::npos;
	     i++)
		usleep(100000);
	// A little more play after the command.
	sleep(1);
	EXPECT_TRUE(program->Running()) << program->OutputSoFar();
	ProgramResult result = program->Stop(SIGTERM);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	const size_t ran = result.out.find("seventy tics ran");
	EXPECT_NE(ran, std::string::npos) << result.out;
	EXPECT_NE(result.out.find(title), std::string::npos) << result.out;
	EXPECT_LT(result.out.find(title), ran) << result.out;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
}

} // namespace
