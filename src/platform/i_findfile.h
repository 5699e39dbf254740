#pragma once
// Wildcard search of one directory: the entries of the directory whose names
// match a shell pattern, in alphabetical order.

#include "core/fstring.h"
#include "core/tarray.h"

// The attribute bit of a directory entry.
constexpr int FA_DIREC = 8;

struct findstate_t
{
	FString Directory;      // with its trailing '/', or "./"
	TArray<FString> Names;  // the matching entries, sorted
	unsigned Current = 0;
};

// What I_FindFirst returns when nothing matches. The handle is pointer-sized,
// as the search state's address is.
inline void *const I_FIND_NONE = reinterpret_cast<void *>(intptr_t(-1));

// Lists the directory part of the pattern (or ".") and keeps the entries whose
// names match the rest as a shell wildcard pattern; backslashes are ordinary
// characters. Returns the handle (the state), or I_FIND_NONE.
void *I_FindFirst(const char *filespec, findstate_t *fileinfo);
// Advances to the next entry: 0 while there is one, -1 at the end.
int I_FindNext(void *handle, findstate_t *fileinfo);
// Frees the listing; takes I_FIND_NONE too.
int I_FindClose(void *handle);
// FA_DIREC when the current entry is a directory, else 0.
int I_FindAttr(findstate_t *fileinfo);
// The current entry's name.
const char *I_FindName(findstate_t *fileinfo);
