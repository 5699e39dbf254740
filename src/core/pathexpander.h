#pragma once
// PathExpander: opens a file of a software synthesizer (patch sets, sound
// fonts, their configuration files) from the lump directory, the disk or a
// list of search directories, in the order its mode sets.

#include "core/fstring.h"
#include "core/tarray.h"

class FileReader;

class PathExpander
{
public:
	enum
	{
		OM_LUMP = 0,     // lumps, then the disk
		OM_LUMPONLY = 1, // lumps only
		OM_FILE = 2,     // the disk only
	};

	// Directories with their backslashes turned into slashes; the last added
	// is searched first.
	TArray<FString> Paths;
	int OpenMode = OM_LUMP;

	void addToPathlist(const char *s);
	void clearPathlist();
	// A new reader the caller owns, or null. lumpnum receives the lump
	// opened, or -1 when the file came from the disk.
	FileReader *openFileReader(const char *name, int *lumpnum);
};
