#pragma once
// What the statistics show of an Impulse Tracker file, read from its own
// header and patterns.

#include <cstddef>
#include <cstdint>

#include "core/fstring.h"

struct FITInfo
{
	FString FormatName;
	FString TrackerVersion;
	int NumOrders = 0;
	int NumPatterns = 0;
	int NumChannels = 0;
};

// False when the header does not check out; every field is read inside the
// data, and patterns that lie outside it are skipped.
bool MOD_ReadITInfo(const uint8_t *data, size_t size, FITInfo &info);
