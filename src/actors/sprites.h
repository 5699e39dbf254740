#pragma once
// The sprite table: every sprite name known, the standard ones of the game
// data first.

#include <cstdint>

#include "core/tarray.h"

struct spritedef_t
{
	// Four letters and a terminating zero.
	char name[5];
	uint8_t numframes;
	uint16_t spriteframes;
};

extern TArray<spritedef_t> sprites;
// The number of standard sprites at the start of the table; those defined
// by mods and skins follow.
extern unsigned NumStdSprites;
