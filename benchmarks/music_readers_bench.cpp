// The song readers' MakeEvents, as the streamer's refill calls it on the
// mixer's thread inside the device lock: a refill of 128 events must stay a
// small fraction of the 46.4 ms one 2,048-frame buffer lasts at 44,100 Hz
// (compare BM_SoftSynth_ServiceStream).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/files.h"
#include "music/hmi_song.h"
#include "music/midi_song.h"
#include "support/midi_builder.h"

namespace
{

template<class Song>
class BenchReader : public Song
{
public:
	BenchReader(FileReader &reader) : Song(reader, MIDIDEV_DEFAULT, "") {}

	// Fills one buffer of 128 events, rewinding at the end as a looping
	// song does; returns the events written.
	int Refill()
	{
		if (Song::CheckDone())
			Song::DoRestart();
		uint32_t *end = Song::MakeEvents(Buffer, Buffer + 128 * 3 - 3, 100000);
		int count = 0;
		for (uint32_t *p = Buffer; p < end; count++)
			p += 3 + (MEVT_EVENTTYPE(p[2]) & 0x80 ? (MEVT_EVENTPARM(p[2]) + 3) / 4 : 0);
		return count;
	}
	void Start()
	{
		Song::CheckCaps(TECH_SWSYNTH);
		Song::DoInitialSetup();
		Song::DoRestart();
	}

	uint32_t Buffer[128 * 3 + 512];
};

// A track of dense notes and controllers on channel c, every event 1 tick
// after the one before, with running status.
FBytes DenseTrack(int c, bool durations)
{
	FBytes events;
	for (int k = 0; k < 2000; k++)
	{
		PutVarLen(events, 1);
		if (k % 4 == 3)
			PutBytes(events, {uint8_t(0xB0 | c), uint8_t(k & 1 ? 10 : 7), uint8_t(k & 127)});
		else
		{
			PutBytes(events, {uint8_t(0x90 | c), uint8_t(36 + k % 48), 100});
			if (durations)
				PutVarLen(events, 3 + k % 40);
		}
	}
	PutBytes(events, {0x00, 0xFF, 0x2F, 0x00});
	return events;
}

template<class Song>
void RunRefills(benchmark::State &state, const FBytes &bytes)
{
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	BenchReader<Song> song(reader);
	if (!song.IsValid())
	{
		state.SkipWithError("the generated song did not load");
		return;
	}
	song.Start();
	int64_t events = 0;
	for (auto _ : state)
	{
		events += song.Refill();
		benchmark::DoNotOptimize(song.Buffer);
	}
	state.counters["per_event"] =
		benchmark::Counter(double(events), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MIDISong2_MakeEvents(benchmark::State &state)
{
	FSmfFile file;
	file.Division = 960; // dense: many ticks per buffer
	for (int c = 0; c < 16; c++)
		file.Tracks.push_back(DenseTrack(c, false));
	RunRefills<MIDISong2>(state, file.Build());
}
BENCHMARK(BM_MIDISong2_MakeEvents);

void BM_HMISong_MakeEvents(benchmark::State &state)
{
	FHmiFile file;
	file.DivisionBase = 240;
	for (int c = 0; c < 16; c++)
		file.Tracks.push_back({DenseTrack(c, true), {0xA000}});
	RunRefills<HMISong>(state, file.Build());
}
BENCHMARK(BM_HMISong_MakeEvents);

} // namespace
