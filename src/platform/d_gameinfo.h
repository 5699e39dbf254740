#pragma once
// The GAMEINFO lump of the mods given on the command line: which base game
// they want, which files they load first, and their start-up screen.

#include "core/fstring.h"
#include "core/tarray.h"

class FIWadManager;
struct FIWadEntry;

// Set by the "nospriterename" key: sprite renaming then applies to the
// sprites of every file, not only the base game's.
extern bool nospriterename;

// The base game file chosen on the previous pass; used again when no
// GAMEINFO names one.
extern FString lastIWAD;

// Reads one GAMEINFO text of the file fn: LOAD files go to the front of
// pwads, the start-up keys to YelkStartupInfo. Returns the IWAD value, empty
// when there is none. Malformed text is a script error.
FString D_ParseGameInfo(TArray<FString> &pwads, const char *fn, const char *data, int size);

// Looks through pwads from the last file to the first and reads the last
// GAMEINFO lump of the first file that has one; the others are not read.
// Returns its IWAD value, empty when there is none.
FString D_CheckGameInfo(TArray<FString> &pwads);

// The files of one start-up pass up to the base game: fills pwads from the
// command line, reads their GAMEINFO and lets the manager choose the base
// game (the one GAMEINFO names, else lastIWAD), which starts allwads.
const FIWadEntry *D_ChooseBaseGame(FIWadManager &iwad_man, TArray<FString> &pwads, const char *basewad);
