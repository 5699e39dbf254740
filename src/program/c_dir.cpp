// The "dir" listing. The directory and the pattern are found by testing the
// path, never by changing into it: the working directory cannot be left
// changed, whatever happens while the listing is printed.

#include "program/c_infocmds.h"

#include <sys/stat.h>
#include <unistd.h>

#include "console/c_console.h"
#include "core/cmdlib.h"
#include "platform/i_findfile.h"

namespace
{

// Whether the path is a directory the program could change into.
bool CanEnter(const char *path)
{
	struct stat info;
	return stat(path, &info) == 0 && S_ISDIR(info.st_mode) && access(path, X_OK) == 0;
}

} // namespace

void C_ListDirectory(const char *path)
{
	char curdir[256];
	if (getcwd(curdir, sizeof(curdir)) == nullptr)
	{
		Printf("Current path too long\n");
		return;
	}

	FString dir;
	FString match = "*";
	if (path == nullptr)
	{
		dir = curdir;
	}
	else
	{
		FString expanded = NicePath(path);
		if (CanEnter(expanded))
		{
			dir = expanded;
		}
		else
		{
			dir = ExtractFilePath(expanded);
			if (dir.IsEmpty())
				dir = "./";
			else
				expanded = expanded.Mid(dir.Len());
			if (expanded.IsNotEmpty())
				match = expanded;
			if (!CanEnter(dir))
			{
				Printf("%s not found\n", dir.GetChars());
				return;
			}
		}
	}
	if (dir[dir.Len() - 1] != '/')
		dir += '/';

	findstate_t c_file;
	void *file = I_FindFirst(dir + match, &c_file);
	if (file == I_FIND_NONE)
	{
		Printf("Nothing matching %s%s\n", dir.GetChars(), match.GetChars());
		return;
	}
	Printf("Listing of %s%s:\n", dir.GetChars(), match.GetChars());
	do
	{
		if (I_FindAttr(&c_file) & FA_DIREC)
			Printf(MSG_BOLD, "%s <dir>\n", I_FindName(&c_file));
		else
			Printf("%s\n", I_FindName(&c_file));
	} while (I_FindNext(file, &c_file) == 0);
	I_FindClose(file);
}
