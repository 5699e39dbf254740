#pragma once
// Base game identification: the descriptions of every supported base game
// and the manager that finds and recognises base game files.

#include <cstdint>

#include "core/fstring.h"
#include "core/tarray.h"

// One base-game description.
struct FIWadEntry
{
	FString Name;          // the title shown to the user
	FString AutoName;      // dotted, such as "yelk.yelk2.qar": names autoload sections and lump filters
	FString ConfigName;    // names the game's configuration sections
	FString RequiredName;  // the Name of a description whose file is loaded before this one
	uint32_t ForeColor = 0;
	uint32_t BackColor = 0xC0C0C0;
	int GameType = 1;
	FString MapInfo;
	TArray<FString> LoadFiles;
	// A file is this game when it holds all of these lump names; only the
	// first 31 can ever be found, so a longer list never matches.
	TArray<FString> MustContain;
	int CompatFlags = 0;
	int PreloadIndex = -1;
};
template<> struct IsRelocatable<FIWadEntry> : std::true_type {};

// One candidate of the base-game search.
struct WadStuff
{
	FString WadPath;   // empty: not found
	FString WadTitle;
	int DescIndex = -1;
};
template<> struct IsRelocatable<WadStuff> : std::true_type {};

// Set once the picker has run; a restart then takes the first candidate
// without asking again.
extern bool PickerShown;

class FIWadManager
{
public:
	// Reads the last IWADINFO lump of the engine's archive; fatal when it
	// defines no file name or no description.
	void ParseIWadInfos(const char *fn);
	void ParseIWadInfo(const char *fn, const char *data, int datasize);

	// The index of the description the file matches, or -1 (also for a file
	// that cannot be opened).
	int ScanIWAD(const char *iwad);
	// Looks for every known file name still unfound in one folder; returns
	// how many were found and recognised.
	int CheckIWAD(const char *directory, WadStuff *wads);
	// Chooses the base game and fills the start of the load list; returns
	// the chosen description's index.
	int IdentifyVersion(TArray<FString> &wadfiles, const char *iwad, const char *engine_wad);
	const FIWadEntry *FindIWAD(TArray<FString> &wadfiles, const char *iwad, const char *basewad);

	// A scan in three steps.
	void ClearChecks();
	void CheckLumpName(const char *name);
	int GetIWadInfo();

	// In description order; a description's index is its identity.
	TArray<FIWadEntry> Descriptions;
	// Entry 0 is reserved for the "-iwad" file.
	TArray<FString> FileNames;
	// Per description, the bits of its recognition names found in the file
	// being scanned. 64 bits wide so that a complete 31-name set can be
	// told from an overflow.
	TArray<uint64_t> FoundMasks;
};
