/*
 * Owns the one configuration object: loading creates it and registers the exit save; a save
 * archives global data, then the game's section when a config name is set, and writes the file;
 * the exit save retries while the failure report asks, then deletes the object.
 */
#include "platform/m_config.h"

#include <cerrno>
#include <cstring>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/gameconfigfile.h"
#include "core/foundationimports.h"
#include "platform/i_system.h"

FGameConfigFile *GameConfig;

void M_LoadDefaults()
{
	GameConfig = new FGameConfigFile;
	GameConfig->DoGlobalSetup();
	addterm(M_SaveDefaultsFinal, "M_SaveDefaultsFinal");
}

bool M_SaveDefaults(const char *filename)
{
	if (GameConfig == nullptr)
	{
		// With no configuration, errno reads as a missing file for callers that report it.
		errno = ENOENT;
		return false;
	}

	FString oldpath;
	if (filename != nullptr)
	{
		oldpath = GameConfig->GetPathName();
		GameConfig->ChangePathName(filename);
	}
	GameConfig->ArchiveGlobalData();
	const FString &configname = *FoundationImports.GameInfo.ConfigName;
	if (configname.IsNotEmpty())
		GameConfig->ArchiveGameData(configname.GetChars());
	bool success = GameConfig->WriteConfigFile();
	// errno is kept across restoring the path so callers report the write's own error.
	int error = errno;
	if (filename != nullptr)
		GameConfig->ChangePathName(oldpath.GetChars());
	errno = error;
	return success;
}

void M_SaveDefaultsFinal()
{
	if (GameConfig == nullptr)
		return;
	while (!M_SaveDefaults(nullptr) && I_WriteIniFailed())
	{
	}
	delete GameConfig;
	GameConfig = nullptr;
}

bool I_WriteIniFailed()
{
	const char *path = GameConfig != nullptr ? GameConfig->GetPathName() : "";
	Printf("The config file %s could not be saved:\n%s\n", path, strerror(errno));
	return false;
}

UNSAFE_CCMD(writeini)
{
	const char *file = argv.argc() > 1 ? argv[1] : nullptr;
	if (M_SaveDefaults(file))
		Printf("Config saved.\n");
	else
		Printf("Writing config failed: %s\n", strerror(errno));
}
