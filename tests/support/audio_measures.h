#pragma once
// Measures of rendered mixer output beside those of SignalAnalysis: peak,
// the level of one frequency and the energy left after a burst.

#include <cstddef>
#include <vector>

namespace AudioMeasures
{
// The largest absolute value.
float Peak(const std::vector<float> &samples);
// The RMS that one frequency contributes (Goertzel over the whole span).
double ToneRMS(const std::vector<float> &samples, double freq, double rate);
// Mean square from a frame on, to the end (0 past the end).
double EnergyFrom(const std::vector<float> &samples, size_t from, size_t count);
// A mono sine of amplitude amp as signed 16-bit little-endian bytes.
std::vector<unsigned char> Sine16(double freq, int rate, int frames, double amp = 1.0, int channels = 1);
} // namespace AudioMeasures
