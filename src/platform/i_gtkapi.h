#pragma once
// GTK is loaded when a dialog first needs it, not with the program: a start
// that never shows one (every start that finds its game, or has no desktop)
// maps none of GTK's libraries. The dialog files include the GTK headers for
// their types only and reach every GTK function through these look-ups.

// Loads GTK 3 on the first call and keeps it for the rest of the process;
// false, every time, when it cannot be loaded.
bool I_LoadGtk();
// The named function of the loaded GTK or of a library it uses; null when
// GTK is not loaded or has no such function.
void *I_GtkSymbol(const char *name);
