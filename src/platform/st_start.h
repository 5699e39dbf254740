#pragma once
// What the start-up screen shows about the game being started.

#include <cstdint>

#include "core/fstring.h"

struct FStartupInfo
{
	FString Name;
	uint32_t FgColor = 0;  // 0xRRGGBB
	uint32_t BkColor = 0;
};

// Filled from the chosen base game where a mod left it empty.
extern FStartupInfo YelkStartupInfo;
