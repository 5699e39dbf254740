// Directories as archives. Reading them is not in yet: a directory opens as
// nothing, so adding one to the lump directory adds no lumps.

#include "resourcefiles/resourcefile.h"

FResourceFile *FResourceFile::OpenDirectory(const char *, bool)
{
	return nullptr;
}

FResourceFile *CheckDir(const char *filename, FileReader *, bool quiet)
{
	return FResourceFile::OpenDirectory(filename, quiet);
}
