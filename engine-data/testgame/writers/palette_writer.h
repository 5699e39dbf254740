#pragma once
// The palette writer shared by the test game's generator and the tests:
// 768 bytes of red, green, blue triples, test palettes with chosen
// duplicates, the same colours laid out as the Build engine stores them, and
// colormaps made by nearest-colour search.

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

// The index of the colour nearest to (r, g, b) by squared distance among
// entries first to end - 1, the lowest index on a tie.
int NearestColor(const PaletteBytes &pal, int r, int g, int b, int first = 0, int end = 256);
// A 256-byte colormap: entry i is the colour nearest to the mapping of
// colour i.
using ColorMapping = PaletteColor (*)(PaletteColor color, int level);
PaletteBytes ColormapOf(const PaletteBytes &pal, ColorMapping mapping, int level);
