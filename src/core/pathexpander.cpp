// PathExpander's search list. Opening a file through it reads the lump
// directory, so openFileReader lives with the lump directory.

#include "core/pathexpander.h"

void PathExpander::addToPathlist(const char *s)
{
	FString copy = s;
	copy.ReplaceChars('\\', '/');
	Paths.Push(copy);
}

void PathExpander::clearPathlist()
{
	Paths.Clear();
}
