#pragma once
// Level setup.

// The effective compatibility words and their bits.
#include "platform/d_dmflags.h"

// Frees the current level's data.
void P_FreeLevelData();

// Whether a map of that name exists in the loaded game data.
bool P_CheckMapData(const char *mapname);
