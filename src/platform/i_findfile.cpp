/*
 * Emulates a find-first/find-next directory search. I_FindFirst reads every matching name in the
 * directory into the state, sorts it and returns the state itself as the handle. I_FindNext steps
 * through that list, while I_FindName and I_FindAttr report on the current entry.
 */
#include "platform/i_findfile.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

void *I_FindFirst(const char *filespec, findstate_t *fileinfo)
{
	const char *slash = strrchr(filespec, '/');
	const char *pattern = slash != nullptr ? slash + 1 : filespec;
	// The directory keeps its trailing slash so that I_FindAttr can append a name; a pattern with
	// no slash searches ./.
	fileinfo->Directory = slash != nullptr ? FString(filespec, slash - filespec + 1) : FString("./");
	fileinfo->Names.Clear();
	fileinfo->Current = 0;

	DIR *dir = opendir(fileinfo->Directory.GetChars());
	if (dir == nullptr)
		return I_FIND_NONE;
	while (dirent *entry = readdir(dir))
	{
		// Without FNM_PERIOD a wildcard matches a leading dot, so * also returns . and ..;
		// backslashes are taken literally.
		if (fnmatch(pattern, entry->d_name, FNM_NOESCAPE) == 0)
			fileinfo->Names.Push(entry->d_name);
	}
	closedir(dir);
	if (fileinfo->Names.Size() == 0)
		return I_FIND_NONE;

	// Byte order: the program runs in the C locale, where that is the
	// alphabetical order of the directory listing.
	std::sort(&fileinfo->Names[0], &fileinfo->Names[0] + fileinfo->Names.Size(),
	    [](const FString &a, const FString &b) { return strcmp(a.GetChars(), b.GetChars()) < 0; });
	return fileinfo;
}

int I_FindNext(void *handle, findstate_t *fileinfo)
{
	// Returns -1 once Current is on the last name, and leaves it there.
	if (handle == I_FIND_NONE || fileinfo->Current + 1 >= fileinfo->Names.Size())
		return -1;
	fileinfo->Current++;
	return 0;
}

int I_FindClose(void *handle)
{
	if (handle != I_FIND_NONE)
	{
		findstate_t *state = static_cast<findstate_t *>(handle);
		state->Names.Clear();
		state->Current = 0;
	}
	return 0;
}

int I_FindAttr(findstate_t *fileinfo)
{
	FString path = fileinfo->Directory + fileinfo->Names[fileinfo->Current];
	struct stat info;
	// stat follows links, and a name that cannot be stat'ed counts as a plain file.
	if (stat(path.GetChars(), &info) == 0 && S_ISDIR(info.st_mode))
		return FA_DIREC;
	return 0;
}

const char *I_FindName(findstate_t *fileinfo)
{
	return fileinfo->Names[fileinfo->Current].GetChars();
}
