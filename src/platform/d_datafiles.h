#pragma once
// Finding game data files by name (beside the program, as given, and in the
// configured search folders), expanding wildcards and folders, and the lists
// of files that a start-up pass loads.

#include "core/fstring.h"
#include "core/tarray.h"

class DArgs;
struct FExecList;

// The game data files of the current start-up pass, in load order.
extern TArray<FString> allwads;

// The first place where the name exists (the program's folder first when
// asked, then the name itself, then each "Path" of the section
// "FileSearch.Directories"), then the same with the extension added when
// the name has none. Null when nothing exists; the text lives until the
// next call.
const char *FindDataFile(const char *file, const char *ext, bool lookfirstinprogdir);

// Adds one file to the list: with check, a name that does not exist is
// looked up with FindDataFile (".wad") and reported when still missing.
// Position -1 appends; a position inside the list inserts there, one beyond
// it pads the list with empty names.
bool D_AddFile(TArray<FString> &wadfiles, const char *file, bool check, int position);

// Adds a file that can be found, else every file (never a folder) that
// matches the name as a wildcard pattern, in sorted order.
void D_AddWildFile(TArray<FString> &wadfiles, const char *value);

// Adds the files (or wildcard matches) named by the "Path" keys of a
// configuration section.
void D_AddConfigWads(TArray<FString> &wadfiles, const char *section);

// Adds every "*.wad" file of a folder as "<folder>/<name>"; a folder that
// cannot be entered adds nothing.
void D_AddDirectoryWads(TArray<FString> &wadfiles, const char *dir);

// Reads every file of the list as an exec file into the exec list, which is
// made when it is null and a file gives a line.
FExecList *D_MultiExec(DArgs *list, FExecList *exec);

// The command-line list of a pass: every "-file" value that can be found,
// else its wildcard matches, appended to pwads.
void D_AddCommandLineFiles(TArray<FString> &pwads);

// The autoload files of the chosen base game, appended to wadfiles, unless
// "-noautoload" or "disableautoload" turns them off: "yvox.wad", the shared
// and the user's skins folders, "Global.Autoload", then one section for
// each dotted prefix of LumpFilterIWAD.
void D_AddAutoloadFiles(TArray<FString> &wadfiles);
