/*
 * Decodes an xwd dump held in memory. The 25 big-endian header words are read into an array
 * indexed by the field enum and checked. Each pixel is then assembled from its bytes in the dump's
 * byte order, split into red, green and blue by the header's masks, and each channel is scaled to
 * 8 bits.
 */
#include "support/xwd_reader.h"

namespace
{

// The header and colour table are big-endian whatever the machine.
uint32_t Big32(const uint8_t *p)
{
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A channel of a pixel as 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask)
{
	// A zero mask would make the shift search below never end, so such a channel reads as 0.
	if (mask == 0)
		return 0;
	int shift = 0;
	while (!(mask >> shift & 1))
		shift++;
	const uint32_t max = mask >> shift;
	// Scales the field to 0..255: the 10-bit mask 0x3FF00000 gives shift 20 and max 1023, so a raw
	// 512 becomes 512 * 255 / 1023 = 127.
	return ((pixel & mask) >> shift) * 255 / max;
}

enum
{
	HeaderSize, FileVersion, PixmapFormat, PixmapDepth, PixmapWidth, PixmapHeight, XOffset, ByteOrder,
	BitmapUnit, BitmapBitOrder, BitmapPad, BitsPerPixel, BytesPerLine, VisualClass, RedMask, GreenMask,
	BlueMask, BitsPerRgb, ColormapEntries, NColors, HeaderFields = 25
};

} // namespace

bool ReadXwd(const std::vector<uint8_t> &data, FXwdImage &image, std::string &error)
{
	if (data.size() < HeaderFields * 4)
	{
		error = "shorter than a header";
		return false;
	}
	uint32_t h[HeaderFields];
	for (int i = 0; i < HeaderFields; i++)
		h[i] = Big32(&data[size_t(i) * 4]);
	if (h[FileVersion] != 7 || h[PixmapFormat] != 2)
	{
		error = "not a version 7 ZPixmap dump";
		return false;
	}
	const uint32_t bpp = h[BitsPerPixel];
	if (bpp != 24 && bpp != 32)
	{
		error = "unsupported " + std::to_string(bpp) + " bits per pixel";
		return false;
	}
	// The pixels follow the header and a colour table of NColors entries of 12 bytes each.
	const size_t start = size_t(h[HeaderSize]) + size_t(h[NColors]) * 12;
	const size_t pitch = h[BytesPerLine];
	const size_t width = h[PixmapWidth], height = h[PixmapHeight];
	if (width * (bpp / 8) > pitch || start + pitch * height > data.size())
	{
		error = "image data cut short";
		return false;
	}
	image.Width = int(width);
	image.Height = int(height);
	image.Pixels.resize(width * height);
	const bool msbFirst = h[ByteOrder] == 1;
	const size_t bytes = bpp / 8;
	for (size_t y = 0; y < height; y++)
	{
		for (size_t x = 0; x < width; x++)
		{
			const uint8_t *p = &data[start + y * pitch + x * bytes];
			uint32_t pixel = 0;
			for (size_t b = 0; b < bytes; b++)
				pixel |= uint32_t(p[msbFirst ? bytes - 1 - b : b]) << (8 * b);
			image.Pixels[y * width + x] = Channel(pixel, h[RedMask]) << 16 | Channel(pixel, h[GreenMask]) << 8 |
			                              Channel(pixel, h[BlueMask]);
		}
	}
	return true;
}
