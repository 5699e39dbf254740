// Lighting colormaps.

#include "video/v_colormaps.h"

#include <algorithm>
#include <cstdlib>

#include "core/colormatcher.h"
#include "video/v_blend.h"
#include "video/v_palette.h"

FDynamicColormap NormalLight = {nullptr, MakePalEntry(0xffffff), MakePalEntry(0), 0, nullptr};

namespace
{

// Block 0: the normal light's, owned here rather than by the list.
uint8_t DefaultBlock[COLORMAP_BLOCK_SIZE];

} // namespace

void FDynamicColormap::BuildLights()
{
	if (LightMaps == nullptr)
		return;

	const int lr = LightColor.r * 256 / 255;
	const int lg = LightColor.g * 256 / 255;
	const int lb = LightColor.b * 256 / 255;
	// Computed in 64 bits and capped at full grey: values from map data or
	// scripts may be far beyond 255, and more than 256 would turn the
	// weight of the colour negative.
	const long long ds = (long long)Desaturation * 256 / 255;
	const int d = int(std::min<long long>(std::llabs(ds), 256));

	PalEntry work[256];
	PalEntry shade[256];
	if (d == 0)
	{
		std::copy(GPalette.Colors, GPalette.Colors + 256, work);
	}
	else
	{
		const int w = 256 - d;
		for (int i = 0; i < 256; i++)
		{
			const PalEntry c = GPalette.Colors[i];
			const int grey = ((77 * c.r + 143 * c.g + 37 * c.b) >> 8) * d;
			work[i] = PalEntry{uint8_t((grey + c.b * w) >> 8), uint8_t((grey + c.g * w) >> 8),
			    uint8_t((grey + c.r * w) >> 8), c.a};
		}
	}

	const bool white = PalEntryValue(LightColor) == 0x00ffffff;
	for (int l = 0; l < 32; l++)
	{
		DoBlending(work, shade, 256, FadeColor.r, FadeColor.g, FadeColor.b, l * 8);
		uint8_t *row = LightMaps + l * 256;
		for (int i = 0; i < 256; i++)
		{
			const PalEntry c = shade[i];
			row[i] = white ? uint8_t(ColorMatcher.Pick(c.r, c.g, c.b))
			               : uint8_t(ColorMatcher.Pick((c.r * lr) >> 8, (c.g * lg) >> 8, (c.b * lb) >> 8));
		}
	}
}

void FDynamicColormap::ChangeColor(PalEntry lightcolor, int desaturate)
{
	desaturate = std::clamp(desaturate, 0, 255);
	if (PalEntryValue(lightcolor) == PalEntryValue(LightColor) && desaturate == Desaturation)
		return;
	LightColor = lightcolor;
	Desaturation = desaturate;
	BuildLights();
}

void FDynamicColormap::ChangeFade(PalEntry fadecolor)
{
	if (PalEntryValue(fadecolor) == PalEntryValue(FadeColor))
		return;
	FadeColor = fadecolor;
	BuildLights();
}

void FDynamicColormap::ChangeColorFade(PalEntry lightcolor, PalEntry fadecolor)
{
	if (PalEntryValue(lightcolor) == PalEntryValue(LightColor) && PalEntryValue(fadecolor) == PalEntryValue(FadeColor))
		return;
	LightColor = lightcolor;
	FadeColor = fadecolor;
	BuildLights();
}

void FDynamicColormap::RebuildAllLights()
{
	for (FDynamicColormap *colormap = &NormalLight; colormap != nullptr; colormap = colormap->Next)
	{
		if (colormap->LightMaps == nullptr)
		{
			colormap->LightMaps = new uint8_t[COLORMAP_BLOCK_SIZE];
			colormap->BuildLights();
		}
	}
}

FDynamicColormap *GetSpecialLights(PalEntry lightcolor, PalEntry fadecolor, int desaturate)
{
	const uint32_t light = PalEntryValue(lightcolor);
	const uint32_t fade = PalEntryValue(fadecolor);
	for (FDynamicColormap *colormap = &NormalLight; colormap != nullptr; colormap = colormap->Next)
	{
		if (PalEntryValue(colormap->LightColor) == light && PalEntryValue(colormap->FadeColor) == fade &&
		    colormap->Desaturation == desaturate)
			return colormap;
	}

	// Members live until the colormaps are rebuilt: every surface of the
	// level may point at one. The software renderer always draws through
	// blocks, so a new member gets its block at once.
	auto *colormap = new FDynamicColormap;
	colormap->LightColor = lightcolor;
	colormap->FadeColor = fadecolor;
	colormap->Desaturation = desaturate;
	colormap->Next = NormalLight.Next;
	NormalLight.Next = colormap;
	colormap->LightMaps = new uint8_t[COLORMAP_BLOCK_SIZE];
	colormap->BuildLights();
	return colormap;
}

void R_InitColormaps()
{
	// Until colormap lumps are read, block 0 is generated for white light
	// and a black fade.
	NormalLight.LightMaps = DefaultBlock;
	NormalLight.LightColor = MakePalEntry(0xffffff);
	NormalLight.FadeColor = MakePalEntry(0);
	NormalLight.Desaturation = 0;
	NormalLight.BuildLights();

	// Members made for the previous palette are gone; levels ask again.
	for (FDynamicColormap *colormap = NormalLight.Next; colormap != nullptr;)
	{
		FDynamicColormap *next = colormap->Next;
		delete[] colormap->LightMaps;
		delete colormap;
		colormap = next;
	}
	NormalLight.Next = nullptr;
}
