/*
 * Writes a GUS patch as a byte string. The file header comes first, then one instrument header,
 * then one layer header, then a header and the data for each sample. Numbers are little-endian and
 * text fields are fixed width. Optional fields in the description can override the counts and
 * sizes the builder would otherwise compute, and CutAt truncates the finished file.
 */
#include "support/gus_patch_builder.h"

#include <cstring>

namespace
{
// Only the low two bytes are written, low byte first, so larger values lose their high bits.
void GusPut16(std::string &out, uint32_t value)
{
	out += char(value & 0xFF);
	out += char((value >> 8) & 0xFF);
}

void GusPut32(std::string &out, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		out += char((value >> (i * 8)) & 0xFF);
}

// A text field of fixed width, zero-padded.
void GusField(std::string &out, const std::string &text, size_t width)
{
	std::string field(width, '\0');
	memcpy(field.data(), text.data(), text.size() < width ? text.size() : width);
	out += field;
}
} // namespace

// Example: count 3, first 10, step 5 gives 10, 15, 20.
std::vector<int> RampData(int count, int first, int step)
{
	std::vector<int> data;
	for (int i = 0; i < count; i++)
		data.push_back(first + i * step);
	return data;
}

std::string BuildGusPatch(const FGusPatchDesc &desc)
{
	std::string out = "GF1PATCH";
	// A Version of "110" is padded to 4 bytes, so the file opens with "GF1PATCH110" followed by a
	// zero byte.
	GusField(out, desc.Version, 4);
	GusField(out, desc.Identifier, 10);
	GusField(out, desc.Description, 60);
	out += char(desc.Instruments);
	out += char(14); // voices
	out += char(0);  // channels
	GusPut16(out, uint32_t(desc.Samples.size()));
	GusPut16(out, 127); // master volume
	GusPut32(out, 0);   // data size
	out += std::string(36, '\0');

	// Instrument header.
	GusPut16(out, 0);
	GusField(out, "test", 16);
	GusPut32(out, 0);
	out += char(desc.Layers);
	out += std::string(40, '\0');

	// Layer header.
	out += char(0);
	out += char(0);
	GusPut32(out, 0);
	// SampleCount, when set, replaces the real number of samples written below, so the two can
	// disagree.
	out += char(desc.SampleCount ? *desc.SampleCount : int(desc.Samples.size()));
	out += std::string(40, '\0');

	for (const FGusSampleDesc &s : desc.Samples)
	{
		// The builder turns sample counts into byte counts by multiplying by width. For example,
		// 100 16-bit values give a wave size of 200 and a loop end of 50 stored as 100.
		const uint32_t width = s.Bits16 ? 2 : 1;
		GusField(out, "wave", 7);
		out += char(s.Fractions);
		GusPut32(out, s.WaveSize ? *s.WaveSize : uint32_t(s.Data.size()) * width);
		GusPut32(out, s.LoopStart * width);
		GusPut32(out, s.LoopEnd * width);
		GusPut16(out, s.Rate);
		GusPut32(out, s.LowFreq);
		GusPut32(out, s.HighFreq);
		GusPut32(out, s.RootFreq);
		GusPut16(out, 512); // tune
		out += char(s.Panning);
		for (uint8_t r : s.EnvRates)
			out += char(r);
		for (uint8_t o : s.EnvOffsets)
			out += char(o);
		for (uint8_t b : {s.TremoloSweep, s.TremoloRate, s.TremoloDepth, s.VibratoSweep, s.VibratoRate, s.VibratoDepth})
			out += char(b);
		// The 16-bit and unsigned bits are always derived from Bits16 and Unsigned and ORed over
		// Modes.
		out += char(s.Modes | (s.Bits16 ? 0x01 : 0) | (s.Unsigned ? 0x02 : 0));
		GusPut16(out, uint16_t(s.ScaleFrequency));
		GusPut16(out, s.ScaleFactor);
		out += std::string(36, '\0');
		for (int v : s.Data)
		{
			// 16-bit values are masked to their low 16 bits, so -1 is written as FF FF; 8-bit
			// values keep only the low byte.
			if (s.Bits16)
				GusPut16(out, uint32_t(v) & 0xFFFF);
			else
				out += char(v & 0xFF);
		}
	}
	// The cut comes last, so it can fall inside any header or sample.
	if (desc.CutAt && *desc.CutAt < out.size())
		out.resize(*desc.CutAt);
	return out;
}
