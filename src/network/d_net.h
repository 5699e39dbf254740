#pragma once
// The local net command stream: everything that changes the play
// simulation other than movement travels as a net command, written here
// and executed on every machine in the same tic.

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

// Tic commands built so far.
extern int maketic;
// Tics that one network tic command stands for.
extern int ticdup;
// The tic commands of each player.
extern ticcmd_t netcmds[MAXPLAYERS][BACKUPTICS];

// Reads input and builds the console player's tic commands up to the
// current tic of the clock, at most BACKUPTICS / 2 ahead of the game.
void NetUpdate();
// Starts the net command stream of a new tic.
void Net_NewMakeTic();
// Forgets every tic command built and not yet run.
void Net_ClearBuffers();
// Waits for at least one due tic and runs every due tic: the title step
// when due, the console, menu and game tickers, the tic counters and a
// collection step when due.
void TryRunTics();
// Sets up the network game; a single-player start has nothing to arbitrate.
void D_CheckNetGame();

// The network debug log, open only when the game was started with one;
// null otherwise.
extern FILE *debugfile;

// Frames are not capped while it is set.
EXTERN_CVAR(Bool, cl_capfps)
