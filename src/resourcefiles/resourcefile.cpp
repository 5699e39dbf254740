// The archive and lump base classes, the format probe, lump naming and the
// per-lump data cache.

#include "resourcefiles/resourcefile.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "console/c_console.h"
#include "core/cmdlib.h"
#include "platform/i_system.h"
#include "resourcefiles/w_wad.h"

namespace
{

// A heap copy including the terminator, which the owner frees with delete[] as FilePath and
// DiskPath are; a null text gives null, so an archive opened without a name keeps a null FilePath,
// which IsWadInFolder and the messages check for.
char *CopyString(const char *text)
{
	if (text == nullptr)
		return nullptr;
	size_t length = strlen(text) + 1;
	char *copy = new char[length];
	memcpy(copy, text, length);
	return copy;
}

// The folders of path-based archives that map onto a namespace, tried in
// this order against the start of the path, case-sensitively.
struct FFolderNamespace
{
	const char *Folder;
	namespace_t Space;
};

// Each folder must match the start of the path exactly, slash included: "sprites/troo.png"
// matches, but "Sprites/troo.png" and "spritesx/a" do not, and a listed folder deeper in the path,
// as in "mod/sprites/a", gives no namespace.
constexpr FFolderNamespace FolderNamespaces[] = {
	{ "flats/", NAMESPACE_FLATS },
	{ "textures/", NAMESPACE_TEXTURES },
	{ "hires/", NAMESPACE_HIRES },
	{ "sprites/", NAMESPACE_SPRITES },
	{ "voxels/", NAMESPACE_VOXELS },
	{ "colormaps/", NAMESPACE_COLORMAPS },
	{ "acs/", NAMESPACE_ACS },
	{ "voices/", NAMESPACE_VOICES },
	{ "patches/", NAMESPACE_PATCHES },
	{ "graphics/", NAMESPACE_GRAPHICS },
	{ "sounds/", NAMESPACE_SOUNDS },
	{ "music/", NAMESPACE_MUSIC },
};

// A WAD file inside a folder is opened only when the folder is named after
// the archive: maps.pk3 embeds maps/e1.wad, but not levels/e1.wad.
bool IsWadInFolder(const FResourceFile *archive, const char *path)
{
	if (archive == nullptr || archive->FilePath == nullptr)
		return false;
	// The comparison ignores case, so a path of MAPS/E1.WAD inside maps.pk3 still embeds.
	FString expected = ExtractFileBase(archive->FilePath) + "/" + ExtractFileBase(path, true);
	return expected.CompareNoCase(path) == 0;
}

using FProbe = FResourceFile *(*)(const char *filename, FileReader *reader, bool quiet);

// CheckLump accepts anything, so it must stay last.
constexpr FProbe Probes[] = { CheckWad, CheckZip, Check7Z, CheckPak, CheckGRP, CheckRFF, CheckLump };

} // namespace

//==========================================================================
//
// FResourceLump
//
//==========================================================================

FResourceLump::~FResourceLump()
{
	// Data pointing into a memory image belongs to that image.
	if (CacheData != nullptr && CacheRefs >= 0)
		delete[] CacheData;
	CacheData = nullptr;
}

void FResourceLump::LumpNameSetup(FString iname)
{
	// Example: "textures/wall.v2.png" leaves the folder out and cuts only the last extension,
	// giving the base "wall.v2"; a path without a slash is its own base.
	long slash = iname.LastIndexOf('/');
	FString base = slash >= 0 ? iname.Mid(slash + 1) : iname;
	long dot = base.LastIndexOf('.');
	if (dot >= 0)
		base.Truncate(dot);
	uppercopy(ShortName, base.GetChars());
	// Index 8 is forced to the terminator, so at most eight characters of the base survive in
	// ShortName.
	ShortName[8] = '\0';
	PathName = iname;

	// A file at the archive's root is global; one in any folder not listed in FolderNamespaces is
	// hidden and loses its short name below, so only its full path finds it.
	Space = slash >= 0 ? NAMESPACE_HIDDEN : NAMESPACE_GLOBAL;
	for (const FFolderNamespace &folder : FolderNamespaces)
	{
		// The first matching entry wins, and the match is case-sensitive.
		if (strncmp(iname.GetChars(), folder.Folder, strlen(folder.Folder)) == 0)
		{
			Space = folder.Space;
			break;
		}
	}

	// Sprite frame names use '\', which file systems do not allow.
	if (Space == NAMESPACE_SPRITES || Space == NAMESPACE_VOXELS)
	{
		// Only the eight name characters are scanned, so "sprites/troo^1.png" gets '\' in place of
		// '^' in its short name while PathName keeps the '^'.
		std::replace(ShortName, ShortName + 8, '^', '\\');
	}
	else if (Space == NAMESPACE_HIDDEN)
	{
		memset(ShortName, 0, sizeof(ShortName));
	}
}

void FResourceLump::CheckEmbedded()
{
	// Only the first ".wad" counts, and it must end the path: "e1.wad" passes, while "e1.wad.bak"
	// fails, and so does "E1.WAD", the match being case-sensitive.
	const char *wad = strstr(PathName.GetChars(), ".wad");
	if (wad == nullptr || strlen(wad) > 4)
		return;
	// A WAD at the archive's root always embeds; one inside a folder needs that folder to be named
	// after the archive.
	if (strchr(PathName.GetChars(), '/') != nullptr && !IsWadInFolder(OwnerFile, PathName.GetChars()))
		return;
	Flags |= LUMPFLAG_EMBEDDED;
	// The WAD file itself then has no short name, so lookups by short name do not find it.
	memset(ShortName, 0, sizeof(ShortName));
}

const char *FResourceLump::CacheLump()
{
	// For a lump of size 0 nothing is loaded, so CacheData stays null and null is returned.
	TakeCacheReference();
	return CacheData;
}

int FResourceLump::ReleaseCache()
{
	// Image data (-1), a count already at 0 and a count stuck at INT_MAX are left alone; only a
	// count that falls from 1 to 0 frees the buffer. Image data returns -1.
	if (Size > 0 && CacheRefs > 0 && CacheRefs < INT_MAX)
	{
		if (--CacheRefs == 0)
		{
			delete[] CacheData;
			CacheData = nullptr;
		}
	}
	return CacheRefs;
}

void FResourceLump::TakeCacheReference()
{
	if (CacheData != nullptr)
	{
		// Data already present gains a reference only for an owned buffer below INT_MAX; image
		// data stays at -1.
		if (CacheRefs > 0 && CacheRefs < INT_MAX)
			CacheRefs++;
	}
	else if (Size > 0)
	{
		// The first reference comes from FillCache, which sets CacheRefs to 1 or -1 itself.
		FillCache();
	}
}

FileReader *FResourceLump::GetReader()
{
	// The base lump has no stream standing at its data; formats that have one override this.
	return nullptr;
}

FileReader *FResourceLump::NewReader()
{
	// The reference must come first: FLumpReader takes CacheData and Size when it is built, and
	// its destructor gives the reference back.
	TakeCacheReference();
	return new FLumpReader(this);
}

FCompressedBuffer FResourceLump::GetRawData()
{
	// The data is copied so that the payload belongs to the caller and outlives the cache
	// reference dropped right after.
	TakeCacheReference();
	char *copy = new char[Size > 0 ? Size : 0];
	if (Size > 0)
		memcpy(copy, CacheData, Size);
	ReleaseCache();

	FCompressedBuffer buffer;
	// Described as stored data: method 0, both sizes equal, and a CRC over the copy, which for a
	// size of 0 is the CRC of no bytes.
	buffer.UnpackedSize = buffer.PackedSize = uint32_t(Size);
	buffer.ZipMethod = 0;
	buffer.ZipFlags = 0;
	buffer.Checksum = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(copy), uInt(Size)));
	buffer.Payload = copy;
	return buffer;
}

char *FResourceLump::AllocateCache() const
{
	try
	{
		// A negative Size gives an empty buffer; the parentheses zero the bytes, which callers
		// rely on for data that never arrives.
		return new char[size_t(std::max(Size, 0))]();
	}
	catch (const std::bad_alloc &)
	{
		// An archive without a path is named by an empty string.
		const char *filename = OwnerFile != nullptr && OwnerFile->FilePath != nullptr ? OwnerFile->FilePath : "";
		I_Error("Out of memory reading the %d bytes of lump %s in %s\n", Size, FullName(), filename);
	}
}

void FResourceLump::ReadIntoCache(FileReaderBase &source, const char *filename)
{
	// Zeroed, so that bytes that never arrive (a truncated file, packed
	// data that ends early) read the same on every run and every machine.
	CacheData = AllocateCache();
	long got = 0;
	try
	{
		while (got < Size)
		{
			long count = source.Read(CacheData + got, Size - got);
			if (count <= 0)
				break;
			got += count;
		}
	}
	catch (...)
	{
		// The partial buffer is freed and CacheData nulled before rethrowing, so no dangling
		// pointer is left for the destructor to free.
		delete[] CacheData;
		CacheData = nullptr;
		throw;
	}
	// Example: with Size 100 and a source that stops after 60 bytes, the warning reports 60 of 100
	// and bytes 60 to 99 stay zero.
	if (got < Size)
	{
		const char *name = FullName();
		if (filename == nullptr)
			filename = "";
		// A lump with neither path nor short name is named by its file alone.
		if (*name != '\0')
		{
			Printf("\034KWARNING: only %ld of %d bytes of lump %s in %s could be read; the rest reads as zero.\n",
				got, Size, name, filename);
		}
		else
		{
			Printf("\034KWARNING: only %ld of %d bytes of %s could be read; the rest reads as zero.\n", got, Size, filename);
		}
	}
}

//==========================================================================
//
// FUncompressedLump
//
//==========================================================================

FileReader *FUncompressedLump::GetReader()
{
	// The stream is the archive's own, so its position is shared: any other read on the archive
	// moves it.
	OwnerFile->Stream->Seek(DataPos, SEEK_SET);
	return OwnerFile->Stream;
}

int FUncompressedLump::FillCache()
{
	FileReader *stream = OwnerFile->Stream;
	const char *image = stream->GetBuffer();
	// The archive's lump ranges were cut to the image when it was opened;
	// checking again keeps a stray entry from pointing past it.
	if (image != nullptr && DataPos >= 0 && long(DataPos) + Size <= stream->GetWindowLength())
	{
		CacheData = const_cast<char *>(image) + DataPos;
		// -1 keeps the destructor and ReleaseCache from freeing memory that belongs to the image.
		CacheRefs = -1;
		return -1;
	}

	// Reached without an image or when the range fails: with DataPos 1000, Size 24 and a 1020-byte
	// window (1024 > 1020), at most 20 bytes arrive and the rest stays zero.
	stream->Seek(DataPos, SEEK_SET);
	ReadIntoCache(*stream, OwnerFile->FilePath);
	CacheRefs = 1;
	return 1;
}

//==========================================================================
//
// FExternalLump
//
//==========================================================================

FExternalLump::FExternalLump(const char *path, int size)
	: DiskPath(CopyString(path))
{
	// Only -1 measures the file; any other size is kept as given.
	if (size == -1)
	{
		size = 0;
		FILE *file = fopen(DiskPath, "rb");
		if (file != nullptr)
		{
			fseek(file, 0, SEEK_END);
			long length = ftell(file);
			// A lump's size is an int; a larger file cannot be one lump.
			if (length > 0 && length <= INT_MAX)
				size = int(length);
			fclose(file);
		}
	}
	Size = size;
}

FExternalLump::~FExternalLump()
{
	delete[] DiskPath;
}

int FExternalLump::FillCache()
{
	// A file that cannot be opened reads as zeros.
	FileReader reader;
	reader.Open(DiskPath);
	ReadIntoCache(reader, DiskPath);
	CacheRefs = 1;
	return 1;
}

//==========================================================================
//
// FLumpReader
//
//==========================================================================

FLumpReader::FLumpReader(FResourceLump *source)
	: MemoryReader(source->CacheData, source->Size), SourceLump(source)
{
}

FLumpReader::~FLumpReader()
{
	// Gives back the reference NewReader took before building this reader.
	SourceLump->ReleaseCache();
}

//==========================================================================
//
// FResourceFile
//
//==========================================================================

FResourceFile::FResourceFile(const char *filename, FileReader *reader)
	: Stream(reader), FilePath(CopyString(filename))
{
}

FResourceFile::~FResourceFile()
{
	// The archive owns both; OpenProbedArchive nulls Stream before deleting a refused archive, so
	// the caller's reader is not deleted here.
	delete Stream;
	delete[] FilePath;
}

FResourceFile *FResourceFile::OpenResourceFile(const char *filename, FileReader *reader, bool quiet, bool containeronly)
{
	// Holds only a reader opened here, so that it is freed when no probe accepts the file.
	std::unique_ptr<FileReader> created;
	if (reader == nullptr)
	{
		try
		{
			// Opening by name can throw CRecoverableError, which becomes a null result.
			created.reset(new FileReader(filename));
		}
		catch (CRecoverableError &)
		{
			// The lump directory prints its own message for such files.
			return nullptr;
		}
		reader = created.get();
	}

	// containeronly drops CheckLump, the last probe, so a file no real format recognises gives
	// null instead of a one-lump archive.
	size_t count = std::size(Probes) - (containeronly ? 1 : 0);
	for (size_t i = 0; i < count; i++)
	{
		// Every probe gets the same reader; ProbeSignature leaves it at offset 0 for the next one.
		FResourceFile *archive = Probes[i](filename, reader, quiet);
		if (archive != nullptr)
		{
			// The archive owns the reader now.
			created.release();
			return archive;
		}
	}
	// A reader passed in by the caller is still the caller's here.
	return nullptr;
}

FResourceLump *FResourceFile::FindLump(const char *name)
{
	// A linear scan in lump order, so the lowest index wins among duplicates; a null slot from
	// GetLump is skipped.
	for (uint32_t i = 0; i < LumpCount; i++)
	{
		FResourceLump *lump = GetLump(int(i));
		if (lump != nullptr && lump->PathName.CompareNoCase(name) == 0)
			return lump;
	}
	return nullptr;
}

//==========================================================================
//
// FUncompressedFile
//
//==========================================================================

FUncompressedFile::~FUncompressedFile()
{
	delete[] LumpArray;
}

FResourceLump *FUncompressedFile::GetLump(int index)
{
	// The unsigned cast sends a negative index such as -1 to a huge value, so it gives null like
	// any index past the end.
	return unsigned(index) < LumpCount ? &LumpArray[index] : nullptr;
}

//==========================================================================
//
// Shared by the format readers
//
//==========================================================================

bool ProbeSignature(FileReader *reader, long minlength, const void *signature, size_t length)
{
	// The minimum length can exceed the signature, as for a zip whose whole local header must fit.
	if (reader->GetWindowLength() < minlength)
		return false;
	// The signature may be at most 16 bytes, the size of head.
	uint8_t head[16] = {};
	reader->Seek(0, SEEK_SET);
	long got = reader->Read(head, long(length));
	// Rewinding again leaves the next probe, or the format's Open, starting at offset 0.
	reader->Seek(0, SEEK_SET);
	return got == long(length) && memcmp(head, signature, length) == 0;
}

void FLumpRangeCheck::Place(const char *name, uint64_t position, uint64_t size, int &datapos, int &lumpsize)
{
	// DataPos is an int: data beyond that cannot be addressed.
	uint64_t length = uint64_t(std::max(FileLength, 0L));
	// Example with a 1000-byte file: position 900 and size 300 keep 100 bytes at 900 and note the
	// lump; position 1200 gives DataPos 1000 and size 0. A position past INT_MAX in a larger file
	// keeps nothing.
	uint64_t reachable = std::min<uint64_t>(length, INT_MAX);
	uint64_t start = std::min(position, reachable);
	uint64_t end = std::min(position + size, length);
	uint64_t kept = end > start && position <= reachable ? end - start : 0;
	if (kept > INT_MAX)
		kept = 0;

	datapos = int(start);
	lumpsize = int(kept);
	if (kept != size)
		NoteDamaged(name, size, lumpsize);
}

void FLumpRangeCheck::PlacePacked(const char *name, uint64_t position, uint64_t size, uint64_t expansion, int &datapos, int &lumpsize)
{
	uint64_t length = uint64_t(std::max(FileLength, 0L));
	uint64_t reachable = std::min<uint64_t>(length, INT_MAX);
	datapos = int(std::min(position, reachable));
	// A size over INT_MAX becomes 0 before the bound is applied.
	lumpsize = size <= INT_MAX ? int(size) : 0;
	// A file length times a small factor cannot wrap 64 bits.
	uint64_t most = position < length ? (length - position) * expansion : 0;
	// Example: a 1000-byte file, position 900, expansion 4 and a claimed 1000 bytes give a bound
	// of 400, so the lump keeps 400 and is noted; a position at or past the end keeps 0.
	if (uint64_t(lumpsize) > most)
		lumpsize = int(most);
	if (uint64_t(lumpsize) != size)
		NoteDamaged(name, size, lumpsize);
}

void FLumpRangeCheck::NoteDamaged(const char *name, uint64_t size, int kept)
{
	// Only the first damaged lump is kept, so Report names one lump however many were cut.
	if (!Damaged)
	{
		Damaged = true;
		FirstDamaged = name;
		FirstStoredSize = size;
		FirstKeptSize = kept;
	}
}

void FLumpRangeCheck::Report(const char *filepath, bool quiet) const
{
	// Nothing prints for an intact archive or in quiet mode.
	if (Damaged && !quiet)
	{
		Printf("\034KWARNING: %s is damaged: lump %s claims %llu bytes the file does not hold and keeps %d; "
			"other lumps may be cut as well.\n",
			filepath != nullptr ? filepath : "", FirstDamaged.GetChars(), (unsigned long long)FirstStoredSize, FirstKeptSize);
	}
}
