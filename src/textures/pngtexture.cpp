// PNG textures: the header and the chunks before the image data are read
// when the texture is made; the image is inflated by the PNG file layer on
// first use, and again for every true-colour copy.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "console/c_console.h"
#include "core/files.h"
#include "platform/m_png.h"
#include "resourcefiles/w_wad.h"
#include "textures/bitmap.h"
#include "textures/imagetexture.h"
#include "video/v_palette.h"
#include "video/v_video.h"

namespace
{

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t ID_IHDR = PNGChunkId('I', 'H', 'D', 'R');
constexpr uint32_t ID_IDAT = PNGChunkId('I', 'D', 'A', 'T');
constexpr uint32_t ID_IEND = PNGChunkId('I', 'E', 'N', 'D');
constexpr uint32_t ID_PLTE = PNGChunkId('P', 'L', 'T', 'E');
constexpr uint32_t ID_tRNS = PNGChunkId('t', 'R', 'N', 'S');
constexpr uint32_t ID_grAb = PNGChunkId('g', 'r', 'A', 'b');
constexpr uint32_t ID_alPh = PNGChunkId('a', 'l', 'P', 'h');

// The first chunk after the signature and IHDR.
constexpr long FIRST_CHUNK = 33;

// Deflate cannot pack more than 1,032 bytes into one.
constexpr uint64_t MAX_INFLATE_RATIO = 1032;

uint32_t BigLong(const uint8_t *p)
{
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A big-endian number from the reader; 0 when the reader runs out.
uint32_t ReadBig32(FileReader &file)
{
	uint8_t bytes[4] = {};
	file.Read(bytes, 4);
	return BigLong(bytes);
}

// A chunk id as stored; the preset value stays when the reader runs out.
uint32_t ReadId(FileReader &file, uint32_t preset)
{
	uint8_t bytes[4];
	if (file.Read(bytes, 4) != 4)
		return preset;
	return PNGChunkId(char(bytes[0]), char(bytes[1]), char(bytes[2]), char(bytes[3]));
}

int BytesPerPixel(int colortype)
{
	static const int bytes[7] = {1, 0, 3, 1, 2, 0, 4};
	return bytes[colortype];
}

struct IHDR
{
	uint32_t Width, Height;
	uint8_t BitDepth, ColorType, Compression, Filter, Interlace;

	explicit IHDR(const uint8_t *b)
		: Width(BigLong(b)), Height(BigLong(b + 4)), BitDepth(b[8]), ColorType(b[9]), Compression(b[10]),
		  Filter(b[11]), Interlace(b[12])
	{
	}

	bool Acceptable(uint64_t filesize) const
	{
		if (Compression != 0 || Filter != 0 || Interlace > 1)
			return false;
		if (ColorType != 0 && ColorType != 2 && ColorType != 3 && ColorType != 4 && ColorType != 6)
			return false;
		if (BitDepth != 1 && BitDepth != 2 && BitDepth != 4 && BitDepth != 8)
			return false;
		// Sizes a texture can hold, and no more rows than the file can inflate to.
		if (Width < 1 || Width > 65535 || Height < 1 || Height > 65535)
			return false;
		const int channels = ColorType == 2 ? 3 : ColorType == 4 ? 2 : ColorType == 6 ? 4 : 1;
		const uint64_t rowbytes = (uint64_t(Width) * channels * BitDepth + 7) / 8;
		return uint64_t(Height) * (1 + rowbytes) <= MAX_INFLATE_RATIO * filesize;
	}
};

// What the chunks in front of the image data say, as stored.
struct FPNGChunks
{
	int PaletteCount = 0;
	PalEntry Palette[256];	// the PLTE colours, opaque; a grey ramp beyond them
	bool HasTransparency = false;
	int TransCount = 0;		// tRNS bytes read
	uint8_t Trans[256];		// 255 beyond them
	bool HasGrab = false;
	int32_t GrabX = 0, GrabY = 0;
	bool AlphaOnly = false;
	long DataOffset = 0; // of the first IDAT; 0 when there is none
};

// Walks the chunks from the first after IHDR to IDAT or IEND. A length past
// the end of the file ends the walk.
FPNGChunks ReadChunks(FileReader &file)
{
	FPNGChunks chunks;
	for (int i = 0; i < 256; i++)
		chunks.Palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 255};
	memset(chunks.Trans, 255, sizeof(chunks.Trans));

	file.Seek(FIRST_CHUNK, SEEK_SET);
	uint32_t len = ReadBig32(file);
	uint32_t id = ReadId(file, ID_IEND);
	while (id != ID_IDAT && id != ID_IEND)
	{
		long skip = long(len);
		if (id == ID_PLTE)
		{
			chunks.PaletteCount = int(std::min<uint32_t>(len / 3, 256));
			uint8_t rgb[768] = {};
			file.Read(rgb, chunks.PaletteCount * 3);
			for (int i = 0; i < chunks.PaletteCount; i++)
				chunks.Palette[i] = {rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3], 255};
			skip = long(len) - chunks.PaletteCount * 3;
		}
		else if (id == ID_tRNS)
		{
			const long count = long(std::min<uint32_t>(len, 256));
			chunks.TransCount = int(std::max(file.Read(chunks.Trans, count), 0L));
			chunks.HasTransparency = true;
			skip = long(len) - count;
		}
		else if (id == ID_grAb)
		{
			chunks.GrabX = int32_t(ReadBig32(file));
			chunks.GrabY = int32_t(ReadBig32(file));
			chunks.HasGrab = true;
			skip = long(len) - 8;
		}
		else if (id == ID_alPh)
		{
			// The chunk carries no data.
			chunks.AlphaOnly = true;
			skip = 0;
		}
		if (file.Seek(skip + 4, SEEK_CUR) != 0)
			break;
		len = ReadBig32(file);
		id = ReadId(file, ID_IEND);
	}
	chunks.DataOffset = id == ID_IDAT ? file.Tell() - 8 : 0;
	return chunks;
}

class FPNGTexture : public FImageTexture
{
public:
	FPNGTexture(FileReader &lump, int lumpnum, const FString &filename, int width, int height, uint8_t bitdepth,
		uint8_t colortype, uint8_t interlace);

	FTextureFormat GetFormat() override { return TEXFMT_RGB; }
	bool UseBasePalette() override { return false; }
	int CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf) override;

protected:
	void MakeTexture() override;

private:
	// The reader of the picture: the texture's own for a file, else the lump
	// opened into the holder.
	FileReader *Open(FWadLump &holder) const;
	// The rows of the image data, one byte per sample; zeros where it cannot
	// be decoded.
	std::vector<uint8_t> ReadRows(FileReader &file) const;
	const char *DisplayName() const;

	FString FileName;
	FileReader *Reader = nullptr; // not owned
	uint8_t SampleDepth;
	uint8_t PixelType;
	uint8_t InterlaceMethod;
	bool HasTransparency = false;
	uint16_t KeyColor[3] = {};
	const uint8_t *SampleRemap = nullptr; // GrayMap or OwnedRemap
	std::unique_ptr<uint8_t[]> OwnedRemap;
	int PaletteCount = 0;
	long DataOffset = 0;
};

FPNGTexture::FPNGTexture(FileReader &lump, int lumpnum, const FString &filename, int width, int height,
	uint8_t bitdepth, uint8_t colortype, uint8_t interlace)
	: FImageTexture(nullptr, lumpnum), FileName(filename), SampleDepth(bitdepth), PixelType(colortype),
	  InterlaceMethod(interlace)
{
	UseType = TEXUSE_MiscPatch;
	Masked = false;
	if (lumpnum == -1)
		Reader = &lump;
	Width = uint16_t(width);
	Height = uint16_t(height);
	CalcBitSize();

	FPNGChunks chunks = ReadChunks(lump);
	PaletteCount = chunks.PaletteCount;
	HasTransparency = chunks.HasTransparency;
	for (int i = 0; i < 3; i++)
		KeyColor[i] = uint16_t(chunks.Trans[i * 2] << 8 | chunks.Trans[i * 2 + 1]);
	uint8_t *trans = chunks.Trans;
	if (chunks.HasGrab)
	{
		const int32_t x = chunks.GrabX, y = chunks.GrabY;
		OffsetX = int16_t(x);
		OffsetY = int16_t(y);
		if (x < -32768 || x > 32767)
		{
			Printf("X-Offset for PNG texture %s is bad: %d (0x%08x)\n", DisplayName(), x, unsigned(x));
			OffsetX = 0;
		}
		if (y < -32768 || y > 32767)
		{
			Printf("Y-Offset for PNG texture %s is bad: %d (0x%08x)\n", DisplayName(), y, unsigned(y));
			OffsetY = 0;
		}
	}
	if (chunks.AlphaOnly)
	{
		Masked = true;
		AlphaOnly = true;
	}
	DataOffset = chunks.DataOffset;
	// The remap matches colours alone.
	PalEntry palette[256] = {};
	for (int i = 0; i < PaletteCount; i++)
		palette[i] = {chunks.Palette[i].b, chunks.Palette[i].g, chunks.Palette[i].r, 0};

	// Grey samples of fewer than 8 bits come stretched to 0-255: the key is
	// stretched the same way, and one the depth cannot hold matches nothing.
	if (PixelType == 0 && SampleDepth < 8)
	{
		const uint32_t top = (1u << SampleDepth) - 1;
		KeyColor[0] = KeyColor[0] <= top ? uint16_t(KeyColor[0] * 255 / top) : 0xFFFF;
	}

	switch (PixelType)
	{
	case 0:
		if (AlphaOnly)
			break;
		if (HasTransparency && KeyColor[0] <= 255)
		{
			Masked = true;
			PaletteCount = 256;
			OwnedRemap = std::make_unique<uint8_t[]>(256);
			memcpy(OwnedRemap.get(), FTexture::GrayMap, 256);
			OwnedRemap[KeyColor[0]] = 0;
			SampleRemap = OwnedRemap.get();
		}
		else
			SampleRemap = FTexture::GrayMap;
		break;
	case 2:
		Masked = HasTransparency;
		break;
	case 3:
		// Pixels beyond the palette show the grey ramp the true-colour copy
		// gives them.
		OwnedRemap = std::make_unique<uint8_t[]>(256);
		memcpy(OwnedRemap.get(), FTexture::GrayMap, 256);
		GPalette.MakeRemap(reinterpret_cast<const uint32_t *>(palette), OwnedRemap.get(), trans, PaletteCount);
		for (int i = 0; i < PaletteCount; i++)
			if (trans[i] == 0)
			{
				OwnedRemap[i] = 0;
				Masked = true;
			}
		SampleRemap = OwnedRemap.get();
		break;
	case 4:
		Masked = true;
		if (!AlphaOnly)
			SampleRemap = FTexture::GrayMap;
		break;
	default:
		Masked = true;
		break;
	}
}

const char *FPNGTexture::DisplayName() const
{
	return SourceLump >= 0 ? Wads.GetLumpFullName(SourceLump) : FileName.GetChars();
}

FileReader *FPNGTexture::Open(FWadLump &holder) const
{
	if (SourceLump < 0)
		return Reader;
	holder = Wads.OpenLumpNum(SourceLump);
	return &holder;
}

std::vector<uint8_t> FPNGTexture::ReadRows(FileReader &file) const
{
	const int pitch = Width * BytesPerPixel(PixelType);
	std::vector<uint8_t> rows(size_t(pitch) * Height, 0);
	file.Seek(DataOffset, SEEK_SET);
	const uint32_t len = ReadBig32(file);
	file.Seek(4, SEEK_CUR);
	M_ReadIDAT(&file, rows.data(), Width, Height, pitch, SampleDepth, PixelType, InterlaceMethod, len);
	return rows;
}

void FPNGTexture::MakeTexture()
{
	const size_t area = size_t(Width) * Height;
	Pixels = std::make_unique<uint8_t[]>(area);
	if (DataOffset == 0)
	{
		memset(Pixels.get(), 0x99, area);
		return;
	}
	FWadLump holder;
	FileReader *file = Open(holder);
	std::vector<uint8_t> rows = ReadRows(*file);

	if (PixelType == 0 || PixelType == 3)
	{
		if (SampleRemap == nullptr)
			FlipNonSquareBlock(Pixels.get(), rows.data(), Width, Height, Width);
		else
			FlipNonSquareBlockRemap(Pixels.get(), rows.data(), Width, Height, Width, SampleRemap);
		return;
	}

	const int bpp = BytesPerPixel(PixelType);
	for (int x = 0; x < Width; x++)
		for (int y = 0; y < Height; y++)
		{
			const uint8_t *p = rows.data() + (size_t(y) * Width + x) * bpp;
			uint8_t index;
			switch (PixelType)
			{
			case 2:
				if (HasTransparency && p[0] == KeyColor[0] && p[1] == KeyColor[1] && p[2] == KeyColor[2])
					index = 0;
				else
					index = RGB256k.RGB[p[0] >> 2][p[1] >> 2][p[2] >> 2];
				break;
			case 4:
				index = p[1] < 128 ? 0 : SampleRemap != nullptr ? SampleRemap[p[0]] : p[0];
				break;
			default:
				index = p[3] < 128 ? 0 : RGB256k.RGB[p[0] >> 2][p[1] >> 2][p[2] >> 2];
				break;
			}
			Pixels[size_t(x) * Height + y] = index;
		}
}

int FPNGTexture::CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf)
{
	FWadLump holder;
	FileReader *file = Open(holder);

	FPNGChunks chunks = ReadChunks(*file);
	PalEntry *palette = chunks.Palette;
	bool partialalpha = false;
	if (PixelType == 3)
		for (int i = 0; i < chunks.TransCount; i++)
		{
			palette[i].a = chunks.Trans[i];
			partialalpha |= chunks.Trans[i] > 0 && chunks.Trans[i] < 255;
		}
	const bool greykey = PixelType == 0 && HasTransparency && KeyColor[0] <= 255;
	if (greykey)
		palette[KeyColor[0]].a = 0;

	std::vector<uint8_t> rows(size_t(Width) * Height * BytesPerPixel(PixelType), 0);
	if (DataOffset != 0)
		rows = ReadRows(*file);
	const int pitch = Width * BytesPerPixel(PixelType);
	switch (PixelType)
	{
	case 0:
	case 3:
		bmp->CopyPixelData(x, y, rows.data(), Width, Height, 1, Width, rotate, palette, inf);
		return greykey || partialalpha ? 1 : 0;
	case 2:
		if (HasTransparency)
			bmp->CopyPixelDataRGB(x, y, rows.data(), Width, Height, 3, pitch, rotate, CF_RGBT, inf,
				KeyColor[0] & 255, KeyColor[1] & 255, KeyColor[2] & 255);
		else
			bmp->CopyPixelDataRGB(x, y, rows.data(), Width, Height, 3, pitch, rotate, CF_RGB, inf);
		return HasTransparency ? 1 : 0;
	case 4:
		bmp->CopyPixelDataRGB(x, y, rows.data(), Width, Height, 2, pitch, rotate, CF_IA, inf);
		return -1;
	default:
		bmp->CopyPixelDataRGB(x, y, rows.data(), Width, Height, 4, pitch, rotate, CF_RGBA, inf);
		return -1;
	}
}

} // namespace

FTexture *PNGTexture_TryCreate(FileReader &file, int lumpnum)
{
	uint8_t head[16];
	file.Seek(0, SEEK_SET);
	if (file.Read(head, 16) != 16 || memcmp(head, Signature, 8) != 0 || BigLong(head + 8) != 13 ||
		memcmp(head + 12, "IHDR", 4) != 0)
		return nullptr;
	uint8_t bytes[13];
	if (file.Read(bytes, 13) != 13)
		return nullptr;
	const IHDR ihdr(bytes);
	if (!ihdr.Acceptable(uint64_t(file.GetWindowLength())))
		return nullptr;

	// A file whose first chunk after the header is an empty IEND has no image.
	file.Seek(4, SEEK_CUR);
	if (ReadBig32(file) == 0 && ReadId(file, 0) == ID_IEND)
		return nullptr;
	return new FPNGTexture(file, lumpnum, FString(), int(ihdr.Width), int(ihdr.Height), ihdr.BitDepth,
		ihdr.ColorType, ihdr.Interlace);
}

FTexture *PNGTexture_CreateFromFile(PNGHandle *png, const FString &filename)
{
	if (M_FindPNGChunk(png, ID_IHDR) == 0)
		return nullptr;
	uint8_t bytes[13] = {};
	if (png->Reader->Read(bytes, 13) != 13)
		return nullptr;
	const IHDR ihdr(bytes);
	png->Reader->Seek(0, SEEK_END);
	const long size = png->Reader->Tell();
	if (!ihdr.Acceptable(uint64_t(std::max(size, 0L))))
		return nullptr;
	return new FPNGTexture(*png->Reader, -1, filename, int(ihdr.Width), int(ihdr.Height), ihdr.BitDepth,
		ihdr.ColorType, ihdr.Interlace);
}
