#pragma once
// Level setup.

// Frees the current level's data.
void P_FreeLevelData();

// Bits of the second word of the level's effective compatibility flags.
enum
{
	COMPATF2_POINTONLINE = 0x8, // the old fixed-point point-on-line-side test
};

// The second word of the current level's effective compatibility flags.
extern int i_compatflags2;

// Whether a map of that name exists in the loaded game data.
bool P_CheckMapData(const char *mapname);
