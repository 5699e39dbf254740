// The second built-in synthesizer on the stream thread: mixing a song's
// notes by both interpolations, and the room reverb's fixed cost per frame.
// A 1,024-frame buffer at 44,100 Hz lasts 23.2 ms.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "softsynths/wildmidi_internal.h"
#include "softsynths/wildmidi_lib.h"
#include "softsynths/wildmidi_patch_builder.h"

namespace
{
constexpr int Frames = 1024;

// A folder with one looping sine patch as program 0, removed again.
class PatchFolder
{
public:
	PatchFolder()
	{
		char pattern[] = "/tmp/wildmidi-bench-XXXXXX";
		if (mkdtemp(pattern) != nullptr)
			path = pattern;
		Write("sine.pat", WildMidiFixtures::BuildPatch(WildMidiFixtures::PatchFile{{WildMidiFixtures::SineSample()}}));
		Write("bench.cfg", "0 sine\n");
	}
	~PatchFolder()
	{
		remove((path + "/sine.pat").c_str());
		remove((path + "/bench.cfg").c_str());
		rmdir(path.c_str());
	}
	std::string Config() const { return path + "/bench.cfg"; }

private:
	void Write(const char *name, const std::string &bytes)
	{
		std::ofstream(path + "/" + name, std::ios::binary) << bytes;
	}
	std::string path;
};

// ComputeOutput of 1,024 frames with the given number of looping notes,
// spread over the melodic channels; arg 0 is the enhanced interpolation.
void BM_WildMidi_Mix(benchmark::State &state)
{
	const bool enhanced = state.range(0) != 0;
	const int notes = int(state.range(1));
	PatchFolder folder;
	if (WildMidi_Init(folder.Config().c_str(), 44100, 0) != 0)
	{
		state.SkipWithError("the library did not start");
		return;
	}
	{
		WildMidi_Renderer renderer;
		renderer.SetOption(6, enhanced ? 2 : 0);
		for (int i = 0; i < notes; i++)
		{
			const int channel = i % 15 < 9 ? i % 15 : i % 15 + 1;
			renderer.ShortEvent(0x90 | channel, 36 + i / 15 * 5 + i % 15, 100);
		}
		std::vector<float> buffer(2 * Frames);
		renderer.ComputeOutput(buffer.data(), Frames);
		if (renderer.GetVoiceCount() != notes)
			state.SkipWithError("the notes did not all sound");
		for (auto _ : state)
		{
			renderer.ComputeOutput(buffer.data(), Frames);
			benchmark::DoNotOptimize(buffer.data());
		}
	}
	WildMidi_Shutdown();
	const double frames = double(state.iterations()) * Frames;
	state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
	state.counters["frames/s/note"] = benchmark::Counter(frames / notes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WildMidi_Mix)
	->ArgNames({"enhanced", "notes"})
	->Args({0, 8})
	->Args({0, 32})
	->Args({0, 64})
	->Args({1, 8})
	->Args({1, 32})
	->Args({1, 64});

void BM_WildMidi_Reverb(benchmark::State &state)
{
	_rvb *rvb = _WM_init_reverb(44100, 16.875f, 22.5f, 8.4375f, 16.875f);
	std::vector<int32_t> buffer(2 * Frames);
	for (size_t i = 0; i < buffer.size(); i++)
		buffer[i] = int32_t((i * 7919) % 65536) - 32768;
	for (auto _ : state)
	{
		_WM_do_reverb(rvb, buffer.data(), int(buffer.size()));
		benchmark::DoNotOptimize(buffer.data());
	}
	_WM_free_reverb(rvb);
	state.counters["frames/s"] =
		benchmark::Counter(double(state.iterations()) * Frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WildMidi_Reverb);
} // namespace
