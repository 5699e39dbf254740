// The XMI reader: finding the songs, subsongs, additive delays, notes with
// durations, FOR/NEXT loops, controllers and the dump copies.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "console/c_cvars.h"
#include "core/files.h"
#include "music/softsynth_device.h"
#include "music/xmi_song.h"
#include "support/developer_level.h"
#include "support/midi_builder.h"
#include "support/midi_event_list.h"
#include "support/print_capture.h"
#include "support/pull_sound_renderer.h"

EXTERN_CVAR(Int, snd_mididevice)

// The unity build compiles this folder's test files together: their
// helpers stay apart in a namespace of their own.
namespace xmi_song_tests
{

namespace
{

class XmiProbe : public XMISong
{
public:
	using XMISong::CheckDone;
	using XMISong::DoInitialSetup;
	using XMISong::DoRestart;
	using XMISong::FileData;
	using XMISong::MakeEvents;
	using XMISong::SetMIDISubsong;
	using XMISong::SongCount;
	using XMISong::XMISong;

	int GetDivision() const { return Division; }
	int GetTempo() const { return Tempo; }
	int GetStartTempo() const { return StartTempo; }
	int Current() const { return int(CurrentSong - &Songs[0]); }
};

std::unique_ptr<XmiProbe> Load(const FBytes &bytes, EMidiDevice type = MIDIDEV_DEFAULT)
{
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	return std::make_unique<XmiProbe>(reader, type, "");
}

const FBytes EndOfSong = {0xFF, 0x2F, 0x00};

// One song of the given events, ended.
std::unique_ptr<XmiProbe> Song(FBytes events, bool looping = false)
{
	PutBytes(events, EndOfSong);
	auto song = Load(XmiSong(events));
	EXPECT_TRUE(song->IsValid());
	song->Looping = looping;
	return song;
}

// A note on of the key with velocity 100 lasting one tick.
FBytes Note(uint8_t key)
{
	return {0x90, key, 100, 0x01};
}

// The keys of the note-ons with a velocity.
std::vector<uint32_t> Keys(const std::vector<FMidiEvent> &events)
{
	std::vector<uint32_t> keys;
	for (const auto &event : ShortMessages(events))
		if ((event.Word & 0xF0) == 0x90 && (event.Word >> 16 & 0x7F) != 0)
			keys.push_back(event.Word >> 8 & 0x7F);
	return keys;
}

FBytes Cat(const std::vector<FBytes> &forms)
{
	FBytes chunks;
	for (const FBytes &form : forms)
		PutBytes(chunks, form);
	return IffForm("CAT ", "XMID", chunks);
}

FBytes Ended(FBytes events)
{
	PutBytes(events, EndOfSong);
	return events;
}

} // namespace

TEST(XmiSong, FindsTheSongsDepthFirst)
{
	FBytes file = IffForm("FORM", "XDIR", IffChunk("INFO", {3, 0}));
	PutBytes(file, Cat({XmiSong(Ended(Note(60))), IffForm("FORM", "XXXX", IffChunk("EVNT", Note(99))),
					   Cat({XmiSong(Ended(Note(61)))}), XmiSong(Ended(Note(62)))}));
	FPrintCapture capture;
	std::unique_ptr<XmiProbe> song;
	{
		DeveloperLevel level(4);
		song = Load(file);
	}
	EXPECT_EQ(capture.Text(), "XMI song count: 3\n");
	ASSERT_TRUE(song->IsValid());
	EXPECT_EQ(song->SongCount, 3);
	EXPECT_EQ(song->GetDivision(), 60);
	EXPECT_EQ(song->GetStartTempo(), 500000);
	for (int n = 0; n < 3; n++)
	{
		ASSERT_TRUE(song->SetMIDISubsong(n));
		EXPECT_EQ(Keys(ReadAll(*song)), std::vector<uint32_t>{uint32_t(60 + n)}) << n;
	}
	for (int n : {-1, 3, 1 << 30})
		EXPECT_FALSE(song->SetMIDISubsong(n)) << n;
	EXPECT_EQ(song->Current(), 2);
	// A refused subsong leaves the song as it was.
	EXPECT_FALSE(song->SetSubsong(-1));
	EXPECT_EQ(song->Current(), 2);
}

TEST(XmiSong, Loading)
{
	// An odd "TIMB" and an odd "EVNT": the pad bytes are skipped.
	FBytes odd = IffChunk("TIMB", {1, 2, 3});
	PutBytes(odd, IffChunk("EVNT", Ended({0x90, 64, 100, 1})));
	FBytes padded = IffForm("FORM", "XMID", odd);
	PutBytes(padded, XmiSong(Ended(Note(65))));

	// A length with the top bit set ends the search at its level.
	FBytes topBit = XmiSong(Ended(Note(60)));
	PutText(topBit, "JUNK");
	PutBE32(topBit, 0x80000004);
	PutBytes(topBit, {0, 0, 0, 0});
	PutBytes(topBit, XmiSong(Ended(Note(61))));
	FBytes topBitInCat = Cat({topBit});
	PutBytes(topBitInCat, XmiSong(Ended(Note(62))));

	// Lengths past the end of the file and of the enclosing chunk are cut.
	FBytes pastFile = {'F', 'O', 'R', 'M', 0x7F, 0xFF, 0xFF, 0xFF, 'X', 'M', 'I', 'D', 'E', 'V', 'N', 'T', 0x7F, 0xFF,
		0xFF, 0xFF};
	PutBytes(pastFile, Ended(Note(66)));
	FBytes pastCat = {'C', 'A', 'T', ' ', 0x7F, 0xFF, 0xFF, 0xF0, 'X', 'M', 'I', 'D'};
	PutBytes(pastCat, XmiSong(Ended(Note(67))));

	struct Case
	{
		const char *Name;
		FBytes Bytes;
		int Songs;
		std::vector<uint32_t> FirstKeys;
	};
	const Case cases[] = {
		{"no song", IffForm("FORM", "XDIR", IffChunk("INFO", {1, 0})), 0, {}},
		{"an empty file", {}, 0, {}},
		{"odd lengths", padded, 2, {64}},
		{"a top-bit length", topBit, 1, {60}},
		{"a top-bit length inside a CAT", topBitInCat, 2, {60}},
		{"a FORM past the file", pastFile, 1, {66}},
		{"a CAT past the file", pastCat, 1, {67}},
	};
	for (const Case &c : cases)
	{
		auto song = Load(c.Bytes);
		EXPECT_EQ(song->IsValid(), c.Songs > 0) << c.Name;
		if (c.Songs == 0)
			continue;
		EXPECT_EQ(song->SongCount, c.Songs) << c.Name;
		EXPECT_EQ(Keys(ReadAll(*song)), c.FirstKeys) << c.Name;
	}
	// The pad byte is not taken for the next chunk: the second song is there.
	auto song = Load(padded);
	ASSERT_TRUE(song->SetMIDISubsong(1));
	EXPECT_EQ(Keys(ReadAll(*song)), std::vector<uint32_t>{65});
}

TEST(XmiSong, DelaysAddUpAndEveryEventHasItsStatus)
{
	auto song = Song({0x7F, 0x7F, 0x10, 0x90, 60, 100, 0x05, 0x02, 0xF0, 0x02, 0x41, 0xF7, 0x03, 0xB0, 10, 64});
	const auto events = ReadAll(*song);
	ASSERT_EQ(events.size(), 4u);
	EXPECT_EQ(events[0], (FMidiEvent{270, ShortMsg(0x90, 60, 100), {}}));
	EXPECT_EQ(events[1], (FMidiEvent{2, uint32_t(MEV_LONGMSG) << 24 | 3, {0xF0, 0x41, 0xF7}}));
	// The note's end at 5 ticks comes before the controller at 5.
	EXPECT_EQ(events[2], (FMidiEvent{3, ShortMsg(0x90, 60, 0), {}}));
	EXPECT_EQ(events[3], (FMidiEvent{0, ShortMsg(0xB0, 10, 64), {}}));

	// A message past the end of the data is skipped and ends the song.
	song = Load(XmiSong({0x90, 60, 100, 1, 0x00, 0xF0, 0x40, 1, 2}));
	EXPECT_EQ(Keys(ReadAll(*song)), std::vector<uint32_t>{60});
	EXPECT_TRUE(song->CheckDone());
}

TEST(XmiSong, ForNextLoops)
{
	const FBytes note = {0x90, 60, 100, 0x01, 0x0A};
	auto loop = [&](uint8_t count, uint8_t next) {
		FBytes events = {0xB0, 116, count};
		PutBytes(events, note);
		PutBytes(events, {0xB0, 117, next, 0x90, 61, 100, 0x01});
		return events;
	};
	// Five nested FORs; the fifth, of 3, is not recorded, and its NEXT
	// only closes it.
	FBytes nested;
	for (uint8_t count : {2, 2, 2, 2, 3})
		PutBytes(nested, {0xB0, 116, count});
	PutBytes(nested, note);
	for (int i = 0; i < 5; i++)
		PutBytes(nested, {0xB0, 117, 127});
	PutBytes(nested, {0x90, 61, 100, 0x01});

	struct Case
	{
		const char *Name;
		FBytes Events;
		bool Looping;
		size_t Passes;
	};
	const Case cases[] = {
		{"FOR 3 / NEXT 127", loop(3, 127), false, 3},
		{"NEXT 10 leaves at once", loop(3, 10), false, 1},
		{"FOR 0 without looping", loop(0, 127), false, 1},
		{"five nested", nested, false, 16},
		{"a passage of no time", {0xB0, 116, 0, 0x90, 60, 100, 0x01, 0xB0, 117, 127, 0x90, 61, 100, 0x01}, true, 1},
	};
	for (const Case &c : cases)
	{
		auto song = Song(c.Events, c.Looping);
		const auto keys = Keys(ReadAll(*song));
		ASSERT_FALSE(keys.empty()) << c.Name;
		EXPECT_EQ(size_t(std::count(keys.begin(), keys.end(), 60u)), c.Passes) << c.Name;
		EXPECT_EQ(keys.back(), 61u) << c.Name;
	}

	// FOR 0 in a looping song loops on.
	auto song = Song(loop(0, 127), true);
	const auto batches = ReadBatches(*song, 100000, 128, 6);
	EXPECT_EQ(batches.size(), 6u);
	EXPECT_FALSE(song->CheckDone());
}

TEST(XmiSong, Controllers)
{
	struct Case
	{
		uint8_t Number;
		std::vector<uint32_t> Words;
	};
	const Case cases[] = {
		{7, {ShortMsg(0xB3, 7, 50)}},
		{114, {ShortMsg(0xB3, 0, 50)}},
		{110, {}},
		{111, {}},
		{112, {}},
		{113, {}},
		{115, {}},
		{118, {}},
		{119, {}},
		{120, {}},
		{10, {ShortMsg(0xB3, 10, 50)}},
		{121, {ShortMsg(0xB3, 121, 50)}},
	};
	for (const Case &c : cases)
	{
		auto song = Song({0xB3, c.Number, 50, 0x01, 0xC3, 5});
		std::vector<uint32_t> words;
		for (const auto &event : ShortMessages(ReadAll(*song)))
			words.push_back(event.Word);
		auto want = c.Words;
		want.push_back(ShortMsg(0xC3, 5));
		EXPECT_EQ(words, want) << int(c.Number);
	}

	// A tempo event changes nothing.
	auto song = Song({0x90, 60, 100, 0x01, 0x05, 0xFF, 0x51, 0x03, 0x01, 0x00, 0x00, 0x05, 0x90, 61, 100, 0x01});
	const auto events = ReadAll(*song);
	for (const auto &event : events)
		EXPECT_NE(MEVT_EVENTTYPE(event.Word), uint32_t(MEV_TEMPO));
	EXPECT_EQ(song->GetTempo(), 500000);
	EXPECT_EQ(Keys(events), (std::vector<uint32_t>{60, 61}));
}

TEST(XmiSong, DumpCopiesOwnTheirBytesAndTakeTheSelectedSong)
{
	FBytes file = Cat({XmiSong(Ended(Note(60))), XmiSong(Ended(Note(61))), XmiSong(Ended(Note(62)))});
	auto song = Load(file);
	ASSERT_TRUE(song->SetMIDISubsong(2));
	auto fresh = Load(file);
	fresh->SetMIDISubsong(2);
	TArray<uint8_t> want;
	fresh->CreateSMF(want, 1);

	XmiProbe copy(song.get(), "out.wav", MIDIDEV_GUS);
	EXPECT_NE(copy.FileData.Data(), song->FileData.Data());
	EXPECT_EQ(copy.SongCount, 3);
	EXPECT_EQ(copy.Current(), 2);
	std::unique_ptr<MusInfo> wave(song->GetWaveDumper("out.wav", 0));
	std::unique_ptr<MusInfo> opl(song->GetOPLDumper("out.dro"));
	song.reset();
	for (MIDIStreamer *dump : {static_cast<MIDIStreamer *>(&copy), dynamic_cast<MIDIStreamer *>(wave.get()),
			 dynamic_cast<MIDIStreamer *>(opl.get())})
	{
		ASSERT_NE(dump, nullptr);
		TArray<uint8_t> midi;
		dump->CreateSMF(midi, 1);
		EXPECT_EQ(FBytes(midi.Data(), midi.Data() + midi.Size()), FBytes(want.Data(), want.Data() + want.Size()));
	}
}

namespace
{

// A synthesizer that notes the frame of each event it is handed.
class FrameProbe : public SoftSynthMIDIDevice
{
public:
	struct Event
	{
		long Frame;
		int Status, Data1, Data2;
	};
	explicit FrameProbe(std::vector<Event> &events) : Events(events) { SampleRate = 44100; }
	int Open(MidiCallback callback, void *userdata) override { return OpenStream(20, 0, callback, userdata); }
	void HandleEvent(int status, int parm1, int parm2) override { Events.push_back({Frames, status, parm1, parm2}); }
	void HandleLongEvent(const uint8_t *, int) override {}
	void ComputeOutput(float *, int len) override { Frames += len; }

	std::vector<Event> &Events;
	long Frames = 0;
};

} // namespace

TEST(XmiSong, ANoteOfSixtyTicksEndsHalfASecondLater)
{
	FPullSoundHarness harness;
	std::vector<FrameProbe::Event> events;
	harness.Renderer.MakeMIDIDevice = [&events] { return new FrameProbe(events); };
	auto song = Song({0x10, 0x90, 60, 100, 60, 60, 0x90, 61, 100, 10});
	const int saved = snd_mididevice;
	snd_mididevice = -1;
	song->Play(false, 0);
	ASSERT_EQ(song->Status, MusInfo::STATE_Playing);
	for (int i = 0; i < 40 && harness.Renderer.PullLatest(); i++)
	{
	}
	song->Stop();
	snd_mididevice = saved;

	long on = -1, off = -1, next = -1;
	for (const auto &e : events)
	{
		if (e.Status == 0x90 && e.Data1 == 60 && e.Data2 == 100)
			on = e.Frame;
		else if (e.Status == 0x90 && e.Data1 == 60 && e.Data2 == 0)
			off = e.Frame;
		else if (e.Status == 0x90 && e.Data1 == 61 && e.Data2 == 100)
		{
			next = e.Frame;
			// The note-off of the same tick came first.
			EXPECT_GE(off, 0);
		}
	}
	ASSERT_GE(on, 0);
	EXPECT_EQ(off - on, 22050);
	EXPECT_EQ(next, off);
}

} // namespace xmi_song_tests
