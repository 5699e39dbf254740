#pragma once
// The sprite table: every sprite name known, the standard ones of the game
// data first.

#include <cstdint>

#include "core/tarray.h"

struct spritedef_t
{
	// Four letters and a terminating zero.
	char name[5];
	uint8_t numFrames;    // 0 to 29
	// The sprite's first entry of SpriteFrames; 32 bits, as mods may make
	// more than 65,535 frames and no file keeps the number.
	uint32_t firstFrame;
};

extern TArray<spritedef_t> sprites;
// The number of standard sprites at the start of the table; those defined
// by mods and skins follow.
extern unsigned NumStdSprites;

// The index of a sprite name (its first four characters, upper-cased) in
// the table; with add, a name not there yet is appended, without it gives -1.
int GetSpriteIndex(const char *spritename, bool add = true);
