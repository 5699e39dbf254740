#pragma once
// The zip format as the engine reads and writes it: record signatures and
// sizes, the decoder of every supported method, and the writer that stores
// a list of compressed blocks (FCompressedBuffer) as a new zip file, the
// form of every savegame.
//
// Zip integers are little-endian on disk; records are read and written
// field by field, never by laying a structure over the bytes.

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/fstring.h"
#include "core/tarray.h"
#include "resourcefiles/resourcefile.h"

class FileReader;

// Record signatures: 'P' 'K' and two bytes that tell the record.
constexpr uint32_t ZIP_LOCALFILE = 0x04034b50;
constexpr uint32_t ZIP_CENTRALFILE = 0x02014b50;
constexpr uint32_t ZIP_ENDOFDIR = 0x06054b50;

// Fixed sizes of the records, before their variable parts.
constexpr int ZIP_LOCALHEADER_SIZE = 30;
constexpr int ZIP_CENTRALENTRY_SIZE = 46;
constexpr int ZIP_ENDRECORD_SIZE = 22;

// The compression methods the reader decodes.
enum
{
	METHOD_STORED = 0,
	METHOD_SHRINK = 1,
	METHOD_IMPLODE = 6,
	METHOD_DEFLATE = 8,
	METHOD_BZIP2 = 12,
	METHOD_LZMA = 14,
};

// General-purpose flag bits.
enum
{
	ZF_ENCRYPTED = 0x1,
};

// The most bytes a member of the method can unpack to from its packed
// bytes: every method has a best case that no data can beat, and a
// directory entry that claims more is damaged or hostile. Without this
// bound a tiny file could claim gigabytes, all allocated before a single
// byte is decoded. A stored member must claim exactly its packed size.
uint64_t ZipMethodBound(int method, uint64_t packedsize);

// Decodes one member: the source stands at its data, which is packedsize
// bytes long, and the destination holds size bytes. Every failure prints one
// line and returns false; the bytes decoded before it stay, and a caller
// that zeroed the destination keeps zeros after them.
bool DecodeZipMethod(char *destination, FileReader *source, int method, unsigned size, unsigned packedsize, int flags);

// The DOS date and time a zip records for a local time; both 0 without a
// time or before 1980.
void ZipDOSDateTime(const struct tm *time, uint16_t &dosdate, uint16_t &dostime);

// Writes a new zip file holding the i-th content under the i-th name, all
// stamped with the current local time. The file is written beside the
// target (where a link to it points) and put in its place only once
// complete, so a failure (a full disk, a missing folder, different counts
// of names and contents) returns false and leaves any existing file as it
// was.
bool WriteZip(const char *filename, TArray<FString> &filenames, TArray<FCompressedBuffer> &content);

// One local header, its name and the payload; returns the header's offset,
// or -1 when a write failed.
int AppendToZip(FILE *zip_file, const char *filename, FCompressedBuffer &content, uint16_t date, uint16_t time);

// One central-directory entry and its name; returns 0, or -1 when a write
// failed.
int AppendCentralDirectory(FILE *zip_file, const char *filename, FCompressedBuffer &content, uint16_t date, uint16_t time, int position);
