#pragma once
// Drawing one frame by game state.

// Draws the frame of the current game state and shows it.
void D_Display();

// Tics during which no screen wipe starts; start-up sets it so that a game
// started from the command line appears without one.
extern int NoWipe;
