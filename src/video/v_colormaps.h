#pragma once
// Lighting colormaps: one per combination of light colour, fade colour and
// desaturation, made on first use and kept for the rest of the run.

#include <cstdint>

#include "video/palentry.h"

struct FDynamicColormap
{
	PalEntry Color;      // the light colour
	PalEntry Fade;       // the colour of distance fading
	int Desaturate = 0;  // 0 to 255
	FDynamicColormap *Next = nullptr;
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
