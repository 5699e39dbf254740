// The lumps that define the game beyond its data: the player's class (the
// game's base MAPINFO, in the engine archive, names it) and the big font
// every Yelk game brings.

#include <string>

#include "fontwriter.h"
#include "generator/testgame.h"

namespace
{

// Digits of three by five cells, a row a string, drawn twice as large in
// two shades; the big font holds only these for now.
const char *const BigDigits[10][5] = {
	{"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"},
	{"###", "..#", "###", "#..", "###"}, {"###", "..#", "###", "..#", "###"},
	{"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
	{"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."},
	{"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "###"},
};

Bytes BigFont()
{
	std::string table = "height 10\ncolor 1 255 220 120\ncolor 2 200 140 40\nglyph 32\nwidth 6\n";
	for (int digit = 0; digit < 10; digit++)
	{
		table += "glyph " + std::to_string('0' + digit) + "\n";
		for (int row = 0; row < 10; row++)
		{
			std::string line;
			for (int col = 0; col < 6; col++)
				line += BigDigits[digit][row / 2][col / 2] == '#' ? (row < 5 ? '1' : '2') : '.';
			table += line + "\n";
		}
	}
	return fontwriter::WriteFon2(fontwriter::ParseGlyphTable(table));
}

} // namespace

void AddDefinitionLumps(WadBuilder &wad)
{
	wad.Lump("YSCRIPT", TextBytes("version \"2.4\"\n"
	                              "\n"
	                              "// The one player class of the test game.\n"
	                              "class Wayfarer : PlayerPawn\n"
	                              "{\n"
	                              "}\n"));
	wad.Lump("DBIGFONT", BigFont());
}
