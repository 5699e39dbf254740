#pragma once
// The UDP transport: one non-blocking socket, the group of machines formed
// before the game, and the shared buffer through which the game layer sends
// and receives its packets by node number.

#include <cstdint>

#include <netinet/in.h>

#include "network/d_net.h"

// The identity word written into yelkcom once the group is formed.
constexpr uint32_t YELKCOM_ID = 0x4E455430;
// The largest packet the game layer may hand over, and the largest datagram
// that travels.
constexpr int MAX_MSGLEN = 14000;
constexpr int MAX_DATAGRAM = 8000;
// The port a game is hosted on unless "-port" says otherwise.
constexpr int DEFAULT_GAMEPORT = 5029;

// The flag bit of a datagram whose bytes after the first are zlib data.
constexpr uint8_t NCMD_COMPRESSED = 0x04;

enum
{
	CMD_SEND = 1,
	CMD_GET = 2,
};

// Kinds of the pre-game datagrams, byte 1 after the marker 0x30.
enum
{
	PRE_CONNECT = 0,
	PRE_KEEPALIVE = 1,
	PRE_DISCONNECT = 2,
	PRE_ALLHERE = 3,
	PRE_CONACK = 4,
	PRE_ALLFULL = 5,
	PRE_ALLHEREACK = 6,
	PRE_GO = 7,
};
constexpr uint8_t PRE_FAKE = 0x30;

struct yelkcom_t
{
	uint32_t ident;
	int16_t command;     // CMD_SEND or CMD_GET
	int16_t peernode;    // the node to send to, or the one that sent; -1 nothing
	int16_t datasize;    // bytes in data
	int16_t nodecount;   // machines in the game, this one included
	int16_t dupcount;    // game tics per network tic
	int16_t localplayer; // this machine's player number
	int16_t playercount;
	// The packet, and one guard byte that is always 0 after a received packet,
	// so that a string read from it ends inside the buffer.
	uint8_t data[MAX_MSGLEN + 1];
};

extern yelkcom_t yelkcom;

// Reads "-dup", "-port", "-host" and "-join", forms the group as host, guest
// or single player, and fills yelkcom.
void I_InitNetwork();
// Performs yelkcom's command: one datagram out to peernode, or one in.
void I_NetCmd();
// Fills address from "host[:port]": a dotted number is converted, a name
// looked up; the port defaults to the game port.
void BuildAddress(sockaddr_in *address, const char *name);
// The exit function of a bound socket: closes it.
void CloseNetwork();

#ifdef THYRREL_TEST_HOOKS
// The local port of the bound socket; 0 when none is open.
int Net_BoundPort();
// The next receive fails with the error as if the datagram had come from the
// node, so that the error paths of a real socket can be reached.
void Net_InjectReceiveError(int error, int node);
// Gives node its address and player, for tests that form the tables of a
// game themselves.
void Net_SetNodeAddress(int node, const sockaddr_in &address, int player);
// Opens the socket as a guest does (any port), without a handshake.
void Net_OpenSocketForTest();
#endif
