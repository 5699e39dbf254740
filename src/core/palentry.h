#pragma once
// One palette entry as the hardware and the blending loops see it.

#include <cstdint>

// Four bytes in memory order blue, green, red and a fourth byte, so that on
// a little-endian machine the entry read as a 32-bit number is 0xAARRGGBB.
struct PalEntry
{
	uint8_t b, g, r, a;
};

static_assert(sizeof(PalEntry) == 4);
