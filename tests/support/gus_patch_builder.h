#pragma once
// GUS patch files ("GF1PATCH110") for the synthesizers' tests, built from a
// description: header fields, and for each sample its data, loop, rates,
// frequencies, envelope, tremolo, vibrato, modes and scale.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FGusSampleDesc
{
	bool Bits16 = true;
	bool Unsigned = false;
	// Raw values as stored: signed or unsigned, 8 or 16 bits as above.
	std::vector<int> Data;
	// In samples; the builder stores bytes.
	uint32_t LoopStart = 0, LoopEnd = 0;
	uint8_t Fractions = 0;
	uint16_t Rate = 44100;
	uint32_t LowFreq = 0, HighFreq = 12543853, RootFreq = 261626; // milli-hertz
	uint8_t Panning = 7;
	uint8_t EnvRates[6] = {63, 63, 63, 63, 63, 63};
	uint8_t EnvOffsets[6] = {245, 245, 245, 245, 10, 10};
	uint8_t TremoloSweep = 0, TremoloRate = 0, TremoloDepth = 0;
	uint8_t VibratoSweep = 0, VibratoRate = 0, VibratoDepth = 0;
	// Besides the 16-bit and unsigned bits, which the builder sets.
	uint8_t Modes = 0;
	int16_t ScaleFrequency = 60;
	uint16_t ScaleFactor = 1024;
	// The data length field, when it must lie.
	std::optional<uint32_t> WaveSize;
};

struct FGusPatchDesc
{
	std::string Version = "110";
	std::string Identifier;
	std::string Description;
	int Instruments = 1;
	int Layers = 1;
	// The layer's sample count field, when it must lie.
	std::optional<int> SampleCount;
	std::vector<FGusSampleDesc> Samples;
	// The file ends after this many bytes, when set.
	std::optional<size_t> CutAt;
};

std::string BuildGusPatch(const FGusPatchDesc &desc);

// A linear ramp of 16-bit values from first, rising by step.
std::vector<int> RampData(int count, int first, int step);
