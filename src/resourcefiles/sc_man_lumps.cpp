// The scanner's way into the lump directory: opening a script lump by name
// or number. The scanner itself is core; these read through Wads.

#include "core/sc_man.h"

#include "core/i_error.h"
#include "resourcefiles/w_wad.h"

FScanner::FScanner(int lumpnum) : FScanner()
{
	OpenLumpNum(lumpnum);
}

// A full lump path first, then a short name in the global namespace.
void FScanner::Open(const char *name)
{
	Close();
	int lump = Wads.CheckNumForFullName(name, true);
	if (lump == -1)
		I_Error("Could not find script lump '%s'\n", name);
	OpenLumpNum(lump);
}

void FScanner::OpenLumpNum(int lump)
{
	Close();
	// The lump's string ends in a NUL, which PrepareScript turns into the
	// final line feed.
	Source = Wads.ReadLump(lump).GetString();
	ScriptName = Wads.GetLumpFullPath(lump);
	TextLump = lump;
	PrepareScript();
}
