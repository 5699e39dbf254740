#pragma once
// The textures that hold font glyphs: wrappers that renumber another
// texture's colours, and glyphs decoded from a font lump on demand. Both are
// owned by their font and carry no name.

#include <cstdint>

#include "textures/textures.h"

// What both glyph kinds share: pixels made on demand, renumbered through the
// font's colour map.
class FFontGlyph : public FTexture
{
public:
	using FTexture::FTexture;
	~FFontGlyph() override;

	const uint8_t *GetPixels() override;
	// Frees the pixels only.
	void Unload() override;
	// Unloads, then renumbers through the map (null: the source's colours).
	void SetSourceRemap(const uint8_t *sourceremap);
	virtual void MakeTexture() = 0;

protected:
	// A column past the width stands for the last power-of-two column.
	unsigned int GlyphColumn(unsigned int column) const { return column < Width ? column : WidthMask; }

	uint8_t *Pixels = nullptr; // new[], owned
	const uint8_t *SourceRemap = nullptr;
};

class FFontChar1 : public FFontGlyph
{
public:
	// The source stays the texture registry's.
	explicit FFontChar1(FTexture *sourcelump);

	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override;
	void MakeTexture() override;

private:
	FTexture *Source;
};

class FFontChar2 : public FFontGlyph
{
public:
	// The glyph's pixels start sourcepos bytes into the lump.
	FFontChar2(int sourcelump, int sourcepos, int width, int height, int leftofs = 0, int topofs = 0);
	~FFontChar2() override;

	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override;
	void MakeTexture() override;

private:
	int SourcePos;
	Span **Spans = nullptr; // owned, FreeSpans
};

// Follows one run-length coded glyph of count pixels that starts at pos of a
// block of size bytes, storing the pixels row by row into dest when given.
// Returns the position after the stream, or -1 when the stream leaves the
// block or does not end exactly at count pixels.
int64_t V_DecodeFontRLE(const uint8_t *data, size_t size, size_t pos, uint64_t count, uint8_t *dest);
