#pragma once
// Nearest palette colour for an RGB value, for everything that turns a
// colour into a palette index.

#include <cstdint>

struct PalEntry;

class FColorMatcher
{
public:
	FColorMatcher() = default;
	explicit FColorMatcher(const uint32_t *palette) : Pal(palette) {}
	explicit FColorMatcher(const PalEntry *palette) : Pal(reinterpret_cast<const uint32_t *>(palette)) {}
	FColorMatcher(const FColorMatcher &other) = default;
	FColorMatcher &operator=(const FColorMatcher &other) = default;

	void SetPalette(const uint32_t *palette) { Pal = palette; }
	void SetPalette(const PalEntry *palette) { Pal = reinterpret_cast<const uint32_t *>(palette); }

	// Index 0 (transparent) and 255 are never chosen. Without a palette the
	// answer is 1.
	int Pick(int r, int g, int b) const;
	// Pick for every colour of a cube of bits bits a channel, widened to
	// eight bits by repeating the high bits, into table[r << 2 * bits | g <<
	// bits | b]: the same answers as one Pick each, found without searching
	// the whole palette for every entry.
	void PickTable(int bits, uint8_t *table) const;

private:
	// 256 colours, blue in the low byte, then green, then red.
	const uint32_t *Pal = nullptr;
};

// Without a palette until the video code sets the game's.
extern FColorMatcher ColorMatcher;
