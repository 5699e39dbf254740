#pragma once
// The effects of the mixer's effects bus: a low-pass filter for the
// underwater sound and a small reverb that follows an environment's
// properties. Both work on stereo blocks in place and allocate only when
// they are set up.

#include <cstddef>
#include <vector>

struct REVERB_PROPERTIES;

// A two-pole low-pass filter per channel.
class FMixerLowPass
{
public:
	void SetCutoff(float hz, int rate);
	void Reset();
	void Process(float *stereo, int frames);

private:
	float B0 = 1, B1 = 0, B2 = 0, A1 = 0, A2 = 0;
	float Z1[2] = {}, Z2[2] = {};
};

// Early reflections and a late tail of parallel damped combs followed by
// all-pass diffusers, fed in mono and added to both outputs.
class FMixerReverb
{
public:
	// Sizes the delay lines for the rate; called once before use.
	void Init(int rate);
	// Takes up an environment's decay time, levels (millibels) and delays.
	void SetProperties(const REVERB_PROPERTIES &props);
	void Reset();
	// Adds the reverb of the mono input to the stereo output.
	void Process(const float *monoIn, float *stereoOut, int frames);
	bool Silent() const { return Wet == 0.f; }

private:
	struct FComb
	{
		std::vector<float> Line;
		size_t At = 0;
		float Feedback = 0;
		float Store = 0;
	};
	struct FAllPass
	{
		std::vector<float> Line;
		size_t At = 0;
	};

	int Rate = 48000;
	float Wet = 0;
	float Early = 0, Late = 0;
	float Damp = 0;
	size_t EarlyDelay = 0, LateDelay = 0;
	std::vector<float> PreDelay;
	size_t PreAt = 0;
	FComb Combs[2][4];
	FAllPass AllPasses[2][2];
};
