// The decompressing readers. zlib and bzip2 are the system libraries; LZMA
// is the decoder of the LZMA SDK; LZSS is our own.

#include "core/files_decompress.h"

#include <lzma/LzmaDec.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/fstring.h"
#include "core/i_error.h"
#include "core/zliberror.h"

//==========================================================================
//
// FileReaderZ
//
//==========================================================================

FileReaderZ::FileReaderZ(FileReaderBase &file, bool zip)
	: Source(file), SourceDone(false)
{
	// Null allocator callbacks: zlib uses its own defaults.
	memset(&Stream, 0, sizeof(Stream));
	FillBuffer();

	int err = zip ? inflateInit2(&Stream, -MAX_WBITS) : inflateInit(&Stream);
	if (err != Z_OK)
	{
		I_Error("FileReaderZ: inflateInit failed: %s\n", M_ZLibError(err).GetChars());
	}
}

FileReaderZ::~FileReaderZ()
{
	inflateEnd(&Stream);
}

long FileReaderZ::FillBuffer()
{
	long count = std::max(Source.Read(InputBlock, BUFF_SIZE), 0L);
	SourceDone = count < BUFF_SIZE;
	Stream.next_in = InputBlock;
	Stream.avail_in = static_cast<uInt>(count);
	return count;
}

long FileReaderZ::Read(void *buffer, long len)
{
	if (len <= 0)
		return 0;

	Bytef *out = static_cast<Bytef *>(buffer);
	long left = len;
	// zlib counts output room in 32 bits.
	while (left > 0)
	{
		uInt room = static_cast<uInt>(std::min<long>(left, UINT_MAX));
		Stream.next_out = out;
		Stream.avail_out = room;
		do
		{
			int err = inflate(&Stream, Z_SYNC_FLUSH);
			if (Stream.avail_in == 0 && !SourceDone)
			{
				FillBuffer();
			}
			if (err != Z_OK)
			{
				if (err != Z_STREAM_END)
				{
					I_Error("Corrupt zlib stream");
				}
				if (Stream.avail_out != 0)
				{
					I_Error("Ran out of data in zlib stream");
				}
				break;
			}
		} while (Stream.avail_out != 0);

		long produced = static_cast<long>(room - Stream.avail_out);
		out += produced;
		left -= produced;
	}
	return len;
}

//==========================================================================
//
// FileReaderBZ2
//
//==========================================================================

FileReaderBZ2::FileReaderBZ2(FileReaderBase &file)
	: Source(file), SourceDone(false)
{
	// Null allocator callbacks and opaque pointer: the library's defaults.
	memset(&Stream, 0, sizeof(Stream));
	FillBuffer();

	int err = BZ2_bzDecompressInit(&Stream, 0, 0);
	if (err != BZ_OK)
	{
		I_Error("FileReaderBZ2: bzDecompressInit failed: %d\n", err);
	}
}

FileReaderBZ2::~FileReaderBZ2()
{
	BZ2_bzDecompressEnd(&Stream);
}

long FileReaderBZ2::FillBuffer()
{
	long count = std::max(Source.Read(InputBlock, BUFF_SIZE), 0L);
	SourceDone = count < BUFF_SIZE;
	Stream.next_in = reinterpret_cast<char *>(InputBlock);
	Stream.avail_in = static_cast<unsigned>(count);
	return count;
}

long FileReaderBZ2::Read(void *buffer, long len)
{
	if (len <= 0)
		return 0;

	char *out = static_cast<char *>(buffer);
	long left = len;
	// bzip2 counts output room in 32 bits.
	while (left > 0)
	{
		unsigned room = static_cast<unsigned>(std::min<long>(left, UINT_MAX));
		Stream.next_out = out;
		Stream.avail_out = room;
		do
		{
			unsigned inBefore = Stream.avail_in;
			unsigned outBefore = Stream.avail_out;
			int err = BZ2_bzDecompress(&Stream);
			// bzip2 answers "OK" when it merely wants more input; with the
			// source used up that would be asked for forever.
			bool stalled = err == BZ_OK && Stream.avail_in == inBefore &&
				Stream.avail_out == outBefore && SourceDone;
			if (Stream.avail_in == 0 && !SourceDone)
			{
				FillBuffer();
			}
			if (err != BZ_OK || stalled)
			{
				if (err != BZ_STREAM_END)
				{
					I_Error("Corrupt bzip2 stream");
				}
				if (Stream.avail_out != 0)
				{
					I_Error("Ran out of data in bzip2 stream");
				}
				break;
			}
		} while (Stream.avail_out != 0);

		long produced = static_cast<long>(room - Stream.avail_out);
		out += produced;
		left -= produced;
	}
	return len;
}

// The library calls this on an internal inconsistency. The shared library of
// the system is built with its own handler, so only a static build reaches it.
extern "C" void bz_internal_error(int errcode)
{
	I_FatalError("libbzip2: internal error number %d\n", errcode);
}

//==========================================================================
//
// FileReaderLZMA
//
//==========================================================================

namespace
{
void *SzAlloc(void *, size_t size)
{
	return malloc(size);
}

void SzFree(void *, void *address)
{
	free(address);
}
}

ISzAlloc g_Alloc = { SzAlloc, SzFree };

namespace
{
// The decoder never uses a smaller dictionary than this, whatever the header says.
constexpr size_t MinimumDictionary = 1 << 12;
}

struct FileReaderLZMA::StreamPointer
{
	CLzmaDec Stream;
};

FileReaderLZMA::FileReaderLZMA(FileReaderBase &file, size_t uncompressed_size, bool)
	: Source(file), SourceDone(false), Decoder(nullptr), ExpectedSize(uncompressed_size),
	  InputOffset(0), InputLeft(0), OutProcessed(0)
{
	// Two bytes of version, a 16-bit size of the properties, the properties.
	uint8_t header[4 + LZMA_PROPS_SIZE];
	if (Source.Read(header, sizeof(header)) < static_cast<long>(sizeof(header)))
	{
		I_Error("FileReaderLZMA: File too shart\n");
	}
	int propsSize = header[2] | (header[3] << 8);
	if (propsSize != LZMA_PROPS_SIZE)
	{
		I_Error("FileReaderLZMA: LZMA props size is %d (expected %d)\n", propsSize, LZMA_PROPS_SIZE);
	}

	// The header's dictionary size is allocated up front, so a small member
	// could demand gigabytes. No reference reaches back further than the
	// data decoded so far, so a dictionary as large as the member's data is
	// always enough; the decoder itself refuses anything that reaches past it.
	uint32_t dictSize = uint32_t(header[5]) | uint32_t(header[6]) << 8 | uint32_t(header[7]) << 16 |
		uint32_t(header[8]) << 24;
	if (dictSize > ExpectedSize)
	{
		uint32_t limit = static_cast<uint32_t>(std::max<size_t>(ExpectedSize, MinimumDictionary));
		for (int i = 0; i < 4; i++)
			header[5 + i] = uint8_t(limit >> (8 * i));
	}

	FillBuffer();

	Decoder = new StreamPointer;
	LzmaDec_Construct(&Decoder->Stream);
	SRes err = LzmaDec_Allocate(&Decoder->Stream, header + 4, LZMA_PROPS_SIZE, &g_Alloc);
	if (err != SZ_OK)
	{
		delete Decoder;
		Decoder = nullptr;
		I_Error("FileReaderLZMA: LzmaDec_Allocate failed: %d\n", err);
	}
	LzmaDec_Init(&Decoder->Stream);
}

FileReaderLZMA::~FileReaderLZMA()
{
	if (Decoder != nullptr)
	{
		LzmaDec_Free(&Decoder->Stream, &g_Alloc);
		delete Decoder;
	}
}

long FileReaderLZMA::FillBuffer()
{
	long count = std::max(Source.Read(InputBlock, BUFF_SIZE), 0L);
	SourceDone = count < BUFF_SIZE;
	InputOffset = 0;
	InputLeft = static_cast<size_t>(count);
	return count;
}

long FileReaderLZMA::Read(void *buffer, long len)
{
	if (len <= 0)
		return 0;

	Byte *out = static_cast<Byte *>(buffer);
	size_t room = static_cast<size_t>(len);
	do
	{
		SizeT outProcessed = room;
		SizeT inProcessed = InputLeft;
		ELzmaStatus status;
		SRes err = LzmaDec_DecodeToBuf(&Decoder->Stream, out, &outProcessed,
			InputBlock + InputOffset, &inProcessed, LZMA_FINISH_ANY, &status);
		InputOffset += inProcessed;
		InputLeft -= inProcessed;
		out += outProcessed;
		room -= outProcessed;
		OutProcessed += outProcessed;
		if (err != SZ_OK)
		{
			I_Error("Corrupt LZMA stream");
		}
		if (inProcessed == 0 && outProcessed == 0)
		{
			if (status != LZMA_STATUS_FINISHED_WITH_MARK)
			{
				I_Error("Corrupt LZMA stream");
			}
			// Past the end mark nothing more will come.
			break;
		}
		if (InputLeft == 0 && !SourceDone)
		{
			FillBuffer();
		}
	} while (room > 0);

	if (room > 0)
	{
		I_Error("Ran out of data in LZMA stream");
	}
	return len;
}

//==========================================================================
//
// FileReaderLZSS
//
//==========================================================================

FileReaderLZSS::FileReaderLZSS(FileReaderBase &file)
	: Source(file), SourceDone(false), Phase(AWAITING_FLAGS), InputCursor(InputBlock),
	  InputLeft(0), Pending(0), FlagBits(0), FlagMask(0)
{
	// A back-reference before the first byte of the data reads zeros.
	memset(History, 0, sizeof(History));
	PendingStart = WriteCursor = History + WINDOW_SIZE;
	FillBuffer();
}

// Refills the input, keeping the one byte a split back-reference left.
long FileReaderLZSS::FillBuffer()
{
	if (InputLeft > 0)
	{
		memmove(InputBlock, InputCursor, InputLeft);
	}
	long wanted = BUFF_SIZE - static_cast<long>(InputLeft);
	long count = std::max(Source.Read(InputBlock + InputLeft, wanted), 0L);
	SourceDone = count < wanted;
	InputLeft += static_cast<unsigned>(count);
	InputCursor = InputBlock;
	return count;
}

// Decodes the next item of the current group; false when a back-reference
// has only its first byte in the input so far.
bool FileReaderLZSS::DecodeItem()
{
	if ((FlagBits & 1) == 0)
	{
		*WriteCursor++ = *InputCursor++;
		InputLeft--;
		Pending++;
	}
	else
	{
		if (InputLeft < 2)
			return false;
		unsigned word = (InputCursor[0] << 8) | InputCursor[1];
		InputCursor += 2;
		InputLeft -= 2;

		unsigned length = (word & 15) + 1;
		if (length == 1)
		{
			Phase = FINISHED;
			return true;
		}
		// Byte by byte and forwards: an overlapping copy repeats the run.
		const uint8_t *from = WriteCursor - ((word >> 4) + 1);
		for (unsigned i = 0; i < length; ++i)
		{
			*WriteCursor++ = *from++;
		}
		Pending += length;
	}

	FlagBits >>= 1;
	FlagMask >>= 1;
	if (FlagMask == 0)
	{
		Phase = FLUSHING;
	}
	return true;
}

long FileReaderLZSS::Deliver(uint8_t *out, long len)
{
	long count = std::min<long>(len, Pending);
	if (count == 0)
		return 0;
	memcpy(out, PendingStart, count);
	// Delivered bytes become history; the undelivered ones stay at PendingStart.
	memmove(History, History + count, sizeof(History) - count);
	WriteCursor -= count;
	Pending -= static_cast<unsigned>(count);
	return count;
}

long FileReaderLZSS::Read(void *buffer, long len)
{
	if (len <= 0)
		return 0;

	uint8_t *out = static_cast<uint8_t *>(buffer);
	long left = len;
	for (;;)
	{
		bool progressed = false;
		while (InputLeft > 0)
		{
			if (Phase == AWAITING_FLAGS)
			{
				FlagBits = *InputCursor++;
				InputLeft--;
				FlagMask = 0xFF;
				Phase = DECODING;
				progressed = true;
				continue;
			}
			if (Phase == DECODING)
			{
				progressed |= DecodeItem();
			}
			break;
		}

		long count = Deliver(out, left);
		out += count;
		left -= count;
		progressed |= count > 0;

		if (Phase == FINISHED)
			break;
		if (Phase == FLUSHING && Pending == 0)
		{
			Phase = AWAITING_FLAGS;
			progressed = true;
		}
		if (InputLeft < 2)
		{
			progressed |= FillBuffer() > 0;
		}

		// A source that ends before the end marker leaves nothing to do.
		if (left == 0 || !progressed)
			break;
	}
	return len - left;
}
