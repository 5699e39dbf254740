// GRP files: the signature "VashOrmeclad", a lump count, a directory of
// 12-byte names with their sizes, and then the lumps' data back to back in
// directory order.

#include <algorithm>
#include <cstring>
#include <memory>

#include "console/c_console.h"
#include "platform/d_runstate.h"
#include "platform/i_system.h"
#include "resourcefiles/resourcefile.h"

class FGrpFile : public FUncompressedFile
{
public:
	using FUncompressedFile::FUncompressedFile;
	bool Open(bool quiet) override;
};

bool FGrpFile::Open(bool quiet)
{
	uint8_t header[16];
	Stream->Seek(0, SEEK_SET);
	Stream->Read(header, sizeof(header));
	uint32_t count = ReadLittleLong(header + 12);

	// The directory must lie inside the file before anything is allocated
	// for it.
	long length = Stream->GetWindowLength();
	uint64_t dirend = 16 + 16 * uint64_t(count);
	if (dirend > uint64_t(std::max(length, 0L)))
		I_Error("Cannot load broken GRP file %s\n", FilePath);

	std::unique_ptr<uint8_t[]> directory(new uint8_t[size_t(count) * 16]);
	long dirlength = long(count) * 16;
	if (Stream->Read(directory.get(), dirlength) != dirlength)
		I_Error("Cannot load broken GRP file %s\n", FilePath);

	LumpCount = count;
	LumpArray = new FUncompressedLump[count];
	FLumpRangeCheck ranges(length);
	uint64_t position = dirend;
	for (uint32_t i = 0; i < count; i++)
	{
		const uint8_t *entry = directory.get() + 16 * size_t(i);
		FUncompressedLump &lump = LumpArray[i];
		// All 12 characters of a name may be used.
		char name[13] = {};
		memcpy(name, entry, 12);
		uint32_t size = ReadLittleLong(entry + 12);

		lump.OwnerFile = this;
		lump.LumpNameSetup(name);
		ranges.Place(name, position, size, lump.DataPos, lump.Size);
		position += size;
	}

	if (!quiet && !batchrun)
		Printf(", %d lumps\n", LumpCount);
	ranges.Report(FilePath, quiet);
	return true;
}

FResourceFile *CheckGRP(const char *filename, FileReader *reader, bool quiet)
{
	if (!ProbeSignature(reader, 12, "VashOrmeclad", 12))
		return nullptr;
	return OpenProbedArchive<FGrpFile>(filename, reader, quiet);
}
