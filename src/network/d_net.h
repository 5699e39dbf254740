#pragma once
// The local net command stream: everything that changes the play
// simulation other than movement travels as a net command, written here
// and executed on every machine in the same tic.

#include <cstdint>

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

// The player whose machine decides the game's settings.
extern int Net_Arbitrator;

// Leaves a network game.
void D_QuitNetGame();

// Frames are not capped while it is set.
EXTERN_CVAR(Bool, cl_capfps)
