#pragma once
// Drawing one frame by game state.

// Draws the frame of the current game state and shows it; a change of game
// state runs a screen wipe to its end inside the call.
void D_Display();

// Frames during which no screen wipe starts; each frame counts it down.
// Start-up sets it so that a game started from the command line appears
// without one, and a drawn icon so that the next state change does not
// wipe it away.
extern int NoWipe;

// The game state of the last frame drawn; a different game state starts a
// wipe. Also takes requests: -1 the configured wipe, -2 crossfade, -3 burn,
// -4 melt.
extern int wipegamestate;

// A texture to draw centred on the next frame, or null.
extern const char *D_DrawIcon;
// The full-screen HUD is wanted when the view fills the screen.
extern bool DrawFSHUD;
// Seconds spent in the last D_Display, for the frame statistics.
extern double FrameCycles;
