// The underwater low-pass and the environment reverb of the mixer.

#include "sound/mixer/mixer_effects.h"

#include <algorithm>
#include <cmath>

#include "sound/s_environment.h"

namespace
{

// Delay lengths at 44.1 kHz, mutually prime so the combs do not ring
// together; the right side is offset for width.
constexpr int MixerCombLengths[4] = {1116, 1188, 1277, 1356};
constexpr int MixerAllPassLengths[2] = {556, 441};
constexpr int MixerStereoSpread = 23;
// The longest early plus late delay an environment may ask for.
constexpr double MixerMaxPreDelay = 0.4;

// Millibels to amplitude: -2000 mB gives 10^-1 = 0.1 and 0 gives 1. -10000 and below is silence.
float MillibelsToGain(double mb)
{
	if (mb <= -10000)
		return 0.f;
	return float(std::pow(10.0, mb / 2000.0));
}

} // namespace

void FMixerLowPass::SetCutoff(float hz, int rate)
{
	const double nyquist = rate * 0.5;
	// The cutoff is held between 10 Hz and 95% of Nyquist, so the coefficients stay finite. Q
	// 0.7071 gives a flat passband with no peak.
	const double fc = std::clamp(double(hz), 10.0, nyquist * 0.95);
	const double w = 2.0 * M_PI * fc / rate;
	const double q = 0.7071;
	const double alpha = std::sin(w) / (2.0 * q);
	const double cw = std::cos(w);
	const double a0 = 1.0 + alpha;
	B0 = float((1.0 - cw) / 2.0 / a0);
	B1 = float((1.0 - cw) / a0);
	B2 = B0;
	A1 = float(-2.0 * cw / a0);
	A2 = float((1.0 - alpha) / a0);
}

void FMixerLowPass::Reset()
{
	Z1[0] = Z1[1] = Z2[0] = Z2[1] = 0;
}

void FMixerLowPass::Process(float *stereo, int frames)
{
	for (int i = 0; i < frames; i++)
	{
		for (int c = 0; c < 2; c++)
		{
			const float x = stereo[i * 2 + c];
			// Transposed form: Z1 and Z2 carry each channel's state from block to block until
			// Reset clears them.
			const float y = B0 * x + Z1[c];
			Z1[c] = B1 * x - A1 * y + Z2[c];
			Z2[c] = B2 * x - A2 * y;
			stereo[i * 2 + c] = y;
		}
	}
}

void FMixerReverb::Init(int rate)
{
	Rate = rate;
	const double scale = rate / 44100.0;
	for (int side = 0; side < 2; side++)
	{
		for (int i = 0; i < 4; i++)
			Combs[side][i].Line.assign(size_t((MixerCombLengths[i] + side * MixerStereoSpread) * scale) + 1, 0.f);
		for (int i = 0; i < 2; i++)
			AllPasses[side][i].Line.assign(size_t((MixerAllPassLengths[i] + side * MixerStereoSpread) * scale) + 1, 0.f);
	}
	// Sized for the longest early-plus-late delay SetProperties allows (0.3 + 0.1 s), plus room
	// for the sample being written.
	PreDelay.assign(size_t(MixerMaxPreDelay * rate) + 2, 0.f);
	Reset();
}

void FMixerReverb::SetProperties(const REVERB_PROPERTIES &props)
{
	Wet = MillibelsToGain(props.Room);
	Early = std::min(MillibelsToGain(props.Reflections), 3.f);
	Late = std::min(MillibelsToGain(props.Reverb), 3.f);
	// RoomHF below 0 damps the tail's highs.
	Damp = std::clamp(1.f - MillibelsToGain(std::min(props.RoomHF, 0)), 0.f, 0.9f);
	const double early = std::clamp(double(props.ReflectionsDelay), 0.0, 0.3);
	const double late = std::clamp(double(props.ReverbDelay), 0.0, 0.1);
	EarlyDelay = size_t(early * Rate);
	// Capping at size - 1 keeps each read index behind the write index in Process.
	LateDelay = std::min(size_t((early + late) * Rate), PreDelay.size() - 1);
	const double decay = std::clamp(double(props.DecayTime), 0.1, 20.0);
	for (auto &side : Combs)
	{
		for (FComb &comb : side)
		{
			// The loop gain that loses 60 dB over the decay time.
			comb.Feedback = float(std::pow(10.0, -3.0 * double(comb.Line.size()) / (decay * Rate)));
		}
	}
}

void FMixerReverb::Reset()
{
	std::fill(PreDelay.begin(), PreDelay.end(), 0.f);
	PreAt = 0;
	for (auto &side : Combs)
		for (FComb &comb : side)
		{
			std::fill(comb.Line.begin(), comb.Line.end(), 0.f);
			comb.At = 0;
			comb.Store = 0;
		}
	for (auto &side : AllPasses)
		for (FAllPass &ap : side)
		{
			std::fill(ap.Line.begin(), ap.Line.end(), 0.f);
			ap.At = 0;
		}
}

void FMixerReverb::Process(const float *monoIn, float *stereoOut, int frames)
{
	// A silent environment, or a reverb never initialised, adds nothing and leaves the lines
	// untouched.
	if (Wet == 0.f || PreDelay.empty())
		return;
	const size_t pre = PreDelay.size();
	for (int i = 0; i < frames; i++)
	{
		PreDelay[PreAt] = monoIn[i];
		// The taps read EarlyDelay and LateDelay samples behind the write index. Adding pre before
		// the modulo keeps the index from going below zero.
		const float early = PreDelay[(PreAt + pre - EarlyDelay) % pre];
		const float lateIn = PreDelay[(PreAt + pre - LateDelay) % pre] * 0.015f;
		PreAt = (PreAt + 1) % pre;
		for (int side = 0; side < 2; side++)
		{
			float sum = 0;
			for (FComb &comb : Combs[side])
			{
				const float out = comb.Line[comb.At];
				// A one-pole low-pass in each comb's feedback, so a higher Damp takes the highs
				// out of the tail sooner.
				comb.Store = out * (1.f - Damp) + comb.Store * Damp;
				comb.Line[comb.At] = lateIn + comb.Store * comb.Feedback;
				comb.At = (comb.At + 1) % comb.Line.size();
				sum += out;
			}
			for (FAllPass &ap : AllPasses[side])
			{
				const float buffered = ap.Line[ap.At];
				ap.Line[ap.At] = sum + buffered * 0.5f;
				ap.At = (ap.At + 1) % ap.Line.size();
				// All-pass diffusion with gain 0.5 spreads the comb echoes in time without
				// colouring their level.
				sum = buffered - sum;
			}
			stereoOut[i * 2 + side] += Wet * (Early * early * 0.5f + Late * sum);
		}
	}
}
