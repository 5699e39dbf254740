// Start-up of a network game: the group is formed, this machine learns its
// player number and the networking mode, and in a game of several nodes the
// arbitration makes every node learn every player's user information and
// the arbitrator's game settings before anything runs.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/c_console.h"
#include "console/g_state.h"
#include "console/gameconfigfile.h"
#include "core/i_error.h"
#include "core/m_random.h"
#include "gameflow/d_gameoptions.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "network/net_transport.h"
#include "objects/dargs.h"
#include "platform/d_runstate.h"
#include "platform/m_config.h"
#include "platform/st_start.h"
#include "player/d_player.h"

namespace
{

// The kinds of setup packet; every one has the setup bit 0x20.
enum
{
	NCMD_SETUP_GUESTINFO = 0x20, // guest to arbitrator: its player and user information
	NCMD_SETUP_PLAYERINFO = 0x21, // arbitrator to a node: one player's user information
	NCMD_SETUP_SETTINGS = 0x22, // arbitrator to a node: the game settings
	NCMD_SETUP_GO = 0x23,       // arbitrator to every node: start
};

// The bytes after the kind and player that tell one build from another.
constexpr uint8_t NetStartVersion[3] = {255, 0, 234};

// What the arbitration has learnt, per node: the players it has detected
// (bit n for player n) and whether it has the game settings (0x80).
struct FArbitrateData
{
	uint32_t playersdetected[MAXNETNODES];
	uint8_t gotsetup[MAXNETNODES];
};

const char *NetModeName()
{
	return NetMode == 1 ? "packet server" : "peer to peer";
}

void NetStartBadPacket(int node)
{
	Printf("Bad packet from node %i\n", node);
}

uint32_t NetStartReadMask(const uint8_t *p)
{
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The header all kinds 0x20 and 0x21 share from byte 2 on.
void NetStartWriteHeader(uint8_t *data, uint32_t mask)
{
	memcpy(data + 2, NetStartVersion, sizeof(NetStartVersion));
	uint8_t *p = data + 5;
	WriteLong(int(mask), &p);
}

// A player's user information, or a user information the packet cannot
// carry, which ends the start-up.
uint8_t *NetStartWriteUserInfo(int player, uint8_t *p)
{
	if (!D_WriteUserInfoStrings(player, &p, yelkcom.data + MAX_MSGLEN, true))
		I_FatalError("Netbuffer overflow!");
	return p;
}

// A guest's or the arbitrator's report of a player (kinds 0x20 and 0x21).
// Every length is checked against what arrived before it is used, and the
// user-info string ends at the guard byte after the packet.
void NetStartPlayerInfo(FArbitrateData *data, int node)
{
	uint8_t *d = yelkcom.data;
	const int length = yelkcom.datasize;
	const bool fromguest = d[0] == NCMD_SETUP_GUESTINFO;
	const int header = fromguest ? 10 : 9;
	if (length < header || d[1] >= MAXPLAYERS)
	{
		NetStartBadPacket(node);
		return;
	}
	const int player = d[1];
	const int index = fromguest ? node : nodeforplayer[player];
	// Node 0 is this machine: nobody reports it to itself.
	if (index <= 0 || index >= MAXNETNODES)
	{
		NetStartBadPacket(node);
		return;
	}
	data->playersdetected[index] = NetStartReadMask(d + 5);
	if (fromguest)
		data->gotsetup[index] = d[9] & 0x80;
	uint8_t *strings = d + header;
	D_ReadUserInfoStrings(player, &strings, false);

	if (!nodeingame[index])
	{
		if (memcmp(d + 2, NetStartVersion, sizeof(NetStartVersion)) != 0)
			I_Error("Different Thyrrel versions cannot play a net game");
		nodeingame[index] = true;
		playeringame[player] = true;
		data->playersdetected[0] |= 1u << player;
		StartScreen->NetMessage("Found %s (node %d, player %d)", players[player].userinfo.GetName(), index, player + 1);
	}
}

// The arbitrator's game settings (kind 0x22): the map's NUL and the seed
// must lie within what arrived; the server variables are read no further.
void NetStartSettings(FArbitrateData *data, int node)
{
	uint8_t *d = yelkcom.data;
	const int length = yelkcom.datasize;
	const void *nul = length > 3 ? memchr(d + 3, 0, size_t(length - 3)) : nullptr;
	if (nul == nullptr || static_cast<const uint8_t *>(nul) + 1 + 4 > d + length)
	{
		NetStartBadPacket(node);
		return;
	}
	data->gotsetup[0] = 0x80;
	ticdup = d[1];
	yelkcom.dupcount = d[1];
	NetMode = d[2];
	startmap = reinterpret_cast<const char *>(d + 3);
	uint8_t *p = static_cast<uint8_t *>(const_cast<void *>(nul)) + 1;
	rngseed = uint32_t(ReadLong(&p));
	C_ReadCVars(&p, d + length);
}

// The arbitrator is done once it has every node's player, and every node
// has every player and the settings.
bool NetStartArbitratorDone(const FArbitrateData *data)
{
	const uint32_t all = yelkcom.nodecount >= 32 ? ~0u : (1u << yelkcom.nodecount) - 1;
	if (data->playersdetected[0] != all)
		return false;
	for (int i = 1; i < yelkcom.nodecount; i++)
	{
		if (data->playersdetected[i] != data->playersdetected[0] || data->gotsetup[i] == 0)
			return false;
	}
	return true;
}

// Sends every node the players it lacks, then the settings to every node
// that has not reported them.
void NetStartArbitratorSend(const FArbitrateData *data)
{
	uint8_t *d = yelkcom.data;
	for (int i = 1; i < yelkcom.nodecount; i++)
	{
		for (int j = 0; j < yelkcom.nodecount; j++)
		{
			const uint32_t bit = 1u << j;
			if (!(data->playersdetected[0] & bit) || (data->playersdetected[i] & bit))
				continue;
			d[0] = NCMD_SETUP_PLAYERINFO;
			d[1] = uint8_t(j);
			NetStartWriteHeader(d, data->playersdetected[0]);
			HSendPacket(i, int(NetStartWriteUserInfo(j, d + 9) - d));
		}
	}

	d[0] = NCMD_SETUP_SETTINGS;
	d[1] = uint8_t(yelkcom.dupcount);
	d[2] = NetMode;
	uint8_t *p = d + 3;
	const size_t maplen = startmap.Len() + 1;
	if (maplen + 3 + 4 > size_t(MAX_MSGLEN))
		I_FatalError("Netbuffer overflow!");
	memcpy(p, startmap.GetChars(), maplen);
	p += maplen;
	WriteLong(int(rngseed), &p);
	if (!C_WriteCVars(&p, d + MAX_MSGLEN, CVF_SERVERINFO, true))
		I_FatalError("Netbuffer overflow!");
	const int length = int(p - d);
	for (int i = 1; i < yelkcom.nodecount; i++)
	{
		if (data->gotsetup[i] == 0)
			HSendPacket(i, length);
	}
}

// A guest tells the arbitrator its player and user information; once the
// arbitrator has them, only the header.
void NetStartGuestSend(const FArbitrateData *data)
{
	uint8_t *d = yelkcom.data;
	d[0] = NCMD_SETUP_GUESTINFO;
	d[1] = uint8_t(consoleplayer);
	NetStartWriteHeader(d, data->playersdetected[0]);
	d[9] = data->gotsetup[0];
	uint8_t *end = NetStartWriteUserInfo(consoleplayer, d + 10);
	const bool known = (data->playersdetected[1] & (1u << consoleplayer)) != 0;
	HSendPacket(1, known ? 10 : int(end - d));
}

} // namespace

// One round: everything that arrived, then what the others still lack.
bool DoArbitrate(void *userdata)
{
	FArbitrateData *data = static_cast<FArbitrateData *>(userdata);
	while (HGetPacket())
	{
		const int node = yelkcom.peernode;
		const uint8_t kind = yelkcom.data[0];
		if (kind == NCMD_EXIT)
			I_FatalError("The game was aborted.");
		if (node == 0)
			continue;
		switch (kind)
		{
		case NCMD_SETUP_GUESTINFO:
		case NCMD_SETUP_PLAYERINFO: NetStartPlayerInfo(data, node); break;
		case NCMD_SETUP_SETTINGS: NetStartSettings(data, node); break;
		case NCMD_SETUP_GO: return true;
		default: break;
		}
	}

	if (consoleplayer == Net_Arbitrator)
	{
		if (NetStartArbitratorDone(data))
			return true;
		NetStartArbitratorSend(data);
	}
	else
	{
		NetStartGuestSend(data);
	}
	return false;
}

void D_ArbitrateNetStart()
{
	if (yelkcom.nodecount <= 1)
		return;
	autostart = true;
	FArbitrateData data = {};

	// This machine is node 0 and has its own player and user information.
	playerfornode[0] = consoleplayer;
	nodeforplayer[consoleplayer] = 0;
	nodeingame[0] = true;
	playeringame[consoleplayer] = true;
	data.playersdetected[0] = 1u << consoleplayer;
	if (consoleplayer == Net_Arbitrator)
	{
		for (int i = 1; i < yelkcom.nodecount; i++)
		{
			playerfornode[i] = i;
			nodeforplayer[i] = i;
		}
		data.gotsetup[0] = 0x80;
	}
	else
	{
		// The host numbers the players by node; here the arbitrator is node
		// 1, and the others shift past this machine.
		playerfornode[1] = 0;
		nodeforplayer[0] = 1;
		for (int n = 1; n < yelkcom.nodecount; n++)
		{
			if (n == consoleplayer)
				continue;
			const int node = n < consoleplayer ? n + 1 : n;
			nodeforplayer[n] = node;
			playerfornode[node] = n;
		}
	}

	StartScreen->NetInit("Exchanging game information", 1);
	if (!StartScreen->NetLoop(DoArbitrate, &data))
		exit(0);

	if (consoleplayer == Net_Arbitrator)
	{
		yelkcom.data[0] = NCMD_SETUP_GO;
		for (int i = 1; i < yelkcom.nodecount; i++)
			HSendPacket(i, 1);
	}

	if (debugfile != nullptr)
	{
		for (int i = 0; i < yelkcom.nodecount; i++)
			fprintf(debugfile, "player %d is on node %d\n", i, nodeforplayer[i]);
	}
	StartScreen->NetDone();
}

void D_CheckNetGame()
{
	for (int i = 0; i < MAXNETNODES; i++)
	{
		nodeingame[i] = false;
		nettics[i] = 0;
		remoteresend[i] = false;
		resendto[i] = 0;
	}

	const char *netmode = Args->CheckValue("-netmode");
	if (netmode != nullptr && atoi(netmode) != 0)
	{
		Printf("\x1cKNotice: Using PacketServer (netmode 1) over the internet is prone to running too slow on some "
		       "internet configurations.\nIf the game is running well below expected speeds, use netmode 0 (P2P) "
		       "instead.\n");
	}

	I_InitNetwork();
	if (yelkcom.ident != YELKCOM_ID)
		I_FatalError("Yelkcom buffer invalid!");

	consoleplayer = yelkcom.localplayer;
	players[0].settings_controller = true;
	// Alone, this machine's node is its player's; the arbitration fills the
	// tables of a group.
	playerfornode[0] = consoleplayer;
	nodeforplayer[consoleplayer] = 0;

	if (consoleplayer == Net_Arbitrator)
	{
		const char *how = "auto";
		if (netmode != nullptr)
		{
			NetMode = atoi(netmode) != 0 ? 1 : 0;
			how = "forced";
		}
		if (yelkcom.nodecount > 1)
			Printf("Selected \x1cH%s\x1c- networking mode. (%s)\n", NetModeName(), how);
		if (Args->CheckParm("-extratic"))
			net_extratic = 1;
	}

	D_SetupUserInfo();

	if (Args->CheckParm("-debugfile"))
	{
		char filename[20];
		snprintf(filename, sizeof(filename), "debug%i.txt", consoleplayer);
		Printf("debug output to: %s\n", filename);
		debugfile = fopen(filename, "w");
	}

	if (netgame)
	{
		if (GameConfig != nullptr)
			GameConfig->ReadNetVars();
		D_ArbitrateNetStart();
	}

	ticdup = yelkcom.dupcount;
	for (int i = 0; i < yelkcom.playercount; i++)
		playeringame[i] = true;
	for (int i = 0; i < yelkcom.nodecount; i++)
		nodeingame[i] = true;

	if (consoleplayer != Net_Arbitrator && yelkcom.nodecount > 1)
		Printf("Arbitrator selected \x1cH%s\x1c- networking mode.\n", NetModeName());
	if (!batchrun)
		Printf("player %i of %i (%i nodes)\n", consoleplayer + 1, yelkcom.playercount, yelkcom.nodecount);
}
