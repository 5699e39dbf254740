/*
 * Builds in memory the WAD of a tiny base game: an IWAD with its palette and big font first, then
 * the map markers that pick its kind, then any extra lumps in the order given. WriteBytes stores
 * such bytes on disk, and BaseGamePlayerClass supplies extra lumps that add a player class.
 */
#include "support/basegame_builder.h"

#include <fstream>
#include <stdexcept>

#include "support/font_builder.h"
#include "support/palette_builder.h"

Bytes BaseGameBigFont()
{
	return Fon2Lump("height 2\ncolor 1 200 0 0\nglyph 65\n#.#\n###\n");
}

Bytes BaseGameWad(BaseGameKind kind, const std::vector<std::pair<std::string, Bytes>> &extra)
{
	WadBuilder wad;
	wad.Iwad();
	wad.Lump("PLAYPAL", DistinctPalette());
	wad.Lump("DBIGFONT", BaseGameBigFont());
	if (kind == BaseGameKind::MapNumbered)
	{
		// A map in the text format: the marker, its text and its end.
		wad.Marker("MAP01");
		wad.Lump("TEXTMAP", TextBytes("namespace = \"yelk\";\n"));
		wad.Marker("ENDMAP");
	}
	else
	{
		wad.Marker("E1M1");
		wad.Marker("E2M1");
	}
	// The extra lumps follow the markers; names that already occur are not checked.
	for (const auto &[name, data] : extra)
		wad.Lump(name, data);
	return wad.Build();
}

void WriteBytes(const std::string &path, const Bytes &bytes)
{
	std::ofstream file(path, std::ios::binary);
	file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
	// The stream state is checked after the write, so a failure to open the file or to write it
	// throws.
	if (!file)
		throw std::runtime_error("cannot write " + path);
}

std::vector<std::pair<std::string, Bytes>> BaseGamePlayerClass()
{
	return {
		{"YSCRIPT", TextBytes("version \"2.4\"\nclass TestWalker : PlayerPawn\n{\n"
		                      "\tdefault\n\t{\n\t\tPlayer.DisplayName \"Test Walker\";\n\t}\n}\n")},
		{"MAPINFO", TextBytes("gameinfo\n{\n\tplayerclasses = \"TestWalker\"\n}\n")},
	};
}
