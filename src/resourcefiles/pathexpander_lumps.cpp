// PathExpander's opening of a file: the lump directory first (as its mode
// says), then the disk and the search list.

#include "core/pathexpander.h"

#include "core/files.h"
#include "resourcefiles/w_wad.h"

namespace
{

// Directory and name joined by one slash.
FString Candidate(const FString &dir, const FString &name)
{
	if (dir.IsEmpty() || dir[dir.Len() - 1] == '/')
		return dir + name;
	return dir + "/" + name;
}

} // namespace

FileReader *PathExpander::openFileReader(const char *name, int *lumpnum)
{
	if (name == nullptr || name[0] == '\0')
		return nullptr;

	FString lookup = name;
	lookup.ReplaceChars('\\', '/');

	if (OpenMode != OM_FILE)
	{
		int lump = Wads.CheckNumForFullName(lookup);
		if (lump >= 0)
		{
			if (lumpnum != nullptr)
				*lumpnum = lump;
			return Wads.ReopenLumpNum(lump);
		}
		if (OpenMode == OM_LUMPONLY)
		{
			for (unsigned i = Paths.Size(); i-- > 0;)
			{
				lump = Wads.CheckNumForFullName(Candidate(Paths[i], lookup));
				if (lump >= 0)
				{
					if (lumpnum != nullptr)
						*lumpnum = lump;
					return Wads.ReopenLumpNum(lump);
				}
			}
			return nullptr;
		}
	}

	if (lumpnum != nullptr)
		*lumpnum = -1;
	auto *reader = new FileReader;
	if (reader->Open(lookup))
		return reader;
	if (lookup[0] != '/')
	{
		for (unsigned i = Paths.Size(); i-- > 0;)
		{
			if (reader->Open(Candidate(Paths[i], lookup)))
				return reader;
		}
	}
	delete reader;
	return nullptr;
}
