// The built-in synthesizer devices and the wave writer: both synthesizers
// play patches the tests write.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "music/builtin_synth_devices.h"
#include "music/midistreamer.h"
#include "softsynths/timidity.h"
#include "softsynths/wildmidi_fixtures.h"
#include "softsynths/wildmidi_internal.h"
#include "softsynths/wildmidi_lib.h"
#include "sound/i_soundrenderer.h"
#include "support/gus_patch_builder.h"
#include "support/print_capture.h"
#include "support/pull_sound_renderer.h"
#include "support/recording_midi_device.h"
#include "support/script_midi_song.h"
#include "support/signal_analysis.h"
#include "support/temp_dir.h"

EXTERN_CVAR(String, wildmidi_config)
EXTERN_CVAR(Int, wildmidi_frequency)
EXTERN_CVAR(Bool, wildmidi_reverb)
EXTERN_CVAR(Bool, wildmidi_enhanced_resampling)
EXTERN_CVAR(Int, snd_mididevice)

namespace
{

class FTimidityDeviceProbe : public TimidityMIDIDevice
{
public:
	explicit FTimidityDeviceProbe(const char *args) : TimidityMIDIDevice(args) {}
	using TimidityMIDIDevice::Renderer;
	using TimidityMIDIDevice::SampleRate;
};

class FWildProbe : public WildMIDIDevice
{
public:
	explicit FWildProbe(const char *args) : WildMIDIDevice(args) {}
	using WildMIDIDevice::Renderer;
	using WildMIDIDevice::SampleRate;
};

// The library as no device has started it, and the calls of earlier cases
// forgotten.
class BuiltinSynthTest : public testing::Test
{
protected:
	void SetUp() override
	{
		WildMidi_Shutdown();
		WildMidiConfig = "";
		Timidity::FreeAll();
		SavedUseCallback = FBaseCVar::m_UseCallback;
		SavedDevice = snd_mididevice;
	}
	void TearDown() override
	{
		FBaseCVar::m_UseCallback = false;
		for (FBaseCVar *var : std::initializer_list<FBaseCVar *>{&wildmidi_config, &wildmidi_frequency, &wildmidi_reverb,
				 &wildmidi_enhanced_resampling})
			var->ResetToDefault();
		FBaseCVar::m_UseCallback = SavedUseCallback;
		snd_mididevice = SavedDevice;
		Timidity::FreeAll();
		Timidity::pathExpander.clearPathlist();
		Timidity::pathExpander.OpenMode = PathExpander::OM_LUMP;
		WildMidi_Shutdown();
		WildMidiConfig = "";
	}

	// A configuration of the first synthesizer, loaded: a looping sine
	// patch (261.63 Hz at key 60) held at its sustain point as programs 0
	// and 5, and drum 35.
	void LoadTimidityConfig()
	{
		FGusPatchDesc patch;
		FGusSampleDesc &sine = patch.Samples.emplace_back();
		sine.Data.clear();
		for (int i = 0; i < 100; i++)
			sine.Data.push_back(int(12000 * sin(2 * M_PI * i / 100)));
		sine.LoopEnd = 100;
		sine.Rate = 26163;
		sine.Modes = 0x04 | 0x20 | 0x40;
		Dir.Write("held.pat", BuildGusPatch(patch));
		Dir.Write("gus.cfg", "dir " + Dir.Path() + "\nbank 0\n0 held\n5 held\ndrumset 0\n35 held\n");
		ASSERT_EQ(Timidity::LoadConfig(Dir.File("gus.cfg").c_str()), 0);
	}

	// A configuration of the second synthesizer in the test's folder, with
	// a sine patch as programs 0 and 5 and drum 35.
	std::string WildConfig(const std::string &name)
	{
		Dir.Write("sine.pat", WildMidiFixtures::BuildPatch(
								  WildMidiFixtures::PatchFile{{WildMidiFixtures::SineSample()}}));
		Dir.Write(name, "0 sine\n5 sine\ndrumset 0\n35 sine\n");
		return Dir.File(name);
	}

	FPullSoundHarness Harness;
	TempDir Dir;
	bool SavedUseCallback = false;
	int SavedDevice = -1;
};

// A song of one note a quarter note (96 ticks) long, with pauses between,
// so that it lasts longer than the two buffers the streamer starts with.
std::vector<FScriptMIDIEvent> OneNote()
{
	return {{0, FScriptMIDIEvent::Short, 0x643C90}, {24, FScriptMIDIEvent::Nop}, {24, FScriptMIDIEvent::Nop},
		{24, FScriptMIDIEvent::Nop}, {24, FScriptMIDIEvent::Short, 0x003C80}};
}

// The same with program 0 chosen first.
std::vector<FScriptMIDIEvent> OneNoteOnProgram0()
{
	std::vector<FScriptMIDIEvent> events = OneNote();
	events.insert(events.begin(), {0, FScriptMIDIEvent::Short, 0x0000C0});
	return events;
}

std::string ReadWaveBytes(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

uint32_t LE(const std::string &bytes, size_t at, int size)
{
	uint32_t value = 0;
	for (int i = size - 1; i >= 0; i--)
		value = value << 8 | uint8_t(bytes[at + size_t(i)]);
	return value;
}

// A small reader of the wave writer's files.
struct FWaveFile
{
	explicit FWaveFile(const std::string &bytes) : Bytes(bytes) {}
	std::string Bytes;
	bool HasHeader() const { return Bytes.size() >= 68; }
	uint32_t Frames() const { return uint32_t((Bytes.size() - 68) / 8); }
	float Sample(size_t i) const
	{
		float value;
		memcpy(&value, Bytes.data() + 68 + i * 4, 4);
		return value;
	}
};

} // namespace

TEST_F(BuiltinSynthTest, TheTimidityDeviceForwardsToItsRenderer)
{
	Harness.Renderer.OutputRate = 48000;
	FTimidityDeviceProbe device("some.cfg");
	EXPECT_EQ(device.Renderer->rate, 48000.f);
	EXPECT_EQ(device.Renderer->Args, "some.cfg");
	device.Renderer->channel[3].volume = 5;
	ASSERT_EQ(device.Open(nullptr, nullptr), 0);
	EXPECT_EQ(device.Renderer->channel[3].volume, 100) << "opening resets the renderer";
	ASSERT_NE(Harness.Renderer.Latest(), nullptr);
	EXPECT_EQ(Harness.Renderer.Latest()->Bytes, 24000 * 8);

	// Drum note 35 of drum set 0 and program 5 of bank 3, which bank 0
	// stands in for, load from the configuration's patches.
	FGusPatchDesc patch;
	patch.Samples.emplace_back();
	patch.Samples[0].Data = RampData(64, -3200, 100);
	Dir.Write("kick.pat", BuildGusPatch(patch));
	Dir.Write("bell.pat", BuildGusPatch(patch));
	Dir.Write("precache.cfg", "dir " + Dir.Path() + "\ndrumset 0\n35 kick\nbank 0\n5 bell\n");
	Timidity::FreeAll();
	ASSERT_EQ(Timidity::LoadConfig(Dir.File("precache.cfg").c_str()), 0);
	const uint16_t instruments[] = {0x4023, 0x0185};
	device.PrecacheInstruments(instruments, 2);
	ASSERT_NE(Timidity::drumset[0], nullptr);
	EXPECT_NE(Timidity::drumset[0]->instrument[35], nullptr);
	EXPECT_NE(Timidity::drumset[0]->instrument[35], Timidity::MAGIC_LOAD_INSTRUMENT);
	EXPECT_NE(Timidity::tonebank[0]->instrument[5], nullptr);
	EXPECT_NE(Timidity::tonebank[0]->instrument[5], Timidity::MAGIC_LOAD_INSTRUMENT);
	EXPECT_EQ(Timidity::tonebank[0]->instrument[6], nullptr) << "only what the song uses is loaded";

	// Events reach the renderer's voices; system-exclusive ones change
	// nothing.
	device.HandleEvent(0xC1, 5, 0);
	device.HandleEvent(0x91, 60, 100);
	const Timidity::Voice &voice = device.Renderer->voice[0];
	EXPECT_EQ(voice.status & Timidity::VOICE_RUNNING, Timidity::VOICE_RUNNING);
	EXPECT_EQ(voice.channel, 1);
	EXPECT_EQ(voice.note, 60);
	EXPECT_EQ(voice.sample, Timidity::tonebank[0]->instrument[5]->sample);
	const uint8_t sysex[] = {0xF0, 0x41, 0xF7};
	device.HandleLongEvent(sysex, 3);
	EXPECT_EQ(device.Renderer->voice[0].velocity, 100);
	std::vector<float> out(2 * 256);
	device.ComputeOutput(out.data(), 256);
	EXPECT_GT(SignalAnalysis::RMS(out), 0.001);
	device.Renderer->Reset();
	Timidity::FreeAll();

	// Open fails when the back end gives no stream, and nothing is reset.
	Harness.Renderer.RefuseStreams = true;
	FTimidityDeviceProbe refused("");
	refused.Renderer->channel[3].volume = 5;
	EXPECT_EQ(refused.Open(nullptr, nullptr), 2);
	EXPECT_EQ(refused.Renderer->channel[3].volume, 5);
}

TEST_F(BuiltinSynthTest, TheTimidityStatisticsShowEachVoice)
{
	LoadTimidityConfig();
	FTimidityDeviceProbe device("");
	Timidity::Renderer &r = *device.Renderer;
	const int voices = r.voices;
	const std::string idle = "\034T.";
	auto row = [&](int active, const std::string &states) {
		std::string text;
		for (int i = active; i < voices; i++)
			text += idle;
		char head[32];
		snprintf(head, sizeof(head), "\034K%3d/%3d ", active, voices);
		return head + states + text;
	};
	EXPECT_STREQ(device.GetStats().GetChars(), row(0, "").c_str());
	const uint16_t program0 = 0;
	device.PrecacheInstruments(&program0, 1);
	// Held at its sustain point, envelope stopped; released, envelope in
	// its fourth stage; just started, in its first.
	device.HandleEvent(0x90, 60, 100);
	std::vector<float> out(2 * 256);
	device.ComputeOutput(out.data(), 256);
	device.HandleEvent(0x90, 62, 100);
	device.HandleEvent(0x80, 62, 0);
	device.HandleEvent(0x90, 64, 100);
	EXPECT_STREQ(device.GetStats().GetChars(), row(3, "\034H+\034I4\034D1").c_str());

	// Every voice taken: the next note cuts the released one, the one after
	// is lost.
	for (int i = 3; i < voices; i++)
		device.HandleEvent(0x91, 20 + i, 100);
	device.HandleEvent(0x92, 100, 100);
	device.HandleEvent(0x92, 101, 100);
	EXPECT_EQ(r.cut_notes, 1);
	EXPECT_EQ(r.lost_notes, 1);
	const std::string stats = device.GetStats().GetChars();
	EXPECT_EQ(stats.substr(0, 10), "\034K 32/ 32 ");
	EXPECT_EQ(stats.substr(stats.size() - 6), "\034G 1/1");
	// A sounds-off kills the channel's voices: they stop, and are free after
	// the next block.
	device.HandleEvent(0xB1, 120, 0);
	EXPECT_EQ(r.voice[3].status & Timidity::VOICE_STOPPING, Timidity::VOICE_STOPPING);
	device.ComputeOutput(out.data(), 256);
	EXPECT_EQ(r.voice[3].status, Timidity::VOICE_FREE);
	r.Reset();
}

TEST_F(BuiltinSynthTest, ATimiditySongSoundsItsNotes)
{
	LoadTimidityConfig();
	Harness.Renderer.OutputRate = 44100;
	// A song that never changes programs plays program 0 as well.
	for (const bool programChange : {false, true})
	{
		SCOPED_TRACE(programChange);
		ScriptMIDISong song(programChange ? OneNoteOnProgram0() : OneNote(), 96, 500000, MIDIDEV_GUS);
		song.Start(false);
		ASSERT_EQ(currSong, &song);
		FPullStream *stream = Harness.Renderer.Latest();
		ASSERT_NE(stream, nullptr);
		ASSERT_TRUE(stream->Pull());
		// Key 60 of the sine patch sounds at the patch's root, 261.63 Hz.
		const std::vector<float> left = SignalAnalysis::Channel(stream->Buffer, 2, 0);
		EXPECT_NEAR(SignalAnalysis::DFTPeakFrequency(left, 44100, 50, 2000), 261.63, 261.63 * 0.003);
		EXPECT_GT(SignalAnalysis::RMS(left), 0.01);
		song.Stop();
		currSong = nullptr;
	}
}

TEST_F(BuiltinSynthTest, TheWildMidiRateAndLibrary)
{
	struct Case
	{
		int setting;
		float backEnd;
		int rate;
	};
	const std::string first = WildConfig("first.cfg");
	wildmidi_config = first.c_str();
	for (const Case &c : {Case{0, 48000, 48000}, Case{0, 96000, 65535}, Case{0, 8000, 11025}, Case{22050, 48000, 22050}})
	{
		wildmidi_frequency = c.setting;
		Harness.Renderer.OutputRate = c.backEnd;
		FWildProbe device("");
		EXPECT_EQ(device.SampleRate, c.rate) << c.setting << " " << c.backEnd;
		EXPECT_EQ(WildMidi_GetSampleRate(), c.rate);
		EXPECT_STREQ(WildMidiConfig.GetChars(), first.c_str());
		ASSERT_NE(device.Renderer, nullptr);
	}

	// The same configuration, in any letter case, at the same rate keeps
	// the library running with its songs; another one restarts it.
	WildMidi_Shutdown();
	WildMidiConfig = "";
	wildmidi_frequency = 0;
	Harness.Renderer.OutputRate = 44100;
	const std::string patches = WildConfig("Patches.CFG");
	std::string lower = patches;
	lower.replace(lower.size() - 11, 11, "patches.cfg");
	{
		FWildProbe one(patches.c_str());
		FWildProbe two(lower.c_str());
		ASSERT_NE(one.Renderer, nullptr);
		ASSERT_NE(two.Renderer, nullptr);
		EXPECT_EQ(_WM_first_handle(), one.Renderer->Handle());
		EXPECT_EQ(_WM_first_handle()->next, two.Renderer->Handle());
		EXPECT_STREQ(WildMidiConfig.GetChars(), patches.c_str());
	}
	Dir.Write("other.cfg", "7 sine\n");
	{
		FWildProbe other(Dir.File("other.cfg").c_str());
		EXPECT_STREQ(WildMidiConfig.GetChars(), Dir.File("other.cfg").c_str());
		EXPECT_EQ(get_patch(0), nullptr);
		EXPECT_NE(get_patch(7), nullptr);
	}
	// The library stays up after its devices are gone.
	EXPECT_EQ(WildMidi_GetSampleRate(), 44100);
	EXPECT_STREQ(WildMidiConfig.GetChars(), Dir.File("other.cfg").c_str());
}

TEST_F(BuiltinSynthTest, TheWildMidiDeviceForwardsToItsRenderer)
{
	struct Case
	{
		bool reverb, enhanced;
		uint16_t options;
	};
	const std::string config = WildConfig("a.cfg");
	for (const Case &c : {Case{false, true, 2}, Case{true, true, 6}, Case{true, false, 4}, Case{false, false, 0}})
	{
		wildmidi_reverb = c.reverb;
		wildmidi_enhanced_resampling = c.enhanced;
		FWildProbe device(config.c_str());
		ASSERT_NE(device.Renderer, nullptr);
		EXPECT_EQ(device.Renderer->Handle()->options, c.options);
	}

	FWildProbe device(config.c_str());
	ASSERT_EQ(device.Open(nullptr, nullptr), 0);
	EXPECT_EQ(Harness.Renderer.Latest()->Bytes, 22050 * 8);
	_mdi *mdi = device.Renderer->Handle();
	// Drum 35 of bank 0, and program 5 of bank 3 (bank 0's in its place).
	const uint16_t instruments[] = {0x4023, 0x0185};
	device.PrecacheInstruments(instruments, 2);
	EXPECT_EQ(mdi->patches, (std::vector<_patch *>{get_patch(0), get_patch(0x80 | 35), get_patch(5)}));
	device.HandleEvent(0xB2, 7, 90);
	EXPECT_EQ(mdi->channel[2].volume, 90);
	const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
	device.HandleLongEvent(gmOn, 6);
	EXPECT_EQ(mdi->channel[2].volume, 100);
	device.WildMidiSetOption(4, 4);
	EXPECT_EQ(mdi->options, 4);
	device.HandleEvent(0x90, 60, 100);
	device.HandleEvent(0x99, 35, 100);
	EXPECT_STREQ(device.GetStats().GetChars(), "  2 voices");
	std::vector<float> out(2 * 512);
	device.ComputeOutput(out.data(), 512);
	EXPECT_GT(SignalAnalysis::RMS(out), 0.0);
}

TEST_F(BuiltinSynthTest, AWildMidiDeviceWithoutTheLibraryCannotOpen)
{
	Dir.Write("broken.cfg", "bank x\n");
	FPrintCapture refusal;
	FWildProbe device(Dir.File("broken.cfg").c_str());
	EXPECT_NE(refusal.Text().find("ERROR File corrupt (syntax error in bank line)"), std::string::npos);
	EXPECT_EQ(device.Renderer, nullptr);
	EXPECT_TRUE(WildMidiConfig.IsEmpty());
	EXPECT_EQ(WildMidi_GetSampleRate(), 0);
	EXPECT_EQ(device.Open(nullptr, nullptr), 1);
	EXPECT_STREQ(device.GetStats().GetChars(), "  0 voices");

	// Through a song: the streamer reports the device it could not open.
	wildmidi_config = Dir.File("missing.cfg").c_str();
	ScriptMIDISong song(OneNote(), 96, 500000, MIDIDEV_WILDMIDI);
	FPrintCapture capture;
	song.Play(false, 0);
	EXPECT_EQ(song.Status, MusInfo::STATE_Stopped);
	EXPECT_NE(capture.Text().find("Could not open MIDI out device\n"), std::string::npos);
}

TEST_F(BuiltinSynthTest, AWildMidiSongSoundsItsNotes)
{
	wildmidi_config = WildConfig("song.cfg").c_str();
	Harness.Renderer.OutputRate = 44100;
	ScriptMIDISong song(OneNote(), 96, 500000, MIDIDEV_WILDMIDI);
	song.Start(false);
	ASSERT_EQ(currSong, &song);
	FPullStream *stream = Harness.Renderer.Latest();
	ASSERT_NE(stream, nullptr);
	ASSERT_TRUE(stream->Pull());
	// Key 60 of the sine patch sounds at the patch's root, 261.626 Hz.
	const std::vector<float> left = SignalAnalysis::Channel(stream->Buffer, 2, 0);
	EXPECT_NEAR(SignalAnalysis::DFTPeakFrequency(left, 44100, 50, 2000), 261.626, 261.626 * 0.003);
	EXPECT_GT(SignalAnalysis::RMS(left), 0.01);
	song.Stop();
}

TEST_F(BuiltinSynthTest, TogglingReverbReachesOnlyAPlayingWildMidiSong)
{
	EXPECT_TRUE(wildmidi_reverb.GetFlags() & CVF_NOSTARTCALL);
	EXPECT_TRUE(wildmidi_enhanced_resampling.GetFlags() & CVF_NOSTARTCALL);
	const std::string config = WildConfig("a.cfg");
	FBaseCVar::m_UseCallback = true;
	{
		ScriptMIDISong song(OneNote(), 96, 500000, MIDIDEV_WILDMIDI);
		wildmidi_config = config.c_str();
		wildmidi_enhanced_resampling = true;
		song.Start(false);
		ASSERT_EQ(currSong, &song);
		_mdi *mdi = _WM_first_handle();
		ASSERT_NE(mdi, nullptr);
		EXPECT_EQ(mdi->options, 2);
		wildmidi_reverb = true;
		wildmidi_enhanced_resampling = false;
		EXPECT_EQ(mdi->options, 4);
		song.Stop();
	}
	{
		ScriptMIDISong song(OneNote(), 96, 500000, MIDIDEV_GUS);
		song.Start(false);
		ASSERT_EQ(currSong, &song);
		wildmidi_reverb = false;
		EXPECT_EQ(_WM_first_handle(), nullptr);
		EXPECT_EQ(currSong, &song);
		song.Stop();
	}
}

TEST_F(BuiltinSynthTest, TheWaveWriterWritesEveryRenderedFrame)
{
	Harness.Renderer.OutputRate = 44100;
	LoadTimidityConfig();
	const std::string path = Dir.File("song.wav");
	{
		ScriptMIDISong song(OneNoteOnProgram0());
		ScriptMIDISong dump(&song, path.c_str(), MIDIDEV_GUS);
		dump.Play(false, 0);
		EXPECT_EQ(dump.Status, MusInfo::STATE_Playing);
	}
	const FWaveFile wave(ReadWaveBytes(path));
	ASSERT_TRUE(wave.HasHeader());
	const std::string &b = wave.Bytes;
	EXPECT_EQ(b.substr(0, 4), "RIFF");
	EXPECT_EQ(LE(b, 4, 4), b.size() - 8);
	EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
	EXPECT_EQ(LE(b, 16, 4), 40u);
	EXPECT_EQ(LE(b, 20, 2), 0xFFFEu);
	EXPECT_EQ(LE(b, 22, 2), 2u);
	EXPECT_EQ(LE(b, 24, 4), 44100u);
	EXPECT_EQ(LE(b, 28, 4), 44100u * 8);
	EXPECT_EQ(LE(b, 32, 2), 8u);
	EXPECT_EQ(LE(b, 34, 2), 32u);
	EXPECT_EQ(LE(b, 36, 2), 22u);
	EXPECT_EQ(LE(b, 38, 2), 32u);
	EXPECT_EQ(LE(b, 40, 4), 3u);
	EXPECT_EQ(b.substr(44, 16), std::string("\x03\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16));
	EXPECT_EQ(b.substr(60, 4), "data");
	EXPECT_EQ(LE(b, 64, 4), b.size() - 68);
	EXPECT_EQ((b.size() - 68) % 8, 0u);

	// The synthesizer's frames are in the file in whole buffers: the note
	// for half a second at its pitch, then silence once it has faded.
	EXPECT_EQ(wave.Frames() % 2048, 0u);
	std::vector<float> note, tail;
	for (size_t i = 0; i < 16384; i++)
		note.push_back(wave.Sample(2 * i));
	for (size_t i = size_t(wave.Frames()) - 2048; i < size_t(wave.Frames()); i++)
		tail.push_back(wave.Sample(2 * i));
	EXPECT_NEAR(SignalAnalysis::DFTPeakFrequency(note, 44100, 50, 2000), 261.63, 261.63 * 0.003);
	EXPECT_GT(SignalAnalysis::RMS(note), 0.01);
	EXPECT_EQ(SignalAnalysis::RMS(tail), 0.0);

	// The song (96 ticks), the stop buffer's pause (500) and the quarter
	// note of grace (96), at 229.6875 frames a tick, rounded up to whole
	// buffers of 2,048 frames.
	const double frames = (96 + 500 + 96) * 229.6875;
	EXPECT_GE(double(wave.Frames()), frames);
	EXPECT_LT(double(wave.Frames()), frames + 2048);
}

TEST_F(BuiltinSynthTest, WaveWriterFailuresAreReported)
{
	LoadTimidityConfig();
	const std::string missing = Dir.File("no/such/folder/song.wav");
	{
		FPrintCapture capture;
		ScriptMIDISong song(OneNote());
		ScriptMIDISong dump(&song, missing.c_str(), MIDIDEV_GUS);
		dump.Play(false, 0);
		EXPECT_EQ(dump.Status, MusInfo::STATE_Stopped);
		EXPECT_EQ(capture.Text(),
			"Failed to write " + missing + ": No such file or directory\nStarting MIDI playback failed\n");
		EXPECT_FALSE(Dir.Exists("no/such/folder/song.wav"));
	}
	{
		// A full disk: the header fits the file's buffer, the song does not.
		FPrintCapture capture;
		{
			ScriptMIDISong song(OneNote());
			ScriptMIDISong dump(&song, "/dev/full", MIDIDEV_GUS);
			dump.Play(false, 0);
			EXPECT_EQ(dump.Status, MusInfo::STATE_Stopped);
		}
		const std::string text = capture.Text();
		EXPECT_NE(text.find("Could not write entire wave file: No space left on device\nStarting MIDI playback failed\n"),
			std::string::npos)
			<< text;
		EXPECT_NE(text.find("Could not finish writing wave file: "), std::string::npos) << text;
	}
}

TEST_F(BuiltinSynthTest, WriteWaveLeavesTheRunningSongAlone)
{
	FMIDIDeviceLog log;
	Harness.Renderer.MakeMIDIDevice = [&log] { return new RecordingMIDIDevice(log); };
	snd_mididevice = -1;
	std::vector<FScriptMIDIEvent> events;
	for (int i = 0; i < 50; i++)
		events.push_back({24, FScriptMIDIEvent::Short, 0x640090u | uint32_t(40 + i) << 8});
	ScriptMIDISong song(events);
	song.Start(false);
	ASSERT_EQ(currSong, &song);
	const size_t position = song.Position;
	const size_t calls = log.Calls.size();

	const std::string path = Dir.File("current.wav");
	// Commands wait while the game starts.
	const auto savedState = gamestate;
	gamestate = FullConsole;
	FPrintCapture capture;
	C_DoCommand(("writewave \"" + path + "\"").c_str(), 0);
	gamestate = savedState;
	const FWaveFile wave(ReadWaveBytes(path));
	ASSERT_TRUE(wave.HasHeader()) << capture.Text();
	// 50 notes 24 ticks apart, then the stop buffer and the grace.
	const double frames = (50 * 24 + 500 + 96) * 229.6875;
	EXPECT_GE(double(wave.Frames()), frames - 24 * 229.6875);
	EXPECT_LT(double(wave.Frames()), frames + 2048);

	EXPECT_EQ(song.Status, MusInfo::STATE_Playing);
	EXPECT_EQ(song.Position, position);
	EXPECT_EQ(log.Calls.size(), calls);
	song.Stop();
}
