#pragma once
// Drawing one frame by game state.

// Draws the frame of the current game state and shows it.
void D_Display();

// Tics during which no screen wipe starts; start-up sets it so that a game
// started from the command line appears without one.
extern int NoWipe;

// The game state of the last frame drawn; a different game state starts a
// wipe. Also takes requests: -1 the configured wipe, -2 crossfade, -3 burn,
// -4 melt.
extern int wipegamestate;
