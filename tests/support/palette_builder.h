#pragma once
// Palettes for tests: 768 bytes of red, green, blue triples with chosen
// duplicates, and the same colours laid out as the Build engine stores them.

#include <cstdint>
#include <vector>

using PaletteBytes = std::vector<uint8_t>;

struct PaletteColor
{
	uint8_t r, g, b;
};

// 256 colours that are all different and all far from grey: entry i is
// (i, i, 255) with the blue channel replaced by 255 - i below 128.
PaletteBytes DistinctPalette();
// Entry i is the grey (i, i, i), so that a blend's index is its brightness.
PaletteBytes GreyPalette();
void SetColor(PaletteBytes &pal, int index, PaletteColor color);
PaletteColor GetColor(const PaletteBytes &pal, int index);

// Entry i of the file is entry 255 - i of the palette; with sixbit every
// component is divided by 4.
PaletteBytes BuildPaletteFile(const PaletteBytes &pal, bool sixbit);
