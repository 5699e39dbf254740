#pragma once
// The file-hash listing: the "-hashfiles" option opens "fileinfo.txt" for
// writing, and the lump directory appends one digest line per file and lump.

#include <cstdio>

// Null unless the listing was asked for.
extern FILE *hashfile;
