#pragma once
// A renderer of the sample synthesizer on instruments built in code: tone
// banks and drum sets are filled with samples the test describes, events
// are sent as (status, data 1, data 2) and output is read as interleaved
// stereo frames. Banks are emptied before and after.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "softsynths/timidity.h"
#include "support/signal_analysis.h"

namespace TimidityHarness
{
using namespace Timidity;

// Data for a sample record: copied with its guard value into memory the
// record's owner frees (GUS samples) or that the test keeps (SF2 samples).
inline float *CopyData(const std::vector<float> &values)
{
	float *data = static_cast<float *>(malloc((values.size() + 1) * sizeof(float)));
	memcpy(data, values.data(), values.size() * sizeof(float));
	data[values.size()] = values.empty() ? 0.f : values.back();
	return data;
}

inline std::vector<float> Ramp(int count, float first, float step)
{
	std::vector<float> v(static_cast<size_t>(count));
	for (int i = 0; i < count; i++)
		v[size_t(i)] = first + step * float(i);
	return v;
}

inline std::vector<float> SinePeriod(int count, float peak = 0.5f)
{
	std::vector<float> v(static_cast<size_t>(count));
	for (int i = 0; i < count; i++)
		v[size_t(i)] = peak * float(sin(2 * M_PI * i / count));
	return v;
}

// A GUS sample on the values, rooted at note 60, centred, looping over
// all of them, with a fast envelope held at its sustain point.
inline Sample GusSample(const std::vector<float> &values, int rate = 44100)
{
	Sample s{};
	s.data = CopyData(values);
	s.data_length = int32_t(values.size()) << FRACTION_BITS;
	s.loop_start = 0;
	s.loop_end = s.data_length;
	s.sample_rate = rate;
	s.low_freq = 0;
	s.high_freq = 1e9f;
	s.root_freq = float(note_to_freq(60));
	for (int i = 0; i < 6; i++)
		s.envelope.gf1.rate[i] = 63;
	const uint8_t offsets[6] = {250, 250, 250, 200, 100, 5};
	memcpy(s.envelope.gf1.offset, offsets, 6);
	s.low_vel = 0;
	s.high_vel = 127;
	s.type = INST_GUS;
	s.modes = PATCH_LOOPEN | PATCH_SUSTAIN | PATCH_NO_SRELEASE;
	s.scale_factor = 1024;
	s.scale_note = 60;
	Renderer::compute_pan(0.5, INST_GUS, s.left_offset, s.right_offset);
	return s;
}

// An SF2 sample: data belongs to the caller. Zero-time delay, default
// attack and hold, no decay to speak of and a quick release.
inline Sample SF2Sample(float *data, int count, int rate = 44100)
{
	Sample s{};
	s.data = data;
	s.data_length = count << FRACTION_BITS;
	s.loop_start = 0;
	s.loop_end = s.data_length;
	s.sample_rate = rate;
	s.low_freq = 0;
	s.high_freq = 1e9f;
	s.root_freq = float(note_to_freq(60));
	s.envelope.sf2 = {-32768, -12000, -12000, -32768, 0, -12000};
	s.low_vel = 0;
	s.high_vel = 127;
	s.type = INST_SF2;
	s.modes = PATCH_LOOPEN | PATCH_SUSTAIN;
	s.scale_factor = 1024;
	s.scale_note = 60;
	return s;
}

inline Instrument *MakeInstrument(const std::vector<Sample> &samples)
{
	auto *ip = new Instrument;
	ip->samples = int(samples.size());
	ip->sample = new Sample[samples.size()]();
	for (size_t i = 0; i < samples.size(); i++)
		ip->sample[i] = samples[i];
	return ip;
}

inline ToneBank *&Bank(bool drum, int bank)
{
	ToneBank **banks = drum ? drumset : tonebank;
	if (banks[bank] == nullptr)
		banks[bank] = new ToneBank;
	return banks[bank];
}

// Puts an instrument into a slot; the bank owns it from then on.
inline Instrument *SetSlot(bool drum, int bank, int slot, Instrument *ip)
{
	Bank(drum, bank)->instrument[slot] = ip;
	return ip;
}

struct FEvent
{
	int Frame; // rendered before the event is sent
	int Status, Data1, Data2;
};

class FRenderHarness
{
public:
	explicit FRenderHarness(float rate = 44100) : Rate(rate)
	{
		FreeAll();
		Song = std::make_unique<Renderer>(rate, "");
	}
	~FRenderHarness()
	{
		Song.reset();
		FreeAll();
	}

	void Send(int status, int d1, int d2 = 0) { Song->HandleEvent(status, d1, d2); }

	// Interleaved stereo frames, in blocks of at most the given size.
	std::vector<float> Render(int frames, int block = 512)
	{
		std::vector<float> out(size_t(frames) * 2);
		for (int done = 0; done < frames; done += block)
		{
			const int n = std::min(block, frames - done);
			Song->ComputeOutput(out.data() + size_t(done) * 2, n);
		}
		return out;
	}

	// Renders the events at their frames, then up to the total.
	std::vector<float> Play(const std::vector<FEvent> &events, int total)
	{
		std::vector<float> out;
		int at = 0;
		for (const FEvent &e : events)
		{
			if (e.Frame > at)
			{
				const std::vector<float> part = Render(e.Frame - at);
				out.insert(out.end(), part.begin(), part.end());
				at = e.Frame;
			}
			Send(e.Status, e.Data1, e.Data2);
		}
		const std::vector<float> rest = Render(total - at);
		out.insert(out.end(), rest.begin(), rest.end());
		return out;
	}

	int ActiveVoices() const
	{
		int n = 0;
		for (int i = 0; i < Song->voices; i++)
			n += (Song->voice[i].status & VOICE_RUNNING) != 0;
		return n;
	}

	float Rate;
	std::unique_ptr<Renderer> Song;
};

inline std::vector<float> Left(const std::vector<float> &stereo)
{
	return SignalAnalysis::Channel(stereo, 2, 0);
}
} // namespace TimidityHarness
