// Base game identification: IWADINFO's descriptions, the search for known
// file names, recognition by lump names, the choice among the candidates
// and the load list that starts the lump directory.

#include "resourcefiles/d_iwad.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/c_cvars.h"
#include "console/gameconfigfile.h"
#include "console/v_getcolor.h"
#include "core/cmdlib.h"
#include "core/sc_man.h"
#include "objects/dargs.h"
#include "platform/d_datafiles.h"
#include "platform/i_pickiwad.h"
#include "platform/i_steam.h"
#include "platform/i_system.h"
#include "platform/m_config.h"
#include "platform/st_start.h"
#include "resourcefiles/resourcefile.h"

// Passed to the picker as its third argument each time the picker is shown.
CVAR(Bool, queryiwad, true, CVF_ARCHIVE | CVF_GLOBAL);
// The base name of the last game picked. Among several candidates, the one whose file base name
// matches it, compared without case, is the picker's default, and each pick writes the new base
// name back.
CVAR(String, defaultiwad, "", CVF_ARCHIVE | CVF_GLOBAL);

// Set once the picker has run, so that a later identification with several candidates takes the
// first one without asking again.
bool PickerShown;

namespace
{

// One name a Compatibility key may list, and the bit it ORs into the description's CompatFlags.
struct CompatFlagName
{
	const char *Name;
	int Bit;
};

const CompatFlagName CompatFlagNames[] = {
	{"NoTextcolor", 0x100}, {"Poly1", 0x40}, {"Poly2", 0x80}, {"Teaser2", 0x08},
	{"Extended", 0x04}, {"Shorttex", 0x10}, {"Stairs", 0x20},
};

// MatchString gives a name's index, which selects the bit at the same index of GameTypeBits; the
// null entry ends the list.
const char *const GameTypeNames[] = {"Yelk", "Valtrin", "Orsek", "Calvur", "Quon", nullptr};
const int GameTypeBits[] = {1, 2, 4, 8, 16};

// The found set is a 32-bit mask: names past the 31st can never complete it.
constexpr unsigned MAX_RECOGNITION_NAMES = 31;

// Reads at least one string, then one more after each comma, so a list is never empty.
void ReadCommaList(FScanner &sc, TArray<FString> &list)
{
	do
	{
		sc.MustGetString();
		list.Push(sc.TokenText);
	} while (sc.CheckString(","));
}

// Reads one key of an IWAD block. Single-valued keys keep the last value given, Compatibility ORs
// its bits into those already set, MustContain and Load append, and an unknown keyword is a script
// error.
void ParseIWadKey(FScanner &sc, FIWadEntry &iwad)
{
	sc.MustGetString();
	if (sc.Compare("Name"))
	{
		sc.MustGetStringName("=");
		sc.MustGetString();
		iwad.Name = sc.TokenText;
	}
	else if (sc.Compare("Autoname"))
	{
		sc.MustGetStringName("=");
		sc.MustGetString();
		iwad.AutoName = sc.TokenText;
	}
	else if (sc.Compare("Config"))
	{
		sc.MustGetStringName("=");
		sc.MustGetString();
		iwad.ConfigName = sc.TokenText;
	}
	else if (sc.Compare("Game"))
	{
		sc.MustGetStringName("=");
		sc.MustGetString();
		int game = sc.MatchString(GameTypeNames);
		if (game < 0)
			sc.ScriptError(nullptr);
		iwad.GameType = GameTypeBits[game];
	}
	else if (sc.Compare("Mapinfo"))
	{
		sc.MustGetStringName("=");
		sc.MustGetString();
		iwad.MapInfo = sc.TokenText;
	}
	else if (sc.Compare("Compatibility"))
	{
		sc.MustGetStringName("=");
		do
		{
			sc.MustGetString();
			const CompatFlagName *found = nullptr;
			for (const CompatFlagName &flag : CompatFlagNames)
			{
				if (sc.Compare(flag.Name))
					found = &flag;
			}
			if (found == nullptr)
				sc.ScriptError(nullptr);
			iwad.CompatFlags |= found->Bit;
		} while (sc.CheckString(","));
	}
	else if (sc.Compare("MustContain"))
	{
		sc.MustGetStringName("=");
		ReadCommaList(sc, iwad.MustContain);
	}
	else if (sc.Compare("BannerColors"))
	{
		sc.MustGetStringName("=");
		sc.MustGetString();
		// V_GetColor reads the token just fetched, and the comma between the two colours is
		// required.
		iwad.ForeColor = V_GetColor(nullptr, sc);
		sc.MustGetStringName(",");
		sc.MustGetString();
		iwad.BackColor = V_GetColor(nullptr, sc);
	}
	else if (sc.Compare("Load"))
	{
		sc.MustGetStringName("=");
		ReadCommaList(sc, iwad.LoadFiles);
	}
	else if (sc.Compare("Required"))
	{
		sc.MustGetStringName("=");
		sc.MustGetString();
		iwad.RequiredName = sc.TokenText;
	}
	else
	{
		sc.ScriptError("Unknown keyword '%s'", sc.TokenText);
	}
}

// The three written forms under which a name is looked for on a
// case-sensitive file system: yelk.wad, Yelk.wad, YELK.WAD.
void AddFileNameForms(TArray<FString> &names, const char *name)
{
	FString lower = name;
	lower.ToLower();
	names.Push(lower);

	FString capital = lower;
	if (capital.IsNotEmpty())
	{
		char *chars = capital.LockBuffer();
		chars[0] = char(toupper(static_cast<unsigned char>(chars[0])));
		capital.UnlockBuffer();
	}
	names.Push(capital);

	FString upper = lower;
	upper.ToUpper();
	names.Push(upper);
}

// The folder of a path with its trailing '/', or nothing without one.
FString FolderOf(const FString &path)
{
	// With no '/', LastIndexOf gives a negative index and the folder is empty, so file names stay
	// relative; "games/yelk.wad" gives "games/".
	long slash = path.LastIndexOf('/');
	return slash < 0 ? FString() : path.Left(size_t(slash + 1));
}

} // namespace

// IWAD blocks append descriptions. Each NAMES block first pushes an empty entry, then three
// spellings per name. The entry pushed first is slot 0, which IdentifyVersion fills with the
// "-iwad" file and which the folder searches skip.
void FIWadManager::ParseIWadInfo(const char *fn, const char *data, int datasize)
{
	(void)fn; // script errors name the lump, not the archive
	FScanner sc;
	sc.OpenMem("IWADINFO", data, size_t(datasize));

	while (sc.GetString())
	{
		if (sc.Compare("IWAD"))
		{
			// The reference stays valid for the whole block, because nothing else is pushed to
			// Descriptions while its keys are read.
			FIWadEntry &iwad = Descriptions[Descriptions.Push(FIWadEntry())];
			sc.MustGetStringName("{");
			while (!sc.CheckString("}"))
				ParseIWadKey(sc, iwad);
			if (iwad.MapInfo.IsEmpty())
				iwad.MapInfo = "mapinfo/mindefaults.txt";
		}
		else if (sc.Compare("NAMES"))
		{
			sc.MustGetStringName("{");
			FileNames.Push(FString());
			while (!sc.CheckString("}"))
			{
				sc.MustGetString();
				AddFileNameForms(FileNames, sc.TokenText);
			}
		}
	}
}

void FIWadManager::ParseIWadInfos(const char *fn)
{
	FResourceFile *resfile = FResourceFile::OpenResourceFile(fn, nullptr, true);
	if (resfile != nullptr)
	{
		// Walks the lumps from the last one down, so only the last global IWADINFO in the file is
		// parsed.
		for (uint32_t i = resfile->LumpCount; i-- > 0;)
		{
			FResourceLump *lmp = resfile->GetLump(int(i));
			if (lmp->Space == NAMESPACE_GLOBAL && strcasecmp(lmp->ShortName, "IWADINFO") == 0)
			{
				const char *data = lmp->CacheLump();
				ParseIWadInfo(resfile->FilePath, data != nullptr ? data : "", lmp->Size);
				if (data != nullptr)
					lmp->ReleaseCache();
				break;
			}
		}
		delete resfile;
	}
	// Both lists are needed later: candidates index Descriptions, and the search walks FileNames.
	if (Descriptions.Size() == 0 || FileNames.Size() == 0)
	{
		I_FatalError("No IWAD definitions found");
	}
}

void FIWadManager::ClearChecks()
{
	// One found-mask per description, cleared before each file is scanned, so that names found in
	// one file never count for another.
	FoundMasks.Resize(Descriptions.Size());
	for (uint64_t &mask : FoundMasks)
		mask = 0;
}

// Marks, for each description, the bits of every MustContain entry equal to the name when case is
// ignored; entries past the 32nd are never marked.
void FIWadManager::CheckLumpName(const char *name)
{
	for (unsigned j = 0; j < Descriptions.Size(); j++)
	{
		const TArray<FString> &names = Descriptions[j].MustContain;
		for (unsigned k = 0; k < names.Size() && k < 32; k++)
		{
			if (names[k].CompareNoCase(name) == 0)
				FoundMasks[j] |= uint64_t(1) << k;
		}
	}
}

int FIWadManager::GetIWadInfo()
{
	for (unsigned j = 0; j < Descriptions.Size(); j++)
	{
		unsigned count = Descriptions[j].MustContain.Size();
		// All of the first count bits must be set. With three names found, the mask is 7, and 7 +
		// 1 equals 1 << 3. A description with no names matches any file, since 0 + 1 equals 1 <<
		// 0. The first description that is complete wins.
		if (count <= MAX_RECOGNITION_NAMES && FoundMasks[j] + 1 == uint64_t(1) << count)
			return int(j);
	}
	return -1;
}

// Returns -1 when the file can't be opened or no description's names are all present.
int FIWadManager::ScanIWAD(const char *iwad)
{
	FResourceFile *iwadfile = FResourceFile::OpenResourceFile(iwad, nullptr, true);
	if (iwadfile == nullptr)
		return -1;

	ClearChecks();
	for (uint32_t i = 0; i < iwadfile->LumpCount; i++)
	{
		FResourceLump *lump = iwadfile->GetLump(int(i));
		CheckLumpName(lump->ShortName);

		// A zip base game stores its maps as maps/map01.wad.
		const char *full = lump->FullName();
		// "maps/map01.wad" is checked as "map01", cut at the first dot.
		if (strncasecmp(full, "maps/", 5) == 0)
		{
			FString mapname = full + 5;
			long dot = mapname.IndexOf('.');
			if (dot >= 0)
				mapname.Truncate(size_t(dot));
			CheckLumpName(mapname.GetChars());
		}
	}
	delete iwadfile;
	return GetIWadInfo();
}

// wads runs parallel to FileNames. A slot already holding a path is skipped, so the first folder
// where a name is found and recognised keeps it. An unrecognised file leaves the slot empty for
// later folders. Returns how many files were recognised in this folder.
int FIWadManager::CheckIWAD(const char *directory, WadStuff *wads)
{
	size_t dirlen = strlen(directory);
	// No separator is added after an empty folder, so CheckIWAD("") tries each name as a path on
	// its own.
	const char *slash = (dirlen == 0 || directory[dirlen - 1] == '/') ? "" : "/";
	int numfound = 0;

	for (unsigned i = 0; i < FileNames.Size(); i++)
	{
		if (FileNames[i].IsEmpty() || wads[i].WadPath.IsNotEmpty())
			continue;

		FString iwad;
		iwad.Format("%s%s%s", directory, slash, FileNames[i].GetChars());
		iwad.ReplaceChars('\\', '/');
		if (!FileExists(iwad.GetChars()))
			continue;

		wads[i].DescIndex = ScanIWAD(iwad.GetChars());
		if (wads[i].DescIndex != -1)
		{
			wads[i].WadPath = iwad;
			wads[i].WadTitle = Descriptions[wads[i].DescIndex].Name;
			numfound++;
		}
	}
	return numfound;
}

// Returns the description index of the chosen game and fills wadfiles with its load list; it does
// not return when no game is found or the picker is cancelled.
int FIWadManager::IdentifyVersion(TArray<FString> &wadfiles, const char *iwad, const char *engine_wad)
{
	const char *iwadparm = Args != nullptr ? Args->CheckValue("-iwad") : nullptr;
	TArray<WadStuff> wads;
	TArray<int> foundwads;
	bool iwadparmfound = false;

	// Entry 0 holds the "-iwad" file even when IWADINFO named no file.
	if (FileNames.Size() == 0)
		FileNames.Push(FString());
	// Slot i of wads belongs to FileNames[i].
	wads.Resize(FileNames.Size());
	for (WadStuff &wad : wads)
		wad.DescIndex = 0;
	// Per description: 0 while it has no candidate, otherwise one past the index of its candidate
	// in wads.
	foundwads.Resize(Descriptions.Size());
	for (int &found : foundwads)
		found = 0;

	// The caller's iwad is used only when "-iwad" is absent.
	if (iwadparm == nullptr && iwad != nullptr && *iwad != '\0')
		iwadparm = iwad;

	if (iwadparm != nullptr)
	{
		FString custwad = iwadparm;
		custwad.ReplaceChars('\\', '/');
		// A folder only adds to the places searched.
		if (CheckIWAD(custwad.GetChars(), &wads[0]) == 0)
		{
			DefaultExtension(custwad, ".wad");
			FileNames[0] = custwad;
			CheckIWAD("", &wads[0]);
			// A file that needs another game does not end the search, so that the required game
			// can still be found in the usual folders.
			if (wads[0].WadPath.IsNotEmpty() && Descriptions[wads[0].DescIndex].RequiredName.IsEmpty())
				iwadparmfound = true;
		}
	}

	if (!iwadparmfound)
	{
		if (GameConfig != nullptr && GameConfig->SetSection("IWADSearch.Directories"))
		{
			const char *key;
			const char *value;
			while (GameConfig->NextInSection(key, value))
			{
				if (strcasecmp(key, "Path") == 0)
				{
					FString nice = NicePath(value);
					nice.ReplaceChars('\\', '/');
					CheckIWAD(nice.GetChars(), &wads[0]);
				}
			}
		}
		// The program's own folder comes after the configured ones, so that
		// a game installed there stays a candidate and the game built
		// beside the program is found without any setting.
		if (progdir.IsNotEmpty())
			CheckIWAD(progdir.GetChars(), &wads[0]);
		for (const FString &dir : I_GetGogPaths())
			CheckIWAD(dir.GetChars(), &wads[0]);
		for (const FString &dir : I_GetSteamPath())
			CheckIWAD(dir.GetChars(), &wads[0]);
	}

	// A "-iwad" file that was found skips the picker; pick stays 0.
	bool havepicked = iwadparm != nullptr && wads[0].WadPath.IsNotEmpty();
	int pick = 0;

	// Found candidates to the front; each description's counter points one
	// past its (last) candidate.
	unsigned numwads = 0;
	// Compaction example: slots 3 (description 1) and 5 (description 0) become wads[0] and
	// wads[1], with foundwads[1] = 1 and foundwads[0] = 2. When two files share a description, the
	// later one is named.
	for (unsigned i = 0; i < wads.Size(); i++)
	{
		if (wads[i].WadPath.IsEmpty())
			continue;
		if (i != numwads)
			wads[numwads] = wads[i];
		foundwads[wads[numwads].DescIndex] = int(numwads) + 1;
		numwads++;
	}
	wads.Resize(numwads);

	// A game stays only while its required game is still a candidate. The
	// load list reads the required game's file through its counter, so a
	// dropped game takes all its files with it, and dropping one may strand
	// a game that required it and was checked earlier: repeat until stable.
	bool dropped;
	do
	{
		dropped = false;
		for (unsigned i = 0; i < Descriptions.Size(); i++)
		{
			if (Descriptions[i].RequiredName.IsEmpty() || foundwads[i] == 0)
				continue;

			unsigned required = 0;
			while (required < Descriptions.Size() && Descriptions[required].Name.Compare(Descriptions[i].RequiredName) != 0)
				required++;
			if (required < Descriptions.Size() && foundwads[required] != 0)
			{
				Descriptions[i].PreloadIndex = int(required);
				continue;
			}

			// Deleting from the back keeps the indices still to be visited valid.
			for (unsigned w = wads.Size(); w-- > 0;)
			{
				if (wads[w].DescIndex == int(i))
					wads.Delete(w);
			}
			for (int &found : foundwads)
				found = 0;
			// The counters are rebuilt because the deletions shift every later candidate.
			for (unsigned w = 0; w < wads.Size(); w++)
				foundwads[wads[w].DescIndex] = int(w) + 1;
			dropped = true;
		}
	} while (dropped);

	if (wads.Size() == 0)
	{
		I_FatalError("Cannot find a game IWAD (yelk.wad, yelk2.wad, valtrin.wad, etc.).\n"
		             "Did you install Thyrrel properly? You can do either of the following:\n"
		             "\n"
		             "1. Place one or more of these wads in ~/.config/thyrrel/.\n"
		             "2. Edit your ~/.config/thyrrel/thyrrel.ini and add the directories of your\n"
		             "iwads to the list beneath [IWADSearch.Directories]");
		return -1;
	}

	// Without "-iwad", the picker runs only when there are at least two candidates and it hasn't
	// been shown yet. A negative pick ends the program.
	if (!havepicked && wads.Size() > 1)
	{
		int defiwad = 0;
		for (unsigned i = 0; i < wads.Size(); i++)
		{
			if (ExtractFileBase(wads[i].WadPath.GetChars()).CompareNoCase(*defaultiwad) == 0)
			{
				defiwad = int(i);
				break;
			}
		}
		if (!PickerShown)
		{
			pick = I_PickIWad(&wads[0], int(wads.Size()), *queryiwad, defiwad);
			if (pick < 0)
				exit(0);
			defaultiwad = ExtractFileBase(wads[pick].WadPath.GetChars()).GetChars();
			PickerShown = true;
		}
	}

	// The load order is the engine file, the required game's file, the chosen file, and then its
	// Load files, read from the chosen file's folder.
	wadfiles.Clear();
	D_AddFile(wadfiles, engine_wad, true, -1);

	const FIWadEntry &chosen = Descriptions[wads[pick].DescIndex];
	if (chosen.PreloadIndex >= 0)
		D_AddFile(wadfiles, wads[foundwads[chosen.PreloadIndex] - 1].WadPath.GetChars(), true, -1);
	D_AddFile(wadfiles, wads[pick].WadPath.GetChars(), true, -1);

	FString folder = FolderOf(wads[pick].WadPath);
	for (const FString &file : chosen.LoadFiles)
	{
		FString path = folder + file;
		D_AddFile(wadfiles, path.GetChars(), true, -1);
	}
	return wads[pick].DescIndex;
}

const FIWadEntry *FIWadManager::FindIWAD(TArray<FString> &wadfiles, const char *iwad, const char *basewad)
{
	int iwadType = IdentifyVersion(wadfiles, iwad, basewad);
	const FIWadEntry *iwad_info = &Descriptions[iwadType];
	// The description fills only a title not yet set, and only colours that are both still zero.
	if (YelkStartupInfo.Title.IsEmpty())
		YelkStartupInfo.Title = iwad_info->Name;
	if (YelkStartupInfo.BackgroundColor == 0 && YelkStartupInfo.ForegroundColor == 0)
	{
		YelkStartupInfo.ForegroundColor = iwad_info->ForeColor;
		YelkStartupInfo.BackgroundColor = iwad_info->BackColor;
	}
	I_SetIWADInfo();
	return iwad_info;
}
