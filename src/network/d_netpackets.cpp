// Game packets: sending and receiving them by node, their header, the tic
// records of every player, and the nodes that leave. Every length and count
// a received packet claims is checked against the bytes that arrived before
// anything is read or stored.

#include <algorithm>
#include <cstring>

#include "console/c_console.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "network/net_names.h"
#include "network/net_transport.h"
#include "platform/i_timer.h"

namespace
{

// The last packet sent to node 0; empty while its length is 0.
uint8_t LoopbackData[MAX_MSGLEN + 1];
int LoopbackLength;

// The header of a game packet, as far as the data holds it.
struct FPacketHeader
{
	int flags = 0;
	int startlow = 0;
	int masterlow = -1;     // the arbitrator's master tic byte, -1 when absent
	int retransmit = -1;    // the low byte to resend from, -1 when absent
	int numtics = 0;
	int quitcount = 0;
	int quitpos = 0;        // offset of the first quitter
	int delay = 0;
	int numplayers = 1;
	int playerpos = 0;      // offset of the second listed player
	int recordpos = 0;      // offset of the first tic record
};

// Whether the packet came from the arbitrator's node and carries its master
// tic byte: packet server, received by a machine that is not the arbitrator.
bool NetFromArbitrator(int node)
{
	return NetMode == 1 && node == nodeforplayer[Net_Arbitrator] && consoleplayer != Net_Arbitrator;
}

// Reads the header of a packet of length bytes. Returns the smallest length
// the header needs when it does not fit (above length), else 0.
int NetParseHeader(const uint8_t *data, int length, bool withMaster, FPacketHeader &h)
{
	h = FPacketHeader();
	if (length < 1)
		return 1;
	h.flags = data[0];
	int k = 1;
	auto need = [&](int count) { return k + count <= length; };
	if (!need(1))
		return k + 1;
	h.startlow = data[k++];
	if (withMaster)
	{
		if (!need(1))
			return k + 1;
		h.masterlow = data[k++];
	}
	if (h.flags & NCMD_RETRANSMIT)
	{
		if (!need(1))
			return k + 1;
		h.retransmit = data[k++];
	}
	h.numtics = h.flags & NCMD_XTICS;
	if (h.numtics == 3)
	{
		if (!need(1))
			return k + 1;
		h.numtics += data[k++];
	}
	if (h.flags & NCMD_QUITTERS)
	{
		if (!need(1))
			return k + 1;
		h.quitcount = data[k++];
		h.quitpos = k;
		k += h.quitcount;
	}
	if (!need(1))
		return k + 1;
	h.delay = data[k++];
	if (h.flags & NCMD_MULTI)
	{
		if (!need(1))
			return k + 1;
		h.numplayers = data[k++];
		h.playerpos = k;
		k += std::max(h.numplayers - 1, 0);
	}
	// A list longer than the data shows in the records' minimum.
	h.recordpos = k;
	return 0;
}

void NetLogBytes(const uint8_t *data, int length, int recordpos)
{
	for (int i = 0; i < length; i++)
		fprintf(debugfile, "%c%2x", i == recordpos ? '|' : ' ', data[i]);
}

// The debug line of a packet; sent lines end with the nodes' tics.
void NetLogPacket(bool sending, int node, int length)
{
	const uint8_t *data = yelkcom.data;
	const char *dir = sending ? " send " : "  get ";
	if (data[0] & NCMD_SETUP)
	{
		fprintf(debugfile, "%i/%i%s%i = SETUP [%3i]", gametic, maketic, dir, node, length);
	}
	else if (data[0] & NCMD_EXIT)
	{
		fprintf(debugfile, "%i/%i%s%i = EXIT [%3i]", gametic, maketic, dir, node, length);
	}
	else
	{
		FPacketHeader h;
		const bool withMaster = sending ? (NetMode == 1 && consoleplayer == Net_Arbitrator && node != 0) : NetFromArbitrator(node);
		const bool fits = NetParseHeader(data, length, withMaster, h) == 0;
		fprintf(debugfile, "%i/%i%s%i = (%i + %i, R %i) [%3i]", gametic, maketic, dir, node, ExpandTics(h.startlow),
		        h.numtics, h.retransmit < 0 ? -1 : ExpandTics(h.retransmit), length);
		NetLogBytes(data, length, fits ? h.recordpos : length);
		if (!sending && fits && h.numtics > 0)
		{
			fprintf(debugfile, " <<%4x>>\n", consistancy[playerfornode[node]][nettics[node] % BACKUPTICS] & 0xFFFF);
			return;
		}
	}
	if (!sending)
	{
		fprintf(debugfile, "\n");
		return;
	}
	fprintf(debugfile, " [[ ");
	for (int i = 0; i < yelkcom.nodecount; i++)
	{
		if (nodeingame[i])
			fprintf(debugfile, "%d ", nettics[i]);
		else
			fprintf(debugfile, "--- ");
	}
	fprintf(debugfile, "]]\n");
}

void NetBadPacket(int node)
{
	Printf("Bad packet from node %i\n", node);
	if (debugfile != nullptr)
		fprintf(debugfile, "---bad packet from node %i\n", node);
}

// The exit packet of an arbitrator that leaves a packet-server game carries
// where every other player's node should continue; values missing from the
// data leave resendto as it is.
void NetReadResendList(int leaver, const uint8_t *data, int length)
{
	int k = 2;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i] || i == leaver)
			continue;
		if (k + 4 > length)
			return;
		uint8_t *p = const_cast<uint8_t *>(data + k);
		const int value = ReadLong(&p);
		k += 4;
		if (i != consoleplayer)
			resendto[nodeforplayer[i]] = value;
	}
}

} // namespace

int ExpandTics(int low)
{
	const int base = maketic / ticdup;
	const int delta = low - (base & 0xFF);
	if (delta > 64)
		return (base & ~0xFF) - 256 + low;
	if (delta < -64)
		return (base & ~0xFF) + 256 + low;
	return (base & ~0xFF) + low;
}

void HSendPacket(int node, int length)
{
	if (node == 0)
	{
		memcpy(LoopbackData, yelkcom.data, size_t(length));
		LoopbackData[length] = 0;
		LoopbackLength = length;
		return;
	}
	if (debugfile != nullptr)
		NetLogPacket(true, node, length);
	if (demoplayback)
		return;
	if (!netgame)
		I_Error("Tried to transmit to another node");
	yelkcom.command = CMD_SEND;
	yelkcom.peernode = int16_t(node);
	yelkcom.datasize = int16_t(length);
	I_NetCmd();
}

bool HGetPacket()
{
	if (LoopbackLength > 0)
	{
		memcpy(yelkcom.data, LoopbackData, size_t(LoopbackLength) + 1);
		yelkcom.datasize = int16_t(LoopbackLength);
		yelkcom.peernode = 0;
		LoopbackLength = 0;
		return true;
	}
	if (!netgame || demoplayback)
		return false;
	yelkcom.command = CMD_GET;
	I_NetCmd();
	if (yelkcom.peernode == -1)
		return false;
	if (debugfile != nullptr)
		NetLogPacket(false, yelkcom.peernode, yelkcom.datasize);
	const int size = NetbufferSize();
	if (yelkcom.datasize != size)
	{
		Printf("Bad packet length %i (calculated %i)\n", yelkcom.datasize, size);
		if (debugfile != nullptr)
			fprintf(debugfile, "---bad packet length %i (calculated %i)\n", yelkcom.datasize, size);
		return false;
	}
	return true;
}

int NetbufferSize()
{
	const uint8_t *data = yelkcom.data;
	const int length = yelkcom.datasize;
	if (length >= 1 && (data[0] & (NCMD_EXIT | NCMD_SETUP)))
		return length;
	FPacketHeader h;
	if (const int needed = NetParseHeader(data, length, NetFromArbitrator(yelkcom.peernode), h); needed != 0)
		return needed;
	const int records = h.numplayers * h.numtics;
	const int minimum = h.recordpos + 3 * records;
	if (length < minimum)
		return minimum;
	uint8_t *p = const_cast<uint8_t *>(data + h.recordpos);
	if (SkipTicCmd(&p, records, data + length) < 0)
		return length + 1;
	return int(p - data);
}

int SkipTicCmd(uint8_t **stream, int count, const uint8_t *end)
{
	uint8_t *p = *stream;
	for (; count > 0; count--)
	{
		if (end - p < 2)
			return -1;
		p += 2;
		for (;;)
		{
			if (p >= end)
				return -1;
			const int type = *p++;
			if (type == DEM_USERCMD)
			{
				if (!PackedUserCmdFits(p, end))
					return -1;
				usercmd_t scratch;
				UnpackUserCmd(&scratch, nullptr, &p);
				break;
			}
			if (type == DEM_EMPTYUSERCMD)
				break;
			if (!Net_SkipCommand(type, &p, end))
				return -1;
		}
	}
	const int skipped = int(p - *stream);
	*stream = p;
	return skipped;
}

void ReadTicCmd(uint8_t **stream, int player, int tic, const uint8_t *end)
{
	const int slot = tic % BACKUPTICS;
	ticcmd_t *cmd = &netcmds[player][slot];
	cmd->consistancy = int16_t(ReadWord(stream));
	uint8_t *const specstart = *stream;
	int type;
	while ((type = ReadByte(stream)) != DEM_USERCMD && type != DEM_EMPTYUSERCMD)
	{
		if (!Net_SkipCommand(type, stream, end))
			I_Error("Truncated net command: %d", type);
	}
	NetSpecs[player][slot].SetData(specstart, int(*stream - specstart - 1));
	const usercmd_t *basis = tic > 0 ? &netcmds[player][(tic - 1) % BACKUPTICS].ucmd : nullptr;
	if (type == DEM_USERCMD)
	{
		if (UnpackUserCmd(&cmd->ucmd, basis, stream, end) < 0)
			I_Error("Truncated net command: %d", type);
	}
	else if (basis != nullptr)
	{
		cmd->ucmd = *basis;
	}
	else
	{
		cmd->ucmd = usercmd_t();
	}
}

void PlayerIsGone(int netnode, int netconsole)
{
	if (nodeingame[netnode])
	{
		int i;
		for (i = netnode + 1; i < yelkcom.nodecount; i++)
		{
			if (nodeingame[i])
				break;
		}
		if (i == yelkcom.nodecount)
			yelkcom.nodecount = int16_t(netnode);
		if (playeringame[netconsole])
			players[netconsole].playerstate = EPlayerState::Gone;
		nodeingame[netnode] = false;
		nodejustleft[netnode] = false;
	}
	else if (nodejustleft[netnode])
	{
		if (netnode + 1 == yelkcom.nodecount)
			yelkcom.nodecount = int16_t(netnode);
		if (playeringame[netconsole])
			players[netconsole].playerstate = EPlayerState::Gone;
		nodejustleft[netnode] = false;
	}
	else
	{
		return;
	}

	if (netconsole == Net_Arbitrator)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (i != netconsole && playeringame[i] && players[i].Bot == nullptr)
			{
				Net_Arbitrator = i;
				players[i].settings_controller = true;
				Printf("%s is the new arbitrator\n", NetPlayerName(i).GetChars());
				break;
			}
		}
		if (debugfile != nullptr && NetMode == 1)
		{
			if (Net_Arbitrator == consoleplayer)
				fprintf(debugfile, "I am the new master!\n");
			else
				fprintf(debugfile, "Node %d is the new master!\n", nodeforplayer[Net_Arbitrator]);
		}
	}

	if (demorecording)
		G_CheckDemoStatus();
}

void GetPackets()
{
	while (HGetPacket())
	{
		const int netnode = yelkcom.peernode;
		uint8_t *const data = yelkcom.data;
		const int length = yelkcom.datasize;

		if (data[0] & NCMD_SETUP)
		{
			// A node still arbitrating although the game has started.
			if (consoleplayer == Net_Arbitrator)
			{
				data[0] = 0x23;
				HSendPacket(netnode, 1);
			}
			continue;
		}

		const int netconsole = playerfornode[netnode];
		lastrecvtime[netconsole] = currrecvtime[netconsole];
		currrecvtime[netconsole] = int(I_MSTime());

		if (data[0] & NCMD_EXIT)
		{
			if (!nodeingame[netnode])
				continue;
			if (NetMode == 1 && netconsole != Net_Arbitrator)
			{
				// The arbitrator tells the others in its next packets.
				nodeingame[netnode] = false;
				nodejustleft[netnode] = true;
				continue;
			}
			PlayerIsGone(netnode, netconsole);
			if (NetMode == 1)
				NetReadResendList(netconsole, data, length);
			continue;
		}

		FPacketHeader h;
		NetParseHeader(data, length, NetFromArbitrator(netnode), h);

		// Nothing is stored from a packet that names players outside the
		// tables, more players than exist, more tics than the ring holds, or
		// a player whose earlier tics this machine does not have.
		bool bad = h.numplayers < 1 || h.numplayers > MAXPLAYERS || h.numtics > BACKUPTICS;
		for (int i = 0; i < h.quitcount && !bad; i++)
			bad = data[h.quitpos + i] >= MAXPLAYERS;
		const int start = ExpandTics(h.startlow);
		const int end = start + h.numtics;
		int playerbytes[MAXPLAYERS];
		playerbytes[0] = netconsole;
		for (int i = 1; i < h.numplayers && !bad; i++)
		{
			playerbytes[i] = data[h.playerpos + i - 1];
			bad = playerbytes[i] >= MAXPLAYERS || nettics[nodeforplayer[playerbytes[i]]] < start;
		}
		if (bad)
		{
			NetBadPacket(netnode);
			continue;
		}

		if (h.masterlow >= 0)
			mastertics = ExpandTics(h.masterlow);
		for (int i = 0; i < h.quitcount; i++)
		{
			const int quitter = data[h.quitpos + i];
			const int node = nodeforplayer[quitter];
			if (nodeingame[node] || nodejustleft[node])
				PlayerIsGone(node, quitter);
		}

		netdelay[netnode][(nettics[netnode] + 1) % BACKUPTICS] = h.delay;
		nodeforplayer[netconsole] = netnode;

		if (resendcount[netnode] <= 0 && (h.flags & NCMD_RETRANSMIT))
		{
			resendto[netnode] = ExpandTics(h.retransmit);
			if (debugfile != nullptr)
				fprintf(debugfile, "retransmit from %i\n", resendto[netnode]);
			resendcount[netnode] = 10;
		}
		else
		{
			resendcount[netnode]--;
		}

		if (end == nettics[netnode])
			continue;
		if (end < nettics[netnode])
		{
			if (debugfile != nullptr)
				fprintf(debugfile, "out of order packet (%i + %i)\n", start, h.numtics);
			continue;
		}
		if (start > nettics[netnode])
		{
			if (debugfile != nullptr)
				fprintf(debugfile, "missed tics from %i (%i to %i)\n", netnode, nettics[netnode], start);
			remoteresend[netnode] = true;
			continue;
		}

		remoteresend[netnode] = false;
		uint8_t *p = data + h.recordpos;
		const uint8_t *const dataend = data + length;
		for (int i = 0; i < h.numplayers; i++)
		{
			const int player = playerbytes[i];
			const int node = nodeforplayer[player];
			// A player already further along than this packet only has its
			// records skipped.
			const int held = std::min(nettics[node] - start, h.numtics);
			SkipTicCmd(&p, held, dataend);
			for (int tic = start + held; tic < end; tic++)
				ReadTicCmd(&p, player, tic, dataend);
			nettics[node] = std::max(nettics[node], end);
		}
	}
}

void D_QuitNetGame()
{
	if (!netgame || !usergame || consoleplayer == -1 || demoplayback)
		return;

	uint8_t *p = yelkcom.data;
	*p++ = NCMD_EXIT;
	*p++ = 0;
	if (NetMode == 1 && consoleplayer == Net_Arbitrator)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i] && i != consoleplayer)
				WriteLong(resendto[nodeforplayer[i]], &p);
		}
	}
	const int length = int(p - yelkcom.data);

	for (int round = 0; round < 4; round++)
	{
		if (NetMode == 1 && consoleplayer != Net_Arbitrator)
		{
			HSendPacket(nodeforplayer[Net_Arbitrator], length);
		}
		else
		{
			for (int i = 1; i < yelkcom.nodecount; i++)
			{
				if (nodeingame[i])
					HSendPacket(i, length);
			}
		}
		I_WaitVBL(1);
	}

	if (debugfile != nullptr)
	{
		fclose(debugfile);
		debugfile = nullptr;
	}
}

void Net_ClearLoopback()
{
	LoopbackLength = 0;
}
