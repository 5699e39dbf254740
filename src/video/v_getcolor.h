#pragma once
// Colours named by a script.

#include <cstdint>

class FScanner;

// The colour named by the scanner's current string. With a null palette
// the result is 0xRRGGBB.
uint32_t V_GetColor(const uint32_t *palette, FScanner &sc);
