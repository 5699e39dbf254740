// The palette and the colormaps, from colour ramps.

#include "generator/testgame.h"

namespace
{

// The brightest colour of each ramp; the shades run from near black up to
// it.
const PaletteColor RampTops[16] = {
	{255, 255, 255}, {255, 40, 40}, {40, 255, 40}, {60, 60, 255},
	{255, 255, 60}, {60, 255, 255}, {255, 60, 255}, {255, 150, 30},
	{190, 120, 60}, {170, 170, 60}, {40, 170, 150}, {150, 80, 230},
	{255, 140, 170}, {130, 190, 255}, {170, 255, 80}, {180, 170, 150},
};

uint8_t Mix(int from, int to, int amount, int of)
{
	return uint8_t(from + (to - from) * amount / of);
}

PaletteColor Blend(PaletteColor c, PaletteColor to, int amount, int of)
{
	return {Mix(c.r, to.r, amount, of), Mix(c.g, to.g, amount, of), Mix(c.b, to.b, amount, of)};
}

// Light level 0 is full bright, 31 nearly black.
PaletteColor Darken(PaletteColor c, int level)
{
	return Blend(c, {0, 0, 0}, level, 32);
}

// The map of the invulnerable: the brightness inverted, in greys.
PaletteColor Inverse(PaletteColor c, int)
{
	const int grey = 255 - (c.r * 30 + c.g * 59 + c.b * 11) / 100;
	return {uint8_t(grey), uint8_t(grey), uint8_t(grey)};
}

PaletteColor Black(PaletteColor, int)
{
	return {0, 0, 0};
}

} // namespace

PaletteBytes TestGamePalette()
{
	PaletteBytes pal(768);
	for (int ramp = 0; ramp < 16; ramp++)
	{
		for (int shade = 0; shade < 16; shade++)
		{
			// The grey ramp starts at black; the others one step above it,
			// so that no two entries are the same.
			const int step = ramp == RAMP_GREY ? shade : shade + 1;
			const int of = ramp == RAMP_GREY ? 15 : 16;
			SetColor(pal, ramp * 16 + shade, Blend({0, 0, 0}, RampTops[ramp], step, of));
		}
	}
	return pal;
}

void AddPaletteLumps(WadBuilder &wad)
{
	const PaletteBytes base = TestGamePalette();
	// The normal palette, eight of pain (ever redder), four of picking up
	// (a pale gold) and one of the protective suit (green).
	PaletteBytes playpal = base;
	auto add = [&](PaletteColor to, int amount, int of) {
		for (int i = 0; i < 256; i++)
		{
			const PaletteColor c = Blend(GetColor(base, i), to, amount, of);
			playpal.insert(playpal.end(), {c.r, c.g, c.b});
		}
	};
	for (int i = 1; i <= 8; i++)
		add({255, 0, 0}, i, 9);
	for (int i = 1; i <= 4; i++)
		add({215, 186, 69}, i, 8);
	add({0, 255, 0}, 1, 8);
	wad.Lump("PLAYPAL", playpal);

	// Thirty-two light levels, the map of the invulnerable and one of black.
	PaletteBytes colormap;
	for (int level = 0; level < 32; level++)
	{
		const PaletteBytes map = ColormapOf(base, Darken, level);
		colormap.insert(colormap.end(), map.begin(), map.end());
	}
	for (ColorMapping special : {Inverse, Black})
	{
		const PaletteBytes map = ColormapOf(base, special, 0);
		colormap.insert(colormap.end(), map.begin(), map.end());
	}
	wad.Lump("COLORMAP", colormap);
}
