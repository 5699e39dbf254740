// Images without a header: flats, 320 x 200 raw pages, the automap page and
// the empty eight-byte image.

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/files.h"
#include "resourcefiles/w_wad.h"
#include "textures/lumpbytes.h"
#include "textures/textures.h"
#include "video/v_palette.h"

namespace
{

// Opaque kinds: one span list serves every column.
class FOpaqueTexture : public FTexture
{
public:
	explicit FOpaqueTexture(int lumpnum) : FTexture(nullptr, lumpnum) {}

	// Builds the pixels on first use; they are stored column by column, so a column starts at its
	// index times Height, and Wrap maps an out-of-range column back into the texture.
	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override
	{
		if (Pixels == nullptr)
			MakeTexture();
		if (spans_out != nullptr)
			*spans_out = ColumnSpans();
		return Pixels.get() + Wrap(column) * Height;
	}

	const uint8_t *GetPixels() override
	{
		if (Pixels == nullptr)
			MakeTexture();
		return Pixels.get();
	}

	// Dropping the pixels is enough: the next GetColumn or GetPixels rebuilds them through
	// MakeTexture.
	void Unload() override { Pixels.reset(); }

protected:
	virtual void MakeTexture() = 0;
	virtual const Span *ColumnSpans() const = 0;
	virtual unsigned int Wrap(unsigned int column) const = 0;

	std::unique_ptr<uint8_t[]> Pixels;
};

// Maps a lump length to a square side; any length not listed, such as 4096 or 5000, gives 64.
int FlatSide(long length)
{
	switch (length)
	{
	case 64:
		return 8;
	case 256:
		return 16;
	case 1024:
		return 32;
	case 16384:
		return 128;
	case 65536:
		return 256;
	default:
		return 64;
	}
}

class FFlatTexture : public FOpaqueTexture
{
public:
	FFlatTexture(int lumpnum, long length) : FOpaqueTexture(lumpnum)
	{
		const int side = FlatSide(length);
		Width = Height = uint16_t(side);
		// The side is always a power of two here, so the count of trailing zeros is its log2: 64
		// gives 6.
		WidthBits = HeightBits = uint8_t(__builtin_ctz(unsigned(side)));
		WidthMask = uint16_t(side - 1);
		Masked = false;
		// One span covering the whole column, then the zero-length span that ends the list.
		DummySpans[0] = {0, uint16_t(side)};
		DummySpans[1] = {0, 0};
	}

protected:
	void MakeTexture() override
	{
		const size_t area = size_t(Width) * Height;
		Pixels = std::make_unique<uint8_t[]>(area);
		FWadLump lump = Wads.OpenLumpNum(SourceLump);
		// The read can come back short or negative, so only what was read is kept.
		long got = lump.Read(Pixels.get(), long(area));
		// Short flats show the colour that marks missing data.
		memset(Pixels.get() + std::max(got, 0L), 187, area - size_t(std::max(got, 0L)));
		// The lump is stored row by row; this transposes it in place to columns and passes every
		// byte through DrawRemap.
		FlipSquareBlockRemap(Pixels.get(), Width, Height, GPalette.DrawRemap);
	}

	const Span *ColumnSpans() const override { return DummySpans; }

	unsigned int Wrap(unsigned int column) const override { return WrapColumn(column); }

private:
	Span DummySpans[2];
};

class FRawPageTexture : public FOpaqueTexture
{
public:
	explicit FRawPageTexture(int lumpnum) : FOpaqueTexture(lumpnum)
	{
		Width = 320;
		Height = 200;
		WidthBits = 8;
		HeightBits = 8;
		WidthMask = 255;
	}

	static const Span DummySpans[2];

protected:
	void MakeTexture() override
	{
		FLumpBytes data(SourceLump);
		Pixels = std::make_unique<uint8_t[]>(320 * 200);
		// Pixels past the end of a short lump stay 0, since make_unique value-initialises the
		// array.
		const size_t count = std::min<size_t>(data.Size(), 320 * 200);
		for (size_t i = 0; i < count; i++)
			Pixels[(i % 320) * 200 + i / 320] = GPalette.DrawRemap[data[i]];
	}

	const Span *ColumnSpans() const override { return DummySpans; }

	unsigned int Wrap(unsigned int column) const override { return column % 320; }
};

const FTexture::Span FRawPageTexture::DummySpans[2] = {{0, 200}, {0, 0}};

class FAutomapTexture : public FOpaqueTexture
{
public:
	FAutomapTexture(int lumpnum, long length) : FOpaqueTexture(lumpnum)
	{
		Width = 320;
		// Only whole rows count: a 64500-byte lump gives 201 rows and its last 180 bytes are never
		// read.
		Height = uint16_t(length / 320);
		CalcBitSize();
		DummySpans[0] = {0, Height};
		DummySpans[1] = {0, 0};
	}

protected:
	void MakeTexture() override
	{
		FLumpBytes data(SourceLump);
		const size_t area = size_t(Width) * Height;
		Pixels = std::make_unique<uint8_t[]>(area);
		const size_t count = std::min(data.Size(), area);
		for (size_t i = 0; i < count; i++)
			Pixels[(i % 320) * Height + i / 320] = data[i];
	}

	const Span *ColumnSpans() const override { return DummySpans; }

	unsigned int Wrap(unsigned int column) const override { return column % Width; }

private:
	Span DummySpans[2];
};

class FEmptyTexture : public FTexture
{
public:
	explicit FEmptyTexture(int lumpnum) : FTexture(nullptr, lumpnum)
	{
		Width = Height = 1;
		WidthBits = HeightBits = 1;
		WidthMask = 0;
		Masked = true;
	}

	const uint8_t *GetColumn(unsigned int, const Span **spans_out) override
	{
		// The span list holds only the terminator, so nothing of the column is drawn.
		if (spans_out != nullptr)
			*spans_out = DummySpan;
		return &Pixel;
	}

	const uint8_t *GetPixels() override { return &Pixel; }
	void Unload() override {}

private:
	uint8_t Pixel = 0;
	Span DummySpan[1] = {{0, 0}};
};

// The header a patch of this size would have: height 1..509, width
// 1..15996 and every column starting right after the offset table.
bool LooksLikePatch(const FLumpBytes &data)
{
	const int height = data.Int16(2);
	const int width = data.Int16(0);
	if (height <= 0 || height > 509 || width <= 0 || width > 15996)
		return false;
	for (int x = 0; x < width; x++)
		if (data.Long(8 + 4 * size_t(x)) != uint32_t(8 + 4 * width))
			return false;
	return true;
}

} // namespace

FTexture *FlatTexture_TryCreate(FileReader &file, int lumpnum)
{
	// Never refuses a lump; the length only picks the side.
	return new FFlatTexture(lumpnum, file.GetWindowLength());
}

FTexture *RawPageTexture_TryCreate(FileReader &file, int lumpnum)
{
	// 64000 bytes is exactly one 320 x 200 page.
	if (file.GetWindowLength() != 64000)
		return nullptr;
	FLumpBytes data(file);
	// A page-sized lump whose header reads as a plausible patch is left for the patch probe.
	if (LooksLikePatch(data))
		return nullptr;
	return new FRawPageTexture(lumpnum);
}

FTexture *AutomapTexture_TryCreate(FileReader &file, int lumpnum)
{
	const long length = file.GetWindowLength();
	// Needs at least one full 320-byte row and the lump name AUTOPAGE.
	if (length < 320 || !Wads.CheckLumpName(lumpnum, "AUTOPAGE"))
		return nullptr;
	return new FAutomapTexture(lumpnum, length);
}

FTexture *EmptyTexture_TryCreate(FileReader &file, int lumpnum)
{
	if (file.GetWindowLength() != 8)
		return nullptr;
	uint8_t bytes[8] = {};
	file.Seek(0, SEEK_SET);
	if (file.Read(bytes, 8) != 8)
		return nullptr;
	// Any nonzero byte means the lump is not the empty image.
	for (uint8_t byte : bytes)
		if (byte != 0)
			return nullptr;
	return new FEmptyTexture(lumpnum);
}
