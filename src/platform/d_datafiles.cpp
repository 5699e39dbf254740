#include "platform/d_datafiles.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "console/c_console.h"
#include "console/c_execfile.h"
#include "console/gameconfigfile.h"
#include "core/cmdlib.h"
#include "objects/dargs.h"
#include "platform/i_findfile.h"
#include "platform/i_system.h"
#include "platform/m_config.h"

TArray<FString> allwads;

namespace
{

FString JoinPath(const FString &dir, const char *file)
{
	FString path = dir;
	if (path.IsEmpty() || path[path.Len() - 1] != '/')
		path += '/';
	path += file;
	return path;
}

// Adds the files that match the pattern, skipping folders. Names of a
// pattern with a folder part keep that part.
void AddWildMatches(TArray<FString> &wadfiles, const char *pattern)
{
	findstate_t findstate;
	void *handle = I_FindFirst(pattern, &findstate);
	if (handle == I_FIND_NONE)
		return;

	const char *sep = strrchr(pattern, '/');
	if (sep == nullptr)
		sep = strrchr(pattern, '\\');
	do
	{
		if (I_FindAttr(&findstate) & FA_DIREC)
			continue;
		if (sep == nullptr)
		{
			D_AddFile(wadfiles, I_FindName(&findstate), true, -1);
		}
		else
		{
			FString path(pattern, size_t(sep - pattern + 1));
			path += I_FindName(&findstate);
			D_AddFile(wadfiles, path.GetChars(), true, -1);
		}
	} while (I_FindNext(handle, &findstate) == 0);
	I_FindClose(handle);
}

void AddFoundOrWild(TArray<FString> &wadfiles, const char *value)
{
	const char *found = FindDataFile(value, ".wad", false);
	if (found != nullptr)
	{
		// The found text is overwritten by the next search.
		FString path = found;
		D_AddFile(wadfiles, path.GetChars(), true, -1);
	}
	else if (strpbrk(value, "*?[") != nullptr)
	{
		AddWildMatches(wadfiles, value);
	}
	else
	{
		// No pattern could match a name that was not found: say so rather
		// than load less than asked without a word.
		Printf("Can't find '%s'\n", value);
	}
}

} // namespace

const char *FindDataFile(const char *file, const char *ext, bool lookfirstinprogdir)
{
	static FString found;
	if (file == nullptr || *file == '\0')
		return nullptr;

	if (lookfirstinprogdir)
	{
		FString path = JoinPath(progdir, file);
		if (DirEntryExists(path.GetChars()))
			return (found = path).GetChars();
	}
	if (DirEntryExists(file))
		return (found = FString(file)).GetChars();

	if (GameConfig != nullptr && GameConfig->SetSection("FileSearch.Directories"))
	{
		const char *key;
		const char *value;
		while (GameConfig->NextInSection(key, value))
		{
			if (strcasecmp(key, "Path") != 0)
				continue;
			FString dir = NicePath(value);
			if (dir.IsEmpty())
				continue;
			FString path = JoinPath(dir, file);
			if (DirEntryExists(path.GetChars()))
				return (found = path).GetChars();
		}
	}

	if (ext != nullptr)
	{
		FString named = file;
		DefaultExtension(named, ext);
		return FindDataFile(named.GetChars(), nullptr, false);
	}
	return nullptr;
}

bool D_AddFile(TArray<FString> &wadfiles, const char *file, bool check, int position)
{
	if (file == nullptr || *file == '\0')
		return false;

	FString path = file;
	if (check && !DirEntryExists(file))
	{
		const char *where = FindDataFile(file, ".wad", false);
		if (where == nullptr)
		{
			Printf("Can't find '%s'\n", file);
			return false;
		}
		path = where;
	}
	path.ReplaceChars('\\', '/');

	if (position < 0)
	{
		wadfiles.Push(path);
	}
	else if (unsigned(position) < wadfiles.Size())
	{
		wadfiles.Insert(unsigned(position), path);
	}
	else
	{
		while (wadfiles.Size() < unsigned(position))
			wadfiles.Push(FString());
		wadfiles.Push(path);
	}
	return true;
}

void D_AddWildFile(TArray<FString> &wadfiles, const char *value)
{
	if (value == nullptr || *value == '\0')
		return;
	AddFoundOrWild(wadfiles, value);
}

void D_AddConfigWads(TArray<FString> &wadfiles, const char *section)
{
	if (GameConfig == nullptr || !GameConfig->SetSection(section))
		return;

	const char *key;
	const char *value;
	while (GameConfig->NextInSection(key, value))
	{
		if (strcasecmp(key, "Path") != 0)
			continue;
		FString wad = ExpandEnvVars(value);
		if (wad.IsEmpty())
			continue;
		// The search walks the search-folder section; the walk of this one
		// goes on where it was.
		FConfigFile::Position pos;
		GameConfig->GetPosition(pos);
		AddFoundOrWild(wadfiles, wad.GetChars());
		GameConfig->SetPosition(pos);
	}
}

void D_AddDirectoryWads(TArray<FString> &wadfiles, const char *dir)
{
	// Allocated by the C library, so no length limit cuts the folder off.
	char *curdir = getcwd(nullptr, 0);
	if (curdir == nullptr)
		return;

	FString skindir = dir;
	if (skindir.Len() > 0 && skindir[skindir.Len() - 1] == '/')
		skindir.Truncate(skindir.Len() - 1);

	// The names are checked from the folder the search started in, where a
	// relative folder name means what the caller meant.
	TArray<FString> names;
	if (chdir(skindir.GetChars()) == 0)
	{
		findstate_t findstate;
		void *handle = I_FindFirst("*.wad", &findstate);
		if (handle != I_FIND_NONE)
		{
			do
			{
				if (!(I_FindAttr(&findstate) & FA_DIREC))
					names.Push(skindir + "/" + I_FindName(&findstate));
			} while (I_FindNext(handle, &findstate) == 0);
			I_FindClose(handle);
		}
	}
	if (chdir(curdir) != 0)
		Printf("Could not return to %s\n", curdir);
	free(curdir);

	for (const FString &path : names)
		D_AddFile(wadfiles, path.GetChars(), true, -1);
}

FExecList *D_MultiExec(DArgs *list, FExecList *exec)
{
	for (int i = 0; i < list->NumArgs(); ++i)
		exec = C_ParseExecFile(list->GetArg(i), exec);
	return exec;
}

void D_AddCommandLineFiles(TArray<FString> &pwads)
{
	DArgs *files = Args->GatherFiles("-file");
	for (int i = 0; i < files->NumArgs(); ++i)
		D_AddWildFile(pwads, files->GetArg(i));
	files->Destroy();
}
