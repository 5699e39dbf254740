// RFF files: a header, lumps stored plainly, and a directory of 48-byte
// entries scrambled with a key taken from the directory's offset. A lump
// may have its first 256 bytes scrambled too; sound definitions refer to
// lumps by the entry's index number.

#include <algorithm>
#include <cstring>
#include <memory>

#include "console/c_console.h"
#include "platform/d_runstate.h"
#include "platform/i_system.h"
#include "resourcefiles/resourcefile.h"

namespace
{

constexpr int RFF_SCRAMBLED = 0x10;

// Bytes i of a scrambled block are XORed with (key + i / 2) & 0xFF.
void Descramble(uint8_t *data, size_t length, uint8_t key)
{
	for (size_t i = 0; i < length; i++)
		data[i] ^= uint8_t(key + i / 2);
}

} // namespace

class FRFFLump : public FUncompressedLump
{
public:
	FileReader *GetReader() override;
	int GetIndexNum() const override { return IndexNum; }

	int IndexNum = 0;

protected:
	int FillCache() override;
};

class FRFFFile : public FResourceFile
{
public:
	using FResourceFile::FResourceFile;
	~FRFFFile() override;

	bool Open(bool quiet) override;
	FResourceLump *GetLump(int index) override
	{
		return unsigned(index) < LumpCount ? &Lumps[index] : nullptr;
	}

private:
	FRFFLump *Lumps = nullptr;
};

//==========================================================================
//
// FRFFLump
//
//==========================================================================

FileReader *FRFFLump::GetReader()
{
	// The stream holds the scrambled bytes.
	if (Flags & LUMPFLAG_SCRAMBLED)
		return nullptr;
	return FUncompressedLump::GetReader();
}

int FRFFLump::FillCache()
{
	if (!(Flags & LUMPFLAG_SCRAMBLED))
		return FUncompressedLump::FillCache();

	// Always a buffer of its own: descrambling in place inside a memory
	// image would change the bytes of the container's lump that holds it.
	FileReader *stream = OwnerFile->Stream;
	stream->Seek(DataPos, SEEK_SET);
	ReadIntoCache(*stream, OwnerFile->FilePath);
	Descramble(reinterpret_cast<uint8_t *>(CacheData), std::min(Size, 256), 0);
	CacheRefs = 1;
	return 1;
}

//==========================================================================
//
// FRFFFile
//
//==========================================================================

FRFFFile::~FRFFFile()
{
	delete[] Lumps;
}

bool FRFFFile::Open(bool quiet)
{
	uint8_t header[16];
	Stream->Seek(0, SEEK_SET);
	Stream->Read(header, sizeof(header));
	uint32_t dirofs = ReadLittleLong(header + 8);
	uint32_t count = ReadLittleLong(header + 12);

	// The directory must lie inside the file before anything is allocated
	// for it.
	long length = Stream->GetWindowLength();
	if (uint64_t(dirofs) + 48 * uint64_t(count) > uint64_t(std::max(length, 0L)))
		I_Error("Cannot load broken RFF file %s\n", FilePath);

	std::unique_ptr<uint8_t[]> directory(new uint8_t[size_t(count) * 48]);
	long dirlength = long(count) * 48;
	Stream->Seek(long(dirofs), SEEK_SET);
	if (Stream->Read(directory.get(), dirlength) != dirlength)
		I_Error("Cannot load broken RFF file %s\n", FilePath);
	Descramble(directory.get(), size_t(dirlength), uint8_t(dirofs));

	LumpCount = count;
	if (!quiet && !batchrun)
		Printf(", %d lumps\n", LumpCount);

	Lumps = new FRFFLump[count];
	FLumpRangeCheck ranges(length);
	for (uint32_t i = 0; i < count; i++)
	{
		const uint8_t *entry = directory.get() + 48 * size_t(i);
		FRFFLump &lump = Lumps[i];
		char name[9] = {}, extension[4] = {};
		memcpy(name, entry + 36, 8);
		memcpy(extension, entry + 33, 3);

		lump.OwnerFile = this;
		lump.LumpNameSetup(FStringf("%s.%s", name, extension));
		if (strcmp(extension, "SFX") == 0)
			lump.Space = NAMESPACE_RFF_SFX;
		else if (strcmp(extension, "RAW") == 0)
			lump.Space = NAMESPACE_RFF_RAW;
		if (entry[32] & RFF_SCRAMBLED)
			lump.Flags |= LUMPFLAG_SCRAMBLED;
		lump.IndexNum = int(ReadLittleLong(entry + 44));
		ranges.Place(lump.PathName.GetChars(), ReadLittleLong(entry + 16), ReadLittleLong(entry + 20), lump.DataPos, lump.Size);
	}
	ranges.Report(FilePath, quiet);
	return true;
}

FResourceFile *CheckRFF(const char *filename, FileReader *reader, bool quiet)
{
	static const uint8_t signature[4] = { 0x52, 0x46, 0x46, 0x1A };
	if (!ProbeSignature(reader, 16, signature, sizeof(signature)))
		return nullptr;
	return OpenProbedArchive<FRFFFile>(filename, reader, quiet);
}
