// Game packets and the command exchange: the wire layout byte by byte, what
// a received packet stores, the refusal of hostile packets, the building of
// local commands over a scripted clock, the sending rules and the nodes that
// leave. Other machines are scripted peers on 127.0.0.1.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "network/net_names.h"
#include "network/net_transport.h"
#include "platform/i_timer.h"
#include "program/d_main.h"
#include "support/net_peer.h"
#include "support/print_capture.h"

namespace
{

// The commands the scripted tic builder hands out, oldest first; an empty
// script builds empty commands.
std::deque<usercmd_t> PacketsScriptedCmds;
int PacketsClock;

int PacketsGetTime(bool)
{
	return PacketsClock;
}

int PacketsWaitForTic(int prevtic)
{
	if (PacketsClock <= prevtic)
		PacketsClock = prevtic + 1;
	return PacketsClock;
}

} // namespace

// This program's tic builder replaces the engine's, so that the tests choose
// the input of every tic. As the game's own builder does, each command
// carries the consistency value its tic slot held from 36 network tics
// earlier.
void G_BuildTiccmd(ticcmd_t *cmd)
{
	memset(cmd, 0, sizeof(*cmd));
	cmd->consistancy = consistancy[consoleplayer][(maketic / ticdup) % BACKUPTICS];
	if (!PacketsScriptedCmds.empty())
	{
		cmd->ucmd = PacketsScriptedCmds.front();
		PacketsScriptedCmds.pop_front();
	}
}

namespace
{

class NetPacketsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedGetTime = I_GetTime;
		SavedWaitForTic = I_WaitForTic;
		I_GetTime = PacketsGetTime;
		I_WaitForTic = PacketsWaitForTic;
		PacketsClock = 1000;
		PacketsScriptedCmds.clear();
		SavedConsole = consoleplayer;
		memcpy(SavedInGame, playeringame, sizeof(SavedInGame));
		ticdup = 1;
		NetMode = 0;
		Net_Arbitrator = 0;
		consoleplayer = 0;
		netgame = false;
		usergame = false;
		demoplayback = false;
		singletics = false;
		pauseext = false;
		net_extratic = 0;
		skiptics = 0;
		lastaverage = mastertics = oldnettics = 0;
		memset(frameskip, 0, sizeof(frameskip));
		memset(nodejustleft, 0, sizeof(nodejustleft));
		memset(netdelay, 0, sizeof(netdelay));
		yelkcom.nodecount = 1;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			playeringame[i] = i == 0;
			players[i].playerstate = EPlayerState::Live;
			players[i].settings_controller = false;
			players[i].waiting = false;
		}
		Net_ClearBuffers();
	}

	void TearDown() override
	{
		if (debugfile != nullptr)
		{
			fclose(debugfile);
			debugfile = nullptr;
		}
		CloseNetwork();
		netgame = false;
		usergame = false;
		demoplayback = false;
		singletics = false;
		pauseext = false;
		NetMode = 0;
		Net_Arbitrator = 0;
		net_extratic = 0;
		ticdup = 1;
		yelkcom.nodecount = 1;
		consoleplayer = SavedConsole;
		memcpy(playeringame, SavedInGame, sizeof(SavedInGame));
		for (player_t &player : players)
		{
			player.playerstate = EPlayerState::Live;
			player.waiting = false;
			player.settings_controller = false;
		}
		Net_ClearBuffers();
		I_GetTime = SavedGetTime;
		I_WaitForTic = SavedWaitForTic;
		PacketsScriptedCmds.clear();
	}

	// A game of count nodes, node i being player i, peers at nodes 1 up.
	void FormGame(int count)
	{
		Net_OpenSocketForTest();
		netgame = true;
		multiplayer = true;
		yelkcom.nodecount = int16_t(count);
		for (int i = 0; i < count; i++)
		{
			nodeingame[i] = true;
			playeringame[i] = true;
			playerfornode[i] = i;
			nodeforplayer[i] = i;
			if (i > 0)
				Net_SetNodeAddress(i, Peers[i - 1].Address(), i);
		}
	}

	// Opens the local command streams of tics 0 to tic, all empty, as
	// building them would.
	void OpenTics(int tic)
	{
		const int saved = maketic;
		for (int t = 0; t <= tic; t++)
		{
			maketic = t * ticdup;
			Net_ResetLocalStream();
			Net_NewMakeTic();
		}
		maketic = saved;
	}

	// One update that builds `tics` commands.
	void UpdateAfter(int tics)
	{
		PacketsClock += tics;
		NetUpdate();
	}

	// Delivers a datagram from peer n (node n + 1) and runs the receiver.
	std::string Deliver(int n, const PeerBytes &packet)
	{
		Peers[n].Send(packet, Net_BoundPort());
		usleep(3000);
		FPrintCapture capture;
		GetPackets();
		return capture.Text();
	}

	FNetPeer Peers[3];
	int (*SavedGetTime)(bool) = nullptr;
	int (*SavedWaitForTic)(int) = nullptr;
	int SavedConsole = 0;
	bool SavedInGame[MAXPLAYERS] = {};
};

TEST_F(NetPacketsTest, ExpandTicsRestoresTheFullTic)
{
	struct Case
	{
		int base, low, expected;
	};
	const Case cases[] = {
		{0x1FE, 0x05, 0x205},
		{0x205, 0xF0, 0x1F0},
		{0x205, 0x04, 0x204},
		{0x10, 0x11, 0x11},
		// At most 64 either way stays in the current window of 256 tics.
		{0x180, 0xC0, 0x1C0},
		{0x180, 0xC1, 0x0C1},
		{0x1C0, 0x80, 0x180},
		{0x1C0, 0x7F, 0x27F},
	};
	for (const Case &c : cases)
	{
		maketic = c.base;
		EXPECT_EQ(ExpandTics(c.low), c.expected) << c.base << " " << c.low;
	}
	maketic = 0;
}

TEST_F(NetPacketsTest, PeerPacketLayout)
{
	FormGame(2);
	maketic = 6;
	gametic = 5;
	OpenTics(6);
	localcmds[5].consistancy = 0x1234;
	resendto[1] = 5;
	nettics[1] = 5;
	UpdateAfter(1);
	std::optional<PeerBytes> got = Peers[0].Receive();
	ASSERT_TRUE(got);
	// Two tics from 5: the consistency words and "unchanged" twice.
	EXPECT_EQ(*got, (PeerBytes{0x02, 0x05, 0x00, 0x12, 0x34, 0x02, 0x00, 0x00, 0x02}));
	EXPECT_EQ(resendto[1], 7);
	// The loop-back packet was read back at once.
	EXPECT_EQ(nettics[0], 7);
}

// A tic whose net commands cannot fit in a packet ends the game with the
// system's message before anything is written past the packet.
TEST_F(NetPacketsTest, CommandsNoPacketCanHoldEndTheGame)
{
	FormGame(2);
	gametic = 5;
	const std::vector<uint8_t> huge(size_t(MAX_MSGLEN), 0);
	for (int t = 0; t <= 6; t++)
	{
		maketic = t;
		Net_ResetLocalStream();
		if (t == 5)
			Net_WriteBytes(huge.data(), int(huge.size()));
		Net_NewMakeTic();
	}
	maketic = 6;
	resendto[1] = 5;
	nettics[1] = 5;
	EXPECT_EXIT(UpdateAfter(1), testing::ExitedWithCode(255), "Netbuffer overflow!");
	Net_ResetLocalStream();
}

TEST_F(NetPacketsTest, ResendRequestLayout)
{
	FormGame(2);
	maketic = 8;
	gametic = 5;
	OpenTics(8);
	resendto[1] = 5;
	nettics[1] = 3;
	remoteresend[1] = true;
	UpdateAfter(1);
	std::optional<PeerBytes> got = Peers[0].Receive();
	ASSERT_TRUE(got);
	const PeerBytes packet = NetDecode(*got);
	ASSERT_GE(packet.size(), 5u);
	EXPECT_EQ(PeerBytes(packet.begin(), packet.begin() + 5), (PeerBytes{0x43, 0x05, 0x03, 0x01, 0x00}));
	// Four records of three bytes follow.
	EXPECT_EQ(packet.size(), 5u + 4 * 3);
}

TEST_F(NetPacketsTest, PacketServerArbitratorLayout)
{
	FormGame(3);
	NetMode = 1;
	maketic = 7;
	gametic = 7;
	OpenTics(7);
	resendto[1] = 7;
	resendto[2] = 7;
	nettics[1] = 7;
	nettics[2] = 8;
	netcmds[2][7].consistancy = 0x0A0B;
	UpdateAfter(1);
	std::optional<PeerBytes> got = Peers[0].Receive();
	ASSERT_TRUE(got);
	// One tic from 7, the master tic of the other guest, and the records of
	// the arbitrator and of player 2.
	EXPECT_EQ(NetDecode(*got), (PeerBytes{0x11, 0x07, 0x08, 0x00, 0x02, 0x02, 0x00, 0x00, 0x02, 0x0A, 0x0B, 0x02}));
}

TEST_F(NetPacketsTest, ExitPackets)
{
	FormGame(3);
	usergame = true;
	D_QuitNetGame();
	for (int n = 0; n < 2; n++)
	{
		std::vector<PeerBytes> got = Peers[n].ReceiveAll(20);
		ASSERT_EQ(got.size(), 4u) << n;
		for (const PeerBytes &d : got)
			EXPECT_EQ(d, (PeerBytes{0x80, 0x00}));
	}

	// A packet-server arbitrator hands over where each guest continues.
	NetMode = 1;
	resendto[1] = 0x01020304;
	resendto[2] = 5;
	D_QuitNetGame();
	std::vector<PeerBytes> got = Peers[0].ReceiveAll(20);
	ASSERT_EQ(got.size(), 4u);
	EXPECT_EQ(NetDecode(got[0]), (PeerBytes{0x80, 0x00, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x05}));

	// Nothing leaves outside a game of the user's.
	usergame = false;
	D_QuitNetGame();
	EXPECT_TRUE(Peers[0].ReceiveAll(10).empty());
}

TEST_F(NetPacketsTest, ReceivedRecordsAreStored)
{
	FormGame(2);
	I_SetMSTime(4321);
	usercmd_t move = {};
	move.forwardmove = 100;
	move.buttons = 5;
	PeerBytes packet = {0x01, 0x00, 0x03, 0x00, 0x07, DEM_CENTERVIEW, DEM_USERCMD};
	uint8_t packed[32];
	uint8_t *p = packed;
	PackUserCmd(&move, nullptr, &p);
	packet.insert(packet.end(), packed, p);

	const std::string printed = Deliver(0, packet);
	EXPECT_EQ(printed, "");
	EXPECT_EQ(nettics[1], 1);
	EXPECT_EQ(netcmds[1][0].consistancy, 7);
	EXPECT_EQ(netcmds[1][0].ucmd.forwardmove, 100);
	EXPECT_EQ(netcmds[1][0].ucmd.buttons, 5u);
	int len;
	const uint8_t *specs = NetSpecs[1][0].GetData(&len);
	ASSERT_EQ(len, 1);
	EXPECT_EQ(specs[0], DEM_CENTERVIEW);
	EXPECT_EQ(netdelay[1][1], 3);
	EXPECT_EQ(currrecvtime[1], 4321);

	// The next tic unchanged takes the previous one.
	I_SetMSTime(4400);
	Deliver(0, {0x01, 0x01, 0x00, 0x00, 0x08, DEM_EMPTYUSERCMD});
	EXPECT_EQ(nettics[1], 2);
	EXPECT_EQ(netcmds[1][1].ucmd.forwardmove, 100);
	EXPECT_EQ(lastrecvtime[1], 4321);
	EXPECT_EQ(currrecvtime[1], 4400);
	I_ReleaseMSTime();
}

TEST_F(NetPacketsTest, HostilePacketsAreRefused)
{
	PeerBytes fortyTics = {0x03, 0x00, 37, 0x00};
	for (int i = 0; i < 40; i++)
		fortyTics.insert(fortyTics.end(), {0x00, 0x00, DEM_EMPTYUSERCMD});
	struct Case
	{
		PeerBytes packet;
		const char *message;
	};
	const Case cases[] = {
		{{0x01}, "Bad packet length 1 (calculated 2)\n"},
		{{0x02, 0x00, 0x00, 0x00, 0x00, DEM_EMPTYUSERCMD}, "Bad packet length 6 (calculated 9)\n"},
		{{0x01, 0x00, 0x00, 0x00, 0x00, DEM_PRINT, 'h', 'i'}, "Bad packet length 8 (calculated 9)\n"},
		{{0x09, 0x00, 0x03, 0x01}, "Bad packet length 4 (calculated 7)\n"},
		{{0x11, 0x00, 0x00, 0x02, 0x09, 0x00, 0x00, DEM_EMPTYUSERCMD, 0x00, 0x00, DEM_EMPTYUSERCMD},
		 "Bad packet from node 1\n"},
		{{0x09, 0x00, 0x01, 0xC8, 0x00, 0x00, 0x00, DEM_EMPTYUSERCMD}, "Bad packet from node 1\n"},
		{{0x09, 0x00, 0x01, MAXPLAYERS, 0x00, 0x00, 0x00, DEM_EMPTYUSERCMD}, "Bad packet from node 1\n"},
		{fortyTics, "Bad packet from node 1\n"},
		{{0x11, 0x00, 0x00, 0x0A, 0x01, 0x00, 0x00, DEM_EMPTYUSERCMD}, "Bad packet length 8 (calculated 43)\n"},
	};
	FormGame(3);
	for (const Case &c : cases)
	{
		const int savedtics[3] = {nettics[0], nettics[1], nettics[2]};
		ticcmd_t savedcmds[MAXPLAYERS][BACKUPTICS];
		memcpy(savedcmds, netcmds, sizeof(savedcmds));
		EXPECT_EQ(Deliver(0, c.packet), c.message);
		EXPECT_EQ(nettics[1], savedtics[1]);
		EXPECT_EQ(nettics[2], savedtics[2]);
		EXPECT_EQ(memcmp(savedcmds, netcmds, sizeof(savedcmds)), 0);
		EXPECT_TRUE(nodeingame[1]);
		EXPECT_TRUE(nodeingame[2]);
		EXPECT_EQ(yelkcom.nodecount, 3);
		EXPECT_EQ(players[2].playerstate, EPlayerState::Live);
		EXPECT_FALSE(remoteresend[1]);
	}
	// The game goes on: a sound packet is still taken.
	EXPECT_EQ(Deliver(0, {0x01, 0x00, 0x00, 0x00, 0x00, DEM_EMPTYUSERCMD}), "");
	EXPECT_EQ(nettics[1], 1);
}

TEST_F(NetPacketsTest, MissedAndOldPacketsAreNotStored)
{
	FormGame(2);
	// Tic 2 while tics 0 and 1 are missing: a resend is asked for.
	Deliver(0, {0x01, 0x02, 0x00, 0x00, 0x00, DEM_EMPTYUSERCMD});
	EXPECT_EQ(nettics[1], 0);
	EXPECT_TRUE(remoteresend[1]);
	// The request goes out with the next packet.
	maketic = 0;
	OpenTics(0);
	UpdateAfter(1);
	std::optional<PeerBytes> got = Peers[0].Receive();
	ASSERT_TRUE(got);
	const PeerBytes packet = NetDecode(*got);
	EXPECT_EQ(packet[0] & NCMD_RETRANSMIT, NCMD_RETRANSMIT);
	EXPECT_EQ(packet[2], 0x00);
}

TEST_F(NetPacketsTest, ResendRequestsAreHonouredOncePerTenPackets)
{
	FormGame(2);
	maketic = 20;
	// Each packet asks for a resend from tic 3.
	Deliver(0, {0x40, 0x00, 0x03, 0x00});
	EXPECT_EQ(resendto[1], 3);
	EXPECT_EQ(resendcount[1], 10);
	resendto[1] = 15;
	for (int i = 0; i < 10; i++)
		Deliver(0, {0x40, 0x00, 0x03, 0x00});
	EXPECT_EQ(resendto[1], 15);
	EXPECT_EQ(resendcount[1], 0);
	// The eleventh is honoured again.
	Deliver(0, {0x40, 0x00, 0x03, 0x00});
	EXPECT_EQ(resendto[1], 3);
	EXPECT_EQ(resendcount[1], 10);
}

TEST_F(NetPacketsTest, BuildingOverAScriptedClock)
{
	auto cmd = [](uint32_t buttons, int16_t forward) {
		usercmd_t u = {};
		u.buttons = buttons;
		u.forwardmove = forward;
		u.yaw = forward;
		return u;
	};
	struct Case
	{
		int dup;
		std::vector<usercmd_t> cmds;
		std::vector<uint32_t> buttons;
		int16_t average;
	};
	const Case cases[] = {
		{3, {cmd(1, 100), cmd(2, 101), cmd(4, -50)}, {3, 2, 4}, 50},
		{3, {cmd(0, -100), cmd(0, -101), cmd(0, 50)}, {0, 0, 0}, -50},
		{2, {cmd(1, 10), cmd(2, 21)}, {1, 2}, 15},
	};
	for (const Case &c : cases)
	{
		ticdup = c.dup;
		Net_ClearBuffers();
		PacketsScriptedCmds.assign(c.cmds.begin(), c.cmds.end());
		UpdateAfter(int(c.cmds.size()));
		EXPECT_EQ(maketic, int(c.cmds.size()));
		for (size_t i = 0; i < c.cmds.size(); i++)
		{
			EXPECT_EQ(localcmds[i].ucmd.buttons, c.buttons[i]) << c.dup << " " << i;
			EXPECT_EQ(localcmds[i].ucmd.forwardmove, c.average) << c.dup << " " << i;
			EXPECT_EQ(localcmds[i].ucmd.yaw, c.average) << c.dup << " " << i;
		}
	}
}

TEST_F(NetPacketsTest, BuildingStopsAheadAndWhilePaused)
{
	UpdateAfter(40);
	EXPECT_EQ(maketic, 17);
	EXPECT_EQ(nettics[0], 17);

	Net_ClearBuffers();
	pauseext = true;
	UpdateAfter(5);
	EXPECT_EQ(maketic, 0);
	pauseext = false;

	// Tics to skip swallow real tics first.
	skiptics = 2;
	UpdateAfter(1);
	EXPECT_EQ(maketic, 0);
	EXPECT_EQ(skiptics, 1);
	UpdateAfter(3);
	EXPECT_EQ(maketic, 2);
	EXPECT_EQ(skiptics, 0);
}

TEST_F(NetPacketsTest, SingleTicsAndDemosSendNothing)
{
	singletics = true;
	UpdateAfter(2);
	EXPECT_EQ(maketic, 2);
	EXPECT_EQ(nettics[0], 0);
	singletics = false;

	demoplayback = true;
	UpdateAfter(2);
	EXPECT_EQ(maketic, 4);
	EXPECT_EQ(nettics[0], 4);
	EXPECT_EQ(resendto[0], 4);
	demoplayback = false;
}

TEST_F(NetPacketsTest, SendingRules)
{
	FormGame(2);
	maketic = 4;
	OpenTics(4);
	// Within a network tic nothing is sent to a node that acknowledged
	// something and asked for nothing.
	ticdup = 2;
	maketic = 8;
	OpenTics(4);
	nettics[1] = 1;
	resendto[1] = 4;
	resendcount[1] = 0;
	UpdateAfter(1);
	EXPECT_TRUE(Peers[0].ReceiveAll(10).empty());
	ticdup = 1;

	struct Case
	{
		int extratic;
		int nettics;
		int expected;
	};
	const Case cases[] = {{0, 2, 10}, {1, 2, 9}, {2, 2, 2}};
	for (const Case &c : cases)
	{
		net_extratic = c.extratic;
		maketic = 9;
		OpenTics(9);
		nettics[1] = c.nettics;
		resendto[1] = 5;
		UpdateAfter(1);
		EXPECT_EQ(resendto[1], c.expected) << c.extratic;
		Peers[0].ReceiveAll(5);
	}
	net_extratic = 0;

	// More than the ring holds is the end of the game.
	maketic = 60;
	gametic = 55;
	OpenTics(60);
	resendto[0] = 60;
	resendto[1] = 10;
	nettics[1] = 0;
	try
	{
		UpdateAfter(1);
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "NetUpdate: Node 1 missed too many tics");
	}

	netgame = false;
	yelkcom.data[0] = 0;
	try
	{
		HSendPacket(1, 1);
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "Tried to transmit to another node");
	}
	demoplayback = true;
	HSendPacket(1, 1);
	EXPECT_TRUE(Peers[0].ReceiveAll(10).empty());
}

TEST_F(NetPacketsTest, LeaversAreRetired)
{
	FormGame(3);
	// The last node leaves: the node count shrinks.
	Deliver(1, {0x80, 0x00});
	EXPECT_FALSE(nodeingame[2]);
	EXPECT_EQ(players[2].playerstate, EPlayerState::Gone);
	EXPECT_EQ(yelkcom.nodecount, 2);

	// The arbitrator leaves: the lowest human player left takes over.
	consoleplayer = 2;
	playeringame[2] = true;
	players[2].playerstate = EPlayerState::Live;
	nodeingame[2] = true;
	yelkcom.nodecount = 3;
	playerfornode[0] = 2;
	nodeforplayer[2] = 0;
	playerfornode[2] = 0;
	nodeforplayer[0] = 2;
	Net_SetNodeAddress(2, Peers[1].Address(), 0);
	const std::string printed = Deliver(1, {0x80, 0x00});
	EXPECT_EQ(Net_Arbitrator, 1);
	EXPECT_TRUE(players[1].settings_controller);
	EXPECT_EQ(printed, std::string(NetPlayerName(1).GetChars()) + " is the new arbitrator\n");
}

TEST_F(NetPacketsTest, PacketServerGuestsLeaveThroughTheArbitrator)
{
	FormGame(3);
	NetMode = 1;
	Deliver(0, {0x80, 0x00});
	EXPECT_FALSE(nodeingame[1]);
	EXPECT_TRUE(nodejustleft[1]);
	EXPECT_EQ(players[1].playerstate, EPlayerState::Live);

	// The arbitrator names the leaver to the others in its next packet, and
	// retires it once nobody else is left to tell.
	maketic = 0;
	OpenTics(0);
	UpdateAfter(1);
	std::optional<PeerBytes> got = Peers[1].Receive();
	ASSERT_TRUE(got);
	const PeerBytes packet = NetDecode(*got);
	EXPECT_EQ(packet[0] & NCMD_QUITTERS, NCMD_QUITTERS);
	EXPECT_EQ(packet[3], 1);
	EXPECT_EQ(packet[4], 1);

	// A guest hears the quitter list from the arbitrator.
	CloseNetwork();
}

TEST_F(NetPacketsTest, ArbitratorExitCarriesTheResendList)
{
	FormGame(3);
	NetMode = 1;
	consoleplayer = 1;
	playerfornode[0] = 1;
	nodeforplayer[1] = 0;
	playerfornode[1] = 0;
	nodeforplayer[0] = 1;
	Net_SetNodeAddress(1, Peers[0].Address(), 0);
	resendto[2] = 77;
	// The list is cut after the value for this machine's own player.
	Deliver(0, {0x80, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00});
	EXPECT_FALSE(nodeingame[1]);
	EXPECT_EQ(Net_Arbitrator, 1);
	EXPECT_EQ(resendto[2], 77);
	EXPECT_EQ(resendto[0], 0);
}

TEST_F(NetPacketsTest, GuestsKeepTheArbitratorsPace)
{
	debugfile = tmpfile();
	ASSERT_NE(debugfile, nullptr);
	FormGame(2);
	// This machine is player 1; the arbitrator, player 0, is node 1.
	consoleplayer = 1;
	playerfornode[0] = 1;
	nodeforplayer[1] = 0;
	playerfornode[1] = 0;
	nodeforplayer[0] = 1;
	Net_SetNodeAddress(1, Peers[0].Address(), 0);
	net_ticbalance = true;
	for (int j = 0; j < BACKUPTICS; j++)
	{
		netdelay[1][j] = 10;
		netdelay[0][j] = 0;
	}
	nettics[1] = 5;
	OpenTics(0);
	UpdateAfter(1);
	// Behind the arbitrator: half way to its delay, and one tic more next
	// time.
	EXPECT_EQ(lastaverage, 5);
	EXPECT_EQ(mastertics, 10);
	EXPECT_EQ(gametime, PacketsClock - 1);

	// Well ahead of it: the balance shrinks by one.
	for (int j = 0; j < BACKUPTICS; j++)
	{
		netdelay[1][j] = 0;
		netdelay[0][j] = 10;
	}
	UpdateAfter(1);
	EXPECT_EQ(lastaverage, 4);
	net_ticbalance = false;

	// Four tics in a row ahead of the master: one real tic is skipped.
	nettics[1] = 0;
	for (int i = 0; i < 5 && skiptics == 0; i++)
		UpdateAfter(1);
	EXPECT_EQ(skiptics, 1);
	fflush(debugfile);
	rewind(debugfile);
	std::string log;
	char line[512];
	while (fgets(line, sizeof(line), debugfile) != nullptr)
		log += line;
	// The marks follow the packet lines of their update.
	EXPECT_NE(log.find("]]\n-"), std::string::npos) << log;
	EXPECT_NE(log.find("]]\n+"), std::string::npos) << log;
	Peers[0].ReceiveAll(5);
}

TEST_F(NetPacketsTest, SetupPacketsAreAnsweredWithGo)
{
	FormGame(2);
	Deliver(0, {0x20, 0x01, 0xFF, 0x00, 0xEA});
	std::optional<PeerBytes> got = Peers[0].Receive();
	ASSERT_TRUE(got);
	EXPECT_EQ(*got, PeerBytes{0x23});
}

TEST_F(NetPacketsTest, ClearBuffersResetsTheExchange)
{
	nettics[3] = 9;
	nodeingame[0] = false;
	nodeingame[2] = true;
	resendto[1] = 4;
	netcmds[1][2].consistancy = 5;
	localcmds[7].ucmd.yaw = 3;
	consistancy[2][3] = 4;
	NetSpecs[1][1].SetData(reinterpret_cast<const uint8_t *>("x"), 1);
	gametic = 40;
	maketic = 44;
	Net_ClearBuffers();
	EXPECT_EQ(nettics[3], 0);
	EXPECT_TRUE(nodeingame[0]);
	EXPECT_FALSE(nodeingame[2]);
	EXPECT_EQ(resendto[1], 0);
	EXPECT_EQ(netcmds[1][2].consistancy, 0);
	EXPECT_EQ(localcmds[7].ucmd.yaw, 0);
	EXPECT_EQ(consistancy[2][3], 0);
	EXPECT_EQ(NetSpecs[1][1].GetData(), nullptr);
	EXPECT_EQ(gametic, 0);
	EXPECT_EQ(maketic, 0);
}

TEST_F(NetPacketsTest, ConsoleVariables)
{
	EXPECT_EQ(cl_capfps.GetFlags() & 0x401, 0x401u);
	EXPECT_EQ(net_ticbalance.GetFlags() & 0x1004, 0x1004u);
	EXPECT_EQ(net_extratic.GetFlags() & 0x1004, 0x1004u);
	FBaseCVar::EnableCallbacks();
	net_extratic = 7;
	EXPECT_EQ(*net_extratic, 2);
	net_extratic = -1;
	EXPECT_EQ(*net_extratic, 0);
	net_extratic = 1;
	EXPECT_EQ(*net_extratic, 1);
	net_extratic = 0;
	FBaseCVar::DisableCallbacks();
}

TEST_F(NetPacketsTest, DebugLogLines)
{
	debugfile = tmpfile();
	ASSERT_NE(debugfile, nullptr);
	FormGame(2);
	maketic = 6;
	gametic = 5;
	OpenTics(6);
	resendto[1] = 5;
	nettics[1] = 5;
	UpdateAfter(1);
	Deliver(0, {0x01, 0x05, 0x00, 0x00, 0x07, DEM_EMPTYUSERCMD});
	fflush(debugfile);
	rewind(debugfile);
	std::string log;
	char line[512];
	while (fgets(line, sizeof(line), debugfile) != nullptr)
		log += line;
	EXPECT_NE(log.find("5/7 send 1 = (5 + 2, R -1) [  9]  2  5  0| 0  0  2  0  0  2 [[ 0 5 ]]\n"), std::string::npos)
	    << log;
	EXPECT_NE(log.find("5/7  get 1 = (5 + 1, R -1) [  6]  1  5  0| 0  7  2 <<   0>>\n"), std::string::npos) << log;
}

} // namespace
