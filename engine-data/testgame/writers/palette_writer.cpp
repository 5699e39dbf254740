/*
 * Builds and reads palettes of 256 red, green, blue triples, entry i at bytes 3i to 3i + 2.
 * SetColor and GetColor are the accessors the rest build on. ColormapOf passes each entry through
 * the mapping and finds the result again with NearestColor.
 */
#include "writers/palette_writer.h"

#include <cassert>
#include <cstddef>

PaletteBytes DistinctPalette()
{
	PaletteBytes pal(768);
	for (int i = 0; i < 256; i++)
		SetColor(pal, i, PaletteColor{uint8_t(i), uint8_t(i), uint8_t(i < 128 ? 255 - i : 255)});
	return pal;
}

PaletteBytes GreyPalette()
{
	PaletteBytes pal(768);
	for (int i = 0; i < 256; i++)
		SetColor(pal, i, PaletteColor{uint8_t(i), uint8_t(i), uint8_t(i)});
	return pal;
}

void SetColor(PaletteBytes &pal, int index, PaletteColor color)
{
	assert(pal.size() >= size_t(index) * 3 + 3);
	pal[index * 3] = color.r;
	pal[index * 3 + 1] = color.g;
	pal[index * 3 + 2] = color.b;
}

PaletteColor GetColor(const PaletteBytes &pal, int index)
{
	return PaletteColor{pal[index * 3], pal[index * 3 + 1], pal[index * 3 + 2]};
}

PaletteBytes BuildPaletteFile(const PaletteBytes &pal, bool sixbit)
{
	PaletteBytes file(768);
	for (int i = 0; i < 256; i++)
	{
		for (int k = 0; k < 3; k++)
		{
			uint8_t c = pal[i * 3 + k];
			// Palette entry 0 lands at file entry 255; with sixbit, a component of 255 is written
			// as 63.
			file[(255 - i) * 3 + k] = sixbit ? uint8_t(c >> 2) : c;
		}
	}
	return file;
}

int NearestColor(const PaletteBytes &pal, int r, int g, int b, int first, int end)
{
	int best = first;
	long bestdist = -1;
	for (int i = first; i < end; i++)
	{
		const long dr = pal[i * 3] - r, dg = pal[i * 3 + 1] - g, db = pal[i * 3 + 2] - b;
		const long dist = dr * dr + dg * dg + db * db;
		// bestdist starts at -1 so the first entry checked always wins, and the strict < keeps the
		// lowest index on a tie; an empty range returns first.
		if (bestdist < 0 || dist < bestdist)
		{
			best = i;
			bestdist = dist;
		}
	}
	return best;
}

PaletteBytes ColormapOf(const PaletteBytes &pal, ColorMapping mapping, int level)
{
	PaletteBytes map(256);
	for (int i = 0; i < 256; i++)
	{
		const PaletteColor c = mapping(GetColor(pal, i), level);
		map[size_t(i)] = uint8_t(NearestColor(pal, c.r, c.g, c.b));
	}
	return map;
}
