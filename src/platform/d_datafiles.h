#pragma once
// Finding game data files by name: beside the program, as given, and in the
// configured search folders.

#include "core/fstring.h"
#include "core/tarray.h"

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
