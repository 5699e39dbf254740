// The built-in synthesizer devices and the wave writer: the first
// synthesizer's least version notes every call and renders what a probe
// writes; the second plays patches the tests write.

#include <gtest/gtest.h>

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
		Timidity::RendererCalls.clear();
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
		Timidity::RenderProbe = nullptr;
		WildMidi_Shutdown();
		WildMidiConfig = "";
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

// Writes a value into every frame it renders and counts them.
long ProbeFrames;
void MarkEveryFrame(float *buffer, int count)
{
	for (int i = 0; i < count * 2; i++)
		buffer[i] = 0.5f;
	ProbeFrames += count;
}

} // namespace

TEST_F(BuiltinSynthTest, TheTimidityDeviceForwardsToItsRenderer)
{
	Harness.Renderer.OutputRate = 48000;
	FTimidityDeviceProbe device("some.cfg");
	EXPECT_EQ(device.Renderer->rate, 48000.f);
	EXPECT_EQ(device.Renderer->Args, "some.cfg");
	ASSERT_EQ(device.Open(nullptr, nullptr), 0);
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
	Timidity::FreeAll();

	device.HandleEvent(0x91, 60, 100);
	const uint8_t sysex[] = {0xF0, 0x41, 0xF7};
	device.HandleLongEvent(sysex, 3);
	EXPECT_EQ(Timidity::RendererCalls,
		(std::vector<std::string>{"Reset", "HandleEvent 145 60 100", "HandleLongMessage 3 240"}));

	// Open fails when the back end gives no stream, and nothing is reset.
	Timidity::RendererCalls.clear();
	Harness.Renderer.RefuseStreams = true;
	FTimidityDeviceProbe refused("");
	EXPECT_EQ(refused.Open(nullptr, nullptr), 2);
	EXPECT_TRUE(Timidity::RendererCalls.empty());
}

TEST_F(BuiltinSynthTest, TheTimidityStatisticsShowEachVoice)
{
	FTimidityDeviceProbe device("");
	Timidity::Renderer &r = *device.Renderer;
	struct VoiceState
	{
		uint8_t status, stage, updating;
	};
	const VoiceState voices[] = {{0, 0, 0}, {0x03, 3, 1}, {0x05, 2, 0}, {0x09, 2, 1}, {0x01, 0, 0}, {0x0F, 5, 1}};
	r.voices = 6;
	for (int i = 0; i < 6; i++)
	{
		r.voice[i].status = voices[i].status;
		r.voice[i].eg1.stage = voices[i].stage;
		r.voice[i].eg1.bUpdating = voices[i].updating;
	}
	EXPECT_STREQ(device.GetStats().GetChars(), "\034K  5/  6 \034T.\034H3\034I+\034G2\034D+\034H5");
	r.cut_notes = 2;
	r.lost_notes = 0;
	EXPECT_STREQ(device.GetStats().GetChars(), "\034K  5/  6 \034T.\034H3\034I+\034G2\034D+\034H5\034G 2/0");
	r.cut_notes = 0;
	r.lost_notes = 7;
	EXPECT_STREQ(device.GetStats().GetChars(), "\034K  5/  6 \034T.\034H3\034I+\034G2\034D+\034H5\034G 0/7");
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
		Timidity::RendererCalls.clear();
		wildmidi_reverb = false;
		EXPECT_EQ(_WM_first_handle(), nullptr);
		EXPECT_TRUE(Timidity::RendererCalls.empty());
		song.Stop();
	}
}

TEST_F(BuiltinSynthTest, TheWaveWriterWritesEveryRenderedFrame)
{
	Harness.Renderer.OutputRate = 44100;
	ProbeFrames = 0;
	Timidity::RenderProbe = MarkEveryFrame;
	const std::string path = Dir.File("song.wav");
	{
		ScriptMIDISong song(OneNote());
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

	// Every frame the synthesizer rendered is in the file, the buffer that
	// ended the song included.
	EXPECT_EQ(long(wave.Frames()), ProbeFrames);
	EXPECT_EQ(wave.Frames() % 2048, 0u);
	for (size_t i = 0; i < size_t(wave.Frames()) * 2; i++)
		ASSERT_EQ(wave.Sample(i), 0.5f) << i;

	// The song (96 ticks), the stop buffer's pause (500) and the quarter
	// note of grace (96), at 229.6875 frames a tick, rounded up to whole
	// buffers of 2,048 frames.
	const double frames = (96 + 500 + 96) * 229.6875;
	EXPECT_GE(double(wave.Frames()), frames);
	EXPECT_LT(double(wave.Frames()), frames + 2048);
}

TEST_F(BuiltinSynthTest, WaveWriterFailuresAreReported)
{
	ProbeFrames = 0;
	Timidity::RenderProbe = MarkEveryFrame;
	const std::string missing = Dir.File("no/such/folder/song.wav");
	{
		FPrintCapture capture;
		ScriptMIDISong song(OneNote());
		ScriptMIDISong dump(&song, missing.c_str(), MIDIDEV_GUS);
		dump.Play(false, 0);
		EXPECT_EQ(dump.Status, MusInfo::STATE_Stopped);
		EXPECT_EQ(capture.Text(),
			"Failed to write " + missing + ": No such file or directory\nStarting MIDI playback failed\n");
		EXPECT_EQ(ProbeFrames, 0);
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
