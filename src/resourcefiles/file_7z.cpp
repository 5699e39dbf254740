// 7z archives, read through libarchive. The archive is fed from its own
// stream through callbacks, so that a 7z file embedded in another archive
// reads from memory like any other.
//
// libarchive reads 7z files front to back. Each archive keeps one read
// handle, standing after the last entry extracted: a later entry is reached
// by reading forward, an earlier one by reading again from the start. The
// entries a read passes over are decoded anyway, so they are kept for their
// lumps' first reads; reading the lumps in any order then decodes each
// solid block about once.

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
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

// libarchive converts the UTF-16 names of 7z files into the multibyte text
// of the current locale, and the engine runs in the C locale, which holds
// nothing beyond ASCII. While an archive is read, the thread's character
// type is UTF-8, so that every name arrives.
class FUtf8Names
{
public:
	FUtf8Names()
	{
		static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
		if (utf8 != locale_t(0))
			Saved = uselocale(utf8);
	}
	~FUtf8Names()
	{
		if (Saved != locale_t(0))
			uselocale(Saved);
	}
	FUtf8Names(const FUtf8Names &) = delete;
	FUtf8Names &operator=(const FUtf8Names &) = delete;

private:
	locale_t Saved = locale_t(0);
};

// 7z stores names in UTF-16; each code unit becomes one character of its
// low 8 bits, so characters past U+00FF change and those past U+FFFF become
// two characters, one per surrogate.
FString NarrowName(const wchar_t *name)
{
	std::string narrow;
	for (const wchar_t *c = name; c != nullptr && *c != 0; c++)
	{
		uint32_t code = uint32_t(*c);
		if (code >= 0x10000)
		{
			code -= 0x10000;
			narrow += char(uint8_t(0xD800 + (code >> 10)));
			narrow += char(uint8_t(0xDC00 + (code & 0x3FF)));
		}
		else
		{
			narrow += char(uint8_t(code));
		}
	}
	// A unit whose low byte is 0 ends the name, as it ends any C string.
	return FString(narrow.c_str());
}

struct F7ZEntry
{
	FString Name;
	int64_t Size;
	bool IsDirectory;
};

} // namespace

//==========================================================================
//
// SevenZipState: the read handle of one archive
//
//==========================================================================

class F7ZFile;

struct SevenZipState
{
	SevenZipState(FileReader *stream, F7ZFile *owner) : Stream(stream), Owner(owner) {}
	~SevenZipState() { CloseHandle(); }
	SevenZipState(const SevenZipState &) = delete;
	SevenZipState &operator=(const SevenZipState &) = delete;

	// A fresh handle at the start of the archive; the result of libarchive.
	int OpenHandle();
	void CloseHandle();
	// Decodes one entry whole into the destination; false when that fails,
	// the bytes decoded before the failure staying in place.
	bool Extract(int index, char *destination, int size);

	// What becomes of the entries a read passes over on its way.
	enum EPassOver
	{
		PASS_Keep,  // decoded whole into their lumps, when those want it
		PASS_Touch, // one byte of each decoded, the rest skipped
		PASS_Skip,  // skipped the library's own way
	};
	bool ExtractFrom(int index, char *destination, int size, EPassOver passover, bool &passedOverFailed);
	// Reads the data of the entry at the handle into the destination;
	// false unless exactly size bytes arrive and the entry's end checks.
	bool ReadEntryData(char *destination, int size);

	FileReader *Stream;
	// Keeps the entries passed over; null while the archive is listed.
	F7ZFile *Owner;
	archive *Handle = nullptr;
	// The entry whose header the handle returns next.
	int NextEntry = 0;
	// Where the handle's next read continues; the stream itself may be
	// moved by others between reads.
	int64_t Position = 0;
	uint8_t Buffer[16384];
};

namespace
{

la_ssize_t ReadCallback(archive *handle, void *client, const void **buffer)
{
	auto *state = static_cast<SevenZipState *>(client);
	*buffer = state->Buffer;
	if (state->Stream->Seek(long(state->Position), SEEK_SET) != 0)
	{
		archive_set_error(handle, EIO, "Read error");
		return ARCHIVE_FATAL;
	}
	long got = state->Stream->Read(state->Buffer, long(sizeof(state->Buffer)));
	if (got < 0)
	{
		archive_set_error(handle, EIO, "Read error");
		return ARCHIVE_FATAL;
	}
	state->Position += got;
	return got;
}

la_int64_t SeekCallback(archive *, void *client, la_int64_t offset, int whence)
{
	auto *state = static_cast<SevenZipState *>(client);
	int64_t target;
	switch (whence)
	{
	case SEEK_SET:
		target = offset;
		break;
	case SEEK_CUR:
		target = state->Position + offset;
		break;
	case SEEK_END:
		target = state->Stream->GetWindowLength() + offset;
		break;
	default:
		return ARCHIVE_FATAL;
	}
	if (target < 0)
		return ARCHIVE_FATAL;
	state->Position = target;
	return target;
}

la_int64_t SkipCallback(archive *, void *client, la_int64_t request)
{
	auto *state = static_cast<SevenZipState *>(client);
	int64_t left = std::max<int64_t>(state->Stream->GetWindowLength() - state->Position, 0);
	int64_t skipped = std::clamp<int64_t>(request, 0, left);
	state->Position += skipped;
	return skipped;
}

bool IsFailure(int result)
{
	return result != ARCHIVE_OK && result != ARCHIVE_WARN;
}

// libarchive's reasons for refusing an archive, told in the words of the
// 7z decoder's result codes.
void PrintOpenError(archive *handle, int result, const char *filepath)
{
	const char *reason = handle != nullptr ? archive_error_string(handle) : nullptr;
	int error = handle != nullptr ? archive_errno(handle) : ENOMEM;
	if (reason == nullptr)
		reason = "";

	struct FReason
	{
		const char *Text;
		const char *Message;
	};
	static const FReason reasons[] = {
		{ "memory", "Cannot allocate memory\n" },
		{ "CRC", "CRC error\n" },
		// libarchive's words for an encoded header that fails its checksum.
		{ "Damaged", "CRC error\n" },
		{ "codec", "Decoder does not support this archive\n" },
		{ "not supported", "Decoder does not support this archive\n" },
	};

	const char *message = nullptr;
	if (error == ENOMEM)
		message = "Cannot allocate memory\n";
	for (const FReason &r : reasons)
	{
		if (message == nullptr && strstr(reason, r.Text) != nullptr)
			message = r.Message;
	}

	if (message != nullptr)
		Printf("\n\034G%s: %s", filepath, message);
	else
		Printf("\n\034G%s: error #%d\n", filepath, error != 0 ? error : result);
}

} // namespace

int SevenZipState::OpenHandle()
{
	CloseHandle();
	Handle = archive_read_new();
	if (Handle == nullptr)
		return ARCHIVE_FATAL;
	Position = 0;
	NextEntry = 0;
	archive_read_support_format_7zip(Handle);
	archive_read_set_read_callback(Handle, ReadCallback);
	archive_read_set_seek_callback(Handle, SeekCallback);
	archive_read_set_skip_callback(Handle, SkipCallback);
	archive_read_set_callback_data(Handle, this);
	return archive_read_open1(Handle);
}

void SevenZipState::CloseHandle()
{
	if (Handle != nullptr)
		archive_read_free(Handle);
	Handle = nullptr;
}

//==========================================================================
//
// F7ZLump
//
//==========================================================================

class F7ZLump : public FResourceLump
{
public:
	F7ZLump() = default;
	F7ZLump(F7ZLump &&other) noexcept { *this = std::move(other); }
	F7ZLump &operator=(F7ZLump &&other) noexcept
	{
		MoveLumpBase(*this, other);
		EntryIndex = other.EntryIndex;
		Decoded = std::move(other.Decoded);
		return *this;
	}

	int EntryIndex = 0;
	// The whole data, decoded while a read of another lump passed over this
	// one; it becomes the cache at the first read.
	std::unique_ptr<char[]> Decoded;

protected:
	int FillCache() override;
};

//==========================================================================
//
// F7ZFile
//
//==========================================================================

class F7ZFile : public FResourceFile
{
public:
	using FResourceFile::FResourceFile;
	~F7ZFile() override
	{
		delete[] LumpArray;
		delete Archive;
	}

	bool Open(bool quiet) override;
	FResourceLump *GetLump(int index) override { return unsigned(index) < LumpCount ? &LumpArray[index] : nullptr; }

	// The lump of an entry a read passes over, when its data is wanted:
	// not cached, not decoded before, not empty. Null otherwise.
	F7ZLump *LumpToKeep(int entry);

	SevenZipState *Archive = nullptr;

private:
	bool ReadEntries(std::vector<F7ZEntry> &entries, bool quiet);
	bool MemberFits(const F7ZEntry &entry, bool quiet) const;

	F7ZLump *LumpArray = nullptr;
	// Per archive entry, the index of its lump, or -1.
	std::vector<int> LumpOfEntry;
};

F7ZLump *F7ZFile::LumpToKeep(int entry)
{
	if (unsigned(entry) >= LumpOfEntry.size() || LumpOfEntry[size_t(entry)] < 0)
		return nullptr;
	F7ZLump &lump = LumpArray[LumpOfEntry[size_t(entry)]];
	if (lump.CacheData != nullptr || lump.Decoded != nullptr || lump.Size <= 0)
		return nullptr;
	return &lump;
}

//==========================================================================
//
// Extraction
//
//==========================================================================

// libarchive 3.6 loses its place when it skips the start of a solid block
// without decoding it and the part skipped is large next to its packed size
// ("Truncated 7-Zip file body"), so the entries passed over are decoded:
// whole, into their lumps, when those have not been read yet, and one byte
// of each otherwise. When an entry passed over cannot be decoded whole (a
// damaged one), one byte of each is tried; when not even that can be
// decoded (another method, or encrypted), the target is reached again the
// library's own way, which skips whole blocks.
bool SevenZipState::Extract(int index, char *destination, int size)
{
	FUtf8Names names;
	for (EPassOver passover : { PASS_Keep, PASS_Touch, PASS_Skip })
	{
		bool passedOverFailed = false;
		if (ExtractFrom(index, destination, size, passover, passedOverFailed))
			return true;
		if (!passedOverFailed)
			return false;
	}
	return false;
}

bool SevenZipState::ExtractFrom(int index, char *destination, int size, EPassOver passover, bool &passedOverFailed)
{
	if (Handle == nullptr || index < NextEntry)
	{
		if (IsFailure(OpenHandle()))
		{
			CloseHandle();
			return false;
		}
	}

	archive_entry *entry;
	while (NextEntry <= index)
	{
		if (IsFailure(archive_read_next_header(Handle, &entry)))
		{
			CloseHandle();
			return false;
		}
		int passed = NextEntry++;
		if (passover == PASS_Skip || passed == index || archive_entry_size(entry) <= 0)
			continue;

		F7ZLump *keep = passover == PASS_Keep && Owner != nullptr ? Owner->LumpToKeep(passed) : nullptr;
		// Memory short for keeping a lump only costs a later decode.
		std::unique_ptr<char[]> kept(keep != nullptr ? new (std::nothrow) char[size_t(keep->Size)]() : nullptr);
		bool decoded;
		if (kept != nullptr)
		{
			decoded = ReadEntryData(kept.get(), keep->Size);
		}
		else
		{
			char first;
			decoded = archive_read_data(Handle, &first, 1) >= 0;
		}
		if (!decoded)
		{
			passedOverFailed = true;
			CloseHandle();
			return false;
		}
		if (kept != nullptr)
			keep->Decoded = std::move(kept);
	}

	if (!ReadEntryData(destination, size))
	{
		// A handle that failed cannot go on; the next entry starts afresh.
		CloseHandle();
		return false;
	}
	return true;
}

bool SevenZipState::ReadEntryData(char *destination, int size)
{
	long got = 0;
	la_ssize_t chunk = 0;
	while (got < size)
	{
		chunk = archive_read_data(Handle, destination + got, size_t(size - got));
		if (chunk <= 0)
			break;
		got += long(chunk);
	}
	// The entry's checksum is tested when its end is read.
	if (got == size)
	{
		char after;
		chunk = archive_read_data(Handle, &after, 1);
	}
	return got == size && chunk == 0;
}

int F7ZLump::FillCache()
{
	CacheRefs = 1;
	if (Decoded != nullptr)
	{
		CacheData = Decoded.release();
		return 1;
	}

	// Zeroed, so that whatever a failed decode leaves out reads the same on
	// every run and every machine.
	CacheData = AllocateCache();
	if (!static_cast<F7ZFile *>(OwnerFile)->Archive->Extract(EntryIndex, CacheData, Size))
	{
		Printf("\034G\n%s: '%s' could not be decoded; the bytes not decoded read as zero.\n", OwnerFile->FilePath,
			PathName.GetChars());
	}
	return 1;
}

//==========================================================================
//
// Opening
//
//==========================================================================

// Lists the archive's entries in their stored order.
bool F7ZFile::ReadEntries(std::vector<F7ZEntry> &entries, bool quiet)
{
	FUtf8Names names;
	int result = Archive->OpenHandle();
	archive_entry *entry;
	while (!IsFailure(result))
	{
		result = archive_read_next_header(Archive->Handle, &entry);
		if (result == ARCHIVE_EOF)
		{
			// The handle stands at the end; the first extraction reopens it.
			Archive->CloseHandle();
			return true;
		}
		if (!IsFailure(result))
		{
			entries.push_back({ NarrowName(archive_entry_pathname_w(entry)), int64_t(archive_entry_size(entry)),
				archive_entry_filetype(entry) == AE_IFDIR });
		}
	}
	if (!quiet)
		PrintOpenError(Archive->Handle, result, FilePath);
	return false;
}

// A lump's size is an int, and no entry unpacks to more than the whole
// archive could, packed with bzip2, the most expansive method of 7z that
// libarchive decodes (libarchive does not tell an entry's own packed size).
bool F7ZFile::MemberFits(const F7ZEntry &entry, bool quiet) const
{
	if (entry.Size > INT_MAX || entry.Size < 0)
	{
		if (!quiet)
			Printf("\034K\n%s: '%s' is larger than 2 GiB. This is not supported.\n", FilePath, entry.Name.GetChars());
		return false;
	}
	uint64_t length = uint64_t(std::max(Stream->GetWindowLength(), 0L));
	uint64_t most = ZipMethodBound(METHOD_BZIP2, std::min<uint64_t>(length, UINT32_MAX));
	if (uint64_t(entry.Size) > most)
	{
		if (!quiet)
			Printf("\034K\n%s: '%s' cannot unpack to the %lld bytes it claims from an archive of %llu bytes.\n", FilePath,
				entry.Name.GetChars(), (long long)entry.Size, (unsigned long long)length);
		return false;
	}
	return true;
}

bool F7ZFile::Open(bool quiet)
{
	// Nothing is kept for later reads while the archive is listed.
	Archive = new SevenZipState(Stream, nullptr);
	std::vector<F7ZEntry> entries;
	if (!ReadEntries(entries, quiet))
	{
		delete Archive;
		Archive = nullptr;
		return false;
	}

	LumpCount = unsigned(entries.size());
	LumpArray = new F7ZLump[entries.size()];
	unsigned built = 0;
	for (size_t i = 0; i < entries.size(); i++)
	{
		F7ZEntry &entry = entries[i];
		if (entry.IsDirectory || entry.Name.IsEmpty() || !MemberFits(entry, quiet))
			continue;

		entry.Name.ReplaceChars('\\', '/');
		entry.Name.ToLower();

		F7ZLump &lump = LumpArray[built++];
		lump.LumpNameSetup(entry.Name);
		lump.Size = int(entry.Size);
		lump.EntryIndex = int(i);
		lump.Flags = LUMPFLAG_ARCHIVED;
		lump.OwnerFile = this;
		lump.CheckEmbedded();
	}
	LumpCount = built;

	// One extraction tells whether the archive's methods can be decoded at
	// all; an archive that fails it is left to the next format.
	if (LumpCount > 0)
	{
		F7ZLump &first = LumpArray[0];
		std::unique_ptr<char[]> scratch(first.AllocateCache());
		if (!Archive->Extract(first.EntryIndex, scratch.get(), first.Size))
		{
			if (!quiet)
				Printf("\n%s: unsupported 7z/LZMA file!\n", FilePath);
			return false;
		}
	}

	if (!quiet && !batchrun)
		Printf(", %d lumps\n", int(LumpCount));

	PostProcessArchive(FLumpArrayRef(LumpArray, LumpCount));

	// Lumps move while the archive is sorted; their entries are mapped
	// once they stand still.
	LumpOfEntry.assign(entries.size(), -1);
	for (unsigned i = 0; i < LumpCount; i++)
		LumpOfEntry[size_t(LumpArray[i].EntryIndex)] = int(i);
	Archive->Owner = this;
	return true;
}

//==========================================================================
//
// The format probe
//
//==========================================================================

FResourceFile *Check7Z(const char *filename, FileReader *reader, bool quiet)
{
	static const uint8_t signature[6] = { '7', 'z', 0xBC, 0xAF, 0x27, 0x1C };
	if (!ProbeSignature(reader, sizeof(signature), signature, sizeof(signature)))
		return nullptr;
	return OpenProbedArchive<F7ZFile>(filename, reader, quiet);
}
