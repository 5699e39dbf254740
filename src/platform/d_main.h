#pragma once
// The start-up sequence, the main loop and the recovery from errors.

#include "platform/d_title.h"

// Batch mode ("-errorlog"): no progress messages, and start-up ends before
// the main loop.
extern bool batchrun;
// Restarts done so far; 0 on the first start.
extern int restart;
// The "restart" command asks the main loop to return.
extern bool wantToRestart;
// Every pass of the main loop runs exactly one tic, whatever the clock.
extern bool singletics;

// Runs the start-up sequence and the main loop, and restarts when asked.
// Returns only through an exception.
void D_YelkMain();
// Runs tics, reads input and draws until a restart is asked for.
void D_YelkLoop();
// Puts the game into a safe state after an error: no game, no menus, the
// full console at the next tic.
void D_ErrorCleanup();
