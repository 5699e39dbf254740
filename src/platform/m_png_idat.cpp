// Decoding PNG image data: inflating the IDAT stream row by row, undoing
// the row filters, spreading Adam7 passes and unpacking small bit depths to
// one byte per pixel.

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "core/files.h"
#include "platform/m_png.h"

namespace
{

// The file is read in pieces of this size.
constexpr uint32_t PNG_READ_SIZE = 4096;

struct FPass
{
	int XStart, YStart, XStep, YStep;
};

// The whole image, then the seven passes of Adam7.
constexpr FPass WholeImage = {0, 0, 1, 1};
constexpr FPass Adam7Passes[7] = {
    {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
};

int BytesPerPixel(uint8_t colortype)
{
	switch (colortype)
	{
	case 2: return 3;  // RGB
	case 3: return 1;  // palette
	case 4: return 2;  // grey and alpha
	case 6: return 4;  // RGBA
	default: return 1; // grey, and whatever else
	}
}

int PassSize(int size, int start, int step)
{
	return size > start ? (size - start + step - 1) / step : 0;
}

// Bytes of one packed row of count pixels.
uint64_t PackedRowBytes(int count, int bytesPerPixel, int bitdepth)
{
	if (bitdepth < 8)
		return (uint64_t(count) * uint64_t(bitdepth) + 7) / 8;
	return uint64_t(count) * uint64_t(bytesPerPixel);
}

uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c)
{
	int p = a + b - c;
	int pa = abs(p - a);
	int pb = abs(p - b);
	int pc = abs(p - c);
	if (pa <= pb && pa <= pc)
		return a;
	return pb <= pc ? b : c;
}

// Undoes the filter of one row in place; prev is the pass's previous row
// (all zero for its first). An unknown filter leaves the row as it came.
void UnfilterRow(uint8_t *row, const uint8_t *prev, size_t len, int bpp, uint8_t filter)
{
	switch (filter)
	{
	case 1: // sub
		for (size_t i = size_t(bpp); i < len; ++i)
			row[i] = uint8_t(row[i] + row[i - bpp]);
		break;
	case 2: // up
		for (size_t i = 0; i < len; ++i)
			row[i] = uint8_t(row[i] + prev[i]);
		break;
	case 3: // average
		for (size_t i = 0; i < len; ++i)
		{
			int left = i >= size_t(bpp) ? row[i - bpp] : 0;
			row[i] = uint8_t(row[i] + ((left + prev[i]) >> 1));
		}
		break;
	case 4: // Paeth
		for (size_t i = 0; i < len; ++i)
		{
			uint8_t left = i >= size_t(bpp) ? row[i - bpp] : 0;
			uint8_t upleft = i >= size_t(bpp) ? prev[i - bpp] : 0;
			row[i] = uint8_t(row[i] + Paeth(left, prev[i], upleft));
		}
		break;
	default:
		break;
	}
}

// Puts one unfiltered row of a pass at its pixels in the output.
void PlaceRow(const uint8_t *row, uint8_t *out, const FPass &pass, int count, int bytesPerPixel, int bitdepth,
    uint8_t colortype)
{
	if (bitdepth == 8)
	{
		if (pass.XStep == 1)
		{
			memcpy(out, row, size_t(count) * size_t(bytesPerPixel));
			return;
		}
		for (int i = 0; i < count; ++i)
			memcpy(out + size_t(pass.XStart + i * pass.XStep) * size_t(bytesPerPixel), row + size_t(i) * size_t(bytesPerPixel),
			    size_t(bytesPerPixel));
		return;
	}

	// Small depths hold the leftmost pixel in the highest bits. Grey is
	// stretched to 0-255; palette indices stay indices.
	const int mask = (1 << bitdepth) - 1;
	const int scale = colortype == 0 ? 255 / mask : 1;
	for (int i = 0; i < count; ++i)
	{
		size_t bit = size_t(i) * size_t(bitdepth);
		int value = (row[bit >> 3] >> (8 - bitdepth - int(bit & 7))) & mask;
		out[size_t(pass.XStart) + size_t(i) * size_t(pass.XStep)] = uint8_t(value * scale);
	}
}

// The input side: the IDAT chunks that follow one another from the first.
class FIDATSource
{
public:
	FIDATSource(FileReader *file, uint32_t firstlen) : File(file), ChunkLeft(firstlen) {}

	// Gives inflate the next piece when it has used up the last one; false
	// when the image data has ended.
	bool Refill(z_stream &stream)
	{
		while (!Ended && stream.avail_in == 0)
		{
			if (ChunkLeft == 0)
			{
				NextChunk();
				continue;
			}
			uint32_t want = ChunkLeft < PNG_READ_SIZE ? ChunkLeft : PNG_READ_SIZE;
			long got = File->Read(Buffer, long(want));
			if (got <= 0)
			{
				Ended = true;
				break;
			}
			ChunkLeft = got == long(want) ? ChunkLeft - want : 0;
			Ended = got != long(want);
			stream.next_in = Buffer;
			stream.avail_in = uInt(got);
		}
		return stream.avail_in != 0;
	}

private:
	// Past the CRC of this chunk; continues only into another IDAT.
	void NextChunk()
	{
		uint8_t head[12];
		if (File->Read(head, 12) != 12 || memcmp(head + 8, "IDAT", 4) != 0)
		{
			Ended = true;
			return;
		}
		ChunkLeft = uint32_t(head[4]) << 24 | uint32_t(head[5]) << 16 | uint32_t(head[6]) << 8 | uint32_t(head[7]);
	}

	FileReader *File;
	uint32_t ChunkLeft;
	bool Ended = false;
	uint8_t Buffer[PNG_READ_SIZE];
};

struct InflateStream
{
	z_stream Stream{};
	bool Started = false;
	~InflateStream()
	{
		if (Started)
			inflateEnd(&Stream);
	}
};

} // namespace

bool M_ReadIDAT(FileReader *file, uint8_t *buffer, int width, int height, int pitch, uint8_t bitdepth,
    uint8_t colortype, uint8_t interlace, unsigned int idatlen)
{
	if (bitdepth != 1 && bitdepth != 2 && bitdepth != 4 && bitdepth != 8)
		return false;
	const int bytesPerPixel = BytesPerPixel(colortype);
	if (width <= 0 || height <= 0 || pitch <= 0)
		return false;

	// The widths come from the file: every row must fit both the caller's
	// output rows and the row buffers, with room for the filter byte.
	const uint64_t outrow = uint64_t(width) * uint64_t(bitdepth < 8 ? 1 : bytesPerPixel);
	const uint64_t maxrow = PackedRowBytes(width, bytesPerPixel, bitdepth);
	if (outrow > uint64_t(pitch) || maxrow + 1 > 0x7FFFFFFF)
		return false;
	const int filterbpp = bitdepth < 8 ? 1 : bytesPerPixel;

	// Two rows, the current one and the previous one of its pass.
	std::unique_ptr<uint8_t[]> rows(new uint8_t[2 * (size_t(maxrow) + 1)]);
	uint8_t *cur = rows.get();
	uint8_t *prev = cur + maxrow + 1;

	InflateStream inflater;
	z_stream &stream = inflater.Stream;
	if (inflateInit(&stream) != Z_OK)
		return false;
	inflater.Started = true;

	FIDATSource source(file, idatlen);
	const FPass *passes = interlace ? Adam7Passes : &WholeImage;
	const int numpasses = interlace ? 7 : 1;

	for (int p = 0; p < numpasses; ++p)
	{
		const FPass &pass = passes[p];
		const int passwidth = PassSize(width, pass.XStart, pass.XStep);
		const int passheight = PassSize(height, pass.YStart, pass.YStep);
		if (passwidth == 0 || passheight == 0)
			continue;
		const size_t rowlen = size_t(PackedRowBytes(passwidth, bytesPerPixel, bitdepth));
		memset(prev, 0, rowlen + 1);

		for (int r = 0; r < passheight; ++r)
		{
			stream.next_out = cur;
			stream.avail_out = uInt(rowlen + 1);
			while (stream.avail_out != 0)
			{
				source.Refill(stream);
				int err = inflate(&stream, Z_SYNC_FLUSH);
				if (err == Z_STREAM_END)
				{
					// Rows the stream never reached stay as they were.
					if (stream.avail_out != 0)
						return true;
					break;
				}
				if (err != Z_OK)
					return false;
			}
			UnfilterRow(cur + 1, prev + 1, rowlen, filterbpp, cur[0]);
			uint8_t *out = buffer + size_t(pass.YStart + r * pass.YStep) * size_t(pitch);
			PlaceRow(cur + 1, out, pass, passwidth, bytesPerPixel, bitdepth, colortype);
			std::swap(cur, prev);
		}
	}
	return true;
}
