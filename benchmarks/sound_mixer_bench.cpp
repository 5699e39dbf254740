// The mixer's inner loop: N positioned mono voices of an 11,025 Hz sample,
// resampled to 48,000 Hz and panned into a 1,024-frame float stereo buffer,
// against a plain copy of the bytes those voices read and write.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "console/c_cvars.h"
#include "sound/i_sound.h"
#include "sound/mixer/mixer_renderer.h"
#include "sound/s_channel.h"

EXTERN_CVAR(String, snd_resampler)
EXTERN_CVAR(Int, snd_channels)

namespace
{

constexpr int MixBenchFrames = 1024;
constexpr int MixBenchSampleRate = 11025;
constexpr int MixBenchOutputRate = 48000;

void BM_MixVoices(benchmark::State &state)
{
	const int voices = int(state.range(0));
	const bool cubic = state.range(1) != 0;
	const std::string savedResampler = static_cast<const char *>(snd_resampler);
	const int savedChannels = snd_channels;
	snd_resampler = cubic ? "Cubic" : "Linear";
	// Every voice is mixed, none runs silently.
	snd_channels = voices;
	auto mixer = std::make_unique<MixerSoundRenderer>(false);
	SoundRenderer *saved = GSnd;
	GSnd = mixer.get();

	std::vector<uint8_t> data(size_t(MixBenchSampleRate) * 2);
	for (int i = 0; i < MixBenchSampleRate; i++)
	{
		const auto v = int16_t(std::lrint(std::sin(i * 0.05) * 16000));
		memcpy(&data[size_t(i) * 2], &v, 2);
	}
	SoundHandle sample = mixer->LoadSoundRaw(data.data(), int(data.size()), MixBenchSampleRate, 1, 16, 0, -1, false).Handle;
	SoundListener listener = {};
	listener.valid = true;
	FRolloffInfo rolloff = {1, 0, 2000};
	for (int i = 0; i < voices; i++)
	{
		const TVector3<float> pos(float(100 + i), 0, float(i * 7 - 300));
		mixer->StartSound3D(sample, &listener, 0.5f, &rolloff, 1.f, 128, 0, pos, TVector3<float>(0, 0, 0), 0, SSF_LOOP,
			nullptr);
	}
	std::vector<float> out(MixBenchFrames * 2);
	for (auto _ : state)
	{
		mixer->Mix(out.data(), MixBenchFrames);
		benchmark::DoNotOptimize(out.data());
	}
	state.counters["ns_per_voice_frame"] = benchmark::Counter(double(state.iterations()) * voices * MixBenchFrames,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	mixer->UnloadSound(sample);
	GSnd = saved;
	mixer.reset();
	while (Channels != nullptr)
		S_ReturnChannel(Channels);
	snd_resampler = savedResampler.c_str();
	snd_channels = savedChannels;
}

// The same bytes moved once: each voice's source frames (float mono at
// 11,025/48,000 of the output frames) and the 8-byte output frames.
void BM_MixMemcpy(benchmark::State &state)
{
	const int voices = int(state.range(0));
	const size_t sourceBytes = size_t(MixBenchFrames) * MixBenchSampleRate / MixBenchOutputRate * sizeof(float);
	const size_t bytes = size_t(voices) * (sourceBytes + size_t(MixBenchFrames) * 8);
	std::vector<uint8_t> from(bytes, 1), to(bytes);
	for (auto _ : state)
	{
		memcpy(to.data(), from.data(), bytes);
		benchmark::DoNotOptimize(to.data());
	}
	state.counters["ns_per_voice_frame"] = benchmark::Counter(double(state.iterations()) * voices * MixBenchFrames,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A fill that writes nothing new: only the conversion and resampling count.
bool BenchTrivialFill(SoundStream *, void *buff, int len, void *)
{
	benchmark::DoNotOptimize(buff);
	benchmark::DoNotOptimize(len);
	return true;
}

// One music stream mixed into 1,024 frames at 48 kHz: a 49,716 Hz mono float
// stream (argument 0) or a 44,100 Hz stereo 16-bit one (argument 1).
void BM_StreamFillResample(benchmark::State &state)
{
	const bool stereo16 = state.range(0) != 0;
	auto mixer = std::make_unique<MixerSoundRenderer>(false);
	SoundRenderer *saved = GSnd;
	GSnd = mixer.get();
	SoundStream *stream = stereo16 ? mixer->CreateStream(BenchTrivialFill, 32768, 0, 44100, nullptr)
	                               : mixer->CreateStream(BenchTrivialFill, 14204, STREAMF_FLOAT | STREAMF_MONO, 49716, nullptr);
	stream->Play(true, 1.f);
	std::vector<float> out(MixBenchFrames * 2);
	for (auto _ : state)
	{
		mixer->Mix(out.data(), MixBenchFrames);
		benchmark::DoNotOptimize(out.data());
	}
	state.counters["ns_per_output_frame"] = benchmark::Counter(double(state.iterations()) * MixBenchFrames,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	delete stream;
	GSnd = saved;
}

} // namespace

BENCHMARK(BM_StreamFillResample)->Arg(0)->Arg(1);
BENCHMARK(BM_MixVoices)->ArgsProduct({{1, 8, 32, 128}, {0, 1}});
BENCHMARK(BM_MixMemcpy)->Arg(1)->Arg(8)->Arg(32)->Arg(128);
