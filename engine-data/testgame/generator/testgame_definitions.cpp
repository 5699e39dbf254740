// The lumps that define the game beyond its data: the player's class (the
// game's base MAPINFO, in the engine archive, names it) and the big font
// every Yelk game brings.

#include <string>

#include "generator/testgame.h"
#include "generator/testgame_letters.h"

void AddDefinitionLumps(WadBuilder &wad)
{
	wad.Lump("YSCRIPT", TextBytes("version \"2.4\"\n"
	                              "\n"
	                              "// The one player class of the test game.\n"
	                              "class Wayfarer : PlayerPawn\n"
	                              "{\n"
	                              "}\n"));
	// Every letter, digit and mark, twice as large in two shades.
	wad.Lump("DBIGFONT", TestGameLetterFont("height 10\ncolor 1 255 220 120\ncolor 2 200 140 40\n", 2, 0, true));
}
