#pragma once
// VGM files of a square tone on the SN76489 sound chip.

#include <cstdint>
#include <vector>

using FBytes = std::vector<uint8_t>;

struct FVgmFile
{
	// Samples at 44,100 Hz the tone lasts before the end mark.
	uint32_t ToneSamples = 22050;
	// Stored in the header when set: the total and the loop sample counts
	// (a loop starts at the first write).
	bool WithCounts = false;
	bool WithLoop = false;
	// Cut in the middle of its header.
	bool Damaged = false;
	FBytes Build() const;
};
