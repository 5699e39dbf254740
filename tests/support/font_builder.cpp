/*
 * Builds font lumps byte by byte. A FON1 lump is the tag, 16-bit little-endian width and height,
 * then 256 glyphs run-encoded by the font writer. A BMF lump is a 16-byte header, then the
 * palette, title, a 16-bit record count and the records. GlyphPatch turns column-major pixels into
 * a patch of one post per column.
 */
#include "support/font_builder.h"

#include "support/texture_builder.h"

Bytes Fon1Lump(int width, int height, const std::map<int, Bytes> &glyphs)
{
	Bytes out{'F', 'O', 'N', '1', uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
	for (int code = 0; code < 256; code++)
	{
		auto it = glyphs.find(code);
		// A missing code becomes blank. The resize pads a short pixel list with zeros, or cuts a
		// long one, to width × height.
		Bytes pixels = it != glyphs.end() ? it->second : Bytes();
		pixels.resize(size_t(width) * size_t(height), 0);
		const Bytes runs = fontwriter::EncodeRuns(pixels);
		out.insert(out.end(), runs.begin(), runs.end());
	}
	return out;
}

Bytes Fon2Lump(const std::string &table, bool stretchluminosity)
{
	return fontwriter::WriteFon2(fontwriter::ParseGlyphTable(table), stretchluminosity);
}

Bytes BmfLump(int height, int kerning, const std::vector<uint8_t> &palette6, const std::vector<BmfRecord> &records,
    const std::string &title)
{
	// The header holds four magic bytes, the height at byte 5 and the kerning at byte 8 as a
	// signed byte, so −1 is stored as 0xFF.
	Bytes out{0xE1, 0xE6, 0xD5, 0x1A, 0, uint8_t(height), 0, 0, uint8_t(int8_t(kerning)), 0, 0, 0, 0, 0, 0, 0};
	// This counts entries, not bytes: 6 palette bytes give 2 entries.
	out.push_back(uint8_t(palette6.size() / 3));
	out.insert(out.end(), palette6.begin(), palette6.end());
	out.push_back(uint8_t(title.size()));
	out.insert(out.end(), title.begin(), title.end());
	// The record count goes low byte first.
	out.push_back(uint8_t(records.size()));
	out.push_back(uint8_t(records.size() >> 8));
	for (const BmfRecord &rec : records)
	{
		out.push_back(uint8_t(rec.Code));
		out.push_back(uint8_t(rec.Width));
		out.push_back(uint8_t(rec.Height));
		// The offsets are signed bytes, so values outside −128 to 127 wrap.
		out.push_back(uint8_t(int8_t(rec.XOffset)));
		out.push_back(uint8_t(int8_t(rec.YOffset)));
		out.push_back(uint8_t(rec.Advance));
		Bytes pixels = rec.Pixels;
		pixels.resize(size_t(rec.Width) * size_t(rec.Height), 0);
		out.insert(out.end(), pixels.begin(), pixels.end());
	}
	return out;
}

std::vector<BmfRecord> BmfRecords(const std::string &table)
{
	const fontwriter::GlyphTable parsed = fontwriter::ParseGlyphTable(table);
	std::vector<BmfRecord> records;
	for (const auto &[code, glyph] : parsed.Glyphs)
	{
		// A glyph with no pixels gets zero width and height but keeps its width as its advance, so
		// it still moves the next glyph along.
		const int height = glyph.Pixels.empty() ? 0 : parsed.Height;
		records.push_back({code, glyph.Pixels.empty() ? 0 : glyph.Width, height, 0, 0, glyph.Width, glyph.Pixels});
	}
	return records;
}

Bytes GlyphPatch(int width, int height, const Bytes &columns, int left, int top)
{
	std::vector<std::vector<PatchPost>> posts(static_cast<size_t>(width));
	for (int x = 0; x < width; x++)
	{
		// Column x is bytes x × height up to (x + 1) × height, so columns must hold at least width
		// × height bytes. Each post starts at row 0.
		Bytes column(columns.begin() + long(x) * height, columns.begin() + long(x + 1) * height);
		posts[size_t(x)].push_back({0, column});
	}
	return EncodePatch(width, height, left, top, posts);
}
