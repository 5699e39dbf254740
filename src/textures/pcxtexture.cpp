// PCX images: run-length encoded lines of 1-bit, 4-plane, 8-bit and
// 24-bit pictures, matched to the game palette or copied in true colour.

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/colormatcher.h"
#include "core/files.h"
#include "textures/bitmap.h"
#include "textures/imagetexture.h"
#include "textures/lumpbytes.h"
#include "video/v_video.h"

namespace
{

constexpr size_t PCX_HEADER_SIZE = 128;
constexpr size_t PALETTE_SIZE = 768;

// A run of up to 63 bytes takes two: no data can give more than this per byte.
constexpr uint64_t MAX_BYTES_PER_DATA_BYTE = 32;

// A one-bit line byte holds eight pixels, the densest a decoded byte gets.
constexpr uint64_t MAX_PIXELS_PER_DATA_BYTE = 8 * MAX_BYTES_PER_DATA_BYTE;

struct PCXHeader
{
	uint8_t manufacturer;
	uint8_t version;
	uint8_t encoding;
	uint8_t bitsPerPixel;
	int xmin, ymin, xmax, ymax;
	const uint8_t *palette; // 16 x (red, green, blue)
	uint8_t numColorPlanes;
	uint16_t bytesPerScanLine;

	explicit PCXHeader(const uint8_t *b)
		: manufacturer(b[0]), version(b[1]), encoding(b[2]), bitsPerPixel(b[3]), xmin(int16_t(b[4] | b[5] << 8)),
		  ymin(int16_t(b[6] | b[7] << 8)), xmax(int16_t(b[8] | b[9] << 8)), ymax(int16_t(b[10] | b[11] << 8)),
		  palette(b + 16), numColorPlanes(b[65]), bytesPerScanLine(uint16_t(b[66] | b[67] << 8))
	{
	}

	int Width() const { return xmax - xmin + 1; }
	int Height() const { return ymax - ymin + 1; }
	int BitCount() const { return bitsPerPixel * numColorPlanes; }
};

// Runs continue from one line and one plane into the next; data that ends
// early gives zeros.
class FPCXReader
{
public:
	FPCXReader(const uint8_t *in, const uint8_t *end) : In(in), End(end) {}

	uint8_t Next()
	{
		while (Count == 0)
		{
			if (In >= End)
				return 0;
			uint8_t c = *In++;
			if (c < 192)
				return c;
			Count = c - 192;
			Value = In < End ? *In++ : 0;
		}
		Count--;
		return Value;
	}

	// One line of one plane: bytesPerScanLine values, the first count kept.
	void Line(uint8_t *out, int count, int bytesPerLine)
	{
		for (int i = 0; i < bytesPerLine; i++)
		{
			uint8_t v = Next();
			if (i < count)
				out[i] = v;
		}
	}

private:
	const uint8_t *In;
	const uint8_t *End;
	int Count = 0;
	uint8_t Value = 0;
};

// The picture in row order: red, green, blue per pixel for 24 bits and more,
// else one palette index per pixel.
std::vector<uint8_t> DecodeRows(const FLumpBytes &data, const PCXHeader &hdr)
{
	const int width = hdr.Width(), height = hdr.Height();
	const int bpl = hdr.bytesPerScanLine;
	FPCXReader reader(data.Bytes() + PCX_HEADER_SIZE, data.Bytes() + data.Size());
	std::vector<uint8_t> line(std::max(bpl, 1));

	if (hdr.BitCount() >= 24)
	{
		std::vector<uint8_t> rgb(size_t(width) * height * 3, 0);
		for (int y = 0; y < height; y++)
			for (int plane = 0; plane < hdr.numColorPlanes; plane++)
			{
				std::fill(line.begin(), line.end(), 0);
				reader.Line(line.data(), std::min(width, bpl), bpl);
				if (plane >= 3)
					continue;
				uint8_t *out = rgb.data() + size_t(y) * width * 3 + plane;
				for (int x = 0; x < std::min(width, bpl); x++)
					out[x * 3] = line[size_t(x)];
			}
		return rgb;
	}

	std::vector<uint8_t> indices(size_t(width) * height, 0);
	for (int y = 0; y < height; y++)
	{
		uint8_t *row = indices.data() + size_t(y) * width;
		if (hdr.BitCount() == 8)
		{
			reader.Line(row, std::min(width, bpl), bpl);
			continue;
		}
		for (int plane = 0; plane < hdr.numColorPlanes; plane++)
		{
			std::fill(line.begin(), line.end(), 0);
			reader.Line(line.data(), bpl, bpl);
			const int bit = hdr.numColorPlanes == 1 ? 1 : 1 << plane;
			for (int x = 0; x < width && x / 8 < bpl; x++)
				if (line[size_t(x / 8)] & (0x80 >> (x & 7)))
					row[x] |= uint8_t(bit);
		}
	}
	return indices;
}

// The colours of the picture's indices: the file's closing 256-colour
// palette for 8 bits (black when the file is too short to hold one), the
// header's sixteen colours otherwise.
void ReadPalette(const FLumpBytes &data, const PCXHeader &hdr, PalEntry palette[256])
{
	for (int i = 0; i < 256; i++)
		palette[i] = {0, 0, 0, 255};
	const uint8_t *colors = hdr.palette;
	int count = 16;
	if (hdr.BitCount() == 8)
	{
		if (data.Size() < PCX_HEADER_SIZE + PALETTE_SIZE)
			return;
		colors = data.Bytes() + data.Size() - PALETTE_SIZE;
		count = 256;
	}
	for (int i = 0; i < count; i++)
		palette[i] = {colors[i * 3 + 2], colors[i * 3 + 1], colors[i * 3], 255};
}

class FPCXTexture : public FImageTexture
{
public:
	FPCXTexture(int lumpnum, const PCXHeader &hdr) : FImageTexture(nullptr, lumpnum)
	{
		Width = uint16_t(hdr.Width());
		Height = uint16_t(hdr.Height());
		CalcBitSize();
		Masked = false;
	}

	FTextureFormat GetFormat() override { return TEXFMT_RGB; }
	bool UseBasePalette() override { return false; }
	int CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf) override;

protected:
	void MakeTexture() override;
};

void FPCXTexture::MakeTexture()
{
	FLumpBytes data(SourceLump);
	const PCXHeader hdr(data.Bytes());
	std::vector<uint8_t> rows = DecodeRows(data, hdr);
	const size_t area = size_t(Width) * Height;
	Pixels = std::make_unique<uint8_t[]>(area);

	if (hdr.BitCount() >= 24)
	{
		for (size_t i = 0; i < area; i++)
		{
			const uint8_t *p = rows.data() + i * 3;
			Pixels[(i % Width) * Height + i / Width] = RGB256k.RGB[p[0] >> 2][p[1] >> 2][p[2] >> 2];
		}
		return;
	}

	PalEntry palette[256];
	ReadPalette(data, hdr, palette);
	uint8_t map[256] = {};
	const int count = hdr.BitCount() == 8 ? 256 : 16;
	for (int i = 0; i < count; i++)
		map[i] = uint8_t(ColorMatcher.Pick(palette[i].r, palette[i].g, palette[i].b));
	if (Width == Height)
	{
		memcpy(Pixels.get(), rows.data(), area);
		FlipSquareBlockRemap(Pixels.get(), Width, Height, map);
	}
	else
		FlipNonSquareBlockRemap(Pixels.get(), rows.data(), Width, Height, Width, map);
}

int FPCXTexture::CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf)
{
	FLumpBytes data(SourceLump);
	const PCXHeader hdr(data.Bytes());
	std::vector<uint8_t> rows = DecodeRows(data, hdr);
	if (hdr.BitCount() >= 24)
	{
		bmp->CopyPixelDataRGB(x, y, rows.data(), Width, Height, 3, Width * 3, rotate, CF_RGB, inf);
		return 0;
	}
	PalEntry palette[256];
	ReadPalette(data, hdr, palette);
	bmp->CopyPixelData(x, y, rows.data(), Width, Height, 1, Width, rotate, palette, inf);
	return 0;
}

bool Acceptable(const PCXHeader &hdr, const uint8_t *filler, size_t size)
{
	if (hdr.manufacturer != 10 || hdr.encoding != 1)
		return false;
	if (hdr.version != 0 && hdr.version != 2 && hdr.version != 3 && hdr.version != 4 && hdr.version != 5)
		return false;
	if (hdr.bitsPerPixel == 1)
	{
		// Every pixel of a line must have its bit in the line's bytes.
		if ((hdr.numColorPlanes != 1 && hdr.numColorPlanes != 4) || hdr.bytesPerScanLine < (hdr.Width() + 7) / 8)
			return false;
	}
	else if (hdr.bitsPerPixel == 8)
	{
		// Two planes have no picture to make.
		if (hdr.bytesPerScanLine != ((hdr.xmax - hdr.xmin + 2) & ~1) || hdr.numColorPlanes == 0 ||
			hdr.numColorPlanes == 2)
			return false;
	}
	else
		return false;
	for (int i = 0; i < 54; i++)
		if (filler[i] != 0)
			return false;

	// Sizes a texture can hold, and no more lines or pixels than the data
	// can give.
	if (hdr.Width() < 1 || hdr.Width() > 65535 || hdr.Height() < 1 || hdr.Height() > 65535)
		return false;
	const uint64_t databytes = size - PCX_HEADER_SIZE;
	const uint64_t decoded = uint64_t(hdr.bytesPerScanLine) * hdr.numColorPlanes * uint64_t(hdr.Height());
	const uint64_t pixels = uint64_t(hdr.Width()) * uint64_t(hdr.Height());
	return decoded <= MAX_BYTES_PER_DATA_BYTE * databytes && pixels <= MAX_PIXELS_PER_DATA_BYTE * databytes;
}

} // namespace

FTexture *PCXTexture_TryCreate(FileReader &file, int lumpnum)
{
	uint8_t bytes[PCX_HEADER_SIZE];
	file.Seek(0, SEEK_SET);
	if (file.Read(bytes, PCX_HEADER_SIZE) != long(PCX_HEADER_SIZE))
		return nullptr;
	const PCXHeader hdr(bytes);
	if (!Acceptable(hdr, bytes + 74, size_t(file.GetWindowLength())))
		return nullptr;
	return new FPCXTexture(lumpnum, hdr);
}
