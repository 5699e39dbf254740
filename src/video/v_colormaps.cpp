// Lighting colormaps.

#include "video/v_colormaps.h"

FDynamicColormap NormalLight = {MakePalEntry(0xffffff), MakePalEntry(0), 0, nullptr};

FDynamicColormap *GetSpecialLights(PalEntry lightcolor, PalEntry fadecolor, int desaturate)
{
	uint32_t light = PalEntryValue(lightcolor);
	uint32_t fade = PalEntryValue(fadecolor);
	for (FDynamicColormap *colormap = &NormalLight; colormap != nullptr; colormap = colormap->Next)
	{
		if (PalEntryValue(colormap->Color) == light && PalEntryValue(colormap->Fade) == fade &&
		    colormap->Desaturate == desaturate)
			return colormap;
	}

	// Colormaps live as long as the program: every surface of every level may
	// point at one.
	auto *colormap = new FDynamicColormap;
	colormap->Color = lightcolor;
	colormap->Fade = fadecolor;
	colormap->Desaturate = desaturate;
	colormap->Next = NormalLight.Next;
	NormalLight.Next = colormap;
	return colormap;
}

void R_InitColormaps()
{
}
