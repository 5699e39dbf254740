// Writing PNG files: the fixed header chunks, IDAT chunks deflated row by
// row, text chunks and the IEND trailer. Every number is written byte by
// byte in the file's big-endian order.

#include "platform/m_png.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "console/c_cvars.h"
#include "core/files.h"
#include "core/palentry.h"

// The display's gamma, which the palette owns.
EXTERN_CVAR(Float, Gamma)

CUSTOM_CVAR(Int, png_level, 5, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self < 0)
		self = 0;
	else if (self > 9)
		self = 9;
}
CVAR(Float, png_gamma, 0.f, CVF_ARCHIVE | CVF_GLOBAL)

namespace
{

// One IDAT chunk holds one output buffer of deflate.
constexpr size_t PNG_WRITE_SIZE = 32768;
// Room for a filter byte and a row of 5,760 RGB pixels; a wider row is
// refused rather than written past the buffer.
constexpr size_t MAXWIDTH = 17280;

uint8_t *PutBig32(uint8_t *p, uint32_t v)
{
	p[0] = uint8_t(v >> 24);
	p[1] = uint8_t(v >> 16);
	p[2] = uint8_t(v >> 8);
	p[3] = uint8_t(v);
	return p + 4;
}

uint8_t *PutId(uint8_t *p, uint32_t id)
{
	// The id holds the type bytes in file order in its low bytes first.
	p[0] = uint8_t(id);
	p[1] = uint8_t(id >> 8);
	p[2] = uint8_t(id >> 16);
	p[3] = uint8_t(id >> 24);
	return p + 4;
}

// Writes the CRC of the chunk whose type starts at typeAndData.
uint8_t *PutCRC(uint8_t *p, const uint8_t *typeAndData, size_t len)
{
	return PutBig32(p, uint32_t(crc32(0, typeAndData, uInt(len))));
}

bool WriteAll(FileWriter *file, const void *data, size_t len)
{
	return file->Write(data, len) == len;
}

// Builds a chunk of known small size into out: length, type, data, CRC.
uint8_t *PutChunk(uint8_t *out, uint32_t id, const uint8_t *data, uint32_t len)
{
	uint8_t *type = out + 4;
	PutBig32(out, len);
	uint8_t *p = PutId(type, id);
	if (len > 0)
		memcpy(p, data, len);
	return PutCRC(p + len, type, len + 4);
}

bool WriteIDAT(FileWriter *file, const uint8_t *data, uint32_t len)
{
	return M_AppendPNGChunk(file, PNGChunkId('I', 'D', 'A', 'T'), data, len);
}

// The display gamma for a gamma of 0, scaled as the gAMA chunk stores it.
uint32_t GammaValue()
{
	double gamma = png_gamma == 0.f ? double(Gamma) : double(png_gamma);
	return uint32_t(gamma * 45454.5);
}

// The filter byte and one row as bytes of the file's colour type.
size_t BuildRow(uint8_t *row, const uint8_t *from, ESSType color_type, int width)
{
	row[0] = 0; // no filter
	switch (color_type)
	{
	case SS_PAL:
		memcpy(row + 1, from, size_t(width));
		return size_t(width) + 1;
	case SS_RGB:
		memcpy(row + 1, from, size_t(width) * 3);
		return size_t(width) * 3 + 1;
	case SS_BGRA:
		for (int x = 0; x < width; ++x)
		{
			row[1 + x * 3] = from[x * 4 + 2];
			row[2 + x * 3] = from[x * 4 + 1];
			row[3 + x * 3] = from[x * 4];
		}
		return size_t(width) * 3 + 1;
	}
	return 0;
}

struct DeflateStream
{
	z_stream Stream{};
	bool Started = false;
	~DeflateStream()
	{
		if (Started)
			deflateEnd(&Stream);
	}
};

} // namespace

bool M_AppendPNGChunk(FileWriter *file, uint32_t chunkID, const uint8_t *chunkData, uint32_t len)
{
	uint8_t head[8];
	PutBig32(head, len);
	PutId(head + 4, chunkID);
	uLong crc = crc32(0, head + 4, 4);
	if (len > 0)
		crc = crc32(crc, chunkData, len);
	uint8_t tail[4];
	PutBig32(tail, uint32_t(crc));
	return WriteAll(file, head, 8) && (len == 0 || WriteAll(file, chunkData, len)) && WriteAll(file, tail, 4);
}

bool M_AppendPNGText(FileWriter *file, const char *keyword, const char *text)
{
	// A keyword is at most 79 characters; the zero after it ends it.
	size_t keylen = std::min<size_t>(strlen(keyword), 79);
	size_t textlen = strlen(text);
	TArray<uint8_t> data;
	data.Resize(unsigned(keylen + 1 + textlen));
	memcpy(data.Data(), keyword, keylen);
	data[keylen] = 0;
	memcpy(data.Data() + keylen + 1, text, textlen);
	return M_AppendPNGChunk(file, PNGChunkId('t', 'E', 'X', 't'), data.Data(), data.Size());
}

bool M_FinishPNG(FileWriter *file)
{
	static const uint8_t iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
	return WriteAll(file, iend, sizeof(iend));
}

bool M_CreatePNG(FileWriter *file, const uint8_t *buffer, const PalEntry *palette, ESSType color_type, int width,
    int height, int pitch)
{
	uint8_t work[8 + 25 + 16 + 12 + 768];
	uint8_t *p = work;
	memcpy(p, PNGSignature, 8);
	p += 8;

	uint8_t ihdr[13];
	PutBig32(ihdr, uint32_t(width));
	PutBig32(ihdr + 4, uint32_t(height));
	ihdr[8] = 8;                              // bit depth
	ihdr[9] = color_type == SS_PAL ? 3 : 2;   // paletted or RGB
	ihdr[10] = 0;                             // deflate
	ihdr[11] = 0;                             // adaptive filtering
	ihdr[12] = 0;                             // not interlaced
	p = PutChunk(p, PNGChunkId('I', 'H', 'D', 'R'), ihdr, sizeof(ihdr));

	uint8_t gama[4];
	PutBig32(gama, GammaValue());
	p = PutChunk(p, PNGChunkId('g', 'A', 'M', 'A'), gama, sizeof(gama));

	if (color_type == SS_PAL)
	{
		uint8_t plte[768];
		for (int i = 0; i < 256; ++i)
		{
			plte[i * 3] = palette[i].r;
			plte[i * 3 + 1] = palette[i].g;
			plte[i * 3 + 2] = palette[i].b;
		}
		p = PutChunk(p, PNGChunkId('P', 'L', 'T', 'E'), plte, sizeof(plte));
	}

	return WriteAll(file, work, size_t(p - work)) && M_SaveBitmap(buffer, color_type, width, height, pitch, file);
}

bool M_CreateDummyPNG(FileWriter *file)
{
	// One grey pixel of value 0, its row deflated at zlib's default level.
	static const uint8_t dummyPNG[55] = {
	    0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
	    0x00, 0x00, 0x00, 0x0D, 'I', 'H', 'D', 'R',
	    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00,
	    0x3A, 0x7E, 0x9B, 0x55,
	    0x00, 0x00, 0x00, 0x0A, 'I', 'D', 'A', 'T',
	    0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01,
	    0x48, 0xAF, 0xA4, 0x71,
	};
	return WriteAll(file, dummyPNG, sizeof(dummyPNG));
}

bool M_SaveBitmap(const uint8_t *from, ESSType color_type, int width, int height, int pitch, FileWriter *file)
{
	if (color_type != SS_PAL && color_type != SS_RGB && color_type != SS_BGRA)
		return false;
	size_t pixelbytes = color_type == SS_PAL ? 1 : 3;
	if (width < 0 || height < 0 || size_t(width) * pixelbytes + 1 > MAXWIDTH)
		return false;

	static uint8_t buffer[PNG_WRITE_SIZE];
	static uint8_t row[MAXWIDTH];

	DeflateStream deflater;
	z_stream &stream = deflater.Stream;
	// The variable is clamped by its callback, which does not run before
	// start-up has enabled callbacks.
	if (deflateInit(&stream, std::clamp(*png_level, 0, 9)) != Z_OK)
		return false;
	deflater.Started = true;
	stream.next_out = buffer;
	stream.avail_out = PNG_WRITE_SIZE;

	// Feeds one piece of input (none when finishing) and writes every output
	// buffer that fills; true once the input is taken, or the stream ended.
	auto feed = [&](int flush) -> bool {
		for (;;)
		{
			int err = deflate(&stream, flush);
			if (err != Z_OK && err != Z_STREAM_END)
				return false;
			if (stream.avail_out == 0)
			{
				if (!WriteIDAT(file, buffer, PNG_WRITE_SIZE))
					return false;
				stream.next_out = buffer;
				stream.avail_out = PNG_WRITE_SIZE;
			}
			if (err == Z_STREAM_END)
				return true;
			if (flush != Z_FINISH && stream.avail_in == 0)
				return true;
		}
	};

	for (int y = 0; y < height; ++y, from += pitch)
	{
		stream.next_in = row;
		stream.avail_in = uInt(BuildRow(row, from, color_type, width));
		if (!feed(y == height - 1 ? Z_FINISH : Z_NO_FLUSH))
			return false;
	}
	if (height == 0 && !feed(Z_FINISH))
		return false;

	// What is left may be nothing: the last chunk can be empty.
	return WriteIDAT(file, buffer, uint32_t(PNG_WRITE_SIZE - stream.avail_out));
}
