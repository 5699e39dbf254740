#pragma once
// Translation of binary-layout line and sector types into the engine's
// specials, arguments, flags and activations.

#include <cstdint>

struct line_t;

// A line record of the Yelk layout as read from LINEDEFS. Flags, special and
// tag are 16-bit values that translation reads unsigned or signed.
struct maplinedef_t
{
	uint16_t v1;
	uint16_t v2;
	int16_t flags;
	int16_t special;
	int16_t tag;
	uint16_t sidenum[2]; // 0xFFFF: no side
};

// Sets the line's flags, special, args, activation and perhaps alpha from
// the record through the loaded translator. With a line index of 0 or more
// the tag also becomes that level line's ID; with -1 no level table is
// touched, so a temporary line can be translated.
void P_TranslateLineDef(line_t *ld, maplinedef_t *mld, int lineindexforid = -1);
// The engine's sector special for a binary-layout sector type.
int P_TranslateSectorSpecial(int special);
// Maps that send teleporters to a destination by sector tag: destinations
// in untagged sectors get thing ID 1, and the teleport lines without a
// target aim at it.
void P_TranslateTeleportThings();
