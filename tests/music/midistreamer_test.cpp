// The MIDI streamer: device choice, the start of playback, refills, loops,
// the end of a song, pausing, volume, precaching, subsongs and the export
// as a Standard MIDI File.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/calltrace.h"
#include "menu/optionvalues.h"
#include "music/builtin_synth_devices.h"
#include "music/fluidsynth_device.h"
#include "music/i_music.h"
#include "music/midistreamer.h"
#include "music/pseudo_devices.h"
#include "music/softsynth_device.h"
#include "oplsynth/opl_mididevice.h"
#include "support/print_capture.h"
#include "support/pull_sound_renderer.h"
#include "support/recording_midi_device.h"
#include "support/script_midi_song.h"
#include "support/temp_dir.h"

// Drives MIDIStreamer through scripted songs and a recording device that logs each call and the
// words of each buffer it receives. The tests check device choice, startup order, buffer contents,
// refills, looping, the end of a song, pausing, volume scaling, precaching, subsongs and Standard
// MIDI File export. The fixture saves the device, volume, game state and callback settings in
// SetUp and restores them in TearDown. Each Play asks the harness renderer for a fresh
// RecordingMIDIDevice that shares the fixture's Log. Log.PlayNext runs the finished-buffer path by
// hand, while the later tests pull a StreamerProbe from a mixer thread to see what reaches a
// synthesizer.
EXTERN_CVAR(Int, snd_mididevice)
EXTERN_CVAR(Float, snd_mastervolume)

namespace
{

using Ev = FScriptMIDIEvent;
using Words = std::vector<uint32_t>;

// Notes on channel 0, the key counting up from 0, each delta ticks after
// the one before.
std::vector<Ev> Notes(int count, uint32_t delta)
{
	// Each event word packs status 0x90 (note-on, channel 0) in the low byte, the key in the next
	// byte and velocity 0x64 above it. The mask wraps keys at 128, so Notes(200, 0) gives keys 0
	// to 127 and then 0 to 71.
	std::vector<Ev> events;
	for (int k = 0; k < count; k++)
		events.push_back({delta, Ev::Short, 0x640090u | uint32_t(k & 127) << 8});
	return events;
}

// The range from, from + count must lie inside words, because the iterators are not checked.
Words Slice(const Words &words, size_t from, size_t count)
{
	return Words(words.begin() + from, words.begin() + from + count);
}

// The streamer's rewind: the start tempo and the 32 reset controllers.
Words Rewind(uint32_t tempo)
{
	// Each event takes three words: the delta, a zero word and the event. Two controller events
	// for each of 16 channels follow the tempo event, giving 3 + 16 × 6 = 99 words.
	Words words = {0, 0, 0x01000000 | tempo};
	for (uint32_t c = 0; c < 16; c++)
		words.insert(words.end(), {0, 0, 0x7BB0 + c, 0, 0, 0x79B0 + c});
	return words;
}

Words NoteWords(int key, uint32_t delta)
{
	// Three words in the layout the streamer queues, equal to one event from Notes with this key
	// and delta.
	return {delta, 0, 0x640090u | uint32_t(key) << 8};
}

// Songs play through the back end's MIDI device, a recording one made
// fresh for each Play.
class StreamerTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The lambda captures this, so every device the renderer makes records into the fixture's
		// Log, even after a test reassigns Log.
		Harness.Renderer.MakeMIDIDevice = [this] { return new RecordingMIDIDevice(Log); };
		// Every global a test may change is saved here and restored in TearDown, and gamestate is
		// forced to FullConsole for each test.
		SavedDevice = snd_mididevice;
		SavedMusic = snd_musicvolume;
		SavedMaster = snd_mastervolume;
		SavedState = gamestate;
		gamestate = FullConsole;
		SavedUseCallback = FBaseCVar::m_UseCallback;
		relative_volume = saved_relative_volume = 1.f;
		currSong = nullptr;
	}
	void TearDown() override
	{
		// currSong is cleared before the device setting is restored with callbacks on, so no song
		// destroyed with the test is current while the callback runs. The saved callback flag is
		// put back afterwards.
		CallTrace.Stop();
		currSong = nullptr;
		FBaseCVar::m_UseCallback = true;
		snd_mididevice = SavedDevice;
		FBaseCVar::m_UseCallback = SavedUseCallback;
		snd_musicvolume = SavedMusic;
		snd_mastervolume = SavedMaster;
		gamestate = SavedState;
	}

	// Plays from position 0 and returns all text printed during Play, so startup messages can be
	// compared exactly.
	std::string PlayPrinting(MIDIStreamer &song, bool looping = false)
	{
		FPrintCapture capture;
		song.Play(looping, 0);
		return capture.Text();
	}

	FPullSoundHarness Harness;
	FMIDIDeviceLog Log;
	// These defaults matter only until SetUp, which overwrites each of them.
	int SavedDevice = -1;
	float SavedMusic = 0.5f, SavedMaster = 1.f;
	int SavedState = 0;
	bool SavedUseCallback = false;
};

// A synthesizer for songs pulled on another thread: it notes the keys of
// its note-on messages.
class StreamerProbe : public SoftSynthMIDIDevice
{
public:
	// Keeps a reference to the caller's vector, which must outlive the device. The mixer thread
	// appends to it, and the test reads it only after stopping the pulls or the song.
	explicit StreamerProbe(std::vector<int> &keys) : Keys(keys) {}
	int Open(MidiCallback callback, void *userdata) override { return OpenStream(20, 0, callback, userdata); }
	void HandleEvent(int status, int parm1, int) override
	{
		// Masking off the channel nibble counts note-ons on any channel, including those with
		// velocity 0.
		if ((status & 0xF0) == 0x90)
			Keys.push_back(parm1);
	}
	// Long messages and rendered samples are ignored, because only the order of keys is checked.
	void HandleLongEvent(const uint8_t *, int) override {}
	void ComputeOutput(float *, int) override {}

	std::vector<int> &Keys;
};

} // namespace

TEST(StreamerConstants, ValuesAreTheEventFormats)
{
	// The device IDs must keep this order, each one more than the last, starting at -1 for
	// MIDIDEV_DEFAULT.
	EXPECT_EQ(MIDIStreamer::FILL_MORE, 0);
	EXPECT_EQ(MIDIStreamer::FILL_DONE, 1);
	EXPECT_EQ(MIDIStreamer::FILL_ERROR, 2);
	const int devices[] = {MIDIDEV_DEFAULT, MIDIDEV_STANDARD, MIDIDEV_OPL, MIDIDEV_SNDSYS, MIDIDEV_TIMIDITYPP,
		MIDIDEV_FLUIDSYNTH, MIDIDEV_GUS, MIDIDEV_WILDMIDI};
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(devices[i], i - 1);
	// Only the first seven entries of MIDI_EventLengths are compared.
	EXPECT_EQ(Words(MIDI_EventLengths, MIDI_EventLengths + 7), (Words{2, 2, 2, 2, 1, 1, 2}));
	// The two buffers and their headers belong to the song itself.
	EXPECT_GE(sizeof(MIDIStreamer), sizeof(uint32_t) * 2 * 384 + sizeof(MIDIHDR) * 2);
}

TEST_F(StreamerTest, ANewSongHasNoDeviceAndAnswersFromItsBase)
{
	// Division 0 makes a song invalid and 96 makes it valid. The copying constructor takes the
	// dump path, keeps the source's Division and starts without a device.
	ScriptMIDISong song({}, 0);
	EXPECT_EQ(song.Device, nullptr);
	EXPECT_FALSE(song.IsValid());
	EXPECT_TRUE(song.IsMIDI());
	EXPECT_EQ(song.StartTempo, 500000);
	EXPECT_STREQ(song.GetStats().GetChars(), "No MIDI device in use.");
	ScriptMIDISong valid({}, 96);
	EXPECT_TRUE(valid.IsValid());
	ScriptMIDISong copy(&valid, "out.mid", MIDIDEV_GUS);
	EXPECT_EQ(copy.Device, nullptr);
	EXPECT_STREQ(copy.DumpPath.GetChars(), "out.mid");
	EXPECT_EQ(copy.Division, 96);
}

TEST_F(StreamerTest, TheDeviceSettingSelectsTheDevice)
{
	// With callbacks off, assigning snd_mididevice only stores the value and restarts nothing.
	FBaseCVar::m_UseCallback = false;
	struct Case
	{
		int setting;
		EMidiDevice type;
	};
	// Settings -6 to -1 map one to one, while 0 and the out-of-range 5 both fall back to the
	// sound-system device. An explicit type such as MIDIDEV_GUS comes back unchanged whatever the
	// setting.
	const Case cases[] = {{-6, MIDIDEV_WILDMIDI}, {-5, MIDIDEV_FLUIDSYNTH},
		{-4, MIDIDEV_GUS}, {-3, MIDIDEV_OPL}, {-2, MIDIDEV_TIMIDITYPP}, {-1, MIDIDEV_SNDSYS}, {0, MIDIDEV_SNDSYS},
		{5, MIDIDEV_SNDSYS}};
	for (const Case &c : cases)
	{
		snd_mididevice = c.setting;
		EXPECT_EQ(MIDIStreamer::SelectMIDIDevice(MIDIDEV_DEFAULT), c.type) << c.setting;
		EXPECT_EQ(MIDIStreamer::SelectMIDIDevice(MIDIDEV_GUS), MIDIDEV_GUS) << c.setting;
	}
}

TEST_F(StreamerTest, CreatingEachDevice)
{
	ScriptMIDISong song({});
	struct Case
	{
		int type;
		const std::type_info *made; // null: no device
	};
	// MIDIDEV_STANDARD gets the same FluidSynth device as MIDIDEV_FLUIDSYNTH, and MIDIDEV_SNDSYS
	// gets whatever the renderer makes. The values 7 and -2 lie outside the enum's range of -1 to
	// 6 and yield null.
	const Case cases[] = {
		{MIDIDEV_STANDARD, &typeid(FluidSynthMIDIDevice)},
		{MIDIDEV_FLUIDSYNTH, &typeid(FluidSynthMIDIDevice)},
		{MIDIDEV_SNDSYS, &typeid(RecordingMIDIDevice)},
		{MIDIDEV_TIMIDITYPP, &typeid(TimidityPPMIDIDevice)},
		{MIDIDEV_GUS, &typeid(TimidityMIDIDevice)},
		{MIDIDEV_WILDMIDI, &typeid(WildMIDIDevice)},
		{7, nullptr},
		{-2, nullptr},
	};
	for (const Case &c : cases)
	{
		MIDIDevice *device = song.CreateMIDIDevice(EMidiDevice(c.type));
		if (c.made == nullptr)
		{
			EXPECT_EQ(device, nullptr) << c.type;
		}
		else
		{
			ASSERT_NE(device, nullptr) << c.type;
			EXPECT_EQ(typeid(*device), *c.made) << c.type;
		}
		// The caller owns each returned device and deletes it, and deleting null does nothing.
		delete device;
	}

	// Without an instrument bank the OPL device falls back on the back
	// end's MIDI device.
	FPrintCapture capture;
	// The captured text shows the OPL failure is printed before the fallback device is made.
	MIDIDevice *device = song.CreateMIDIDevice(MIDIDEV_OPL);
	ASSERT_NE(device, nullptr);
	EXPECT_EQ(typeid(*device), typeid(RecordingMIDIDevice));
	delete device;
	EXPECT_EQ(capture.Text(),
		"Unable to create OPL MIDI device: W_GetNumForName: GENMIDI not found!\nFalling back to Sound System playback\n");
}

TEST_F(StreamerTest, PlayStartsOnlyOnAWorkingDevice)
{
	struct Case
	{
		const char *name;
		void (*configure)(FPullSoundRenderer &, FMIDIDeviceLog &);
		std::string printed;
		bool playing;
		std::vector<std::string> calls;
	};
	// The complete startup on a working device: open, preprocess, precache, set time division and
	// tempo, prepare and send both buffers synchronously, then resume.
	const std::vector<std::string> full = {"Open", "GetTechnology", "Preprocess", "PrecacheInstruments", "SetTimeDiv 96",
		"SetTempo 500000", "PrepareHeader", "StreamOutSync", "PrepareHeader", "StreamOutSync", "Resume"};
	// The teardown for failures that come after a header was prepared: stop, unprepare both
	// headers, then close.
	const std::vector<std::string> stopped = {"Stop", "UnprepareHeader", "UnprepareHeader", "Close"};
	auto join = [](std::vector<std::string> a, const std::vector<std::string> &b) {
		a.insert(a.end(), b.begin(), b.end());
		return a;
	};
	// The time-division and tempo failures close the device but still log Resume. Only failures
	// after buffer preparation run the full stopped sequence. When Preprocess returns false,
	// nothing is queued and Resume alone starts playback.
	const Case cases[] = {
		{"no device", [](FPullSoundRenderer &r, FMIDIDeviceLog &) { r.MakeMIDIDevice = nullptr; },
			"\034DCould not open MIDI out device\n", false, {}},
		{"open refused", [](FPullSoundRenderer &, FMIDIDeviceLog &l) { l.OpenResult = 3; },
			"\034DCould not open MIDI out device\n", false, {"Open"}},
		{"no event stream wanted", [](FPullSoundRenderer &, FMIDIDeviceLog &l) { l.PreprocessResult = false; }, "", true,
			{"Open", "GetTechnology", "Preprocess", "Resume"}},
		{"resume refused", [](FPullSoundRenderer &, FMIDIDeviceLog &l) { l.ResumeResult = 5; },
			"Starting MIDI playback failed\n", false, join(full, stopped)},
		{"time division refused", [](FPullSoundRenderer &, FMIDIDeviceLog &l) { l.SetTimeDivResult = 1; },
			"\034DSetting MIDI stream speed failed\nStarting MIDI playback failed\n", false,
			{"Open", "GetTechnology", "Preprocess", "PrecacheInstruments", "SetTimeDiv 96", "Close", "Resume"}},
		{"tempo refused", [](FPullSoundRenderer &, FMIDIDeviceLog &l) { l.SetTempoResult = 1; },
			"\034DSetting MIDI stream speed failed\nStarting MIDI playback failed\n", false,
			{"Open", "GetTechnology", "Preprocess", "PrecacheInstruments", "SetTimeDiv 96", "SetTempo 500000", "Close",
				"Resume"}},
		{"first buffer refused", [](FPullSoundRenderer &, FMIDIDeviceLog &l) { l.StreamOutSyncResult = 1; },
			"Initial midiStreamOut failed\n", false,
			join({"Open", "GetTechnology", "Preprocess", "PrecacheInstruments", "SetTimeDiv 96", "SetTempo 500000",
					 "PrepareHeader", "StreamOutSync"},
				stopped)},
		{"playing", [](FPullSoundRenderer &, FMIDIDeviceLog &) {}, "", true, full},
	};
	for (const Case &c : cases)
	{
		// Log is replaced for each case, so the renderer lambda is set again to point the next
		// device at the fresh Log.
		Log = FMIDIDeviceLog();
		Harness.Renderer.MakeMIDIDevice = [this] { return new RecordingMIDIDevice(Log); };
		c.configure(Harness.Renderer, Log);
		ScriptMIDISong song(Notes(20, 10), 96, 500000, MIDIDEV_SNDSYS);
		EXPECT_EQ(PlayPrinting(song), c.printed) << c.name;
		EXPECT_EQ(song.Status == MusInfo::STATE_Playing, c.playing) << c.name;
		EXPECT_EQ(song.Device != nullptr, c.playing) << c.name;
		EXPECT_EQ(Log.Names(), c.calls) << c.name;
		// Created minus Deleted is one only while a device stays open, so every failure path must
		// free its device.
		EXPECT_EQ(Log.Created - Log.Deleted, c.playing ? 1 : 0) << c.name;
	}

	// A song with no events at all stops while starting.
	Log = FMIDIDeviceLog();
	ScriptMIDISong empty({}, 96, 500000, MIDIDEV_SNDSYS);
	empty.Play(false, 0);
	EXPECT_EQ(empty.Status, MusInfo::STATE_Stopped);
	// The empty song's device is already freed by the time Play returns.
	EXPECT_EQ(Log.Deleted, 1);

	// Every Play makes a fresh device.
	Log = FMIDIDeviceLog();
	ScriptMIDISong song(Notes(20, 10), 96, 500000, MIDIDEV_SNDSYS);
	song.Play(false, 0);
	song.Stop();
	song.Play(false, 0);
	// Stop frees the first device, so two are made and one freed while the second still plays.
	EXPECT_EQ(Log.Created, 2);
	EXPECT_EQ(Log.Deleted, 1);
}

TEST_F(StreamerTest, TheFirstBufferResetsTheSynthesizerBeforeTheSong)
{
	// Two hundred notes at tick 0 fill more than one buffer, so both start buffers are queued
	// full.
	ScriptMIDISong song(Notes(200, 0), 96, 400000, MIDIDEV_SNDSYS);
	song.Play(false, 0);
	ASSERT_EQ(song.Status, MusInfo::STATE_Playing);
	EXPECT_EQ(song.InitialSetups, 1);
	const std::vector<Words> queued = Log.Queued();
	ASSERT_EQ(queued.size(), 2u);
	const Words &first = queued[0];
	// The first buffer opens with a five-word long event before the 99-word rewind: a header word
	// with length 8, padded to two data words, so 5 + 99 = 104 words.
	Words head = {0, 0, 0x80000008, 0x047F7FF0, 0xF77F7F01};
	const Words rewind = Rewind(400000);
	head.insert(head.end(), rewind.begin(), rewind.end());
	ASSERT_EQ(head.size(), 104u);
	EXPECT_EQ(Slice(first, 0, 104), head);
	EXPECT_EQ(Slice(first, 104, 3), NoteWords(0, 0));
	// No event starts at or beyond word 381.
	EXPECT_EQ(first.size(), 383u);
	EXPECT_EQ(Slice(first, 380, 3), NoteWords(92, 0));
	// The second buffer continues with the song alone.
	EXPECT_EQ(Slice(queued[1], 0, 3), NoteWords(93, 0));
}

TEST_F(StreamerTest, RefillsRunOnToTheStopBuffer)
{
	// 100 ms at this tempo and division hold two events 10 ticks apart.
	ScriptMIDISong song(Notes(6, 10), 96, 500000, MIDIDEV_SNDSYS);
	song.Play(false, 0);
	ASSERT_EQ(Log.Queued().size(), 2u);
	// The first buffer took keys 0 and 1 after its set-up, so the second starts at key 2 with its
	// 10-tick delta.
	EXPECT_EQ(Slice(Log.Queued()[1], 0, 6), (Words{10, 0, 0x640290, 10, 0, 0x640390}));

	Log.Calls.clear();
	Log.PlayNext();
	// A finished buffer is unprepared, refilled, prepared and sent with the asynchronous
	// StreamOut, not with the StreamOutSync used at startup.
	EXPECT_EQ(Log.Names(), (std::vector<std::string>{"UnprepareHeader", "PrepareHeader", "StreamOut"}));
	EXPECT_EQ(Log.Queued()[0], (Words{10, 0, 0x640490, 10, 0, 0x640590}));
	EXPECT_EQ(song.EndState, 0);

	// The song has run out: nothing is queued this time.
	Log.Calls.clear();
	Log.PlayNext();
	EXPECT_EQ(Log.Names(), std::vector<std::string>{"UnprepareHeader"});
	// EndState 1 records that the song ran out on a refill that queued nothing.
	EXPECT_EQ(song.EndState, 1);

	// The next call queues the stop buffer.
	Log.Calls.clear();
	Log.PlayNext();
	ASSERT_EQ(Log.Queued().size(), 1u);
	const Words stop = Log.Queued()[0];
	EXPECT_EQ(stop.size(), 99u);
	// The stop buffer is the rewind without its tempo event (words 3 to 98) followed by a 500-tick
	// no-op, so 96 + 3 = 99 words.
	EXPECT_EQ(Slice(stop, 0, 96), Slice(Rewind(0), 3, 96));
	EXPECT_EQ(Slice(stop, 96, 3), (Words{500, 0, 0x02000000}));
	EXPECT_EQ(song.EndState, 2);

	Log.Calls.clear();
	Log.PlayNext();
	// Once the stop buffer has played, nothing more is sent to the device.
	EXPECT_TRUE(Log.Calls.empty());

	// The end is seen by the playing test, which closes the device.
	EXPECT_FALSE(song.IsPlaying());
	EXPECT_EQ(song.Status, MusInfo::STATE_Stopped);
	EXPECT_EQ(song.Device, nullptr);
	EXPECT_EQ(song.EndState, 4);
}

TEST_F(StreamerTest, ALoopingSongFillsTheSameBufferFromItsStart)
{
	// 100 ms at this tempo hold two events 11 ticks apart.
	ScriptMIDISong song(Notes(6, 11), 96, 450000, MIDIDEV_SNDSYS);
	// The start buffers hold keys 0–1 and 2–3, and the first refill takes 4–5. The next refill
	// wraps to the startup rewind, with the start tempo, followed by keys 0 and 1.
	song.Play(true, 0);
	Log.PlayNext();
	Log.Calls.clear();
	Log.PlayNext();
	ASSERT_EQ(Log.Queued().size(), 1u);
	Words want = Rewind(450000);
	for (int k = 0; k < 2; k++)
	{
		const Words note = NoteWords(k, 11);
		want.insert(want.end(), note.begin(), note.end());
	}
	EXPECT_EQ(Log.Queued()[0], want);
	const std::vector<std::string> names = Log.Names();
	// Refills never use the synchronous send.
	EXPECT_EQ(std::count(names.begin(), names.end(), "StreamOutSync"), 0);
	EXPECT_EQ(std::count(names.begin(), names.end(), "StreamOut"), 1);
	EXPECT_EQ(song.EndState, 0);
	EXPECT_TRUE(song.IsPlaying());

	// While stopping, a callback does nothing.
	song.EndState = 4;
	Log.Calls.clear();
	MIDIStreamer::Callback(BUFFER_DONE, &song, 0, 0);
	EXPECT_TRUE(Log.Calls.empty());
	// Nor does any other message.
	song.EndState = 0;
	MIDIStreamer::Callback(BUFFER_DONE + 1, &song, 0, 0);
	EXPECT_TRUE(Log.Calls.empty());
}

TEST_F(StreamerTest, APausedSongSendsOnlyNoOps)
{
	struct Case
	{
		int division, tempo;
		uint32_t delta;
	};
	// The no-op delta grows with division and shrinks with tempo: 96 at 500000 gives 6, 140 at
	// 1000000 gives 4, and division 1 still gives 1 rather than 0.
	const Case cases[] = {{96, 500000, 6}, {140, 1000000, 4}, {1, 500000, 1}};
	for (const Case &c : cases)
	{
		Log = FMIDIDeviceLog();
		ScriptMIDISong song(Notes(400, 10), c.division, c.tempo, MIDIDEV_SNDSYS);
		song.Play(true, 0);
		ASSERT_EQ(song.Status, MusInfo::STATE_Playing);
		song.Pause();
		EXPECT_EQ(song.Status, MusInfo::STATE_Paused);
		Log.Calls.clear();
		Log.PlayNext();
		Log.PlayNext();
		// Each buffer refilled while paused carries a single no-op and no song events.
		ASSERT_EQ(Log.Queued().size(), 2u);
		for (const Words &buffer : Log.Queued())
			EXPECT_EQ(buffer, (Words{c.delta, 0, 0x02000000})) << c.division;
		song.Resume();
		EXPECT_EQ(song.Status, MusInfo::STATE_Playing);
		EXPECT_EQ(Log.Names().front(), "UnprepareHeader");
	}
}

TEST_F(StreamerTest, TheMasterVolumeScalesVolumeControllers)
{
	struct Case
	{
		bool fake;
		float relative;
		float music;
		uint32_t master;
	};
	// When FakeVolumeResult is false, MasterVolume stays at 65535 whatever the settings. When it
	// is true, MasterVolume is relative × music × 65535 with snd_mastervolume at 1, clamped at
	// 65535: 1 × 0.5 gives 32767, 0 gives 0, and 2 × 1 clamps.
	const Case cases[] = {
		{false, 0.5f, 0.5f, 65535},
		{true, 1.f, 0.5f, 32767},
		{true, 0.f, 0.5f, 0},
		{true, 2.f, 1.f, 65535},
		{true, 1.f, 1.f, 65535},
	};
	FBaseCVar::m_UseCallback = false;
	snd_mastervolume = 1.f;
	for (const Case &c : cases)
	{
		Log = FMIDIDeviceLog();
		Log.FakeVolumeResult = c.fake;
		relative_volume = c.relative;
		snd_musicvolume = c.music;
		ScriptMIDISong song(Notes(40, 10), 96, 500000, MIDIDEV_SNDSYS);
		song.Play(false, 0);
		EXPECT_EQ(song.MasterVolume, c.master) << c.relative << " " << c.music;
	}
	relative_volume = 1.f;

	ScriptMIDISong song(Notes(40, 10), 96, 500000, MIDIDEV_SNDSYS);
	song.MasterVolume = 32767;
	// The level sent is ((value + 1) × MasterVolume) >> 16, so (100 + 1) × 32767 >> 16 = 50, while
	// ChannelLevels keeps the unscaled 100.
	EXPECT_EQ(song.VolumeControllerChange(3, 100), 50);
	EXPECT_EQ(song.ChannelLevels[3], 100);
	song.MasterVolume = 65535;
	// At 65535 the formula returns each value from 0 to 127 unchanged.
	for (int v = 0; v < 128; v++)
		EXPECT_EQ(song.VolumeControllerChange(5, v), v);
	song.MasterVolume = 0;
	// With LoopCap set, the value passes through unscaled even at master volume 0.
	song.LoopCap = 1;
	EXPECT_EQ(song.VolumeControllerChange(5, 90), 90);
}

TEST_F(StreamerTest, PausingMutesByVolumeOnlyWhereTheDeviceCannotPause)
{
	FBaseCVar::m_UseCallback = false;
	snd_musicvolume = 1.f;
	snd_mastervolume = 1.f;
	relative_volume = 1.f;

	auto volumes = [](const Words &buffer) {
		Words levels;
		// Steps three words per event, plus for long events (top bit of the third word) the byte
		// length in its low 24 bits rounded up to whole words. It keeps the value of every
		// controller-7 message on any channel.
		for (size_t i = 0; i + 3 <= buffer.size(); i += 3 + (buffer[i + 2] >> 31 ? ((buffer[i + 2] & 0xFFFFFF) + 3) / 4 : 0))
		{
			if ((buffer[i + 2] & 0xFF00FFF0) == 0x000007B0)
				levels.push_back((buffer[i + 2] >> 16) & 0x7F);
		}
		return levels;
	};

	// The device's own pause: no volume messages either way.
	Log.FakeVolumeResult = true;
	{
		ScriptMIDISong song(Notes(400, 10), 96, 500000, MIDIDEV_SNDSYS);
		song.Play(true, 0);
		// The first buffer carries the starting volume.
		EXPECT_EQ(volumes(Log.Queued()[0]), Words(16, 100));
		Log.Calls.clear();
		song.Pause();
		Log.PlayNext();
		song.Resume();
		Log.PlayNext();
		// When the device pauses itself, neither the paused refill nor the resumed one carries a
		// volume message.
		for (const Words &buffer : Log.Queued())
			EXPECT_TRUE(volumes(buffer).empty());

		// A paused song holds back a volume that is not silence.
		song.Pause();
		song.PendingVolume = 30000;
		song.VolumePending = true;
		Log.Calls.clear();
		Log.PlayNext();
		// The pending volume is held back while paused, so the buffer is only the no-op.
		EXPECT_EQ(Log.Queued().back(), (Words{6, 0, 0x02000000}));
		song.Resume();
		Log.PlayNext();
		// After Resume the pending 30000 is applied as (100 + 1) × 30000 >> 16 = 46 on all 16
		// channels.
		EXPECT_EQ(volumes(Log.Queued().back()), Words(16, (101 * 30000) >> 16));
	}

	// A device that cannot pause is turned down and back up.
	Log = FMIDIDeviceLog();
	Log.FakeVolumeResult = true;
	Log.PauseResult = false;
	ScriptMIDISong song(Notes(400, 10), 96, 500000, MIDIDEV_SNDSYS);
	song.Play(true, 0);
	Log.Calls.clear();
	song.Pause();
	Log.PlayNext();
	// When PauseResult is false, the paused refill sends volume 0 to all 16 channels, and the
	// refill after Resume restores 100.
	EXPECT_EQ(volumes(Log.Queued().back()), Words(16, 0));
	song.Resume();
	Log.PlayNext();
	EXPECT_EQ(volumes(Log.Queued().back()), Words(16, 100));
}

TEST_F(StreamerTest, LoopCountsAndTempos)
{
	ScriptMIDISong song(Notes(40, 10), 96, 500000, MIDIDEV_SNDSYS);
	struct Case
	{
		int cap, count, want;
	};
	// A cap of 0 leaves the count alone, and a cap of 1 forces one pass. A larger cap replaces a
	// count of 0 but keeps a smaller explicit count.
	for (const Case &c : {Case{0, 0, 0}, Case{0, 4, 4}, Case{1, 0, 1}, Case{1, 4, 1}, Case{30, 0, 30}, Case{30, 4, 4}})
	{
		song.LoopCap = c.cap;
		EXPECT_EQ(song.ClampLoopCount(c.count), c.want) << c.cap << " " << c.count;
	}
	song.LoopCap = 0;

	// Without a device only the start tempo changes.
	song.SetTempo(300000);
	EXPECT_EQ(song.StartTempo, 300000);
	EXPECT_EQ(song.Tempo, 500000);
	song.Play(false, 0);
	// Play set Tempo from StartTempo (300000). When the device refuses a tempo, StartTempo still
	// takes the new value but Tempo keeps the last accepted one.
	Log.SetTempoResult = 1;
	song.SetTempo(250000);
	EXPECT_EQ(song.StartTempo, 250000);
	EXPECT_EQ(song.Tempo, 300000);
	Log.SetTempoResult = 0;
	song.SetTempo(200000);
	EXPECT_EQ(song.Tempo, 200000);
}

TEST_F(StreamerTest, ARefusedSubsongChangesNothing)
{
	ScriptMIDISong song(Notes(400, 10), 96, 500000, MIDIDEV_SNDSYS);
	song.Subsongs = {2};
	song.Play(true, 0);
	Log.PlayNext();
	MIDIDevice *device = song.Device;
	const size_t position = song.Position;
	const int buffer = song.CurrentBuffer;
	Log.Calls.clear();
	// Subsong 1 is refused before the device, position, buffer or device log are touched.
	EXPECT_FALSE(song.SetSubsong(1));
	EXPECT_EQ(song.Device, device);
	EXPECT_EQ(song.Position, position);
	EXPECT_EQ(song.CurrentBuffer, buffer);
	EXPECT_TRUE(Log.Calls.empty());

	// The accepted subsong restarts playback on a second device and keeps it playing and looping.
	EXPECT_TRUE(song.SetSubsong(2));
	EXPECT_EQ(song.CurrentSubsong, 2);
	EXPECT_EQ(Log.Created, 2);
	EXPECT_EQ(song.Status, MusInfo::STATE_Playing);
	EXPECT_TRUE(song.Looping);
}

TEST_F(StreamerTest, PrecachingListsInstrumentsByBank)
{
	struct Case
	{
		const char *name;
		std::vector<Ev> events;
		std::vector<uint16_t> want;
	};
	// Each distinct instrument is listed once: program 5 on two channels gives one entry, a
	// repeated drum key gives one, and a note-on with velocity 0 gives none. A program change is
	// listed even on a channel that plays no note.
	const Case cases[] = {
		{"banks",
			{{0, Ev::Short, 0x05C0}, {0, Ev::Short, 0x02C9}, {0, Ev::Short, 0x642499}, {0, Ev::Short, 0x0300B2},
				{10, Ev::Short, 0x3C90}},
			{5, 389, 16420, 16676}},
		{"one bank",
			{{0, Ev::Short, 0x05C0}, {0, Ev::Short, 0x05C1}, {0, Ev::Short, 0x642499}, {0, Ev::Short, 0x502499},
				{0, Ev::Short, 0x002699}, {10, Ev::Short, 0x3C90}},
			{5, 16420}},
		// A loop forever is scanned once.
		{"loop", {{0, Ev::Short, 0x07C0}, {10, Ev::Loop, 0, {}, 0, 0}, {10, Ev::Short, 0x3C90}}, {7}},
		// A channel plays program 0 until a program change names another.
		{"no program change", {{0, Ev::Short, 0x643C91}}, {0}},
		{"program change first", {{0, Ev::Short, 0x05C1}, {0, Ev::Short, 0x643C91}}, {5}},
		{"another channel's change", {{0, Ev::Short, 0x05C0}, {0, Ev::Short, 0x643C91}}, {0, 5}},
		{"drums only", {{0, Ev::Short, 0x642499}}, {16420}},
	};
	for (const Case &c : cases)
	{
		Log = FMIDIDeviceLog();
		ScriptMIDISong song(c.events, 96, 500000, MIDIDEV_SNDSYS);
		song.Play(true, 0);
		EXPECT_EQ(Log.Precached, c.want) << c.name;
		EXPECT_EQ(song.LoopCap, 0) << c.name;
	}
}

TEST_F(StreamerTest, ExportWritesAStandardMIDIFile)
{
	// The Nop's 7 ticks add to the next delta, so the note-off is written with delta 10, and the
	// second note reuses the 0x90 status and omits it. The final 200-tick delta becomes the two
	// bytes 0x81 0x48 (1 × 128 + 72), and the F0 message is written as F0, its remaining length 5,
	// then the bytes after F0.
	ScriptMIDISong song({{0, Ev::Tempo, 400000}, {10, Ev::Short, 0x643C90}, {5, Ev::Short, 0x643E90}, {7, Ev::Nop},
		{3, Ev::Short, 0x003C80}, {0, Ev::Long, 0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}, {200, Ev::Short, 0x05C0}});
	TArray<uint8_t> file;
	song.CreateSMF(file, 1);
	const Words want = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x60, 0x4D, 0x54,
		0x72, 0x6B, 0x00, 0x00, 0x00, 0x29, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x51, 0x03, 0x06, 0x1A,
		0x80, 0x0A, 0x90, 0x3C, 0x64, 0x05, 0x3E, 0x64, 0x0A, 0x80, 0x3C, 0x00, 0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01,
		0xF7, 0x81, 0x48, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00};
	EXPECT_EQ(Words(file.Data(), file.Data() + file.Size()), want);
	EXPECT_EQ(song.LoopCap, 0);

	// A long message not starting with F0 is written whole after F7.
	ScriptMIDISong raw({{4, Ev::Long, 0, {0x41, 0x42}}}, 1, 0x123456);
	TArray<uint8_t> rawFile;
	raw.CreateSMF(rawFile, 1);
	EXPECT_EQ(Words(rawFile.Data() + 12, rawFile.Data() + rawFile.Size()),
		(Words{0x00, 0x01, 'M', 'T', 'r', 'k', 0, 0, 0, 0x10, 0x00, 0xFF, 0x51, 0x03, 0x12, 0x34, 0x56, 0x04, 0xF7, 0x02,
			0x41, 0x42, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST_F(StreamerTest, ExportSetsUpTheSongsOwnStateFirst)
{
	// Notes whose velocity is the channel's set-up value, in a song that
	// never played.
	ScriptMIDISong song({{0, Ev::SetupVelocityNote, 0x3C90}, {10, Ev::SetupVelocityNote, 0x3C80}});
	TArray<uint8_t> file;
	song.CreateSMF(file, 1);
	// As in the other export tests, 29 bytes come before the first note, and the track end takes
	// four bytes. Both notes are written with the set-up velocity 0x64, though the events carry
	// none.
	ASSERT_EQ(file.Size(), 29u + 8 + 4);
	EXPECT_EQ(Words(file.Data() + 29, file.Data() + 37), (Words{0x00, 0x90, 0x3C, 0x64, 0x0A, 0x80, 0x3C, 0x64}));
}

TEST_F(StreamerTest, ExportPlaysEndlessLoopsALimitedNumberOfTimes)
{
	struct Case
	{
		int limit;
		int notes;
	};
	// A limit of 0 or below exports the loop 30 times, and a positive limit exports that many
	// passes of one note each.
	for (const Case &c : {Case{0, 30}, Case{-3, 30}, Case{1, 1}, Case{4, 4}})
	{
		ScriptMIDISong song({{5, Ev::Short, 0x643C90}, {0, Ev::Loop, 0, {}, 0, 0}});
		TArray<uint8_t> file;
		song.CreateSMF(file, c.limit);
		// The first note carries its status; the others use running status.
		EXPECT_EQ(file.Size(), 29u + 4 + 3 * (c.notes - 1) + 4) << c.limit;
	}
}

TEST_F(StreamerTest, TheDeviceSettingRestartsAPlayingMIDISong)
{
	FBaseCVar::m_UseCallback = true;
	// From a known previous value.
	snd_mididevice = -5;
	snd_mididevice = -1;
	CallTrace.Start();

	struct Case
	{
		int set;
		int stored;
		bool changed;
	};
	// The out-of-range 3 is refused, leaving -1 with no call, and -9 is clamped to -6. Assigning
	// the value already stored calls nothing, and each real change calls S_MIDIDeviceChanged once.
	const Case cases[] = {{3, -1, false}, {-9, -6, true}, {-6, -6, false}, {-2, -2, true}, {-1, -1, true}};
	for (const Case &c : cases)
	{
		CallTrace.Calls.Clear();
		snd_mididevice = c.set;
		EXPECT_EQ(int(snd_mididevice), c.stored) << c.set;
		EXPECT_EQ(CallTrace.Calls.Size(), c.changed ? 1u : 0u) << c.set;
		if (c.changed)
		{
			EXPECT_STREQ(CallTrace.Calls[0].GetChars(), "S_MIDIDeviceChanged") << c.set;
		}
	}

	// A playing MIDI song starts again on the new device.
	ScriptMIDISong song(Notes(400, 10), 96, 500000);
	// Start makes the song current and plays it on the device for setting -1, the first recording
	// device.
	song.Start(true, 1.f, 0);
	ASSERT_EQ(currSong, &song);
	ASSERT_EQ(Log.Created, 1);
	CallTrace.Calls.Clear();
	// Assigning the value already stored does not restart the song.
	snd_mididevice = -1;
	EXPECT_EQ(Log.Created, 1);
	// The built-in synthesizer gets no stream from this back end, so the
	// song ends stopped.
	Harness.Renderer.RefuseStreams = true;
	snd_mididevice = -4;
	Harness.Renderer.RefuseStreams = false;
	// Switching to -4 freed the recording device, and the new device got no stream, so the song
	// stops.
	EXPECT_EQ(Log.Deleted, 1);
	EXPECT_EQ(song.Status, MusInfo::STATE_Stopped);
	// It is no longer current, so the next change goes to the music
	// selection.
	EXPECT_EQ(currSong, nullptr);
	CallTrace.Calls.Clear();
	snd_mididevice = -1;
	EXPECT_EQ(Log.Created, 1);
	ASSERT_EQ(CallTrace.Calls.Size(), 1u);
	EXPECT_STREQ(CallTrace.Calls[0].GetChars(), "S_MIDIDeviceChanged");

	// A MIDI song that is current but not playing is left alone.
	currSong = &song;
	CallTrace.Calls.Clear();
	snd_mididevice = -2;
	EXPECT_EQ(Log.Created, 1);
	EXPECT_EQ(CallTrace.Calls.Size(), 0u);
	currSong = nullptr;
}

TEST_F(StreamerTest, ListingTheDevices)
{
	FBaseCVar::m_UseCallback = false;
	snd_mididevice = -3;
	FPrintCapture capture;
	// The device in use (-3) gets a prefix before its line, and the others print plain.
	C_DoCommand("snd_listmididevices");
	EXPECT_EQ(capture.Text(), "-6. WildMidi\n-5. FluidSynth\n-4. Gravis Ultrasound Emulation\n"
							  "\034+-3. Emulated OPL FM Synth\n-2. TiMidity++\n-1. Sound System\n");

	FOptionValues list;
	// One entry is already present, and the list ends with seven, so I_BuildMIDIMenuList appends
	// six after it.
	list.mValues.Resize(1);
	I_BuildMIDIMenuList(&list);
	ASSERT_EQ(list.mValues.Size(), 7u);
	// The menu order differs from the console listing: WildMidi comes after TiMidity++, and Sound
	// System comes last.
	const std::pair<int, const char *> want[] = {{-5, "FluidSynth"}, {-4, "GUS"}, {-3, "OPL Synth Emulation"},
		{-2, "TiMidity++"}, {-6, "WildMidi"}, {-1, "Sound System"}};
	for (int i = 0; i < 6; i++)
	{
		EXPECT_EQ(list.mValues[i + 1].Value, want[i].first);
		EXPECT_STREQ(list.mValues[i + 1].Text.GetChars(), want[i].second);
	}
}

TEST_F(StreamerTest, WriteMidiExportsACopyAndTheSongPlaysOn)
{
	FBaseCVar::m_UseCallback = false;
	std::vector<int> keys;
	// The probe replaces the recording device, so the keys reach the vector as the mixer thread
	// pulls.
	Harness.Renderer.MakeMIDIDevice = [&keys] { return new StreamerProbe(keys); };
	ScriptMIDISong song(Notes(100, 10), 96, 500000, MIDIDEV_SNDSYS);
	song.Start(true, 1.f, 0);
	ASSERT_EQ(song.Status, MusInfo::STATE_Playing);

	std::atomic<bool> stop = false;
	std::atomic<int> pulls = 0;
	// The loop pulls until stop, and pulls counts only the pulls that produced something. The test
	// waits for three before the export and three more after it.
	std::thread mixer([&] {
		while (!stop)
		{
			if (Harness.Renderer.PullLatest())
				pulls++;
		}
	});
	while (pulls < 3)
		std::this_thread::yield();

	TempDir dir;
	const std::string path = dir.File("song.mid");
	C_DoCommand(("writemidi " + path).c_str());
	const int after = pulls;
	while (pulls < after + 3)
		std::this_thread::yield();
	stop = true;
	mixer.join();

	ScriptMIDISong fresh(Notes(100, 10));
	TArray<uint8_t> want;
	// A never-played song with the same notes gives the expected bytes, so the export must not
	// depend on how far playback has gone.
	fresh.CreateSMF(want, 1);
	std::ifstream in(path, std::ios::binary);
	const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_EQ(written, std::vector<uint8_t>(want.Data(), want.Data() + want.Size()));

	// The keys played go on counting, looping at 100, never rewound.
	song.Stop();
	ASSERT_GT(keys.size(), 10u);
	// Each key is one more than the last, modulo 100, so the export neither rewound nor skipped
	// the playing song.
	for (size_t i = 1; i < keys.size(); i++)
		ASSERT_EQ(keys[i], (keys[i - 1] + 1) % 100) << i;
	// Start made the song current, and clearing it keeps TearDown's device restore from reaching
	// the destroyed song.
	currSong = nullptr;
}

TEST_F(StreamerTest, TheMainThreadSteersASongTheMixerPulls)
{
	FBaseCVar::m_UseCallback = false;
	std::vector<int> keys;
	Harness.Renderer.MakeMIDIDevice = [&keys] { return new StreamerProbe(keys); };
	ScriptMIDISong song(Notes(50, 2), 96, 500000, MIDIDEV_SNDSYS);
	song.Subsongs = {1};

	std::atomic<bool> stop = false;
	std::thread mixer([&] {
		while (!stop)
			Harness.Renderer.PullLatest();
	});
	// Twenty rounds of play, pause, resume, subsong switch and stop run while the mixer thread
	// pulls. round & 1 alternates between 0 and 1, and both must be accepted.
	for (int round = 0; round < 20; round++)
	{
		song.Play(true, 0);
		ASSERT_EQ(song.Status, MusInfo::STATE_Playing);
		song.Pause();
		song.Resume();
		ASSERT_TRUE(song.SetSubsong(round & 1));
		ASSERT_TRUE(song.IsPlaying());
		song.Stop();
	}
	stop = true;
	mixer.join();
	// After the last Stop, no device is left.
	EXPECT_EQ(song.Device, nullptr);
}

TEST_F(StreamerTest, ALoopThatTakesNoTimeEndsInsteadOfRefillingForEver)
{
	// Notes all at tick 0 fill more than the two start buffers, so the
	// device reaches the song's end while it still waits for its first tick.
	struct Case
	{
		uint32_t delta;
		bool ends;
	};
	// After 200 pulls, delta 0 lets the probe hear each of the 300 keys once before the song ends.
	// Delta 1 lets it hear more than 300 while EndState stays 0.
	for (const Case c : {Case{0, true}, Case{1, false}})
	{
		SCOPED_TRACE(c.delta);
		std::vector<int> keys;
		Harness.Renderer.MakeMIDIDevice = [&keys] { return new StreamerProbe(keys); };
		ScriptMIDISong song(Notes(300, c.delta), 96, 500000, MIDIDEV_SNDSYS);
		song.Play(true, 0);
		ASSERT_EQ(song.Status, MusInfo::STATE_Playing);
		for (int pull = 0; pull < 200; pull++)
			Harness.Renderer.PullLatest();
		if (c.ends)
		{
			// Played once through, then the stop buffer.
			EXPECT_EQ(keys.size(), 300u);
			EXPECT_GE(song.EndState, 1);
		}
		else
		{
			// A loop with time goes round and round.
			EXPECT_GT(keys.size(), 300u);
			EXPECT_EQ(song.EndState, 0);
		}
		song.Stop();
	}
}

TEST_F(StreamerTest, ASongThatFitsTheFirstBufferIsStillHeard)
{
	// Two notes 10 ticks apart: the whole song goes into the first buffer.
	{
		SCOPED_TRACE("played once");
		ScriptMIDISong song(Notes(2, 10), 96, 500000, MIDIDEV_SNDSYS);
		song.Play(false, 0);
		ASSERT_EQ(song.Status, MusInfo::STATE_Playing);
		// After the 104 set-up words, words 104 to 109 hold keys 0 and 1. Only one buffer is
		// queued, and EndState is already 1.
		ASSERT_EQ(Log.Queued().size(), 1u);
		EXPECT_EQ(Slice(Log.Queued()[0], 104, 6), (Words{10, 0, 0x640090, 10, 0, 0x640190}));
		EXPECT_EQ(song.EndState, 1);
		// Once the first buffer has played, the stop buffer follows it.
		Log.Calls.clear();
		Log.PlayNext();
		ASSERT_EQ(Log.Queued().size(), 1u);
		// The next finished buffer brings the 99-word stop buffer.
		EXPECT_EQ(Log.Queued()[0].size(), 99u);
		EXPECT_EQ(song.EndState, 2);
		song.Stop();
	}
	Log = FMIDIDeviceLog();
	{
		SCOPED_TRACE("looping");
		ScriptMIDISong song(Notes(2, 10), 96, 500000, MIDIDEV_SNDSYS);
		song.Play(true, 0);
		ASSERT_EQ(song.Status, MusInfo::STATE_Playing);
		const std::vector<Words> queued = Log.Queued();
		ASSERT_EQ(queued.size(), 2u);
		// The second buffer goes round again from the start.
		Words want = Rewind(500000);
		for (int k = 0; k < 2; k++)
		{
			const Words note = NoteWords(k, 10);
			want.insert(want.end(), note.begin(), note.end());
		}
		// When looping, the second start buffer is the rewind followed by the same two notes, not
		// the stop buffer.
		EXPECT_EQ(Slice(queued[1], 0, want.size()), want);
		EXPECT_EQ(song.EndState, 0);
		EXPECT_TRUE(song.IsPlaying());
		song.Stop();
	}
}

TEST_F(StreamerTest, AShortSongReachesTheSynthesizerPulledOnAnotherThread)
{
	for (const bool looping : {false, true})
	{
		SCOPED_TRACE(looping);
		std::vector<int> keys;
		Harness.Renderer.MakeMIDIDevice = [&keys] { return new StreamerProbe(keys); };
		// Three notes 5 ticks apart: played once, the probe hears exactly keys 0, 1 and 2.
		// Looping, it hears more.
		ScriptMIDISong song(Notes(3, 5), 96, 500000, MIDIDEV_SNDSYS);
		song.Play(looping, 0);
		ASSERT_EQ(song.Status, MusInfo::STATE_Playing);
		for (int pull = 0; pull < 200; pull++)
			Harness.Renderer.PullLatest();
		if (looping)
			EXPECT_GT(keys.size(), 3u);
		else
			EXPECT_EQ(keys, (std::vector<int>{0, 1, 2}));
		song.Stop();
	}
}
