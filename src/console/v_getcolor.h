#pragma once
// Colours written as text: "#rrggbb", "#rgb", "rrggbb", three components
// and the names of the X11R6RGB lump.

#include <cstdint>

#include "core/fstring.h"

class FScanner;
struct FScriptPosition;

// Parses colour text. With a palette pointer the result is the nearest
// game palette index (the pointer only selects that mode), otherwise
// 0xRRGGBB.
int V_GetColorFromString(const uint32_t *palette, const char *colorstring, FScriptPosition *sc = nullptr);
// "#rrggbb" for a colour name of the X11R6RGB lump, else an empty string.
FString V_GetColorStringByName(const char *name, FScriptPosition *sc = nullptr);
// By name first, then as colour text.
int V_GetColor(const uint32_t *palette, const char *str, FScriptPosition *sc = nullptr);
// The same for the scanner's current string, reported at its position.
int V_GetColor(const uint32_t *palette, FScanner &sc);
