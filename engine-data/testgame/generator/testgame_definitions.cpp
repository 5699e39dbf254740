// The lumps that define the game beyond its data: the player's class (the
// game's base MAPINFO, in the engine archive, names it) and the big font
// every Yelk game brings.

#include <string>

#include "fontwriter.h"
#include "generator/testgame.h"
#include "generator/testgame_glyphs.h"

Bytes DigitFont(const std::string &header, int scale, int pad, bool twoTone)
{
	const int rows = 5 * scale + pad, cols = 3 * scale + pad;
	// The space is as wide as a digit with its margin.
	std::string table = header + "glyph 32\nwidth " + std::to_string(cols) + "\n";
	for (int digit = 0; digit < 10; digit++)
	{
		table += "glyph " + std::to_string('0' + digit) + "\n";
		for (int row = 0; row < rows; row++)
		{
			std::string line;
			for (int col = 0; col < cols; col++)
			{
				const bool set = row < 5 * scale && col < 3 * scale &&
				                 TestGameGlyphs[digit][row / scale][col / scale] == '#';
				line += !set ? '.' : twoTone && row >= 5 * scale / 2 ? '2' : '1';
			}
			table += line + "\n";
		}
	}
	return fontwriter::WriteFon2(fontwriter::ParseGlyphTable(table));
}

void AddDefinitionLumps(WadBuilder &wad)
{
	wad.Lump("YSCRIPT", TextBytes("version \"2.4\"\n"
	                              "\n"
	                              "// The one player class of the test game.\n"
	                              "class Wayfarer : PlayerPawn\n"
	                              "{\n"
	                              "}\n"));
	// Only the digits for now, twice as large in two shades.
	wad.Lump("DBIGFONT", DigitFont("height 10\ncolor 1 255 220 120\ncolor 2 200 140 40\n", 2, 0, true));
}
