#pragma once
// Letting the user choose among the base games found.

struct WadStuff;

// Returns defaultiwad at once when showwin is false; otherwise asks and
// returns the chosen index, or a negative number when the user cancels.
int I_PickIWad(WadStuff *wads, int numwads, bool showwin, int defaultiwad);
// Nothing to tell the desktop on this platform.
void I_SetIWADInfo();

// The question itself, asked on the terminal; tests put their own answer in
// its place.
extern int (*I_AskIWad)(WadStuff *wads, int numwads, int defaultiwad);
