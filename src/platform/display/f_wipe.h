#pragma once
// Screen wipes between game states, worked on the 8-bit canvas of `screen`
// in place: the old picture is captured, the new frame drawn and captured,
// then each step shows a mix of the two until the new one has replaced it.

// Wipe types; a larger request is taken as the last.
enum
{
	wipe_None,
	wipe_Melt,
	wipe_Burn,
	wipe_Fade,
	wipe_NUMWIPES
};

// Captures the old picture for a wipe of that type; false when none runs.
bool wipe_StartScreen(int type);
// Captures the new picture and puts the old one back on the canvas.
void wipe_EndScreen();
// Advances the wipe by that many tics; true when it is over.
bool wipe_ScreenWipe(int ticks);
// Frees the pictures; the wipe is over.
void wipe_Cleanup();
