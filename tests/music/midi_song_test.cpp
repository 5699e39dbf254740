// The Standard MIDI File reader: validity, chunks, device masks, the order
// of the tracks, tempos, system-exclusive messages, running status, the
// controllers 110 to 119, batches and the dump copies.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console/c_cvars.h"
#include "core/files.h"
#include "music/midi_song.h"
#include "support/midi_builder.h"
#include "support/midi_event_list.h"
#include "support/pull_sound_renderer.h"
#include "support/recording_midi_device.h"

EXTERN_CVAR(Int, snd_mididevice)

// The unity build compiles this folder's test files together: their
// helpers stay apart in a namespace of their own.
namespace midi_song_tests
{

namespace
{

class SmfProbe : public MIDISong2
{
public:
	using MIDISong2::CheckCaps;
	using MIDISong2::CheckDone;
	using MIDISong2::DeviceMask;
	using MIDISong2::DoInitialSetup;
	using MIDISong2::DoRestart;
	using MIDISong2::FileData;
	using MIDISong2::MakeEvents;
	using MIDISong2::MIDISong2;
	using MIDISong2::TrackCount;

	int GetDivision() const { return Division; }
	int GetTempo() const { return Tempo; }
	int GetStartTempo() const { return StartTempo; }
	void SetLoopCap(int cap) { LoopCap = cap; }
};

std::unique_ptr<SmfProbe> Load(const FBytes &bytes, EMidiDevice type = MIDIDEV_DEFAULT)
{
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	return std::make_unique<SmfProbe>(reader, type, "");
}

const FBytes EndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// A track of the given events, closed by an end-of-track meta event.
FBytes Track(FBytes events)
{
	PutBytes(events, EndOfTrack);
	return events;
}

std::unique_ptr<SmfProbe> Song(std::vector<FBytes> tracks, int format = 1, int division = 96,
	EMidiDevice type = MIDIDEV_DEFAULT)
{
	FSmfFile file;
	file.Format = format;
	file.Division = division;
	for (auto &t : tracks)
		file.Tracks.push_back(Track(t));
	return Load(file.Build(), type);
}

// The short messages' words, in order.
std::vector<uint32_t> Words(const std::vector<FMidiEvent> &events)
{
	std::vector<uint32_t> words;
	for (const auto &event : ShortMessages(events))
		words.push_back(event.Word);
	return words;
}

std::vector<uint32_t> PlayWords(std::vector<FBytes> tracks, int format = 1, int technology = TECH_SWSYNTH)
{
	auto song = Song(std::move(tracks), format);
	EXPECT_TRUE(song->IsValid());
	song->CheckCaps(technology);
	return Words(ReadAll(*song));
}

constexpr uint32_t Nop = uint32_t(MEV_NOP) << 24;
constexpr uint32_t TempoWord(uint32_t tempo) { return uint32_t(MEV_TEMPO) << 24 | tempo; }

} // namespace

TEST(MidiSong, Validity)
{
	const FBytes track = SmfChunk("MTrk", Track({0x00, 0x90, 60, 100}));
	auto file = [&](FBytes header) {
		PutBytes(header, track);
		return header;
	};
	FBytes longHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 7, 0, 1, 0, 1, 0, 96, 0};
	FBytes highFormat = SmfHeader(0x100, 1, 96);
	struct Case
	{
		const char *Name;
		FBytes Bytes;
		bool Valid;
		int Division;
	};
	const Case cases[] = {
		{"format 0", file(SmfHeader(0, 1, 96)), true, 96},
		{"format 2", file(SmfHeader(2, 1, 96)), true, 96},
		{"header length 7", file(longHeader), false, 0},
		{"format high byte", file(highFormat), false, 0},
		{"format 3", file(SmfHeader(3, 1, 96)), false, 0},
		{"division 0", file(SmfHeader(1, 1, 0)), false, 0},
		{"division 0x8000", file(SmfHeader(1, 1, 0x8000)), true, 32768},
		{"under a header", FBytes{'M', 'T', 'h', 'd', 0, 0, 0, 6}, false, 0},
		{"no track chunk", SmfHeader(1, 1, 96), false, 0},
	};
	for (const Case &c : cases)
	{
		auto song = Load(c.Bytes);
		EXPECT_EQ(song->IsValid(), c.Valid) << c.Name;
		EXPECT_EQ(song->GetDivision(), c.Division) << c.Name;
	}

	// A file that cannot be read whole.
	class Short : public MemoryReader
	{
	public:
		using MemoryReader::MemoryReader;
		long Read(void *buffer, long len) override { return MemoryReader::Read(buffer, len / 2); }
	};
	const FBytes whole = file(SmfHeader(0, 1, 96));
	Short reader(reinterpret_cast<const char *>(whole.data()), long(whole.size()));
	EXPECT_FALSE(SmfProbe(reader, MIDIDEV_DEFAULT, "").IsValid());
}

TEST(MidiSong, Chunks)
{
	const FBytes one = Track({0x00, 0x90, 60, 100});
	const FBytes two = Track({0x00, 0x90, 61, 100});

	// A foreign chunk between two tracks is skipped; both play.
	FBytes foreign = SmfHeader(1, 2, 96);
	PutBytes(foreign, SmfChunk("MTrk", one));
	PutBytes(foreign, SmfChunk("XFIH", {1, 2, 3}));
	PutBytes(foreign, SmfChunk("MTrk", two));
	auto song = Load(foreign);
	EXPECT_EQ(song->TrackCount, 2);
	EXPECT_EQ(Words(ReadAll(*song)), (std::vector<uint32_t>{ShortMsg(0x90, 60, 100), ShortMsg(0x90, 61, 100)}));

	// A chunk running past the end is cut there.
	FBytes cut = SmfHeader(0, 1, 96);
	PutText(cut, "MTrk");
	PutBE32(cut, 0x7FFFFFF0);
	PutBytes(cut, {0x00, 0x90, 62, 100, 0x10, 0x80, 62, 0});
	song = Load(cut);
	ASSERT_TRUE(song->IsValid());
	EXPECT_EQ(Words(ReadAll(*song)), (std::vector<uint32_t>{ShortMsg(0x90, 62, 100), ShortMsg(0x80, 62, 0)}));

	// Format 0 uses one track, whatever the count says.
	FBytes format0 = SmfHeader(0, 5, 96);
	PutBytes(format0, SmfChunk("MTrk", one));
	PutBytes(format0, SmfChunk("MTrk", two));
	song = Load(format0);
	EXPECT_EQ(song->TrackCount, 1);
	EXPECT_EQ(Words(ReadAll(*song)), (std::vector<uint32_t>{ShortMsg(0x90, 60, 100)}));

	// Fewer track chunks than announced: the ones found play, and the last
	// few bytes are not taken for a chunk header.
	FBytes fewer = SmfHeader(1, 9, 96);
	PutBytes(fewer, SmfChunk("MTrk", one));
	PutBytes(fewer, {'M', 'T', 'r', 'k', 0, 0, 0});
	song = Load(fewer);
	EXPECT_EQ(song->TrackCount, 1);
	EXPECT_EQ(Words(ReadAll(*song)), (std::vector<uint32_t>{ShortMsg(0x90, 60, 100)}));
}

TEST(MidiSong, DeviceMaskByTechnology)
{
	auto song = Song({{0x00, 0x90, 60, 100}});
	const std::pair<int, uint16_t> cases[] = {{TECH_FMSYNTH, 0x00F0}, {TECH_MIDIPORT, 0x0001}, {TECH_SWSYNTH, 0xFF0F}};
	for (auto [technology, mask] : cases)
	{
		song->CheckCaps(technology);
		EXPECT_EQ(song->DeviceMask, mask) << technology;
	}
}

TEST(MidiSong, TrackOrder)
{
	struct Case
	{
		const char *Name;
		int Format;
		std::vector<FBytes> Tracks;
		std::vector<uint32_t> Words;
	};
	const Case cases[] = {
		{"format 1 at delay 0: file order", 1,
			{{0x00, 0x90, 60, 1, 0x00, 0x90, 61, 1}, {0x00, 0x91, 70, 1, 0x00, 0x91, 71, 1}},
			{ShortMsg(0x90, 60, 1), ShortMsg(0x90, 61, 1), ShortMsg(0x91, 70, 1), ShortMsg(0x91, 71, 1)}},
		{"format 1 merged by time", 1, {{0x00, 0x90, 60, 1, 0x20, 0x90, 61, 1}, {0x10, 0x91, 70, 1}},
			{ShortMsg(0x90, 60, 1), ShortMsg(0x91, 70, 1), ShortMsg(0x90, 61, 1)}},
		{"the last track keeps precedence while its wait is 0", 1,
			{{0x10, 0x90, 60, 1, 0x00, 0x90, 61, 1}, {0x00, 0x91, 70, 1, 0x10, 0x91, 71, 1}},
			{ShortMsg(0x91, 70, 1), ShortMsg(0x90, 60, 1), ShortMsg(0x90, 61, 1), ShortMsg(0x91, 71, 1)}},
		{"format 2 plays track after track", 2, {{0x00, 0x90, 60, 1, 0x40, 0x90, 61, 1}, {0x00, 0x91, 70, 1}},
			{ShortMsg(0x90, 60, 1), ShortMsg(0x90, 61, 1), ShortMsg(0x91, 70, 1)}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(PlayWords(c.Tracks, c.Format), c.Words) << c.Name;

	// In format 2 a track's first delay counts from the end of the one
	// before it.
	auto song = Song({{0x00, 0x90, 60, 1, 0x40, 0x90, 61, 1}, {0x05, 0x91, 70, 1}}, 2);
	EXPECT_EQ(ShortMessages(ReadAll(*song)), (std::vector<FMidiEvent>{{0, ShortMsg(0x90, 60, 1), {}},
												 {0x40, ShortMsg(0x90, 61, 1), {}}, {5, ShortMsg(0x91, 70, 1), {}}}));
}

TEST(MidiSong, InvalidSongsHaveNothingToPlay)
{
	for (FBytes bytes : {FBytes{}, SmfHeader(1, 1, 96), SmfHeader(1, 1, 0)})
	{
		auto song = Load(bytes);
		ASSERT_FALSE(song->IsValid());
		EXPECT_TRUE(ReadAll(*song).empty());
		EXPECT_TRUE(song->CheckDone());
	}
}

TEST(MidiSong, Tempo)
{
	// A tempo at the start of any track is the start tempo, again at every
	// rewind; a later one is a tempo event.
	auto song = Song({{0x00, 0x90, 60, 1}, {0x00, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40, 0x30, 0xFF, 0x51, 3, 0x03, 0x0D,
											  0x40, 0x00, 0x90, 61, 1}});
	auto events = ReadAll(*song);
	EXPECT_EQ(song->GetStartTempo(), 1000000);
	EXPECT_EQ(song->GetTempo(), 200000);
	std::vector<uint32_t> words;
	for (auto &e : events)
		words.push_back(e.Word);
	EXPECT_EQ(words, (std::vector<uint32_t>{ShortMsg(0x90, 60, 1), TempoWord(200000), ShortMsg(0x90, 61, 1)}));

	// Tempo 0 and a tempo of one data byte are ignored, at the start and
	// later: they stay no-ops carrying their time.
	song = Song({{0x00, 0xFF, 0x51, 3, 0, 0, 0, 0x00, 0xFF, 0x51, 1, 0x20, 0x00, 0x90, 60, 1, 0x30, 0xFF, 0x51, 3, 0, 0,
		0, 0x10, 0xFF, 0x51, 1, 0x20, 0x10, 0x90, 61, 1}});
	events = ReadAll(*song);
	EXPECT_EQ(song->GetStartTempo(), 500000);
	EXPECT_EQ(song->GetTempo(), 500000);
	EXPECT_EQ(events, (std::vector<FMidiEvent>{{0, ShortMsg(0x90, 60, 1), {}}, {0x30, Nop, {}}, {0x10, Nop, {}},
						  {0x10, ShortMsg(0x90, 61, 1), {}}}));
}

TEST(MidiSong, SystemExclusive)
{
	FBytes big = {0x00, 0xF0, 0x8F, 0x50}; // 2,000 bytes
	big.resize(big.size() + 2000, 0x11);
	PutBytes(big, {0x00, 0x90, 60, 1});

	struct Case
	{
		const char *Name;
		FBytes Events;
		EMidiDevice Device;
		std::vector<FMidiEvent> Expected;
	};
	const uint32_t longWord = uint32_t(MEV_LONGMSG) << 24;
	const Case cases[] = {
		{"F0 gains its prefix", {0x00, 0xF0, 3, 0x41, 0x10, 0xF7}, MIDIDEV_DEFAULT,
			{{0, longWord | 4, {0xF0, 0x41, 0x10, 0xF7}}}},
		{"F0 padded", {0x00, 0xF0, 4, 1, 2, 3, 0xF7}, MIDIDEV_DEFAULT, {{0, longWord | 5, {0xF0, 1, 2, 3, 0xF7}}}},
		{"F7 without a prefix", {0x00, 0xF7, 2, 0x7F, 0x01}, MIDIDEV_DEFAULT, {{0, longWord | 2, {0x7F, 0x01}}}},
		{"2,000 bytes skipped", big, MIDIDEV_DEFAULT, {{0, ShortMsg(0x90, 60, 1), {}}}},
		{"the sound system takes none", {0x00, 0xF0, 1, 0xF7, 0x00, 0x90, 60, 1}, MIDIDEV_SNDSYS,
			{{0, ShortMsg(0x90, 60, 1), {}}}},
		{"past its track: skipped, the track over", {0x00, 0x90, 60, 1, 0x00, 0xF0, 0x40, 1, 2, 3}, MIDIDEV_DEFAULT,
			{{0, ShortMsg(0x90, 60, 1), {}}}},
	};
	for (const Case &c : cases)
	{
		FSmfFile file;
		file.Tracks.push_back(Track(c.Events));
		auto song = Load(file.Build(), c.Device);
		EXPECT_EQ(ReadAll(*song), c.Expected) << c.Name;
	}

	// A message whose past-the-end bytes are not even a track end.
	FBytes raw = SmfHeader(0, 1, 96);
	PutBytes(raw, SmfChunk("MTrk", {0x00, 0xF0, 0x20, 1, 2}));
	auto song = Load(raw);
	EXPECT_TRUE(ReadAll(*song).empty());
	EXPECT_TRUE(song->CheckDone());
}

TEST(MidiSong, AMessageThatDoesNotFitIsTheFirstOfTheNextBuffer)
{
	// Five notes, then a 20-byte message 8 ticks after the last.
	FBytes events;
	for (int k = 0; k < 5; k++)
		PutBytes(events, {0x00, 0x90, uint8_t(60 + k), 1});
	PutBytes(events, {0x08, 0xF0, 20});
	events.resize(events.size() + 20, 0x22);
	PutBytes(events, {0x00, 0x90, 70, 1});
	auto song = Song({events});
	// Room for six events before the limit: 5 notes leave 3 words, too few.
	const auto batches = ReadBatches(*song, 100000, 7);
	ASSERT_GE(batches.size(), 2u);
	ASSERT_EQ(batches[0].size(), 5u);
	ASSERT_FALSE(batches[1].empty());
	EXPECT_EQ(batches[1][0].Delta, 8u);
	EXPECT_EQ(MEVT_EVENTTYPE(batches[1][0].Word), uint32_t(MEV_LONGMSG));
	EXPECT_EQ(batches[1][0].Long.size(), 21u);
}

TEST(MidiSong, RunningStatusAndSystemCommonMessages)
{
	EXPECT_EQ(PlayWords({{0x00, 0x90, 60, 1, 0x00, 61, 2, 0x00, 0xC3, 5, 0x00, 6}}),
		(std::vector<uint32_t>{ShortMsg(0x90, 60, 1), ShortMsg(0x90, 61, 2), ShortMsg(0xC3, 5), ShortMsg(0xC3, 6)}));
	EXPECT_EQ(PlayWords({{0x00, 0xF1, 5, 0x00, 0xF2, 1, 2, 0x00, 0xF3, 3, 0x00, 0xF8, 0x00, 0xFE}}),
		(std::vector<uint32_t>{ShortMsg(0xF1, 5), ShortMsg(0xF2, 1, 2), ShortMsg(0xF3, 3), ShortMsg(0xF8),
			ShortMsg(0xFE)}));

	// Running status with nothing before it, and a status with its data
	// cut off: the track is over.
	// The last, a delay cut off by the end of the track.
	for (FBytes raw : {FBytes{0x00, 60, 1, 0x00, 0x90, 61, 1}, FBytes{0x00, 0x90, 60, 1, 0x00, 0x90},
			 FBytes{0x00, 0x90, 60, 1, 0x81, 0xFF}})
	{
		FBytes file = SmfHeader(0, 1, 96);
		PutBytes(file, SmfChunk("MTrk", raw));
		auto song = Load(file);
		auto words = Words(ReadAll(*song));
		EXPECT_LE(words.size(), 1u);
		EXPECT_TRUE(song->CheckDone());
	}
}

TEST(MidiSong, TrackControllers)
{
	const uint32_t note = ShortMsg(0x90, 60, 1);
	struct Case
	{
		const char *Name;
		FBytes Events;
		std::vector<uint32_t> Words;
	};
	const Case cases[] = {
		{"110 in the first quarter note is dropped", {0x00, 0xB0, 110, 127, 0x00, 0x90, 60, 1}, {note}},
		{"110 later passes", {0x60, 0xB0, 110, 2, 0x00, 0x90, 60, 1}, {ShortMsg(0xB0, 110, 2), note}},
		{"111 dropped early", {0x00, 0xB0, 111, 3, 0x00, 0x90, 60, 1}, {note}},
		{"112 overrides programs", {0x00, 0xB0, 112, 9, 0x00, 0xC0, 20, 0x00, 0x90, 60, 1},
			{ShortMsg(0xC0, 9), note}},
		{"112 later passes", {0x60, 0xB0, 112, 9, 0x00, 0xC0, 20}, {ShortMsg(0xB0, 112, 9), ShortMsg(0xC0, 20)}},
		{"113 overrides volumes", {0x00, 0xB1, 113, 90, 0x00, 0xB1, 7, 20, 0x00, 0xB1, 39, 5, 0x60, 0xB1, 113, 80},
			{ShortMsg(0xB1, 7, 90), ShortMsg(0xB1, 7, 80)}},
		{"7 passes through the volume", {0x00, 0xB2, 7, 64}, {ShortMsg(0xB2, 7, 64)}},
		{"116 2 / 117 127 play three times", {0x00, 0xB0, 116, 2, 0x00, 0x90, 60, 1, 0x10, 0xB0, 117, 127},
			{note, note, note}},
		{"117 other than 127 is ignored", {0x00, 0xB0, 116, 2, 0x00, 0x90, 60, 1, 0x10, 0xB0, 117, 100}, {note}},
		{"118 / 119 loop all tracks", {0x00, 0xB0, 118, 1, 0x00, 0x90, 60, 1, 0x10, 0xB0, 119, 127},
			{note, note}},
		{"a loop of no time plays once", {0x00, 0xB0, 116, 0, 0x00, 0x90, 60, 1, 0x00, 0xB0, 117, 127}, {note}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(PlayWords({c.Events}), c.Words) << c.Name;
}

TEST(MidiSong, EndlessLoopsFollowTheSongsLooping)
{
	const FBytes events = {0x00, 0xB0, 116, 0, 0x00, 0x90, 60, 1, 0x10, 0xB0, 117, 127, 0x00, 0x90, 61, 1};
	// Not looping: the track ends at the loop end.
	EXPECT_EQ(PlayWords({events}), (std::vector<uint32_t>{ShortMsg(0x90, 60, 1)}));

	// Looping: the passage plays on and on.
	auto song = Song({events});
	song->Looping = true;
	const auto batches = ReadBatches(*song, 100000, 128, 5);
	EXPECT_EQ(batches.size(), 5u);
	EXPECT_FALSE(song->CheckDone());
	for (const auto &batch : batches)
		for (const auto &event : batch)
			EXPECT_NE(event.Word, ShortMsg(0x90, 61, 1));

	// With a loop cap of 1 (precaching, export with limit 1) every loop
	// plays once; looping or not.
	const FBytes counted = {0x00, 0xB0, 116, 5, 0x00, 0x90, 60, 1, 0x10, 0xB0, 117, 127, 0x00, 0x90, 61, 1};
	// A passage of no time is not repeated, even in a looping song.
	song = Song({{0x00, 0xB0, 116, 0, 0x00, 0x90, 60, 1, 0x00, 0xB0, 117, 127, 0x00, 0x90, 61, 1}});
	song->Looping = true;
	EXPECT_EQ(Words(ReadAll(*song)), (std::vector<uint32_t>{ShortMsg(0x90, 60, 1), ShortMsg(0x90, 61, 1)}));

	for (const FBytes &e : {events, counted})
	{
		song = Song({e});
		song->Looping = true;
		song->SetLoopCap(1);
		EXPECT_EQ(Words(ReadAll(*song)), (std::vector<uint32_t>{ShortMsg(0x90, 60, 1), ShortMsg(0x90, 61, 1)}));
	}
}

TEST(MidiSong, DeviceBits)
{
	const FBytes forBit0 = {0x00, 0xB0, 110, 0, 0x00, 0x90, 60, 1, 0x10, 0x90, 61, 1};
	const FBytes forBit4 = {0x00, 0xB0, 110, 4, 0x00, 0x90, 60, 1, 0x10, 0x90, 61, 1};
	const FBytes allBut4 = {0x00, 0xB0, 110, 127, 0x00, 0xB0, 111, 4, 0x00, 0x90, 60, 1};
	const FBytes plain = {0x00, 0x90, 60, 1};
	struct Case
	{
		const char *Name;
		FBytes Events;
		int Technology;
		bool Heard;
	};
	const Case cases[] = {
		{"bit 0 on the OPL device", forBit0, TECH_FMSYNTH, false},
		{"bit 0 on a MIDI port", forBit0, TECH_MIDIPORT, true},
		{"bit 4 on a software synthesizer", forBit4, TECH_SWSYNTH, false},
		{"bit 4 on the OPL device", forBit4, TECH_FMSYNTH, true},
		{"all but 4 on the OPL device", allBut4, TECH_FMSYNTH, true},
		{"no designation on the OPL device", plain, TECH_FMSYNTH, true},
		{"no designation on a software synthesizer", plain, TECH_SWSYNTH, true},
	};
	for (const Case &c : cases)
	{
		auto song = Song({c.Events});
		song->CheckCaps(c.Technology);
		const auto events = ReadAll(*song);
		EXPECT_EQ(!Words(events).empty(), c.Heard) << c.Name;
	}

	// A silent track's events stay as no-ops carrying their time.
	auto song = Song({forBit0});
	song->CheckCaps(TECH_FMSYNTH);
	EXPECT_EQ(ReadAll(*song), (std::vector<FMidiEvent>{{0x10, Nop, {}}}));
}

TEST(MidiSong, BatchesAreNeverEmptyAndNoOpsOfNoTimeTakeNoRoom)
{
	// Batches of one event: the third starts at a tick of meta events
	// alone, and holds the next note rather than nothing.
	auto song = Song({{0x00, 0x90, 60, 1, 0x10, 0x90, 61, 1, 0x00, 0xFF, 0x01, 1, 'a', 0x10, 0x90, 62, 1}});
	// The last call only meets the end of the track, which writes nothing.
	auto batches = ReadBatches(*song, 100000, 2);
	EXPECT_EQ(batches, (std::vector<std::vector<FMidiEvent>>{{{0, ShortMsg(0x90, 60, 1), {}}},
						   {{0x10, ShortMsg(0x90, 61, 1), {}}}, {{0x10, ShortMsg(0x90, 62, 1), {}}}, {}}));

	// A meta event after a delay stays as a no-op carrying it; one at the
	// same tick takes no room.
	song = Song({{0x00, 0x90, 60, 1, 0x10, 0xFF, 0x01, 1, 'a', 0x00, 0xFF, 0x06, 0, 0x10, 0x90, 61, 1}});
	batches = ReadBatches(*song);
	ASSERT_EQ(batches.size(), 1u);
	EXPECT_EQ(batches[0], (std::vector<FMidiEvent>{{0, ShortMsg(0x90, 60, 1), {}}, {0x10, Nop, {}},
							  {0x10, ShortMsg(0x90, 61, 1), {}}}));
}

TEST(MidiSong, DumpCopiesShareNothing)
{
	auto song = Song({{0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0x00, 0x90, 60, 1}, {0x10, 0x91, 70, 1}});
	TArray<uint8_t> original;
	song->CreateSMF(original, 1);

	SmfProbe copy(song.get(), "out.wav", MIDIDEV_GUS);
	EXPECT_NE(copy.FileData.Data(), song->FileData.Data());
	EXPECT_EQ(copy.GetTempo(), copy.GetStartTempo());
	EXPECT_EQ(copy.GetStartTempo(), 500000);
	std::unique_ptr<MusInfo> opl(song->GetOPLDumper("out.dro"));
	ASSERT_NE(dynamic_cast<MIDISong2 *>(opl.get()), nullptr);
	song.reset();
	for (MIDIStreamer *dump : {static_cast<MIDIStreamer *>(&copy), dynamic_cast<MIDIStreamer *>(opl.get())})
	{
		TArray<uint8_t> midi;
		dump->CreateSMF(midi, 1);
		EXPECT_EQ(FBytes(midi.Data(), midi.Data() + midi.Size()), FBytes(original.Data(), original.Data() + original.Size()));
	}
}

namespace
{

class SmfPlayTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Harness.Renderer.MakeMIDIDevice = [this] { return new RecordingMIDIDevice(Log); };
		Saved = snd_mididevice;
		snd_mididevice = -1;
	}
	void TearDown() override { snd_mididevice = Saved; }

	FPullSoundHarness Harness;
	FMIDIDeviceLog Log;
	int Saved = -1;
};

} // namespace

TEST_F(SmfPlayTest, ZeroTemposKeepThePreviousTempoAndPausingDoesNotTrap)
{
	auto song = Song({{0x00, 0xFF, 0x51, 3, 0, 0, 0, 0x00, 0x90, 60, 1, 0x10, 0xFF, 0x51, 3, 0, 0, 0, 0x10, 0x90, 61,
		1, 0x7F, 0x80, 62, 0}});
	song->Play(true, 0);
	ASSERT_EQ(song->Status, MusInfo::STATE_Playing);
	EXPECT_EQ(song->GetTempo(), 500000);
	song->Pause();
	for (int i = 0; i < 4; i++)
		Log.PlayNext();
	EXPECT_EQ(song->GetTempo(), 500000);
	// The paused buffers carry a third of a buffer's time at that tempo.
	auto queued = Log.Queued();
	ASSERT_GE(queued.size(), 3u);
	auto last = DecodeEvents(queued.back().data(), queued.back().data() + queued.back().size());
	ASSERT_FALSE(last.empty());
	EXPECT_EQ(last.back(), (FMidiEvent{33333u * 96 / 500000, Nop, {}}));
	song->Stop();
}

} // namespace midi_song_tests
