#pragma once
// When the configuration file is loaded and written, and under which name.

class FGameConfigFile;

// The one configuration file; null before M_LoadDefaults and after the
// exit save.
extern FGameConfigFile *GameConfig;

// Creates GameConfig, runs its global set-up and has it saved at exit.
void M_LoadDefaults();
// Archives and writes the configuration, to filename for this one write
// when one is given; whether the file was written.
bool M_SaveDefaults(const char *filename);
// The save at exit: retried while writing fails and the user asks for it;
// then GameConfig goes away.
void M_SaveDefaultsFinal();
// Reports a failed save; whether to try again.
bool I_WriteIniFailed();
