#pragma once
// The start-up sequence, the main loop and the recovery from errors.

#include "platform/d_runstate.h"
#include "program/d_title.h"

// Runs the start-up sequence and the main loop, and restarts when asked.
// Returns only through an exception.
void D_YelkMain();
// Runs tics, reads input and draws until a restart is asked for.
void D_YelkLoop();
// Makes the renderer once per process; the exit functions delete it.
void I_CreateRenderer();
void I_DeleteRenderer();
// Puts the game into a safe state after an error: no game, no menus, the
// full console at the next tic.
void D_ErrorCleanup();
