// Glyph textures of fonts.

#include "video/v_fontchars.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "resourcefiles/w_wad.h"

// Each byte is a signed code: 0..127 copies the next code + 1 bytes, -127..-1 repeats the next
// byte 1 - code times, -128 does nothing; 3 copies 4 bytes and -3 repeats one byte 4 times.
int64_t V_DecodeFontRLE(const uint8_t *data, size_t size, size_t pos, uint64_t count, uint8_t *dest)
{
	uint64_t done = 0;
	while (done < count)
	{
		if (pos >= size)
			return -1;
		const int code = int8_t(data[pos++]);
		if (code >= 0)
		{
			const uint64_t run = uint64_t(code) + 1;
			// The run must fit both the glyph and the bytes left; pos never passes size here, so
			// size - pos cannot wrap.
			if (done + run > count || size - pos < run)
				return -1;
			if (dest != nullptr)
				memcpy(dest + done, data + pos, size_t(run));
			pos += size_t(run);
			done += run;
		}
		else if (code != -128)
		{
			const uint64_t run = uint64_t(1 - code);
			if (done + run > count || pos >= size)
				return -1;
			if (dest != nullptr)
				memset(dest + done, data[pos], size_t(run));
			pos++;
			done += run;
		}
	}
	return int64_t(pos);
}

FFontGlyph::~FFontGlyph()
{
	Unload();
}

const uint8_t *FFontGlyph::GetPixels()
{
	if (Pixels == nullptr)
		MakeTexture();
	return Pixels;
}

void FFontGlyph::Unload()
{
	delete[] Pixels;
	Pixels = nullptr;
}

void FFontGlyph::SetSourceRemap(const uint8_t *sourceremap)
{
	Unload();
	// Unloading first makes the next GetPixels rebuild through the new map.
	SourceRemap = sourceremap;
}

FFontChar1::FFontChar1(FTexture *sourcelump) : FFontGlyph(""), Source(sourcelump)
{
	UseType = TEXUSE_FontChar;
	CopySize(Source);
}

void FFontChar1::MakeTexture()
{
	const size_t count = size_t(Width) * Height;
	Pixels = new uint8_t[count];
	const uint8_t *source = Source->GetPixels();
	if (source == nullptr)
	{
		// A source without pixels gives a glyph of index 0 throughout.
		memset(Pixels, 0, count);
		return;
	}
	for (size_t i = 0; i < count; i++)
		Pixels[i] = SourceRemap != nullptr ? SourceRemap[source[i]] : source[i];
}

const uint8_t *FFontChar1::GetColumn(unsigned int column, const Span **spans_out)
{
	column = GlyphColumn(column);
	GetPixels();
	// Spans come from the source, which has the same size through CopySize, while the pixels are
	// the renumbered copy.
	Source->GetColumn(column, spans_out);
	return Pixels + size_t(column) * Height;
}

FFontChar2::FFontChar2(int sourcelump, int sourcepos, int width, int height, int leftofs, int topofs)
	: FFontGlyph("", sourcelump), SourcePos(sourcepos)
{
	UseType = TEXUSE_FontChar;
	Width = uint16_t(width);
	Height = uint16_t(height);
	OffsetX = int16_t(leftofs);
	OffsetY = int16_t(topofs);
	CalcBitSize();
}

FFontChar2::~FFontChar2()
{
	if (Spans != nullptr)
		FreeSpans(Spans);
}

void FFontChar2::MakeTexture()
{
	const size_t count = size_t(Width) * Height;
	FMemLump lump = Wads.ReadLump(SourceLump);
	const auto *data = static_cast<const uint8_t *>(lump.GetMem());
	// The lump's size without the terminating NUL of FMemLump.
	const size_t size = data != nullptr ? lump.GetSize() - 1 : 0;

	int max = 255;
	bool rle = true;
	// The byte at 3 decides the clamp value and whether the pixels are run-length coded or raw.
	if (size >= 4 && data[3] == '2')
		max = size > 10 ? data[10] : 0;
	else if (size >= 4 && data[3] == 0x1A)
	{
		// Values are clamped one below the palette count; a count of 0
		// keeps them at 0.
		max = size > 16 ? std::max(data[16] - 1, 0) : 0;
		rle = false;
	}

	// Zeroed, so a decode that fails midway or a short raw copy leaves the rest at 0.
	std::unique_ptr<uint8_t[]> rows(new uint8_t[count]());
	if (rle)
		V_DecodeFontRLE(data, size, size_t(SourcePos), count, rows.get());
	else if (size_t(SourcePos) <= size)
		memcpy(rows.get(), data + SourcePos, std::min(count, size - size_t(SourcePos)));

	Pixels = new uint8_t[count];
	for (int y = 0; y < Height; y++)
	{
		for (int x = 0; x < Width; x++)
		{
			// Rows come row by row but Pixels is column by column: with width 3 and height 2, x =
			// 1, y = 0 moves from rows[1] to Pixels[2].
			int value = std::min<int>(rows[size_t(y) * Width + x], max);
			if (SourceRemap != nullptr)
				value = SourceRemap[value];
			Pixels[size_t(x) * Height + y] = uint8_t(value);
		}
	}
}

const uint8_t *FFontChar2::GetColumn(unsigned int column, const Span **spans_out)
{
	column = GlyphColumn(column);
	GetPixels();
	if (spans_out != nullptr)
	{
		// Spans are made once, from the first call's pixels, and kept until destruction.
		if (Spans == nullptr)
			Spans = CreateSpans(Pixels);
		*spans_out = Spans[column];
	}
	return Pixels + size_t(column) * Height;
}
