#pragma once
// Lighting colormaps: 32 light levels of 256 bytes (level 0 brightest), one
// block per combination of light colour, fade colour and desaturation, made
// on first use and kept until the colormaps are rebuilt.

#include <cstdint>

#include "video/palentry.h"

// Bytes of one colormap block: 32 rows of 256.
constexpr int COLORMAP_BLOCK_SIZE = 32 * 256;

struct FDynamicColormap
{
	// The block; owned by every list member after NormalLight, null while
	// the renderer draws without colormaps.
	uint8_t *LightMaps = nullptr;
	PalEntry LightColor;   // exactly 0x00FFFFFF is white light
	PalEntry FadeColor;    // the colour darkness fades to
	int Desaturation = 0;  // 0 to 255 when set through ChangeColor
	FDynamicColormap *Next = nullptr;

	// Fills LightMaps from the three values; nothing without a block.
	void BuildLights();
	void ChangeColor(PalEntry lightcolor, int desaturate);
	void ChangeFade(PalEntry fadecolor);
	void ChangeColorFade(PalEntry lightcolor, PalEntry fadecolor);
	// Gives every list member without a block one and builds it.
	static void RebuildAllLights();
};

// White light, black fade, no desaturation; the head of the list of all
// colormaps.
extern FDynamicColormap NormalLight;

// The colormap of exactly that combination, created when new.
FDynamicColormap *GetSpecialLights(PalEntry lightcolor, PalEntry fadecolor, int desaturate);

// A palette entry as the 32-bit number 0xAARRGGBB, and back.
constexpr uint32_t PalEntryValue(PalEntry entry)
{
	return uint32_t(entry.b) | uint32_t(entry.g) << 8 | uint32_t(entry.r) << 16 | uint32_t(entry.a) << 24;
}

constexpr PalEntry MakePalEntry(uint32_t argb)
{
	return PalEntry{uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
}

// Builds the lighting colormaps of the game palette.
void R_InitColormaps();
