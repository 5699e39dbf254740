// The MUS reader: finding the header, loading, the translation into MIDI
// messages, the end of a song, batches, the instrument list and the dump
// copies.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console/c_cvars.h"
#include "core/files.h"
#include "music/mus_song.h"
#include "support/midi_builder.h"
#include "support/midi_event_list.h"
#include "support/pull_sound_renderer.h"
#include "support/recording_midi_device.h"

// Exercises MUSSong2 through MusProbe, which re-exports its protected members. Bytes are built
// with FMusFile or written by hand, then loaded from a memory reader. The MIDI output is read back
// as events, batches, a standard MIDI file, or data sent to a recording device. MusSongTest points
// the harness renderer at a RecordingMIDIDevice that writes into Log, and sets snd_mididevice to
// -1 for the test, so songs that Play reach that device. Tests that only read events or export a
// file need no fixture.
EXTERN_CVAR(Int, snd_mididevice)

// The unity build compiles this folder's test files together: their
// helpers stay apart in a namespace of their own.
namespace mus_song_tests
{

namespace
{

// Adds no state; the getters read protected fields that have no using-declaration.
class MusProbe : public MUSSong2
{
public:
	using MUSSong2::CheckDone;
	using MUSSong2::DoInitialSetup;
	using MUSSong2::DoRestart;
	using MUSSong2::MakeEvents;
	using MUSSong2::MUSSong2;
	using MUSSong2::ScoreLength;
	using MUSSong2::ScorePos;
	using MUSSong2::FileData;
	using MUSSong2::ChannelLevels;

	int GetDivision() const { return Division; }
	int GetStartTempo() const { return StartTempo; }
	EMidiDevice GetRequested() const { return RequestedDevice; }
	const char *GetDumpPath() const { return DumpPath.GetChars(); }
};

// A reader that hands out at most Limit bytes in all.
class ShortReader : public MemoryReader
{
public:
	ShortReader(const FBytes &bytes, long limit)
		: MemoryReader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size())), Limit(limit)
	{
	}
	long Read(void *buffer, long len) override
	{
		// Each read is cut to what is left of Limit, and Limit drops by what was read, so once
		// Limit bytes are gone every read gives 0.
		const long n = MemoryReader::Read(buffer, len < Limit ? len : Limit);
		Limit -= n;
		return n;
	}
	long Limit;
};

std::unique_ptr<MusProbe> Load(const FBytes &bytes)
{
	// The reader goes out of scope on return, so the song works from its own FileData afterwards.
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	return std::make_unique<MusProbe>(reader, MIDIDEV_DEFAULT, "");
}

// The song of the byte-exact export, as written by hand.
const FBytes FixtureSong = {0x4D, 0x55, 0x53, 0x1A, 0x10, 0x00, 0x12, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
	0x00, 0x00, 0x1E, 0x00, 0x40, 0x00, 0x1E, 0x90, 0xBC, 0x64, 0x46, 0x00, 0x3C, 0x9F, 0x24, 0x81, 0x0C, 0x21,
	0xFF, 0x60};

// A song of the given score, padded to the 32 bytes the reader needs.
FBytes Song(const FBytes &score, uint16_t primary = 2)
{
	FMusFile file;
	file.PrimaryChannels = primary;
	file.Score = score;
	FBytes bytes = file.Build();
	const size_t songEnd = bytes.size();
	// Only short builds are padded; longer ones are returned exactly as built.
	if (bytes.size() < 32)
		bytes.resize(32, 0);
	(void)songEnd;
	return bytes;
}

std::vector<FMidiEvent> Play(const FBytes &score, uint16_t primary = 2)
{
	// A failed validity check is reported, but the events are still read.
	auto song = Load(Song(score, primary));
	EXPECT_TRUE(song->IsValid());
	return ReadAll(*song);
}

class MusSongTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Every MIDI device the renderer makes records into Log; snd_mididevice is saved so
		// TearDown can restore it.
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

TEST(MusHeaderSearch, FindsTheSignatureWhereItStarts)
{
	struct Case
	{
		int At;
		int Length;
		int Expected;
	};
	// The signature is found where it starts only when all four of its bytes lie inside Length: at
	// 29 of 33 it fits, and a length of 3 or no signature gives -1.
	const Case cases[] = {{0, 32, 0}, {4, 32, 4}, {28, 32, 28}, {29, 33, 29}, {0, 3, -1}, {-1, 32, -1}};
	for (const Case &c : cases)
	{
		std::vector<uint8_t> buffer(64, 0);
		if (c.At >= 0)
		{
			buffer[c.At] = 'M';
			buffer[c.At + 1] = 'U';
			buffer[c.At + 2] = 'S';
			buffer[c.At + 3] = 0x1A;
		}
		EXPECT_EQ(MUSHeaderSearch(buffer.data(), c.Length), c.Expected) << c.At << " " << c.Length;
	}
	// At 29 of a 32-byte buffer the signature does not fit.
	std::vector<uint8_t> buffer(32, 0);
	buffer[29] = 'M', buffer[30] = 'U', buffer[31] = 'S';
	EXPECT_EQ(MUSHeaderSearch(buffer.data(), 32), -1);
}

TEST(MusSong, Loading)
{
	FBytes padded = FixtureSong;
	padded.resize(40, 0);

	FBytes junk = {1, 2, 3, 4};
	PutBytes(junk, FixtureSong);

	FBytes at29(29, 0);
	PutBytes(at29, FixtureSong);

	FBytes sixteen = FixtureSong;
	sixteen[8] = 16;

	struct Case
	{
		const char *Name;
		FBytes Bytes;
		long ReadLimit;
		bool Valid;
	};
	// Valid cases must report a division of 140, a start tempo of 1000000 and a 16-byte score. A
	// limit of 34 cuts the padded 40-byte file, so reading the rest falls short.
	const Case cases[] = {
		{"the fixture", FixtureSong, 1 << 20, true},
		{"fewer than 32 bytes", FBytes(FixtureSong.begin(), FixtureSong.begin() + 31), 1 << 20, false},
		{"signature at 29", at29, 1 << 20, false},
		{"4 junk bytes first", junk, 1 << 20, true},
		{"16 primary channels", sixteen, 1 << 20, false},
		{"a short read of the rest", padded, 34, false},
	};
	for (const Case &c : cases)
	{
		ShortReader reader(c.Bytes, c.ReadLimit);
		MusProbe song(reader, MIDIDEV_DEFAULT, "");
		EXPECT_EQ(song.IsValid(), c.Valid) << c.Name;
		if (c.Valid)
		{
			EXPECT_EQ(song.GetDivision(), 140) << c.Name;
			EXPECT_EQ(song.GetStartTempo(), 1000000) << c.Name;
			EXPECT_EQ(song.ScoreLength, 16u) << c.Name;
			// The data is taken from the signature on.
			ASSERT_GE(song.FileData.Size(), 4u);
			EXPECT_EQ(song.FileData[0], 'M') << c.Name;
		}
	}

	// The score length is the smaller of the field and what the file holds.
	FBytes longer = FixtureSong;
	// The field says 200 but only 16 score bytes follow, so 16 is used; a field of 5 is below that
	// and is kept.
	longer[4] = 200;
	EXPECT_EQ(Load(longer)->ScoreLength, 16u);
	FBytes shorter = FixtureSong;
	shorter[4] = 5;
	EXPECT_EQ(Load(shorter)->ScoreLength, 5u);
}

TEST(MusSong, HeadersThatDoNotFitTheFileAreInvalid)
{
	// The signature at 28 of 32 bytes leaves 4 bytes: no room for a header.
	FBytes tooShort(28, 0);
	PutText(tooShort, "MUS\x1A");
	EXPECT_FALSE(Load(tooShort)->IsValid());

	FBytes pastEnd = FixtureSong;
	pastEnd[6] = 35; // the data offset beyond the 34 bytes
	EXPECT_FALSE(Load(pastEnd)->IsValid());
	pastEnd[6] = 34; // at the very end: a song of no data
	auto empty = Load(pastEnd);
	ASSERT_TRUE(empty->IsValid());
	EXPECT_EQ(empty->ScoreLength, 0u);
	EXPECT_TRUE(ReadAll(*empty).empty());
}

TEST(MusSong, ExportsTheFixtureByteForByte)
{
	auto song = Load(FixtureSong);
	ASSERT_TRUE(song->IsValid());
	TArray<uint8_t> midi;
	// CreateSMF's output for the fixture must equal this table exactly.
	song->CreateSMF(midi, 1);
	const FBytes expected = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x8C,
		0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x1E, 0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xC0, 0x1E,
		0x00, 0x90, 0x3C, 0x64, 0x46, 0x3C, 0x00, 0x00, 0x99, 0x24, 0x64, 0x81, 0x0C, 0xE1, 0x40, 0x7F, 0x00, 0xFF,
		0x2F, 0x00};
	EXPECT_EQ(FBytes(midi.Data(), midi.Data() + midi.Size()), expected);
}

TEST(MusSong, Translations)
{
	struct Case
	{
		const char *Name;
		FBytes Score;
		std::vector<uint32_t> Words; // the short messages, in order
	};
	const Case cases[] = {
		{"pitch 128 is the centre", {0x20, 128, 0x60}, {ShortMsg(0xE0, 0x00, 0x40)}},
		{"pitch 0", {0x20, 0, 0x60}, {ShortMsg(0xE0, 0, 0)}},
		{"volume 200 is 127", {0x42, 3, 200, 0x60}, {ShortMsg(0xB2, 7, 127)}},
		{"bank select", {0x40, 1, 5, 0x60}, {ShortMsg(0xB0, 0, 5)}},
		{"pan", {0x40, 4, 64, 0x60}, {ShortMsg(0xB0, 10, 64)}},
		{"system events", {0x30, 10, 0x30, 11, 0x30, 12, 0x30, 13, 0x30, 14, 0x60},
			{ShortMsg(0xB0, 120), ShortMsg(0xB0, 123), ShortMsg(0xB0, 126, 5), ShortMsg(0xB0, 127),
				ShortMsg(0xB0, 121)}},
		{"channels 9 to 14", {0x19, 60, 0x1E, 61, 0x1F, 62, 0x60},
			{ShortMsg(0x9A, 60, 100), ShortMsg(0x9F, 61, 100), ShortMsg(0x99, 62, 100)}},
		{"a velocity is remembered per channel", {0x13, 0x80 | 60, 90, 0x13, 61, 0x14, 62, 0x60},
			{ShortMsg(0x93, 60, 90), ShortMsg(0x93, 61, 90), ShortMsg(0x94, 62, 100)}},
		{"release is a note on of velocity 0", {0x05, 0x80 | 70, 0x60}, {ShortMsg(0x95, 70, 0)}},
		{"numbers of 16 and more emit nothing", {0x30, 16, 0x40, 20, 9, 0x30, 10, 0x60}, {ShortMsg(0xB0, 120)}},
	};
	for (const Case &c : cases)
	{
		// Each score is played with 5 primary channels, and only its short messages are compared,
		// in order.
		const auto events = ShortMessages(Play(c.Score, 5));
		std::vector<uint32_t> words;
		for (const auto &event : events)
			words.push_back(event.Word);
		EXPECT_EQ(words, c.Words) << c.Name;
	}
}

TEST(MusSong, TheEndOfASong)
{
	// A score end writes nothing, but the delay before it is carried.
	auto events = Play({0x90, 60, 20, 0x60, 0x10, 61});
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[0], (FMidiEvent{0, ShortMsg(0x90, 60, 100), {}}));
	EXPECT_EQ(events[1], (FMidiEvent{20, uint32_t(MEV_NOP) << 24, {}}));

	// Types 5 and 7 read one byte and end the song.
	for (uint8_t type : {0x50, 0x70})
	{
		auto song = Load(Song({0x10, 60, type, 1, 0x10, 61}));
		auto all = ReadAll(*song);
		ASSERT_EQ(all.size(), 1u) << int(type);
		// CheckDone, and a ScorePos at ScoreLength, show the reader went to the end of the score
		// rather than stopping at the end event.
		EXPECT_TRUE(song->CheckDone());
		EXPECT_EQ(song->ScorePos, song->ScoreLength);
	}

	// Without a score end the song ends with its data; an event whose
	// bytes are cut off is not written.
	struct Cut
	{
		FBytes Score;
		size_t Events;
	};
	// Each score stops partway through an event; only the one complete event before it is written,
	// and the song still counts as done.
	const Cut cuts[] = {{{0x10, 60}, 1}, {{0x10, 60, 0x10}, 1}, {{0x10, 60, 0x10, 0x80 | 61}, 1},
		{{0x10, 60, 0x40, 3}, 1}, {{0x90, 60, 0x81}, 1}};
	for (const Cut &c : cuts)
	{
		auto song = Load(Song(c.Score));
		EXPECT_EQ(ShortMessages(ReadAll(*song)).size(), c.Events);
		EXPECT_TRUE(song->CheckDone());
	}
}

TEST(MusSong, BatchesStopOnceTheirTimePassesTheBufferTime)
{
	// Notes at ticks 0, 10, 20 and 30; a buffer of 100 ms is 14 ticks.
	auto song = Load(Song({0x90, 60, 10, 0x90, 61, 10, 0x90, 62, 10, 0x10, 63, 0x60}));
	const auto batches = ReadBatches(*song);
	ASSERT_EQ(batches.size(), 2u);
	// The first batch ends with a NOP that carries the delay to where the batch stopped, and the
	// second batch's times start again from 0.
	EXPECT_EQ(batches[0], (std::vector<FMidiEvent>{{0, ShortMsg(0x90, 60, 100), {}}, {10, ShortMsg(0x90, 61, 100), {}},
							  {10, uint32_t(MEV_NOP) << 24, {}}}));
	EXPECT_EQ(batches[1], (std::vector<FMidiEvent>{{0, ShortMsg(0x90, 62, 100), {}}, {10, ShortMsg(0x90, 63, 100), {}}}));
}

TEST_F(MusSongTest, BatchesReachTheDeviceWithTheirTimes)
{
	auto song = Load(Song({0x90, 60, 10, 0x90, 61, 10, 0x90, 62, 10, 0x10, 63, 0x60}));
	song->Play(false, 0);
	ASSERT_EQ(song->Status, MusInfo::STATE_Playing);
	// Playing must queue the same two batches on the recording device. Only the last three events
	// of the first buffer are compared, since the setup events come before them.
	auto queued = Log.Queued();
	ASSERT_EQ(queued.size(), 2u);
	// The first buffer: the master volume, the rewind, then the song.
	auto first = DecodeEvents(queued[0].data(), queued[0].data() + queued[0].size());
	ASSERT_GE(first.size(), 3u);
	std::vector<FMidiEvent> tail(first.end() - 3, first.end());
	EXPECT_EQ(tail, (std::vector<FMidiEvent>{{0, ShortMsg(0x90, 60, 100), {}}, {10, ShortMsg(0x90, 61, 100), {}},
						{10, uint32_t(MEV_NOP) << 24, {}}}));
	EXPECT_EQ(DecodeEvents(queued[1].data(), queued[1].data() + queued[1].size()),
		(std::vector<FMidiEvent>{{0, ShortMsg(0x90, 62, 100), {}}, {10, ShortMsg(0x90, 63, 100), {}}}));
	song->Stop();
}

TEST_F(MusSongTest, PrecacheHandsTheInstrumentListToTheDevice)
{
	struct Case
	{
		const char *Name;
		uint16_t Count;
		FBytes Instruments;
		std::vector<uint16_t> Expected;
	};
	// Banks fold into the number, e.g. 30 with banks 1 and 2 gives 30 + 128 and 30 + 256. Drums
	// get 0x4000 plus the number less 100, so 135 gives 0x4023. 200 is skipped together with its
	// banks, and entries cut off by the song data are dropped.
	const Case cases[] = {
		{"30 without banks", 1, {30, 0}, {30}},
		{"30 with banks 1 and 2", 1, {30, 2, 1, 2}, {158, 286}},
		{"drum 135", 1, {135, 0}, {0x4023}},
		{"drum 188", 1, {188, 0}, {0x4058}},
		{"200 skipped with its banks", 2, {200, 2, 7, 8, 31, 0}, {31}},
		{"in file order", 3, {40, 0, 135, 0, 10, 0}, {40, 0x4023, 10}},
		{"a list cut by the song data", 2, {30, 0, 31, 5, 1}, {30}},
	};
	for (const Case &c : cases)
	{
		FMusFile file;
		file.InstrumentCount = c.Count;
		file.Instruments = c.Instruments;
		file.Score = {0x10, 60, 0x60};
		FBytes bytes = file.Build();
		// Padded to the 32 bytes the loader needs, as Song does.
		bytes.resize(std::max<size_t>(bytes.size(), 32), 0);
		auto song = Load(bytes);
		ASSERT_TRUE(song->IsValid()) << c.Name;
		// Cleared for each case, so only this Play's precache list is compared.
		Log.Precached.clear();
		song->Play(false, 0);
		EXPECT_EQ(Log.Precached, c.Expected) << c.Name;
		song->Stop();
	}
}

TEST(MusSong, DumpCopiesHoldTheirOwnBytes)
{
	auto song = Load(FixtureSong);
	TArray<uint8_t> original;
	song->CreateSMF(original, 1);

	// A copy takes the dump path and device it is given, plus its own copy of FileData, as the
	// different data pointer shows.
	MusProbe copy(song.get(), "out.dro", MIDIDEV_OPL);
	EXPECT_EQ(copy.GetRequested(), MIDIDEV_OPL);
	EXPECT_STREQ(copy.GetDumpPath(), "out.dro");
	EXPECT_EQ(copy.FileData.Size(), 34u);
	EXPECT_NE(copy.FileData.Data(), song->FileData.Data());
	EXPECT_EQ(copy.GetDivision(), 140);
	EXPECT_EQ(copy.GetStartTempo(), 1000000);

	std::unique_ptr<MusInfo> opl(song->GetOPLDumper("out.dro"));
	std::unique_ptr<MusInfo> wave(song->GetWaveDumper("out.wav", 44100));
	ASSERT_NE(dynamic_cast<MUSSong2 *>(opl.get()), nullptr);
	ASSERT_NE(dynamic_cast<MUSSong2 *>(wave.get()), nullptr);

	// The source goes first; the copies still export the same file.
	song.reset();
	// Every copy, including the OPL and wave dumpers, must still export the original's MIDI file
	// byte for byte.
	for (MIDIStreamer *dump : {static_cast<MIDIStreamer *>(&copy), dynamic_cast<MIDIStreamer *>(opl.get()),
			 dynamic_cast<MIDIStreamer *>(wave.get())})
	{
		TArray<uint8_t> midi;
		dump->CreateSMF(midi, 1);
		EXPECT_EQ(FBytes(midi.Data(), midi.Data() + midi.Size()), FBytes(original.Data(), original.Data() + original.Size()));
	}
}

} // namespace mus_song_tests
