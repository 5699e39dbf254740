// The UDP transport and the handshake that forms the group of machines
// before the game. Game packets are compressed with zlib when that makes them
// smaller; everything a datagram claims is checked against what arrived.

#include "network/net_transport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

#include "console/c_console.h"
#include "console/g_state.h"
#include "core/fstring.h"
#include "core/i_error.h"
#include "core/zliberror.h"
#include "network/net_names.h"
#include "objects/dargs.h"
#include "platform/i_system.h"
#include "platform/st_start.h"

// The block this transport shares with the game's net code: I_NetCmd reads command from it,
// PacketSend reads data, datasize and peernode, and PacketGet fills data, datasize and peernode.
// I_InitNetwork clears it with memset before setting it up again, so this initial value holds only
// until then.
yelkcom_t yelkcom = {YELKCOM_ID, 0, -1, 0, 1, 1, 0, 1, {}};

namespace
{

// -1 means no socket is open; CloseNetwork and Net_BoundPort test for it.
int NetSocket = -1;
// The port the host binds, and the port BuildAddress uses for an address written without ":port".
// Guests bind port 0 instead.
uint16_t GamePort = DEFAULT_GAMEPORT;
// Chooses in SendAbort whether the disconnect goes to every guest or only to the host at node 1.
bool IsHostMachine;

// Node 0 is this machine and is never sent to.
sockaddr_in NodeAddress[MAXNETNODES];
// The player number of each node. The host sets node n to player n; a guest takes byte 6 of each
// all-here entry. PacketGet uses it to name a dropped connection.
uint8_t NodePlayer[MAXNETNODES];

// One byte larger than a datagram, so that recvfrom can fill the extra byte with an over-long
// datagram and PacketGet can refuse it when c > MAX_DATAGRAM.
uint8_t TransmitBuffer[MAX_DATAGRAM + 1];
// Inflated packets land here first, so that a failed inflation leaves the
// shared buffer as it was.
uint8_t InflateBuffer[MAX_MSGLEN];

#ifdef THYRREL_TEST_HOOKS
// When nonzero, the next PreGet or PacketGet reports it as a failed recvfrom instead of reading,
// and clears it, so it takes effect once.
int InjectedError;
// The node whose address PacketGet gives as the source of an injected error.
int InjectedNode = -1;
#endif

// Acknowledgements of the all-here message, one per node.
struct FNetAcks
{
	// Indexed by node, so a repeated acknowledgement is counted once.
	bool gotack[MAXNETNODES];
	// Distinct nodes that have acknowledged; Host_SendAllHere finishes when this equals nodecount
	// - 1, which is every node but this one.
	int ackcount;
};

// The pre-game datagram being read or written; entries start at byte 4.
constexpr int PRE_HEADER = 4;
// One entry per other guest: 4 address bytes and 2 port bytes as stored in sockaddr_in, the player
// number, then a zero byte. With 4 nodes a guest gets 2 entries, 4 + 2 * 8 = 20 bytes.
constexpr int PRE_ENTRY = 8;
// The spare byte works as in TransmitBuffer: an over-long datagram fills it and fails the length
// <= MAX_DATAGRAM test in PreWellFormed.
uint8_t PreBuffer[MAX_DATAGRAM + 1];

void NetDropMalformed(const sockaddr_in &from)
{
	DPrintf(2, "Dropped packet: malformed datagram (%s:%d)\n", inet_ntoa(from.sin_addr), from.sin_port);
}

int UDPsocket()
{
	// Failure ends the program, so callers never see -1.
	const int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
	if (s == -1)
		I_FatalError("can't create socket: %s", strerror(errno));
	return s;
}

void BindToLocalPort(int s, uint16_t port)
{
	sockaddr_in address = {};
	address.sin_family = AF_INET;
#ifdef THYRREL_TEST_HOOKS
	// Tests never reach past this machine.
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
#else
	// Any local interface, so guests on other machines can reach the host's port.
	address.sin_addr.s_addr = htonl(INADDR_ANY);
#endif
	address.sin_port = htons(port);
	if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == -1)
		I_FatalError("BindToPort: %s", strerror(errno));
}

// autoPort binds port 0 so the system picks one (guests); the host binds GamePort so guests can
// address it. CloseNetwork is registered to run at exit.
void StartNetwork(bool autoPort)
{
	addterm(CloseNetwork, "CloseNetwork");
	netgame = true;
	multiplayer = true;
	NetSocket = UDPsocket();
	BindToLocalPort(NetSocket, autoPort ? 0 : GamePort);
	// Non-blocking, so recvfrom returns EAGAIN or EWOULDBLOCK when nothing is waiting; PreGet and
	// PacketGet treat that as no datagram, which lets each NetLoop round poll and return.
	const int flags = fcntl(NetSocket, F_GETFL, 0);
	if (flags == -1 || fcntl(NetSocket, F_SETFL, flags | O_NONBLOCK) == -1)
		I_FatalError("BindToPort: %s", strerror(errno));
}

int FindNode(const sockaddr_in *address)
{
	// A linear search of the first nodecount entries, matching address and port; -1 for a sender
	// not in the table.
	for (int i = 0; i < yelkcom.nodecount && i < MAXNETNODES; i++)
	{
		if (NodeAddress[i].sin_addr.s_addr == address->sin_addr.s_addr && NodeAddress[i].sin_port == address->sin_port)
			return i;
	}
	return -1;
}

void PreSend(const void *buffer, int length, const sockaddr_in *to)
{
	// A lost pre-game datagram is sent again in the next round.
	sendto(NetSocket, buffer, size_t(length), 0, reinterpret_cast<const sockaddr *>(to), sizeof(*to));
}

void PreSendKind(int kind, const sockaddr_in *to)
{
	const uint8_t packet[2] = {PRE_FAKE, uint8_t(kind)};
	PreSend(packet, 2, to);
}

// Receives one datagram into PreBuffer. Null when none is waiting, or, with
// noabort, when the peer's port is not open yet; other errors end the game.
const sockaddr_in *PreGet(int *length, bool noabort)
{
	// Static, so the returned pointer outlives the call; the next call overwrites it.
	static sockaddr_in from;
	socklen_t fromlen = sizeof(from);
	ssize_t c;
	int err = 0;
#ifdef THYRREL_TEST_HOOKS
	if (InjectedError != 0)
	{
		err = InjectedError;
		InjectedError = 0;
		c = -1;
	}
	else
#endif
	{
		c = recvfrom(NetSocket, PreBuffer, sizeof(PreBuffer), 0, reinterpret_cast<sockaddr *>(&from), &fromlen);
		if (c == -1)
			err = errno;
	}
	if (c == -1)
	{
		if (err == EAGAIN || err == EWOULDBLOCK)
			return nullptr;
		if (noabort && (err == ECONNRESET || err == ECONNREFUSED))
			return nullptr;
		I_Error("PreGet: %s", strerror(err));
	}
	*length = int(c);
	return &from;
}

// Whether a pre-game datagram holds what its kind needs; refused ones are
// reported.
bool PreWellFormed(const sockaddr_in &from, int length)
{
	bool ok = length >= 2 && PreBuffer[0] == PRE_FAKE && length <= MAX_DATAGRAM;
	// These kinds read bytes 2 and 3, so they need the whole 4-byte header.
	if (ok && (PreBuffer[1] == PRE_ALLHERE || PreBuffer[1] == PRE_CONACK))
		ok = length >= PRE_HEADER;
	if (!ok)
		NetDropMalformed(from);
	return ok;
}

void SendConAck(int expected)
{
	// Byte 2 is the expected total and byte 3 the count so far; a guest shows the first with
	// NetInit and the second with NetProgress. Every known guest gets it on each change, so all
	// progress displays move together.
	const uint8_t packet[PRE_HEADER] = {PRE_FAKE, PRE_CONACK, uint8_t(expected), uint8_t(yelkcom.nodecount)};
	for (int node = 1; node < yelkcom.nodecount; node++)
		PreSend(packet, PRE_HEADER, &NodeAddress[node]);
	StartScreen->NetProgress(yelkcom.nodecount);
}

void RemoveNode(int node)
{
	StartScreen->NetMessage("Got disconnect from node %d.", node);
	// Later entries slide down to close the gap, renumbering them: with nodes 1, 2 and 3, if node
	// 2 leaves, node 3 becomes node 2 and nodecount drops from 4 to 3.
	for (int i = node + 1; i < yelkcom.nodecount; i++)
		NodeAddress[i - 1] = NodeAddress[i];
	yelkcom.nodecount--;
}

bool Host_CheckForConnects(void *userdata)
{
	// The expected number of nodes travels through the void pointer as an integer from HostGame.
	const int expected = int(reinterpret_cast<intptr_t>(userdata));
	const sockaddr_in *from;
	int length;
	while ((from = PreGet(&length, false)) != nullptr)
	{
		if (!PreWellFormed(*from, length))
			continue;
		const int node = FindNode(from);
		if (PreBuffer[1] == PRE_CONNECT)
		{
			if (node == -1)
			{
				// A new address takes the next free index; once the group is full it is told
				// ALLFULL instead. A known node that sends its connect again, its acknowledgement
				// lost, is acknowledged again while the group still waits.
				if (yelkcom.nodecount == expected)
				{
					const uint8_t *a = reinterpret_cast<const uint8_t *>(&from->sin_addr.s_addr);
					StartScreen->NetMessage("Got extra connect from %d.%d.%d.%d:%d", a[0], a[1], a[2], a[3], from->sin_port);
					PreSendKind(PRE_ALLFULL, from);
				}
				else
				{
					NodeAddress[yelkcom.nodecount] = *from;
					StartScreen->NetMessage("Got connect from node %d.", yelkcom.nodecount);
					yelkcom.nodecount++;
					SendConAck(expected);
				}
			}
			else if (yelkcom.nodecount < expected)
			{
				SendConAck(expected);
			}
		}
		else if (PreBuffer[1] == PRE_DISCONNECT && node > 0)
		{
			RemoveNode(node);
			SendConAck(expected);
		}
	}
	if (yelkcom.nodecount < expected)
	{
		// Sent every round while waiting, so a guest whose acknowledgement was lost still catches
		// up; false keeps NetLoop running.
		SendConAck(expected);
		return false;
	}
	// Everybody is here; one of them may have withdrawn meanwhile.
	while ((from = PreGet(&length, false)) != nullptr)
	{
		if (!PreWellFormed(*from, length))
			continue;
		const int node = FindNode(from);
		if (PreBuffer[1] == PRE_DISCONNECT && node > 0)
		{
			RemoveNode(node);
			SendConAck(expected);
		}
	}
	// A disconnect drained above can drop the count below expected again, and the next round goes
	// back to waiting.
	return yelkcom.nodecount >= expected;
}

bool Host_SendAllHere(void *userdata)
{
	FNetAcks *acks = static_cast<FNetAcks *>(userdata);
	// Byte 3 is the receiver's own node number, which it adopts as its player number. A guest that
	// has acknowledged gets an empty list; one that has not gets every node but the host and
	// itself.
	for (int i = 1; i < yelkcom.nodecount; i++)
	{
		uint8_t *p = TransmitBuffer;
		*p++ = PRE_FAKE;
		*p++ = PRE_ALLHERE;
		if (acks->gotack[i])
		{
			*p++ = 0;
			*p++ = uint8_t(i);
		}
		else
		{
			*p++ = uint8_t(yelkcom.nodecount - 2);
			*p++ = uint8_t(i);
			for (int k = 1; k < yelkcom.nodecount; k++)
			{
				if (k == i)
					continue;
				// Copied in network byte order; Guest_WaitForOthers copies them back unchanged.
				memcpy(p, &NodeAddress[k].sin_addr.s_addr, 4);
				memcpy(p + 4, &NodeAddress[k].sin_port, 2);
				p[6] = uint8_t(k);
				p[7] = 0;
				p += PRE_ENTRY;
			}
		}
		PreSend(TransmitBuffer, int(p - TransmitBuffer), &NodeAddress[i]);
	}
	const sockaddr_in *from;
	int length;
	while ((from = PreGet(&length, false)) != nullptr)
	{
		if (!PreWellFormed(*from, length) || PreBuffer[1] != PRE_ALLHEREACK)
			continue;
		const int node = FindNode(from);
		if (node > 0 && !acks->gotack[node])
		{
			acks->gotack[node] = true;
			acks->ackcount++;
		}
		PreSend(PreBuffer, length, from);
	}
	// Done once every guest has acknowledged at least once.
	return acks->ackcount == yelkcom.nodecount - 1;
}

void SendAbort()
{
	// Alone, there is nobody to tell.
	if (yelkcom.nodecount < 2)
		return;
	// Four rounds, since any datagram may be lost and no reply is awaited.
	for (int round = 0; round < 4; round++)
	{
		if (!IsHostMachine)
		{
			PreSendKind(PRE_DISCONNECT, &NodeAddress[1]);
			continue;
		}
		for (int node = 1; node < yelkcom.nodecount; node++)
			PreSendKind(PRE_DISCONNECT, &NodeAddress[node]);
	}
}

void SinglePlayerGroup()
{
	yelkcom.nodecount = 1;
	yelkcom.ident = YELKCOM_ID;
	yelkcom.playercount = 1;
	yelkcom.localplayer = 0;
}

// position is the index of -host in the arguments; the number after it, if present and not zero,
// is the expected number of nodes. "-host 4" waits for 4; "-host" alone or "-host x" waits for 2.
void HostGame(int position)
{
	int expected = 2;
	if (position + 1 < Args->NumArgs())
	{
		const int asked = atoi(Args->GetArg(position + 1));
		if (asked != 0)
			expected = asked;
	}
	if (expected > MAXNETNODES)
	{
		I_FatalError("You cannot host a game with %d players. The limit is currently %d.", expected, MAXNETNODES);
		return;
	}
	if (expected == 1)
	{
		// A game alone that keeps the multiplayer rules.
		SinglePlayerGroup();
		netgame = false;
		multiplayer = true;
		return;
	}
	IsHostMachine = true;
	StartNetwork(false);
	yelkcom.localplayer = 0;
	Printf("Console player number: %d\n", yelkcom.localplayer);
	yelkcom.nodecount = 1;
	// Registered while the group forms, so quitting meanwhile tells the others; the popterm after
	// the acknowledgements pairs with it.
	addterm(SendAbort, "SendAbort");

	StartScreen->NetInit("Waiting for players", expected);
	if (!StartScreen->NetLoop(Host_CheckForConnects, reinterpret_cast<void *>(intptr_t(expected))))
		exit(0);

	StartScreen->NetMessage("Sending all here.");
	StartScreen->NetInit("Done waiting", 1);
	FNetAcks acks = {};
	if (!StartScreen->NetLoop(Host_SendAllHere, &acks))
		exit(0);

	popterm();
	StartScreen->NetMessage("Go");
	// GO is never acknowledged, so it is repeated eight times to each guest.
	for (int round = 0; round < 8; round++)
	{
		for (int node = 1; node < yelkcom.nodecount; node++)
			PreSendKind(PRE_GO, &NodeAddress[node]);
	}
	StartScreen->NetMessage("Total players: %d", yelkcom.nodecount);
	yelkcom.ident = YELKCOM_ID;
	// One player per node, node n playing player n.
	yelkcom.playercount = yelkcom.nodecount;
	for (int node = 0; node < yelkcom.nodecount; node++)
		NodePlayer[node] = uint8_t(node);
}

bool Guest_ContactHost(void *)
{
	// Sent every round, so a lost connect, or a host not yet listening, is retried; noabort lets
	// the refused-connection errors pass meanwhile.
	PreSendKind(PRE_CONNECT, &NodeAddress[1]);
	const sockaddr_in *from;
	int length;
	while ((from = PreGet(&length, true)) != nullptr)
	{
		// Only the host, at node 1, is listened to.
		if (FindNode(from) != 1 || !PreWellFormed(*from, length))
			continue;
		switch (PreBuffer[1])
		{
		case PRE_CONACK:
			StartScreen->NetMessage("Total players: %d", PreBuffer[2]);
			StartScreen->NetInit("Waiting for other players", PreBuffer[2]);
			StartScreen->NetProgress(PreBuffer[3]);
			return true;
		case PRE_DISCONNECT:
			I_FatalError("The host cancelled the game.");
			return false;
		case PRE_ALLFULL:
			I_FatalError("The game is full.");
			return false;
		}
	}
	StartScreen->NetProgress(0);
	return false;
}

// The machine list of an all-here datagram: at most the six other guests, a
// receiver node inside the table, and every entry received.
bool AllHereWellFormed(int length)
{
	// For example, 3 entries need length >= 4 + 3 * 8 = 28.
	const int entries = PreBuffer[2];
	const int receiver = PreBuffer[3];
	return entries <= MAXNETNODES - 2 && receiver >= 1 && receiver < MAXNETNODES && length >= PRE_HEADER + PRE_ENTRY * entries;
}

bool Guest_WaitForOthers(void *)
{
	const sockaddr_in *from;
	int length;
	while ((from = PreGet(&length, false)) != nullptr)
	{
		if (FindNode(from) != 1 || !PreWellFormed(*from, length))
			continue;
		switch (PreBuffer[1])
		{
		case PRE_DISCONNECT:
			I_FatalError("The host cancelled the game.");
			return false;
		case PRE_ALLHERE:
			if (!AllHereWellFormed(length))
			{
				NetDropMalformed(*from);
				break;
			}
			// nodecount is still 2 until the first all-here arrives, so only that one fills the
			// table; later copies are only acknowledged again. The new count is the host, this
			// machine and the listed guests.
			if (yelkcom.nodecount == 2)
			{
				yelkcom.localplayer = PreBuffer[3];
				yelkcom.nodecount = int16_t(PreBuffer[2] + 2);
				StartScreen->NetMessage("Console player number: %d", yelkcom.localplayer);
				for (int j = 0; j < PreBuffer[2]; j++)
				{
					const uint8_t *entry = PreBuffer + PRE_HEADER + PRE_ENTRY * j;
					// Entries go from node 2 on, since node 1 is the host.
					sockaddr_in &address = NodeAddress[j + 2];
					address = {};
					address.sin_family = AF_INET;
					memcpy(&address.sin_addr.s_addr, entry, 4);
					memcpy(&address.sin_port, entry + 4, 2);
					NodePlayer[j + 2] = entry[6];
				}
			}
			StartScreen->NetMessage("Received All Here, sending ACK.");
			PreSendKind(PRE_ALLHEREACK, &NodeAddress[1]);
			break;
		case PRE_CONACK:
			StartScreen->NetProgress(PreBuffer[3]);
			break;
		case PRE_GO:
			StartScreen->NetMessage("Received \"Go.\"");
			return true;
		}
	}
	// Sent every round without GO, so the host keeps hearing from this guest.
	PreSendKind(PRE_KEEPALIVE, &NodeAddress[1]);
	return false;
}

void JoinGame(int position)
{
	const char *host = position + 1 < Args->NumArgs() ? Args->GetArg(position + 1) : nullptr;
	// The host's address must follow -join; a following option starting with '-' or '+' counts as
	// none.
	if (host == nullptr || host[0] == '-' || host[0] == '+')
	{
		I_FatalError("You need to specify the host machine's address");
		return;
	}
	IsHostMachine = false;
	StartNetwork(true);
	BuildAddress(&NodeAddress[1], host);
	NodePlayer[1] = 0;
	// This machine and the host, until the all-here message gives the rest.
	yelkcom.nodecount = 2;
	addterm(SendAbort, "SendAbort");

	StartScreen->NetInit("Contacting host", 0);
	if (!StartScreen->NetLoop(Guest_ContactHost, nullptr))
		exit(0);
	// The host has answered; now wait for the all-here message and GO.
	if (!StartScreen->NetLoop(Guest_WaitForOthers, nullptr))
		exit(0);

	popterm();
	StartScreen->NetMessage("Total players: %d", yelkcom.nodecount);
	yelkcom.ident = YELKCOM_ID;
	yelkcom.playercount = yelkcom.nodecount;
}

// The compressor of outgoing packets. Its state (some 270 KB at level 9) is
// made on the first packet and kept until the socket closes: setting it up
// for every packet cost far more than compressing one.
z_stream PacketDeflater;
// Set after deflateInit succeeds; CloseNetwork ends the state and clears this, so the next packet
// initialises again.
bool PacketDeflaterReady;

// What compress2 at level 9 does, on the kept state: the same bytes, and
// Z_BUF_ERROR when they do not fit in *size.
int DeflatePacket(uint8_t *out, uLongf *size, const uint8_t *in, uLong inlength)
{
	if (!PacketDeflaterReady)
	{
		PacketDeflater = {};
		const int code = deflateInit(&PacketDeflater, 9);
		if (code != Z_OK)
			return code;
		PacketDeflaterReady = true;
	}
	else if (const int code = deflateReset(&PacketDeflater); code != Z_OK)
	{
		return code;
	}
	PacketDeflater.next_in = const_cast<Bytef *>(in);
	PacketDeflater.avail_in = uInt(inlength);
	PacketDeflater.next_out = out;
	PacketDeflater.avail_out = uInt(*size);
	const int code = deflate(&PacketDeflater, Z_FINISH);
	if (code != Z_STREAM_END)
		return code == Z_OK ? Z_BUF_ERROR : code;
	*size = PacketDeflater.total_out;
	return Z_OK;
}

void PacketSend()
{
	if (yelkcom.datasize > MAX_MSGLEN)
	{
		I_FatalError("Netbuffer overflow!");
		return;
	}
	const int length = yelkcom.datasize;
	const uint8_t *out = yelkcom.data;
	int outlength = length;
	// Packets under 10 bytes go as they are. Otherwise byte 0, the kind, stays plain with
	// NCMD_COMPRESSED set and only the rest is deflated; that form is sent only when strictly
	// smaller, so a 40-byte packet that deflates to 30 bytes goes as 31.
	if (length >= 10)
	{
		TransmitBuffer[0] = yelkcom.data[0] | NCMD_COMPRESSED;
		// One byte less than a datagram, leaving room for the kind.
		uLongf size = MAX_DATAGRAM - 1;
		const int code = DeflatePacket(TransmitBuffer + 1, &size, yelkcom.data + 1, uLong(length - 1));
		if (code == Z_OK && int(size) + 1 < length)
		{
			out = TransmitBuffer;
			outlength = int(size) + 1;
		}
		else if (length > MAX_DATAGRAM)
		{
			I_Error("Net compression failed (zlib error %d)", code);
		}
	}
	// A lost datagram is asked for again by the receiver.
	sendto(NetSocket, out, size_t(outlength), 0, reinterpret_cast<const sockaddr *>(&NodeAddress[yelkcom.peernode]), sizeof(sockaddr_in));
}

void PacketGet()
{
	sockaddr_in from = {};
	socklen_t fromlen = sizeof(from);
	ssize_t c;
	int err = 0;
#ifdef THYRREL_TEST_HOOKS
	if (InjectedError != 0)
	{
		err = InjectedError;
		from = NodeAddress[InjectedNode];
		InjectedError = 0;
		c = -1;
	}
	else
#endif
	{
		c = recvfrom(NetSocket, TransmitBuffer, sizeof(TransmitBuffer), 0, reinterpret_cast<sockaddr *>(&from), &fromlen);
		if (c == -1)
			err = errno;
	}
	// -1 tells the caller that nothing was received.
	yelkcom.peernode = -1;
	if (c == -1)
	{
		if (err == EAGAIN || err == EWOULDBLOCK)
			return;
		// The drop reaches the caller as a one-byte packet from that node.
		if (err == ECONNRESET || err == ECONNREFUSED)
		{
			const int node = FindNode(&from);
			// Linux names no source with the error; nothing to retire then.
			if (node <= 0)
				return;
			const FString name = NetPlayerName(NodePlayer[node]);
			if (StartScreen != nullptr)
				StartScreen->NetMessage("The connection from %s was dropped.\n", name.GetChars());
			else
				Printf("The connection from %s was dropped.\n", name.GetChars());
			yelkcom.data[0] = 0x80;
			// The terminator after the one byte, as for a received packet below.
			yelkcom.data[1] = 0;
			yelkcom.datasize = 1;
			yelkcom.peernode = int16_t(node);
			return;
		}
		I_Error("GetPacket: %s", strerror(err));
	}
	const int node = FindNode(&from);
	if (node == -1)
	{
		// Late copies of a pre-game disconnect (SendAbort sends four) are dropped without a log
		// line.
		if (c != 2 || TransmitBuffer[0] != PRE_FAKE || TransmitBuffer[1] != PRE_DISCONNECT)
			DPrintf(2, "Dropped packet: Unknown host (%s:%d)\n", inet_ntoa(from.sin_addr), from.sin_port);
		return;
	}
	if (c == 0 || c > MAX_DATAGRAM)
	{
		NetDropMalformed(from);
		return;
	}
	if (TransmitBuffer[0] & NCMD_COMPRESSED)
	{
		// One byte less than MAX_MSGLEN, leaving byte 0 for the kind; a larger result makes
		// uncompress fail and the packet is dropped.
		uLongf size = MAX_MSGLEN - 1;
		const int code = uncompress(InflateBuffer, &size, TransmitBuffer + 1, uLong(c - 1));
		if (code != Z_OK)
		{
			Printf("Net decompression failed (zlib error %s)\n", M_ZLibError(code).GetChars());
			return;
		}
		yelkcom.data[0] = TransmitBuffer[0] & ~NCMD_COMPRESSED;
		memcpy(yelkcom.data + 1, InflateBuffer, size);
		yelkcom.datasize = int16_t(size + 1);
	}
	else
	{
		memcpy(yelkcom.data, TransmitBuffer, size_t(c));
		yelkcom.datasize = int16_t(c);
	}
	// The guard byte after the packet, where a user-info string read from it ends.
	yelkcom.data[yelkcom.datasize] = 0;
	yelkcom.peernode = int16_t(node);
}

} // namespace

void BuildAddress(sockaddr_in *address, const char *name)
{
	FString target = name;
	uint16_t port = GamePort;
	// "name:port" overrides the port; a port whose low 16 bits are zero, as with ":abc", is
	// reported and GamePort kept.
	if (const char *colon = strchr(name, ':'); colon != nullptr)
	{
		target = FString(name, colon - name);
		const int portnum = atoi(colon + 1);
		if ((portnum & 0xFFFF) == 0)
			Printf("Weird port: %s (using %d)\n", colon + 1, GamePort);
		else
			port = uint16_t(portnum);
	}
	bool isnamed = false;
	// A target of digits and dots alone is taken as a numeric address; any other character makes
	// it a name, resolved with getaddrinfo for IPv4 only.
	for (const char *c = target.GetChars(); *c != '\0'; c++)
	{
		if ((*c < '0' || *c > '9') && *c != '.')
		{
			isnamed = true;
			break;
		}
	}
	*address = {};
	address->sin_family = AF_INET;
	address->sin_port = htons(port);
	if (!isnamed)
	{
		address->sin_addr.s_addr = inet_addr(target.GetChars());
		Printf("Node number %d, address %s\n", yelkcom.nodecount, target.GetChars());
		return;
	}
	addrinfo hints = {};
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_DGRAM;
	addrinfo *found = nullptr;
	const int err = getaddrinfo(target.GetChars(), nullptr, &hints, &found);
	if (err != 0 || found == nullptr)
	{
		I_FatalError("gethostbyname: couldn't find %s\n%s", target.GetChars(), gai_strerror(err));
		return;
	}
	// Only the first result is used.
	address->sin_addr = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
	freeaddrinfo(found);
	Printf("Node number %d, hostname %s\n", yelkcom.nodecount, target.GetChars());
}

void CloseNetwork()
{
	// Each part is released once and marked, so a second call does nothing.
	if (NetSocket != -1)
	{
		close(NetSocket);
		NetSocket = -1;
	}
	if (PacketDeflaterReady)
	{
		deflateEnd(&PacketDeflater);
		PacketDeflaterReady = false;
	}
}

void I_InitNetwork()
{
	memset(&yelkcom, 0, sizeof(yelkcom));
	memset(NodeAddress, 0, sizeof(NodeAddress));
	memset(NodePlayer, 0, sizeof(NodePlayer));
	IsHostMachine = false;

	const char *v = Args->CheckValue("-dup");
	if (v != nullptr)
	{
		const int dup = atoi(v);
		// Clamped to 1..5: "-dup 0" gives 1, "-dup 9" gives 5, "-dup 3" gives 3.
		yelkcom.dupcount = int16_t(dup < 2 ? 1 : dup > 5 ? 5 : dup);
	}
	else
	{
		yelkcom.dupcount = 1;
	}

	v = Args->CheckValue("-port");
	if (v != nullptr)
	{
		GamePort = uint16_t(atoi(v));
		Printf("using alternate port %i\n", GamePort);
	}
	else
	{
		GamePort = DEFAULT_GAMEPORT;
	}

	// -host is checked first, so it wins when both options are given.
	if (const int position = Args->CheckParm("-host"); position != 0)
	{
		HostGame(position);
	}
	else if (const int joinpos = Args->CheckParm("-join"); joinpos != 0)
	{
		JoinGame(joinpos);
	}
	else
	{
		// With neither option: one player, neither netgame nor multiplayer.
		SinglePlayerGroup();
		netgame = false;
		multiplayer = false;
	}
}

void I_NetCmd()
{
	if (yelkcom.command == CMD_SEND)
		PacketSend();
	else if (yelkcom.command == CMD_GET)
		PacketGet();
	else
		I_Error("Bad net cmd: %i\n", yelkcom.command);
}

#ifdef THYRREL_TEST_HOOKS
// The port the system chose for an autoPort socket; 0 when none is open.
int Net_BoundPort()
{
	if (NetSocket == -1)
		return 0;
	sockaddr_in address = {};
	socklen_t length = sizeof(address);
	getsockname(NetSocket, reinterpret_cast<sockaddr *>(&address), &length);
	return ntohs(address.sin_port);
}

void Net_InjectReceiveError(int error, int node)
{
	InjectedError = error;
	InjectedNode = node;
}

void Net_SetNodeAddress(int node, const sockaddr_in &address, int player)
{
	NodeAddress[node] = address;
	NodePlayer[node] = uint8_t(player);
}

// Closing first also ends the deflate state, so the new socket starts fresh.
void Net_OpenSocketForTest()
{
	CloseNetwork();
	StartNetwork(true);
}
#endif
