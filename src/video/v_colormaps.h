#pragma once
// Lighting colormaps: 32 light levels of 256 bytes (level 0 brightest), one
// block per combination of light colour, fade colour and desaturation, made
// on first use and kept until the colormaps are rebuilt.

#include <cstdint>

#include "core/tarray.h"
#include "core/palentry.h"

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
// White light and black fade over the untouched copy of the loaded
// colormaps; not in the list.
extern FDynamicColormap FullNormalLight;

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

// A colormap of the game data; entry 0 of fakecmaps is the default.
struct FakeCmap
{
	char name[8];     // upper case, no terminator when all 8 are used
	PalEntry blend;   // average colour of its brightest row, alpha 255
	int lump;
};

extern TArray<FakeCmap> fakecmaps;
extern unsigned numfakecmaps;
// One block per entry of fakecmaps.
extern TArray<uint8_t> realcolormaps;
// A copy of realcolormaps as built, which level fade tables never change.
extern TArray<uint8_t> realfbcolormaps;
// True when the default colormap holds a colour that does not darken.
extern bool NormalLightHasFixedLights;

// Builds the lighting colormaps of the game palette.
void R_InitColormaps();
// Frees every colormap and lighting colormap but NormalLight itself.
void R_DeinitColormaps();
// Makes block 0 from the named colormap lump, or generates it.
void R_SetDefaultColormap(const char *name);
// 0 for "COLORMAP", the index of a loaded colormap, the water blend for
// "WATERMAP" when none is loaded, else 0.
uint32_t R_ColormapNumForName(const char *name);
uint32_t R_BlendForColormap(uint32_t map);

// A gradient of colours by brightness, from start to end factors.
struct FSpecialColormap
{
	float ColorizeStart[3];
	float ColorizeEnd[3];
	uint8_t Colormap[256];
	PalEntry GrayRamp[256];
};

extern TArray<FSpecialColormap> SpecialColormaps;
// Row m moves each colour m/31 of the way toward its grey.
extern uint8_t DesaturateColormap[31][256];

int AddSpecialColormap(float r1, float g1, float b1, float r2, float g2, float b2);
