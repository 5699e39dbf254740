// The texture base: metadata, spans, block copies, the buffer fill, the
// true-colour copy through the screen palette and the format probes.

#include "textures/textures.h"

#include <algorithm>
#include <cstring>

#include "core/colormatcher.h"
#include "core/i_error.h"
#include "resourcefiles/w_wad.h"
#include "textures/bitmap.h"
#include "video/r_translate.h"
#include "video/v_native.h"
#include "video/v_palette.h"
#include "video/v_video.h"

uint8_t FTexture::GrayMap[256];

FTexture::FTexture(const char *name, int lumpnum)
	: SourceLump(lumpnum), NoDecals(0), KeepColorZero(0), WorldPanning(0), Masked(1), AlphaOnly(0), HasCanvas(0),
	  WarpKind(0), Complex(0), CompositeKind(0), KeepAround(0)
{
	if (name != nullptr)
	{
		Name = name;
		Name.ToUpper();
	}
	else if (lumpnum >= 0)
	{
		Wads.GetLumpName(Name, lumpnum);
	}
}

FTexture::~FTexture()
{
	if (SourceLump >= 0 && Wads.GetLinkedTexture(SourceLump) == this)
		Wads.SetLinkedTexture(SourceLump, nullptr);
	KillNative();
}

int FTexture::CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf)
{
	// A texture that has no pixels to give leaves the bitmap as it is.
	const uint8_t *pixels = GetPixels();
	if (pixels == nullptr)
		return 0;
	// A copy of the screen's palette, opaque but for the transparent index 0.
	PalEntry palette[256];
	const PalEntry *source = screen != nullptr ? screen->GetPalette() : GPalette.Colors;
	std::copy(source, source + 256, palette);
	for (int i = 1; i < 256; i++)
		palette[i].a = 255;
	bmp->CopyPixelData(x, y, pixels, Width, Height, Height, 1, rotate, palette, inf);
	return 0;
}

int FTexture::CopyTrueColorTranslated(FBitmap *bmp, int x, int y, int rotate, FRemapTable *remap, FCopyInfo *inf)
{
	bmp->CopyPixelData(x, y, GetPixels(), Width, Height, Height, 1, rotate, remap->Palette, inf);
	return 0;
}

void FTexture::CopySize(const FTexture *source)
{
	Width = source->Width;
	Height = source->Height;
	OffsetX = source->OffsetX;
	OffsetY = source->OffsetY;
	WidthBits = source->WidthBits;
	HeightBits = source->HeightBits;
	ScaleX = source->ScaleX;
	ScaleY = source->ScaleY;
	WidthMask = uint16_t((1 << WidthBits) - 1);
}

bool FTexture::UseBasePalette()
{
	return true;
}

int FTexture::GetSourceLump()
{
	return SourceLump;
}

FTexture *FTexture::GetRedirect(bool)
{
	return this;
}

FTexture *FTexture::GetRawTexture()
{
	return this;
}

FTextureFormat FTexture::GetFormat()
{
	return TEXFMT_Paletted;
}

void FTexture::FillBuffer(uint8_t *buffer, int pitch, int height, FTextureFormat fmt)
{
	switch (fmt)
	{
	case TEXFMT_Paletted:
	case TEXFMT_Gray:
	{
		const uint8_t *pix = GetPixels();
		if (pix == nullptr)
			return;
		for (int row = 0; row < Height; row++)
			for (int column = 0; column < Width; column++)
				buffer[row * pitch + column] = pix[column * Height + row];
		break;
	}
	case TEXFMT_RGB:
	{
		FCopyInfo inf = {BLEND_Overwrite, 0, {0, 0, 0, 0}, 0, 0};
		FBitmap bmp(buffer, pitch, pitch / 4, height);
		CopyTrueColorPixels(&bmp, 0, 0, 0, &inf);
		break;
	}
	default:
		I_Error("FTexture::FillBuffer: Unsupported format %d", int(fmt));
	}
}

void FTexture::ResolvePatches()
{
}

void FTexture::SetFrontSkyLayer()
{
	KeepColorZero = true;
}

bool FTexture::CheckModified()
{
	return false;
}

void FTexture::HackHack(int)
{
}

void FTexture::CalcBitSize()
{
	int i;
	for (i = 0; (1 << i) <= Width; i++)
	{
	}
	WidthBits = uint8_t(i > 0 ? i - 1 : 0);
	WidthMask = uint16_t((1 << WidthBits) - 1);
	for (i = 0; (1 << i) < Height; i++)
	{
	}
	HeightBits = uint8_t(i);
}

void FTexture::SetScaledSize(int w, int h)
{
	// A size from data that is not above 0 would give an infinite or
	// negative scale.
	if (w > 0)
		ScaleX = ScaleFor(Width, w);
	if (h > 0)
		ScaleY = ScaleFor(Height, h);
}

// The check takes the scale as single precision holds it, as drawing code
// that carries scales in floats sees it: where the scaled size times that
// falls short of the full size, the scale grows by one 16.16 step so that
// the last column or row is still drawn (10 at 3 gives 9 otherwise).
double FTexture::ScaleFor(int size, int scaled)
{
	double scale = double(size) / scaled;
	if (int(scaled * double(float(scale))) != size)
		scale += 1 / 65536.;
	return scale;
}

FTexture::Span **FTexture::CreateSpans(const uint8_t *pixels) const
{
	if (Width == 0)
		return static_cast<Span **>(::operator new(0));

	size_t spancount = 2;
	if (Masked)
	{
		spancount = Width;
		for (int x = 0; x < Width; x++)
		{
			const uint8_t *column = pixels + x * Height;
			for (int y = 0; y < Height; y++)
				if (column[y] != 0 && (y == 0 || column[y - 1] == 0))
					spancount++;
		}
	}
	// The pointers come first so that the block is aligned for them.
	void *block = ::operator new(Width * sizeof(Span *) + spancount * sizeof(Span));
	Span **spans = static_cast<Span **>(block);
	Span *span = reinterpret_cast<Span *>(spans + Width);

	if (!Masked)
	{
		span[0] = {0, Height};
		span[1] = {0, 0};
		for (int x = 0; x < Width; x++)
			spans[x] = span;
		return spans;
	}
	for (int x = 0; x < Width; x++)
	{
		spans[x] = span;
		const uint8_t *column = pixels + x * Height;
		for (int y = 0; y < Height;)
		{
			if (column[y] == 0)
			{
				y++;
				continue;
			}
			int top = y;
			while (y < Height && column[y] != 0)
				y++;
			*span++ = {uint16_t(top), uint16_t(y - top)};
		}
		*span++ = {0, 0};
	}
	return spans;
}

void FTexture::FreeSpans(Span **spans)
{
	::operator delete(spans);
}

void FTexture::CopyToBlock(uint8_t *dest, int dwidth, int dheight, int xpos, int ypos, int rotate,
	const uint8_t *translation)
{
	const uint8_t *pixels = GetPixels();
	int srcwidth = Width, srcheight = Height;
	int step_x = Height, step_y = 1;
	FClipRect cr = {0, 0, dwidth, dheight};
	if (pixels == nullptr ||
		!ClipCopyPixelRect(&cr, xpos, ypos, pixels, srcwidth, srcheight, step_x, step_y, rotate))
		return;

	for (int x = 0; x < srcwidth; x++, pixels += step_x)
	{
		const uint8_t *in = pixels;
		uint8_t *out = dest + (xpos + x) * dheight + ypos;
		for (int y = 0; y < srcheight; y++, in += step_y)
		{
			uint8_t v = *in;
			if (v != 0)
				out[y] = translation != nullptr ? translation[v] : v;
		}
	}
}

PalEntry FTexture::GetSkyCapColor(bool bottom)
{
	if (!SkyColorsDone)
	{
		SkyColorsDone = true;
		CeilingSkyColor = FloorSkyColor = {255, 255, 255, 0};
		FBitmap bitmap;
		if (Width > 0 && Height > 0 && bitmap.Allocate(Width, Height))
		{
			CopyTrueColorPixels(&bitmap, 0, 0);
			auto average = [&](int firstrow, int rows) {
				uint64_t r = 0, g = 0, b = 0;
				for (int y = firstrow; y < firstrow + rows; y++)
				{
					const uint8_t *p = bitmap.GetPixels() + y * bitmap.GetPitch();
					for (int x = 0; x < Width; x++, p += 4)
					{
						b += p[0];
						g += p[1];
						r += p[2];
					}
				}
				uint64_t count = uint64_t(rows) * Width;
				return PalEntry{uint8_t(b / count), uint8_t(g / count), uint8_t(r / count), 255};
			};
			CeilingSkyColor = average(0, std::min<int>(Height, 30));
			FloorSkyColor = Height <= 30 ? CeilingSkyColor : average(Height - 30, 30);
		}
	}
	return bottom ? FloorSkyColor : CeilingSkyColor;
}

FNativeTexture *FTexture::GetNative(bool wrapping)
{
	if (Native != nullptr)
	{
		if (Native->CheckWrapping(wrapping))
		{
			if (CheckModified())
				Native->Update();
			return Native;
		}
		KillNative();
	}
	if (screen != nullptr)
		Native = screen->CreateTexture(this, wrapping);
	return Native;
}

void FTexture::KillNative()
{
	delete Native;
	Native = nullptr;
}

void FTexture::FlipSquareBlock(uint8_t *block, int x, int y)
{
	if (x != y || x < 1)
		return;
	for (int i = 0; i < x; i++)
		for (int j = i + 1; j < x; j++)
			std::swap(block[i * x + j], block[j * x + i]);
}

void FTexture::FlipSquareBlockRemap(uint8_t *block, int x, int y, const uint8_t *remap)
{
	if (x != y || x < 1)
		return;
	for (int i = 0; i < x; i++)
	{
		block[i * x + i] = remap[block[i * x + i]];
		for (int j = i + 1; j < x; j++)
		{
			uint8_t t = remap[block[i * x + j]];
			block[i * x + j] = remap[block[j * x + i]];
			block[j * x + i] = t;
		}
	}
}

void FTexture::FlipNonSquareBlock(uint8_t *dst, const uint8_t *src, int x, int y, int srcpitch)
{
	for (int i = 0; i < x; i++)
		for (int j = 0; j < y; j++)
			dst[i * y + j] = src[i + j * srcpitch];
}

void FTexture::FlipNonSquareBlockRemap(uint8_t *dst, const uint8_t *src, int x, int y, int srcpitch,
	const uint8_t *remap)
{
	for (int i = 0; i < x; i++)
		for (int j = 0; j < y; j++)
			dst[i * y + j] = remap[src[i + j * srcpitch]];
}

void FTexture::InitGrayMap()
{
	for (int i = 0; i < 256; i++)
		GrayMap[i] = uint8_t(ColorMatcher.Pick(i, i, i));
}

namespace
{

// The lump as the probes see it. Each probe looks at the lump's first bytes,
// and moving the archive's stream back to them for every probe cost a system
// call each: they are read once and served from here. A probe reading past
// them goes on in the lump, where the stream already stands after them.
class FProbeReader : public FileReader
{
public:
	explicit FProbeReader(FileReader &lump) : Lump(lump)
	{
		WindowLength = lump.GetWindowLength();
		lump.Seek(0, SEEK_SET);
		HeadLength = lump.Read(Head, std::clamp(WindowLength, 0L, long(sizeof(Head))));
	}

	long Read(void *buffer, long len) override
	{
		if (len <= 0 || Position < 0)
			return 0;
		long count = 0;
		if (Position < HeadLength)
		{
			count = std::min(len, HeadLength - Position);
			memcpy(buffer, Head + Position, size_t(count));
			Position += count;
		}
		if (count < len && Position >= HeadLength && Position < WindowLength && Lump.Seek(Position, SEEK_SET) == 0)
		{
			const long more = Lump.Read(static_cast<uint8_t *>(buffer) + count, len - count);
			Position += more;
			count += more;
		}
		return count;
	}

	long Tell() const override { return Position; }

	int Seek(long offset, int origin) override
	{
		if (origin == SEEK_CUR)
			offset += Position;
		else if (origin == SEEK_END)
			offset += WindowLength;
		if (offset < 0)
			return -1;
		// Read refuses to go on past the lump's end.
		Position = offset;
		return 0;
	}

	char *Gets(char *strbuf, int len) override
	{
		if (Lump.Seek(Position, SEEK_SET) != 0)
			return nullptr;
		char *line = Lump.Gets(strbuf, len);
		Position = Lump.Tell();
		return line;
	}

private:
	// The largest fixed header of the formats probed.
	static constexpr long HeadSize = 128;

	FileReader &Lump;
	uint8_t Head[HeadSize];
	long HeadLength;
};

struct TexCreateInfo
{
	FTexture *(*TryCreate)(FileReader &, int);
	int usetype;
};

// Formats with a header first; the headerless ones only for the use types
// whose lumps they can be.
const TexCreateInfo CreateInfo[] = {
	{IMGYTexture_TryCreate, TEXUSE_Any},
	{PNGTexture_TryCreate, TEXUSE_Any},
	{JPEGTexture_TryCreate, TEXUSE_Any},
	{DDSTexture_TryCreate, TEXUSE_Any},
	{PCXTexture_TryCreate, TEXUSE_Any},
	{TGATexture_TryCreate, TEXUSE_Any},
	{RawPageTexture_TryCreate, TEXUSE_MiscPatch},
	{FlatTexture_TryCreate, TEXUSE_Flat},
	{PatchTexture_TryCreate, TEXUSE_Any},
	{EmptyTexture_TryCreate, TEXUSE_Any},
	{AutomapTexture_TryCreate, TEXUSE_MiscPatch},
};

} // namespace

FTexture *FTexture::CreateTexture(int lumpnum, int usetype)
{
	if (lumpnum == -1)
		return nullptr;

	FWadLump lump = Wads.OpenLumpNum(lumpnum);
	FProbeReader data(lump);
	for (const TexCreateInfo &info : CreateInfo)
	{
		if (info.usetype != usetype && info.usetype != TEXUSE_Any)
			continue;
		FTexture *tex = info.TryCreate(data, lumpnum);
		if (tex == nullptr)
			continue;
		tex->UseType = uint8_t(usetype);
		if (usetype == TEXUSE_Flat)
		{
			// Large flats cover the same floor area as the 64 x 64 ones.
			double scale = tex->Width == 128 && tex->Height == 128 ? 2.0
				: tex->Width == 256 && tex->Height == 256         ? 4.0
																	: 0.0;
			if (scale != 0)
			{
				tex->ScaleX = tex->ScaleY = scale;
				tex->WorldPanning = true;
			}
		}
		return tex;
	}
	return nullptr;
}

FTexture *FTexture::CreateTexture(const char *name, int lumpnum, int usetype)
{
	FTexture *tex = CreateTexture(lumpnum, usetype);
	if (tex != nullptr && name != nullptr)
	{
		tex->Name = name;
		tex->Name.ToUpper();
	}
	return tex;
}

FDummyTexture::FDummyTexture()
{
	UseType = TEXUSE_Null;
	SetSize(64, 64);
}

const uint8_t *FDummyTexture::GetColumn(unsigned int, const Span **spans_out)
{
	if (spans_out != nullptr)
		*spans_out = nullptr;
	return nullptr;
}

void FDummyTexture::SetSize(int width, int height)
{
	Width = uint16_t(width);
	Height = uint16_t(height);
	CalcBitSize();
}
