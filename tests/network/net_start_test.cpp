// Network start-up: the single-node path, the options, and the arbitration
// of the setup packets against a scripted peer on 127.0.0.1, byte for byte,
// with hostile packets that must be refused visibly and change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/m_random.h"
#include "gameflow/d_gameoptions.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "network/net_transport.h"
#include "objects/dargs.h"
#include "player/d_player.h"
#include "program/d_main.h"
#include "support/command_line.h"
#include "support/net_peer.h"
#include "support/net_startup_screen.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"

namespace
{

// Checks the engine's network start against a scripted peer on the loopback. SetUp saves the
// globals the tests overwrite and clears every player slot and node, NetStartTwoNodes opens the
// socket and maps node 1 to the peer, and each test sets an OnRound callback on the start-up
// screen that the arbitration loop calls every round, so the peer can read what arrived and answer
// in a chosen round. Packets are built from byte pieces and compared whole after NetDecode.
// TearDown closes the socket, drains the peer and restores the one-player state, so the tests do
// not depend on each other's order.
const PeerBytes NetStartVersionBytes = {255, 0, 234};

PeerBytes NetStartMask(uint32_t mask)
{
	// Most significant byte first, as the packets carry it: NetStartMask(0x3) gives {0, 0, 0, 3},
	// the mask holding players 0 and 1 that the tests expect once both sides know each other.
	return {uint8_t(mask >> 24), uint8_t(mask >> 16), uint8_t(mask >> 8), uint8_t(mask)};
}

PeerBytes NetStartJoin(std::initializer_list<PeerBytes> parts)
{
	// Concatenates the pieces in argument order, so a packet reads left to right as it goes on the
	// wire.
	PeerBytes out;
	for (const PeerBytes &part : parts)
		out.insert(out.end(), part.begin(), part.end());
	return out;
}

PeerBytes NetStartText(const std::string &text)
{
	PeerBytes out(text.begin(), text.end());
	// The terminating NUL is sent as part of the packet; the hostile map {'M', 'A', 'P'} lacks it
	// and must be refused.
	out.push_back(0);
	return out;
}

// The compact user-info string of a slot, as the engine writes it.
std::string NetStartUserInfo(int player)
{
	// The buffer is zero-filled, so reading it back as a C string stops exactly where the writer
	// stopped, provided it writes fewer than 4096 bytes.
	std::vector<uint8_t> bytes(4096);
	uint8_t *p = bytes.data();
	D_WriteUserInfoStrings(player, &p, true);
	return std::string(reinterpret_cast<const char *>(bytes.data()));
}

class NetStartFixture : public ::testing::Test
{
protected:
	// Every slot and node starts out of the game, so whatever the arbitration reports as found was
	// learnt from the peer's packets alone.
	void SetUp() override
	{
		SavedArgs = Args;
		SavedStartmap = startmap;
		SavedSeed = rngseed;
		SavedTicdup = ticdup;
		SavedNetMode = NetMode;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			playeringame[i] = false;
			players[i].userinfo.Reset();
		}
		for (int i = 0; i < MAXNETNODES; i++)
			nodeingame[i] = false;
	}
	void TearDown() override
	{
		CloseNetwork();
		// Draining after the close leaves no datagram queued at the peer to be misread by the next
		// test.
		Peer.ReceiveAll(5);
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].userinfo = userinfo_t();
			// Restores the one-player layout: only player 0 and node 0 are in the game.
			playeringame[i] = i == 0;
			players[i].settings_controller = false;
		}
		for (int i = 0; i < MAXNETNODES; i++)
			nodeingame[i] = i == 0;
		Args = SavedArgs;
		startmap = SavedStartmap;
		rngseed = SavedSeed;
		ticdup = SavedTicdup;
		NetMode = SavedNetMode;
		yelkcom.dupcount = 1;
		yelkcom.nodecount = 1;
		yelkcom.playercount = 1;
		yelkcom.localplayer = 0;
		consoleplayer = 0;
		netgame = false;
		multiplayer = false;
		autostart = false;
		// The option test's -extratic leaves net_extratic at 1; ForceSet puts it back to 0 for
		// later tests.
		UCVarValue zero;
		zero.AsInt = 0;
		net_extratic.ForceSet(zero, CVT_Int);
	}

	// This machine as node 0 of a two-node game whose node 1 is the peer.
	void NetStartTwoNodes(int localplayer, int peerplayer)
	{
		// Opens the socket without the transport's handshake, so the arbitration is the first
		// thing exchanged with the peer.
		Net_OpenSocketForTest();
		Net_SetNodeAddress(1, Peer.Address(), peerplayer);
		netgame = true;
		multiplayer = true;
		yelkcom.ident = YELKCOM_ID;
		yelkcom.nodecount = 2;
		yelkcom.playercount = 2;
		yelkcom.localplayer = int16_t(localplayer);
		consoleplayer = localplayer;
	}

	// The result of CheckKey is dereferenced unchecked, so the slot's user information must
	// already hold the Name key.
	void NetStartSetName(int player, const char *name)
	{
		(*players[player].userinfo.CheckKey(NAME_Name))->SetGenericRep(FBaseCVar::FromString(name, CVT_String), CVT_String);
	}

	// Decoding every datagram lets the tests compare packet contents whether or not the transport
	// compressed them.
	std::vector<PeerBytes> NetStartReceived()
	{
		std::vector<PeerBytes> out;
		for (const PeerBytes &datagram : Peer.ReceiveAll(20))
			out.push_back(NetDecode(datagram));
		return out;
	}

	FNetPeer Peer;
	FNetTestStartupScreen Screen;
	DArgs *SavedArgs = nullptr;
	FString SavedStartmap;
	uint32_t SavedSeed = 0;
	int SavedTicdup = 1;
	uint8_t SavedNetMode = 0;
};

TEST_F(NetStartFixture, AGameAloneSkipsTheArbitration)
{
	Args = NewArgs({"prog"});
	FNetTestScreenScope scope(&Screen);
	FPrintCapture capture;
	D_CheckNetGame();
	// In batch mode the node-count line is not printed at all.
	EXPECT_EQ(capture.Text(), batchrun ? "" : "player 1 of 1 (1 nodes)\n");
	EXPECT_TRUE(Screen.Inits.empty());
	EXPECT_FALSE(autostart);
	// With nobody else in the game, the single player controls the settings.
	EXPECT_TRUE(players[0].settings_controller);
	EXPECT_NE(players[0].userinfo.CheckKey(NAME_Name), nullptr) << "the user information is set up";
}

TEST_F(NetStartFixture, OptionsOfAGameAlone)
{
	TempDir dir;
	char saved[4096];
	ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
	// Runs in a temporary directory so that -debugfile creates debug0.txt there and nowhere else.
	ASSERT_EQ(chdir(dir.Path().c_str()), 0);
	Args = NewArgs({"prog", "-netmode", "1", "-extratic", "-debugfile"});
	const bool savedBatch = batchrun;
	// With batchrun on, the player-count line is left out, so only the netmode notice and the
	// debug-file line remain in the output.
	batchrun = true;
	FPrintCapture capture;
	D_CheckNetGame();
	batchrun = savedBatch;
	const std::string printed = capture.Text();
	// The debug file is closed before its existence is checked and before leaving the directory.
	if (debugfile != nullptr)
	{
		fclose(debugfile);
		debugfile = nullptr;
	}
	const bool created = access("debug0.txt", F_OK) == 0;
	ASSERT_EQ(chdir(saved), 0);

	EXPECT_EQ(printed, "\x1cKNotice: Using PacketServer (netmode 1) over the internet is prone to running too slow on "
	                   "some internet configurations.\nIf the game is running well below expected speeds, use netmode 0 "
	                   "(P2P) instead.\ndebug output to: debug0.txt\n");
	EXPECT_TRUE(created);
	EXPECT_EQ(NetMode, 1);
	EXPECT_EQ(*net_extratic, 1);
}

// The arbitrator against a guest at node 1: the guest's full report, the
// arbitrator's answer for player 0 and its settings, the guest's short
// confirmation, and the go.
TEST_F(NetStartFixture, TheArbitratorTellsAGuestEverything)
{
	Args = NewArgs({"prog"});
	NetStartTwoNodes(0, 1);
	NetStartSetName(0, "Host");
	NetStartSetName(1, "Guest");
	// The guest's report is captured under the name "Guest", then the local slot is renamed, so
	// "Guest" can only reach players[1] through the peer's packet.
	const std::string guestinfo = NetStartUserInfo(1);
	NetStartSetName(1, "Player");
	const std::string hostinfo = NetStartUserInfo(0);
	startmap = "MAP03";
	rngseed = 0x0A0B0C0D;
	// The ticdup of 2 and the netmode of 1 become the two bytes after 0x22 in the settings packet
	// checked below.
	yelkcom.dupcount = 2;
	NetMode = 1;

	std::vector<PeerBytes> received;
	// In round 0 the peer sends its full report as player 1 with mask 0x2, knowing only itself;
	// once it sees settings (0x22) it answers with the short confirmation, mask 0x3 and a trailing
	// 0x80, which lets the arbitrator send the go.
	Screen.OnRound = [&](int, int round) {
		if (round == 0)
			Peer.Send(NetStartJoin({{0x20, 1}, NetStartVersionBytes, NetStartMask(0x2), {0}, NetStartText(guestinfo)}),
			    Net_BoundPort());
		for (PeerBytes &packet : NetStartReceived())
		{
			if (packet[0] == 0x22)
				Peer.Send(NetStartJoin({{0x20, 1}, NetStartVersionBytes, NetStartMask(0x3), {0x80}}), Net_BoundPort());
			received.push_back(packet);
		}
	};
	FNetTestScreenScope scope(&Screen);
	D_ArbitrateNetStart();
	// Collects what was sent after the last round, where the go is expected.
	for (PeerBytes &packet : NetStartReceived())
		received.push_back(packet);

	EXPECT_TRUE(autostart);
	EXPECT_EQ(Screen.Inits, std::vector<std::string>{"Exchanging game information/1"});
	// The message numbers players from 1, so slot 1 shows as player 2.
	EXPECT_EQ(Screen.Messages, std::vector<std::string>{"Found Guest (node 1, player 2)"});
	EXPECT_STREQ(players[1].userinfo.GetName(), "Guest");
	EXPECT_TRUE(nodeingame[1]);
	EXPECT_TRUE(playeringame[1]);

	// The guest learns player 0 with the arbitrator's full mask.
	const PeerBytes playerinfo =
	    NetStartJoin({{0x21, 0}, NetStartVersionBytes, NetStartMask(0x3), NetStartText(hostinfo)});
	EXPECT_NE(std::find(received.begin(), received.end(), playerinfo), received.end());
	// The settings: ticdup, mode, map, seed, then the server variables.
	const PeerBytes settingsHead = NetStartJoin({{0x22, 2, 1}, NetStartText("MAP03"), {0x0A, 0x0B, 0x0C, 0x0D}});
	auto settings = std::find_if(received.begin(), received.end(), [](const PeerBytes &p) { return p[0] == 0x22; });
	ASSERT_NE(settings, received.end());
	ASSERT_GT(settings->size(), settingsHead.size());
	EXPECT_EQ(PeerBytes(settings->begin(), settings->begin() + long(settingsHead.size())), settingsHead);
	// The server variables follow the seed directly, start with a backslash and end with a NUL.
	EXPECT_EQ((*settings)[settingsHead.size()], '\\');
	EXPECT_EQ(settings->back(), 0);
	// The go, once, after everything else.
	ASSERT_FALSE(received.empty());
	EXPECT_EQ(received.back(), PeerBytes{0x23});
	EXPECT_EQ(std::count(received.begin(), received.end(), PeerBytes{0x23}), 1);
}

// A guest at node 0 whose arbitrator is the peer at node 1.
TEST_F(NetStartFixture, AGuestTakesTheArbitratorsSettings)
{
	Args = NewArgs({"prog"});
	// Here this machine is player 1 and the peer at node 1 is player 0, the arbitrator.
	NetStartTwoNodes(1, 0);
	NetStartSetName(0, "Host");
	const std::string hostinfo = NetStartUserInfo(0);
	// "Host" is captured for the peer's packet and then replaced locally, so the final name check
	// proves it came from the arbitrator.
	NetStartSetName(0, "Player");
	NetStartSetName(1, "Guest");
	const std::string guestinfo = NetStartUserInfo(1);
	// The arbitrator's server variables, as this build writes them.
	std::vector<uint8_t> cvars(8192);
	uint8_t *cp = cvars.data();
	ASSERT_TRUE(C_WriteCVars(&cp, cvars.data() + cvars.size(), CVF_SERVERINFO, true));
	// Trims the buffer to the bytes actually written, so the settings packet carries no trailing
	// zeros.
	cvars.resize(size_t(cp - cvars.data()));

	std::vector<PeerBytes> received;
	bool answered = false;
	bool confirmed = false;
	// The first packet seen is answered with player 0's information and the settings: ticdup 3,
	// mode 1, MAP07 and seed bytes 1, 2, 3, 4. A later 10-byte packet ending in 0x80 (two type
	// bytes, three version bytes, four mask bytes and the flag) is the confirmation, answered once
	// with the go.
	Screen.OnRound = [&](int, int) {
		for (PeerBytes &packet : NetStartReceived())
		{
			received.push_back(packet);
			if (!answered)
			{
				answered = true;
				Peer.Send(NetStartJoin({{0x21, 0}, NetStartVersionBytes, NetStartMask(0x3), NetStartText(hostinfo)}),
				    Net_BoundPort());
				Peer.Send(NetStartJoin({{0x22, 3, 1}, NetStartText("MAP07"), {1, 2, 3, 4}, cvars}), Net_BoundPort());
			}
			else if (packet.size() == 10 && packet[9] == 0x80 && !confirmed)
			{
				confirmed = true;
				Peer.Send({0x23}, Net_BoundPort());
			}
		}
	};
	FNetTestScreenScope scope(&Screen);
	D_ArbitrateNetStart();

	ASSERT_FALSE(received.empty());
	// Before anything arrives, the guest's first report carries only its own bit, 0x2, and its
	// user information.
	EXPECT_EQ(received[0], NetStartJoin({{0x20, 1}, NetStartVersionBytes, NetStartMask(0x2), {0}, NetStartText(guestinfo)}));
	EXPECT_TRUE(confirmed);
	// Once the arbitrator's mask holds this player, only the header goes.
	EXPECT_EQ(received.back(), NetStartJoin({{0x20, 1}, NetStartVersionBytes, NetStartMask(0x3), {0x80}}));
	// The received ticdup also becomes the group's dupcount.
	EXPECT_EQ(ticdup, 3);
	EXPECT_EQ(yelkcom.dupcount, 3);
	EXPECT_EQ(NetMode, 1);
	EXPECT_STREQ(startmap.GetChars(), "MAP07");
	// The seed bytes 1, 2, 3, 4 read most significant first give 0x01020304.
	EXPECT_EQ(rngseed, 0x01020304u);
	EXPECT_STREQ(players[0].userinfo.GetName(), "Host");
	// The arbitrator is player 0, shown numbered from 1.
	EXPECT_EQ(Screen.Messages, std::vector<std::string>{"Found Host (node 1, player 1)"});
	EXPECT_EQ(nodeforplayer[0], 1);
	EXPECT_EQ(playerfornode[1], 0);
}

TEST_F(NetStartFixture, HostileSetupPacketsAreRefusedAndTheRoundGoesOn)
{
	Args = NewArgs({"prog"});
	NetStartTwoNodes(1, 0);
	const std::string hostinfo = NetStartUserInfo(0);
	// Eight packets, each refused, and none of them carrying a mask that includes this player, so
	// the guest keeps sending its full report.
	const std::vector<PeerBytes> hostile = {
	    // Shorter than their headers.
	    NetStartJoin({{0x21, 0}, NetStartVersionBytes, {0, 0, 0}}),
	    {0x20, 0, 255, 0, 234, 0, 0, 0, 3},
	    // Players past the slots.
	    NetStartJoin({{0x21, 8}, NetStartVersionBytes, NetStartMask(0x3), NetStartText("\\\\Evil")}),
	    NetStartJoin({{0x21, 200}, NetStartVersionBytes, NetStartMask(0x3)}),
	    // This machine's own player, whose node is this machine.
	    NetStartJoin({{0x21, 1}, NetStartVersionBytes, NetStartMask(0x1), NetStartText("\\\\Evil")}),
	    // A map without its NUL, and one whose seed is cut.
	    {0x22, 2, 0, 'M', 'A', 'P'},
	    {0x22, 2, 0, 'M', 'A', 'P', 0, 1, 2, 3},
	    {0x22, 2, 0},
	};
	std::vector<PeerBytes> received;
	int round = 0;
	// The hostile packets go in round 0, the valid player information and settings (ticdup 1, mode
	// 0, MAP01, seed 9) in round 3, and the go in round 6, so the loop has to survive the refusals
	// before it gets valid data.
	Screen.OnRound = [&](int, int) {
		for (PeerBytes &packet : NetStartReceived())
			received.push_back(packet);
		if (round == 0)
		{
			for (const PeerBytes &packet : hostile)
				Peer.Send(packet, Net_BoundPort());
		}
		else if (round == 3)
		{
			Peer.Send(NetStartJoin({{0x21, 0}, NetStartVersionBytes, NetStartMask(0x3), NetStartText(hostinfo)}),
			    Net_BoundPort());
			Peer.Send(NetStartJoin({{0x22, 1, 0}, NetStartText("MAP01"), {0, 0, 0, 9}}), Net_BoundPort());
		}
		else if (round == 6)
			Peer.Send({0x23}, Net_BoundPort());
		round++;
	};
	const std::string savedmap = startmap.GetChars();
	FNetTestScreenScope scope(&Screen);
	FPrintCapture capture;
	D_ArbitrateNetStart();
	const std::string printed = capture.Text();

	std::string refusals;
	for (size_t i = 0; i < hostile.size(); i++)
		refusals += "Bad packet from node 1\n";
	// One refusal line per hostile packet, printed in order before anything else.
	EXPECT_EQ(printed.substr(0, refusals.size()), refusals);
	// Only the good packets counted.
	EXPECT_EQ(Screen.Messages, std::vector<std::string>{"Found Player (node 1, player 1)"});
	// The seed bytes {0, 0, 0, 9} give 9; the cut seed {1, 2, 3} of a hostile packet was not
	// applied.
	EXPECT_EQ(rngseed, 9u);
	EXPECT_STREQ(startmap.GetChars(), "MAP01");
	// Players 8 and 200 from the hostile packets never entered the game, nor did any other slot
	// past the two real ones.
	for (int i = 2; i < MAXPLAYERS; i++)
		EXPECT_FALSE(playeringame[i]) << i;
	EXPECT_EQ(players[1].userinfo.GetAutoaim(), 35.) << "this machine's own player was not rewritten";
	// The guest kept sending its full report until the arbitrator knew it,
	// as the hostile packets' masks taught it nothing.
	ASSERT_GE(received.size(), 2u);
	// A second packet longer than the 10-byte confirmation shows the guest was still sending its
	// full report.
	EXPECT_GT(received[1].size(), 10u);
}

TEST_F(NetStartFixture, AGuestNumbersTheOtherNodesAroundItself)
{
	Args = NewArgs({"prog"});
	// This machine is player 2 at node 0, and the peer at node 1 is player 0, in a four-player
	// group.
	NetStartTwoNodes(2, 0);
	yelkcom.nodecount = 4;
	yelkcom.playercount = 4;
	// The go in round 0 ends the arbitration at once, leaving only the numbering of the nodes to
	// check.
	Screen.OnRound = [&](int, int round) {
		if (round == 0)
			Peer.Send({0x23}, Net_BoundPort());
	};
	FILE *log = tmpfile();
	ASSERT_NE(log, nullptr);
	// The node listing is written to the debug file, which a temporary file captures.
	debugfile = log;
	FNetTestScreenScope scope(&Screen);
	D_ArbitrateNetStart();
	debugfile = nullptr;

	// The local player takes node 0 and the other players fill nodes 1 to 3 in player order,
	// skipping it: 0 goes to 1, 1 to 2, 3 to 3.
	EXPECT_EQ(nodeforplayer[2], 0);
	EXPECT_EQ(nodeforplayer[0], 1);
	EXPECT_EQ(nodeforplayer[1], 2);
	EXPECT_EQ(nodeforplayer[3], 3);
	EXPECT_EQ(playerfornode[0], 2);
	EXPECT_EQ(playerfornode[1], 0);
	EXPECT_EQ(playerfornode[2], 1);
	EXPECT_EQ(playerfornode[3], 3);

	std::string text(8192, '\0');
	rewind(log);
	text.resize(fread(text.data(), 1, text.size(), log));
	fclose(log);
	EXPECT_NE(text.find("player 0 is on node 1\nplayer 1 is on node 2\nplayer 2 is on node 0\nplayer 3 is on node 3\n"),
	    std::string::npos)
	    << text;
}

TEST_F(NetStartFixture, AnotherVersionIsAnError)
{
	Args = NewArgs({"prog"});
	NetStartTwoNodes(0, 1);
	Screen.OnRound = [&](int, int round) {
		if (round == 0)
			Peer.Send({0x20, 1, 255, 0, 233, 0, 0, 0, 2, 0}, Net_BoundPort());
	};
	FNetTestScreenScope scope(&Screen);
	try
	{
		D_ArbitrateNetStart();
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "Different Thyrrel versions cannot play a net game");
	}
}

// What the arbitrator must send that a packet cannot hold ends the start
// with the system's message: its own user information (a name longer than a
// packet) or the settings (a start map name longer than a packet).
TEST_F(NetStartFixture, WhatNoPacketCanHoldEndsTheStart)
{
	struct Case
	{
		const char *what;
		bool longname;
		bool longmap;
	};
	const Case cases[] = {
	    {"a name longer than a packet", true, false},
	    {"a start map longer than a packet", false, true},
	};
	for (const Case &c : cases)
	{
		Args = NewArgs({"prog"});
		NetStartTwoNodes(0, 1);
		// MAX_MSGLEN plus 16 bytes cannot fit in one packet whichever field it lands in.
		const std::string huge(size_t(MAX_MSGLEN) + 16, 'N');
		if (c.longname)
			NetStartSetName(0, huge.c_str());
		startmap = c.longmap ? huge.c_str() : "MAP01";
		FNetTestScreenScope scope(&Screen);
		// EXPECT_EXIT runs the arbitration in a child process, so the parent still holds the open
		// socket and the long name, which the next three lines undo before the next case reopens
		// the socket.
		EXPECT_EXIT(D_ArbitrateNetStart(), testing::ExitedWithCode(255), "Netbuffer overflow!") << c.what;
		CloseNetwork();
		Peer.ReceiveAll(5);
		players[0].userinfo.Reset();
	}
}

// A start-up screen whose player gives up at once, as pressing the abort
// key during the network start does.
class NetStartAbortingScreen : public FNetTestStartupScreen
{
public:
	// Returns false at once, as an abort does, without running the rounds or their callback.
	bool NetLoop(bool (*)(void *), void *) override { return false; }
};

// Giving up while the machines exchange the game's information ends the
// program quietly, with success, not with an error.
TEST_F(NetStartFixture, GivingUpDuringTheStartEndsTheProgram)
{
	Args = NewArgs({"prog"});
	NetStartTwoNodes(0, 1);
	NetStartAbortingScreen aborting;
	FNetTestScreenScope scope(&aborting);
	// The exit code is 0 and any output is accepted.
	EXPECT_EXIT(D_ArbitrateNetStart(), testing::ExitedWithCode(0), "");
}

TEST_F(NetStartFixture, AnExitDuringTheArbitrationIsFatal)
{
	Args = NewArgs({"prog"});
	NetStartTwoNodes(0, 1);
	Screen.OnRound = [&](int, int round) {
		// A lone 0x80 is the same byte the transport produces for a dropped connection, and here
		// it ends the start with a fatal error.
		if (round == 0)
			Peer.Send({0x80}, Net_BoundPort());
	};
	FNetTestScreenScope scope(&Screen);
	EXPECT_EXIT(D_ArbitrateNetStart(), testing::ExitedWithCode(255), "The game was aborted.");
}

} // namespace
