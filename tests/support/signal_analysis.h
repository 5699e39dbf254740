#pragma once
// Numbers measured on rendered audio: frequency, level over time and
// stereo balance. Synthesis tests state tolerances on these, never exact
// dumps of whole buffers.

#include <cstddef>
#include <vector>

namespace SignalAnalysis
{
// One channel of interleaved frames.
std::vector<float> Channel(const std::vector<float> &frames, int channels, int which);

// Frequency from the rising zero crossings, timed between samples by
// linear interpolation; 0 with fewer than two crossings.
double ZeroCrossingFrequency(const std::vector<float> &samples, double rate);

// Frequency of the strongest peak of a Hann-windowed spectrum between lo and
// hi Hz, refined between bins; 0 for a silent signal.
double DFTPeakFrequency(const std::vector<float> &samples, double rate, double lo, double hi);

// RMS of consecutive windows of the given length (a shorter last window is
// dropped).
std::vector<double> WindowRMS(const std::vector<float> &samples, size_t window);

// The first frame of the first window whose RMS is below (or above) the
// threshold, or -1 when none is.
long FirstFrameBelow(const std::vector<float> &samples, size_t window, double threshold);
long FirstFrameAbove(const std::vector<float> &samples, size_t window, double threshold);

double RMS(const std::vector<float> &samples);

// RMS of the left channel over that of the right, for interleaved stereo;
// infinity when the right is silent and the left not.
double LeftRightRatio(const std::vector<float> &stereo);
} // namespace SignalAnalysis
