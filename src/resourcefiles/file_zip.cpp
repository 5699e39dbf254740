// Zip archives (pk3): the central directory gives the lumps, a common root
// folder of a mod is stripped, and each member's local header is read only
// when its data is first wanted.

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "console/c_console.h"
#include "core/files.h"
#include "platform/d_runstate.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/resourcefile_sort.h"
#include "resourcefiles/w_zip.h"

namespace
{

unsigned GetLittle16(const uint8_t *bytes)
{
	return unsigned(bytes[0]) | unsigned(bytes[1]) << 8;
}

long ReadFully(FileReader &source, void *destination, long count)
{
	long got = 0;
	while (got < count)
	{
		long chunk = source.Read(static_cast<char *>(destination) + got, count - got);
		if (chunk <= 0)
			break;
		got += chunk;
	}
	return got;
}

// The file offset of the end-of-central-directory record, or 0 when none is
// found. The record ends the file, after a comment of at most 65,535 bytes;
// the search covers that tail, read backwards in overlapping steps.
long FindCentralDirEnd(FileReader *fin)
{
	constexpr long BUFREADCOMMENT = 1024;
	uint8_t buf[BUFREADCOMMENT + 4];

	if (fin->Seek(0, SEEK_END) != 0)
		return 0;
	long FileSize = fin->Tell();
	long uMaxBack = std::min(0xFFFFL, FileSize);
	long uBackRead = 4;
	long uPosFound = 0;

	while (uBackRead < uMaxBack)
	{
		uBackRead = std::min(uBackRead + BUFREADCOMMENT, uMaxBack);
		long uReadPos = FileSize - uBackRead;
		long uReadSize = std::min(BUFREADCOMMENT + 4, uBackRead);
		if (fin->Seek(uReadPos, SEEK_SET) != 0 || ReadFully(*fin, buf, uReadSize) != uReadSize)
			break;

		for (long i = uReadSize - 4; i >= 0; i--)
		{
			if (ReadLittleLong(buf + i) == ZIP_ENDOFDIR)
			{
				uPosFound = uReadPos + i;
				break;
			}
		}
		if (uPosFound != 0)
			break;
	}
	return uPosFound;
}

// Folders whose lumps belong to a namespace: an archive that starts with one
// of them has no root folder of its own.
constexpr const char *NamespaceFolders[] = {
	"flats/", "textures/", "hires/", "sprites/", "voxels/", "colormaps/", "acs/",
	"maps/", "voices/", "patches/", "graphics/", "sounds/", "music/",
};

// A mod's definition lumps, which mark the folder they lie in as its root.
constexpr const char *DefinitionPrefixes[] = {
	"mapinfo", "ymapinfo", "gameinfo", "sndinfo", "sbarinfo", "menudef", "gldefs", "animdefs", "decorate.", "yscript.",
};
constexpr const char *DefinitionNames[] = { "decorate", "yscript", "maps/" };

bool IsDefinitionLump(const char *name)
{
	for (const char *prefix : DefinitionPrefixes)
	{
		if (strncmp(name, prefix, strlen(prefix)) == 0)
			return true;
	}
	for (const char *exact : DefinitionNames)
	{
		if (strcmp(name, exact) == 0)
			return true;
	}
	return false;
}

bool IsSupportedMethod(unsigned method)
{
	return method == METHOD_STORED || method == METHOD_SHRINK || method == METHOD_IMPLODE ||
		method == METHOD_DEFLATE || method == METHOD_BZIP2 || method == METHOD_LZMA;
}

// One entry of the central directory, read field by field.
struct FZipCentralEntry
{
	explicit FZipCentralEntry(const uint8_t *entry)
		: Flags(GetLittle16(entry + 8)), Method(GetLittle16(entry + 10)), CRC32(ReadLittleLong(entry + 16)),
		  CompressedSize(ReadLittleLong(entry + 20)), UncompressedSize(ReadLittleLong(entry + 24)),
		  LocalHeaderOffset(ReadLittleLong(entry + 42)),
		  Name(reinterpret_cast<const char *>(entry) + ZIP_CENTRALENTRY_SIZE, GetLittle16(entry + 28))
	{
	}

	// The whole record: fixed part, name, extra field and comment.
	static size_t Length(const uint8_t *entry)
	{
		return ZIP_CENTRALENTRY_SIZE + GetLittle16(entry + 28) + GetLittle16(entry + 30) + GetLittle16(entry + 32);
	}

	unsigned Flags;
	unsigned Method;
	uint32_t CRC32;
	uint32_t CompressedSize;
	uint32_t UncompressedSize;
	uint32_t LocalHeaderOffset;
	FString Name;
};

// The folder that every entry lies in, when a definition lump directly in it
// shows that it is a mod packed with its folder; empty otherwise. Names are
// compared in lower case.
FString FindRootFolder(const std::vector<uint8_t> &directory, const std::vector<size_t> &entries)
{
	if (entries.size() < 2)
		return FString();

	FString root = FZipCentralEntry(&directory[entries[0]]).Name;
	root.ToLower();
	if (root.IndexOf('/') < 0)
		return FString();
	for (const char *folder : NamespaceFolders)
	{
		if (root.Compare(folder) == 0)
			return FString();
	}

	bool hasDefinition = false;
	for (size_t i = 1; i < entries.size(); i++)
	{
		FString name = FZipCentralEntry(&directory[entries[i]]).Name;
		name.ToLower();
		if (strncmp(name.GetChars(), root.GetChars(), root.Len()) != 0)
			return FString();
		if (!hasDefinition)
			hasDefinition = IsDefinitionLump(name.GetChars() + root.Len());
	}
	return hasDefinition ? root : FString();
}

} // namespace

//==========================================================================
//
// FZipLump
//
//==========================================================================

class FZipLump : public FResourceLump
{
public:
	FZipLump() = default;
	FZipLump(FZipLump &&other) noexcept { *this = std::move(other); }
	FZipLump &operator=(FZipLump &&other) noexcept;

	FileReader *GetReader() override;
	int GetFileOffset() override;
	FCompressedBuffer GetRawData() override;

	// Reads the local header and turns DataPos into the data's offset.
	void SetLumpAddress();

	uint16_t ZipFlags = 0;
	uint8_t ZipMethod = 0;
	int PackedSize = 0;
	int DataPos = 0;
	uint32_t Checksum = 0;

protected:
	int FillCache() override;

private:
	void Resolve()
	{
		if (Flags & LUMPFLAG_UNRESOLVED)
			SetLumpAddress();
	}
	// Stored whole and readable straight from the archive.
	bool IsPlainlyStored() const { return ZipMethod == METHOD_STORED && !BadLocalHeader && Size <= PackedSize; }

	// The local header is missing or damaged, or its data lies outside the
	// file: the member reads as zeros.
	bool BadLocalHeader = false;
};

FZipLump &FZipLump::operator=(FZipLump &&other) noexcept
{
	MoveLumpBase(*this, other);
	ZipFlags = other.ZipFlags;
	ZipMethod = other.ZipMethod;
	PackedSize = other.PackedSize;
	DataPos = other.DataPos;
	Checksum = other.Checksum;
	BadLocalHeader = other.BadLocalHeader;
	return *this;
}

void FZipLump::SetLumpAddress()
{
	Flags &= ~LUMPFLAG_UNRESOLVED;

	// The local header repeats the central entry but may carry a name and
	// an extra field of other lengths.
	FileReader *stream = OwnerFile->Stream;
	uint8_t header[ZIP_LOCALHEADER_SIZE];
	if (stream->Seek(DataPos, SEEK_SET) != 0 || ReadFully(*stream, header, sizeof(header)) != long(sizeof(header)) ||
		ReadLittleLong(header) != ZIP_LOCALFILE)
	{
		BadLocalHeader = true;
		return;
	}
	int64_t datapos = int64_t(DataPos) + ZIP_LOCALHEADER_SIZE + GetLittle16(header + 26) + GetLittle16(header + 28);
	if (datapos > INT_MAX || datapos + PackedSize > int64_t(stream->GetWindowLength()))
	{
		BadLocalHeader = true;
		return;
	}
	DataPos = int(datapos);
}

FileReader *FZipLump::GetReader()
{
	Resolve();
	if (!IsPlainlyStored())
		return nullptr;
	OwnerFile->Stream->Seek(DataPos, SEEK_SET);
	return OwnerFile->Stream;
}

int FZipLump::GetFileOffset()
{
	Resolve();
	return IsPlainlyStored() ? DataPos : -1;
}

FCompressedBuffer FZipLump::GetRawData()
{
	Resolve();
	if (BadLocalHeader)
		return FResourceLump::GetRawData();

	FCompressedBuffer buffer;
	buffer.UnpackedSize = uint32_t(Size);
	buffer.PackedSize = uint32_t(PackedSize);
	buffer.ZipMethod = ZipMethod;
	buffer.ZipFlags = ZipFlags;
	buffer.Checksum = Checksum;
	buffer.Payload = new char[PackedSize]();
	OwnerFile->Stream->Seek(DataPos, SEEK_SET);
	ReadFully(*OwnerFile->Stream, buffer.Payload, PackedSize);
	return buffer;
}

int FZipLump::FillCache()
{
	Resolve();
	FileReader *stream = OwnerFile->Stream;

	if (BadLocalHeader)
	{
		Printf("\034G\n%s: '%s' has a damaged local header; its data reads as zeros.\n", OwnerFile->FilePath,
			PathName.GetChars());
		CacheData = AllocateCache();
		CacheRefs = 1;
		return 1;
	}

	const char *image = stream->GetBuffer();
	if (image != nullptr && IsPlainlyStored())
	{
		CacheData = const_cast<char *>(image) + DataPos;
		CacheRefs = -1;
		return -1;
	}

	// Zeroed, so that whatever a failed decode leaves out reads the same on
	// every run and every machine.
	std::unique_ptr<char[]> data(AllocateCache());
	stream->Seek(DataPos, SEEK_SET);
	DecodeZipMethod(data.get(), stream, ZipMethod, unsigned(Size), unsigned(PackedSize), ZipFlags);
	CacheData = data.release();
	CacheRefs = 1;
	return 1;
}

//==========================================================================
//
// FZipFile
//
//==========================================================================

class FZipFile : public FResourceFile
{
public:
	using FResourceFile::FResourceFile;
	~FZipFile() override { delete[] LumpArray; }

	bool Open(bool quiet) override;
	FResourceLump *GetLump(int index) override { return unsigned(index) < LumpCount ? &LumpArray[index] : nullptr; }

private:
	bool ReadCentralDirectory(uint32_t offset, uint32_t size, unsigned count, std::vector<uint8_t> &directory,
		std::vector<size_t> &entries);
	bool DirectoryCorrupted(bool quiet);

	FZipLump *LumpArray = nullptr;
};

bool FZipFile::DirectoryCorrupted(bool quiet)
{
	if (!quiet)
		Printf("\034G\n%s: Central directory corrupted.", FilePath);
	return false;
}

// Reads the directory whole and finds its entries. Each one must lie inside
// the directory, with its name, extra field and comment, and carry its
// signature, or the archive is corrupt.
bool FZipFile::ReadCentralDirectory(uint32_t offset, uint32_t size, unsigned count, std::vector<uint8_t> &directory,
	std::vector<size_t> &entries)
{
	if (uint64_t(offset) + size > uint64_t(std::max(Stream->GetWindowLength(), 0L)))
		return false;
	directory.resize(size);
	if (Stream->Seek(long(offset), SEEK_SET) != 0 || ReadFully(*Stream, directory.data(), long(size)) != long(size))
		return false;

	entries.reserve(count);
	size_t position = 0;
	for (unsigned i = 0; i < count; i++)
	{
		if (size - position < size_t(ZIP_CENTRALENTRY_SIZE))
			return false;
		const uint8_t *entry = &directory[position];
		size_t length = FZipCentralEntry::Length(entry);
		if (ReadLittleLong(entry) != ZIP_CENTRALFILE || length > size - position)
			return false;
		entries.push_back(position);
		position += length;
	}
	return true;
}

bool FZipFile::Open(bool quiet)
{
	long dirend = FindCentralDirEnd(Stream);
	uint8_t end[ZIP_ENDRECORD_SIZE];
	if (dirend == 0 || Stream->Seek(dirend, SEEK_SET) != 0 || ReadFully(*Stream, end, sizeof(end)) != long(sizeof(end)))
	{
		if (!quiet)
			Printf("\034G\n%s: ZIP file corrupt!\n", FilePath);
		return false;
	}

	unsigned diskNumber = GetLittle16(end + 4);
	unsigned directoryDisk = GetLittle16(end + 6);
	unsigned entriesOnDisk = GetLittle16(end + 8);
	unsigned entriesTotal = GetLittle16(end + 10);
	uint32_t directorySize = ReadLittleLong(end + 12);
	uint32_t directoryOffset = ReadLittleLong(end + 16);
	if (entriesOnDisk != entriesTotal || diskNumber != 0 || directoryDisk != 0)
	{
		if (!quiet)
			Printf("\034G\n%s: Multipart Zip files are not supported.\n", FilePath);
		return false;
	}

	std::vector<uint8_t> directory;
	std::vector<size_t> entries;
	if (!ReadCentralDirectory(directoryOffset, directorySize, entriesOnDisk, directory, entries))
		return DirectoryCorrupted(quiet);

	FString root = FindRootFolder(directory, entries);

	LumpCount = entriesOnDisk;
	LumpArray = new FZipLump[entriesOnDisk];
	unsigned built = 0;
	for (size_t position : entries)
	{
		FZipCentralEntry entry(&directory[position]);
		FString name = root.IsEmpty() ? entry.Name : entry.Name.Mid(root.Len());

		// Folders are not lumps.
		if (name.IsEmpty() || (name[name.Len() - 1] == '/' && entry.UncompressedSize == 0))
			continue;
		if (!IsSupportedMethod(entry.Method))
		{
			if (!quiet)
				Printf("\034K\n%s: '%s' uses an unsupported compression algorithm (#%d).\n", FilePath, name.GetChars(), int(entry.Method));
			continue;
		}
		if (entry.Flags & ZF_ENCRYPTED)
		{
			if (!quiet)
				Printf("\034K\n%s: '%s' is encrypted. Encryption is not supported.\n", FilePath, name.GetChars());
			continue;
		}
		// Lump sizes and offsets are ints.
		if (entry.UncompressedSize > INT_MAX || entry.CompressedSize > INT_MAX || entry.LocalHeaderOffset > INT_MAX)
		{
			if (!quiet)
				Printf("\034K\n%s: '%s' is larger than 2 GiB or lies beyond 2 GiB. This is not supported.\n", FilePath, name.GetChars());
			continue;
		}

		// Stored data is its own size; packed data can only grow so far.
		bool fits = entry.Method == METHOD_STORED ? entry.UncompressedSize == entry.CompressedSize
			: entry.UncompressedSize <= ZipMethodBound(int(entry.Method), entry.CompressedSize);
		if (!fits)
		{
			if (!quiet)
				Printf("\034K\n%s: '%s' cannot unpack to the %u bytes it claims from %u packed bytes.\n", FilePath,
					name.GetChars(), unsigned(entry.UncompressedSize), unsigned(entry.CompressedSize));
			continue;
		}

		name.ReplaceChars('\\', '/');
		name.ToLower();

		FZipLump &lump = LumpArray[built++];
		lump.LumpNameSetup(name);
		lump.Flags = LUMPFLAG_ARCHIVED | LUMPFLAG_UNRESOLVED;
		lump.Size = int(entry.UncompressedSize);
		lump.OwnerFile = this;
		lump.ZipMethod = uint8_t(entry.Method);
		lump.ZipFlags = uint16_t(entry.Flags);
		lump.Checksum = entry.CRC32;
		lump.PackedSize = int(entry.CompressedSize);
		lump.DataPos = int(entry.LocalHeaderOffset);
		lump.CheckEmbedded();
		// The executable that old mods ship beside their patches is no lump
		// any lookup should find.
		if (lump.PathName.CompareNoCase("dehacked.exe") == 0)
			memset(lump.ShortName, 0, sizeof(lump.ShortName));
	}
	LumpCount = built;

	if (!quiet && !batchrun)
		Printf("\034-, %d lumps\n", int(LumpCount));

	PostProcessArchive(FLumpArrayRef(LumpArray, LumpCount));
	return true;
}

//==========================================================================
//
// The format probe
//
//==========================================================================

FResourceFile *CheckZip(const char *filename, FileReader *reader, bool quiet)
{
	static const uint8_t signature[4] = { 'P', 'K', 3, 4 };
	if (!ProbeSignature(reader, ZIP_LOCALHEADER_SIZE, signature, sizeof(signature)))
		return nullptr;
	return OpenProbedArchive<FZipFile>(filename, reader, quiet);
}
