// The first built-in synthesizer on the stream thread: ComputeOutput of
// 1,024-frame blocks at 44,100 Hz (23.2 ms each) with looping voices, beside
// a plain loop that does the least per voice and frame: one interpolated
// read and two multiply-adds into the same interleaved stereo buffer. Read
// each renderer figure as a ratio to the plain loop at the same voice count.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "console/c_cvars.h"
#include "softsynths/timidity.h"
#include "softsynths/timidity_render_harness.h"

EXTERN_CVAR(Int, midi_voices)

namespace
{
constexpr int Frames = 1024;

void ReportRates(benchmark::State &state, int voices)
{
	const double frames = double(Frames) * double(state.iterations());
	state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
	state.counters["voice_frames_per_second"] = benchmark::Counter(frames * voices, benchmark::Counter::kIsRate);
}

void BM_PlainStereoVoiceLoop(benchmark::State &state)
{
	const int voices = int(state.range(0));
	constexpr int Length = 1000;
	std::vector<float> data(Length + 1);
	for (int i = 0; i <= Length; i++)
		data[size_t(i)] = float(sin(2 * M_PI * i / 100));
	std::vector<int64_t> offsets(static_cast<size_t>(voices), 0);
	std::vector<int64_t> increments(static_cast<size_t>(voices));
	for (int v = 0; v < voices; v++)
		increments[size_t(v)] = 4096 + 37 * v;
	std::vector<float> out(2 * Frames);
	const int64_t end = int64_t(Length) << 12;
	for (auto _ : state)
	{
		std::fill(out.begin(), out.end(), 0.f);
		for (int v = 0; v < voices; v++)
		{
			int64_t ofs = offsets[size_t(v)];
			const int64_t incr = increments[size_t(v)];
			const float left = 0.3f, right = 0.2f;
			for (int f = 0; f < Frames; f++)
			{
				const float *p = data.data() + (ofs >> 12);
				const float s = p[0] + (p[1] - p[0]) * (float(ofs & 4095) * (1.f / 4096));
				out[size_t(2 * f)] += left * s;
				out[size_t(2 * f + 1)] += right * s;
				ofs += incr;
				if (ofs >= end)
					ofs -= end;
			}
			offsets[size_t(v)] = ofs;
		}
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	ReportRates(state, voices);
}
BENCHMARK(BM_PlainStereoVoiceLoop)->Arg(8)->Arg(32)->Arg(64);

// Kinds: 0 GUS held at sustain (fixed gains), 1 GUS with vibrato and
// tremolo, 2 SoundFont in a long decay (a control tick every 44 frames).
void BM_Timidity_Render(benchmark::State &state)
{
	using namespace TimidityHarness;
	const int kind = int(state.range(0));
	const int voices = int(state.range(1));
	const int savedVoices = midi_voices;
	midi_voices = voices;
	std::vector<float> pool(1001);
	for (size_t i = 0; i < pool.size(); i++)
		pool[i] = float(sin(2 * M_PI * double(i) / 100));
	{
		FRenderHarness h(44100);
		Sample s;
		if (kind == 2)
		{
			s = SF2Sample(pool.data(), 1000);
			// About 17 minutes of decay: the envelope keeps updating.
			s.envelope.sf2 = {-32768, -32768, -32768, 12000, 960, -12000};
		}
		else
		{
			s = GusSample(std::vector<float>(pool.begin(), pool.end() - 1));
			if (kind == 1)
			{
				s.vibrato_depth = 100;
				s.vibrato_control_ratio = convert_vibrato_rate(h.Song.get(), 40);
				s.tremolo_depth = 100;
				s.tremolo_phase_increment = convert_tremolo_rate(h.Song.get(), 40);
			}
		}
		SetSlot(false, 0, 0, MakeInstrument({s}));
		for (int i = 0; i < voices; i++)
		{
			const int channel = i % 15 < 9 ? i % 15 : i % 15 + 1;
			h.Send(0x90 | channel, 36 + i, 100);
		}
		std::vector<float> out(2 * Frames);
		h.Song->ComputeOutput(out.data(), Frames);
		if (h.ActiveVoices() != voices)
			state.SkipWithError("the notes did not all sound");
		for (auto _ : state)
		{
			h.Song->ComputeOutput(out.data(), Frames);
			benchmark::DoNotOptimize(out.data());
		}
	}
	midi_voices = savedVoices;
	ReportRates(state, voices);
}
BENCHMARK(BM_Timidity_Render)->ArgsProduct({{0, 1, 2}, {8, 32, 64}})->ArgNames({"kind", "voices"});
} // namespace
