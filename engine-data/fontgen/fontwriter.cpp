/*
 * Parses the glyph-table text into a GlyphTable and encodes that table as a FON2 lump. WriteFon2
 * reads only what ParseGlyphTable filled in: the height, palette, kerning and glyph map. It writes
 * the header, one width per code, the palette and then each glyph's pixels as runs from
 * EncodeRuns. Malformed text throws std::runtime_error naming the line.
 */
#include "fontwriter.h"

#include <sstream>
#include <stdexcept>

namespace fontwriter
{

namespace
{

[[noreturn]] void Fail(int line, const std::string &what)
{
	throw std::runtime_error("glyph table line " + std::to_string(line) + ": " + what);
}

uint8_t PixelValue(char c, int line)
{
	if (c == '.')
		return 0;
	if (c == '#')
		return 1;
	// Digits give palette indices 1 to 9, and '0' is rejected.
	if (c >= '1' && c <= '9')
		return uint8_t(c - '0');
	Fail(line, std::string("unknown pixel '") + c + "'");
}

// Little-endian, low byte first: 300 gives 0x2C, 0x01.
void Put16(Bytes &out, int value)
{
	out.push_back(uint8_t(value & 0xFF));
	out.push_back(uint8_t((value >> 8) & 0xFF));
}

} // namespace

GlyphTable ParseGlyphTable(const std::string &text)
{
	GlyphTable table;
	std::istringstream in(text);
	std::string line;
	int lineno = 0;
	Glyph *current = nullptr;
	int rows = 0;
	while (std::getline(in, line))
	{
		lineno++;
		if (line.empty() || line[0] == ';')
			continue;
		std::istringstream words(line);
		std::string word;
		words >> word;
		if (word == "height")
			words >> table.Height;
		else if (word == "kerning")
		{
			words >> table.Kerning;
			table.HasKerning = true;
		}
		else if (word == "color")
		{
			int index, r, g, b;
			if (!(words >> index >> r >> g >> b) || index < 1 || index > 255)
				Fail(lineno, "bad colour");
			// Grows the palette to cover the index, and skipped entries stay black; on the initial
			// 3-byte palette, "color 5" makes it 18 bytes.
			if (table.Palette.size() < size_t(index + 1) * 3)
				table.Palette.resize(size_t(index + 1) * 3, 0);
			table.Palette[index * 3] = uint8_t(r);
			table.Palette[index * 3 + 1] = uint8_t(g);
			table.Palette[index * 3 + 2] = uint8_t(b);
		}
		else if (word == "glyph")
		{
			// Width-only glyphs have no pixels and skip the check. A repeated code replaces the
			// earlier glyph.
			if (current != nullptr && rows != table.Height && current->Pixels.size() != 0)
				Fail(lineno, "previous glyph has the wrong number of rows");
			int code;
			if (!(words >> code) || code < 0 || code > 255)
				Fail(lineno, "bad code");
			current = &table.Glyphs[code];
			*current = Glyph();
			rows = 0;
		}
		else if (word == "width")
		{
			if (current == nullptr || !(words >> current->Width))
				Fail(lineno, "width outside a glyph");
		}
		else
		{
			if (current == nullptr)
				Fail(lineno, "row outside a glyph");
			// The first row sets the width, overriding any earlier "width" line.
			if (rows == 0)
				current->Width = int(word.size());
			else if (int(word.size()) != current->Width)
				Fail(lineno, "row of another width");
			for (char c : word)
				current->Pixels.push_back(PixelValue(c, lineno));
			rows++;
		}
	}
	// The last glyph has no following "glyph" line to check it, so every glyph is checked again
	// here; the error reports the final line number.
	for (const auto &[code, glyph] : table.Glyphs)
	{
		if (!glyph.Pixels.empty() && glyph.Pixels.size() != size_t(glyph.Width) * size_t(table.Height))
			Fail(lineno, "glyph " + std::to_string(code) + " has the wrong number of rows");
	}
	return table;
}

Bytes EncodeRuns(const Bytes &pixels)
{
	Bytes out;
	size_t i = 0;
	while (i < pixels.size())
	{
		size_t run = 1;
		// Two or more equal bytes, up to 128, become a count byte of 1 minus the run and then the
		// value: five zeros give 0xFC, 0x00.
		while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i])
			run++;
		if (run >= 2)
		{
			out.push_back(uint8_t(int8_t(1 - int(run))));
			out.push_back(pixels[i]);
			i += run;
			continue;
		}
		size_t lit = 1;
		// A literal stops before two equal bytes so that they can start a repeat; its header is
		// the length minus 1, so 1, 2, 3 gives 0x02, 1, 2, 3.
		while (i + lit < pixels.size() && lit < 128 &&
		       !(i + lit + 1 < pixels.size() && pixels[i + lit] == pixels[i + lit + 1]))
			lit++;
		out.push_back(uint8_t(lit - 1));
		out.insert(out.end(), pixels.begin() + long(i), pixels.begin() + long(i + lit));
		i += lit;
	}
	return out;
}

Bytes WriteFon2(const GlyphTable &table, bool stretchluminosity)
{
	if (table.Glyphs.empty())
		throw std::runtime_error("glyph table has no glyphs");
	const int first = table.Glyphs.begin()->first;
	const int last = table.Glyphs.rbegin()->first;
	// The palette's last index, counting entry 0: 30 bytes give 9.
	const int highest = int(table.Palette.size() / 3) - 1;

	Bytes out{'F', 'O', 'N', '2'};
	Put16(out, table.Height);
	out.push_back(uint8_t(first));
	out.push_back(uint8_t(last));
	out.push_back(0); // widths per character
	// This byte is 0 when luminosity is stretched and 1 otherwise.
	out.push_back(stretchluminosity ? 0 : 1);
	out.push_back(uint8_t(highest));
	out.push_back(table.HasKerning ? 1 : 0);
	if (table.HasKerning)
		Put16(out, table.Kerning);
	for (int code = first; code <= last; code++)
	{
		auto it = table.Glyphs.find(code);
		Put16(out, it != table.Glyphs.end() ? it->second.Width : 0);
	}
	out.insert(out.end(), table.Palette.begin(), table.Palette.end());
	for (int code = first; code <= last; code++)
	{
		auto it = table.Glyphs.find(code);
		// Missing codes and zero-sized glyphs have only their 0 width above and no pixel data.
		if (it == table.Glyphs.end() || it->second.Width * table.Height == 0)
			continue;
		Bytes pixels = it->second.Pixels;
		// Pads the pixels with transparent zeros up to Width x Height.
		pixels.resize(size_t(it->second.Width) * size_t(table.Height), 0);
		const Bytes runs = EncodeRuns(pixels);
		out.insert(out.end(), runs.begin(), runs.end());
	}
	return out;
}

} // namespace fontwriter
