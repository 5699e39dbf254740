// PAK files: "PACK", the directory's offset and length, and a directory of
// 64-byte entries, each a 56-byte path, the data's offset and its size.

#include <algorithm>
#include <cstring>
#include <memory>

#include "console/c_console.h"
#include "platform/d_runstate.h"
#include "platform/i_system.h"
#include "resourcefiles/resourcefile.h"

class FPakFile : public FUncompressedFile
{
public:
	using FUncompressedFile::FUncompressedFile;
	bool Open(bool quiet) override;
};

bool FPakFile::Open(bool quiet)
{
	uint8_t header[12];
	Stream->Seek(0, SEEK_SET);
	Stream->Read(header, sizeof(header));
	uint32_t dirofs = ReadLittleLong(header + 4);
	uint32_t dirlen = ReadLittleLong(header + 8);

	// The directory must lie inside the file before anything is allocated
	// for it.
	long length = Stream->GetWindowLength();
	if (uint64_t(dirofs) + dirlen > uint64_t(std::max(length, 0L)))
		I_Error("Cannot load broken PAK file %s\n", FilePath);

	uint32_t count = dirlen / 64;
	std::unique_ptr<uint8_t[]> directory(new uint8_t[size_t(count) * 64]);
	long readlength = long(count) * 64;
	Stream->Seek(long(dirofs), SEEK_SET);
	if (Stream->Read(directory.get(), readlength) != readlength)
		I_Error("Cannot load broken PAK file %s\n", FilePath);

	LumpCount = count;
	if (!quiet && !batchrun)
		Printf(", %d lumps\n", LumpCount);

	LumpArray = new FUncompressedLump[count];
	FLumpRangeCheck ranges(length);
	for (uint32_t i = 0; i < count; i++)
	{
		const uint8_t *entry = directory.get() + 64 * size_t(i);
		FUncompressedLump &lump = LumpArray[i];
		// A path that fills all 56 bytes has no NUL of its own.
		char path[57] = {};
		memcpy(path, entry, 56);

		lump.OwnerFile = this;
		lump.LumpNameSetup(path);
		ranges.Place(path, ReadLittleLong(entry + 56), ReadLittleLong(entry + 60), lump.DataPos, lump.Size);
		lump.CheckEmbedded();
	}
	ranges.Report(FilePath, quiet);
	return true;
}

FResourceFile *CheckPak(const char *filename, FileReader *reader, bool quiet)
{
	if (!ProbeSignature(reader, 12, "PACK", 4))
		return nullptr;
	return OpenProbedArchive<FPakFile>(filename, reader, quiet);
}
