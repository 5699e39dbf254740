// Measurements on rendered audio for the synthesis tests.

#include "support/signal_analysis.h"

#include <cmath>
#include <complex>
#include <limits>

namespace SignalAnalysis
{
namespace
{
// Used by the transform, the Hann window and the single-frequency sums.
constexpr double PI = 3.14159265358979323846;

// In-place radix-2 transform; the length is a power of two.
void FFT(std::vector<std::complex<double>> &a)
{
	const size_t n = a.size();
	// Bit-reversal permutation: j tracks the reversed index of i, so for n = 8 index 1 swaps with
	// 4 and 3 with 6, and the i < j test swaps each pair only once.
	for (size_t i = 1, j = 0; i < n; i++)
	{
		size_t bit = n >> 1;
		for (; j & bit; bit >>= 1)
			j ^= bit;
		j ^= bit;
		if (i < j)
			std::swap(a[i], a[j]);
	}
	// Butterfly passes over blocks of doubling length. Each pass multiplies the upper half of a
	// block by the twiddle w, which steps by e^(-2πi/len).
	for (size_t len = 2; len <= n; len <<= 1)
	{
		const double angle = -2 * PI / double(len);
		const std::complex<double> wlen(std::cos(angle), std::sin(angle));
		for (size_t i = 0; i < n; i += len)
		{
			std::complex<double> w(1);
			for (size_t j = 0; j < len / 2; j++)
			{
				const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
				a[i + j] = u + v;
				a[i + j + len / 2] = u - v;
				w *= wlen;
			}
		}
	}
}

// Magnitude of the windowed signal's transform at one frequency.
double MagnitudeAt(const std::vector<double> &windowed, double rate, double f)
{
	// A direct sum at any frequency, not only at a bin, so the search below can evaluate between
	// bins; each call costs one pass over the samples.
	const double step = 2 * PI * f / rate;
	double re = 0, im = 0;
	for (size_t i = 0; i < windowed.size(); i++)
	{
		re += windowed[i] * std::cos(step * double(i));
		im -= windowed[i] * std::sin(step * double(i));
	}
	return std::hypot(re, im);
}

long FirstFrame(const std::vector<float> &samples, size_t window, double threshold, bool below)
{
	const std::vector<double> rms = WindowRMS(samples, window);
	for (size_t i = 0; i < rms.size(); i++)
		if (below ? rms[i] < threshold : rms[i] > threshold)
			return long(i * window);
	return -1;
}
} // namespace

std::vector<float> Channel(const std::vector<float> &frames, int channels, int which)
{
	std::vector<float> out;
	// A trailing partial frame still yields its sample when which falls inside it.
	out.reserve(frames.size() / size_t(channels));
	for (size_t i = size_t(which); i < frames.size(); i += size_t(channels))
		out.push_back(frames[i]);
	return out;
}

double ZeroCrossingFrequency(const std::vector<float> &samples, double rate)
{
	double first = -1, last = -1;
	long count = 0;
	for (size_t i = 1; i < samples.size(); i++)
	{
		if (samples[i - 1] < 0 && samples[i] >= 0)
		{
			// Interpolates where the signal crosses zero between samples i-1 and i: values -0.5
			// and 0.5 give t = (i - 1) + 0.5.
			const double t = double(i - 1) + samples[i - 1] / double(samples[i - 1] - samples[i]);
			if (count == 0)
				first = t;
			last = t;
			count++;
		}
	}
	if (count < 2)
		return 0;
	// count - 1 whole periods lie between the first and last crossing: 11 crossings spanning 1,000
	// samples at 44,100 Hz give 10 * 44,100 / 1,000 = 441 Hz.
	return double(count - 1) * rate / (last - first);
}

double DFTPeakFrequency(const std::vector<float> &samples, double rate, double lo, double hi)
{
	const size_t n = samples.size();
	if (n < 2)
		return 0;
	std::vector<double> windowed(n);
	for (size_t i = 0; i < n; i++)
		windowed[i] = samples[i] * (0.5 - 0.5 * std::cos(2 * PI * double(i) / double(n - 1)));
	size_t size = 1;
	// Padded with zeros up to the next power of two for the radix-2 transform; 1,000 samples
	// become 1,024.
	while (size < n)
		size <<= 1;
	std::vector<std::complex<double>> spectrum(size);
	for (size_t i = 0; i < n; i++)
		spectrum[i] = windowed[i];
	FFT(spectrum);
	const double binWidth = rate / double(size);
	size_t best = 0;
	double bestMagnitude = 0;
	// Bin 0 and the bins from size/2 up are skipped. A band that holds no bin leaves best at 0,
	// and the result is then 0.
	for (size_t k = 1; k < size / 2; k++)
	{
		const double f = double(k) * binWidth;
		if (f < lo || f > hi)
			continue;
		if (std::abs(spectrum[k]) > bestMagnitude)
		{
			bestMagnitude = std::abs(spectrum[k]);
			best = k;
		}
	}
	if (best == 0 || bestMagnitude == 0)
		return 0;
	// Golden-section search of the exact transform within a bin each side.
	double a = (double(best) - 1) * binWidth, b = (double(best) + 1) * binWidth;
	// The golden-ratio conjugate, about 0.618. Each step keeps that share of the bracket, so 30
	// steps shrink the two-bin bracket to about 2 * 0.618^30, near a millionth of a bin.
	const double ratio = (std::sqrt(5.0) - 1) / 2;
	double c = b - ratio * (b - a), d = a + ratio * (b - a);
	double fc = MagnitudeAt(windowed, rate, c), fd = MagnitudeAt(windowed, rate, d);
	for (int i = 0; i < 30; i++)
	{
		// The maximum lies toward c, so [d, b] is dropped and the old c becomes the new d, reusing
		// its magnitude.
		if (fc > fd)
		{
			b = d;
			d = c;
			fd = fc;
			c = b - ratio * (b - a);
			fc = MagnitudeAt(windowed, rate, c);
		}
		else
		{
			a = c;
			c = d;
			fc = fd;
			d = a + ratio * (b - a);
			fd = MagnitudeAt(windowed, rate, d);
		}
	}
	return (a + b) / 2;
}

std::vector<double> WindowRMS(const std::vector<float> &samples, size_t window)
{
	std::vector<double> out;
	// Only whole windows are measured: 1,000 samples in windows of 256 give 3 values, and the last
	// 232 samples are dropped.
	for (size_t start = 0; start + window <= samples.size(); start += window)
	{
		double sum = 0;
		for (size_t i = start; i < start + window; i++)
			sum += double(samples[i]) * samples[i];
		out.push_back(std::sqrt(sum / double(window)));
	}
	return out;
}

long FirstFrameBelow(const std::vector<float> &samples, size_t window, double threshold)
{
	return FirstFrame(samples, window, threshold, true);
}

long FirstFrameAbove(const std::vector<float> &samples, size_t window, double threshold)
{
	return FirstFrame(samples, window, threshold, false);
}

double RMS(const std::vector<float> &samples)
{
	// An empty buffer gives 0 instead of dividing by zero.
	if (samples.empty())
		return 0;
	double sum = 0;
	for (float s : samples)
		sum += double(s) * s;
	return std::sqrt(sum / double(samples.size()));
}

double LeftRightRatio(const std::vector<float> &stereo)
{
	const double left = RMS(Channel(stereo, 2, 0)), right = RMS(Channel(stereo, 2, 1));
	// Two silent channels count as balanced and give 1.
	if (right == 0)
		return left == 0 ? 1 : std::numeric_limits<double>::infinity();
	return left / right;
}
} // namespace SignalAnalysis
