#pragma once
// Turning the 8-bit canvas into the pixels of a display surface of 8, 16,
// 24 or 32 bits: a palette routine makes the native value of each index,
// a conversion routine copies (and optionally scales) through it.

#include <cstdint>

#include "core/palentry.h"

struct PfxState
{
	union
	{
		struct
		{
			uint16_t Red, Green, Blue;
		} Bits16;
		struct
		{
			uint32_t Red, Green, Blue;
		} Bits32;
	} Masks;
	uint8_t RedShift;
	uint8_t BlueShift;
	uint8_t GreenShift;
	// Bit 0 red, bit 1 blue, bit 2 green: set when shifted left.
	uint8_t ShiftFlags;

	// Fills GPfxPal; null for 8-bit surfaces.
	void (*SetPalette)(const PalEntry *palette);
	// Steps and fractions are 16.16 fixed point; destpitch is in bytes.
	void (*Convert)(const uint8_t *src, int srcpitch, void *dest, int destpitch, int destwidth, int destheight,
	    int xstep, int ystep, int xfrac, int yfrac);

	// bits -8 copies indices, 8 looks them up; a depth or 24-bit layout
	// that cannot be drawn is a fatal error.
	void SetFormat(int bits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);
};

extern PfxState GPfx;

// GPfx.Convert of a whole unscaled frame: in bands of rows on the drawing
// threads when the frame is large enough to gain from them, which gives
// the same pixels as one call.
void PfxConvertFrame(const uint8_t *src, int srcpitch, void *dest, int destpitch, int width, int height);

// The native value of each palette index.
union PfxPalette
{
	uint8_t Pal8[1024];
	uint16_t Pal16[256];
	uint32_t Pal32[256];
};
extern PfxPalette GPfxPal;
