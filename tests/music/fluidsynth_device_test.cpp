// The FluidSynth device: its settings and their limits, the SoundFonts it
// tries in order, the events it forwards, the settings it applies live and
// the sound it makes, all with SoundFonts the tests write themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "music/fluidsynth_device.h"
#include "music/midistreamer.h"
#include "sound/i_soundrenderer.h"
#include "support/developer_level.h"
#include "support/env_scope.h"
#include "support/print_capture.h"
#include "support/pull_sound_renderer.h"
#include "support/script_midi_song.h"
#include "support/sf2_builder.h"
#include "support/temp_dir.h"

// The console variables the tests set and read. TearDown puts each fluid_ one back to its default,
// and snd_mididevice is restored by hand in the one test that changes it.
EXTERN_CVAR(String, fluid_patchset)
EXTERN_CVAR(Float, fluid_gain)
EXTERN_CVAR(Bool, fluid_reverb)
EXTERN_CVAR(Bool, fluid_chorus)
EXTERN_CVAR(Int, fluid_voices)
EXTERN_CVAR(Int, fluid_interp)
EXTERN_CVAR(Int, fluid_samplerate)
EXTERN_CVAR(Int, fluid_threads)
EXTERN_CVAR(Float, fluid_reverb_roomsize)
EXTERN_CVAR(Float, fluid_reverb_damping)
EXTERN_CVAR(Float, fluid_reverb_width)
EXTERN_CVAR(Float, fluid_reverb_level)
EXTERN_CVAR(Int, fluid_chorus_voices)
EXTERN_CVAR(Float, fluid_chorus_level)
EXTERN_CVAR(Float, fluid_chorus_speed)
EXTERN_CVAR(Float, fluid_chorus_depth)
EXTERN_CVAR(Int, fluid_chorus_type)
EXTERN_CVAR(Int, snd_mididevice)

namespace
{

// A song that notes the settings the callbacks send it.
class FSettingsSong : public MusInfo
{
public:
	// The playback hooks do nothing. Only the two setting callbacks matter, and each appends one
	// line of text so a test can compare the whole sequence at once.
	void Play(bool, int) override {}
	void Pause() override {}
	void Resume() override {}
	void Stop() override {}
	bool IsPlaying() override { return true; }
	bool IsValid() const override { return true; }
	// Recorded as "Int <name> <value>". For example, setting fluid_voices to 8 arrives here as
	// "Int synth.polyphony 16" after clamping.
	void FluidSettingInt(const char *setting, int value) override
	{
		Calls.push_back("Int " + std::string(setting) + " " + std::to_string(value));
	}
	void FluidSettingNum(const char *setting, double value) override
	{
		// %g drops trailing zeros, so a gain of 10.0 is recorded as "10" and 0.29 as "0.29",
		// matching the expected strings exactly.
		char text[32];
		snprintf(text, sizeof(text), "%g", value);
		Calls.push_back("Num " + std::string(setting) + " " + text);
	}
	// Each test case clears this first, so it holds only the calls caused by one setting.
	std::vector<std::string> Calls;
};

// Makes the device's protected SampleRate, Settings and Synth readable so tests can inspect what
// the constructor chose. With the default empty argument, fonts come from fluid_patchset and then
// the fallback list.
class FFluidProbe : public FluidSynthMIDIDevice
{
public:
	explicit FFluidProbe(const char *args = "") : FluidSynthMIDIDevice(args) {}
	using FluidSynthMIDIDevice::SampleRate;
	using FluidSynthMIDIDevice::Settings;
	using FluidSynthMIDIDevice::Synth;
};

// Lists every fluid_ variable declared above, all but snd_mididevice, so TearDown can reset each
// one whatever a test changed.
std::vector<FBaseCVar *> FluidVariables()
{
	return {&fluid_patchset, &fluid_gain, &fluid_reverb, &fluid_chorus, &fluid_voices, &fluid_interp, &fluid_samplerate,
		&fluid_threads, &fluid_reverb_roomsize, &fluid_reverb_damping, &fluid_reverb_width, &fluid_reverb_level,
		&fluid_chorus_voices, &fluid_chorus_level, &fluid_chorus_speed, &fluid_chorus_depth, &fluid_chorus_type};
}

// Generated fonts in a folder of the test's own; the device's last resort
// points into it too, never at the machine's fonts.
class FluidTest : public testing::Test
{
protected:
	// Saves the callback switch for TearDown and writes two generated fonts, b built with other
	// parameters. It also empties the fallback list so the last resort finds nothing unless a test
	// sets the list itself.
	void SetUp() override
	{
		SavedUseCallback = FBaseCVar::m_UseCallback;
		Dir.Write("a.sf2", BuildSoundFont2());
		Dir.Write("b.sf2", BuildSoundFont2({5, 12000}));
		SavedFallback = FluidSynthFallbackPatchSets;
		FluidSynthFallbackPatchSets = "";
	}
	void TearDown() override
	{
		// Callbacks are switched off while resetting so the resets push no settings into whatever
		// song is current. Then the saved switch and fallback list come back.
		FBaseCVar::m_UseCallback = false;
		for (FBaseCVar *var : FluidVariables())
			var->ResetToDefault();
		FBaseCVar::m_UseCallback = SavedUseCallback;
		FluidSynthFallbackPatchSets = SavedFallback;
		// Song dies with the fixture, so currSong is cleared only when it still points here;
		// otherwise the next test would see a dangling song.
		if (currSong == &Song)
			currSong = nullptr;
	}

	// Supplies the sound renderer the device opens its stream on. Tests set its OutputRate and
	// read the streams it made.
	FPullSoundHarness Harness;
	TempDir Dir;
	FSettingsSong Song;
	FString SavedFallback;
	bool SavedUseCallback = false;
};

// Reads any variable through its float representation, so Int and Bool variables can be compared
// with the same EXPECT_NEAR as Float ones.
double FloatOf(FBaseCVar *var)
{
	return var->GetGenericRep(CVT_Float).AsFloat;
}

// Returns the largest absolute value among count floats, taking every step-th one. With step 2
// over interleaved stereo, starting at the buffer covers the left channel and starting one later
// covers the right. Peak(data, 882, 2) looks at 441 left samples.
float Peak(const float *samples, size_t count, size_t step = 1)
{
	float peak = 0;
	for (size_t i = 0; i < count; i += step)
		peak = std::max(peak, std::fabs(samples[i]));
	return peak;
}

} // namespace

// Each case sets a variable and expects the clamped stored value plus exactly the calls the song
// received. For example, interp 2 is stored as 1 and 5 as 4, so only 0, 1, 4 and 7 come out here.
TEST_F(FluidTest, SettingsAreKeptInRangeAndReachTheSong)
{
	// With callbacks on and Song current, each change runs the variable's callback, which forwards
	// the clamped value to currSong.
	FBaseCVar::m_UseCallback = true;
	currSong = &Song;
	struct Case
	{
		FBaseCVar *var;
		double set;
		double stored;
		std::vector<std::string> calls;
	};
	// Threads send nothing to the song. Each reverb or chorus parameter sends a single y.*-changed
	// notice instead of its value, and the device reads the variables again when it gets one, as
	// the live-settings test shows.
	const Case cases[] = {
		{&fluid_gain, 11, 10, {"Num synth.gain 10"}},
		{&fluid_gain, -1, 0, {"Num synth.gain 0"}},
		{&fluid_voices, 8, 16, {"Int synth.polyphony 16"}},
		{&fluid_voices, 5000, 4096, {"Int synth.polyphony 4096"}},
		{&fluid_interp, -1, 0, {"Int synth.interpolation 0"}},
		{&fluid_interp, 2, 1, {"Int synth.interpolation 1"}},
		{&fluid_interp, 3, 4, {"Int synth.interpolation 4"}},
		{&fluid_interp, 5, 4, {"Int synth.interpolation 4"}},
		{&fluid_interp, 6, 7, {"Int synth.interpolation 7"}},
		{&fluid_interp, 9, 7, {"Int synth.interpolation 7"}},
		{&fluid_threads, 0, 1, {}},
		{&fluid_threads, 300, 256, {}},
		{&fluid_reverb_roomsize, 2, 1.2, {"Int y.reverb-changed 0"}},
		{&fluid_reverb_damping, -1, 0, {"Int y.reverb-changed 0"}},
		{&fluid_reverb_width, 200, 100, {"Int y.reverb-changed 0"}},
		{&fluid_reverb_level, 0.5, 0.5, {"Int y.reverb-changed 0"}},
		{&fluid_chorus_voices, 100, 99, {"Int y.chorus-changed 0"}},
		{&fluid_chorus_voices, -3, 0, {"Int y.chorus-changed 0"}},
		{&fluid_chorus_type, 2, 0, {"Int y.chorus-changed 0"}},
		{&fluid_chorus_speed, 0.1, 0.29, {"Int y.chorus-changed 0"}},
		{&fluid_chorus_depth, 30, 21, {"Int y.chorus-changed 0"}},
		{&fluid_chorus_level, 1.2, 1, {"Int y.chorus-changed 0"}},
		{&fluid_reverb, 1, 1, {"Int synth.reverb.active 1"}},
		{&fluid_chorus, 1, 1, {"Int synth.chorus.active 1"}},
	};
	for (const Case &c : cases)
	{
		Song.Calls.clear();
		UCVarValue value;
		// Every value goes in as a float, even for Int and Bool variables, so one path can set
		// every kind of variable.
		value.AsFloat = float(c.set);
		c.var->SetGenericRep(value, CVT_Float);
		EXPECT_NEAR(FloatOf(c.var), c.stored, 1e-6) << c.var->GetName() << " " << c.set;
		EXPECT_EQ(Song.Calls, c.calls) << c.var->GetName() << " " << c.set;
	}
}

TEST_F(FluidTest, TheDefaultChorusLevelIsCorrectedAtStartUp)
{
	EXPECT_FLOAT_EQ(float(FloatOf(&fluid_chorus_level)), 1.2f);
	FBaseCVar::EnableCallbacks();
	EXPECT_FLOAT_EQ(float(FloatOf(&fluid_chorus_level)), 1.f);
	// Switched off again; TearDown restores the switch saved in SetUp.
	FBaseCVar::DisableCallbacks();
}

// A setting of 0 takes the back end's rate, held within 22050..96000: 11025 becomes 22050 and
// 192000 becomes 96000. A setting of 32000 is used as is. A setting of 100000 gives the back end's
// 44100 rather than 96000.
TEST_F(FluidTest, TheRateIsTheSettingOrTheBackEndsWithinLimits)
{
	struct Case
	{
		int setting;
		float backEnd;
		int rate;
	};
	for (const Case &c : {Case{0, 48000, 48000}, Case{0, 11025, 22050}, Case{0, 192000, 96000}, Case{32000, 48000, 32000},
			 Case{100000, 44100, 44100}})
	{
		fluid_samplerate = c.setting;
		Harness.Renderer.OutputRate = c.backEnd;
		FPrintCapture capture;
		FFluidProbe device;
		EXPECT_EQ(device.SampleRate, c.rate) << c.setting << " " << c.backEnd;
		double rate = 0;
		ASSERT_NE(device.Settings, nullptr);
		// The chosen rate must also be the one stored in FluidSynth's own settings, not only in
		// the member.
		fluid_settings_getnum(device.Settings, "synth.sample-rate", &rate);
		EXPECT_EQ(rate, c.rate);
	}
}

// Sources are tried in this order: the argument, then fluid_patchset, then the fallback list. A
// later source is tried only when nothing has loaded yet. Every entry of a colon list is loaded,
// each failure prints a line, and when nothing loads Synth stays null.
TEST_F(FluidTest, PatchSetsAreTriedInOrder)
{
	const std::string a = Dir.File("a.sf2"), b = Dir.File("b.sf2"), missing = Dir.File("missing.sf2");
	FEnvScope env({"HOME"});
	// HOME points at Dir, so "~/b.sf2" expands to the b.sf2 written in SetUp, as the printed path
	// shows.
	setenv("HOME", Dir.Path().c_str(), 1);
	struct Case
	{
		const char *name;
		std::string args, patchset, fallback;
		std::string printed;
		int fonts;
	};
	const std::string failed = "Failed to load patch set ", loaded = "Loaded patch set ";
	const Case cases[] = {
		{"argument", a, b, "", loaded + a + ".\n", 1},
		{"argument missing, then the setting", missing, b, a, failed + missing + ".\n" + loaded + b + ".\n", 1},
		{"setting missing, then the last resort", "", missing, missing + ":" + b,
			failed + missing + ".\n" + failed + missing + ".\n" + loaded + b + ".\n", 1},
		{"two fonts in one list", a + ":" + b, "", "", loaded + a + ".\n" + loaded + b + ".\n", 2},
		{"a path from the home folder", "~/b.sf2", "", "", loaded + b + ".\n", 1},
		{"a file that is no font", Dir.File("a.sf2") + ".txt", "", "",
			failed + Dir.File("a.sf2") + ".txt.\nFailed to load any MIDI patches.\n", 0},
		{"nothing loads", missing, missing, missing,
			failed + missing + ".\n" + failed + missing + ".\n" + failed + missing + ".\nFailed to load any MIDI patches.\n", 0},
	};
	// A file that exists but is no font fails with the same message as a missing path.
	Dir.Write("a.sf2.txt", "not a font");
	for (const Case &c : cases)
	{
		// Both sources are set on every round, so an empty string in a case means that source is
		// empty.
		fluid_patchset = c.patchset.c_str();
		FluidSynthFallbackPatchSets = c.fallback.c_str();
		DeveloperLevel developer(3);
		FPrintCapture capture;
		FFluidProbe device(c.args.c_str());
		EXPECT_EQ(capture.Text(), c.printed) << c.name;
		if (c.fonts == 0)
		{
			EXPECT_EQ(device.Synth, nullptr) << c.name;
			// With no synthesizer, Open returns 2 instead of making a stream.
			EXPECT_EQ(device.Open(nullptr, nullptr), 2) << c.name;
		}
		else
		{
			ASSERT_NE(device.Synth, nullptr) << c.name;
			// Counts the fonts loaded; the colon list gives 2.
			EXPECT_EQ(fluid_synth_sfcount(device.Synth), c.fonts) << c.name;
		}
	}
}

// At 48000 Hz the stream holds a quarter second of stereo floats: 12000 frames x 2 channels x 4
// bytes = 96000 bytes.
TEST_F(FluidTest, OpenMakesAQuarterSecondStreamAndEventsReachTheSynthesizer)
{
	Harness.Renderer.OutputRate = 48000;
	FFluidProbe device(Dir.File("a.sf2").c_str());
	ASSERT_EQ(device.Open(nullptr, nullptr), 0);
	FPullStream *stream = Harness.Renderer.Latest();
	ASSERT_NE(stream, nullptr);
	EXPECT_EQ(stream->Bytes, 96000);
	EXPECT_EQ(stream->Flags, STREAMF_FLOAT);
	EXPECT_EQ(stream->Rate, 48000);

	// All events go to channel 3: controller 7 set to 90, program 0, and a pitch bend whose low 7
	// bits are 0x11 and high 7 bits 0x22, read back as 0x22 x 128 + 0x11 = 4369.
	device.HandleEvent(0xB3, 7, 90);
	device.HandleEvent(0xC3, 0, 0);
	device.HandleEvent(0xE3, 0x11, 0x22);
	device.HandleEvent(0xA3, 60, 99);  // ignored
	device.HandleEvent(0xF0, 1, 2);    // ignored
	// Channel pressure is sent but its effect is not checked.
	device.HandleEvent(0xD3, 40, 0);
	int value = -1;
	fluid_synth_get_cc(device.Synth, 3, 7, &value);
	EXPECT_EQ(value, 90);
	fluid_synth_get_pitch_bend(device.Synth, 3, &value);
	EXPECT_EQ(value, 0x22 * 128 + 0x11);
	int font = -1, bank = -1, program = -1;
	EXPECT_EQ(fluid_synth_get_program(device.Synth, 3, &font, &bank, &program), FLUID_OK);
	EXPECT_EQ(program, 0);

	// No voice sounds until note 69 starts on channel 3.
	EXPECT_EQ(fluid_synth_get_active_voice_count(device.Synth), 0);
	device.HandleEvent(0x93, 69, 100);
	EXPECT_GT(fluid_synth_get_active_voice_count(device.Synth), 0);

	// Long messages need their start byte; short or foreign ones do nothing.
	const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
	const uint8_t one[] = {0xF0};
	const uint8_t foreign[] = {0x90, 0x40, 0x40};
	// A lone start byte and a message that does not begin with 0xF0 must leave the sounding note
	// alone.
	device.HandleLongEvent(one, 1);
	device.HandleLongEvent(foreign, 3);
	EXPECT_GT(fluid_synth_get_active_voice_count(device.Synth), 0);
	// The full message is only sent; nothing is checked after it.
	device.HandleLongEvent(gmOn, sizeof(gmOn));
}

// Live changes go through the device's FluidSettingInt, FluidSettingNum and FluidSettingStr. A
// refused change prints a line and leaves the old value in place.
TEST_F(FluidTest, SettingsApplyToTheRunningSynthesizer)
{
	FFluidProbe device(Dir.File("a.sf2").c_str());
	ASSERT_NE(device.Synth, nullptr);

	device.FluidSettingInt("synth.polyphony", 64);
	EXPECT_EQ(fluid_synth_get_polyphony(device.Synth), 64);

	fluid_reverb_roomsize = 0.9f;
	// The notice makes the device read the reverb variables again, so the room size set just
	// before reaches the synthesizer.
	device.FluidSettingInt("y.reverb-changed", 0);
	double roomsize = 0;
	fluid_synth_get_reverb_group_roomsize(device.Synth, 0, &roomsize);
	EXPECT_NEAR(roomsize, 0.9, 1e-6);

	// Reverb on or off is checked in the settings object rather than the synthesizer.
	device.FluidSettingInt("synth.reverb.active", 1);
	int active = 0;
	fluid_settings_getint(device.Settings, "synth.reverb.active", &active);
	EXPECT_EQ(active, 1);

	device.FluidSettingNum("synth.gain", 0.25);
	EXPECT_FLOAT_EQ(fluid_synth_get_gain(device.Synth), 0.25f);

	FPrintCapture capture;
	// Polyphony 0 is refused and 64 stays. Unknown names print a line with the name and the value,
	// 0.5 printed as "0.5".
	device.FluidSettingInt("synth.polyphony", 0);
	device.FluidSettingInt("no.such.setting", 3);
	device.FluidSettingNum("no.such.number", 0.5);
	device.FluidSettingStr("no.such.text", "x");
	EXPECT_EQ(capture.Text(), "Setting polyphony to 0 failed.\nFailed to set no.such.setting to 3.\n"
							  "Failed to set no.such.number to 0.5.\nFailed to set no.such.text to x.\n");
	EXPECT_EQ(fluid_synth_get_polyphony(device.Synth), 64);

	int limit = 0;
	fluid_settings_getint(device.Settings, "synth.polyphony", &limit);
	char head[64];
	// The expected head is built from the settings' polyphony limit, printed three wide, with the
	// escape bytes written as they stand.
	snprintf(head, sizeof(head), "Voices: \034K  0\034-/\034I 64\034-(\034G%3d\034-)\034K", limit);
	// Only the start and the end are compared; the middle, which holds the CPU figure, is not.
	// Reverb reads "yes" because synth.reverb.active was set to 1 above.
	const std::string tail = "\034-% CPU   Reverb: \034Kyes\034- Chorus: \034K no";
	const std::string stats = device.GetStats().GetChars();
	EXPECT_EQ(stats.substr(0, strlen(head)), head);
	ASSERT_GT(stats.size(), tail.size());
	EXPECT_EQ(stats.substr(stats.size() - tail.size()), tail);

	// Without a synthesizer nothing is applied, and the statistics say so.
	FluidSynthFallbackPatchSets = Dir.File("missing.sf2").c_str();
	// Takes the failure lines of the missing font so they don't reach the output.
	FPrintCapture quiet;
	FFluidProbe invalid(Dir.File("missing.sf2").c_str());
	invalid.FluidSettingInt("synth.polyphony", 64);
	invalid.FluidSettingInt("no.such.setting", 3);
	EXPECT_STREQ(invalid.GetStats().GetChars(), "FluidSynth is invalid");
}

TEST_F(FluidTest, ASongSoundsAndEndsThroughTheStream)
{
	fluid_patchset = Dir.File("a.sf2").c_str();
	const int saved = snd_mididevice;
	// snd_mididevice is changed only for the Play call, which chooses the device, and is restored
	// right after.
	snd_mididevice = -5;
	// Panned hard left, a quarter note (half a second) long.
	ScriptMIDISong song({{0, FScriptMIDIEvent::Short, 0x000AB0}, {0, FScriptMIDIEvent::Short, 0x7F45 << 8 | 0x90},
		{24, FScriptMIDIEvent::Nop}, {24, FScriptMIDIEvent::Nop}, {24, FScriptMIDIEvent::Nop},
		{24, FScriptMIDIEvent::Short, 0x004580}});
	song.Play(false, 0);
	snd_mididevice = saved;
	ASSERT_EQ(song.Status, MusInfo::STATE_Playing);

	std::vector<float> output;
	int pulls = 0;
	// Pulls until the stream reports it has nothing more. The cap of 100 pulls makes a stream that
	// never ends fail the test instead of hanging.
	while (Harness.Renderer.PullLatest() && pulls < 100)
	{
		const FPullStream *stream = Harness.Renderer.Latest();
		output.insert(output.end(), stream->Buffer.begin(), stream->Buffer.end());
		pulls++;
	}
	// The buffer of the last pull is appended too, since the loop stops before adding it.
	const FPullStream *stream = Harness.Renderer.Latest();
	ASSERT_NE(stream, nullptr);
	output.insert(output.end(), stream->Buffer.begin(), stream->Buffer.end());
	EXPECT_TRUE(stream->Ended);
	EXPECT_LT(pulls, 100);

	// 44,100 frames a second: the note sounds in its first 10 ms, on the
	// left channel only (the even places).
	ASSERT_GT(output.size(), size_t(2 * 44100));
	// 441 left samples are the first 10 ms at 44100 Hz, and 22050 are the half second the note
	// lasts.
	EXPECT_GT(Peak(output.data(), 2 * 441, 2), 0.01f);
	EXPECT_LT(Peak(output.data() + 1, 2 * 22050, 2), 0.001f);
	EXPECT_GT(Peak(output.data(), 2 * 22050, 2), 0.01f);
	// A tenth of a second after its note-off it has faded below -60 dBFS;
	// the stream went on for the quarter note of grace before it ended.
	const size_t after = 2 * (22050 + 4410);
	ASSERT_GT(output.size(), size_t(2 * 44100));
	// Both channels are checked here, every sample from that point to the end.
	EXPECT_LT(Peak(output.data() + after, output.size() - after), 0.001f);
	song.Stop();
}
