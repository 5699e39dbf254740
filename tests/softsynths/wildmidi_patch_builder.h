#pragma once
// GUS patch files written byte by byte for the second built-in
// synthesizer's tests and benchmarks.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "softsynths/wildmidi_internal.h"

namespace WildMidiFixtures
{
// One sample of a patch file, in the file's own terms: values as they are
// stored (bytes or 16-bit words), loop points in samples.
struct PatchSample
{
	std::vector<int> values = std::vector<int>(64, 0);
	bool wide = false;
	uint8_t modes = 0; // besides the 16-bit bit, which `wide` sets
	uint32_t loopStart = 0, loopEnd = 0;
	uint8_t fraction = 0;
	uint16_t rate = 44100;
	uint32_t low = 0, high = 0xFFFFFFFF, root = 261626; // milli-hertz
	uint8_t rates[6] = {63, 63, 63, 63, 63, 63};
	uint8_t offsets[6] = {255, 255, 255, 0, 0, 0};
	// Overrides of the header fields, for hostile files.
	long dataBytes = -1; // the length the header claims
};

struct PatchFile
{
	std::vector<PatchSample> samples;
	std::string version = "110";
	uint8_t instruments = 1;
	uint8_t layers = 1;
	int claimedSamples = -1; // the count byte; -1 for the real count
	long cutAt = -1;         // the file's length when cut short
};

inline void Put16(std::string &out, size_t at, uint32_t v)
{
	out[at] = char(v & 0xFF);
	out[at + 1] = char((v >> 8) & 0xFF);
}

inline void Put32(std::string &out, size_t at, uint32_t v)
{
	Put16(out, at, v & 0xFFFF);
	Put16(out, at + 2, v >> 16);
}

inline std::string BuildPatch(const PatchFile &file)
{
	std::string out(239, '\0');
	const std::string magic = "GF1PATCH" + file.version;
	out.replace(0, magic.size(), magic);
	out.replace(12, 9, "ID#000002");
	out[82] = char(file.instruments);
	out[151] = char(file.layers);
	out[198] = char(file.claimedSamples >= 0 ? file.claimedSamples : int(file.samples.size()));
	for (const PatchSample &s : file.samples)
	{
		const unsigned width = s.wide ? 2 : 1;
		std::string header(96, '\0');
		header[7] = char(s.fraction);
		const uint32_t bytes = s.dataBytes >= 0 ? uint32_t(s.dataBytes) : uint32_t(s.values.size() * width);
		Put32(header, 8, bytes);
		Put32(header, 12, s.loopStart * width);
		Put32(header, 16, s.loopEnd * width);
		Put16(header, 20, s.rate);
		Put32(header, 22, s.low);
		Put32(header, 26, s.high);
		Put32(header, 30, s.root);
		for (int i = 0; i < 6; i++)
		{
			header[37 + i] = char(s.rates[i]);
			header[43 + i] = char(s.offsets[i]);
		}
		header[55] = char(s.modes | (s.wide ? SAMPLE_16BIT : 0));
		out += header;
		for (int v : s.values)
		{
			out += char(v & 0xFF);
			if (s.wide)
				out += char((v >> 8) & 0xFF);
		}
	}
	if (file.cutAt >= 0)
		out.resize(size_t(file.cutAt));
	return out;
}

// A looping sine of one period, 16-bit signed, whose root is the given
// pitch in milli-hertz at the sample's own rate.
inline PatchSample SineSample(int period = 100, uint32_t root = 261626, int amplitude = 16000)
{
	PatchSample s;
	s.wide = true;
	s.values.resize(size_t(period));
	for (int i = 0; i < period; i++)
		s.values[size_t(i)] = int(std::lround(amplitude * std::sin(2.0 * M_PI * i / period)));
	s.loopStart = 0;
	s.loopEnd = uint32_t(period);
	s.modes = SAMPLE_LOOP;
	s.root = root;
	// One period sounds at the root when played at this rate.
	s.rate = uint16_t(std::lround(root / 1000.0 * period));
	return s;
}
} // namespace WildMidiFixtures
