#pragma once
// The nearest colour of a palette.

#include <cstdint>

// The index in [first, end) whose colour (blue in the low byte, then green,
// then red) is nearest to r, g, b by the sum of squared differences; the
// lowest index wins ties, and an empty range gives first.
int BestColor(const uint32_t *pal, int r, int g, int b, int first, int end);
