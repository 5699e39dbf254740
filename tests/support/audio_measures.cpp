// Measures of rendered mixer output.

#include "support/audio_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace AudioMeasures
{

float Peak(const std::vector<float> &samples)
{
	float peak = 0;
	for (float v : samples)
		peak = std::max(peak, std::fabs(v));
	return peak;
}

double ToneRMS(const std::vector<float> &samples, double freq, double rate)
{
	if (samples.empty())
		return 0;
	const double w = 2 * M_PI * freq / rate;
	double re = 0, im = 0;
	for (size_t i = 0; i < samples.size(); i++)
	{
		re += samples[i] * std::cos(w * double(i));
		im -= samples[i] * std::sin(w * double(i));
	}
	// The amplitude of the tone, then its RMS.
	const double amplitude = 2 * std::sqrt(re * re + im * im) / double(samples.size());
	return amplitude / std::sqrt(2.0);
}

double EnergyFrom(const std::vector<float> &samples, size_t from, size_t count)
{
	if (from >= samples.size() || count == 0)
		return 0;
	const size_t end = std::min(samples.size(), from + count);
	double sum = 0;
	for (size_t i = from; i < end; i++)
		sum += double(samples[i]) * samples[i];
	return sum / double(end - from);
}

std::vector<unsigned char> Sine16(double freq, int rate, int frames, double amp, int channels)
{
	std::vector<unsigned char> out;
	out.reserve(size_t(frames) * size_t(channels) * 2);
	for (int i = 0; i < frames; i++)
	{
		const auto v = int16_t(std::lrint(std::sin(2 * M_PI * freq * i / rate) * amp * 32767));
		for (int c = 0; c < channels; c++)
		{
			out.push_back(uint8_t(v & 0xff));
			out.push_back(uint8_t((uint16_t(v) >> 8) & 0xff));
		}
	}
	return out;
}

} // namespace AudioMeasures
