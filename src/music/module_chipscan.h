#pragma once
// Chip-like module samples (short, hard-edged waves) sound wrong when
// smoothed by interpolation; this tells them apart.

#include <cstdint>

struct FChipSample
{
	long Length = 0; // frames
	int Bits = 8;    // 8 or 16, signed
	int Channels = 1; // 1, or 2 interleaved
	bool Loop = false;
	bool PingPong = false;
	long LoopStart = 0;
	long LoopEnd = 0;
	bool SustainLoop = false;
	bool SustainPingPong = false;
	long SustainStart = 0;
	long SustainEnd = 0;
	const void *Data = nullptr;
};

// True when the sample's interpolation is to be turned off: shorter than
// sizeForce, or shorter than sizeScan with a jump larger than threshold
// percent of full scale.
bool MOD_IsChipSample(const FChipSample &sample, int sizeForce, int sizeScan, int threshold);
