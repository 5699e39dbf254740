// The software-synthesizer base on the mixer's side: event dispatch, the
// streamer's refills and the reader's MakeEvents per stream buffer. A
// 2,048-frame buffer at 44,100 Hz lasts 46.4 ms; all of this must stay a
// small fraction of it.

#include <benchmark/benchmark.h>

#include <vector>

#include "music/softsynth_device.h"
#include "sound/i_sound.h"
#include "sound/i_soundnull.h"
#include "support/script_midi_song.h"

namespace
{

// A stream the benchmark fills itself.
class BenchStream : public SoundStream
{
public:
	bool Play(bool, float) override { return true; }
	void Stop() override {}
	void SetVolume(float) override {}
	bool SetPaused(bool) override { return true; }
	unsigned int GetPosition() override { return 0; }
	bool IsEnded() override { return false; }
};

class BenchRenderer : public NullSoundRenderer
{
public:
	float GetOutputRate() override { return 44100; }
	SoundStream *CreateStream(StreamFillFunc, int, int, int, void *) override { return new BenchStream; }
	MIDIDevice *CreateMIDIDevice() const override { return Next; }
	MIDIDevice *Next = nullptr;
};

// Counts the events and renders nothing.
class BenchSynth : public SoftSynthMIDIDevice
{
public:
	int Open(MidiCallback callback, void *userdata) override { return OpenStream(2, 0, callback, userdata); }
	void HandleEvent(int, int, int) override { Events++; }
	void HandleLongEvent(const uint8_t *, int) override { Events++; }
	void ComputeOutput(float *buffer, int len) override { buffer[len * 2 - 1] = 0.f; }

	int64_t Events = 0;
};

void BM_SoftSynth_ServiceStream(benchmark::State &state)
{
	BenchRenderer renderer;
	SoundRenderer *saved = GSnd;
	GSnd = &renderer;

	// 2,000 ticks a second, one short event a tick, looping.
	std::vector<FScriptMIDIEvent> events;
	for (int k = 0; k < 2000; k++)
		events.push_back({1, FScriptMIDIEvent::Short, k & 1 ? 0x003C80u : 0x643C90u});
	ScriptMIDISong song(events, 1000, 500000, MIDIDEV_SNDSYS);
	auto *synth = new BenchSynth;
	renderer.Next = synth;
	song.Play(true, 0);

	std::vector<float> buffer(2048 * 2);
	for (auto _ : state)
	{
		synth->ServiceStream(buffer.data(), 2048 * 8);
		benchmark::DoNotOptimize(buffer.data());
	}
	state.counters["events"] = benchmark::Counter(double(synth->Events), benchmark::Counter::kIsRate);
	song.Stop();
	GSnd = saved;
}
BENCHMARK(BM_SoftSynth_ServiceStream);

} // namespace
