// Any other file is an archive of one lump, named after the file.

#include <climits>

#include "console/c_console.h"
#include "core/cmdlib.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"

class FLumpFile : public FUncompressedFile
{
public:
	using FUncompressedFile::FUncompressedFile;
	bool Open(bool quiet) override;
};

bool FLumpFile::Open(bool quiet)
{
	LumpCount = 1;
	LumpArray = new FUncompressedLump[1];
	FUncompressedLump &lump = LumpArray[0];

	FString name = ExtractFileBase(FilePath != nullptr ? FilePath : "");
	uppercopy(lump.ShortName, name.GetChars());
	lump.ShortName[8] = '\0';
	lump.OwnerFile = this;

	FLumpRangeCheck ranges(Stream->GetWindowLength());
	ranges.Place(lump.ShortName, 0, uint64_t(Stream->GetWindowLength()), lump.DataPos, lump.Size);

	// Ends the lump directory's " adding" line.
	if (!quiet)
		Printf("\n");
	ranges.Report(FilePath, quiet);
	return true;
}

FResourceFile *CheckLump(const char *filename, FileReader *reader, bool quiet)
{
	return OpenProbedArchive<FLumpFile>(filename, reader, quiet);
}
