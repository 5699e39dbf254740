#include "platform/d_datafiles.h"

#include <strings.h>

#include "console/c_console.h"
#include "console/gameconfigfile.h"
#include "core/cmdlib.h"
#include "platform/i_system.h"
#include "platform/m_config.h"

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
		return (found = file).GetChars();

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
