#pragma once
// Reading a reader's events as a list: the words the streamer's buffers
// hold, decoded, and a song's whole stream as its refills would make it.

#include <cstdint>
#include <vector>

#include "music/mididevice.h"
#include "support/midi_builder.h"

struct FMidiEvent
{
	uint32_t Delta;
	uint32_t Word; // kind in bits 24-31, data below
	FBytes Long;   // a long message's bytes
	bool operator==(const FMidiEvent &) const = default;
};

std::vector<FMidiEvent> DecodeEvents(const uint32_t *begin, const uint32_t *end);

// A short message's event word.
constexpr uint32_t ShortMsg(uint32_t status, uint32_t d1 = 0, uint32_t d2 = 0)
{
	return status | d1 << 8 | d2 << 16;
}

// The song's events as a run of refills of maxEvents events and maxTime
// microseconds each would fetch them, after its setup and rewind; at most
// maxBatches refills. Song must make the reader operations public.
template<class Song>
std::vector<std::vector<FMidiEvent>> ReadBatches(Song &song, uint32_t maxTime = 100000, int maxEvents = 128,
	int maxBatches = 2000)
{
	std::vector<std::vector<FMidiEvent>> batches;
	std::vector<uint32_t> buffer(size_t(maxEvents) * 3 + 600, 0xDEADBEEF);
	song.DoInitialSetup();
	song.DoRestart();
	while (!song.CheckDone() && int(batches.size()) < maxBatches)
	{
		uint32_t *end = song.MakeEvents(buffer.data(), buffer.data() + maxEvents * 3 - 3, maxTime);
		batches.push_back(DecodeEvents(buffer.data(), end));
	}
	return batches;
}

template<class Song>
std::vector<FMidiEvent> ReadAll(Song &song, uint32_t maxTime = 100000)
{
	std::vector<FMidiEvent> all;
	for (auto &batch : ReadBatches(song, maxTime))
		all.insert(all.end(), batch.begin(), batch.end());
	return all;
}

// Only the short messages, with each delta the ticks since the previous
// short message (no-ops and tempos folded in).
std::vector<FMidiEvent> ShortMessages(const std::vector<FMidiEvent> &events);
