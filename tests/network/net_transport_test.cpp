// The UDP transport: the options, addresses, the pre-game handshake byte by
// byte as host and as guest, and the datagrams of the game with their
// compression and every refusal of a hostile datagram. Everything runs on
// 127.0.0.1 against a scripted peer, with bounded waits.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

#include "console/g_state.h"
#include "core/i_error.h"
#include "core/zliberror.h"
#include "network/net_names.h"
#include "network/net_transport.h"
#include "objects/dargs.h"
#include "platform/i_system.h"
#include "support/command_line.h"
#include "support/developer_level.h"
#include "support/net_peer.h"
#include "support/net_startup_screen.h"
#include "support/print_capture.h"

namespace
{

// Drives the UDP transport through I_InitNetwork and I_NetCmd against FNetPeer sockets on the
// loopback. The fixture saves Args, netgame and multiplayer, and TearDown closes the socket and
// rebuilds the one-node yelkcom, so each test starts from a single-player group. InitWith parses
// the options and runs the handshake, while OpenWithPeer skips it and maps node 1 to a peer;
// SendPacket and Get then exchange game packets through yelkcom's data, datasize, peernode and
// command fields. Handshake tests script the peer through the start-up screen's OnRound callback,
// which the handshake loop calls with its loop and round numbers.
class TransportTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedArgs = Args;
		SavedNetgame = netgame;
		SavedMultiplayer = multiplayer;
	}
	void TearDown() override
	{
		CloseNetwork();
		Args = SavedArgs;
		netgame = SavedNetgame;
		multiplayer = SavedMultiplayer;
		// The single-player group, as before any test.
		memset(&yelkcom, 0, sizeof(yelkcom));
		yelkcom.ident = YELKCOM_ID;
		yelkcom.peernode = -1;
		yelkcom.nodecount = yelkcom.dupcount = yelkcom.playercount = 1;
	}

	void InitWith(std::vector<std::string> words)
	{
		// "prog" fills argv[0], so the options begin at index 1 as on a real command line.
		words.insert(words.begin(), "prog");
		Args = NewArgs(words);
		I_InitNetwork();
	}

	// An open socket and a peer as node 1, without a handshake.
	void OpenWithPeer(const FNetPeer &peer)
	{
		Net_OpenSocketForTest();
		// Node 1 is the peer, playing as player 1; the node count of 2 makes node 1 a member of
		// the group.
		Net_SetNodeAddress(1, peer.Address(), 1);
		yelkcom.nodecount = 2;
	}

	void SendPacket(const PeerBytes &packet)
	{
		memcpy(yelkcom.data, packet.data(), packet.size());
		yelkcom.datasize = int16_t(packet.size());
		// peernode picks the destination, and CMD_SEND makes I_NetCmd transmit the first datasize
		// bytes of data.
		yelkcom.peernode = 1;
		yelkcom.command = CMD_SEND;
		I_NetCmd();
	}

	// Waits a little for a datagram the peer sent, then reads it.
	void Get()
	{
		// Polls up to 200 times with 1 ms pauses, about 0.2 s in all; on timeout peernode stays
		// -1, which the callers' assertions catch.
		for (int tries = 0; tries < 200; tries++)
		{
			yelkcom.command = CMD_GET;
			I_NetCmd();
			if (yelkcom.peernode != -1)
				return;
			usleep(1000);
		}
	}

	DArgs *SavedArgs = nullptr;
	bool SavedNetgame = false;
	bool SavedMultiplayer = false;
};

TEST_F(TransportTest, OptionsChooseTheGroup)
{
	struct Case
	{
		std::vector<std::string> args;
		int dupcount;
		bool multi;
	};
	// -dup is clamped to between 1 and 5, so 0 gives 1 and 9 gives 5; -host 1 alone makes the game
	// multiplayer.
	const Case cases[] = {
		{{}, 1, false},
		{{"-dup", "0"}, 1, false},
		{{"-dup", "1"}, 1, false},
		{{"-dup", "3"}, 3, false},
		{{"-dup", "9"}, 5, false},
		{{"-host", "1"}, 1, true},
	};
	for (const Case &c : cases)
	{
		// netgame starts true and multiplayer starts opposite to the expected value, so the checks
		// prove that I_InitNetwork wrote both.
		netgame = true;
		multiplayer = !c.multi;
		InitWith(c.args);
		EXPECT_EQ(yelkcom.ident, YELKCOM_ID);
		EXPECT_EQ(yelkcom.dupcount, c.dupcount) << c.args.size();
		EXPECT_EQ(yelkcom.nodecount, 1);
		EXPECT_EQ(yelkcom.playercount, 1);
		EXPECT_EQ(yelkcom.localplayer, 0);
		EXPECT_FALSE(netgame);
		EXPECT_EQ(multiplayer, c.multi);
		// No socket is opened for a game alone.
		EXPECT_EQ(Net_BoundPort(), 0);
	}
}

TEST_F(TransportTest, PortOptionIsAnnounced)
{
	FPrintCapture capture;
	InitWith({"-port", "6000"});
	EXPECT_NE(capture.Text().find("using alternate port 6000\n"), std::string::npos);
}

TEST_F(TransportTest, FatalOptions)
{
	// Nine players are over the limit of eight; -join followed by another option or by nothing at
	// all has no host address.
	EXPECT_EXIT(InitWith({"-host", "9"}), testing::ExitedWithCode(255),
	            "You cannot host a game with 9 players. The limit is currently 8.");
	EXPECT_EXIT(InitWith({"-join", "-warp", "1"}), testing::ExitedWithCode(255),
	            "You need to specify the host machine's address");
	EXPECT_EXIT(InitWith({"-join"}), testing::ExitedWithCode(255), "You need to specify the host machine's address");
}

TEST_F(TransportTest, BuildAddressReadsHostAndPort)
{
	// InitWith resets nodecount to 1, so it is set to 3 again after it; the printed node number
	// follows this count.
	yelkcom.nodecount = 3;
	struct Case
	{
		const char *text;
		int port;
		const char *printed;
	};
	// Port 65536 is out of range and falls back to DEFAULT_GAMEPORT, 5029; a missing port means
	// the default; a name goes through host lookup and is printed as a hostname.
	const Case cases[] = {
		{"127.0.0.1:6001", 6001, "Node number 3, address 127.0.0.1\n"},
		{"127.0.0.1:65536", DEFAULT_GAMEPORT, "Weird port: 65536 (using 5029)\nNode number 3, address 127.0.0.1\n"},
		{"127.0.0.1", DEFAULT_GAMEPORT, "Node number 3, address 127.0.0.1\n"},
		{"localhost:6001", 6001, "Node number 3, hostname localhost\n"},
	};
	InitWith({});
	yelkcom.nodecount = 3;
	for (const Case &c : cases)
	{
		FPrintCapture capture;
		sockaddr_in address;
		BuildAddress(&address, c.text);
		EXPECT_EQ(ntohs(address.sin_port), c.port) << c.text;
		EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK) << c.text;
		EXPECT_EQ(capture.Text(), c.printed);
	}
}

TEST_F(TransportTest, UnknownHostNameIsFatal)
{
	InitWith({});
	sockaddr_in address;
	// The .invalid domain never resolves, so the lookup always fails.
	EXPECT_EXIT(BuildAddress(&address, "no-such-host.invalid:6001"), testing::ExitedWithCode(255),
	            "gethostbyname: couldn't find no-such-host.invalid");
}

TEST_F(TransportTest, PortInUseIsFatal)
{
	// The holder binds the port first, so the host's bind fails; only the message prefix is
	// matched.
	const FNetPeer holder;
	EXPECT_EXIT(InitWith({"-host", "2", "-port", std::to_string(holder.Port())}), testing::ExitedWithCode(255),
	            "BindToPort: ");
}

// The host's side of a game of three: two guests join, a third is turned
// away, every guest learns the others' addresses, and all are told to go.
TEST_F(TransportTest, HostFormsTheGroup)
{
	// The peers take their ports first, so that none can take the host's.
	FNetPeer a, b, extra;
	const int port = NetFreePort();
	FNetTestStartupScreen screen;
	FNetTestScreenScope scope(&screen);
	std::vector<PeerBytes> gotA, gotB, gotExtra;
	// In round 0 of loop 0 the three peers join in order with 2 ms gaps, so a gets node 1, b gets
	// node 2, and extra is turned away by a host of three. In loop 1 the guests acknowledge each
	// all-here list (kind 3) with kind 6.
	screen.OnRound = [&](int loop, int round) {
		if (loop == 0 && round == 0)
		{
			a.Send({0x30, 0x00}, port);
			usleep(2000);
			b.Send({0x30, 0x00}, port);
			usleep(2000);
			extra.Send({0x30, 0x00}, port);
			usleep(2000);
		}
		for (PeerBytes &d : a.ReceiveAll(1))
			gotA.push_back(d);
		for (PeerBytes &d : b.ReceiveAll(1))
			gotB.push_back(d);
		for (PeerBytes &d : extra.ReceiveAll(1))
			gotExtra.push_back(d);
		if (loop == 1)
		{
			// Both acknowledge every all-here they hold.
			for (const PeerBytes &d : gotA)
				if (d.size() >= 2 && d[1] == 3)
					a.Send({0x30, 0x06}, port);
			for (const PeerBytes &d : gotB)
				if (d.size() >= 2 && d[1] == 3)
					b.Send({0x30, 0x06}, port);
			usleep(2000);
		}
	};
	FPrintCapture capture;
	InitWith({"-host", "3", "-port", std::to_string(port)});
	const std::string printed = capture.Text();

	EXPECT_NE(printed.find("Console player number: 0\n"), std::string::npos);
	ASSERT_FALSE(screen.Inits.empty());
	EXPECT_EQ(screen.Inits[0], "Waiting for players/3");
	EXPECT_TRUE(screen.HasMessage("Got connect from node 1."));
	EXPECT_TRUE(screen.HasMessage("Got connect from node 2."));
	// The port is built through htons, matching the value the host prints from the address without
	// converting it.
	const std::string extraText = "Got extra connect from 127.0.0.1:" + std::to_string(htons(uint16_t(extra.Port())));
	EXPECT_TRUE(screen.HasMessage(extraText));
	EXPECT_TRUE(screen.HasMessage("Sending all here."));
	EXPECT_TRUE(screen.HasMessage("Go"));
	EXPECT_TRUE(screen.HasMessage("Total players: 3"));
	EXPECT_EQ(yelkcom.ident, YELKCOM_ID);
	EXPECT_EQ(yelkcom.nodecount, 3);
	EXPECT_EQ(yelkcom.playercount, 3);
	EXPECT_TRUE(netgame);
	EXPECT_TRUE(multiplayer);

	for (PeerBytes &d : a.ReceiveAll(20))
		gotA.push_back(d);
	for (PeerBytes &d : b.ReceiveAll(20))
		gotB.push_back(d);
	// The turned-away machine hears only that the game is full.
	ASSERT_FALSE(gotExtra.empty());
	EXPECT_EQ(gotExtra[0], (PeerBytes{0x30, 0x05}));

	// The first guest's acknowledgement after joining, then the list of the
	// other guest, then eight go datagrams.
	const uint8_t bport[2] = {uint8_t(b.Port() >> 8), uint8_t(b.Port())};
	const uint8_t aport[2] = {uint8_t(a.Port() >> 8), uint8_t(a.Port())};
	bool ackToA = false, listToA = false, listToB = false;
	int goA = 0, goB = 0;
	for (const PeerBytes &d : gotA)
	{
		ackToA |= d == PeerBytes{0x30, 0x04, 3, 2};
		// An all-here list is a 4-byte head (0x30, 3, entry count, the receiving node) and 8 bytes
		// per other guest: its IPv4 address, port, player and a zero byte; a's list names b as
		// player 2 at node 2.
		listToA |= d == PeerBytes{0x30, 0x03, 1, 1, 127, 0, 0, 1, bport[0], bport[1], 2, 0};
		goA += d == PeerBytes{0x30, 0x07};
	}
	for (const PeerBytes &d : gotB)
	{
		listToB |= d == PeerBytes{0x30, 0x03, 1, 2, 127, 0, 0, 1, aport[0], aport[1], 1, 0};
		goB += d == PeerBytes{0x30, 0x07};
	}
	EXPECT_TRUE(ackToA);
	EXPECT_TRUE(listToA);
	EXPECT_TRUE(listToB);
	// Each guest receives eight go datagrams.
	EXPECT_EQ(goA, 8);
	EXPECT_EQ(goB, 8);
}

TEST_F(TransportTest, HostHearsAWithdrawal)
{
	FNetPeer a, b;
	const int port = NetFreePort();
	FNetTestStartupScreen screen;
	FNetTestScreenScope scope(&screen);
	// a joins and withdraws (kind 2) at once; b joins two rounds later and then acknowledges its
	// all-here list.
	screen.OnRound = [&](int loop, int round) {
		if (loop == 0 && round == 0)
		{
			a.Send({0x30, 0x00}, port);
			a.Send({0x30, 0x02}, port);
			usleep(2000);
		}
		if (loop == 0 && round == 2)
		{
			b.Send({0x30, 0x00}, port);
			usleep(2000);
		}
		if (loop == 1)
		{
			for (const PeerBytes &d : b.ReceiveAll(1))
				if (d.size() >= 2 && d[1] == 3)
					b.Send({0x30, 0x06}, port);
			usleep(2000);
		}
	};
	InitWith({"-host", "2", "-port", std::to_string(port)});
	EXPECT_TRUE(screen.HasMessage("Got connect from node 1."));
	EXPECT_TRUE(screen.HasMessage("Got disconnect from node 1."));
	// The second guest takes the freed node.
	EXPECT_EQ(screen.CountMessage("Got connect from node 1."), 2);
	// Only two nodes remain, host and b, because a's node was freed and given to b.
	EXPECT_EQ(yelkcom.nodecount, 2);
}

// The guest's side: contact, the all-here list applied once but
// acknowledged twice, and the signal to go.
TEST_F(TransportTest, GuestJoinsTheGroup)
{
	FNetPeer host, other;
	FNetTestStartupScreen screen;
	FNetTestScreenScope scope(&screen);
	std::vector<PeerBytes> got;
	int allHereSent = 0;
	int guestPort = 0;
	// guestPort is read once the socket is bound. The first contact is answered with a connect
	// acknowledgement for three players, then two all-here lists are sent, the second naming
	// player 5 instead of 2, and finally the go.
	screen.OnRound = [&](int loop, int) {
		std::vector<PeerBytes> now = host.ReceiveAll(1);
		got.insert(got.end(), now.begin(), now.end());
		if (guestPort == 0)
			guestPort = Net_BoundPort();
		if (loop == 0)
		{
			if (!now.empty())
				host.Send({0x30, 0x04, 3, 2}, guestPort);
		}
		else if (allHereSent < 2)
		{
			const uint8_t oport[2] = {uint8_t(other.Port() >> 8), uint8_t(other.Port())};
			// The second list names a different machine: it must be ignored.
			const uint8_t player = allHereSent == 0 ? 2 : 5;
			host.Send({0x30, 0x03, 1, 1, 127, 0, 0, 1, oport[0], oport[1], player, 0}, guestPort);
			allHereSent++;
		}
		else
		{
			host.Send({0x30, 0x07}, guestPort);
		}
		usleep(2000);
	};
	InitWith({"-join", "127.0.0.1:" + std::to_string(host.Port())});
	for (PeerBytes &d : host.ReceiveAll(20))
		got.push_back(d);

	ASSERT_FALSE(screen.Inits.empty());
	EXPECT_EQ(screen.Inits[0], "Contacting host/0");
	EXPECT_TRUE(screen.HasMessage("Total players: 3"));
	EXPECT_EQ(screen.Inits[1], "Waiting for other players/3");
	// Both lists are acknowledged, but only the first is applied, so the player number is
	// announced once.
	EXPECT_EQ(screen.CountMessage("Console player number: 1"), 1);
	EXPECT_EQ(screen.CountMessage("Received All Here, sending ACK."), 2);
	EXPECT_TRUE(screen.HasMessage("Received \"Go.\""));
	EXPECT_EQ(yelkcom.localplayer, 1);
	EXPECT_EQ(yelkcom.nodecount, 3);
	EXPECT_EQ(yelkcom.playercount, 3);
	EXPECT_EQ(yelkcom.ident, YELKCOM_ID);

	int joins = 0, acks = 0, waits = 0;
	for (const PeerBytes &d : got)
	{
		joins += d == PeerBytes{0x30, 0x00};
		acks += d == PeerBytes{0x30, 0x06};
		waits += d == PeerBytes{0x30, 0x01};
	}
	// The guest may repeat its join and wait datagrams while it waits, so those are counted as at
	// least one.
	EXPECT_GE(joins, 1);
	EXPECT_EQ(acks, 2);
	EXPECT_GE(waits, 1);
}

TEST_F(TransportTest, GuestRefusesMalformedAllHere)
{
	FNetPeer host;
	FNetTestStartupScreen screen;
	FNetTestScreenScope scope(&screen);
	std::vector<PeerBytes> got;
	int step = 0;
	// After a connect acknowledgement of 2, 2, each round of loop 1 sends one malformed datagram:
	// 200 entries beyond the slots though the length matches, a count of 2 with only one entry,
	// receiver 9, a 3-byte acknowledgement, a lone 0x30, and then the go.
	screen.OnRound = [&](int loop, int) {
		std::vector<PeerBytes> now = host.ReceiveAll(1);
		got.insert(got.end(), now.begin(), now.end());
		const int guestPort = Net_BoundPort();
		if (loop == 0)
		{
			if (!now.empty())
				host.Send({0x30, 0x04, 2, 2}, guestPort);
		}
		else
		{
			PeerBytes huge = {0x30, 0x03, 200, 1};
			huge.resize(4 + 8 * 200);
			const PeerBytes cut = {0x30, 0x03, 2, 1, 127, 0, 0, 1, 0x13, 0x88, 2, 0};
			const PeerBytes badReceiver = {0x30, 0x03, 0, 9};
			const PeerBytes shortConAck = {0x30, 0x04, 2};
			switch (step++)
			{
			case 0: host.Send(huge, guestPort); break;
			case 1: host.Send(cut, guestPort); break;
			case 2: host.Send(badReceiver, guestPort); break;
			case 3: host.Send(shortConAck, guestPort); break;
			case 4: host.Send({0x30}, guestPort); break;
			default: host.Send({0x30, 0x07}, guestPort); break;
			}
		}
		usleep(2000);
	};
	// At developer level 2 the dropped datagrams are printed, so the refusals can be counted.
	DeveloperLevel level(2);
	FPrintCapture capture;
	InitWith({"-join", "127.0.0.1:" + std::to_string(host.Port())});
	const std::string printed = capture.Text();

	size_t refusals = 0;
	for (size_t pos = printed.find("Dropped packet: malformed datagram (127.0.0.1:"); pos != std::string::npos;
	     pos = printed.find("Dropped packet: malformed datagram (127.0.0.1:", pos + 1))
		refusals++;
	EXPECT_EQ(refusals, 5u);
	EXPECT_FALSE(screen.HasMessage("Received All Here, sending ACK."));
	for (const PeerBytes &d : got)
		EXPECT_NE(d, (PeerBytes{0x30, 0x06}));
	// Nothing of the refused lists was applied.
	EXPECT_EQ(yelkcom.nodecount, 2);
	EXPECT_EQ(yelkcom.localplayer, 0);
}

TEST_F(TransportTest, HandshakeReceiveErrorEndsTheGame)
{
	FNetTestStartupScreen screen;
	FNetTestScreenScope scope(&screen);
	// Every round injects EIO, so the host's first receive during the handshake fails.
	screen.OnRound = [&](int, int) { Net_InjectReceiveError(EIO, 0); };
	try
	{
		InitWith({"-host", "2", "-port", std::to_string(NetFreePort())});
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_EQ(std::string(error.GetMessage()), std::string("PreGet: ") + strerror(EIO));
	}
	// The withdrawal is still registered for the exit; take it away again.
	popterm();
}

TEST_F(TransportTest, GuestIsTurnedAway)
{
	struct Case
	{
		uint8_t kind;
		const char *message;
	};
	const Case cases[] = {
		{0x05, "The game is full."},
		{0x02, "The host cancelled the game."},
	};
	for (const Case &c : cases)
	{
		// The peer and screen are built inside the lambda, so they exist in the child process that
		// EXPECT_EXIT forks; the peer answers any datagram with kind 5 (full) or kind 2
		// (cancelled).
		auto run = [&] {
			FNetPeer host;
			FNetTestStartupScreen screen;
			FNetTestScreenScope scope(&screen);
			screen.OnRound = [&](int, int) {
				if (!host.ReceiveAll(1).empty())
					host.Send({0x30, c.kind}, Net_BoundPort());
				usleep(2000);
			};
			InitWith({"-join", "127.0.0.1:" + std::to_string(host.Port())});
		};
		EXPECT_EXIT(run(), testing::ExitedWithCode(255), c.message);
	}
}

TEST_F(TransportTest, SmallPacketsTravelAsTheyAre)
{
	const FNetPeer peer;
	OpenWithPeer(peer);
	// 9 bytes are never compressed, however compressible.
	const PeerBytes nine(9, 0);
	SendPacket(nine);
	std::optional<PeerBytes> got = peer.Receive();
	ASSERT_TRUE(got);
	EXPECT_EQ(*got, nine);

	// 10 bytes that zlib cannot shorten go out as they are.
	const PeerBytes ten = {0x01, 0x12, 0x9a, 0x33, 0xe7, 0x4c, 0x81, 0x5f, 0xd2, 0x07};
	SendPacket(ten);
	got = peer.Receive();
	ASSERT_TRUE(got);
	EXPECT_EQ(*got, ten);
}

TEST_F(TransportTest, LargePacketsAreCompressedWhenThatIsShorter)
{
	const FNetPeer peer;
	OpenWithPeer(peer);
	// Repeating i % 7 compresses well at each size; the 0x04 bit set in the first byte marks the
	// compressed form, and NetDecode restores the exact packet.
	for (int size : {40, 200, 12000})
	{
		PeerBytes packet(size_t(size), 0);
		packet[0] = 0x02;
		for (int i = 1; i < size; i++)
			packet[size_t(i)] = uint8_t(i % 7);
		SendPacket(packet);
		std::optional<PeerBytes> got = peer.Receive();
		ASSERT_TRUE(got) << size;
		EXPECT_TRUE((*got)[0] & 0x04) << size;
		EXPECT_LT(got->size(), packet.size()) << size;
		EXPECT_LE(got->size(), size_t(MAX_DATAGRAM));
		EXPECT_EQ(NetDecode(*got), packet) << size;
	}
}

TEST_F(TransportTest, OversizedPacketsAreRefused)
{
	const FNetPeer peer;
	OpenWithPeer(peer);
	// Beyond the datagram limit and not compressible below it.
	PeerBytes noise(9000);
	uint32_t seed = 12345;
	for (uint8_t &byte : noise)
	{
		seed = seed * 1103515245 + 12345;
		byte = uint8_t(seed >> 16);
	}
	noise[0] = 0x01;
	try
	{
		SendPacket(noise);
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		// -5 is zlib's Z_BUF_ERROR: the compressed form does not fit the datagram.
		EXPECT_STREQ(error.GetMessage(), "Net compression failed (zlib error -5)");
	}
	// A datasize one past MAX_MSGLEN is fatal before anything is sent.
	auto overflow = [&] {
		yelkcom.datasize = MAX_MSGLEN + 1;
		yelkcom.peernode = 1;
		yelkcom.command = CMD_SEND;
		I_NetCmd();
	};
	EXPECT_EXIT(overflow(), testing::ExitedWithCode(255), "Netbuffer overflow!");
}

TEST_F(TransportTest, PacketsAfterAFailedCompressionArriveWhole)
{
	// The compressor's state is kept from packet to packet: one left
	// unfinished by a packet that did not fit must not spoil the next, nor
	// one that comes after the socket was closed and opened again.
	const FNetPeer peer;
	OpenWithPeer(peer);
	PeerBytes noise(9000);
	uint32_t seed = 777;
	for (uint8_t &byte : noise)
	{
		seed = seed * 1103515245 + 12345;
		byte = uint8_t(seed >> 16);
	}
	noise[0] = 0x01;
	PeerBytes packet(300);
	packet[0] = 0x02;
	for (size_t i = 1; i < packet.size(); i++)
		packet[i] = uint8_t(i % 11);
	// Each round is one failed compression followed by two good packets; closing and reopening
	// between rounds checks the compressor after a reopen too.
	for (int round = 0; round < 2; round++)
	{
		EXPECT_THROW(SendPacket(noise), CRecoverableError) << round;
		for (int copy = 0; copy < 2; copy++)
		{
			SendPacket(packet);
			std::optional<PeerBytes> got = peer.Receive();
			ASSERT_TRUE(got) << round;
			EXPECT_TRUE((*got)[0] & 0x04) << round;
			EXPECT_EQ(NetDecode(*got), packet) << round;
		}
		CloseNetwork();
		OpenWithPeer(peer);
	}
}

TEST_F(TransportTest, ReceivedPacketsArriveWhole)
{
	const FNetPeer peer;
	OpenWithPeer(peer);
	const int port = Net_BoundPort();

	const PeerBytes plain = {0x02, 0x05, 0x00, 0x00, 0x00, 0x02};
	// The first byte 0x02 has the 0x04 bit clear, so the packet is taken as is.
	peer.Send(plain, port);
	Get();
	ASSERT_EQ(yelkcom.peernode, 1);
	ASSERT_EQ(yelkcom.datasize, int(plain.size()));
	EXPECT_EQ(PeerBytes(yelkcom.data, yelkcom.data + yelkcom.datasize), plain);
	// A NUL is written just past the payload.
	EXPECT_EQ(yelkcom.data[yelkcom.datasize], 0);

	PeerBytes big(3000, 0x11);
	big[0] = 0x43;
	peer.SendCompressed(big, port);
	Get();
	ASSERT_EQ(yelkcom.peernode, 1);
	ASSERT_EQ(yelkcom.datasize, 3000);
	EXPECT_EQ(PeerBytes(yelkcom.data, yelkcom.data + yelkcom.datasize), big);
	EXPECT_EQ(yelkcom.data[yelkcom.datasize], 0);
}

TEST_F(TransportTest, HostileDatagramsAreRefused)
{
	const FNetPeer peer;
	OpenWithPeer(peer);
	const int port = Net_BoundPort();

	// A compressed packet whose check value is wrong.
	PeerBytes packet(400, 0x22);
	packet[0] = 0x01;
	PeerBytes corrupt(1000);
	uLongf size = uLongf(corrupt.size() - 1);
	// Only the bytes after the first are compressed, and the first becomes 0x05 so it carries the
	// 0x04 bit; flipping the last byte corrupts the Adler-32 check that ends a zlib stream, giving
	// Z_DATA_ERROR.
	compress2(corrupt.data() + 1, &size, packet.data() + 1, uLong(packet.size() - 1), 9);
	corrupt.resize(size + 1);
	corrupt[0] = 0x05;
	corrupt.back() ^= 0xFF;

	// One that inflates beyond the packet buffer.
	PeerBytes huge(20000, 0x33);
	PeerBytes bomb(1000);
	size = uLongf(bomb.size() - 1);
	// 20000 bytes of one value compress into under 1000, but they inflate past the packet buffer
	// and give Z_BUF_ERROR.
	compress2(bomb.data() + 1, &size, huge.data() + 1, uLong(huge.size() - 1), 9);
	bomb.resize(size + 1);
	bomb[0] = 0x05;

	struct Case
	{
		PeerBytes datagram;
		std::string message;
	};
	const Case cases[] = {
		{corrupt, "Net decompression failed (zlib error " + std::string(M_ZLibError(Z_DATA_ERROR).GetChars()) + ")\n"},
		{bomb, "Net decompression failed (zlib error " + std::string(M_ZLibError(Z_BUF_ERROR).GetChars()) + ")\n"},
		{PeerBytes(), "Dropped packet: malformed datagram (127.0.0.1:"},
		{PeerBytes(8001, 0x01), "Dropped packet: malformed datagram (127.0.0.1:"},
	};
	DeveloperLevel level(2);
	for (const Case &c : cases)
	{
		// The 0x5A fill shows afterwards that the refused datagram wrote nothing into data.
		memset(yelkcom.data, 0x5A, 64);
		FPrintCapture capture;
		peer.Send(c.datagram, port);
		usleep(5000);
		yelkcom.command = CMD_GET;
		I_NetCmd();
		EXPECT_EQ(yelkcom.peernode, -1) << c.message;
		EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.message;
		EXPECT_EQ(yelkcom.data[5], 0x5A) << c.message;
	}
}

TEST_F(TransportTest, UnknownSendersAreDropped)
{
	const FNetPeer peer, stranger;
	OpenWithPeer(peer);
	const int port = Net_BoundPort();
	DeveloperLevel level(2);
	{
		FPrintCapture capture;
		// The stranger's port is not any node's address, so the datagram is dropped and the
		// message prints the port as the host reads it.
		stranger.Send({0x02, 0x05, 0x00}, port);
		usleep(5000);
		yelkcom.command = CMD_GET;
		I_NetCmd();
		EXPECT_EQ(yelkcom.peernode, -1);
		const std::string expected = "Dropped packet: Unknown host (127.0.0.1:" +
		                             std::to_string(htons(uint16_t(stranger.Port()))) + ")\n";
		EXPECT_NE(capture.Text().find(expected), std::string::npos);
	}
	{
		// A late withdrawal from the handshake is dropped silently.
		FPrintCapture capture;
		stranger.Send({0x30, 0x02}, port);
		usleep(5000);
		yelkcom.command = CMD_GET;
		I_NetCmd();
		EXPECT_EQ(yelkcom.peernode, -1);
		EXPECT_EQ(capture.Text().find("Dropped packet"), std::string::npos);
	}
}

TEST_F(TransportTest, ReceiveErrors)
{
	const FNetPeer peer;
	OpenWithPeer(peer);
	for (int error : {ECONNRESET, ECONNREFUSED})
	{
		FPrintCapture capture;
		// Connection errors become a one-byte 0x80 packet from the node, the same byte the
		// arbitration treats as the end of the game, together with a printed notice.
		Net_InjectReceiveError(error, 1);
		yelkcom.command = CMD_GET;
		I_NetCmd();
		EXPECT_EQ(yelkcom.peernode, 1);
		EXPECT_EQ(yelkcom.datasize, 1);
		EXPECT_EQ(yelkcom.data[0], 0x80);
		const std::string expected = "The connection from " + std::string(NetPlayerName(1).GetChars()) + " was dropped.\n";
		EXPECT_NE(capture.Text().find(expected), std::string::npos);
	}
	// Any other receive error is thrown as a recoverable error naming GetPacket.
	Net_InjectReceiveError(EIO, 1);
	yelkcom.command = CMD_GET;
	try
	{
		I_NetCmd();
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_EQ(std::string(error.GetMessage()), std::string("GetPacket: ") + strerror(EIO));
	}
	// 3 is neither CMD_SEND nor CMD_GET, and it is refused with a recoverable error.
	yelkcom.command = 3;
	try
	{
		I_NetCmd();
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "Bad net cmd: 3\n");
	}
}

} // namespace
