// Where patch texts come from: DEHACKED lumps, archive members, files.

#include "actors/d_dehacked.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "actors/dehacked/dehcodeptr.h"
#include "actors/dehacked/dehpatch.h"
#include "actors/dehacked/dehpickups.h"
#include "actors/dehacked/dehsupp.h"
#include "console/c_console.h"
#include "core/cmdlib.h"
#include "objects/dargs.h"
#include "platform/d_datafiles.h"
#include "resourcefiles/w_wad.h"

namespace
{

// Returns a new heap copy that the caller owns. PatchSourceName needs its own copy because the
// path from GetLumpFullPath lives in a temporary FString, which is gone by the end of the
// statement.
char *CopyName(const char *name)
{
	char *copy = new char[strlen(name) + 1];
	strcpy(copy, name);
	return copy;
}

// A root-level ".deh" or ".bex" member of an archive.
bool IsPatchMember(int lumpnum)
{
	// The slash test leaves out members in subdirectories. The length test keeps the
	// four-character suffix compare inside the string, so "a.deh" (five characters) is checked and
	// "deh" is rejected.
	const char *name = Wads.GetLumpFullName(lumpnum);
	if (name == nullptr || strchr(name, '/') != nullptr)
		return false;
	size_t len = strlen(name);
	return len >= 4 && (strcasecmp(name + len - 4, ".deh") == 0 || strcasecmp(name + len - 4, ".bex") == 0);
}

// With dehload 1, each matching member is applied in lump order. With any other value, only the
// last one found is applied: members at lumps 10 and 40 apply only 40. Returns how many were
// applied.
int LoadArchiveMembers()
{
	int count = 0;
	int last = -1;
	for (int lumpnum = 0; lumpnum < Wads.GetNumLumps(); lumpnum++)
	{
		if (!IsPatchMember(lumpnum))
			continue;
		if (dehload == 1)
			count += D_LoadDehLump(lumpnum);
		else
			last = lumpnum;
	}
	if (last >= 0)
		count += D_LoadDehLump(last);
	return count;
}

// Reads a regular disk file whole into the patch text; false for anything
// that is not one or does not read completely.
bool ReadPatchFile(const char *path)
{
	if (!FileExists(path))
		return false;
	FILE *file = fopen(path, "rb");
	if (file == nullptr)
		return false;
	long size = -1;
	if (fseek(file, 0, SEEK_END) == 0)
		size = ftell(file);
	bool whole = false;
	char *text = nullptr;
	// A failed ftell leaves size at -1, which skips the read. The INT_MAX bound keeps size + 1 in
	// range and lets size fit in the int PatchLength.
	if (size >= 0 && size < INT_MAX && fseek(file, 0, SEEK_SET) == 0)
	{
		text = new char[size_t(size) + 1];
		whole = fread(text, 1, size_t(size), file) == size_t(size);
		text[size] = '\0';
	}
	fclose(file);
	if (!whole)
	{
		delete[] text;
		return false;
	}
	// Only a complete read replaces the patch globals. A file that fails leaves them as they were,
	// ready for the lump lookup in D_LoadDehFile.
	PatchText = text;
	PatchLength = int(size);
	PatchSourceName = CopyName(path);
	return true;
}

} // namespace

int D_LoadDehLumps(DehLumpSource source)
{
	int count = 0;
	int lastlump = 0;
	int lumpnum;
	// FindLump advances lastlump, so each call yields the next DEHACKED lump until it returns a
	// negative number.
	while ((lumpnum = Wads.FindLump("DEHACKED", &lastlump)) >= 0)
	{
		int file = Wads.GetLumpFile(lumpnum);
		// The IWAD pass stops at the first lump of a later file, which relies on those lumps
		// coming after the ones in files 0 and 1. The PWAD pass skips the early lumps instead.
		if (source == FromIWAD && file > 1)
			break;
		if (source == FromPWADs && file <= 1)
			continue;
		count += D_LoadDehLump(lumpnum);
	}
	// Members are for games that ship a patch inside an archive without
	// a DEHACKED lump; any patch read before wins over them.
	if (source == FromPWADs && PatchLength == 0 && dehload > 0)
		count += LoadArchiveMembers();
	return count;
}

int D_LoadDehLump(int lumpnum)
{
	// The extra byte holds a NUL after the lump's bytes, so the text ends the same way as a patch
	// read from a disk file.
	PatchSourceName = CopyName(Wads.GetLumpFullPath(lumpnum).GetChars());
	PatchLength = Wads.LumpLength(lumpnum);
	PatchText = new char[size_t(PatchLength) + 1];
	Wads.ReadLump(lumpnum, PatchText);
	PatchText[PatchLength] = '\0';
	return ApplyDehPatch() ? 1 : 0;
}

int D_LoadDehFile(const char *patchfile)
{
	if (ReadPatchFile(patchfile))
		return ApplyDehPatch() ? 1 : 0;

	// The full-name lookup comes before the base-name one, so an archive member at exactly that
	// path wins over a global lump with the same base name.
	int lumpnum = Wads.CheckNumForFullName(patchfile, true);
	if (lumpnum < 0)
		lumpnum = Wads.CheckNumForName(ExtractFileBase(patchfile).GetChars(), NAMESPACE_GLOBAL);
	if (lumpnum < 0)
	{
		Printf("Could not open DeHackEd patch \"%s\"\n", patchfile);
		return 0;
	}
	return D_LoadDehLump(lumpnum);
}

bool ConsiderPatches(const char *arg)
{
	FString *args;
	// Fills args with the values that follow the option and returns how many there are.
	int argc = Args->CheckParmList(arg, &args);
	for (int i = 0; i < argc; ++i)
	{
		// A name found as ".deh" is never also tried as ".bex". A name found as neither is skipped
		// without a message.
		const char *f = FindDataFile(args[i].GetChars(), ".deh", false);
		if (f == nullptr)
			f = FindDataFile(args[i].GetChars(), ".bex", false);
		if (f != nullptr)
		{
			FString path = f;
			D_LoadDehFile(path.GetChars());
		}
	}
	// True whenever the option has values, even if none of them resolved to a file.
	return argc > 0;
}

void ResetDehackedState()
{
	// A PatchLength of 0 is the condition D_LoadDehLumps checks before it falls back to archive
	// members.
	PatchLength = 0;
	deh = DefaultDehInfo;
	ResetPickupSpriteTable();
	ResetDehParamsReport();
	ClearDehSupportTables();
	StateMap.Clear();
	WeaponNames.Clear();
	TouchedActors.Clear();
	changedStates = false;
}
