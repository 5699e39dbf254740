// The decoder of every zip method the engine reads, and the zip writer.

#include "resourcefiles/w_zip.h"

#include <climits>
#include <cstring>
#include <memory>

#include "console/c_console.h"
#include "core/cmdlib.h"
#include "core/files.h"
#include "core/files_decompress.h"
#include "platform/i_system.h"
#include "resourcefiles/explode.h"

namespace
{

// Keeps a decoder inside its member: reading stops after the member's
// packed bytes, so damaged data never runs on into the next member.
class FPackedWindow : public FileReaderBase
{
public:
	FPackedWindow(FileReaderBase &source, unsigned length) : Source(source), Left(length) {}

	long Read(void *buffer, long len) override
	{
		if (len > Left)
			len = Left;
		if (len <= 0)
			return 0;
		long got = Source.Read(buffer, len);
		if (got > 0)
			Left -= got;
		return got;
	}

private:
	FileReaderBase &Source;
	long Left;
};

// Reads until the count is reached or the source ends.
long ReadFully(FileReaderBase &source, char *destination, long count)
{
	long got = 0;
	while (got < count)
	{
		long chunk = source.Read(destination + got, count - got);
		if (chunk <= 0)
			break;
		got += chunk;
	}
	return got;
}

bool DecodeFailed(const char *message)
{
	Printf("%s\n", message);
	return false;
}

bool DecodeWithReader(FileReaderBase &decoder, char *destination, unsigned size, const char *shortmessage)
{
	if (ReadFully(decoder, destination, long(size)) < long(size))
		return DecodeFailed(shortmessage);
	return true;
}

void PutLittle16(uint8_t *at, unsigned value)
{
	at[0] = uint8_t(value);
	at[1] = uint8_t(value >> 8);
}

void PutLittle32(uint8_t *at, uint32_t value)
{
	at[0] = uint8_t(value);
	at[1] = uint8_t(value >> 8);
	at[2] = uint8_t(value >> 16);
	at[3] = uint8_t(value >> 24);
}

// For deflate the flag bits give the compression level, and the engine's
// blocks are recorded as "maximum" (2); other blocks record their own flags.
unsigned WrittenFlags(const FCompressedBuffer &content)
{
	return content.ZipMethod == METHOD_DEFLATE ? 2 : unsigned(content.ZipFlags) & 0xFFFF;
}

bool WriteAll(FILE *file, const void *data, size_t length)
{
	return length == 0 || fwrite(data, 1, length, file) == length;
}

// The entries, the central directory and the end record of WriteZip.
bool WriteZipContents(FILE *file, TArray<FString> &filenames, TArray<FCompressedBuffer> &content, uint16_t date, uint16_t time)
{
	TArray<int> positions;
	for (unsigned i = 0; i < content.Size(); i++)
	{
		int position = AppendToZip(file, filenames[i].GetChars(), content[i], date, time);
		if (position == -1)
			return false;
		positions.Push(position);
	}

	long dirofs = ftell(file);
	if (dirofs < 0 || dirofs > long(UINT32_MAX))
		return false;
	for (unsigned i = 0; i < content.Size(); i++)
	{
		if (AppendCentralDirectory(file, filenames[i].GetChars(), content[i], date, time, positions[i]) != 0)
			return false;
	}
	long dirend = ftell(file);
	if (dirend < 0 || dirend > long(UINT32_MAX))
		return false;

	uint8_t end[ZIP_ENDRECORD_SIZE];
	PutLittle32(end, ZIP_ENDOFDIR);
	PutLittle16(end + 4, 0);
	PutLittle16(end + 6, 0);
	PutLittle16(end + 8, content.Size());
	PutLittle16(end + 10, content.Size());
	PutLittle32(end + 12, uint32_t(dirend - dirofs));
	PutLittle32(end + 16, uint32_t(dirofs));
	PutLittle16(end + 20, 0);
	return WriteAll(file, end, sizeof(end));
}

} // namespace

//==========================================================================
//
// Reading
//
//==========================================================================

uint64_t ZipMethodBound(int method, uint64_t packedsize)
{
	// Bytes out per packed byte at best, from each method's cheapest step:
	// - shrink: a code of at least 9 bits stands for at most 8,192 bytes;
	// - implode: a match of at most 321 bytes costs at least 17 bits;
	// - deflate: a match of 258 bytes costs at least 2 bits;
	// - bzip2: a block unpacks to at most 46,620,000 bytes (900,000 bytes of
	//   runs of 259 written as 5) and takes at least 29 bytes;
	// - LZMA: a repeated match of 273 bytes costs at least 14 bits whose
	//   adapted probabilities cost 0.022 bits each, about 7,090 to 1.
	// Each is rounded up, so no real member is refused.
	struct FMethodBound
	{
		int Method;
		uint64_t Expansion;
	};
	static const FMethodBound bounds[] = {
		{ METHOD_STORED, 1 },
		{ METHOD_SHRINK, 7300 },
		{ METHOD_IMPLODE, 160 },
		{ METHOD_DEFLATE, 1032 },
		{ METHOD_BZIP2, 1610000 },
		{ METHOD_LZMA, 7200 },
	};
	for (const FMethodBound &bound : bounds)
	{
		// The packed size of a zip member is a 32-bit field, so the product
		// cannot wrap 64 bits.
		if (bound.Method == method)
			return packedsize * bound.Expansion;
	}
	return 0;
}

bool DecodeZipMethod(char *destination, FileReader *source, int method, unsigned size, unsigned packedsize, int flags)
{
	try
	{
		switch (method)
		{
		case METHOD_STORED:
		{
			FPackedWindow data(*source, packedsize);
			return DecodeWithReader(data, destination, size, "Ran out of data in stored entry");
		}
		case METHOD_SHRINK:
			if (ShrinkLoop(reinterpret_cast<uint8_t *>(destination), size, source, packedsize) != 0)
				return DecodeFailed("Corrupt shrink stream");
			return true;

		case METHOD_IMPLODE:
		{
			FZipExploder exploder;
			if (exploder.Explode(reinterpret_cast<uint8_t *>(destination), size, source, packedsize, flags) != 0)
				return DecodeFailed("Corrupt implode stream");
			return true;
		}
		case METHOD_DEFLATE:
		{
			FPackedWindow data(*source, packedsize);
			FileReaderZ decoder(data, true);
			return DecodeWithReader(decoder, destination, size, "Ran out of data in zlib stream");
		}
		case METHOD_BZIP2:
		{
			FPackedWindow data(*source, packedsize);
			FileReaderBZ2 decoder(data);
			return DecodeWithReader(decoder, destination, size, "Ran out of data in bzip2 stream");
		}
		case METHOD_LZMA:
		{
			FPackedWindow data(*source, packedsize);
			FileReaderLZMA decoder(data, size, true);
			return DecodeWithReader(decoder, destination, size, "Ran out of data in LZMA stream");
		}
		default:
		{
			FStringf message("Unsupported compression method %d", method);
			return DecodeFailed(message.GetChars());
		}
		}
	}
	catch (CRecoverableError &err)
	{
		Printf("%s\n", err.GetMessage());
		return false;
	}
}

bool FCompressedBuffer::Decompress(char *destination) const
{
	MemoryReader source(Payload, long(PackedSize));
	return DecodeZipMethod(destination, &source, ZipMethod, UnpackedSize, PackedSize, ZipFlags);
}

//==========================================================================
//
// Writing
//
//==========================================================================

void ZipDOSDateTime(const struct tm *time, uint16_t &dosdate, uint16_t &dostime)
{
	if (time == nullptr || time->tm_year < 80)
	{
		dosdate = dostime = 0;
		return;
	}
	dosdate = uint16_t((time->tm_year - 80) * 512 + (time->tm_mon + 1) * 32 + time->tm_mday);
	dostime = uint16_t(time->tm_hour * 2048 + time->tm_min * 32 + time->tm_sec / 2);
}

int AppendToZip(FILE *zip_file, const char *filename, FCompressedBuffer &content, uint16_t date, uint16_t time)
{
	size_t namelength = strlen(filename);
	long position = ftell(zip_file);
	// The name length is a 16-bit field; the offset is returned as an int.
	if (position < 0 || position > INT_MAX || namelength > 0xFFFF)
		return -1;

	uint8_t header[ZIP_LOCALHEADER_SIZE];
	PutLittle32(header, ZIP_LOCALFILE);
	header[4] = 20; // version needed to extract
	header[5] = 0;  // on MS-DOS
	PutLittle16(header + 6, WrittenFlags(content));
	PutLittle16(header + 8, unsigned(content.ZipMethod));
	PutLittle16(header + 10, time);
	PutLittle16(header + 12, date);
	PutLittle32(header + 14, content.Checksum);
	PutLittle32(header + 18, content.PackedSize);
	PutLittle32(header + 22, content.UnpackedSize);
	PutLittle16(header + 26, unsigned(namelength));
	PutLittle16(header + 28, 0);

	if (!WriteAll(zip_file, header, sizeof(header)) || !WriteAll(zip_file, filename, namelength) ||
		!WriteAll(zip_file, content.Payload, content.PackedSize))
	{
		return -1;
	}
	return int(position);
}

int AppendCentralDirectory(FILE *zip_file, const char *filename, FCompressedBuffer &content, uint16_t date, uint16_t time, int position)
{
	size_t namelength = strlen(filename);
	if (namelength > 0xFFFF)
		return -1;

	uint8_t entry[ZIP_CENTRALENTRY_SIZE];
	PutLittle32(entry, ZIP_CENTRALFILE);
	entry[4] = 20; // version made by
	entry[5] = 0;  // on MS-DOS
	entry[6] = 20; // version needed to extract
	entry[7] = 0;
	PutLittle16(entry + 8, WrittenFlags(content));
	PutLittle16(entry + 10, unsigned(content.ZipMethod));
	PutLittle16(entry + 12, time);
	PutLittle16(entry + 14, date);
	PutLittle32(entry + 16, content.Checksum);
	PutLittle32(entry + 20, content.PackedSize);
	PutLittle32(entry + 24, content.UnpackedSize);
	PutLittle16(entry + 28, unsigned(namelength));
	PutLittle16(entry + 30, 0); // extra field
	PutLittle16(entry + 32, 0); // comment
	PutLittle16(entry + 34, 0); // starting disk
	PutLittle16(entry + 36, 0); // internal attributes
	PutLittle32(entry + 38, 0); // external attributes
	PutLittle32(entry + 42, uint32_t(position));

	if (!WriteAll(zip_file, entry, sizeof(entry)) || !WriteAll(zip_file, filename, namelength))
		return -1;
	return 0;
}

bool WriteZip(const char *filename, TArray<FString> &filenames, TArray<FCompressedBuffer> &content)
{
	uint16_t date, time;
	time_t now = ::time(nullptr);
	struct tm local;
	bool havetime = now != time_t(-1) && localtime_r(&now, &local) != nullptr;
	ZipDOSDateTime(havetime ? &local : nullptr, date, time);

	// The end record counts the entries in 16 bits.
	if (filenames.Size() != content.Size() || content.Size() > 0xFFFF)
		return false;

	// Savegames are written over the old ones: the old file is replaced only
	// by a complete new one. Renaming would put a plain file in the place of
	// a link, so a savegame kept elsewhere through a link is replaced where
	// the link points.
	FFileReplacement replacement(filename);
	FILE *file = replacement.File();
	if (file == nullptr)
		return false;
	if (!WriteZipContents(file, filenames, content, date, time))
	{
		replacement.Discard();
		return false;
	}
	return replacement.Commit();
}
