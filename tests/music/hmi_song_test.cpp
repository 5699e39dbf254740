// The HMI and HMP reader: the two layouts and their track lists, variable
// length numbers, the track choice by device, the note-offs of HMI, the
// private FE events, tempos and the dump copies.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console/c_cvars.h"
#include "core/files.h"
#include "music/hmi_song.h"
#include "support/midi_builder.h"
#include "support/midi_event_list.h"
#include "support/pull_sound_renderer.h"
#include "support/recording_midi_device.h"

// Switched only around Play in the tempo test and restored after Stop.
EXTERN_CVAR(Int, snd_mididevice)

// The unity build compiles this folder's test files together: their
// helpers stay apart in a namespace of their own.
namespace hmi_song_tests
{

namespace
{

// Exposes HMISong's protected members and constructors so the tests can read the parsed tracks and
// drive the reader directly.
class HmiProbe : public HMISong
{
public:
	using HMISong::CheckCaps;
	using HMISong::CheckDone;
	using HMISong::DoInitialSetup;
	using HMISong::DoRestart;
	using HMISong::FileData;
	using HMISong::HMISong;
	using HMISong::MakeEvents;
	using HMISong::TrackCount;
	using HMISong::TrackInfo;
	using HMISong::Tracks;

	int GetDivision() const { return Division; }
	int GetTempo() const { return Tempo; }
	int GetStartTempo() const { return StartTempo; }
	// The song picks its variable-length reader by format, so comparing the member pointer tells
	// HMP from HMI.
	bool IsHMP() const { return VarLenReader == &HMISong::ReadVarLenHMP; }
	// Where a track's data starts in the file.
	long DataAt(int track) const { return long(Tracks[track].DataStart - FileData.Data()); }
};

// Builds a song from memory for MIDIDEV_DEFAULT. An invalid file still gives an object, which
// tests query with IsValid.
std::unique_ptr<HmiProbe> Load(const FBytes &bytes)
{
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	return std::make_unique<HmiProbe>(reader, MIDIDEV_DEFAULT, "");
}

// A delay of 0, then the end-of-track meta event with a length of 0.
const FBytes EndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

FBytes WithEnd(FBytes events)
{
	PutBytes(events, EndOfTrack);
	return events;
}

// HMP's own numbers: a delay and a length of 0 are 0x80.
FBytes WithHmpEnd(FBytes events)
{
	PutBytes(events, {0x80, 0xFF, 0x2F, 0x80});
	return events;
}

// An HMI song of tracks for every device.
std::unique_ptr<HmiProbe> Hmi(std::vector<FBytes> tracks, int technology = TECH_SWSYNTH)
{
	FHmiFile file;
	for (auto &t : tracks)
		file.Tracks.push_back({WithEnd(t), {0xA000}});
	auto song = Load(file.Build());
	EXPECT_TRUE(song->IsValid());
	song->CheckCaps(technology);
	return song;
}

std::unique_ptr<HmiProbe> Hmp(std::vector<FBytes> tracks)
{
	FHmpFile file;
	for (auto &t : tracks)
		file.Tracks.push_back(WithHmpEnd(t));
	auto song = Load(file.Build());
	EXPECT_TRUE(song->IsValid());
	song->CheckCaps(TECH_SWSYNTH);
	return song;
}

// The event word for a no-op: its type sits in the top byte and the delay and data are zero.
constexpr uint32_t Nop = uint32_t(MEV_NOP) << 24;

} // namespace

TEST(HmiSong, Validity)
{
	FHmiFile hmi;
	hmi.Tracks.push_back({WithEnd({0x00, 0x90, 60, 100, 10}), {0xA000}});
	const FBytes hmiBytes = hmi.Build();
	FHmpFile hmp;
	hmp.Tracks.push_back(WithHmpEnd({0x80, 0x90, 60, 100}));
	const FBytes hmpBytes = hmp.Build();
	hmp.SecondVersion = true;
	const FBytes hmp2Bytes = hmp.Build();

	// Returns a copy with bytes overwritten from position at, so each case changes one field of an
	// otherwise good file.
	auto edit = [](FBytes bytes, size_t at, std::vector<uint8_t> values) {
		for (size_t i = 0; i < values.size(); i++)
			bytes[at + i] = values[i];
		return bytes;
	};
	struct Case
	{
		const char *Name;
		FBytes Bytes;
		bool Valid;
		int Division;
		int StartTempo;
		long DataAt;
	};
	const Case cases[] = {
		{"HMI", hmiBytes, true, 96, 4000000, 0x104 + 0x100},
		{"HMP", hmpBytes, true, 60, 1000000, 0x308 + 12},
		{"HMP 013195", hmp2Bytes, true, 60, 1000000, 0x388 + 12},
		{"under 256 bytes", FBytes(hmiBytes.begin(), hmiBytes.begin() + 255), false, 0, 0, 0},
		{"another signature", edit(hmiBytes, 0, {'X'}), false, 0, 0, 0},
		{"HMI without its zero", edit(hmiBytes, 18, {'!'}), false, 0, 0, 0},
		{"HMP of another version", edit(hmp2Bytes, 9, {'2'}), false, 0, 0, 0},
		{"HMI with no tracks", edit(hmiBytes, 0xE4, {0, 0}), false, 0, 0, 0},
		{"HMI with -1 tracks", edit(hmiBytes, 0xE4, {0xFF, 0xFF}), false, 0, 0, 0},
		{"HMI division base 0", edit(hmiBytes, 0xD4, {0, 0}), false, 0, 0, 0},
		{"HMI division base -1", edit(hmiBytes, 0xD4, {0xFF, 0xFF}), false, 0, 0, 0},
		{"HMP with no tracks", edit(hmpBytes, 0x30, {0, 0, 0, 0}), false, 0, 0, 0},
		{"HMP with -1 tracks", edit(hmpBytes, 0x30, {0xFF, 0xFF, 0xFF, 0xFF}), false, 0, 0, 0},
		{"HMP division -96", edit(hmpBytes, 0x38, {0xA0, 0xFF, 0xFF, 0xFF}), false, 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		auto song = Load(c.Bytes);
		EXPECT_EQ(song->IsValid(), c.Valid) << c.Name;
		// An invalid file leaves Division at 0. The tempo, data offset and format are checked only
		// for valid ones.
		EXPECT_EQ(song->GetDivision(), c.Division) << c.Name;
		if (!c.Valid)
			continue;
		EXPECT_EQ(song->GetStartTempo(), c.StartTempo) << c.Name;
		EXPECT_EQ(song->DataAt(0), c.DataAt) << c.Name;
		// The expected format comes from byte 3 of the file itself.
		EXPECT_EQ(song->IsHMP(), c.Bytes[3] == 'M') << c.Name;
	}
}

// Three tracks, with one table entry damaged at a time. The loader drops bad entries and keeps the
// others, and a damaged table pointer leaves no tracks.
TEST(HmiSong, TrackTableEntriesThatAreSkipped)
{
	FHmiFile file;
	for (int k = 0; k < 3; k++)
		file.Tracks.push_back({WithEnd({0x00, 0x90, uint8_t(60 + k), 100, 10}), {0xA000}});
	const FBytes good = file.Build();
	const uint32_t table = file.TableOffset;
	const uint32_t second = file.TrackOffsets[1];

	// Writes value little-endian into a copy of the bytes.
	auto put32 = [](FBytes bytes, size_t at, uint32_t value) {
		for (int i = 0; i < 4; i++)
			bytes[at + i] = uint8_t(value >> (i * 8));
		return bytes;
	};
	struct Case
	{
		const char *Name;
		FBytes Bytes;
		int Tracks;
	};
	const Case cases[] = {
		{"all three", good, 3},
		{"an offset past the file", put32(good, table + 4, 0x7FFFFFF0), 2},
		// The entry before a bad one ends where the bad one says.
		{"a negative offset", put32(good, table + 4, 0xFFFFFF00), 1},
		{"an offset within 156 bytes of the end", put32(good, table + 8, uint32_t(good.size() - 156)), 2},
		{"no track name", put32(good, table + 4, 0x20), 1},
		{"a length of 0 or less", put32(good, table + 8, second), 2},
		{"a data offset leaving nothing", put32(good, second + 0x57, uint32_t(file.TrackOffsets[2] - second)), 2},
		{"a data offset outside the chunk", put32(good, second + 0x57, 0x7FFFFFFF), 2},
		{"a table outside the file", put32(good, 0xE8, 0x7FFFFFF0), 0},
		{"a table running out of the file", put32(good, 0xE8, uint32_t(good.size() - 4)), 0},
	};
	for (const Case &c : cases)
	{
		auto song = Load(c.Bytes);
		EXPECT_EQ(song->TrackCount, c.Tracks) << c.Name;
		EXPECT_EQ(song->IsValid(), c.Tracks > 0) << c.Name;
		if (c.Tracks > 0)
		{
			song->CheckCaps(TECH_SWSYNTH);
			// Whatever is kept plays, from inside the file.
			EXPECT_EQ(ShortMessages(ReadAll(*song)).size(), size_t(c.Tracks * 2)) << c.Name;
		}
	}
}

// A zero or negative chunk length ends the list where it stands, so {20, 0, 20} keeps one track
// and a first 0 keeps none. A length past the file still keeps its track.
TEST(HmiSong, HmpChunkLengths)
{
	FHmpFile file;
	for (int k = 0; k < 3; k++)
		file.Tracks.push_back(WithHmpEnd({0x80, 0x90, uint8_t(60 + k), 100}));
	struct Case
	{
		const char *Name;
		std::vector<int64_t> Lengths;
		int Tracks;
	};
	const Case cases[] = {
		{"as built", {}, 3},
		{"a zero length ends the list", {20, 0, 20}, 1},
		{"a negative length ends the list", {20, -8, 20}, 1},
		{"a first zero length", {0}, 0},
		{"a length past the file", {20, 20, 0x7FFFFFFF}, 3},
	};
	for (const Case &c : cases)
	{
		file.ChunkLengths = c.Lengths;
		auto song = Load(file.Build());
		EXPECT_EQ(song->TrackCount, c.Tracks) << c.Name;
		EXPECT_EQ(song->IsValid(), c.Tracks > 0) << c.Name;
	}
}

// HMP uses seven bits per byte, low group first, and a set high bit marks the last byte: 0x05,
// 0x81 = 5 + 1 x 128 = 133. HMI puts the high group first, and a set high bit means more follows:
// 0x81, 0x00 = 128. Both readers stop at the end of the data.
TEST(HmiSong, VariableLengthNumbers)
{
	struct Case
	{
		bool Hmp;
		FBytes Bytes;
		uint32_t Value;
		uint32_t Consumed;
	};
	const Case cases[] = {
		{true, {0x05, 0x81}, 133, 2},
		{true, {0x80}, 0, 1},
		{true, {0x7F, 0x7F}, 0x3FFF, 2}, // stops at the end
		{false, {0x81, 0x00}, 128, 2},
		{false, {0x40}, 64, 1},
		{false, {0x81, 0x80}, 128, 2}, // stops at the end
	};
	for (const Case &c : cases)
	{
		// A bare TrackInfo over the bytes; ReadPos counts the bytes consumed.
		HmiProbe::TrackInfo track;
		track.DataStart = c.Bytes.data();
		track.DataLength = uint32_t(c.Bytes.size());
		const uint32_t value = c.Hmp ? track.ReadVarLenHMP() : track.ReadVarLenHMI();
		EXPECT_EQ(value, c.Value);
		EXPECT_EQ(track.ReadPos, c.Consumed);
	}
}

// CheckCaps enables each HMI track by its device ids. 0xA000 goes with the software synth and the
// MIDI port, 0xA001 with the port only, and 0xA002 and 0xA009 with FM. The single HMP track is
// enabled for all three.
TEST(HmiSong, TrackChoiceByDevice)
{
	FHmiFile file;
	file.Tracks.push_back({WithEnd({0x00, 0x90, 60, 100, 10}), {0xA000, 0xA009}});
	file.Tracks.push_back({WithEnd({0x00, 0x91, 61, 100, 10}), {0xA000}});
	file.Tracks.push_back({WithEnd({0x00, 0x92, 62, 100, 10}), {0xA002}});
	file.Tracks.push_back({WithEnd({0x00, 0x93, 63, 100, 10}), {0xA001}});
	auto song = Load(file.Build());
	FHmpFile hmpFile;
	hmpFile.Tracks.push_back(WithHmpEnd({0x80, 0x90, 60, 100}));
	auto hmp = Load(hmpFile.Build());

	struct Case
	{
		int Technology;
		std::vector<bool> Enabled;
	};
	const Case cases[] = {
		{TECH_FMSYNTH, {true, false, true, false}},
		{TECH_SWSYNTH, {true, true, false, false}},
		{TECH_MIDIPORT, {true, true, false, true}},
	};
	for (const Case &c : cases)
	{
		song->CheckCaps(c.Technology);
		for (int i = 0; i < 4; i++)
			EXPECT_EQ(song->Tracks[i].Enabled, c.Enabled[i]) << c.Technology << " track " << i;
		hmp->CheckCaps(c.Technology);
		EXPECT_TRUE(hmp->Tracks[0].Enabled) << c.Technology;
	}

	// A disabled first track stays silent though it is due first.
	song->CheckCaps(TECH_FMSYNTH);
	std::vector<uint32_t> statuses;
	// Velocity-0 note-offs are filtered out, leaving the note-ons of channels 0 and 2, the two
	// tracks enabled for FM.
	for (const auto &event : ShortMessages(ReadAll(*song)))
		if ((event.Word >> 16 & 0x7F) != 0)
			statuses.push_back(event.Word & 0xFF);
	EXPECT_EQ(statuses, (std::vector<uint32_t>{0x90, 0x92}));
}

// In HMI a duration follows the velocity, and the reader adds a velocity-0 note-on that many ticks
// later. Deltas are relative: note 61 starts at tick 200, which is 104 after the note-off at 96.
// Even a velocity-0 note gets its own off 16 ticks later.
TEST(HmiSong, NotesEndAfterTheirDurations)
{
	// Note 60 lasting 96 ticks, then note 61 200 ticks later.
	FBytes events = {0x00, 0x90, 60, 100, 0x60};
	PutVarLen(events, 200);
	PutBytes(events, {0x90, 61, 0, 0x10});
	auto song = Hmi({events});
	EXPECT_EQ(ShortMessages(ReadAll(*song)),
		(std::vector<FMidiEvent>{{0, ShortMsg(0x90, 60, 100), {}}, {96, ShortMsg(0x90, 60, 0), {}},
			{104, ShortMsg(0x90, 61, 0), {}}, {16, ShortMsg(0x90, 61, 0), {}}}));

	// A note-off due at the tick of another track's note-on goes first.
	song = Hmi({{0x00, 0x90, 60, 100, 0x20}, {0x20, 0x91, 70, 100, 0x10}});
	EXPECT_EQ(ShortMessages(ReadAll(*song)),
		(std::vector<FMidiEvent>{{0, ShortMsg(0x90, 60, 100), {}}, {0x20, ShortMsg(0x90, 60, 0), {}},
			{0, ShortMsg(0x91, 70, 100), {}}, {0x10, ShortMsg(0x91, 70, 0), {}}}));

	// HMP stores its note-offs itself.
	song = Hmp({{0x80, 0x90, 60, 100, 0x85, 0x80, 60, 0}});
	EXPECT_EQ(ShortMessages(ReadAll(*song)),
		(std::vector<FMidiEvent>{{0, ShortMsg(0x90, 60, 100), {}}, {5, ShortMsg(0x80, 60, 0), {}}}));
}

// An FE event is skipped by its type's layout. Type 0x10 has two bytes, a length byte, that many
// bytes, then four more. Types 0x12 and 0x14 have two bytes, and 0x13 and 0x15 have six. Any other
// type ends the track, so note 61 never plays.
TEST(HmiSong, PrivateEvents)
{
	struct Case
	{
		const char *Name;
		FBytes Private; // after the FE
		bool Continues;
	};
	const Case cases[] = {
		{"0x10 with length 3", {0x10, 1, 2, 3, 9, 9, 9, 4, 4, 4, 4}, true},
		{"0x12", {0x12, 1, 2}, true},
		{"0x14", {0x14, 1, 2}, true},
		{"0x13", {0x13, 1, 2, 3, 4, 5, 6}, true},
		{"0x15", {0x15, 1, 2, 3, 4, 5, 6}, true},
		{"another type", {0x11, 0x00}, false},
	};
	for (const Case &c : cases)
	{
		FBytes events = {0x00, 0x90, 60, 100, 0x05, 0x00, 0xFE};
		PutBytes(events, c.Private);
		PutBytes(events, {0x00, 0x90, 61, 100, 0x05});
		auto song = Hmi({events});
		std::vector<uint32_t> ons;
		for (const auto &event : ShortMessages(ReadAll(*song)))
			if ((event.Word >> 16 & 0x7F) != 0)
				ons.push_back(event.Word >> 8 & 0x7F);
		EXPECT_EQ(ons, c.Continues ? (std::vector<uint32_t>{60, 61}) : (std::vector<uint32_t>{60})) << c.Name;
	}

	// Cut off: no type, the type last, no length byte, a length past the end.
	const FBytes cuts[] = {{0x00, 0xFE}, {0x00, 0xFE, 0x12}, {0x00, 0xFE, 0x10, 1, 2}, {0x00, 0xFE, 0x10, 1, 2, 200, 1}};
	for (const FBytes &cut : cuts)
	{
		FBytes events = {0x00, 0x90, 60, 100, 0x05};
		PutBytes(events, cut);
		FHmiFile file;
		// Built without WithEnd, so the cut event really is the last thing in the track.
		file.Tracks.push_back({events, {0xA000}});
		auto song = Load(file.Build());
		song->CheckCaps(TECH_SWSYNTH);
		ReadAll(*song);
		EXPECT_TRUE(song->CheckDone());
	}
}

TEST(HmiSong, TemposAndSystemExclusiveFollowTheMidiReader)
{
	// Zero and short tempos are ignored, at the start and later; a later
	// tempo is an event.
	auto song = Hmp({{0x80, 0xFF, 0x51, 0x83, 0, 0, 0, 0x80, 0x90, 60, 100, 0x90, 0xFF, 0x51, 0x83, 0, 0, 0, 0x90,
		0xFF, 0x51, 0x81, 7, 0x90, 0xFF, 0x51, 0x83, 0x07, 0xA1, 0x20, 0x80, 0x90, 61, 100}});
	// Each ignored tempo still leaves its 16-tick delay (HMP 0x90) as a no-op so later timing
	// holds. The three bytes 07 A1 20 become a tempo event of 500000, while the start tempo stays
	// 1000000.
	const auto events = ReadAll(*song);
	EXPECT_EQ(song->GetStartTempo(), 1000000);
	EXPECT_EQ(events, (std::vector<FMidiEvent>{{0, ShortMsg(0x90, 60, 100), {}}, {16, Nop, {}}, {16, Nop, {}},
						  {16, uint32_t(MEV_TEMPO) << 24 | 500000, {}}, {0, ShortMsg(0x90, 61, 100), {}}}));

	// Pausing at the tempo kept divides by it: no trap.
	{
		FPullSoundHarness harness;
		FMIDIDeviceLog log;
		// The renderer's device factory returns a recorder whose log keeps what is queued to it.
		harness.Renderer.MakeMIDIDevice = [&log] { return new RecordingMIDIDevice(log); };
		const int saved = snd_mididevice;
		snd_mididevice = -1;
		song->Play(true, 0);
		EXPECT_EQ(song->Status, MusInfo::STATE_Playing);
		song->Pause();
		log.PlayNext();
		log.PlayNext();
		const auto queued = log.Queued();
		ASSERT_FALSE(queued.empty());
		// The expected delay is 33333 x 60 / 1000000 in integer ticks, which is 1 here, and
		// becomes 1 if it would come out 0. Division 60 and the kept tempo 1000000 make the
		// division by the tempo safe.
		EXPECT_EQ(queued.back(), (std::vector<uint32_t>{33333u * 60 / 1000000 + (33333u * 60 / 1000000 == 0), 0, Nop}));
		song->Stop();
		snd_mididevice = saved;
	}

	// A system-exclusive message with its HMP length, and one past its track.
	song = Hmp({{0x80, 0xF0, 0x82, 0x41, 0xF7, 0x80, 0xF0, 0xC0, 1}});
	// 0x82 is an HMP length of 2 with its end bit set, and the reader puts the F0 back in front,
	// giving 3 bytes. The second message's length, 0xC0 = 64, runs past the track, so only the
	// first comes out.
	EXPECT_EQ(ReadAll(*song), (std::vector<FMidiEvent>{{0, uint32_t(MEV_LONGMSG) << 24 | 3, {0xF0, 0x41, 0xF7}}}));
	EXPECT_TRUE(song->CheckDone());

	// Running status, and with nothing before it the track is over.
	song = Hmi({{0x00, 0xB0, 7, 90, 0x00, 10, 64}});
	// The second controller has no status byte of its own and reuses B0.
	EXPECT_EQ(ShortMessages(ReadAll(*song)),
		(std::vector<FMidiEvent>{{0, ShortMsg(0xB0, 7, 90), {}}, {0, ShortMsg(0xB0, 10, 64), {}}}));
	// Data byte 60 with no status before it ends the track at once, so the later note-on is never
	// read.
	song = Hmi({{0x00, 60, 100, 0x00, 0x90, 60, 100, 5}});
	EXPECT_TRUE(ShortMessages(ReadAll(*song)).empty());
}

// Copies made for dump targets get their own file bytes with the same layout, format, device ids
// and tempo, and each writes the same standard MIDI file as the song.
TEST(HmiSong, DumpCopiesCarryTheFormatAndTheirOwnBytes)
{
	FHmiFile file;
	file.Tracks.push_back({WithEnd({0x00, 0x90, 60, 100, 0x30}), {0xA000, 0xA009}});
	file.Tracks.push_back({WithEnd({0x00, 0x91, 61, 100, 0x20}), {0xA002}});
	auto song = Load(file.Build());
	TArray<uint8_t> original;
	song->CreateSMF(original, 1);

	// Copies the song for a dump name and device. The result keeps the HMI format, the data
	// offsets, the second device id of track 0 and the start tempo of 4000000.
	HmiProbe copy(song.get(), "out.dro", MIDIDEV_OPL);
	EXPECT_FALSE(copy.IsHMP());
	EXPECT_NE(copy.FileData.Data(), song->FileData.Data());
	EXPECT_EQ(copy.DataAt(1), song->DataAt(1));
	EXPECT_EQ(copy.Tracks[0].DeviceIds[1], 0xA009);
	EXPECT_EQ(copy.GetTempo(), 4000000);

	FHmpFile hmpFile;
	hmpFile.Tracks.push_back(WithHmpEnd({0x80, 0x90, 60, 100, 0x85, 0x80, 60, 0}));
	auto hmp = Load(hmpFile.Build());
	HmiProbe hmpCopy(hmp.get(), "out.wav", MIDIDEV_GUS);
	EXPECT_TRUE(hmpCopy.IsHMP());
	EXPECT_EQ(hmpCopy.Tracks[0].DeviceIds[1], 0xA00A);

	std::unique_ptr<MusInfo> opl(song->GetOPLDumper("out.dro"));
	std::unique_ptr<MusInfo> wave(song->GetWaveDumper("out.wav", 0));
	// The source is destroyed before any dump writes, so each must work from its own copy of the
	// data.
	song.reset();
	for (MIDIStreamer *dump : {static_cast<MIDIStreamer *>(&copy), dynamic_cast<MIDIStreamer *>(opl.get()),
			 dynamic_cast<MIDIStreamer *>(wave.get())})
	{
		ASSERT_NE(dump, nullptr);
		TArray<uint8_t> midi;
		dump->CreateSMF(midi, 1);
		EXPECT_EQ(FBytes(midi.Data(), midi.Data() + midi.Size()), FBytes(original.Data(), original.Data() + original.Size()));
	}
}

} // namespace hmi_song_tests
