#pragma once
// Archives of game data and the lumps they hold. Every format (WAD, zip, 7z,
// PAK, GRP, RFF, single files, directories) derives its archive from
// FResourceFile and its lumps from FResourceLump; OpenResourceFile probes a
// file and returns the archive of the first format that recognises it.

#include <cstddef>
#include <cstdint>

#include "core/files.h"
#include "core/fstring.h"

class FResourceFile;
class FTexture;

// Lump flag bits.
enum
{
	LUMPFLAG_MAYBEFLAT = 0x01,   // a 4096-byte WAD lump before an unmatched F_END
	LUMPFLAG_ARCHIVED = 0x02,    // from a zip or 7z archive
	LUMPFLAG_EMBEDDED = 0x04,    // a WAD file opened as an archive of its own
	LUMPFLAG_SCRAMBLED = 0x08,   // an RFF lump whose first bytes are scrambled
	LUMPFLAG_UNRESOLVED = 0x80,  // a zip lump whose local header is still unread
};

// Lump namespaces. Folders of path-based archives and marker blocks of WAD
// files map onto the same numbers.
typedef int namespace_t;
enum
{
	NAMESPACE_HIDDEN = -1,
	NAMESPACE_GLOBAL = 0,
	NAMESPACE_SPRITES = 1,
	NAMESPACE_FLATS = 2,
	NAMESPACE_COLORMAPS = 3,
	NAMESPACE_ACS = 4,
	NAMESPACE_TEXTURES = 5,
	NAMESPACE_RFF_RAW = 6,
	NAMESPACE_RFF_SFX = 7,
	NAMESPACE_VOICES = 9,
	NAMESPACE_HIRES = 10,
	NAMESPACE_VOXELS = 11,
	NAMESPACE_SOUNDS = 13,
	NAMESPACE_PATCHES = 14,
	NAMESPACE_GRAPHICS = 15,
	NAMESPACE_MUSIC = 16,
	NAMESPACE_FIRSTSKIN = 17,
};

// A block of data as a zip writer stores it. The holder frees Payload with
// delete[].
struct FCompressedBuffer
{
	uint32_t UnpackedSize;
	uint32_t PackedSize;
	int ZipMethod;
	int ZipFlags;
	uint32_t Checksum;
	char *Payload;

	// Expands Payload into a destination of at least UnpackedSize bytes;
	// false when it cannot be decoded completely.
	bool Decompress(char *destination) const;
};

class FResourceLump
{
public:
	FResourceLump() = default;
	FResourceLump(const FResourceLump &) = delete;
	FResourceLump &operator=(const FResourceLump &) = delete;
	virtual ~FResourceLump();

	// The container's stream standing at the lump's data, when the lump can
	// be read straight from it; not the caller's to delete.
	virtual FileReader *GetReader();
	// A new reader over the whole lump, owned by the caller; it holds one
	// cache reference until it is deleted.
	virtual FileReader *NewReader();
	virtual int GetFileOffset() { return -1; }
	virtual int GetIndexNum() const { return 0; }
	virtual FCompressedBuffer GetRawData();

	// Short name, path and namespace from a path inside the archive.
	void LumpNameSetup(FString iname);
	// Marks a WAD file that the lump directory opens as an archive too.
	void CheckEmbedded();

	// Null for a lump of size 0; each call that returns data takes one
	// reference.
	const char *CacheLump();
	// Drops one reference; returns the count left.
	int ReleaseCache();

	// A zeroed buffer of Size bytes for the lump's data. Running out of
	// memory for one lump is a recoverable error that names it, not the end
	// of the program.
	char *AllocateCache() const;

	// The path, or the short name for a lump without one.
	const char *FullName() const { return PathName.IsNotEmpty() ? PathName.GetChars() : ShortName; }

	int Size = 0;
	FString PathName;
	char ShortName[9] = {};
	uint8_t Flags = 0;
	// -1 marks data that points into a memory image and is never freed.
	// A count that reaches INT_MAX stays there and keeps the data until the
	// archive goes: a count that wrapped would free data still in use.
	int CacheRefs = 0;
	char *CacheData = nullptr;
	FResourceFile *OwnerFile = nullptr;
	FTexture *LinkedTex = nullptr;
	int Space = NAMESPACE_GLOBAL;

protected:
	friend class FLumpReader;

	// Loads the data: either Size fresh bytes with CacheRefs 1 (result 1),
	// or a pointer into the container's memory image with CacheRefs -1
	// (result -1).
	virtual int FillCache() = 0;

	// Takes the reference that NewReader and GetRawData hold.
	void TakeCacheReference();
	// Allocates a zeroed cache of Size bytes and fills it from the reader
	// (which stands at the data); bytes that do not arrive stay zero and
	// are reported. The caller sets CacheRefs.
	void ReadIntoCache(FileReaderBase &source, const char *filename);
};

// A lump stored plainly in its container.
class FUncompressedLump : public FResourceLump
{
public:
	FileReader *GetReader() override;
	int GetFileOffset() override { return DataPos; }

	int DataPos = 0;

protected:
	int FillCache() override;
};

// A lump read from a disk file of its own.
class FExternalLump : public FResourceLump
{
public:
	// A size of -1 measures the file (0 when it cannot be opened).
	FExternalLump(const char *path, int size = -1);
	~FExternalLump() override;

	char *DiskPath;

protected:
	int FillCache() override;
};

// The reader NewReader hands out: a window over the lump's cache.
class FLumpReader : public MemoryReader
{
public:
	// The caller has taken the cache reference the reader gives back.
	explicit FLumpReader(FResourceLump *source);
	~FLumpReader() override;

private:
	FResourceLump *SourceLump;
};

class FResourceFile
{
public:
	FResourceFile(const char *filename, FileReader *reader);
	FResourceFile(const FResourceFile &) = delete;
	FResourceFile &operator=(const FResourceFile &) = delete;
	virtual ~FResourceFile();

	// Reads the directory and builds the lumps.
	virtual bool Open(bool quiet) = 0;
	virtual FResourceLump *GetLump(int index) = 0;

	// The archive of the first format that accepts the file, or null. With
	// a reader the name only labels it, and the reader becomes the archive's
	// once a format accepts it; otherwise it stays the caller's.
	static FResourceFile *OpenResourceFile(const char *filename, FileReader *reader, bool quiet = false, bool containeronly = false);
	static FResourceFile *OpenDirectory(const char *path, bool quiet = false);

	// The first lump whose path equals the name, ignoring case.
	FResourceLump *FindLump(const char *name);

	FileReader *Stream;
	char *FilePath;
	uint32_t LumpCount = 0;
	uint32_t BaseLump = 0;
};

// Archives whose lumps are all stored plainly.
class FUncompressedFile : public FResourceFile
{
public:
	using FResourceFile::FResourceFile;
	~FUncompressedFile() override;

	FResourceLump *GetLump(int index) override;

protected:
	FUncompressedLump *LumpArray = nullptr;
};

// The format probes, in the order OpenResourceFile tries them.
FResourceFile *CheckWad(const char *filename, FileReader *reader, bool quiet);
FResourceFile *CheckZip(const char *filename, FileReader *reader, bool quiet);
FResourceFile *Check7Z(const char *filename, FileReader *reader, bool quiet);
FResourceFile *CheckPak(const char *filename, FileReader *reader, bool quiet);
FResourceFile *CheckGRP(const char *filename, FileReader *reader, bool quiet);
FResourceFile *CheckRFF(const char *filename, FileReader *reader, bool quiet);
FResourceFile *CheckLump(const char *filename, FileReader *reader, bool quiet);
FResourceFile *CheckDir(const char *filename, FileReader *reader, bool quiet);

//==========================================================================
//
// Shared by the format readers
//
//==========================================================================

// True when the reader is long enough and starts with the signature; the
// reader is left at offset 0.
bool ProbeSignature(FileReader *reader, long minlength, const void *signature, size_t length);

// Opens a probed archive; a format that refuses the file is discarded
// without touching the caller's reader, also when Open raises an error.
template<class T>
FResourceFile *OpenProbedArchive(const char *filename, FileReader *reader, bool quiet)
{
	T *archive = new T(filename, reader);
	bool opened;
	try
	{
		opened = archive->Open(quiet);
	}
	catch (...)
	{
		archive->Stream = nullptr;
		delete archive;
		throw;
	}
	if (opened)
		return archive;
	archive->Stream = nullptr;
	delete archive;
	return nullptr;
}

// Directory integers are little-endian on disk whatever the host.
inline uint32_t ReadLittleLong(const uint8_t *bytes)
{
	return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// A directory entry may point past the end of a damaged or hostile file.
// Each lump stored plainly is cut to the part of its range that the file
// holds, so that nothing ever reads past the data or allocates more than
// the file could supply; the first damaged lump is reported once per file.
class FLumpRangeCheck
{
public:
	explicit FLumpRangeCheck(long filelength) : FileLength(filelength) {}

	// DataPos and Size of a plainly stored lump from its entry, cut to the
	// bytes the file holds.
	void Place(const char *name, uint64_t position, uint64_t size, int &datapos, int &lumpsize);
	// For packed data, whose stored length is unknown: the position is kept
	// inside the file and the size need only fit the lump's int, nor exceed
	// what the bytes from the position to the end of the file could unpack
	// to, at most expansion bytes each. Otherwise a tiny file could claim
	// gigabytes that would be allocated before a single byte is decoded.
	void PlacePacked(const char *name, uint64_t position, uint64_t size, uint64_t expansion, int &datapos, int &lumpsize);
	// The yellow warning, when a lump was cut and output is wanted.
	void Report(const char *filepath, bool quiet) const;

private:
	void NoteDamaged(const char *name, uint64_t size, int kept);

	long FileLength;
	FString FirstDamaged;
	uint64_t FirstStoredSize = 0;
	int FirstKeptSize = 0;
	bool Damaged = false;
};
