#pragma once
// The game palette: the 256 colours every 8-bit surface indexes, the index
// that stands in for colour 0 (transparent in images), remapping foreign
// palettes onto it, the screen flash and RGB/HSV conversions.

#include <cstdint>

#include "console/c_cvars.h"
#include "console/v_getcolor.h"
#include "core/fstring.h"
#include "core/palentry.h"
#include "video/v_bestcolor.h"
#include "video/v_blend.h"

struct FPalette
{
	FPalette() = default;
	explicit FPalette(const uint8_t *rgb) { SetPalette(rgb); }

	// 768 bytes: 256 triples of red, green, blue.
	void SetPalette(const uint8_t *rgb);
	// Chooses the substitute for index 0 from duplicate colours.
	void MakeGoodRemap();
	// Maps numcolors (at most 256) foreign colours onto this palette; where
	// useful is given and useful[i] is 0, remap[i] is 0 and i is not matched.
	void MakeRemap(const uint32_t *colors, uint8_t *remap, const uint8_t *useful, int numcolors) const;

	PalEntry Colors[256];
	// Identity, except entry 0 (the substitute for colour 0) and the entry
	// freed for it, which points at its duplicate.
	uint8_t DrawRemap[256];
	uint8_t NearestWhite;
	uint8_t NearestBlack;
};

// Zero until InitPalette.
extern FPalette GPalette;

// Loads the game palette, chooses the substitute for index 0, points
// ColorMatcher at it and builds the colormaps.
void InitPalette();

// The flash last sent to the frame buffer: colour 0 to 255, alpha 0 to 256.
extern int BlendR, BlendG, BlendB, BlendA;
// The blend of the height section the view is in; alpha 0 to 1.
extern int BaseBlendR, BaseBlendG, BaseBlendB;
extern float BaseBlendA;

// Sends the flash to the frame buffer unless nothing would change.
void V_SetBlend(int blendr, int blendg, int blendb, int blenda);
// Sends it always.
void V_ForceBlend(int blendr, int blendg, int blendb, int blenda);

// Components 0 to 1, hue in degrees 0 to 360.
void RGBtoHSV(float r, float g, float b, float *h, float *s, float *v);
void HSVtoRGB(float *r, float *g, float *b, float h, float s, float v);

EXTERN_CVAR(Float, Gamma)
