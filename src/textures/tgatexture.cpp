// TGA images: colour-mapped, true-colour and grey, plain or run-length
// encoded, matched to the game palette or copied in true colour.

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

// The 18-byte file header, little-endian.
struct TGAHeader
{
	uint8_t id_len;
	uint8_t has_cm;
	uint8_t img_type;
	uint16_t cm_first;
	uint16_t cm_length;
	uint8_t cm_size;
	uint16_t width;
	uint16_t height;
	uint8_t bpp;
	uint8_t img_desc;

	explicit TGAHeader(const uint8_t *b)
		: id_len(b[0]), has_cm(b[1]), img_type(b[2]), cm_first(uint16_t(b[3] | b[4] << 8)),
		  cm_length(uint16_t(b[5] | b[6] << 8)), cm_size(b[7]), width(uint16_t(b[12] | b[13] << 8)),
		  height(uint16_t(b[14] | b[15] << 8)), bpp(b[16]), img_desc(b[17])
	{
	}

	int BaseType() const { return img_type & 7; }
	bool EightAlphaBits() const { return (img_desc & 15) == 8; }
	bool TopFirst() const { return (img_desc & 32) != 0; }
	int BytesPerPixel() const { return (bpp + 1) / 8; }
	int MapEntryBytes() const { return (cm_size + 7) / 8; }
};

constexpr size_t TGA_HEADER_SIZE = 18;

bool KnownMapEntrySize(int size)
{
	return size == 15 || size == 16 || size == 24 || size == 32;
}

// Red, green and blue of a 15- or 16-bit value: red in bits 10-14, blue in 0-4.
void Split555(uint16_t v, int &r, int &g, int &b)
{
	r = (v >> 10) & 31;
	g = (v >> 5) & 31;
	b = v & 31;
}

// The colour map and the pixels of a file, the pixels in file row order.
struct FTGAData
{
	const uint8_t *Map = nullptr; // cm_length entries; null without a map
	size_t MapEntries = 0;        // how many lie inside the lump
	std::vector<uint8_t> Pixels;  // width * height * bytes per pixel, zeroed
};

FTGAData ReadTGA(const FLumpBytes &data, const TGAHeader &hdr)
{
	FTGAData image;
	const uint8_t *in = data.Bytes() + std::min(data.Size(), TGA_HEADER_SIZE + hdr.id_len);
	const uint8_t *end = data.Bytes() + data.Size();
	if (hdr.has_cm)
	{
		// Every entry's bytes are passed, also those the 8-bit indices cannot
		// reach, so that the pixels are read from where they start.
		const size_t mapbytes = size_t(hdr.cm_length) * hdr.MapEntryBytes();
		image.Map = in;
		const size_t available = std::min<size_t>(mapbytes, size_t(end - in));
		image.MapEntries = hdr.MapEntryBytes() > 0 ? available / hdr.MapEntryBytes() : 0;
		in += available;
	}

	const size_t bpp = size_t(hdr.BytesPerPixel());
	const size_t count = size_t(hdr.width) * hdr.height;
	image.Pixels.assign(count * bpp, 0);
	uint8_t *out = image.Pixels.data();
	if (hdr.img_type < 9)
	{
		memcpy(out, in, std::min(count * bpp, size_t(end - in)));
		return image;
	}
	size_t done = 0;
	while (done < count && in < end)
	{
		const uint8_t packet = *in++;
		const size_t n = std::min<size_t>((packet & 127) + 1, count - done);
		if (packet & 128)
		{
			if (size_t(end - in) < bpp)
				break;
			for (size_t i = 0; i < n; i++)
				memcpy(out + (done + i) * bpp, in, bpp);
			in += bpp;
		}
		else
		{
			const size_t bytes = std::min(n * bpp, size_t(end - in));
			memcpy(out + done * bpp, in, bytes);
			in += bytes;
		}
		done += n;
	}
	return image;
}

// The colour map in true colour at the indices it covers, every other entry
// transparent black; returns the index past the last entry set (cm_first
// when the map's entry size has no conversion). Alpha is kept only where
// the header says the pixels have eight alpha bits.
int ReadColorMap(const TGAHeader &hdr, const FTGAData &image, PalEntry palette[256])
{
	for (int i = 0; i < 256; i++)
		palette[i] = {0, 0, 0, 0};
	if (hdr.cm_size != 15 && hdr.cm_size != 16 && hdr.cm_size != 24 && hdr.cm_size != 32)
		return hdr.cm_first;
	const int entrybytes = hdr.MapEntryBytes();
	const int end = int(std::min<size_t>(size_t(hdr.cm_first) + image.MapEntries, 256));
	for (int i = hdr.cm_first; i < end; i++)
	{
		const uint8_t *e = image.Map + size_t(i - hdr.cm_first) * entrybytes;
		if (hdr.cm_size == 15 || hdr.cm_size == 16)
		{
			int r, g, b;
			Split555(uint16_t(e[0] | e[1] << 8), r, g, b);
			palette[i] = {uint8_t(b << 3 | b >> 2), uint8_t(g << 3 | g >> 2), uint8_t(r << 3 | r >> 2), 255};
		}
		else
			palette[i] = {e[0], e[1], e[2], uint8_t(hdr.cm_size == 32 && hdr.EightAlphaBits() ? e[3] : 255)};
	}
	return std::max<int>(end, hdr.cm_first);
}

class FTGATexture : public FImageTexture
{
public:
	FTGATexture(int lumpnum, const TGAHeader &hdr) : FImageTexture(nullptr, lumpnum)
	{
		Width = hdr.width;
		Height = hdr.height;
		CalcBitSize();
		Masked = hdr.EightAlphaBits() && (hdr.bpp == 32 || (hdr.img_type == 1 && hdr.cm_size == 32));
	}

	FTextureFormat GetFormat() override { return TEXFMT_RGB; }
	bool UseBasePalette() override { return false; }
	int CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf) override;

protected:
	void MakeTexture() override;
};

void FTGATexture::MakeTexture()
{
	FLumpBytes data(SourceLump);
	const TGAHeader hdr(data.Bytes());
	FTGAData image = ReadTGA(data, hdr);

	// Entries of 32 bits with alpha below half are holes.
	PalEntry palette[256];
	const int mapend = ReadColorMap(hdr, image, palette);
	const bool holes = hdr.cm_size == 32 && hdr.EightAlphaBits();
	uint8_t map[256] = {};
	for (int i = hdr.cm_first; i < mapend; i++)
		map[i] = holes && palette[i].a < 128 ? 0 : uint8_t(ColorMatcher.Pick(palette[i].r, palette[i].g, palette[i].b));

	Pixels = std::make_unique<uint8_t[]>(size_t(Width) * Height);
	const int bpp = hdr.BytesPerPixel();
	for (int row = 0; row < Height; row++)
	{
		const int y = hdr.TopFirst() ? row : Height - 1 - row;
		const uint8_t *p = image.Pixels.data() + size_t(row) * Width * bpp;
		for (int x = 0; x < Width; x++, p += bpp)
		{
			uint8_t index = 0;
			switch (hdr.BaseType())
			{
			case 2:
				if (hdr.bpp == 15 || hdr.bpp == 16)
				{
					int r, g, b;
					Split555(uint16_t(p[0] | p[1] << 8), r, g, b);
					index = RGB256k.RGB[r << 1][g << 1][b << 1];
				}
				else if (hdr.bpp == 32 && hdr.EightAlphaBits() && p[3] < 128)
					index = 0;
				else
					index = RGB256k.RGB[p[2] >> 2][p[1] >> 2][p[0] >> 2];
				break;
			case 3:
				index = FTexture::GrayMap[hdr.bpp == 16 ? p[1] : p[0]];
				break;
			default:
				index = map[p[0]];
				break;
			}
			Pixels[size_t(x) * Height + y] = index;
		}
	}
}

int FTGATexture::CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf)
{
	FLumpBytes data(SourceLump);
	const TGAHeader hdr(data.Bytes());
	FTGAData image = ReadTGA(data, hdr);

	PalEntry palette[256];
	const int mapend = ReadColorMap(hdr, image, palette);
	bool partialalpha = false;
	for (int i = hdr.cm_first; i < mapend; i++)
		partialalpha |= palette[i].a > 0 && palette[i].a < 255;

	const int bpp = hdr.BytesPerPixel();
	const int pitch = Width * bpp;
	const uint8_t *start = image.Pixels.data();
	int step_y = pitch;
	if (!hdr.TopFirst())
	{
		start += size_t(Height - 1) * pitch;
		step_y = -pitch;
	}

	switch (hdr.BaseType())
	{
	case 2:
		switch (hdr.bpp)
		{
		case 15:
		case 16:
			// The copier reads red from bits 0-4; the file keeps it in 10-14.
			for (size_t i = 0; i + 1 < image.Pixels.size(); i += 2)
			{
				uint16_t v = uint16_t(image.Pixels[i] | image.Pixels[i + 1] << 8);
				v = uint16_t((v & 0x83E0) | (v >> 10 & 31) | (v & 31) << 10);
				image.Pixels[i] = uint8_t(v);
				image.Pixels[i + 1] = uint8_t(v >> 8);
			}
			bmp->CopyPixelDataRGB(x, y, start, Width, Height, bpp, step_y, rotate, CF_RGB555, inf);
			break;
		case 32:
			if (hdr.EightAlphaBits())
			{
				bmp->CopyPixelDataRGB(x, y, start, Width, Height, bpp, step_y, rotate, CF_BGRA, inf);
				return -1;
			}
			bmp->CopyPixelDataRGB(x, y, start, Width, Height, bpp, step_y, rotate, CF_BGR, inf);
			break;
		default:
			bmp->CopyPixelDataRGB(x, y, start, Width, Height, bpp, step_y, rotate, CF_BGR, inf);
			break;
		}
		return 0;
	case 3:
		if (hdr.bpp == 16)
		{
			bmp->CopyPixelDataRGB(x, y, start, Width, Height, bpp, step_y, rotate, CF_I16, inf);
			return 0;
		}
		for (int i = 0; i < 256; i++)
			palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 255};
		bmp->CopyPixelData(x, y, start, Width, Height, bpp, step_y, rotate, palette, inf);
		return 0;
	default:
		bmp->CopyPixelData(x, y, start, Width, Height, bpp, step_y, rotate, palette, inf);
		return partialalpha ? 1 : 0;
	}
}

// Combinations the conversions have a path for.
bool Convertible(const TGAHeader &hdr)
{
	switch (hdr.BaseType())
	{
	case 1:
		return KnownMapEntrySize(hdr.cm_size);
	case 2:
		return hdr.bpp != 8;
	case 3:
		return hdr.bpp == 8 || hdr.bpp == 16;
	default:
		return false;
	}
}

} // namespace

FTexture *TGATexture_TryCreate(FileReader &file, int lumpnum)
{
	if (file.GetWindowLength() < long(TGA_HEADER_SIZE))
		return nullptr;
	uint8_t bytes[TGA_HEADER_SIZE];
	file.Seek(0, SEEK_SET);
	if (file.Read(bytes, TGA_HEADER_SIZE) != long(TGA_HEADER_SIZE))
		return nullptr;
	const TGAHeader hdr(bytes);
	if (hdr.width < 1 || hdr.width > 2048 || hdr.height < 1 || hdr.height > 2048 || hdr.has_cm > 1)
		return nullptr;
	if (hdr.bpp != 8 && hdr.bpp != 15 && hdr.bpp != 16 && hdr.bpp != 24 && hdr.bpp != 32)
		return nullptr;
	const int type = hdr.img_type;
	if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
		return nullptr;
	if ((hdr.img_desc & 16) != 0 || !Convertible(hdr))
		return nullptr;
	return new FTGATexture(lumpnum, hdr);
}
