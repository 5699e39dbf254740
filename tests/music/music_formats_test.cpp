// Music format detection: which song each kind of data becomes, gzip
// unpacking, the device choice of event-based songs, and the songs the
// back end or the CD layer plays by themselves.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "core/files.h"
#include "music/cd_song.h"
#include "music/hmi_song.h"
#include "music/midi_song.h"
#include "music/mus_song.h"
#include "music/music_formats.h"
#include "music/opl_core.h"
#include "music/opl_song.h"
#include "music/stream_song.h"
#include "music/xmi_song.h"
#include "sound/s_musictables.h"
#include "support/midi_builder.h"
#include "support/music_fixtures.h"
#include "support/pull_sound_renderer.h"
#include "support/recording_midi_device.h"

// Feeds in-memory byte images to I_RegisterSong, I_RegisterCDSong and I_RegisterURLSong, and
// checks which MusInfo subclass comes back by dynamic casts in KindOf. The fixture sends the
// renderer's streams to a pull harness and its MIDI devices to a recording device. It also forces
// snd_mididevice to -1 with cvar callbacks on and restores both afterwards. Cases cover header
// detection and its size floors, gzip unpacking and its failures, and the effect of a device
// setting. They also cover the choice of OPL core, CD shortcuts checked against a test drive, and
// how stream songs follow their stream.
EXTERN_CVAR(Int, snd_mididevice)

namespace music_formats_tests
{

namespace
{

// KindName indexes its table by int(kind), so the enumerators' order must match the names there.
enum class EKind
{
	Null,
	MUS,
	MIDI,
	HMI,
	XMI,
	OPL,
	Stream,
	CD,
};

const char *KindName(EKind kind)
{
	// Eight names, one per enumerator in the same order; a new kind needs its name added at the
	// matching position.
	static const char *const names[] = {"null", "MUS", "MIDI", "HMI", "XMI", "OPL", "stream", "CD"};
	return names[int(kind)];
}

// An unrecognised class also reports Null, so Null alone does not prove no song was made; the
// table loop checks song != nullptr separately.
EKind KindOf(MusInfo *song)
{
	if (song == nullptr)
		return EKind::Null;
	if (dynamic_cast<MUSSong2 *>(song))
		return EKind::MUS;
	if (dynamic_cast<MIDISong2 *>(song))
		return EKind::MIDI;
	if (dynamic_cast<HMISong *>(song))
		return EKind::HMI;
	if (dynamic_cast<XMISong *>(song))
		return EKind::XMI;
	if (dynamic_cast<OPLMUSSong *>(song))
		return EKind::OPL;
	if (dynamic_cast<StreamSong *>(song))
		return EKind::Stream;
	if (dynamic_cast<CDSong *>(song))
		return EKind::CD;
	return EKind::Null;
}

FileReader *ReaderOf(const FBytes &bytes)
{
	// The caller keeps no pointer to this reader; Register passes it straight to I_RegisterSong.
	return new MemoryArrayReader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
}

// Only grows, with zeros, and never truncates. A 12-byte text with size 32 becomes 32 bytes, while
// a 2,000-byte input stays 2,000.
FBytes Padded(FBytes bytes, size_t size)
{
	if (bytes.size() < size)
		bytes.resize(size, 0);
	return bytes;
}

// The default of 32 lifts short texts to the size below which detection gives no song, as the
// 31-byte MUS case shows.
FBytes Text(const std::string &text, size_t size = 32)
{
	return Padded(FBytes(text.begin(), text.end()), size);
}

FBytes MusFile()
{
	FMusFile file;
	file.Score = {0x10, 60, 0x60};
	// Padded to 32 so the MUS image clears the size floor; the first table case cuts it to 31
	// bytes to get Null.
	return Padded(file.Build(), 32);
}

FBytes MidiFile()
{
	FSmfFile file;
	file.Format = 0;
	file.Tracks.push_back({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
	return file.Build();
}

FBytes HmiFile()
{
	FHmiFile file;
	file.Tracks.push_back({{0x00, 0x90, 60, 100, 0x10, 0x00, 0xFF, 0x2F, 0x00}, {0xA000}});
	return file.Build();
}

FBytes HmpFile()
{
	FHmpFile file;
	file.Tracks.push_back({0x80, 0x90, 60, 100, 0x80, 0xFF, 0x2F, 0x80});
	return file.Build();
}

FBytes XmiFile()
{
	return XmiSong({0x90, 60, 100, 0x10, 0x20, 0xFF, 0x2F, 0x00});
}

// a followed by b. Used to put junk bytes or a CAT header in front of a song.
FBytes Joined(const FBytes &a, const FBytes &b)
{
	FBytes out = a;
	out.insert(out.end(), b.begin(), b.end());
	return out;
}

class MusicFormatsTest : public testing::Test
{
protected:
	// OpenGivesStream makes the renderer hand out a stream for each open. MakeMIDIDevice makes a
	// recording device that writes into Log, so Log.Created counts the devices made.
	void SetUp() override
	{
		nomusic = false;
		// No song from an earlier test is left as the current one.
		currSong = nullptr;
		SavedDevice = snd_mididevice;
		snd_mididevice = -1;
		SavedUseCallback = FBaseCVar::m_UseCallback;
		FBaseCVar::m_UseCallback = true;
		Harness.Renderer.OpenGivesStream = true;
		Harness.Renderer.MakeMIDIDevice = [this] { return new RecordingMIDIDevice(Log); };
	}
	void TearDown() override
	{
		nomusic = false;
		currSong = nullptr;
		snd_mididevice = SavedDevice;
		FBaseCVar::m_UseCallback = SavedUseCallback;
	}

	std::unique_ptr<MusInfo> Register(const FBytes &bytes, MidiDeviceSetting *setting = nullptr)
	{
		return std::unique_ptr<MusInfo>(I_RegisterSong(ReaderOf(bytes), setting));
	}

	FPullSoundHarness Harness;
	FMIDIDeviceLog Log;
	int SavedDevice = -1;
	bool SavedUseCallback = false;
};

} // namespace

TEST_F(MusicFormatsTest, EachKindOfDataBecomesItsSong)
{
	const FBytes mus = MusFile();
	// Traced thresholds: unknown data of 1,023 bytes gives no song and 1,024 becomes a stream. A
	// 32-byte FORM of another type or a short RIFF gives none, yet the same FORM padded to 2,000
	// bytes is streamed, and a 40-byte file starting with MThd is streamed too.
	const struct
	{
		const char *Name;
		FBytes Bytes;
		EKind Expected;
	} cases[] = {
		{"fewer than 32 bytes", FBytes(mus.begin(), mus.begin() + 31), EKind::Null},
		{"MUS", mus, EKind::MUS},
		{"MUS after 4 junk bytes", Joined({1, 2, 3, 4}, mus), EKind::MUS},
		{"MIDI", MidiFile(), EKind::MIDI},
		{"HMI", HmiFile(), EKind::HMI},
		{"HMP", HmpFile(), EKind::HMI},
		{"XMI in a FORM", XmiFile(), EKind::XMI},
		{"XMI in a CAT", Joined(IffForm("CAT ", "XMID", {}), XmiFile()), EKind::XMI},
		{"RAWADATA", RawOPLCapture("RAWADATA"), EKind::OPL},
		{"DBRAWOPL", RawOPLCapture("DBRAWOPL"), EKind::OPL},
		{"ADLIB", RawOPLCapture("ADLIB"), EKind::OPL},
		{"ADLI without the B", Text("ADLIX"), EKind::Null},
		{"RAWA without DATA", Text("RAWAXATA"), EKind::Null},
		{"HMI- without SONG", Text("HMI-MIDISONX"), EKind::Null},
		{"HMIM without IDIP", Text("HMIMIDIX"), EKind::Null},
		{"FORM of another type", Text(std::string("FORM\0\0\0\x10WAVE", 12)), EKind::Null},
		{"FORM of another type, long", Text(std::string("FORM\0\0\0\x10WAVE", 12), 2000), EKind::Stream},
		{"100 unknown bytes", Text("ZZZZ unknown", 100), EKind::Null},
		{"1,023 unknown bytes", Text("ZZZZ unknown", 1023), EKind::Null},
		{"1,024 unknown bytes", Text("ZZZZ unknown", 1024), EKind::Stream},
		{"the same bytes in 2,000", Text("ZZZZ unknown", 2000), EKind::Stream},
		{"a damaged MIDI file", Text("MThd", 40), EKind::Stream},
		{"a wave file in RIFF", Joined(Text(std::string("RIFF\xF0\x07\0\0WAVE", 12), 12), Text("fmt ", 2000)), EKind::Stream},
		{"a short RIFF", Text(std::string("RIFF\x10\0\0\0WAVE", 12)), EKind::Null},
	};
	for (const auto &c : cases)
	{
		auto song = Register(c.Bytes);
		EXPECT_EQ(KindName(KindOf(song.get())), std::string(KindName(c.Expected))) << c.Name;
		// Every song that is made must be valid and must start stopped.
		if (song != nullptr)
		{
			EXPECT_TRUE(song->IsValid()) << c.Name;
			EXPECT_EQ(song->Status, MusInfo::STATE_Stopped) << c.Name;
		}
	}
}

TEST_F(MusicFormatsTest, AStreamSongOwnsTheWholeFile)
{
	FBytes bytes = Text("ZZZZ unknown", 2000);
	// A distinct last byte lets the comparison below prove that the renderer got the file up to
	// its final byte.
	bytes[1999] = 0x77;
	auto song = Register(bytes);
	ASSERT_EQ(KindOf(song.get()), EKind::Stream);
	EXPECT_EQ(Harness.Renderer.OpenedBytes, bytes);
	// The renderer is asked only to loop.
	EXPECT_EQ(Harness.Renderer.OpenedFlags, STREAMF_LOOP);

	// A back end that cannot open it leaves no song.
	Harness.Renderer.OpenGivesStream = false;
	// A renderer that opens no stream leaves no song.
	EXPECT_EQ(Register(bytes), nullptr);
}

TEST_F(MusicFormatsTest, NoMusicGivesNoSong)
{
	nomusic = true;
	EXPECT_EQ(Register(MidiFile()), nullptr);
	EXPECT_EQ(Register(Text("ZZZZ", 2000)), nullptr);
	// With nomusic set, nothing reaches the renderer at all.
	EXPECT_TRUE(Harness.Renderer.OpenedBytes.empty());
}

TEST_F(MusicFormatsTest, TheDeviceComesFromTheSetting)
{
	// A value the standard setting has to override, so the test proves the setting wins.
	snd_mididevice = -3;
	// 0 means the sound system's device, whatever snd_mididevice says.
	MidiDeviceSetting standard;
	standard.Device = MIDIDEV_STANDARD;
	auto song = Register(MidiFile(), &standard);
	ASSERT_EQ(KindOf(song.get()), EKind::MIDI);
	song->Play(false, 0);
	// Exactly one device is made, by the renderer's factory, when the song starts playing.
	EXPECT_EQ(Log.Created, 1) << "the renderer's device";
}

TEST_F(MusicFormatsTest, RawOPLSongsTakeTheSettingsArgument)
{
	// Saved here because this fixture's TearDown does not reset the core.
	const int saved = current_opl_core;
	MidiDeviceSetting setting;
	setting.Device = MIDIDEV_OPL;
	// The argument "3" makes OPL_SetCore choose core 3.
	setting.Args = "3";
	auto song = Register(RawOPLCapture("DBRAWOPL"), &setting);
	ASSERT_EQ(KindOf(song.get()), EKind::OPL);
	EXPECT_EQ(current_opl_core, 3);
	// Float only and not mono, since only core 0 gets a mono stream.
	EXPECT_EQ(Harness.Renderer.Latest()->Flags, STREAMF_FLOAT);
	song.reset();
	// With no setting, the core falls back to opl_core, which the expectation takes to be 0.
	Register(RawOPLCapture("DBRAWOPL"));
	EXPECT_EQ(current_opl_core, 0) << "opl_core, without an argument";
	// The song returned above was a temporary destroyed at the end of its statement, so no stream
	// is left.
	EXPECT_EQ(Harness.Renderer.Latest(), nullptr);
	current_opl_core = saved;
}

TEST_F(MusicFormatsTest, GzipIsUnpackedOnce)
{
	const FBytes midi = MidiFile();
	auto plain = Register(midi);
	ASSERT_EQ(KindOf(plain.get()), EKind::MIDI);
	TArray<uint8_t> plainSmf;
	// CreateSMF rebuilds a standard MIDI file from the parsed song, giving byte images that can be
	// compared whatever the input's wrapper was.
	static_cast<MIDIStreamer *>(plain.get())->CreateSMF(plainSmf);

	FGzipFile named;
	named.Name = "song.mid";
	named.Comment = "a comment";
	// A copy of the named file plus an extra field and a header CRC, so every optional gzip header
	// field is covered.
	FGzipFile everything = named;
	everything.Extra = {1, 2, 3};
	everything.HeaderCrc = true;
	for (const FGzipFile &file : {named, everything})
	{
		auto song = Register(file.Build(midi));
		ASSERT_EQ(KindOf(song.get()), EKind::MIDI);
		TArray<uint8_t> smf;
		static_cast<MIDIStreamer *>(song.get())->CreateSMF(smf);
		// Sizes are compared first, so memcmp only runs over buffers of equal length.
		EXPECT_TRUE(smf.Size() == plainSmf.Size() && memcmp(&smf[0], &plainSmf[0], smf.Size()) == 0);
	}

	// Gzip inside gzip is not looked into again: the inner file is a
	// small unknown file.
	const FBytes twice = FGzipFile().Build(FGzipFile().Build(midi));
	// The inner gzip is treated as unknown data well under 1,024 bytes, so no song is made.
	EXPECT_EQ(Register(twice), nullptr);
	// An unpacked file is streamed like any other.
	auto streamed = Register(FGzipFile().Build(Text("ZZZZ", 3000)));
	EXPECT_EQ(KindOf(streamed.get()), EKind::Stream);
	// The renderer gets the unpacked 3,000 bytes, not the gzip image.
	EXPECT_EQ(Harness.Renderer.OpenedBytes, Text("ZZZZ", 3000));
}

TEST_F(MusicFormatsTest, BadGzipGivesNoSong)
{
	const FBytes midi = MidiFile();
	FBytes damaged = FGzipFile().Build(midi);
	// XORs every byte from offset 12 up to the 8-byte trailer, so the header still parses but the
	// compressed data is garbled.
	for (size_t i = 12; i < damaged.size() - 8; i++)
		damaged[i] ^= 0x5A;
	// An extra field leaves one byte of data before the trailer.
	FBytes tiny = {0x1F, 0x8B, 0x08, 4, 0, 0, 0, 0, 0, 3, 13, 0};
	// Filler matching the extra-field length of 13 stored little-endian in bytes 10 and 11; flag
	// byte 4 marks the extra field.
	tiny.resize(tiny.size() + 13, 'x');
	tiny.push_back(0x03);
	tiny.resize(tiny.size() + 8, 0);
	FGzipFile larger;
	// The sizes stored in the trailer are off by one from the real data, in each direction.
	larger.SizeError = 1;
	FGzipFile smaller;
	smaller.SizeError = -1;
	FGzipFile huge;
	huge.StoredSize = 0xFFFFFFFF;
	FBytes hugeSmall = huge.Build({});
	// The header is padded to 32 bytes, then a trailer with size 0xFFFFFFFF is appended, so 32 + 8
	// = 40 bytes claim 4 GiB.
	hugeSmall.resize(32, 0);
	hugeSmall.insert(hugeSmall.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});

	const struct
	{
		const char *Name;
		FBytes Bytes;
	} cases[] = {
		{"damaged data", damaged},
		{"fewer than 2 bytes of data", tiny},
		{"a size 1 too large", larger.Build(midi)},
		{"a size 1 too small", smaller.Build(midi)},
		{"a size of 4 GiB on 40 bytes", hugeSmall},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Register(c.Bytes), nullptr) << c.Name;
}

TEST_F(MusicFormatsTest, CDShortcutsNeedTheDisc)
{
	const FBytes shortcut = Padded(CDDAShortcut(2, 0x1234ABCD), 64);
	// Without an FTestCDDrive in scope, no drive is found and no song is made.
	EXPECT_EQ(Register(shortcut), nullptr) << "the platform finds no drive";
	EXPECT_EQ(I_RegisterCDSong(2, 0), nullptr);
	{
		// The test drive is active only while this object lives, which bounds the block.
		FTestCDDrive drive;
		auto song = Register(shortcut);
		ASSERT_EQ(KindOf(song.get()), EKind::CD);
		// Registration opens the drive with the shortcut's disc id in lowercase hex, then checks
		// that track 2 exists.
		EXPECT_EQ(drive.Calls, (std::vector<std::string>{"InitID 1234abcd -1", "CheckTrack 2"}));
		drive.Calls.clear();
		song->Play(true, 0);
		// Play(true, ...) asks the drive for track 2 with looping on.
		EXPECT_EQ(drive.Calls, (std::vector<std::string>{"Play 2 1"}));

		EXPECT_EQ(Register(Padded(CDDAShortcut(2, 0x99), 64)), nullptr) << "another disc";
		EXPECT_EQ(Register(Padded(CDDAShortcut(9, 0x1234ABCD), 64)), nullptr) << "no such track";
		EXPECT_EQ(Register(Padded(CDDAShortcut(2, 0x1234ABCD, false), 64)), nullptr) << "no fmt chunk";
		FBytes lying = Padded(CDDAShortcut(2, 0x1234ABCD), 64);
		lying[16] = 0xFF; // the first chunk claims more than the file
		lying[17] = 0xFF;
		EXPECT_EQ(Register(lying), nullptr);
	}
}

TEST_F(MusicFormatsTest, CDSongsFollowTheDrive)
{
	FTestCDDrive drive;
	auto disc = std::unique_ptr<MusInfo>(I_RegisterCDSong(0, 0));
	ASSERT_NE(disc, nullptr);
	disc->Play(false, 0);
	// A whole-disc song with no id opens the drive without one; playing without looping gives
	// PlayCD 0.
	EXPECT_EQ(drive.Calls, (std::vector<std::string>{"Init -1", "PlayCD 0"}));
	disc->Pause();
	EXPECT_EQ(disc->Status, MusInfo::STATE_Paused);
	EXPECT_TRUE(disc->IsPlaying()) << "a paused disc still counts as playing";
	disc->Resume();
	EXPECT_EQ(disc->Status, MusInfo::STATE_Playing);
	drive.Mode = 1; // the disc ran out
	drive.Calls.clear();
	// IsPlaying polls the drive and, once the drive reports the disc has ended, stops it.
	EXPECT_FALSE(disc->IsPlaying());
	EXPECT_EQ(drive.Calls, (std::vector<std::string>{"Stop"}));

	drive.Calls.clear();
	auto track = std::unique_ptr<MusInfo>(I_RegisterCDSong(4, 0x1234ABCD));
	ASSERT_NE(track, nullptr);
	track->Play(true, 0);
	// Calls were cleared before registration, so the id check, the track check and the play all
	// show in order.
	EXPECT_EQ(drive.Calls, (std::vector<std::string>{"InitID 1234abcd -1", "CheckTrack 4", "Play 4 1"}));
	// There is no track 6, and disc 0x55 is not the one in the drive, so both give no song.
	EXPECT_EQ(I_RegisterCDSong(6, 0), nullptr);
	EXPECT_EQ(I_RegisterCDSong(1, 0x55), nullptr);
}

TEST_F(MusicFormatsTest, StreamSongsFollowTheirStream)
{
	auto song = std::unique_ptr<MusInfo>(I_RegisterURLSong("music/theme.ogg"));
	ASSERT_NE(song, nullptr);
	// A URL song passes its path to the renderer and asks for a looping stream.
	EXPECT_EQ(Harness.Renderer.OpenedURL, "music/theme.ogg");
	EXPECT_EQ(Harness.Renderer.OpenedFlags, STREAMF_LOOP);
	FPullStream *stream = Harness.Renderer.Latest();

	// Traced: this gives "Play 1 1.00" and then "SetOrder 3" for the subsong.
	song->Play(true, 3);
	EXPECT_EQ(song->Status, MusInfo::STATE_Playing);
	EXPECT_TRUE(song->SetPosition(5));
	EXPECT_TRUE(song->SetSubsong(2));

	Harness.Renderer.StreamPauseResult = false;
	song->Pause();
	// A refused pause is still sent to the stream, so "SetPaused 1" appears twice in the call list
	// below.
	EXPECT_EQ(song->Status, MusInfo::STATE_Playing) << "the stream refused";
	Harness.Renderer.StreamPauseResult = true;
	song->Pause();
	EXPECT_EQ(song->Status, MusInfo::STATE_Paused);
	song->Resume();
	EXPECT_EQ(song->Status, MusInfo::STATE_Playing);
	EXPECT_TRUE(song->IsPlaying());
	stream->Ended = true;
	// Once the stream reports it has ended, IsPlaying is false and the song sends Stop.
	EXPECT_FALSE(song->IsPlaying());
	EXPECT_EQ(stream->Calls, (std::vector<std::string>{"Play 1 1.00", "SetOrder 3", "SetPosition 5", "SetOrder 2",
								 "SetPaused 1", "SetPaused 1", "SetPaused 0", "Stop"}));

	// A refused start leaves the song stopped, and subsong 0 is no order.
	Harness.Renderer.StreamPlayResult = false;
	song->Play(false, 0);
	EXPECT_EQ(song->Status, MusInfo::STATE_Stopped);
	EXPECT_EQ(stream->Calls.back(), "Play 0 1.00");

	Harness.Renderer.OpenGivesStream = false;
	EXPECT_EQ(I_RegisterURLSong("missing.ogg"), nullptr);
	// Built directly while the renderer opens no streams, so it has no stream. Each operation
	// below reports failure, and playing leaves it not playing.
	StreamSong empty("missing.ogg");
	EXPECT_FALSE(empty.IsValid());
	EXPECT_FALSE(empty.SetPosition(1));
	EXPECT_FALSE(empty.SetSubsong(1));
	EXPECT_EQ(std::string(empty.GetStats().GetChars()), "No song loaded\n");
	empty.Play(true, 0);
	EXPECT_FALSE(empty.IsPlaying());
}

} // namespace music_formats_tests
