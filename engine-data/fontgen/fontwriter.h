#pragma once
// Writes bitmap font lumps from glyph tables kept as text. Used at build time
// to make the engine archive's console font, and by tests to make fonts.
//
// A glyph table is text: "height N" once, "color I R G B" per palette entry
// (1 and up; 0 is transparent), "kerning K" optionally, then per character
// "glyph CODE" followed by its rows, one line each, all of one length (the
// glyph's width); "width W" after "glyph" gives an empty glyph of that
// advance. In the rows '.' is transparent, '#' is colour 1 and the digits
// 1 to 9 are those colours. Lines starting with ';' are comments.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fontwriter
{

using Bytes = std::vector<uint8_t>;

struct Glyph
{
	int Width = 0;
	Bytes Pixels; // row by row, Width x height
};

struct GlyphTable
{
	int Height = 0;
	int Kerning = 0;
	bool HasKerning = false;
	std::vector<uint8_t> Palette{0, 0, 0}; // RGB triples from entry 0
	std::map<int, Glyph> Glyphs;
};

// Throws std::runtime_error naming the line for malformed text.
GlyphTable ParseGlyphTable(const std::string &text);

// The run-length coding of FON1 and FON2 glyphs: literal runs of up to 128
// bytes and repeats of up to 128.
Bytes EncodeRuns(const Bytes &pixels);

// A FON2 lump holding codes from the lowest to the highest glyph of the
// table; codes between them without a glyph are empty and 0 wide.
Bytes WriteFon2(const GlyphTable &table, bool stretchluminosity = true);

} // namespace fontwriter
