#pragma once
// Colour texts.

#include <cstdint>

#include "core/fstring.h"

struct FScriptPosition;

// Reads "#rrggbb", "#rgb", "rrggbb" or three blank-separated hexadecimal
// components. With a null palette the result is 0xRRGGBB.
int V_GetColorFromString(const uint32_t *palette, const char *colorstring, FScriptPosition *sc = nullptr);
// The colour text of a colour name from the X11R6RGB lump, or an empty
// string when the name is unknown.
FString V_GetColorStringByName(const char *name, FScriptPosition *sc = nullptr);

// The blend of the whole palette towards a colour (screen flashes, and none
// in the full console): components 0 to 255, a 0 to 256. Kept until the
// palette code applies it.
void V_SetBlend(int blendr, int blendg, int blendb, int blenda);
extern int BlendR, BlendG, BlendB, BlendA;
