#pragma once
// The program's configuration file, "thyrrel.ini": which sections it keeps,
// the defaults a new file gets, reading variables, aliases and bindings for
// the running game, upgrading what older versions wrote, and writing it all
// back.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "console/configfile.h"
#include "core/fstring.h"

class DArgs;
class FIWadManager;

class FGameConfigFile : public FConfigFile
{
public:
	// Reads the "-config" file or the user's own; writing stays refused
	// until DoKeySetup, so that a start-up that fails earlier leaves an
	// existing file as it was.
	FGameConfigFile();
	// The game-section buffer points into itself.
	FGameConfigFile(const FGameConfigFile &) = delete;
	FGameConfigFile &operator=(const FGameConfigFile &) = delete;

	// The "-config" value, else the user's configuration file.
	FString GetConfigPath(bool tryProg);

	void DoGlobalSetup();
	void DoAutoloadSetup(FIWadManager *iwad_man);
	void DoGameSetup(const char *gamename);
	void DoKeySetup(const char *gamename);
	void DoModSetup(const char *gamename);
	void ReadNetVars();
	void ArchiveGlobalData();
	void ArchiveGameData(const char *gamename);
	// Appends the existing files of the game's "AutoExec" section.
	void AddAutoexec(DArgs *list, const char *gamename);
	void CreateStandardAutoExec(const char *section, bool start);
	// Reads the current section into console variables, making the missing
	// ones as text variables with the flags and 0x121.
	void ReadCVars(uint32_t flags);
	// The defaults of the second and third games.
	void SetSorleDefaults(bool isThirdGame);

protected:
	void WriteCommentHeader(FILE *file) const override;

private:
	// Puts "<game>." in front of every game section name that follows.
	void SetGamePrefix(const char *gamename);
	// Makes the game section of the sub-key current, if it exists.
	bool SetGameSection(const char *subkey, bool allowCreate = false);

	bool bModSetup;
	char section[64];
	char *subsection;
	size_t sublen;
};
