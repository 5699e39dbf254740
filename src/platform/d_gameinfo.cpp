/*
 * Picks the base game and the early-load files from the GAMEINFO lump of a command-line mod.
 * D_ChooseBaseGame gathers the "-file" names into pwads, then D_CheckGameInfo opens those files
 * from the last back, as a folder or an archive, and parses the first GAMEINFO lump it finds.
 * D_ParseGameInfo reads its key = value pairs: LOAD inserts files at the front of pwads, and the
 * start-up keys fill YelkStartupInfo. The IWAD value it returns, or lastIWAD when that is empty,
 * goes to the IWAD manager.
 */
#include "platform/d_gameinfo.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "console/c_console.h"
#include "console/v_getcolor.h"
#include "core/cmdlib.h"
#include "core/files.h"
#include "core/sc_man.h"
#include "platform/d_datafiles.h"
#include "platform/st_start.h"
#include "resourcefiles/d_iwad.h"
#include "resourcefiles/resourcefile.h"

bool nospriterename;
FString lastIWAD;

namespace
{

// LOAD files go in front of every other file, in their own order; a file
// that is not found takes no place.
void ParseLoadList(FScanner &sc, TArray<FString> &pwads, const char *fn)
{
	const char *lastSlash = strrchr(fn, '/');
	// D_AddFile's bool result advances pos by 1 only when a file was added: for "a.wad",
	// "missing.wad", "b.wad", a goes in at 0, missing adds nothing, and b goes in at 1.
	int pos = 0;
	do
	{
		sc.MustGetString();
		// A file beside the mod is meant before one of the same name
		// elsewhere.
		if (lastSlash != nullptr)
		{
			FString beside(fn, size_t(lastSlash - fn + 1));
			beside += sc.TokenText;
			if (DirEntryExists(beside.GetChars()))
			{
				pos += D_AddFile(pwads, beside.GetChars(), true, pos);
				// In a do-while, continue jumps to the comma check, so the list still goes on.
				continue;
			}
		}
		pos += D_AddFile(pwads, sc.TokenText, true, pos);
	} while (sc.CheckToken(','));
}

int StartupType(const char *name)
{
	// Returns 1 to 4 in this order, ignoring case, and 0 for any other name.
	static const char *const types[] = {"YELK", "VALTRIN", "ORSEK", "CALVUR"};
	for (int i = 0; i < 4; ++i)
	{
		if (strcasecmp(name, types[i]) == 0)
			return i + 1;
	}
	return 0;
}

std::unique_ptr<FResourceFile> OpenQuietly(const char *filename, bool isdir)
{
	if (isdir)
		return std::unique_ptr<FResourceFile>(FResourceFile::OpenDirectory(filename, true));

	auto reader = std::make_unique<FileReader>();
	if (!reader->Open(filename))
		return nullptr;
	// When opening fails, the reader is still owned here and is freed on return.
	std::unique_ptr<FResourceFile> resfile(FResourceFile::OpenResourceFile(filename, reader.get(), true));
	if (resfile != nullptr)
		reader.release(); // the archive owns it now
	return resfile;
}

} // namespace

FString D_ParseGameInfo(TArray<FString> &pwads, const char *fn, const char *data, int size)
{
	FScanner sc;
	FString iwad;
	sc.OpenMem("GAMEINFO", data, size_t(size));
	sc.SetCMode(true);
	while (sc.GetToken())
	{
		sc.TokenMustBe(TK_Identifier);
		FString nextKey = sc.TokenText;
		sc.MustGetToken('=');
		if (nextKey.CompareNoCase("IWAD") == 0)
		{
			sc.MustGetString();
			iwad = sc.TokenText;
		}
		else if (nextKey.CompareNoCase("LOAD") == 0)
		{
			ParseLoadList(sc, pwads, fn);
		}
		else if (nextKey.CompareNoCase("NOSPRITERENAME") == 0)
		{
			sc.MustGetString();
			nospriterename = sc.Compare("true");
		}
		else if (nextKey.CompareNoCase("STARTUPTITLE") == 0)
		{
			sc.MustGetString();
			YelkStartupInfo.Title = sc.TokenText;
		}
		else if (nextKey.CompareNoCase("STARTUPCOLORS") == 0)
		{
			sc.MustGetString();
			YelkStartupInfo.ForegroundColor = uint32_t(V_GetColor(nullptr, sc));
			// The two colors are strings with a comma between them.
			sc.MustGetStringName(",");
			sc.MustGetString();
			YelkStartupInfo.BackgroundColor = uint32_t(V_GetColor(nullptr, sc));
		}
		else if (nextKey.CompareNoCase("STARTUPTYPE") == 0)
		{
			sc.MustGetString();
			YelkStartupInfo.Type = StartupType(sc.TokenText);
		}
		else if (nextKey.CompareNoCase("STARTUPSONG") == 0)
		{
			sc.MustGetString();
			YelkStartupInfo.Song = sc.TokenText;
		}
		else
		{
			// Keys of other ports take a comma list of any tokens.
			do
			{
				sc.MustGetAnyToken();
			} while (sc.CheckToken(','));
		}
	}
	return iwad;
}

FString D_CheckGameInfo(TArray<FString> &pwads)
{
	// Each file that has a GAMEINFO returns at once, so only the last such file on the command
	// line is read.
	for (int i = int(pwads.Size()) - 1; i >= 0; i--)
	{
		// Parsing inserts LOAD files into the list: keep a copy of the name.
		FString filename = pwads[unsigned(i)];
		struct stat info;
		if (stat(filename.GetChars(), &info) != 0)
		{
			Printf("\034GCould not stat %s\n", filename.GetChars());
			continue;
		}

		std::unique_ptr<FResourceFile> resfile = OpenQuietly(filename.GetChars(), S_ISDIR(info.st_mode));
		if (resfile == nullptr)
			continue;

		// Scanning from the last lump means a later GAMEINFO in the same file wins.
		for (int j = int(resfile->LumpCount) - 1; j >= 0; j--)
		{
			FResourceLump *lump = resfile->GetLump(j);
			if (lump->Space != NAMESPACE_GLOBAL || strcasecmp(lump->ShortName, "GAMEINFO") != 0)
				continue;
			const char *data = lump->CacheLump();
			// The text is copied before the cache is released; a lump that cannot be cached parses
			// as empty text and gives an empty IWAD.
			FString text = data != nullptr ? FString(data, size_t(lump->Size)) : FString();
			if (data != nullptr)
				lump->ReleaseCache();
			return D_ParseGameInfo(pwads, filename.GetChars(), text.GetChars(), int(text.Len()));
		}
	}
	return FString();
}

const FIWadEntry *D_ChooseBaseGame(FIWadManager &iwad_man, TArray<FString> &pwads, const char *basewad)
{
	D_AddCommandLineFiles(pwads);
	FString iwad = D_CheckGameInfo(pwads);
	if (iwad.IsEmpty())
		iwad = lastIWAD;
	return iwad_man.FindIWAD(allwads, iwad.GetChars(), basewad);
}
