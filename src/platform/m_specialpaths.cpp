#include "platform/m_specialpaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cmdlib.h"
#include "platform/i_system.h"

namespace
{

// stat of a name with a trailing '/' fails for a plain file, which must
// read as "there, but not a folder".
int StatFolder(const FString &path, struct stat *info)
{
	FString name = path;
	while (name.Len() > 1 && name[name.Len() - 1] == '/')
		name.Truncate(name.Len() - 1);
	return stat(name.GetChars(), info);
}

// Without "~/.config" there is no place for the program's folder; a file of
// that name is not something to replace.
void EnsureConfigFolder()
{
	FString configPath = NicePath("~/.config/");
	struct stat info;
	if (StatFolder(configPath, &info) == -1)
	{
		if (mkdir(configPath.GetChars(), S_IRUSR | S_IWUSR | S_IXUSR) == -1)
			I_FatalError("Failed to create ~/.config directory:\n%s", strerror(errno));
	}
	else if (!S_ISDIR(info.st_mode))
	{
		I_FatalError("~/.config must be a directory");
	}
}

} // namespace

FString GetUserFile(const char *file)
{
	FString path = NicePath("~/.config/thyrrel/");
	struct stat info;
	if (StatFolder(path, &info) == -1)
	{
		EnsureConfigFolder();

		// Users of older versions keep their files: the old folder moves.
		bool moved = false;
		FString oldpath = NicePath("~/.thyrrel/");
		if (StatFolder(oldpath, &info) != -1)
		{
			if (rename(oldpath.GetChars(), path.GetChars()) == -1)
			{
				I_Error("Failed to move old thyrrel directory (%s) to new location (%s).", oldpath.GetChars(),
				    path.GetChars());
			}
			moved = true;
		}
		if (!moved && mkdir(path.GetChars(), S_IRUSR | S_IWUSR | S_IXUSR) == -1)
			I_FatalError("Failed to create %s directory:\n%s", path.GetChars(), strerror(errno));
	}
	else if (!S_ISDIR(info.st_mode))
	{
		I_FatalError("%s must be a directory", path.GetChars());
	}
	path += file;
	return path;
}

FString M_GetConfigPath([[maybe_unused]] bool for_reading)
{
	return GetUserFile("thyrrel.ini");
}

FString M_GetAutoexecPath()
{
	return GetUserFile("autoexec.cfg");
}

FString M_GetCajunPath(const char *file)
{
	FString path = GetUserFile(file);
	if (FileExists(path.GetChars()))
		return path;
	path = FString("/usr/local/share/") + file;
	if (FileExists(path.GetChars()))
		return path;
	return FString();
}

FString M_GetCachePath(bool create)
{
	FString path = NicePath("~/.config/quorvane/cache");
	if (create)
		CreatePath(path.GetChars());
	return path;
}

FString M_GetScreenshotsPath()
{
	return NicePath("~/.config/thyrrel/screenshots/");
}

FString M_GetSavegamesPath()
{
	return NicePath("~/.config/thyrrel");
}
