#pragma once
// Level setup.

// The effective compatibility words and their bits.
#include "platform/d_dmflags.h"

// Frees the current level's data.
void P_FreeLevelData();

// Whether a map of that name exists in the loaded game data.
bool P_CheckMapData(const char *mapname);

// Frees the block arenas of the current level.
void P_FreeExtraLevelData();
// The play code's start-up: effects, terrain, key messages and sprites.
void P_Init();
