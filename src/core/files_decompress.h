#pragma once
// Readers that wrap another reader and deliver its data decompressed: zlib or
// raw deflate, bzip2, zip-form LZMA and the LZSS of console WAD lumps. The
// wrapped reader must stand at the start of the compressed data and outlive
// the decompressor; it is not closed by it. These readers cannot seek.
//
// Decoding errors raise recoverable errors with the reader's own messages.

#include <bzlib.h>
#include <zlib.h>

#include <cstdint>

#include "core/files.h"

class FileReaderZ : public FileReaderBase
{
public:
	// With zip set the data is raw deflate, as zip members store it.
	FileReaderZ(FileReaderBase &file, bool zip = false);
	~FileReaderZ() override;
	FileReaderZ(const FileReaderZ &) = delete;
	FileReaderZ &operator=(const FileReaderZ &) = delete;

	long Read(void *buffer, long len) override;

private:
	enum { BUFF_SIZE = 4096 };

	long FillBuffer();

	FileReaderBase &Source;
	bool SourceDone;
	z_stream Stream;
	uint8_t InputBlock[BUFF_SIZE];
};

class FileReaderBZ2 : public FileReaderBase
{
public:
	explicit FileReaderBZ2(FileReaderBase &file);
	~FileReaderBZ2() override;
	FileReaderBZ2(const FileReaderBZ2 &) = delete;
	FileReaderBZ2 &operator=(const FileReaderBZ2 &) = delete;

	long Read(void *buffer, long len) override;

private:
	enum { BUFF_SIZE = 4096 };

	long FillBuffer();

	FileReaderBase &Source;
	bool SourceDone;
	bz_stream Stream;
	uint8_t InputBlock[BUFF_SIZE];
};

// Zip method 14: a 9-byte header (version, properties size, five property
// bytes) and then a raw LZMA stream.
class FileReaderLZMA : public FileReaderBase
{
public:
	// The zip flag is accepted for symmetry with FileReaderZ; the zip header
	// is always expected.
	FileReaderLZMA(FileReaderBase &file, size_t uncompressed_size, bool zip);
	~FileReaderLZMA() override;
	FileReaderLZMA(const FileReaderLZMA &) = delete;
	FileReaderLZMA &operator=(const FileReaderLZMA &) = delete;

	long Read(void *buffer, long len) override;

private:
	enum { BUFF_SIZE = 4096 };

	// The decoder of the LZMA library, kept out of this header so that the
	// library's type macros do not leak into every reader of it.
	struct StreamPointer;

	long FillBuffer();

	FileReaderBase &Source;
	bool SourceDone;
	StreamPointer *Decoder;
	size_t ExpectedSize;
	size_t InputOffset;
	size_t InputLeft;
	size_t OutProcessed;
	uint8_t InputBlock[BUFF_SIZE];
};

// LZSS as used by compressed lumps of console-format WAD files: groups of a
// flag byte and up to eight items, each a literal or a big-endian word of
// 12 bits distance - 1 and 4 bits length - 1 (0 ends the data).
class FileReaderLZSS : public FileReaderBase
{
public:
	explicit FileReaderLZSS(FileReaderBase &file);
	FileReaderLZSS(const FileReaderLZSS &) = delete;
	FileReaderLZSS &operator=(const FileReaderLZSS &) = delete;

	long Read(void *buffer, long len) override;

private:
	enum { BUFF_SIZE = 4096, WINDOW_SIZE = 4096, INTERNAL_BUFFER_SIZE = 128 };
	enum { AWAITING_FLAGS, DECODING, FLUSHING, FINISHED };

	long FillBuffer();
	bool DecodeItem();
	long Deliver(uint8_t *out, long len);

	FileReaderBase &Source;
	bool SourceDone;
	uint8_t InputBlock[BUFF_SIZE];

	int Phase;
	const uint8_t *InputCursor;
	unsigned InputLeft;
	unsigned Pending;
	uint8_t FlagBits;
	uint8_t FlagMask;
	// The last WINDOW_SIZE bytes delivered, then the bytes decoded but not
	// yet delivered; one group of eight items never decodes more than 128.
	uint8_t History[WINDOW_SIZE + INTERNAL_BUFFER_SIZE];
	uint8_t *PendingStart;
	uint8_t *WriteCursor;
};
