// The mixing back end, checked on rendered buffers through its offline
// entry point: levels, pan and distance, pitch, starts and restarts, the
// voice limit and the channel ends, pausing, the underwater filter, the
// reverb, the settings and texts, and the real SDL device.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/c_cvars.h"
#include "core/files.h"
#include "music/mididevice.h"
#include "sound/i_sound.h"
#include "sound/mixer/mixer_renderer.h"
#include "sound/s_channel.h"
#include "sound/s_environment.h"
#include "sound/s_sound.h"
#include "sound/s_soundcore.h"
#include "support/audio_measures.h"
#include "support/developer_level.h"
#include "support/env_scope.h"
#include "support/print_capture.h"
#include "support/signal_analysis.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"
#include "support/test_framebuffer.h"

// The tests change these console variables only through the scope guards below, so each value is
// put back when the test ends. Where a test needs the mixer to see a new value, it builds a fresh
// mixer with Make() after setting it.
EXTERN_CVAR(Bool, snd_pitched)
EXTERN_CVAR(Int, snd_channels)
EXTERN_CVAR(Float, snd_waterlp)
EXTERN_CVAR(Bool, snd_waterreverb)
EXTERN_CVAR(Int, snd_streambuffersize)
EXTERN_CVAR(String, snd_speakermode)
EXTERN_CVAR(String, snd_output_format)
EXTERN_CVAR(String, snd_resampler)
EXTERN_CVAR(Int, snd_samplerate)
EXTERN_CVAR(Int, snd_buffersize)

using namespace AudioMeasures;

namespace
{

// Used as both the sample rate of the test tones and the rate the frame counts assume: 4800 frames
// are 100 ms, which is the length GetMSLength reports for a 4800-frame sample.
constexpr int MixerTestRate = 48000;

// Sets a console variable for one scope.
template<class CVar, class Value>
class CVarScope
{
public:
	// Var is declared before Saved, so it is bound first; Saved then takes the current value by
	// converting the variable to Value. The destructor assigns it back, so nested scopes unwind in
	// reverse order.
	CVarScope(CVar &var, Value value) : Var(var), Saved(Value(var)) { Var = value; }
	~CVarScope() { Var = Saved; }

private:
	CVar &Var;
	Value Saved;
};

class StringCVarScope
{
public:
	// Copies the old text into a std::string before the new text is assigned, and the destructor
	// assigns that copy back.
	StringCVarScope(FStringCVar &var, const char *value) : Var(var), Saved(static_cast<const char *>(var)) { Var = value; }
	~StringCVarScope() { Var = Saved.c_str(); }

private:
	FStringCVar &Var;
	std::string Saved;
};

// Everything else is zero: not underwater, and no environment. The angle is in radians; the tests
// use -M_PI/2 to turn right.
SoundListener MixerListener(float angle = 0)
{
	SoundListener l = {};
	l.angle = angle;
	l.valid = true;
	return l;
}

// Counts records by following NextChan, giving 0 for a null head. It is used on both the playing
// list Channels and the FreeChannels pool.
int CountList(FSoundChan *head)
{
	int n = 0;
	for (FSoundChan *c = head; c != nullptr; c = c->NextChan)
		n++;
	return n;
}

// Checks by pointer identity whether this exact record is still on the core's playing list. The
// end tests rely on this to see when a voice's end has been reported.
bool InChannels(FISoundChannel *record)
{
	for (FSoundChan *c = Channels; c != nullptr; c = c->NextChan)
		if (c == record)
			return true;
	return false;
}

// An offline mixer installed as GSnd, with the channel lists emptied on
// both ends.
class MixerTest : public testing::Test
{
protected:
	// GSnd is saved before anything changes so that TearDown can put back whatever renderer was
	// installed.
	void SetUp() override
	{
		Saved = GSnd;
		FSoundHarness::ClearChannels();
		Make();
	}
	// GSnd is restored before the mixer is destroyed, so the global never points at a freed
	// renderer. The lists are then emptied so the next test starts with none.
	void TearDown() override
	{
		GSnd = Saved;
		Mixer.reset();
		FSoundHarness::ClearChannels();
	}
	// The old mixer is destroyed before the new one is built, so only one exists at a time. The
	// print capture swallows what the constructor prints. The false argument gives a mixer that is
	// rendered only through Mix; the device tests pass true instead.
	void Make()
	{
		FPrintCapture quiet;
		Mixer.reset();
		Mixer = std::make_unique<MixerSoundRenderer>(false);
		GSnd = Mixer.get();
	}
	// The buffer holds frames × output channels interleaved floats. For example, 2400 stereo
	// frames make 4800 floats, and SignalAnalysis::Channel(out, 2, 0) takes the left side.
	std::vector<float> Render(int frames)
	{
		std::vector<float> out(size_t(frames) * size_t(Mixer->GetOutputChannels()));
		Mixer->Mix(out.data(), frames);
		return out;
	}
	// Builds 16-bit PCM with Sine16 and loads it raw, keeping only the handle. loopFrom is passed
	// as the loop start; the tests that loop whole samples pass 0.
	SoundHandle Sine(double freq, int rate, int frames, double amp = 1.0, int channels = 1, int loopFrom = -1)
	{
		auto bytes = Sine16(freq, rate, frames, amp, channels);
		return Mixer->LoadSoundRaw(bytes.data(), int(bytes.size()), rate, channels, 16, loopFrom, -1, false).Handle;
	}
	// The listener is taken by value, so its address stays valid through the call. The 1.f after
	// the rolloff is the distance scale (a later test reads DistanceScale back). The velocity is
	// zero, and the null last argument asks for a new record.
	FISoundChannel *Start3D(SoundHandle s, const TVector3<float> &pos, float vol = 1.f, int flags = 0,
		FRolloffInfo rolloff = {1, 0, 400}, int priority = 0, SoundListener listener = MixerListener())
	{
		return Mixer->StartSound3D(s, &listener, vol, &rolloff, 1.f, 128, priority, pos, TVector3<float>(0, 0, 0), 0,
			flags, nullptr);
	}

	// The renderer that was installed before this test, put back in TearDown.
	SoundRenderer *Saved = nullptr;
	// Owns the mixer; GSnd holds a raw pointer to the same object.
	std::unique_ptr<MixerSoundRenderer> Mixer;
};

} // namespace

TEST_F(MixerTest, RawSamplesOfEveryWidthPlayAtTheirVolume)
{
	struct Case
	{
		const char *name;
		int bits;
		float tolerance;
	};
	// The 8-bit tolerance is ten times looser because one 8-bit step is 1/127, about 0.008 of full
	// scale. The width -8 stands for signed 8-bit.
	const Case cases[] = {{"8-bit unsigned", 8, 0.01f}, {"8-bit signed", -8, 0.01f}, {"16-bit", 16, 0.001f},
		{"32-bit", 32, 0.001f}};
	for (const Case &c : cases)
	{
		std::vector<uint8_t> data;
		for (int i = 0; i < 4800; i++)
		{
			// 1000 Hz at 48 kHz is 48 samples a cycle, so 4800 samples are exactly 100 cycles, or
			// 100 ms.
			const double v = std::sin(2 * M_PI * 1000 * i / MixerTestRate);
			if (c.bits == 8)
				data.push_back(uint8_t(std::lrint(v * 127) + 128));
			else if (c.bits == -8)
				data.push_back(uint8_t(int8_t(std::lrint(v * 127))));
			else if (c.bits == 16)
			{
				// Written low byte first. The 32-bit case below does the same for four bytes.
				const auto s = int16_t(std::lrint(v * 32767));
				data.push_back(uint8_t(s));
				data.push_back(uint8_t(uint16_t(s) >> 8));
			}
			else
			{
				const auto s = int32_t(std::llrint(v * 2147483647.0));
				for (int b = 0; b < 4; b++)
					data.push_back(uint8_t(uint32_t(s) >> (8 * b)));
			}
		}
		// A copy is kept to compare against, because the loader may write to data.
		const std::vector<uint8_t> given = data;
		SoundHandle h = Mixer->LoadSoundRaw(data.data(), int(data.size()), MixerTestRate, 1, c.bits, -1, -1, false).Handle;
		ASSERT_TRUE(h.isValid()) << c.name;
		// For unsigned 8-bit, the loader flips the caller's buffer to signed in place, adding 0x80
		// modulo 256. For example, the zero level 128 becomes 0.
		if (c.bits == 8)
		{
			// The caller holds signed data afterwards.
			for (size_t i = 0; i < data.size(); i++)
				ASSERT_EQ(data[i], uint8_t(given[i] + 0x80)) << c.name;
		}
		EXPECT_EQ(Mixer->GetSampleLength(h), 4800u) << c.name;
		EXPECT_EQ(Mixer->GetMSLength(h), 100u) << c.name;
		// A 2D mono start at volume 0.5 and pitch 128 gives the full 0.5 on both sides, not a
		// centre-panned gain.
		ASSERT_NE(Mixer->StartSound(h, 0.5f, 128, 0, nullptr), nullptr) << c.name;
		auto out = Render(2400);
		EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 0)), 0.5f, c.tolerance) << c.name;
		EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 1)), 0.5f, c.tolerance) << c.name;
		// Unloaded each time so every case starts from an empty sample set.
		Mixer->UnloadSound(h);
	}
}

TEST_F(MixerTest, RawDataThatCannotPlayGivesTheEmptyHandle)
{
	struct Case
	{
		const char *name;
		int length, rate, channels, bits;
	};
	// Each case breaks one rule: a non-positive length or rate, a width of 12 or 24 bits, zero
	// channels, or 3 bytes, which is less than one 4-byte frame of 16-bit stereo.
	const Case cases[] = {
		{"size 0", 0, 11025, 1, 16},
		{"negative size", -4, 11025, 1, 16},
		{"12 bits", 16, 11025, 1, 12},
		{"24 bits", 16, 11025, 1, 24},
		{"rate 0", 16, 0, 1, 16},
		{"negative rate", 16, -11025, 1, 16},
		{"no channels", 16, 11025, 0, 16},
		{"less than a frame", 3, 11025, 2, 16},
	};
	std::vector<uint8_t> data(64, 0x40);
	for (const Case &c : cases)
	{
		SoundLoadResult r = Mixer->LoadSoundRaw(data.data(), c.length, c.rate, c.channels, c.bits, -1, -1, false);
		EXPECT_FALSE(r.Handle.isValid()) << c.name;
		// Queries on the empty handle answer 0 rather than failing.
		EXPECT_EQ(Mixer->GetSampleLength(r.Handle), 0u) << c.name;
		EXPECT_EQ(Mixer->GetMSLength(r.Handle), 0u) << c.name;
	}
	EXPECT_FALSE(Mixer->LoadSound(data.data(), 0, false).Handle.isValid());
}

TEST_F(MixerTest, StereoSamplesKeepTheirSidesIn2DAndAverageIn3D)
{
	// Left a full sine, right silent.
	std::vector<uint8_t> bytes;
	auto mono = Sine16(1000, MixerTestRate, 4800);
	// Each output frame holds the mono sample's two bytes for the left side and two zero bytes for
	// the right.
	for (size_t i = 0; i < mono.size(); i += 2)
		bytes.insert(bytes.end(), {mono[i], mono[i + 1], 0, 0});
	SoundHandle h = Mixer->LoadSoundRaw(bytes.data(), int(bytes.size()), MixerTestRate, 2, 16, -1, -1, false).Handle;
	ASSERT_TRUE(h.isValid());
	Mixer->StartSound(h, 0.8f, 128, 0, nullptr);
	auto out = Render(2400);
	EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 0)), 0.8f, 0.001f);
	// In 2D the silent right side stays exactly 0, so the two sides are not mixed.
	EXPECT_EQ(Peak(SignalAnalysis::Channel(out, 2, 1)), 0.f);
	Mixer->UnloadSound(h);

	// In 3D straight ahead, half of (L + R) at the centre's 0.70711 each.
	h = Mixer->LoadSoundRaw(bytes.data(), int(bytes.size()), MixerTestRate, 2, 16, -1, -1, false).Handle;
	// A source 100 units away is well inside the 1000-unit first distance here. The expected
	// levels below carry no distance loss, so these tests use this rolloff as "none".
	FRolloffInfo none = {1, 1000, 2000};
	ASSERT_NE(Start3D(h, TVector3<float>(100, 0, 0), 1.f, 0, none), nullptr);
	out = Render(2400);
	// With no loss from the rolloff, the down-mix (1 + 0) / 2 = 0.5 times the centre gain cos(π/4)
	// = 0.70711 gives 0.35355 on each side.
	EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 0)), 0.5f * 0.70711f, 0.001f);
	EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 1)), 0.5f * 0.70711f, 0.001f);
}

TEST_F(MixerTest, EffectsAndMusicVolumesAreSeparate)
{
	SoundHandle h = Sine(1000, MixerTestRate, 4800);
	Mixer->StartSound(h, 1.f, 128, 0, nullptr);
	// Only the music level changes, and the effects peak stays at 1.
	Mixer->SetMusicVolume(0.25f);
	EXPECT_NEAR(Peak(Render(1200)), 1.f, 0.001f);
	// The effects level scales the mix, so the 1.0 peak becomes 0.5.
	Mixer->SetSfxVolume(0.5f);
	EXPECT_NEAR(Peak(Render(1200)), 0.5f, 0.001f);
}

TEST_F(MixerTest, PositionedSoundsFollowTheRolloffAndThePanLaw)
{
	// Facing map x (angle 0), map -y (sound-space z -100) is on the right.
	struct Case
	{
		const char *name;
		TVector3<float> pos;
		float angle;
		// p runs from -1 (fully left) through 0 (centred) to 1 (fully right).
		double p; // the right component of the direction
	};
	const Case cases[] = {
		{"ahead", {100, 0, 0}, 0, 0},
		{"right", {0, 0, -100}, 0, 1},
		{"left", {0, 0, 100}, 0, -1},
		{"ahead right", {70.710678f, 0, -70.710678f}, 0, 0.70710678},
		{"turned to face it", {0, 0, -100}, float(-M_PI / 2), 0},
	};
	FRolloffInfo rolloff = {1, 0, 200};
	for (const Case &c : cases)
	{
		SoundHandle h = Sine(1000, MixerTestRate, 4800);
		// The loss at 100 units is taken from S_GetRolloff itself. It must lie strictly between
		// 0.1 and 0.9, so the checks below prove a real, partial loss.
		const float att = S_GetRolloff(&rolloff, 100.f, true);
		ASSERT_GT(att, 0.1f);
		ASSERT_LT(att, 0.9f);
		ASSERT_NE(Start3D(h, c.pos, 0.9f, 0, rolloff, 0, MixerListener(c.angle)), nullptr) << c.name;
		auto out = Render(2400);
		// The pan law: left = cos((p + 1)π/4) and right = sin((p + 1)π/4). For p = 0 both are
		// 0.70711; for p = 1 they are 0 and 1. For "ahead right", p = 0.70711 gives an angle of
		// about 1.3407 rad, so left is about 0.228 and right about 0.974, each times 0.9 × att.
		const double left = 0.9 * att * std::cos((c.p + 1) * M_PI / 4);
		const double right = 0.9 * att * std::sin((c.p + 1) * M_PI / 4);
		EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 0)), left, 0.001) << c.name;
		EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 1)), right, 0.001) << c.name;
		Mixer->UnloadSound(h);
	}
}

TEST_F(MixerTest, AreaSoundsSpreadNearTheListenerAndSoundsOnItPlayFlat)
{
	FRolloffInfo none = {1, 1000, 2000};
	struct Case
	{
		const char *name;
		TVector3<float> pos;
		int flags;
		double left, right;
	};
	const double c45 = std::cos(M_PI / 4);
	// On the listener an area sound is centred at 0.70711 on both sides. At 64 units it pans fully
	// right like a point sound. A point sound 0.0001 units ahead plays at 1 on both sides with no
	// pan law.
	const Case cases[] = {
		// Half spread at 16 units to the right: 0.5 x 0.70711 + 0.5 x (0, 1).
		{"area, 16 units right", {0, 0, -16}, SSF_AREA, 0.5 * c45, 0.5 * c45 + 0.5},
		{"area, on the listener", {0, 0, 0}, SSF_AREA, c45, c45},
		{"area, 64 units right", {0, 0, -64}, SSF_AREA, 0, 1},
		{"point on the listener", {0.0001f, 0, 0}, 0, 1, 1},
	};
	for (const Case &c : cases)
	{
		SoundHandle h = Sine(1000, MixerTestRate, 4800);
		// A rolloff that would silence the sound shows it is not applied.
		FRolloffInfo rolloff = c.flags == 0 ? FRolloffInfo{1, -2, -1} : none;
		ASSERT_NE(Start3D(h, c.pos, 1.f, c.flags, rolloff), nullptr) << c.name;
		auto out = Render(2400);
		EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 0)), c.left, 0.002) << c.name;
		EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 1)), c.right, 0.002) << c.name;
		Mixer->UnloadSound(h);
	}
}

TEST_F(MixerTest, MovingASoundOrTheListenerChangesItsGains)
{
	FRolloffInfo none = {1, 1000, 2000};
	// 48000 frames last a full second, so the voice outlives every render here.
	SoundHandle h = Sine(1000, MixerTestRate, 48000);
	FISoundChannel *chan = Start3D(h, TVector3<float>(100, 0, 0), 1.f, 0, none);
	ASSERT_NE(chan, nullptr);
	// Renders first so that the update lands on a voice that is already playing.
	Render(1200);
	SoundListener l = MixerListener();
	// The source moves to the listener's right, so left goes to 0 and right to 1.
	Mixer->UpdateSoundParams3D(&l, chan, false, TVector3<float>(0, 0, -100), TVector3<float>(5, 0, 0));
	auto out = Render(1200);
	EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 0)), 0, 0.001);
	EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 1)), 1, 0.001);
	// Turning right to face it centres it again.
	l.angle = float(-M_PI / 2);
	// The listener turns right to face the source, so it is straight ahead again.
	Mixer->UpdateListener(&l);
	out = Render(1200);
	EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 0)), 0.70711, 0.001);
	// An invalid listener changes nothing.
	SoundListener invalid = MixerListener(0);
	invalid.valid = false;
	Mixer->UpdateListener(&invalid);
	out = Render(1200);
	EXPECT_NEAR(Peak(SignalAnalysis::Channel(out, 2, 0)), 0.70711, 0.001);
	// The audibility reported equals the centred per-side gain, 0.70711.
	EXPECT_NEAR(Mixer->GetAudibility(chan), 0.70711, 0.001);
}

TEST_F(MixerTest, PitchChangesTheRateOnlyWhenPitchedSoundsAreOn)
{
	for (bool pitched : {false, true})
	{
		// With snd_pitched off, pitch 256 must leave the rate alone; with it on, 256 doubles the
		// speed relative to 128.
		CVarScope<FBoolCVar, bool> scope(snd_pitched, pitched);
		SoundHandle h = Sine(1000, MixerTestRate, 9600);
		ASSERT_NE(Mixer->StartSound(h, 1.f, 256, 0, nullptr), nullptr);
		auto out = SignalAnalysis::Channel(Render(9600), 2, 0);
		// Only the first 4000 frames are measured, which comes before the 4800 frames where the
		// doubled sample ends.
		const double freq = SignalAnalysis::ZeroCrossingFrequency(std::vector<float>(out.begin(), out.begin() + 4000), MixerTestRate);
		EXPECT_NEAR(freq, pitched ? 2000 : 1000, 5) << pitched;
		// Doubled, the sample lasts half as long.
		const long silentFrom = SignalAnalysis::FirstFrameBelow(out, 480, 0.01);
		EXPECT_NEAR(silentFrom, pitched ? 4800 : -1, 480) << pitched;
		// Lets the core hear of an ended voice before its sample is unloaded.
		Mixer->UpdateSounds();
		Mixer->UnloadSound(h);
	}
}

TEST_F(MixerTest, EveryResamplerKeepsALowToneAndItsLevel)
{
	// "unknown" is not a resampler name; it must still give a working mixer. The settings test
	// shows such a name falls back to Linear.
	for (const char *name : {"No Interpolation", "Linear", "Cubic", "Spline", "unknown"})
	{
		StringCVarScope scope(snd_resampler, name);
		Make();
		// An 11025 Hz sample of 1 s at amplitude 0.5, resampled to the 48 kHz output. The 24000
		// rendered frames (0.5 s) stay inside it.
		SoundHandle h = Sine(440, 11025, 11025, 0.5);
		Mixer->StartSound(h, 1.f, 128, 0, nullptr);
		auto out = SignalAnalysis::Channel(Render(24000), 2, 0);
		EXPECT_NEAR(SignalAnalysis::ZeroCrossingFrequency(out, MixerTestRate), 440, 2) << name;
		// The RMS of a sine of amplitude 0.5 is 0.5/√2, about 0.354.
		EXPECT_NEAR(ToneRMS(out, 440, MixerTestRate), 0.5 / std::sqrt(2.0), 0.01) << name;
	}
}

TEST_F(MixerTest, ANewChannelIsTheCoresRecordAndStartsOnTheClock)
{
	SoundHandle h = Sine(1000, MixerTestRate, 48000);
	// Runs the clock to 1000 frames first, so that StartTime shows the clock value at the start
	// and not zero.
	Render(1000);
	FISoundChannel *chan = Mixer->StartSound(h, 1.f, 128, SSF_LOOP, nullptr);
	ASSERT_NE(chan, nullptr);
	EXPECT_TRUE(InChannels(chan));
	EXPECT_NE(chan->SysChannel, nullptr);
	EXPECT_EQ(chan->StartTime, 1000u);
	EXPECT_EQ(Mixer->GetPosition(chan), 0u);
	Render(480);
	// At the same rate the position follows the rendered frames one for one.
	EXPECT_EQ(Mixer->GetPosition(chan), 480u);
	FSoundChan other = {};
	Mixer->MarkStartTime(&other);
	// MarkStartTime stamps the current clock: 1000 + 480 = 1480.
	EXPECT_EQ(other.StartTime, 1480u);

	// A 3D start copies the rolloff and distance factor.
	FRolloffInfo rolloff = {2, 10, 3};
	SoundListener l = MixerListener();
	FISoundChannel *c3 = Mixer->StartSound3D(h, &l, 1.f, &rolloff, 0.5f, 128, 0, TVector3<float>(10, 0, 0),
		TVector3<float>(0, 0, 0), 0, 0, nullptr);
	ASSERT_NE(c3, nullptr);
	EXPECT_EQ(c3->Rolloff.CurveKind, 2);
	EXPECT_EQ(c3->Rolloff.FarDist, 3.f);
	EXPECT_EQ(c3->DistanceScale, 0.5f);

	// Started between the two Syncs, voices begin on the same frame.
	Mixer->Sync(true);
	FISoundChannel *a = Mixer->StartSound(h, 0.25f, 128, 0, nullptr);
	FISoundChannel *b = Mixer->StartSound(h, 0.25f, 128, 0, nullptr);
	Mixer->Sync(false);
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(a->StartTime, b->StartTime);
	Render(100);
	EXPECT_EQ(Mixer->GetPosition(a), Mixer->GetPosition(b));
}

TEST_F(MixerTest, ChannelOperationsIgnoreRecordsWithoutAVoice)
{
	// A record with no voice behind it. Every call below must do nothing and answer 0.
	FSoundChan bare = {};
	Mixer->ChannelVolume(nullptr, 1.f);
	Mixer->ChannelVolume(&bare, 1.f);
	EXPECT_EQ(Mixer->GetPosition(nullptr), 0u);
	EXPECT_EQ(Mixer->GetPosition(&bare), 0u);
	EXPECT_EQ(Mixer->GetAudibility(nullptr), 0.f);
	EXPECT_EQ(Mixer->GetAudibility(&bare), 0.f);
	Mixer->StopChannel(nullptr);
	Mixer->StopChannel(&bare);
	Mixer->UpdateSoundParams3D(nullptr, &bare, false, TVector3<float>(0, 0, 0), TVector3<float>(0, 0, 0));
	SoundHandle none = {nullptr};
	// Starting the null handle returns null and adds nothing to the playing list.
	EXPECT_EQ(Mixer->StartSound(none, 1.f, 128, 0, nullptr), nullptr);
	EXPECT_EQ(CountList(Channels), 0);
}

TEST_F(MixerTest, AStartAtASavedPositionKeepsTheClockArithmeticExact)
{
	// 11,025 Hz played at 48,000: the position lies further back than the
	// clock has run, so the start time wraps below zero.
	SoundHandle h = Sine(100, 11025, 110250);
	// With SSF_ATPOSITION, the record's StartTime carries the saved position in sample frames.
	// GetPosition reads 30000 straight back.
	FSoundChan *rec = S_GetChannel(nullptr);
	rec->StartTime = 30000;
	ASSERT_EQ(Mixer->StartSound(h, 1.f, 128, SSF_ATPOSITION, rec), rec);
	EXPECT_EQ(Mixer->GetPosition(rec), 30000u);
	// The position converted to output frames, rounded up: 30000 × 48000 / 11025 ≈ 130612.24,
	// which gives 130613. The clock is still 0, so StartTime wraps to 2^64 − 130613.
	const uint64_t back = (uint64_t(30000) * 48000 + 11024) / 11025;
	EXPECT_EQ(rec->StartTime, uint64_t(0) - back);
	Render(4800);
	// The unsigned subtraction wraps back again, so elapsed = 130613 + 4800 with no error.
	const uint64_t elapsed = Mixer->GetClock() - rec->StartTime;
	EXPECT_EQ(elapsed, back + 4800);
	// 135413 × 11025 / 48000 ≈ 31103, which agrees with the sample position to within a frame.
	EXPECT_NEAR(double(elapsed) * 11025 / 48000, double(Mixer->GetPosition(rec)), 1.0);
}

TEST_F(MixerTest, ARestartResumesWhereTheSoundWouldBe)
{
	// Runs the clock to 96000 (2 s), so that a start one second in the past is possible.
	Render(96000);
	const uint64_t now = Mixer->GetClock();
	struct Case
	{
		const char *name;
		int frames;
		int flags;
		bool starts;
		unsigned position;
	};
	const Case cases[] = {
		{"inside the sample", 96000, 0, true, 48000},
		{"past the end", 24000, 0, false, 0},
		{"looping, wrapped", 30000, SSF_LOOP, true, 18000},
	};
	for (const Case &c : cases)
	{
		SoundHandle h = Sine(100, MixerTestRate, c.frames);
		FSoundChan *rec = S_GetChannel(nullptr);
		// Without SSF_ATPOSITION, StartTime is a clock value. Here the record claims it began
		// 48000 frames (1 s) ago. The 96000-frame sample resumes at 48000. The 24000-frame one has
		// already ended and gets no voice. The 30000-frame looping one wraps to 48000 mod 30000 =
		// 18000.
		rec->StartTime = now - 48000;
		FISoundChannel *got = Mixer->StartSound(h, 1.f, 128, c.flags, rec);
		EXPECT_EQ(got != nullptr, c.starts) << c.name;
		if (got != nullptr)
		{
			EXPECT_EQ(Mixer->GetPosition(rec), c.position) << c.name;
		}
		else
		{
			EXPECT_EQ(rec->SysChannel, nullptr) << c.name;
		}
		S_StopChannel(rec);
		Mixer->UnloadSound(h);
	}
}

TEST_F(MixerTest, OnlyTheLoudestVoicesAreMixedAndTheCoreHearsOfTheOthers)
{
	// The mixer reads the voice limit when it is built, hence the Make() call.
	CVarScope<FIntCVar, int> scope(snd_channels, 2);
	Make();
	// Looping from frame 0 keeps all five voices alive through every render.
	SoundHandle h = Sine(1000, MixerTestRate, 48000, 1.0, 1, 0);
	std::vector<FISoundChannel *> chans;
	for (float v : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f})
		chans.push_back(Mixer->StartSound(h, v, 128, SSF_LOOP, nullptr));
	auto out = Render(1200);
	// Three mixed: 0.3 + 0.4 + 0.5.
	EXPECT_NEAR(Peak(out), 1.2f, 0.002f);
	Mixer->UpdateSounds();
	// Reads the core's flag that marks a voice as kept but not mixed.
	auto flags = [&](int i) { return static_cast<FSoundChan *>(chans[size_t(i)])->ChanFlags & SCF_VIRTUAL; };
	EXPECT_TRUE(flags(0));
	EXPECT_TRUE(flags(1));
	// After UpdateSounds the two quietest, 0.1 and 0.2, are virtual.
	EXPECT_FALSE(flags(2));
	// Silent voices keep running.
	EXPECT_EQ(Mixer->GetPosition(chans[0]), 1200u);
	EXPECT_EQ(Mixer->GetAudibility(chans[0]), 0.f);

	// Raising the quietest voice to 0.9 makes it audible. Now 0.2 and 0.3 are the two quietest,
	// and they turn virtual.
	Mixer->ChannelVolume(chans[0], 0.9f);
	Render(1200);
	Mixer->UpdateSounds();
	EXPECT_FALSE(flags(0));
	EXPECT_TRUE(flags(1));
	EXPECT_TRUE(flags(2));
}

TEST_F(MixerTest, AFullPoolGivesWayOnlyToAnEquallyImportantStart)
{
	SoundHandle h = Sine(1000, MixerTestRate, 48000, 1.0, 1, 0);
	FRolloffInfo none = {1, 1000, 2000};
	std::vector<FISoundChannel *> chans;
	// 256 looping voices at priority 10 fill the pool. Voice 77, at 0.01, is the quietest.
	for (int i = 0; i < 256; i++)
		chans.push_back(Start3D(h, TVector3<float>(100, 0, 0), i == 77 ? 0.01f : 0.5f, SSF_LOOP, none, 10));
	for (FISoundChannel *c : chans)
		ASSERT_NE(c, nullptr);
	// A start at lower priority 5 is refused, and the list stays at 256.
	EXPECT_EQ(Start3D(h, TVector3<float>(100, 0, 0), 1.f, 0, none, 5), nullptr);
	EXPECT_EQ(CountList(Channels), 256);
	FISoundChannel *quiet = chans[77];
	FISoundChannel *got = Start3D(h, TVector3<float>(100, 0, 0), 1.f, 0, none, 10);
	ASSERT_NE(got, nullptr);
	// The quietest voice's record was ended (and reused for the start).
	EXPECT_EQ(got, quiet);
	EXPECT_EQ(CountList(Channels), 256);
	// The reused record reports 0 until a render has run. After 100 frames it shows the centred,
	// loss-free gain.
	EXPECT_NEAR(Mixer->GetAudibility(got), 0, 1e-6);
	Render(100);
	EXPECT_NEAR(Mixer->GetAudibility(got), 0.70711, 0.001);
}

TEST_F(MixerTest, EndsReachTheCoreOnceOnTheMainThread)
{
	// 100 frames end well within the 1024 frames rendered next.
	SoundHandle shortOne = Sine(1000, MixerTestRate, 100);
	SoundHandle longOne = Sine(1000, MixerTestRate, 48000);
	FISoundChannel *a = Mixer->StartSound(shortOne, 1.f, 128, 0, nullptr);
	ASSERT_NE(a, nullptr);
	Render(1024);
	// Found on the mixer, reported only from UpdateSounds.
	EXPECT_TRUE(InChannels(a));
	Mixer->UpdateSounds();
	EXPECT_FALSE(InChannels(a));
	EXPECT_EQ(CountList(Channels), 0);

	// Stopped after the mixer queued its end: reported once, so the record
	// that a new start takes over is left alone.
	FISoundChannel *b = Mixer->StartSound(shortOne, 1.f, 128, 0, nullptr);
	Render(1024);
	Mixer->StopChannel(b);
	EXPECT_EQ(CountList(Channels), 0);
	FISoundChannel *c = Mixer->StartSound(longOne, 1.f, 128, 0, nullptr);
	// The new start reuses the freed record b.
	EXPECT_EQ(c, b);
	Mixer->UpdateSounds();
	// The earlier end was already reported, so UpdateSounds leaves the new voice on the list.
	EXPECT_TRUE(InChannels(c));
	EXPECT_NE(c->SysChannel, nullptr);

	// Unloading a playing sample ends each of its voices first.
	Mixer->StartSound(longOne, 1.f, 128, 0, nullptr);
	Mixer->StartSound(longOne, 1.f, 128, 0, nullptr);
	// c and the two new voices, all on longOne.
	EXPECT_EQ(CountList(Channels), 3);
	Mixer->UnloadSound(longOne);
	EXPECT_EQ(CountList(Channels), 0);
	// With every voice ended, the mix is silent.
	EXPECT_EQ(Peak(Render(512)), 0.f);
}

TEST_F(MixerTest, PausingHoldsOnlyThePausableGroup)
{
	SoundHandle h = Sine(1000, MixerTestRate, 48000);
	FISoundChannel *pausable = Mixer->StartSound(h, 0.5f, 128, 0, nullptr);
	FISoundChannel *always = Mixer->StartSound(h, 0.25f, 128, SSF_NOPAUSE, nullptr);
	Render(480);
	// Pauses from two slots. Releasing slot 1 below leaves 4, so the slots are kept as a mask of 1
	// << slot: both set is 6, and slot 2 alone is 4.
	Mixer->SetSfxPaused(true, 1);
	Mixer->SetSfxPaused(true, 2);
	auto out = Render(480);
	// Only the SSF_NOPAUSE voice at 0.25 is heard.
	EXPECT_NEAR(Peak(out), 0.25f, 0.001f);
	EXPECT_EQ(Mixer->GetPosition(pausable), 480u);
	// The paused voice stands at 480 while the other runs on to 960.
	EXPECT_EQ(Mixer->GetPosition(always), 960u);
	Mixer->SetSfxPaused(false, 1);
	EXPECT_EQ(Mixer->GetPausedSlots(), 4u);
	// One slot is still held, so the pausable voice stays silent.
	EXPECT_NEAR(Peak(Render(480)), 0.25f, 0.001f);
	Mixer->SetSfxPaused(false, 2);
	// Both voices: 0.5 + 0.25 = 0.75.
	EXPECT_NEAR(Peak(Render(480)), 0.75f, 0.002f);
	// 480 frames before the pause and 480 after.
	EXPECT_EQ(Mixer->GetPosition(pausable), 960u);
}

TEST_F(MixerTest, SilencedRunsOnAndHaltedStandsStill)
{
	SoundHandle h = Sine(1000, MixerTestRate, 48000);
	FISoundChannel *chan = Mixer->StartSound(h, 0.5f, 128, 0, nullptr);
	// Silenced mutes the output but the clock and the voices advance by 480.
	Mixer->SetInactive(SoundRenderer::Silenced);
	EXPECT_EQ(Peak(Render(480)), 0.f);
	EXPECT_EQ(Mixer->GetClock(), 480u);
	EXPECT_EQ(Mixer->GetPosition(chan), 480u);
	// Halted stops the clock and the voices as well; both stay at 480.
	Mixer->SetInactive(SoundRenderer::Halted);
	EXPECT_EQ(Peak(Render(480)), 0.f);
	EXPECT_EQ(Mixer->GetClock(), 480u);
	EXPECT_EQ(Mixer->GetPosition(chan), 480u);
	// Audible resumes from where Halted left off, so the clock reads 960.
	Mixer->SetInactive(SoundRenderer::Audible);
	EXPECT_NEAR(Peak(Render(480)), 0.5f, 0.001f);
	EXPECT_EQ(Mixer->GetClock(), 960u);
}

TEST_F(MixerTest, UnderwaterLowPassesTheEffectsAndLowersThePausablePitch)
{
	// A 250 Hz cutoff. A 4000 Hz tone must lose at least 20 dB; a 60 Hz tone at most 3 dB.
	CVarScope<FFloatCVar, float> cutoff(snd_waterlp, 250.f);
	for (bool waterReverb : {true, false})
	{
		CVarScope<FBoolCVar, bool> reverb(snd_waterreverb, waterReverb);
		struct Case
		{
			double freq;
			double maxDrop, minDrop; // dB
		};
		const Case cases[] = {{4000, 1000, 20}, {60, 3, -1000}};
		for (const Case &c : cases)
		{
			Make();
			// SSF_NOPAUSE keeps the voice out of the pausable group, so the underwater pitch drop
			// does not move the measured frequency.
			SoundHandle h = Sine(c.freq, MixerTestRate, 48000, 0.5, 1, 0);
			Mixer->StartSound(h, 1.f, 128, SSF_LOOP | SSF_NOPAUSE, nullptr);
			auto dry = SignalAnalysis::Channel(Render(24000), 2, 0);
			SoundListener l = MixerListener();
			l.underwater = true;
			Mixer->UpdateListener(&l);
			auto wet = SignalAnalysis::Channel(Render(24000), 2, 0);
			// The first 12000 frames of each half are skipped so that the filter has settled
			// before measuring.
			const double before = ToneRMS(std::vector<float>(dry.begin() + 12000, dry.end()), c.freq, MixerTestRate);
			const double after = ToneRMS(std::vector<float>(wet.begin() + 12000, wet.end()), c.freq, MixerTestRate);
			// The floor of 1e-12 keeps the ratio finite when the filtered tone has vanished.
			const double drop = 20 * std::log10(before / std::max(after, 1e-12));
			// Plain damping keeps a tenth of the dry sound.
			const double minDrop = waterReverb ? c.minDrop : std::min(c.minDrop, 19.0);
			EXPECT_GE(drop, minDrop) << c.freq << " reverb " << waterReverb;
			EXPECT_LE(drop, c.maxDrop) << c.freq << " reverb " << waterReverb;
			// Leaving the water ends it.
			l.underwater = false;
			Mixer->UpdateListener(&l);
			// 4800 frames are allowed for the change to settle before the level is measured again.
			Render(4800);
			auto again = SignalAnalysis::Channel(Render(12000), 2, 0);
			EXPECT_NEAR(ToneRMS(again, c.freq, MixerTestRate), before, before * 0.05) << c.freq;
		}
	}

	// The pausable group is pitched down four semitones; unpausable voices
	// are not.
	Make();
	SoundHandle h = Sine(1000, MixerTestRate, 48000, 1.0, 1, 0);
	FISoundChannel *chan = Mixer->StartSound(h, 1.f, 128, SSF_LOOP, nullptr);
	SoundListener l = MixerListener();
	l.underwater = true;
	Mixer->UpdateListener(&l);
	Render(4800);
	// Four semitones down is a factor of 2^(−4/12) ≈ 0.7937, so 4800 output frames advance the
	// sample about 3810 frames.
	EXPECT_NEAR(Mixer->GetPosition(chan), 4800 * 0.7937005, 1);
}

TEST_F(MixerTest, AWaterEnvironmentFiltersWithoutTheListenersFilter)
{
	// A cutoff of 0 turns the listener's own filter off, so the tone passes at full RMS while
	// underwater.
	CVarScope<FFloatCVar, float> cutoff(snd_waterlp, 0.f);
	Make();
	SoundHandle h = Sine(4000, MixerTestRate, 48000, 0.5, 1, 0);
	Mixer->StartSound(h, 1.f, 128, SSF_LOOP | SSF_NOPAUSE, nullptr);
	SoundListener l = MixerListener();
	l.underwater = true;
	Mixer->UpdateListener(&l);
	auto open = SignalAnalysis::Channel(Render(12000), 2, 0);
	EXPECT_NEAR(ToneRMS(open, 4000, MixerTestRate), 0.5 / std::sqrt(2.0), 0.01);
	ReverbContainer *water = S_FindEnvironment(0xFFFF);
	ASSERT_NE(water, nullptr);
	// The environment found must be one that the software mixer treats as underwater.
	ASSERT_TRUE(water->SoftwareUnderwater);
	l.environment = water;
	Mixer->UpdateListener(&l);
	Render(4800);
	auto filtered = SignalAnalysis::Channel(Render(12000), 2, 0);
	// Below a tenth of the open RMS, that is more than 20 dB down.
	EXPECT_LT(ToneRMS(filtered, 4000, MixerTestRate), 0.5 / std::sqrt(2.0) / 10);
}

TEST_F(MixerTest, WaterCutoffAndStreamBufferSizeAreBounded)
{
	struct Case
	{
		float set, read;
	};
	CVarScope<FFloatCVar, float> cutoff(snd_waterlp, 250.f);
	// Callbacks are switched on so that the variables' range checks run. Assigning 5 reads back
	// 10, 30000 reads 22000, 9.5 reads 10, and 0 stays 0. The stream size is held to 16..1024.
	const bool callbacks = FBaseCVar::m_UseCallback;
	FBaseCVar::m_UseCallback = true;
	for (const Case &c : {Case{5, 10}, Case{30000, 22000}, Case{0, 0}, Case{9.5f, 10}, Case{400, 400}})
	{
		snd_waterlp = c.set;
		EXPECT_EQ(float(snd_waterlp), c.read) << c.set;
	}
	CVarScope<FIntCVar, int> stream(snd_streambuffersize, 64);
	for (const auto &[set, read] : {std::pair{4, 16}, {5000, 1024}, {128, 128}})
	{
		snd_streambuffersize = set;
		EXPECT_EQ(int(snd_streambuffersize), read) << set;
	}
	// Restored before the scope guards at the end of the test put the old values back.
	FBaseCVar::m_UseCallback = callbacks;
}

TEST_F(MixerTest, TheReverbFollowsTheEnvironment)
{
	struct Case
	{
		const char *name;
		const char *environment;
		int flags;
		bool tail;
	};
	const Case cases[] = {
		{"Off", "Off", 0, false},
		{"Hangar", "Hangar", 0, true},
		{"Hangar, no reverb", "Hangar", SSF_NOREVERB, false},
	};
	for (const Case &c : cases)
	{
		Make();
		ReverbContainer *env = S_FindEnvironment(c.environment);
		ASSERT_NE(env, nullptr) << c.name;
		SoundListener l = MixerListener();
		l.environment = env;
		{
			DeveloperLevel level(3);
			FPrintCapture capture;
			Mixer->UpdateListener(&l);
			const std::string text = capture.Text();
			// The first environment is already "Off".
			EXPECT_EQ(text, strcmp(c.environment, "Off") == 0 ? "" : std::string("Reverb Environment ") + c.environment + "\n")
				<< c.name;
		}
		// A 50 ms burst, then 1 s of what is left.
		SoundHandle h = Sine(1000, MixerTestRate, 2400);
		Mixer->StartSound(h, 1.f, 128, c.flags, nullptr);
		auto out = SignalAnalysis::Channel(Render(MixerTestRate), 2, 0);
		// Energy just after the 50 ms burst (frames 4800–9600) against energy half a second later
		// (frames 24000–28800). A reverb tail must still be present but be weaker.
		const double early = EnergyFrom(out, 4800, 4800);
		const double late = EnergyFrom(out, 24000, 4800);
		if (c.tail)
		{
			EXPECT_GT(late, 1e-7) << c.name;
			EXPECT_GT(early, late) << c.name;
		}
		else
		{
			// Without reverb, nothing may remain once the 2400-frame burst has ended.
			EXPECT_LT(EnergyFrom(out, 2500, 48000), 1e-12) << c.name;
		}
	}

	// Modified applies the same environment again, once.
	ReverbContainer *hangar = S_FindEnvironment("Hangar");
	SoundListener l = MixerListener();
	l.environment = hangar;
	DeveloperLevel level(3);
	FPrintCapture capture;
	// The mixer still holds Hangar from the last case, so this call prints nothing. Only the call
	// made after Modified is set applies Hangar again and clears the flag.
	Mixer->UpdateListener(&l);
	hangar->Modified = true;
	Mixer->UpdateListener(&l);
	EXPECT_FALSE(hangar->Modified);
	EXPECT_EQ(capture.Text(), "Reverb Environment Hangar\n");
}

TEST_F(MixerTest, SettingsChooseChannelsFormatAndResampler)
{
	struct Case
	{
		const char *speakers, *format, *resampler;
		int channels;
		const char *printed, *formatName, *resamplerName, *speakerName;
	};
	// Mono and "1" give one channel. 5.1, Quad and Prologic print a failure and fall back to
	// stereo. PCM-8 and unknown formats fall back to PCM-16, "what" falls back to Linear, and
	// "NoInterp" is taken as No Interpolation.
	const Case cases[] = {
		{"Auto", "PCM-16", "Linear", 2, "", "PCM-16", "Linear", "Stereo"},
		{"Mono", "PCM-24", "No Interpolation", 1, "", "PCM-24", "No Interpolation", "Mono"},
		{"1", "PCM-32", "Cubic", 1, "", "PCM-32", "Cubic", "Mono"},
		{"5.1", "PCM-Float", "Spline", 2, "\034HCould not set speaker mode to '5.1'. (Error -1)\n", "PCM-Float", "Spline",
			"Stereo"},
		{"Quad", "PCM-8", "what", 2, "\034HCould not set speaker mode to 'Quad'. (Error -1)\n", "PCM-16", "Linear",
			"Stereo"},
		{"Prologic", "bogus", "NoInterp", 2, "\034HCould not set speaker mode to 'Prologic'. (Error -1)\n", "PCM-16",
			"No Interpolation", "Stereo"},
	};
	for (const Case &c : cases)
	{
		StringCVarScope a(snd_speakermode, c.speakers), b(snd_output_format, c.format), r(snd_resampler, c.resampler);
		// The rate and buffer size set here are the ones PrintStatus must echo.
		CVarScope<FIntCVar, int> rate(snd_samplerate, 22050), buffer(snd_buffersize, 512);
		std::unique_ptr<MixerSoundRenderer> m;
		{
			FPrintCapture capture;
			m = std::make_unique<MixerSoundRenderer>(false);
			// The constructor prints the SDL line, followed by any speaker-mode failure.
			EXPECT_EQ(capture.Text(), std::string("I_InitSound: Initializing SDL audio\n") + c.printed) << c.speakers;
		}
		EXPECT_TRUE(m->IsValid());
		EXPECT_EQ(m->GetOutputChannels(), c.channels) << c.speakers;
		EXPECT_EQ(m->GetOutputRate(), 22050.f);
		FPrintCapture capture;
		m->PrintStatus();
		const std::string text = capture.Text();
		for (std::string line : {std::string("Speaker mode: \034D") + c.speakerName,
			     std::string("\034NSoftware mixer format: \034D") + c.formatName,
			     std::string("\034NSoftware mixer resampler: \034D") + c.resamplerName,
			     std::string("\034NSoftware mixer channels: \034D") + std::to_string(c.channels),
			     std::string("\034NSoftware mixer sample rate: \034D22050"),
			     std::string("\034NDSP buffers: \034D512 samples x 1")})
			EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
		EXPECT_NE(text.find("Loaded SDL version: \034D2."), std::string::npos);
	}
	// A mono output carries the average of both sides.
	StringCVarScope mono(snd_speakermode, "Mono");
	Make();
	SoundHandle h = Sine(1000, MixerTestRate, 4800);
	Mixer->StartSound(h, 0.5f, 128, 0, nullptr);
	// A mono output averages the two equal sides, so the 0.5 peak stays 0.5 and is not scaled by
	// 0.70711.
	EXPECT_NEAR(Peak(Render(2400)), 0.5f, 0.001f);
}

TEST_F(MixerTest, StatisticsDriversAndTheMidiDevice)
{
	SoundHandle h = Sine(1000, MixerTestRate, 48000);
	Mixer->StartSound(h, 0.5f, 128, 0, nullptr);
	Mixer->StartSound(h, 0.5f, 128, 0, nullptr);
	Render(4800);
	Mixer->UpdateSounds();
	const std::string stats = Mixer->GatherStats().GetChars();
	float total, dsp, stream, geometry, update;
	int channels;
	// The stats text must parse into six fields. Two voices are counted, geometry is 0, and the
	// total matches the sum of its parts within 0.02.
	ASSERT_EQ(sscanf(stats.c_str(),
		          "%d channels,\034K%f\034-%% CPU (DSP:\034K%f\034-%% Stream:\034K%f\034-%% Geometry:\034K%f\034-%% "
		          "Update:\034K%f\034-%%)",
		          &channels, &total, &dsp, &stream, &geometry, &update),
		6)
		<< stats;
	EXPECT_EQ(channels, 2);
	EXPECT_GT(dsp, 0.f);
	EXPECT_EQ(geometry, 0.f);
	EXPECT_NEAR(total, dsp + stream + geometry + update, 0.02f);

	FPrintCapture capture;
	Mixer->PrintDriversList();
	// The first 11 characters are the first driver line.
	EXPECT_EQ(capture.Text().substr(0, 11), "0. Default\n");

	// The unique_ptr owns and deletes the device that is returned.
	std::unique_ptr<MIDIDevice> device(Mixer->CreateMIDIDevice());
	EXPECT_NE(device, nullptr);
	// A null reader gives no stream.
	EXPECT_EQ(Mixer->OpenStream(static_cast<FileReader *>(nullptr), 0), nullptr);
}

TEST_F(MixerTest, SoundFileImagesDecodeThroughLibsndfile)
{
	TempDir dir;
	struct Case
	{
		const char *name;
		int format;
		int rate;
	};
	const Case cases[] = {
		{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050},
		{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
		{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000},
	};
	for (const Case &c : cases)
	{
		const std::string path = dir.Path() + "/tone." + c.name;
		SF_INFO info = {};
		info.samplerate = c.rate;
		info.channels = 1;
		info.format = c.format;
		SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
		ASSERT_NE(file, nullptr) << c.name << sf_strerror(nullptr);
		// Half a second of mono tone at amplitude 0.5, written through libsndfile and then read
		// back into memory as an image.
		std::vector<float> tone(size_t(c.rate) / 2);
		for (size_t i = 0; i < tone.size(); i++)
			tone[i] = 0.5f * float(std::sin(2 * M_PI * 1000 * double(i) / c.rate));
		sf_writef_float(file, tone.data(), sf_count_t(tone.size()));
		sf_close(file);
		std::ifstream in(path, std::ios::binary);
		std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		SoundLoadResult r = Mixer->LoadSound(bytes.data(), int(bytes.size()), true);
		ASSERT_TRUE(r.Handle.isValid()) << c.name;
		EXPECT_TRUE(r.Usable3D);
		// The length must match exactly for WAV and FLAC; for Ogg Vorbis it may differ by up to
		// 2048 frames.
		EXPECT_NEAR(Mixer->GetSampleLength(r.Handle), double(tone.size()), c.format & SF_FORMAT_OGG ? 2048 : 0) << c.name;
		EXPECT_NEAR(Mixer->GetMSLength(r.Handle), 500, 50) << c.name;
		Mixer->StartSound(r.Handle, 1.f, 128, 0, nullptr);
		auto out = SignalAnalysis::Channel(Render(12000), 2, 0);
		// The first 2000 frames are skipped before the frequency and level are measured.
		EXPECT_NEAR(SignalAnalysis::ZeroCrossingFrequency(std::vector<float>(out.begin() + 2000, out.end()), MixerTestRate),
			1000, 5)
			<< c.name;
		EXPECT_NEAR(ToneRMS(std::vector<float>(out.begin() + 2000, out.end()), 1000, MixerTestRate), 0.5 / std::sqrt(2.0),
			0.02)
			<< c.name;
		// Reports any ended voice before the sample is unloaded.
		Mixer->UpdateSounds();
		Mixer->UnloadSound(r.Handle);
	}
}

TEST_F(MixerTest, UnreadableImagesSayWhyAtDeveloperLevelOne)
{
	// A RIFF/WAVE header that stops after the "fmt " tag.
	std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0x7f, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
	struct Case
	{
		const char *name;
		std::vector<uint8_t> bytes;
	};
	const Case cases[] = {
		{"noise", std::vector<uint8_t>(300, 0x5a)},
		{"a truncated header claiming 2 GB", riff},
		{"one byte", {0x01}},
	};
	for (const Case &c : cases)
	{
		DeveloperLevel level(1);
		FPrintCapture capture;
		std::vector<uint8_t> bytes = c.bytes;
		EXPECT_FALSE(Mixer->LoadSound(bytes.data(), int(bytes.size()), false).Handle.isValid()) << c.name;
		const std::string text = capture.Text();
		// rfind from position 0 returns 0 only when the text begins with the prefix.
		EXPECT_EQ(text.rfind("Failed to allocate sample: Error ", 0), 0u) << c.name << ": " << text;
		// The error number that follows the prefix must be positive.
		EXPECT_GT(atoi(text.c_str() + strlen("Failed to allocate sample: Error ")), 0) << c.name;
	}
}

TEST_F(MixerTest, LoopPointsAreBoundedToTheData)
{
	struct Case
	{
		const char *name;
		int from, to;
		bool loopsWhole;
	};
	// Out-of-range loop points make the whole 480-frame sample loop. A start of 50 loops a shorter
	// stretch inside it.
	const Case cases[] = {
		{"start past the end", 100000, -1, true},
		{"end past the end", 0, 100000, true},
		{"end before the start", 50, 10, false},
		{"inside", 50, -1, false},
	};
	for (const Case &c : cases)
	{
		auto bytes = Sine16(1000, MixerTestRate, 480);
		SoundHandle h =
			Mixer->LoadSoundRaw(bytes.data(), int(bytes.size()), MixerTestRate, 1, 16, c.from, c.to, false).Handle;
		ASSERT_TRUE(h.isValid()) << c.name;
		FISoundChannel *chan = Mixer->StartSound(h, 1.f, 128, SSF_LOOP, nullptr);
		auto out = Render(4800);
		// Still sounding long after the data, and never read outside it.
		EXPECT_GT(Peak(std::vector<float>(out.end() - 960, out.end())), 0.5f) << c.name;
		EXPECT_LT(Mixer->GetPosition(chan), 480u) << c.name;
		if (c.loopsWhole)
		{
			// 4800 frames are exactly ten passes of 480, so a whole-sample loop ends back at 0.
			EXPECT_EQ(Mixer->GetPosition(chan), 4800u % 480u) << c.name;
		}
		Mixer->UnloadSound(h);
	}
}

TEST_F(MixerTest, TheWaveViewDrawsFramedGraphsOnTheScreen)
{
	TestFrameBuffer canvas(656, 400);
	DFrameBuffer *savedScreen = screen;
	screen = &canvas;
	canvas.Lock();
	// 0xEE marks untouched background; any pixel that differs has been drawn.
	memset(canvas.GetBuffer(), 0xEE, size_t(canvas.GetPitch()) * 400);
	SoundHandle h = Sine(1000, MixerTestRate, 48000, 0.5);
	Mixer->StartSound(h, 1.f, 128, 0, nullptr);
	Render(4096);
	const bool recording = DCanvas::RecordDrawCalls;
	DCanvas::RecordDrawCalls = true;
	canvas.ClearDrawCalls();
	// Effects as a wave, the whole mix as a spectrum.
	Mixer->DrawWaveDebug(1 | (2 << 4));
	DCanvas::RecordDrawCalls = recording;
	// Pixels are addressed by row times pitch plus column.
	auto pixel = [&](int x, int y) { return canvas.GetBuffer()[y * canvas.GetPitch() + x]; };
	// Two columns of (656 - 16) / 2 = 320; graphs 304 wide, 100 high.
	for (int x = 15; x <= 320; x += 61)
	{
		EXPECT_NE(pixel(x, 15), 0xEE) << x;
		EXPECT_NE(pixel(x, 116), 0xEE) << x;
	}
	EXPECT_NE(pixel(15, 60), 0xEE);
	EXPECT_NE(pixel(320, 60), 0xEE);
	// The right edge of the second column's graph, 336 + 304 = 640.
	EXPECT_NE(pixel(336 + 303 + 1, 60), 0xEE);
	// The wave of amplitude 0.5 spans the middle half of its graph.
	int top = 400, bottom = -1;
	for (int y = 16; y < 116; y++)
		for (int x = 16; x < 320; x++)
			if (pixel(x, y) != 0xEE)
			{
				top = std::min(top, y);
				bottom = std::max(bottom, y);
			}
	// The graph's centre row is 16 + 50 = 66, and an amplitude of 0.5 fills half of the 50-row
	// half-height, 25 rows.
	EXPECT_NEAR(top, 66 - 25, 2);
	EXPECT_NEAR(bottom, 66 + 25, 2);
	// The spectrum row, the third view, dims its areas and draws bars.
	std::vector<FDrawCall> dims;
	for (const FDrawCall &call : DrawCallsOfKind(DRAWCALL_Dim))
		if (std::fabs(call.DimAmount - 0.3f) < 1e-6f)
			dims.push_back(call);
	// One dimmed area per column in the spectrum row. The first starts at (16, 132) and is 304 by
	// 100.
	ASSERT_EQ(dims.size(), 2u);
	EXPECT_EQ(dims[0].Rect[0], 16);
	EXPECT_EQ(dims[0].Rect[1], 16 + 116);
	EXPECT_EQ(dims[0].Rect[2], 304);
	EXPECT_EQ(dims[0].Rect[3], 100);
	auto bars = DrawCallsOfKind(DRAWCALL_Clear);
	ASSERT_FALSE(bars.empty());
	for (const FDrawCall &bar : bars)
	{
		EXPECT_GE(bar.Rect[1], 16 + 116 + 1);
		// Every bar reaches the spectrum row's bottom edge at 232 and starts below its top.
		EXPECT_EQ(bar.Rect[3], 16 + 116 + 100);
	}
	canvas.Unlock();
	screen = savedScreen;
}

TEST_F(MixerTest, ResetResumesEvictedChannelsAtTheirPositions)
{
	SoundHandle h = Sine(1000, MixerTestRate, 96000);
	FISoundChannel *chan = Mixer->StartSound(h, 1.f, 128, SSF_LOOP, nullptr);
	auto *rec = static_cast<FSoundChan *>(chan);
	// Marks the core record as looping as well as the voice.
	rec->ChanFlags |= SCF_LOOP;
	Render(4800);
	S_EvictAllChannels();
	EXPECT_TRUE(rec->ChanFlags & SCF_EVICTED);
	EXPECT_EQ(rec->SysChannel, nullptr);
	// Eviction keeps the record with no voice and stores the position reached, 4800, in StartTime;
	// only the low 32 bits are compared.
	EXPECT_EQ(uint32_t(rec->StartTime), 4800u);
	// A new mixer takes the same samples' place in the restart.
	Mixer->UnloadSound(h);
	Make();
	h = Sine(1000, MixerTestRate, 96000);
	// With SSF_ATPOSITION the new mixer resumes the record at 4800.
	ASSERT_EQ(Mixer->StartSound(h, 1.f, 128, SSF_LOOP | SSF_ATPOSITION, rec), rec);
	EXPECT_EQ(Mixer->GetPosition(rec), 4800u);
}

TEST(MixerDeviceTest, TheDummyDriverRunsTheClock)
{
	// The environment variable is put back when env goes out of scope.
	FEnvScope env({"SDL_AUDIODRIVER"});
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	FPrintCapture quiet;
	MixerSoundRenderer mixer(true);
	ASSERT_TRUE(mixer.IsValid());
	uint64_t clock = 0;
	// Waits up to 500 × 10 ms = 5 s for the device thread to advance the clock, reading it between
	// the two Syncs.
	for (int i = 0; i < 500 && clock == 0; i++)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		mixer.Sync(true);
		clock = mixer.GetClock();
		mixer.Sync(false);
	}
	EXPECT_GT(clock, 0u);
	// This test does not use the fixture, so it empties the lists itself.
	FSoundHarness::ClearChannels();
}

TEST(MixerDeviceTest, UnloadingWhileTheMixerRunsEndsEachVoiceOnce)
{
	FEnvScope env({"SDL_AUDIODRIVER"});
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	FSoundHarness::ClearChannels();
	SoundRenderer *saved = GSnd;
	{
		FPrintCapture quiet;
		MixerSoundRenderer mixer(true);
		ASSERT_TRUE(mixer.IsValid());
		GSnd = &mixer;
		auto bytes = Sine16(1000, 11025, 11025);
		SoundHandle h = mixer.LoadSoundRaw(bytes.data(), int(bytes.size()), 11025, 1, 16, 0, -1, false).Handle;
		for (int i = 0; i < 8; i++)
			ASSERT_NE(mixer.StartSound(h, 0.1f, 128, SSF_LOOP, nullptr), nullptr);
		// Eight looping voices are started. The 50 ms pause lets the device thread mix them before
		// the unload.
		const int freeBefore = CountList(FreeChannels);
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		mixer.UnloadSound(h);
		EXPECT_EQ(CountList(Channels), 0);
		// The unload returns each of the eight records to the free pool, once.
		EXPECT_EQ(CountList(FreeChannels), freeBefore + 8);
		mixer.UpdateSounds();
		// A later UpdateSounds must not free them again.
		EXPECT_EQ(CountList(FreeChannels), freeBefore + 8);
		// Restored inside the block, before the mixer is destroyed.
		GSnd = saved;
	}
	GSnd = saved;
	FSoundHarness::ClearChannels();
}

TEST(MixerDeviceTest, TheDiskDriverWritesTheMixedLevel)
{
	TempDir dir;
	const std::string path = dir.Path() + "/out.raw";
	FEnvScope env({"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"});
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
	FSoundHarness::ClearChannels();
	SoundRenderer *saved = GSnd;
	{
		FPrintCapture quiet;
		MixerSoundRenderer mixer(true);
		ASSERT_TRUE(mixer.IsValid());
		GSnd = &mixer;
		auto bytes = Sine16(1000, 48000, 48000);
		SoundHandle h = mixer.LoadSoundRaw(bytes.data(), int(bytes.size()), 48000, 1, 16, 0, -1, false).Handle;
		ASSERT_NE(mixer.StartSound(h, 0.5f, 128, SSF_LOOP, nullptr), nullptr);
		// Polls for up to 5 s until the output file grows past 48000 bytes.
		for (int i = 0; i < 500; i++)
		{
			std::ifstream probe(path, std::ios::binary | std::ios::ate);
			if (probe && probe.tellg() > 48000 * 4 / 4)
				break;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		mixer.UnloadSound(h);
		GSnd = saved;
	}
	GSnd = saved;
	FSoundHarness::ClearChannels();
	std::ifstream in(path, std::ios::binary);
	std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// At least 4800 frames of 16-bit stereo output, 4 bytes each.
	ASSERT_GE(raw.size(), 4800u * 4);
	int peak = 0;
	// Reads the file as signed 16-bit samples and keeps the largest magnitude.
	for (size_t i = 0; i + 1 < raw.size(); i += 2)
	{
		int16_t v;
		memcpy(&v, raw.data() + i, 2);
		peak = std::max(peak, std::abs(int(v)));
	}
	// Volume 0.5 of full scale in 16 bits is 0.5 × 32768 = 16384.
	EXPECT_NEAR(peak, 16384, 200);
}
