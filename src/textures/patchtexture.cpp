// Column-post patches: a header, a table of column offsets and per column
// a list of vertical posts of opaque pixels.

#include <algorithm>
#include <cstring>
#include <memory>

#include "textures/imagetexture.h"
#include "textures/lumpbytes.h"
#include "textures/textures.h"
#include "video/v_palette.h"

namespace
{

// Header: width, height, left and top offset (int16 each), then one 32-bit
// column offset per column.
constexpr size_t PATCH_HEADER_SIZE = 8;

// Post: top delta, length, padding, length pixels, padding.
constexpr size_t POST_HEADER = 3;

// True when the column offsets make the lump a plausible patch: the table
// lies inside the lump, every offset points into it and one column starts
// right after the table.
bool CheckIfPatch(const FLumpBytes &data)
{
	const size_t size = data.Size();
	if (size <= 12)
		return false;
	const int width = data.Int16(0);
	const int height = data.Int16(2);
	if (height <= 0 || height > 2048 || width <= 0 || width > 2048 || size_t(width) >= size / 4)
		return false;
	const size_t tableend = PATCH_HEADER_SIZE + 4 * size_t(width);
	if (tableend > size)
		return false;

	bool gapAtStart = false;
	for (int x = 0; x < width; x++)
	{
		uint32_t offset = data.Long(PATCH_HEADER_SIZE + 4 * x);
		if (offset == tableend)
			gapAtStart = true;
		else if (offset >= size)
			return false;
	}
	return gapAtStart;
}

class FPatchTexture : public FImageTexture
{
public:
	FPatchTexture(int lumpnum, const FLumpBytes &header) : FImageTexture(nullptr, lumpnum)
	{
		Width = uint16_t(header.Int16(0));
		Height = uint16_t(header.Int16(2));
		OffsetX = header.Int16(4);
		OffsetY = header.Int16(6);
		CalcBitSize();
	}

	void HackHack(int newheight) override;

protected:
	void MakeTexture() override;

private:
	bool RawColumns = false;
};

void FPatchTexture::MakeTexture()
{
	FLumpBytes data(SourceLump);
	const size_t size = data.Size();

	uint8_t keepzero[256];
	const uint8_t *remap = GPalette.DrawRemap;
	if (KeepColorZero)
	{
		memcpy(keepzero, remap, 256);
		keepzero[0] = 0;
		remap = keepzero;
	}

	if (RawColumns)
	{
		Pixels = std::make_unique<uint8_t[]>(size_t(Width) * Height);
		for (int x = 0; x < Width; x++)
		{
			const size_t start = size_t(data.Long(PATCH_HEADER_SIZE + 4 * x)) + POST_HEADER;
			const size_t count = start < size ? std::min<size_t>(Height, size - start) : 0;
			uint8_t *out = Pixels.get() + x * Height;
			for (size_t y = 0; y < count; y++)
				out[y] = remap[data[start + y]];
		}
		return;
	}

	// The last column is padded to a power of two for the drawers.
	Pixels = std::make_unique<uint8_t[]>((size_t(1) << HeightBits) + size_t(Height) * (Width - 1));
	const size_t tableend = PATCH_HEADER_SIZE + 4 * size_t(Width);
	for (int x = 0; x < Width; x++)
	{
		uint8_t *out = Pixels.get() + x * Height;
		size_t post = tableend <= size ? data.Long(PATCH_HEADER_SIZE + 4 * x) : size;
		int top = -1;
		while (size >= 3 && post < size - 3 && data[post] != 0xFF)
		{
			// Tall patches: a delta not above the last top is relative to it.
			const int delta = data[post];
			top = delta > top ? delta : top + delta;
			int length = data[post + 1];
			if (top + length > Height)
				length = Height - top;
			if (length > 0)
			{
				// A post running past the lump's end is cut there.
				const size_t start = post + POST_HEADER;
				const size_t count = std::min<size_t>(size_t(length), size - start);
				for (size_t y = 0; y < count; y++)
					out[top + y] = remap[data[start + y]];
			}
			post += size_t(data[post + 1]) + 4;
		}
	}
}

void FPatchTexture::HackHack(int newheight)
{
	// A 256-row post cannot give its length in a byte: such patches store
	// length 0 and the end marker right after 256 pixels.
	FLumpBytes data(SourceLump);
	const size_t size = data.Size();
	if (data.Int16(2) != 256)
		return;
	const int width = data.Int16(0);
	if (width > 0 && PATCH_HEADER_SIZE + 4 * size_t(width) > size)
		return;
	for (int x = 0; x < width; x++)
	{
		const size_t offset = data.Long(PATCH_HEADER_SIZE + 4 * x);
		if (offset + 260 >= size || data[offset] != 0 || data[offset + 1] != 0 || data[offset + 260] != 0xFF)
			return;
	}

	Unload();
	DropSpans();
	Masked = false;
	OffsetX = OffsetY = 0;
	RawColumns = true;
	Height = uint16_t(newheight);
}

} // namespace

FTexture *PatchTexture_TryCreate(FileReader &file, int lumpnum)
{
	FLumpBytes data(file);
	if (!CheckIfPatch(data))
		return nullptr;
	return new FPatchTexture(lumpnum, data);
}
