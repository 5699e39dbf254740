#pragma once
// The local net command stream: everything that changes the play
// simulation other than movement travels as a net command, written here
// and executed on every machine in the same tic.

#include <cstdint>
#include <cstdio>

#include "console/c_cvars.h"
#include "core/tarray.h"

void Net_WriteByte(uint8_t byte);
void Net_WriteWord(short word);
void Net_WriteLong(int value);
// The IEEE single-precision bits, as a long.
void Net_WriteFloat(float value);
// The characters and the terminating NUL.
void Net_WriteString(const char *string);

// Until the network loop exists there is one local stream, always open,
// that nothing executes; these read and empty it.
const TArray<uint8_t> &Net_LocalStream();
void Net_ResetLocalStream();

// Runs one command of an executed tic for the player who issued it, and
// moves the stream past its arguments. Until the network loop exists only
// the network event is known.
void Net_DoCommand(int type, uint8_t **stream, int player);
// Moves the stream past the arguments of a command that is not run.
void Net_SkipCommand(int type, uint8_t **stream);

// The player whose machine decides the game's settings.
extern int Net_Arbitrator;

// Leaves a network game.
void D_QuitNetGame();

#include "gameflow/g_players.h"
#include "platform/d_ticcmd.h"

// Tic commands kept per player, indexed by tic modulo BACKUPTICS.
constexpr int BACKUPTICS = 36;

// Tic commands built so far.
extern int maketic;
// Tics that one network tic command stands for.
extern int ticdup;
// The tic commands of each player.
extern ticcmd_t netcmds[MAXPLAYERS][BACKUPTICS];
// Runs the net commands that the player queued for the tic of backup slot
// buf. Until the network loop buffers them, the call is recorded in
// StandInLog.
void RunNetSpecs(int player, int buf);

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
