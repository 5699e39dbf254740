// The decompressing readers: zlib, bzip2, zip-form LZMA and LZSS.

#include "core/files_decompress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/fstring.h"
#include "core/zliberror.h"
#include "platform/i_system.h"

// The LZMA SDK's encoder makes the test streams; the engine itself only
// decodes. Built single-threaded, inside this test alone.
#define _7ZIP_ST
#include <lzma/LzFind.c>
#include <lzma/LzmaEnc.c>

namespace
{
using Bytes = std::vector<uint8_t>;

// Text-like data that compresses, with a random tail that does not, so that
// the compressed form spans several 4096-byte input blocks.
Bytes SampleData(size_t size, uint32_t seed = 1)
{
	// The fixed seed makes the data the same on every run. The first size / 2 bytes are words
	// picked by the generator, the rest raw generator bytes; with size 30000 that is 15000 bytes
	// of text followed by 15000 random bytes, so the packed form stays above the 3 * 4096 the
	// tests assert.
	std::mt19937 rng(seed);
	Bytes data(size);
	static const char words[][8] = { "thing ", "lump ", "sector ", "line\n", "wad ", "actor " };
	size_t i = 0;
	while (i < size / 2)
	{
		// A word is cut off once size / 2 is reached, so the text part is always exactly size / 2
		// bytes long, even for odd sizes.
		for (const char *w = words[rng() % 6]; *w != '\0' && i < size / 2; ++w)
			data[i++] = static_cast<uint8_t>(*w);
	}
	for (; i < size; ++i)
		data[i] = static_cast<uint8_t>(rng());
	return data;
}

// Runs the action and returns the text of the CRecoverableError it raises, or "(no error)" if it
// returns normally; any other exception passes through to the test.
std::string Message(const std::function<void()> &action)
{
	try
	{
		action();
	}
	catch (const CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "(no error)";
}

// Reads everything through requests of the given sizes, cycling through them.
Bytes ReadInPieces(FileReaderBase &reader, size_t total, const std::vector<long> &pieces)
{
	Bytes out(total);
	size_t done = 0;
	// The piece sizes repeat in turn, so with { 7, 4096, 3 } the requests go 7, 4096, 3, 7, ...
	// and straddle the source's 4096-byte blocks at shifting offsets.
	for (size_t i = 0; done < total; ++i)
	{
		// The last request is clipped to what remains, so a correct reader is never asked past the
		// end and never has to raise "Ran out of data".
		long want = std::min<long>(pieces[i % pieces.size()], static_cast<long>(total - done));
		long got = reader.Read(out.data() + done, want);
		EXPECT_EQ(got, want);
		// A short or failed read stops the loop so it cannot spin; out is trimmed to what arrived,
		// so the comparison with the data then fails visibly.
		if (got <= 0)
			break;
		done += static_cast<size_t>(got);
	}
	out.resize(done);
	return out;
}

MemoryReader ReaderOver(const Bytes &bytes)
{
	// MemoryReader borrows the vector's bytes, so the vector must outlive the reader built here.
	return MemoryReader(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));
}

// One request covering everything (clipped to the data size), single bytes, mixed sizes around the
// 4096-byte block size, and a size just above it; pieces[0] labels each run in the trace.
const std::vector<std::vector<long>> PieceSizes = { { 1 << 30 }, { 1 }, { 7, 4096, 3 }, { 5000 } };

//==========================================================================
//
// zlib
//
//==========================================================================

Bytes Deflate(const Bytes &data, bool raw)
{
	// Zero-initialising leaves zalloc, zfree and opaque null, so zlib uses its own allocator.
	z_stream stream = {};
	// Level 9, memLevel 8. Negative window bits give raw deflate with no zlib header or checksum;
	// MAX_WBITS gives the wrapped zlib format, matching the reader's raw flag.
	EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, raw ? -MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
	// deflateBound is zlib's worst-case size, so the single Z_FINISH call below always has room to
	// finish the stream.
	Bytes out(deflateBound(&stream, data.size()));
	stream.next_in = const_cast<Bytef *>(data.data());
	stream.avail_in = static_cast<uInt>(data.size());
	stream.next_out = out.data();
	stream.avail_out = static_cast<uInt>(out.size());
	EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
	out.resize(stream.total_out);
	deflateEnd(&stream);
	return out;
}

TEST(FileReaderZTest, InflatesZlibAndRawDeflateInAnyPieces)
{
	Bytes data = SampleData(30000);
	for (bool raw : { false, true })
	{
		Bytes packed = Deflate(data, raw);
		// The packed stream must span more than three 4096-byte input blocks, so the reader has to
		// refill its input several times.
		ASSERT_GT(packed.size(), 3u * 4096);
		for (const auto &pieces : PieceSizes)
		{
			SCOPED_TRACE(testing::Message() << "raw " << raw << " pieces " << pieces[0]);
			MemoryReader source = ReaderOver(packed);
			FileReaderZ reader(source, raw);
			EXPECT_EQ(ReadInPieces(reader, data.size(), pieces), data);
		}
	}
}

TEST(FileReaderZTest, EndsAndFailuresRaiseTheirMessages)
{
	Bytes ten = SampleData(10);
	Bytes packed = Deflate(ten, false);
	Bytes large = Deflate(SampleData(20000), false);
	Bytes garbled = packed;
	// Flipping the first byte breaks zlib's header check, so decoding fails before any data.
	garbled[0] ^= 0xFF; // a header that is no zlib header

	struct Case
	{
		const char *name;
		Bytes stream;
		bool raw;
		long request;
		const char *message;
	};
	// Ten bytes asked as 20 reach the stream's proper end and run out; half a large stream ends
	// the source before the stream end, which counts as corruption; the zlib header read as raw
	// deflate is corrupt as well.
	const Case cases[] = {
		{ "proper end before the request", packed, false, 20, "Ran out of data in zlib stream" },
		{ "data that stops", Bytes(large.begin(), large.begin() + large.size() / 2), false, 20000, "Corrupt zlib stream" },
		{ "bad header", garbled, false, 10, "Corrupt zlib stream" },
		{ "zlib read as raw deflate", packed, true, 10, "Corrupt zlib stream" },
		{ "exact size", packed, false, 10, "(no error)" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		MemoryReader source = ReaderOver(c.stream);
		// Each case gets a fresh source and reader, because a reader that has raised an error is
		// not read again.
		FileReaderZ reader(source, c.raw);
		Bytes out(static_cast<size_t>(c.request));
		EXPECT_EQ(Message([&] { reader.Read(out.data(), c.request); }), c.message);
	}
}

TEST(FileReaderZTest, ReadsPastTheEndRunOutOfData)
{
	Bytes ten = SampleData(10);
	Bytes packed = Deflate(ten, false);
	MemoryReader source = ReaderOver(packed);
	FileReaderZ reader(source);
	Bytes out(10);
	ASSERT_EQ(reader.Read(out.data(), 10), 10);
	EXPECT_EQ(out, ten);
	// A zero-length read at the end returns 0 without raising; only a request for at least one
	// more byte reports the end.
	EXPECT_EQ(reader.Read(out.data(), 0), 0);
	EXPECT_EQ(Message([&] { reader.Read(out.data(), 1); }), "Ran out of data in zlib stream");
}

TEST(ZLibErrorTest, NamesEveryCode)
{
	struct Case
	{
		int code;
		const char *text;
	};
	// Z_OK, Z_STREAM_END and Z_NEED_DICT all read as "OK"; codes with no name, such as -7 or
	// -1000, are printed as their decimal number.
	const Case cases[] = {
		{ Z_OK, "OK" }, { Z_STREAM_END, "OK" }, { Z_NEED_DICT, "OK" }, { Z_ERRNO, "Errno" },
		{ Z_STREAM_ERROR, "Stream Error" }, { Z_DATA_ERROR, "Data Error" }, { Z_MEM_ERROR, "Memory Error" },
		{ Z_BUF_ERROR, "Buffer Error" }, { Z_VERSION_ERROR, "Version Error" }, { -7, "-7" }, { -1000, "-1000" },
	};
	for (const Case &c : cases)
	{
		EXPECT_STREQ(M_ZLibError(c.code).GetChars(), c.text) << c.code;
	}
}

//==========================================================================
//
// bzip2
//
//==========================================================================

Bytes Bzip2(const Bytes &data)
{
	// Data size plus 1% plus 600 bytes is bzip2's worst-case output for buffer-to-buffer
	// compression, so the call cannot run out of room.
	Bytes out(data.size() + data.size() / 100 + 600);
	unsigned int size = static_cast<unsigned int>(out.size());
	// Block size 9 (900 KB), verbosity 0, work factor 0 for the library default; size goes in as
	// the capacity and comes back as the packed length.
	EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char *>(out.data()), &size,
		reinterpret_cast<char *>(const_cast<uint8_t *>(data.data())), static_cast<unsigned int>(data.size()), 9, 0, 0), BZ_OK);
	out.resize(size);
	return out;
}

TEST(FileReaderBZ2Test, DecompressesInAnyPieces)
{
	Bytes data = SampleData(30000, 2);
	Bytes packed = Bzip2(data);
	ASSERT_GT(packed.size(), 3u * 4096);
	for (const auto &pieces : PieceSizes)
	{
		SCOPED_TRACE(pieces[0]);
		MemoryReader source = ReaderOver(packed);
		FileReaderBZ2 reader(source);
		EXPECT_EQ(ReadInPieces(reader, data.size(), pieces), data);
	}
}

TEST(FileReaderBZ2Test, EndsAndFailuresRaiseTheirMessages)
{
	Bytes ten = SampleData(10);
	Bytes packed = Bzip2(ten);
	Bytes large = Bzip2(SampleData(20000, 3));
	Bytes garbled = large;
	// Bytes 40 to 79 lie past the 4-byte "BZh9" stream header and inside the first block, so the
	// magic is accepted and the damage is only found while decoding the block.
	for (size_t i = 40; i < 80; i++)
		garbled[i] ^= 0x5A;

	struct Case
	{
		const char *name;
		Bytes stream;
		long request;
		const char *message;
	};
	// "bad magic" has 'x' where the block-size letter 'h' belongs; empty input gives the decoder
	// nothing at all and must also end as corruption rather than a hang.
	const Case cases[] = {
		{ "proper end before the request", packed, 20, "Ran out of data in bzip2 stream" },
		// The library only ever asks for more input here: this must not hang.
		{ "data that stops", Bytes(large.begin(), large.begin() + large.size() / 2), 20000, "Corrupt bzip2 stream" },
		{ "empty input", Bytes(), 5, "Corrupt bzip2 stream" },
		{ "bad magic", Bytes{ 'B', 'Z', 'x', '9', 1, 2, 3, 4 }, 5, "Corrupt bzip2 stream" },
		{ "garbled block", garbled, 20000, "Corrupt bzip2 stream" },
		{ "exact size", packed, 10, "(no error)" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		MemoryReader source = ReaderOver(c.stream);
		FileReaderBZ2 reader(source);
		Bytes out(static_cast<size_t>(c.request));
		EXPECT_EQ(Message([&] { reader.Read(out.data(), c.request); }), c.message);
	}
}

TEST(FileReaderBZ2Test, ReadsPastTheEndRunOutOfData)
{
	Bytes ten = SampleData(10);
	Bytes packed = Bzip2(ten);
	MemoryReader source = ReaderOver(packed);
	FileReaderBZ2 reader(source);
	Bytes out(10);
	ASSERT_EQ(reader.Read(out.data(), 10), 10);
	EXPECT_EQ(out, ten);
	// Only that some error is raised past the end is pinned here, not which message.
	EXPECT_NE(Message([&] { reader.Read(out.data(), 1); }), "(no error)");
}

//==========================================================================
//
// LZMA in the zip form
//
//==========================================================================

void *TestAlloc(void *, size_t size) { return malloc(size); }
void TestFree(void *, void *address) { free(address); }
// Used by the encoder alone; both functions ignore the allocator pointer passed first and forward
// to malloc and free.
ISzAlloc TestAllocator = { TestAlloc, TestFree };

// [2 version bytes][properties size 5, little-endian][5 properties][stream]
Bytes ZipLzma(const Bytes &data, bool endMark)
{
	CLzmaEncProps props;
	LzmaEncProps_Init(&props);
	// Level 5 with a 64 KiB dictionary, larger than any sample here.
	props.level = 5;
	props.dictSize = 1 << 16;

	// 9 header bytes plus one and a half times the data plus 1024, room enough for the random tail
	// that does not shrink.
	Bytes out(9 + data.size() + data.size() / 2 + 1024);
	// Two version bytes, then the properties size 5 as a little-endian 16-bit value; bytes 4 to 8
	// are filled by the encoder.
	out[0] = 9;
	out[1] = 20;
	out[2] = 5;
	out[3] = 0;
	SizeT propsSize = 5;
	// Capacity after the header; LzmaEncode rewrites it with the packed length.
	SizeT destLen = out.size() - 9;
	SRes res = LzmaEncode(out.data() + 9, &destLen, data.data(), data.size(), &props, out.data() + 4,
		&propsSize, endMark ? 1 : 0, nullptr, &TestAllocator, &TestAllocator);
	EXPECT_EQ(res, SZ_OK);
	// LZMA properties are always 5 bytes: one byte for lc, lp and pb, then the dictionary size as
	// four little-endian bytes.
	EXPECT_EQ(propsSize, 5u);
	out.resize(9 + destLen);
	return out;
}

TEST(FileReaderLZMATest, DecodesWithAndWithoutEndMarkInAnyPieces)
{
	Bytes data = SampleData(30000, 4);
	for (bool endMark : { false, true })
	{
		Bytes packed = ZipLzma(data, endMark);
		ASSERT_GT(packed.size(), 3u * 4096);
		for (const auto &pieces : PieceSizes)
		{
			SCOPED_TRACE(testing::Message() << "end mark " << endMark << " pieces " << pieces[0]);
			MemoryReader source = ReaderOver(packed);
			FileReaderLZMA reader(source, data.size(), true);
			EXPECT_EQ(ReadInPieces(reader, data.size(), pieces), data);
		}
	}
}

TEST(FileReaderLZMATest, HeaderErrors)
{
	Bytes packed = ZipLzma(SampleData(100), true);
	Bytes wrongSize = packed;
	// The properties size field now says 6, which the reader rejects before decoding.
	wrongSize[2] = 6;
	Bytes badProps = packed;
	// The byte holds (pb * 5 + lp) * 9 + lc, whose largest valid value is 224; LzmaDec_Allocate
	// returns 4, the SDK's unsupported-error code, for 225.
	badProps[4] = 225; // lc/lp/pb beyond what the format allows

	struct Case
	{
		const char *name;
		Bytes stream;
		const char *message;
	};
	const Case cases[] = {
		{ "short header", Bytes(packed.begin(), packed.begin() + 8), "FileReaderLZMA: File too shart\n" },
		{ "properties size 6", wrongSize, "FileReaderLZMA: LZMA props size is 6 (expected 5)\n" },
		{ "bad properties", badProps, "FileReaderLZMA: LzmaDec_Allocate failed: 4\n" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		MemoryReader source = ReaderOver(c.stream);
		// These errors come from the constructor, so the reader is built inside the lambda.
		EXPECT_EQ(Message([&] { FileReaderLZMA reader(source, 100, true); }), c.message);
	}
}

} // namespace

// The decoder's allocator record, swapped below to watch what it is asked for.
extern ISzAlloc g_Alloc;

namespace
{

// Largest single request seen by WatchedAlloc; reset before each case.
size_t LargestLzmaAllocation;

// Records the size and forwards to malloc; only Alloc is replaced below, the record's Free stays
// as it was.
void *WatchedAlloc(void *, size_t size)
{
	LargestLzmaAllocation = std::max(LargestLzmaAllocation, size);
	return malloc(size);
}

// A small member whose header claims a huge dictionary must not make the
// decoder allocate it: the data it decodes is all the history it can need.
TEST(FileReaderLZMATest, DictionaryIsNoLargerThanTheData)
{
	Bytes data = SampleData(3000, 6);
	Bytes packed = ZipLzma(data, true);
	// The saved record is put back at the end so later tests decode with the usual allocator.
	ISzAlloc saved = g_Alloc;
	g_Alloc.Alloc = WatchedAlloc;
	for (uint32_t claimed : { 0x40000000u, 0xFFFFFFFFu })
	{
		SCOPED_TRACE(claimed);
		for (int i = 0; i < 4; i++)
			packed[5 + i] = static_cast<uint8_t>(claimed >> (8 * i));
		LargestLzmaAllocation = 0;
		MemoryReader source = ReaderOver(packed);
		Bytes out(data.size());
		EXPECT_EQ(Message([&] {
			FileReaderLZMA reader(source, data.size(), true);
			reader.Read(out.data(), static_cast<long>(out.size()));
		}), "(no error)");
		EXPECT_EQ(out, data);
		// The data is 3000 bytes, so no allocation may come near the 1 GiB or 4 GiB the header
		// claims.
		EXPECT_LT(LargestLzmaAllocation, 64u * 1024);
	}
	g_Alloc = saved;
}

TEST(FileReaderLZMATest, EndsAndFailuresRaiseTheirMessages)
{
	Bytes ten = SampleData(10);
	Bytes marked = ZipLzma(ten, true);
	Bytes unmarked = ZipLzma(ten, false);
	Bytes large = ZipLzma(SampleData(20000, 5), false);
	Bytes garbled = large;
	garbled[9] = 0xFF; // the range coder's first byte must be zero

	struct Case
	{
		const char *name;
		Bytes stream;
		long request;
		const char *message;
	};
	// Every reader below declares 10 bytes. Without an end mark the stream holds exactly those 10,
	// so asking for 20 uses up the input and counts as corruption, while the end mark ends it
	// cleanly.
	const Case cases[] = {
		// Past the end mark nothing more can come: this must not hang.
		{ "end mark before the request", marked, 20, "Ran out of data in LZMA stream" },
		{ "no end mark, input used up", unmarked, 20, "Corrupt LZMA stream" },
		{ "data that stops", Bytes(large.begin(), large.begin() + large.size() / 2), 20000, "Corrupt LZMA stream" },
		{ "garbled", garbled, 20000, "Corrupt LZMA stream" },
		{ "exact size", marked, 10, "(no error)" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		MemoryReader source = ReaderOver(c.stream);
		FileReaderLZMA reader(source, 10, true);
		Bytes out(static_cast<size_t>(c.request));
		EXPECT_EQ(Message([&] { reader.Read(out.data(), c.request); }), c.message);
	}
}

//==========================================================================
//
// LZSS
//
//==========================================================================

// Greedy test encoder: the longest match of 2 to 16 bytes within the last
// 4096, else a literal; an end marker closes the data.
Bytes LzssEncode(const Bytes &data, bool endMarker = true)
{
	// A flag byte precedes each group of up to eight items; bit i set marks item i as a two-byte
	// back-reference, clear as a one-byte literal.
	Bytes out;
	size_t flagPos = 0;
	// Starting at 8 makes the first item open a flag byte.
	int item = 8;
	auto startItem = [&](bool reference) {
		if (item == 8)
		{
			flagPos = out.size();
			out.push_back(0);
			item = 0;
		}
		if (reference)
			out[flagPos] |= static_cast<uint8_t>(1 << item);
		item++;
	};

	size_t pos = 0;
	while (pos < data.size())
	{
		size_t bestLength = 0, bestDistance = 0;
		// Distances run from 1 to at most 4096 and never past pos, so the encoder never refers
		// before the start.
		for (size_t distance = 1; distance <= std::min<size_t>(pos, 4096); ++distance)
		{
			size_t length = 0;
			// The match may run into bytes it is copying, so length can exceed distance; in a run
			// of 'x' distance 1 gives 16-byte matches.
			while (length < 16 && pos + length < data.size() && data[pos + length] == data[pos + length - distance])
				length++;
			// A strict comparison keeps the shortest distance among equally long matches.
			if (length > bestLength)
			{
				bestLength = length;
				bestDistance = distance;
			}
		}
		if (bestLength >= 2)
		{
			startItem(true);
			// Big-endian word with distance - 1 in the high 12 bits and length - 1 in the low 4:
			// distance 2 length 4 gives 0x0013, the bytes 00 13.
			unsigned word = static_cast<unsigned>(((bestDistance - 1) << 4) | (bestLength - 1));
			out.push_back(static_cast<uint8_t>(word >> 8));
			out.push_back(static_cast<uint8_t>(word));
			pos += bestLength;
		}
		else
		{
			startItem(false);
			out.push_back(data[pos++]);
		}
	}
	// Matches are at least 2 long, so the all-zero word (distance 1, length 1) never occurs as
	// data and serves as the end marker.
	if (endMarker)
	{
		startItem(true);
		out.push_back(0);
		out.push_back(0);
	}
	return out;
}

// Hands out its bytes a few at a time, as a slow source might.
class TrickleReader : public FileReaderBase
{
public:
	// Holds a reference to the bytes, which must outlive the reader.
	TrickleReader(const Bytes &bytes, long step) : Data(bytes), Step(step) {}
	long Read(void *buffer, long len) override
	{
		// At most len, at most Step, at most what is left; returns 0 once the bytes are used up.
		long count = std::min({ len, Step, static_cast<long>(Data.size() - Position) });
		if (count > 0)
		{
			memcpy(buffer, Data.data() + Position, count);
			Position += count;
		}
		return count;
	}

private:
	const Bytes &Data;
	long Step;
	size_t Position = 0;
};

Bytes Ascii(const char *text)
{
	return Bytes(text, text + strlen(text));
}

TEST(FileReaderLZSSTest, DecodesTheFormatVectors)
{
	// Flag 0x00 makes all eight items literals; the next flag 0x01 makes its first item the end
	// word 00 00.
	Bytes eightLiterals = { 0x00, 'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 0x01, 0x00, 0x00 };
	// Flag 0x03: word 00 2F is distance 3, length 16, copying FGH onward over itself; then the end
	// word.
	Bytes overlapping = { 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x03, 0x00, 0x2F, 0x00, 0x00 };
	struct Case
	{
		const char *name;
		Bytes stream;
		long request;
		Bytes expected;
	};
	// 0x0C sets bits 2 and 3: 'a' and 'b' are literals, 00 13 copies 4 bytes from distance 2, 00
	// 00 ends. 0x06 in the fourth case: 'z', then 00 04 is distance 1, length 5.
	const Case cases[] = {
		{ "two literals, distance 2 length 4, end", { 0x0C, 'a', 'b', 0x00, 0x13, 0x00, 0x00 }, 10, Ascii("ababab") },
		{ "flag 0x00 and eight literals", eightLiterals, 100, Ascii("Hello, w") },
		{ "distance 3 length 16 repeats FGH", overlapping, 100, Ascii("ABCDEFGHFGHFGHFGHFGHFGHF") },
		{ "distance 1 repeats one byte", { 0x06, 'z', 0x00, 0x04, 0x00, 0x00 }, 100, Ascii("zzzzzz") },
		{ "end marker at once", { 0x01, 0x00, 0x00 }, 10, Bytes() },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		MemoryReader source = ReaderOver(c.stream);
		FileReaderLZSS reader(source);
		Bytes out(static_cast<size_t>(c.request));
		long got = reader.Read(out.data(), c.request);
		out.resize(got > 0 ? static_cast<size_t>(got) : 0);
		EXPECT_EQ(out, c.expected);
		// After the end every request returns nothing.
		EXPECT_EQ(reader.Read(out.data(), 1), 0);
	}
}

TEST(FileReaderLZSSTest, UndeliveredBytesWaitForTheNextRequest)
{
	Bytes stream = { 0x0C, 'a', 'b', 0x00, 0x13, 0x00, 0x00 };
	MemoryReader source = ReaderOver(stream);
	FileReaderLZSS reader(source);
	std::string got;
	char c;
	// Each back-reference decodes several bytes at once; one-byte reads get them one at a time.
	while (reader.Read(&c, 1) == 1)
		got += c;
	EXPECT_EQ(got, "ababab");
}

TEST(FileReaderLZSSTest, RoundTripsInAnyPiecesAndSourceSteps)
{
	// The empty input encodes to the end marker alone.
	std::vector<Bytes> inputs = {
		SampleData(20000, 6),
		Bytes(9000, 'x'),
		Ascii("no repeats here"),
		Bytes(),
	};
	for (const Bytes &data : inputs)
	{
		Bytes packed = LzssEncode(data);
		// The source hands out at most step bytes per read, so flag bytes and reference words
		// arrive split across source reads.
		for (long step : { 4096L, 1L, 3L })
		{
			for (const auto &pieces : PieceSizes)
			{
				SCOPED_TRACE(testing::Message() << data.size() << " bytes, step " << step << ", pieces " << pieces[0]);
				TrickleReader source(packed, step);
				FileReaderLZSS reader(source);
				EXPECT_EQ(ReadInPieces(reader, data.size(), pieces), data);
				uint8_t extra;
				EXPECT_EQ(reader.Read(&extra, 1), 0);
			}
		}
	}
}

TEST(FileReaderLZSSTest, TruncatedInputReturnsWhatWasDecoded)
{
	Bytes data = SampleData(3000, 7);
	Bytes full = LzssEncode(data, false);
	struct Case
	{
		const char *name;
		Bytes stream;
	};
	// { 0x00 } is a flag with no items after it; in { 0x02, 'q', 0x00 } item 1 is a reference cut
	// after its first byte.
	const Case cases[] = {
		{ "no end marker", full },
		{ "cut anywhere", Bytes(full.begin(), full.begin() + full.size() / 3) },
		{ "cut after a flag byte", { 0x00 } },
		{ "cut inside a back-reference", { 0x02, 'q', 0x00 } },
		{ "nothing", Bytes() },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		for (long step : { 4096L, 1L })
		{
			TrickleReader source(c.stream, step);
			FileReaderLZSS reader(source);
			Bytes out(data.size() + 100);
			long got = reader.Read(out.data(), static_cast<long>(out.size()));
			ASSERT_GE(got, 0);
			// Output must fall short of the buffer, proving the decoder stopped at the truncation
			// instead of running on.
			ASSERT_LT(static_cast<size_t>(got), out.size());
			// What came out is a prefix of the data.
			if (c.stream.size() > 3)
			{
				EXPECT_TRUE(std::equal(out.begin(), out.begin() + got, data.begin()));
			}
			EXPECT_EQ(reader.Read(out.data(), 10), 0);
		}
	}
}

TEST(FileReaderLZSSTest, ReferencesBeforeTheStartReadZeros)
{
	// A literal, then distance 3 length 4 from one byte of output.
	Bytes stream = { 0x06, 'k', 0x00, 0x23, 0x00, 0x00 };
	MemoryReader source = ReaderOver(stream);
	FileReaderLZSS reader(source);
	Bytes out(10);
	ASSERT_EQ(reader.Read(out.data(), 10), 5);
	out.resize(5);
	EXPECT_EQ(out, (Bytes{ 'k', 0, 0, 'k', 0 }));
}
}
