// Gzip music: the header is walked field by field, and the size stored at
// the end is checked against what deflate could give before anything is
// allocated for it.

#include "music/music_gzip.h"

#include <memory>

#include <zlib.h>

#include "core/files.h"

namespace
{
enum
{
	GZIP_FHCRC = 2,
	GZIP_FEXTRA = 4,
	GZIP_FNAME = 8,
	GZIP_FCOMMENT = 16,
};

// Deflate turns at most 1,032 bytes of output into one byte of input; a
// stored size beyond that (with room for a tiny stream) cannot be true.
constexpr uint64_t MaxExpansion = 1032;
constexpr uint64_t ExpansionSlack = 1024;

// Skips a zero-terminated text, stopping at the limit.
long SkipText(const uint8_t *data, long pos, long limit)
{
	while (pos < limit && data[pos] != 0)
		pos++;
	return pos + 1;
}
} // namespace

FileReader *UnpackGzipMusic(const uint8_t *data, long size)
{
	// The header's ten bytes and the eight of the trailer.
	if (size < 18)
		return nullptr;
	const long limit = size - 8;
	const uint8_t flags = data[3];
	long pos = 10;
	if (flags & GZIP_FEXTRA)
	{
		if (pos + 2 > limit)
			return nullptr;
		pos += 2 + (data[pos] | data[pos + 1] << 8);
	}
	if (flags & GZIP_FNAME)
		pos = pos < limit ? SkipText(data, pos, limit) : pos;
	if (flags & GZIP_FCOMMENT)
		pos = pos < limit ? SkipText(data, pos, limit) : pos;
	if (flags & GZIP_FHCRC)
		pos += 2;
	if (limit - pos < 2)
		return nullptr;

	const uint8_t *trailer = data + size - 4;
	const uint32_t unpacked = uint32_t(trailer[0]) | uint32_t(trailer[1]) << 8 | uint32_t(trailer[2]) << 16 | uint32_t(trailer[3]) << 24;
	const uint64_t packed = uint64_t(limit - pos);
	if (unpacked > packed * MaxExpansion + ExpansionSlack)
		return nullptr;

	auto reader = std::make_unique<MemoryArrayReader>(nullptr, 0);
	TArray<uint8_t> &bytes = reader->GetByteArray();
	bytes.Resize(unpacked);

	z_stream stream = {};
	stream.next_in = const_cast<Bytef *>(data + pos);
	stream.avail_in = uInt(packed);
	stream.next_out = bytes.Data();
	stream.avail_out = uInt(unpacked);
	if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
		return nullptr;
	const int result = inflate(&stream, Z_FINISH);
	const uLong produced = stream.total_out;
	if (inflateEnd(&stream) != Z_OK || result != Z_STREAM_END || produced != unpacked)
		return nullptr;
	reader->SyncLength();
	return reader.release();
}
