#pragma once
// The game's tic: what the main loop and the network's tic runner call once
// a tic.

// Runs one game tic: respawns and removes players, carries out the deferred
// actions, feeds every player in the game its tic command (from the network
// buffers or a playing demo), checks network consistency, sends the UI tick
// and runs the ticker of the game state.
void G_Ticker();
