#pragma once
// Font lumps and font definitions for tests: FON1, FON2 and BMF lumps from
// glyph tables kept as text (the format of the engine's own glyph tables,
// see fontwriter.h), numbered patch sets and FONTDEFS texts.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fontwriter.h"
#include "support/archive_builder.h"

// A FON1 lump: every glyph width x height, codes missing from the table
// blank. Pixel values of the table are the brightness levels themselves.
Bytes Fon1Lump(int width, int height, const std::map<int, Bytes> &glyphs);

// A FON2 lump from a glyph table.
Bytes Fon2Lump(const std::string &table, bool stretchluminosity = true);

struct BmfRecord
{
	int Code;
	int Width, Height;
	int XOffset = 0, YOffset = 0;
	int Advance;
	Bytes Pixels; // row by row
};

// A BMF lump: palette entries as 6-bit RGB triples.
Bytes BmfLump(int height, int kerning, const std::vector<uint8_t> &palette6, const std::vector<BmfRecord> &records,
    const std::string &title = "test");

// The records of a glyph table, each advancing by its width.
std::vector<BmfRecord> BmfRecords(const std::string &table);

// A patch of one post per column holding the pixels (column-major), top at
// the given offset.
Bytes GlyphPatch(int width, int height, const Bytes &columns, int left = 0, int top = 0);
