// The lockstep loop: local tic commands are built as the clock advances and
// sent to every node, and a game tic runs only once every node's command for
// it has arrived. In a game alone the only node is this machine, whose
// packets loop back through a local store.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "actors/worldimports.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "network/net_transport.h"
#include "objects/dobjgc.h"
#include "platform/d_eventqueue.h"
#include "platform/d_runstate.h"
#include "platform/i_input.h"
#include "platform/i_timer.h"
#include "player/p_predict.h"
#include "sound/s_sound.h"
#include "swrenderer/view/r_viewpoint.h"

// The number of local tics built so far. NetBuildTics stores each one at localcmds[maketic %
// LOCALCMDTICS], and it is compared with gametic to limit how far building may run ahead.
int maketic;
// The number of local tics in one network tic. Network tic t covers local tics t*ticdup up to
// (t+1)*ticdup-1. NetUpdate does nothing while this is 0.
int ticdup = 1;
FILE *debugfile;
ticcmd_t localcmds[LOCALCMDTICS];
ticcmd_t netcmds[MAXPLAYERS][BACKUPTICS];
int nodeforplayer[MAXPLAYERS];
int playerfornode[MAXNETNODES];
// For each node, the first network tic whose commands have not yet arrived. TryRunTics runs game
// tics only below the lowest of these among the nodes in game.
int nettics[MAXNETNODES];
// Until the group is formed this machine is the only node.
bool nodeingame[MAXNETNODES] = {true};
bool nodejustleft[MAXNETNODES];
bool remoteresend[MAXNETNODES];
// For each node, the network tic that the next packet to it starts from. NetSendToNode advances it
// according to net_extratic, and a retransmit request in GetPackets sets it back.
int resendto[MAXNETNODES];
// Set to 10 when a retransmit request is accepted from a node, and lowered by each later packet
// from it. While it is positive, further requests are not accepted and resend-only updates still
// send.
int resendcount[MAXNETNODES];
int lastrecvtime[MAXPLAYERS];
int currrecvtime[MAXPLAYERS];
// For each node, the delay byte taken from its packets, stored by tic slot. NetKeepPace averages
// the arbitrator's row against row 0.
int netdelay[MAXNETNODES][BACKUPTICS];
int lastaverage;
int mastertics;
int oldnettics;
// One flag for each of the last four network tics, indexed by (maketic / ticdup) & 3. skiptics is
// set only when all four show this machine ahead.
int frameskip[4];
int skiptics;
int gametime;
uint8_t NetMode;
bool hadlate;
bool SyncReportPending = true;
int inconsistant[MAXPLAYERS];
bool playerwaiting[MAXPLAYERS];

namespace
{

// The tic clock at the latest entry into TryRunTics and at the one before.
int EnterTic;
int LastEnterTic;
// The tic clock when tics last ran.
int LastGlobalAdvance;

// Step 4 of the update: the local commands for newtics real tics. Returns
// the number built.
int NetBuildTics(int newtics)
{
	int built = 0;
	for (int i = 0; i < newtics; i++)
	{
		I_StartTic();
		D_ProcessEvents();
		// Building stops while paused, or when more than BACKUPTICS/2-2 network tics are built
		// ahead of gametic. Input was still pumped for that iteration.
		if (pauseext || (maketic - gametic) / ticdup > BACKUPTICS / 2 - 2)
			break;
		G_BuildTiccmd(&localcmds[maketic % LOCALCMDTICS]);
		maketic++;
		built++;

		// With ticdup 1, every tic is a whole group and is handed on at once.
		if (ticdup == 1 || maketic == 0)
		{
			Net_NewMakeTic();
		}
		else if (maketic % ticdup != 0)
		{
			// Presses show in prediction at once: each tic of the group so
			// far carries the buttons of the one after it.
			const int groupstart = maketic - maketic % ticdup;
			// Worked example with ticdup 3: after the second tic, maketic is 2 and groupstart is
			// 0. Tic 0 then gains the buttons of tic 1.
			for (int j = maketic - 2; j >= groupstart; j--)
				localcmds[j % LOCALCMDTICS].ucmd.buttons |= localcmds[(j + 1) % LOCALCMDTICS].ucmd.buttons;
		}
		else
		{
			// The group is complete: every tic of it runs the average move.
			int sums[6] = {};
			// Worked example with ticdup 2: yaws of 10 and 15 sum to 25, and both tics get 12,
			// because integer division truncates.
			const int groupstart = maketic - ticdup;
			for (int j = groupstart; j < maketic; j++)
			{
				const usercmd_t &u = localcmds[j % LOCALCMDTICS].ucmd;
				sums[0] += u.pitch;
				sums[1] += u.yaw;
				sums[2] += u.roll;
				sums[3] += u.forwardmove;
				sums[4] += u.sidemove;
				sums[5] += u.upmove;
			}
			for (int j = groupstart; j < maketic; j++)
			{
				usercmd_t &u = localcmds[j % LOCALCMDTICS].ucmd;
				u.pitch = int16_t(sums[0] / ticdup);
				u.yaw = int16_t(sums[1] / ticdup);
				u.roll = int16_t(sums[2] / ticdup);
				u.forwardmove = int16_t(sums[3] / ticdup);
				u.sidemove = int16_t(sums[4] / ticdup);
				u.upmove = int16_t(sums[5] / ticdup);
			}
			Net_NewMakeTic();
		}
	}
	return built;
}

// Ends the game with the system's message when the packet being built would
// not fit the shared buffer.
void NetRoom(const uint8_t *p, size_t needed)
{
	// The offset already written into the buffer plus the bytes still needed must stay within
	// MAX_MSGLEN.
	if (size_t(p - yelkcom.data) + needed > size_t(MAX_MSGLEN))
		I_FatalError("Netbuffer overflow!");
}

// One tic record: consistency, net command bytes, the user command message.
void NetWriteRecord(uint8_t *&p, int16_t consistency, const uint8_t *specs, size_t speclen, usercmd_t *ucmd,
                    const usercmd_t *basis)
{
	// The largest packed command is a flag byte, five button bytes and six
	// words.
	NetRoom(p, 2 + speclen + 1 + 1 + 5 + 12);
	WriteWord(consistency, &p);
	if (speclen > 0)
	{
		memcpy(p, specs, speclen);
		p += speclen;
	}
	WriteUserCmdMessage(ucmd, basis, &p);
}

// Step 8 for one node.
void NetSendToNode(int i, int lowtic, bool resendOnly, int count, int quitcount)
{
	// A resend-only update skips a node that has no resend pending, has not asked for one and has
	// already sent commands.
	if (resendOnly && resendcount[i] <= 0 && !remoteresend[i] && nettics[i] != 0)
		return;

	uint8_t *const data = yelkcom.data;
	uint8_t *p = data + 2;
	const int start = resendto[i];
	// Only the low byte of the start tic is sent. The receiver restores the full value with
	// ExpandTics.
	data[1] = uint8_t(start);
	// A packet-server arbitrator lowers lowtic to the slowest other node in game, excluding the
	// receiver. It then sends that value's low byte as the master tic, so this node is sent only
	// tics the others also have.
	if (NetMode == 1 && consoleplayer == Net_Arbitrator && i != 0)
	{
		for (int j = 1; j < yelkcom.nodecount; j++)
		{
			if (nodeingame[j] && j != i && nettics[j] < lowtic)
				lowtic = nettics[j];
		}
		*p++ = uint8_t(lowtic);
	}

	// A node already past lowtic yields zero tics, not a negative count.
	const int numtics = std::max(lowtic - start, 0);
	if (numtics > BACKUPTICS)
		I_Error("NetUpdate: Node %d missed too many tics", i);

	// With 0, the next packet starts at lowtic. With 1, the next packet repeats the last tic. With
	// 2, the next packet restarts from what has been received from that node.
	switch (*net_extratic)
	{
	case 0:
	default:
		resendto[i] = lowtic;
		break;
	case 1:
		resendto[i] = std::max(lowtic - 1, 0);
		break;
	case 2:
		resendto[i] = nettics[i];
		break;
	}

	if (numtics == 0 && resendOnly && !remoteresend[i] && nettics[i] != 0)
		return;

	uint8_t flags = 0;
	if (remoteresend[i])
	{
		flags |= NCMD_RETRANSMIT;
		*p++ = uint8_t(nettics[i]);
	}
	// Counts 0 to 2 fit in the flag bits. Larger counts set NCMD_XTICS and add a byte holding
	// count-3. For example, 5 is sent as 2, and NetParseHeader adds the 3 back.
	if (numtics <= 2)
	{
		flags |= uint8_t(numtics);
	}
	else
	{
		flags |= NCMD_XTICS;
		*p++ = uint8_t(numtics - 3);
	}
	if (quitcount > 0)
	{
		flags |= NCMD_QUITTERS;
		*p++ = uint8_t(quitcount);
		for (int j = 0; j < yelkcom.nodecount; j++)
		{
			if (nodejustleft[j])
				*p++ = uint8_t(playerfornode[j]);
		}
	}
	*p++ = uint8_t((maketic - numtics - gametic) / ticdup);

	// With no tics to send, the packet is only its header.
	if (numtics == 0)
	{
		data[0] = flags;
		HSendPacket(i, int(p - data));
		return;
	}

	int playerlist[MAXPLAYERS];
	int listed = 0;
	// In NetUpdate, count is one less than the number of human players. With 4 humans, count is 3:
	// the sender's own records plus 2 listed players, excluding the receiver's player and this
	// machine's player.
	if (count > 1 && i != 0 && consoleplayer == Net_Arbitrator)
	{
		flags |= NCMD_MULTI;
		*p++ = uint8_t(count);
		if (NetMode == 1)
		{
			for (int l = 0; l < MAXPLAYERS && listed < count - 1; l++)
			{
				if (playeringame[l] && players[l].Bot == nullptr && l != playerfornode[i] && l != consoleplayer)
				{
					playerlist[listed++] = l;
					*p++ = uint8_t(l);
				}
			}
		}
	}

	for (int t = start; t < start + numtics; t++)
	{
		// Each network tic is sent as the first local tic of its group. The previous group's
		// command serves as the basis for delta packing.
		const int local = (t * ticdup) % LOCALCMDTICS;
		size_t speclen;
		const uint8_t *specs = Net_TicStream(t, &speclen);
		const usercmd_t *basis = t > 0 ? &localcmds[((t - 1) * ticdup) % LOCALCMDTICS].ucmd : nullptr;
		NetWriteRecord(p, localcmds[local].consistancy, specs, speclen, &localcmds[local].ucmd, basis);
	}
	// Only other nodes get the relayed records of listed players, taken from netcmds.
	if (i != 0)
	{
		for (int l = 0; l < listed; l++)
		{
			const int player = playerlist[l];
			for (int t = start; t < start + numtics; t++)
			{
				const int slot = t % BACKUPTICS;
				int speclen;
				const uint8_t *specs = NetSpecs[player][slot].GetData(&speclen);
				const usercmd_t *basis = t > 0 ? &netcmds[player][(t - 1) % BACKUPTICS].ucmd : nullptr;
				NetWriteRecord(p, netcmds[player][slot].consistancy, specs, size_t(speclen), &netcmds[player][slot].ucmd, basis);
			}
		}
	}
	data[0] = flags;
	HSendPacket(i, int(p - data));
}

// Step 10: keeps this machine near the arbitrator's pace.
void NetKeepPace()
{
	// Peer mode: the pace target is the arbitrator's received tics, raised by the smoothed delay
	// difference when net_ticbalance is on.
	if (NetMode == 0)
	{
		const int m = nodeforplayer[Net_Arbitrator];
		int adjustment = 0;
		if (net_ticbalance)
		{
			int totalavg = 0, ownavg = 0;
			for (int j = 0; j < BACKUPTICS; j++)
			{
				totalavg += netdelay[m][j];
				ownavg += netdelay[0][j];
			}
			totalavg /= BACKUPTICS;
			ownavg /= BACKUPTICS;
			if (ownavg < totalavg)
				lastaverage = (ownavg + totalavg) / 2;
			else if (ownavg > totalavg + 2 && lastaverage > 0)
				lastaverage--;
			adjustment = lastaverage;
		}
		mastertics = nettics[m] + adjustment;
	}
	// Moving gametime back makes the next NetUpdate count one more new tic, so one extra command
	// is built.
	if (nettics[0] <= mastertics)
	{
		gametime--;
		if (debugfile != nullptr)
			fprintf(debugfile, "-");
	}
	const bool ahead = NetMode == 0 ? mastertics < oldnettics : oldnettics - mastertics > 3;
	frameskip[(maketic / ticdup) & 3] = ahead;
	// Only four network tics in a row of being ahead cause one tic to be skipped in the next
	// build.
	if (frameskip[0] && frameskip[1] && frameskip[2] && frameskip[3])
	{
		skiptics = 1;
		if (debugfile != nullptr)
			fprintf(debugfile, "+");
	}
	oldnettics = nettics[0];
}

int NetLowestTic()
{
	// Stays INT_MAX when no node is in game.
	int lowtic = INT_MAX;
	for (int i = 0; i < yelkcom.nodecount; i++)
	{
		if (nodeingame[i] && nettics[i] < lowtic)
			lowtic = nettics[i];
	}
	return lowtic;
}

bool NetCommandsMissing(int lowtic, int upto)
{
	// The 64-bit product keeps network tics times ticdup from overflowing before the comparison in
	// local tics.
	return int64_t(lowtic) * ticdup < int64_t(upto);
}

// The console and menus keep running, and the view follows the newest input,
// while commands are missing.
void NetTickWhileWaiting()
{
	C_Ticker();
	WorldImports.Network.M_Ticker();
	P_UnPredictPlayer();
	P_PredictPlayer(&players[consoleplayer]);
}

} // namespace

void NetUpdate()
{
	CallTrace.Note("NetUpdate");
	GC::CheckGC();
	// A ticdup of 0 would divide by zero below.
	if (ticdup == 0)
		return;

	// Before the tic clock is started (a frame drawn during start-up) no
	// real tic can have passed: packets are still taken in, nothing built.
	const int nowtime = I_GetTime != nullptr ? I_GetTime(false) : gametime;
	int newtics = nowtime - gametime;
	gametime = nowtime;
	if (newtics <= 0)
	{
		GetPackets();
		return;
	}

	int built = 0;
	// Pending skipped tics consume real tics before any command is built.
	if (newtics < skiptics)
	{
		skiptics -= newtics;
	}
	else
	{
		newtics -= skiptics;
		skiptics = 0;
		built = NetBuildTics(newtics);
	}

	// Nothing is sent or received in this mode.
	if (singletics)
		return;
	if (demoplayback)
	{
		// In demo playback, this machine counts as having received every built network tic.
		nettics[0] = resendto[0] = maketic / ticdup;
		return;
	}

	const int lowtic = maketic / ticdup;
	// Worked example with ticdup 2: maketic 5 with built 1 gives 5/2 = 2 and 4/2 = 2. No new group
	// was completed, so only resends go out.
	const bool resendOnly = lowtic == (maketic - built) / ticdup;

	int count = 1;
	int quitcount = 0;
	if (consoleplayer == Net_Arbitrator && NetMode == 1)
	{
		count = 1;
		for (int j = 0; j < MAXPLAYERS; j++)
		{
			if (playeringame[j] && players[j].Bot == nullptr)
				count++;
		}
		count -= 2;
		// When the arbitrator is the only human player, no one is left to be told of quitters, so
		// nodes that just left are removed at once.
		if (count <= 0)
		{
			for (int j = 0; j < yelkcom.nodecount; j++)
			{
				if (nodejustleft[j])
					PlayerIsGone(j, playerfornode[j]);
			}
			count = 1;
		}
		else
		{
			for (int j = 0; j < yelkcom.nodecount; j++)
				quitcount += nodejustleft[j];
		}
	}

	for (int i = 0; i < yelkcom.nodecount; i++)
	{
		if (!nodeingame[i])
			continue;
		// A packet-server client sends only to itself and to the arbitrator.
		if (NetMode == 1 && consoleplayer != Net_Arbitrator && i != 0 && i != nodeforplayer[Net_Arbitrator])
			continue;
		NetSendToNode(i, lowtic, resendOnly, count, quitcount);
	}

	GetPackets();

	// Pacing is adjusted only after a new network tic, and never by the arbitrator.
	if (!resendOnly && consoleplayer != Net_Arbitrator)
		NetKeepPace();
}

void Net_ClearBuffers()
{
	memset(localcmds, 0, sizeof(localcmds));
	memset(netcmds, 0, sizeof(netcmds));
	memset(nettics, 0, sizeof(nettics));
	memset(nodeingame, 0, sizeof(nodeingame));
	memset(nodeforplayer, 0, sizeof(nodeforplayer));
	memset(playerfornode, 0, sizeof(playerfornode));
	memset(remoteresend, 0, sizeof(remoteresend));
	memset(resendto, 0, sizeof(resendto));
	memset(resendcount, 0, sizeof(resendcount));
	memset(lastrecvtime, 0, sizeof(lastrecvtime));
	memset(currrecvtime, 0, sizeof(currrecvtime));
	memset(consistancy, 0, sizeof(consistancy));
	// After the reset, this machine is again the only node in game.
	nodeingame[0] = true;
	for (auto &stores : NetSpecs)
		for (FDynamicBuffer &store : stores)
			store.SetData(nullptr, 0);
	Net_ClearLoopback();
	gametic = 0;
	maketic = 0;
	LastGlobalAdvance = 0;
	// Building starts from now, not from when the clock was started.
	if (I_GetTime != nullptr)
		EnterTic = gametime = I_GetTime(false);
	LastEnterTic = EnterTic;
	Net_ResetLocalStream();
}

void Net_CheckLastReceived(int counts)
{
	// Lateness is checked only once more than 104 clock tics have passed since tics last ran or
	// since the previous check.
	if (I_GetTime(false) - LastGlobalAdvance <= 104)
		return;
	LastGlobalAdvance = I_GetTime(false);
	// A packet-server client waits only on the arbitrator, whose node is asked to resend.
	if (NetMode == 1 && consoleplayer != Net_Arbitrator)
	{
		const int node = nodeforplayer[Net_Arbitrator];
		if (debugfile != nullptr && !players[Net_Arbitrator].waiting)
			fprintf(debugfile, "Arbitrator is slow (%i to %i)\n", nettics[node], gametic + counts);
		hadlate = true;
		remoteresend[node] = true;
		players[Net_Arbitrator].waiting = true;
		return;
	}
	for (int i = 0; i < yelkcom.nodecount; i++)
	{
		if (!nodeingame[i])
			continue;
		player_t &player = players[playerfornode[i]];
		if (nettics[i] <= gametic + counts)
		{
			if (debugfile != nullptr && !player.waiting)
				fprintf(debugfile, "%i is slow (%i to %i)\n", i, nettics[i], gametic + counts);
			// This machine's own node is never marked late.
			if (i != 0)
			{
				hadlate = true;
				remoteresend[i] = true;
				player.waiting = true;
			}
		}
		else
		{
			player.waiting = false;
		}
	}
}

void TryRunTics()
{
	if (pauseext)
		r_NoInterpolate = true;
	const bool doWait = cl_capfps || r_NoInterpolate;

	LastEnterTic = EnterTic;
	EnterTic = doWait ? I_WaitForTic(EnterTic) : I_GetTime(false);

	NetUpdate();
	if (pauseext)
		return;

	int lowtic = NetLowestTic();
	// Counted in network tics: gametic is divided by ticdup except when ticdup is 1.
	const int availabletics = ticdup == 1 ? lowtic - gametic : lowtic - gametic / ticdup;
	const int realtics = EnterTic - LastEnterTic;

	// Worked examples with 4 tics available: 1 real tic runs 2 game tics to catch up, 3 real tics
	// run 3, and 5 real tics run 4.
	int counts;
	if (realtics < availabletics - 1)
		counts = realtics + 1;
	else if (realtics < availabletics)
		counts = realtics;
	else
		counts = availabletics;

	// When nothing is available and the frame does not wait, lateness is checked, the console and
	// menus tick if time passed, and the frame returns.
	if (counts == 0 && !doWait)
	{
		Net_CheckLastReceived(counts);
		if (realtics >= 1)
			NetTickWhileWaiting();
		return;
	}
	// A waiting frame always asks for at least one tic, and the loop below blocks for it.
	if (counts < 1)
		counts = 1;

	if (debugfile != nullptr)
		fprintf(debugfile, "=======real: %i  avail: %i  game: %i\n", realtics, availabletics, counts);

	while (NetCommandsMissing(lowtic, gametic + counts))
	{
		NetUpdate();
		lowtic = NetLowestTic();
		if (NetCommandsMissing(lowtic, gametic))
			I_Error("TryRunTics: lowtic < gametic");
		Net_CheckLastReceived(counts);
		// Waiting ends once the clock passes the entry tic. The frame then only ticks the console,
		// menus and prediction.
		if (I_GetTime(false) > EnterTic)
		{
			NetTickWhileWaiting();
			return;
		}
	}

	hadlate = false;
	for (player_t &player : players)
		player.waiting = false;
	LastGlobalAdvance = I_GetTime(false);

	// Prediction is undone before real tics run, and redone afterwards from the new state.
	P_UnPredictPlayer();
	while (counts-- > 0)
	{
		if (NetCommandsMissing(lowtic, gametic))
			I_Error("gametic>lowtic");
		if (*WorldImports.Network.advancedemo)
			WorldImports.Network.D_DoAdvanceDemo();
		if (debugfile != nullptr)
			fprintf(debugfile, "run tic %d\n", gametic);
		C_Ticker();
		WorldImports.Network.M_Ticker();
		I_GetTime(true);
		WorldImports.Network.G_Ticker();
		gametic++;
		// Updating between tics keeps commands built and sent while several tics run.
		NetUpdate();
	}
	P_PredictPlayer(&players[consoleplayer]);
	S_UpdateSounds(players[consoleplayer].camera);
}
