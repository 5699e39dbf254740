#pragma once
// Letting the user choose among the base games found.

class FString;
struct WadStuff;

// Returns defaultiwad at once when showwin is false; otherwise asks (a KDE
// dialog, the GTK dialog, else a prompt on the terminal) and returns the
// chosen index, or -1 to quit. Without a terminal nor a desktop dialog it
// takes defaultiwad.
int I_PickIWad(WadStuff *wads, int numwads, bool showwin, int defaultiwad);
// The GTK dialog; -1 when cancelled.
int I_PickIWad_Gtk(WadStuff *wads, int numwads, bool showwin, int defaultiwad);
// Whether GTK can open a window; decided on the first call.
bool I_GtkAvailable();
// The file name of a path, without its folders: both pickers list it.
const char *FileNameOnly(const FString &path);
// Nothing to tell the desktop on this platform.
void I_SetIWADInfo();

// The question itself, asked when showwin is set; tests of the base-game
// search put their own answer in its place.
extern int (*I_AskIWad)(WadStuff *wads, int numwads, int defaultiwad);
