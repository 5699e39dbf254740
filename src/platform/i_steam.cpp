// Game-store folders: the store client's configuration lists its library
// folders; each holds the games under fixed install folder names.

#include "platform/i_steam.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/cmdlib.h"
#include "core/i_error.h"
#include "core/sc_man.h"

namespace
{

// The install folder names of the supported base games in the store. None
// is known yet, so no library folder yields a game.
const char *const SteamInstallFolders[] = {nullptr};
constexpr size_t NumSteamInstallFolders = 0;

// Passes over the value or the whole block that follows a key.
void SkipValue(FScanner &sc)
{
	sc.MustGetString();
	if (!sc.Compare("{"))
		return;
	for (int depth = 1; depth > 0;)
	{
		sc.MustGetString();
		if (sc.Compare("{"))
			depth++;
		else if (sc.Compare("}"))
			depth--;
	}
}

// Reads the keys of the current block until the wanted one and enters its
// block; false when the block ends first.
bool EnterBlock(FScanner &sc, const char *wanted)
{
	while (sc.GetString() && !sc.Compare("}"))
	{
		if (sc.Compare(wanted))
		{
			sc.MustGetStringName("{");
			return true;
		}
		SkipValue(sc);
	}
	return false;
}

// The library folders named in the client's configuration.
void ReadLibraries(const char *config, TArray<FString> &libraries)
{
	FScanner sc;
	sc.OpenFile(config);
	sc.SetCMode(true);
	for (const char *level : {"InstallConfigStore", "Software", "Valve", "Steam"})
	{
		if (!EnterBlock(sc, level))
			return;
	}
	while (sc.GetString() && !sc.Compare("}"))
	{
		if (strncasecmp(sc.TokenText, "BaseInstallFolder_", 18) == 0)
		{
			sc.MustGetString();
			libraries.Push(FString(sc.TokenText) + "/steamapps/common");
		}
		else
		{
			SkipValue(sc);
		}
	}
}

bool IsFolder(const FString &path)
{
	struct stat info;
	return stat(path.GetChars(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

TArray<FString> I_GetGogPaths()
{
	return TArray<FString>();
}

TArray<FString> I_GetSteamPath()
{
	return I_GetSteamPath(SteamInstallFolders, NumSteamInstallFolders);
}

TArray<FString> I_GetSteamPath(const char *const *installfolders, size_t count)
{
	TArray<FString> result;
	const char *home = getenv("HOME");
	if (home == nullptr || *home == '\0')
		return result;

	FString config = FString(home) + "/.steam/config/config.vdf";
	if (!FileExists(config.GetChars()))
		config = FString(home) + "/.local/share/Steam/config/config.vdf";

	TArray<FString> libraries;
	try
	{
		ReadLibraries(config.GetChars(), libraries);
	}
	catch (const CRecoverableError &)
	{
		// The store search never fails start-up: an unreadable or
		// malformed configuration only means no store folders.
		return result;
	}
	libraries.Push(FString(home) + "/.local/share/Steam/SteamApps/common");

	for (const FString &library : libraries)
	{
		for (size_t i = 0; i < count; i++)
		{
			FString folder = library + "/" + installfolders[i];
			if (IsFolder(folder))
				result.Push(folder);
		}
	}
	return result;
}
