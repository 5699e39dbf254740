#pragma once
// Textures and image lumps for tests: a texture of chosen name, use type and
// pixels, and encoders of the lump formats the texture kinds read (IMGY
// images plain and packed, TGA, PCX, DDS, PNG, JPEG); column-post patches
// and texture directories come from the shared image writer.

#include <cstdint>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/zip_builder.h"
#include "textures/textures.h"
#include "writers/image_writer.h"

// Pixels column by column, as textures keep them; null pixels when empty.
class FTestTexture : public FTexture
{
public:
	FTestTexture(const char *name, int usetype, int width = 0, int height = 0, std::vector<uint8_t> pixels = {});
	~FTestTexture() override;

	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override;
	const uint8_t *GetPixels() override { return Pixels.empty() ? nullptr : Pixels.data(); }
	void Unload() override { Unloads++; }

	std::vector<uint8_t> Pixels;
	int Unloads = 0;

private:
	Span **Spans = nullptr;
};

// A 256-row patch whose columns are single posts of top 0 and length byte 0
// with 256 pixels of the value, the end marker at column offset + 260.
Bytes EncodeTallSinglePostPatch(int width, uint8_t value);

// The 24-byte IMGY header followed by the data as given.
Bytes ImgyLump(int width, int height, int left, int top, uint8_t compression, const Bytes &data);
// PackBits of row-order pixels: runs of 2 to 128 equal bytes, literals of
// up to 128 others.
Bytes PackBits(const Bytes &pixels);

// The 18-byte TGA header; the image id, colour map and pixels follow as
// given.
struct TgaHeader
{
	uint8_t IdLength = 0;
	uint8_t HasMap = 0;
	uint8_t Type = 2;
	uint16_t MapFirst = 0;
	uint16_t MapLength = 0;
	uint8_t MapBits = 0;
	uint16_t Width = 1;
	uint16_t Height = 1;
	uint8_t Bits = 24;
	uint8_t Descriptor = 0;
};
Bytes TgaLump(const TgaHeader &header, const Bytes &rest);

// The 128-byte PCX header; the encoded lines (and a closing palette) follow
// as given.
struct PcxHeader
{
	uint8_t Manufacturer = 10;
	uint8_t Version = 5;
	uint8_t Encoding = 1;
	uint8_t Bits = 8;
	int16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
	uint8_t Palette16[48] = {};
	uint8_t Planes = 1;
	uint16_t BytesPerLine = 2;
};
Bytes PcxLump(const PcxHeader &header, const Bytes &data);
// Run-length encoding as PCX stores it: runs of up to 63 equal bytes, and
// single bytes below 192 as themselves.
Bytes PcxEncode(const Bytes &raw);

// The 128-byte DDS header: magic, description and pixel format; the data
// follows as given.
struct DdsHeader
{
	uint32_t Size = 124;
	uint32_t Flags = 0x1007;
	uint32_t Width = 4, Height = 4;
	uint32_t PitchOrLinearSize = 0;
	uint32_t FormatSize = 32;
	uint32_t FormatFlags = 0x40;
	std::string FourCC;
	uint32_t Bits = 32;
	uint32_t Masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
};
Bytes DdsLump(const DdsHeader &header, const Bytes &data);

// A PNG file: the signature, IHDR, the chunks in the order given and IEND.
class PngBuilder
{
public:
	PngBuilder(uint32_t width, uint32_t height, uint8_t depth, uint8_t colortype, uint8_t interlace = 0);

	// Any chunk, its length and CRC made here.
	PngBuilder &Chunk(const std::string &id, const Bytes &data);
	// IDAT of the rows as stored (packed samples, no filter bytes): each row
	// gets filter type 0 and the whole is deflated. An interlaced image of
	// 8-bit samples is written as its seven Adam7 passes.
	PngBuilder &Image(const Bytes &rows);
	PngBuilder &Header(uint8_t compression, uint8_t filter);

	Bytes Build(bool iend = true) const;

private:
	uint32_t Width, Height;
	uint8_t Depth, ColorType, Interlace, Compression = 0, Filter = 0;
	Bytes Chunks;
};
Bytes BigEndian32(uint32_t value);

// A JPEG of row-order samples (1 grey, 3 RGB or 4 CMYK components per
// pixel) made by libjpeg's compressor.
Bytes EncodeJpeg(int width, int height, int components, const Bytes &samples, bool progressive = false);
