#pragma once
// The local net command stream: everything that changes the play
// simulation other than movement travels as a net command, written here
// and executed on every machine in the same tic.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "console/c_cvars.h"
#include "core/tarray.h"

#include "gameflow/g_players.h"
#include "platform/d_ticcmd.h"

// Tic commands kept per player, indexed by tic modulo BACKUPTICS.
constexpr int BACKUPTICS = 36;

// Append to the stream of the tic being built, big-endian; dropped while no
// stream is open (before the first Net_NewMakeTic).
void Net_WriteByte(uint8_t byte);
void Net_WriteWord(short word);
void Net_WriteLong(int value);
// The IEEE single-precision bits, as a long.
void Net_WriteFloat(float value);
// The characters and the terminating NUL.
void Net_WriteString(const char *string);
void Net_WriteBytes(const uint8_t *block, int len);

// For tests only: the bytes written so far to the open tic's stream.
const TArray<uint8_t> &Net_LocalStream();
// For tests only: empties the open tic's stream, and opens the one of the
// current maketic when none is open yet.
void Net_ResetLocalStream();

// A growable byte store that keeps its allocation when emptied.
class FDynamicBuffer
{
public:
	FDynamicBuffer() = default;
	FDynamicBuffer(const FDynamicBuffer &) = delete;
	FDynamicBuffer &operator=(const FDynamicBuffer &) = delete;
	~FDynamicBuffer();

	// Copies len bytes; a null data empties the store.
	void SetData(const uint8_t *data, int len);
	// The stored bytes and their count; null when there are none.
	uint8_t *GetData(int *len = nullptr);

private:
	uint8_t *m_Data = nullptr; // owned, from new[]
	int m_Len = 0;
	int m_BufferLen = 0;
};

// The received net command bytes of every player for every tic slot.
extern FDynamicBuffer NetSpecs[MAXPLAYERS][BACKUPTICS];

// Runs the player's stored commands of the slot, on tics that are a
// multiple of ticdup, and empties the store unless a demo records it.
void RunNetSpecs(int player, int slot);

// Runs one command for the player who issued it, and moves the stream past
// exactly its arguments. The record must be complete: bytes from outside are
// checked with the bounded Net_SkipCommand first.
void Net_DoCommand(int type, uint8_t **stream, int player);
// Moves the stream past the arguments of a complete command that is not run.
void Net_SkipCommand(int type, uint8_t **stream);
// As above, for bytes from outside that end at end: false, with the stream
// unmoved, when the arguments would run past end.
bool Net_SkipCommand(int type, uint8_t **stream, const uint8_t *end);

// The player whose machine decides the game's settings.
extern int Net_Arbitrator;

// Leaves a network game.
void D_QuitNetGame();

// Machines in a game; node 0 is always this one.
constexpr int MAXNETNODES = 8;
// Locally built commands are kept by game tic in a ring of this size.
constexpr int LOCALCMDTICS = BACKUPTICS * 5;

// Flags of byte 0 of a game packet; the low two bits are the tic count, 3
// meaning that a count byte follows.
enum
{
	NCMD_EXIT = 0x80,
	NCMD_RETRANSMIT = 0x40,
	NCMD_SETUP = 0x20,
	NCMD_MULTI = 0x10,
	NCMD_QUITTERS = 0x08,
	NCMD_XTICS = 0x03,
};

// Game tic of the next command built locally.
extern int maketic;
// Tics that one network tic command stands for.
extern int ticdup;
// The commands built on this machine, by game tic modulo LOCALCMDTICS.
extern ticcmd_t localcmds[LOCALCMDTICS];
// The tic commands of each player, by network tic modulo BACKUPTICS.
extern ticcmd_t netcmds[MAXPLAYERS][BACKUPTICS];

// The node of each player, and the player of each node.
extern int nodeforplayer[MAXPLAYERS];
extern int playerfornode[MAXNETNODES];
// Per node: the network tic up to which commands have arrived (exclusive).
extern int nettics[MAXNETNODES];
extern bool nodeingame[MAXNETNODES];
// Per node: it left, and the others have not been told yet (packet server).
extern bool nodejustleft[MAXNETNODES];
// Per node: a resend must be asked of it.
extern bool remoteresend[MAXNETNODES];
// Per node: the first network tic of the next packet to it.
extern int resendto[MAXNETNODES];
// Per node: packets to receive before another resend request is honoured.
extern int resendcount[MAXNETNODES];
// Per player: millisecond times of the previous and the latest packet.
extern int lastrecvtime[MAXPLAYERS];
extern int currrecvtime[MAXPLAYERS];
// Per node: the delay bytes received from it.
extern int netdelay[MAXNETNODES][BACKUPTICS];
// The pace of the arbitrator: the last balanced delay, its network tic as
// seen here, node 0's network tic at the end of the last update, the
// running-ahead marks and the real tics still to drop.
extern int lastaverage;
extern int mastertics;
extern int oldnettics;
extern int frameskip[4];
extern int skiptics;
// The tic clock at the previous update.
extern int gametime;
// 0 peer to peer: every node sends to every node; 1 packet server: guests
// send to the arbitrator only, which relays everybody's commands.
extern uint8_t NetMode;
// Some node was found late by the stall check.
extern bool hadlate;
// The status bar has one desynchronisation report to make.
extern bool SyncReportPending;
// Per player: the tic at which its game was found to differ from ours; 0
// while in step. Nothing sets it until the consistency check is built.
extern int inconsistant[MAXPLAYERS];
// Per player: the game waits for its commands. Nothing sets it until the
// stall notices are built.
extern bool playerwaiting[MAXPLAYERS];

// Reads input and builds the local tic commands for the real time that has
// passed, sends every node the commands it lacks, receives what the others
// sent and keeps pace with the arbitrator. Safe between drawing steps.
void NetUpdate();
// Receives and stores every waiting packet.
void GetPackets();
// Sends the first length bytes of yelkcom's data to the node; node 0's
// packet loops back through a local store.
void HSendPacket(int node, int length);
// Receives one packet into yelkcom; false when none is waiting or it was
// refused.
bool HGetPacket();
// Forgets a packet looped back to node 0 and not read yet.
void Net_ClearLoopback();
// The length the header and records of the received packet imply; above
// the data length when they do not fit in it.
int NetbufferSize();
// A full network tic from its low 8 bits, near the one being built.
int ExpandTics(int low);
// Retires a node and its player.
void PlayerIsGone(int netnode, int netconsole);
// Reads the tic record of player for tic at the stream; the record has been
// checked to end before end.
void ReadTicCmd(uint8_t **stream, int player, int tic, const uint8_t *end);
// Skips count tic records, not past end: the bytes skipped, or -1 (stream
// unmoved) when a record would run past end.
int SkipTicCmd(uint8_t **stream, int count, const uint8_t *end);
// Starts the net command stream of a new tic.
void Net_NewMakeTic();
// The net command bytes this machine issued in a network tic that is no
// longer being built.
const uint8_t *Net_TicStream(int tic, size_t *len);
// Resets the exchange for a new game and after errors.
void Net_ClearBuffers();
// Runs as many game tics as the real time asks for and every node's
// commands allow.
void TryRunTics();
// The stall check: after 105 tics without advancing, marks the late nodes
// and asks them to resend.
void Net_CheckLastReceived(int counts);
// Forms the group and sets this machine's player and the tic duplication;
// a single-player start has nothing to arbitrate.
void D_CheckNetGame();
// The exchange of setup packets through the start-up screen's network
// loop, after which every node knows every player and the arbitrator's
// game settings; nothing with one node.
void D_ArbitrateNetStart();
// One round of it: true when this machine is done.
bool DoArbitrate(void *userdata);

// The network debug log, open only when the game was started with one;
// null otherwise.
extern FILE *debugfile;

// Frames are not capped while it is set.
EXTERN_CVAR(Bool, cl_capfps)
// Keeps this machine's pace near the arbitrator's (peer to peer).
EXTERN_CVAR(Bool, net_ticbalance)
// How much each packet sends again: 0 nothing, 1 one tic, 2 everything not
// acknowledged.
EXTERN_CVAR(Int, net_extratic)
