#pragma once
// The nearest colour of a palette.

#include <cstdint>

// The index in [first, end) whose colour (blue in the low byte, then green,
// then red) is nearest to r, g, b by the sum of squared differences; the
// lowest index wins ties, and an empty range gives first.
int BestColor(const uint32_t *pal, int r, int g, int b, int first, int end);

// BestColor for every colour of a cube of bits bits a channel (5 or 6):
// table[r << 2 * bits | g << bits | b] gets the match of the channels widened
// to eight bits by repeating their high bits (v << (8 - bits) | v >> (2 *
// bits - 8)). Every entry equals what BestColor gives for it.
void BestColorTable(const uint32_t *pal, int first, int end, int bits, uint8_t *table);
