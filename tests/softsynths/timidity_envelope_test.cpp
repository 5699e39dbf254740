// Volume of the sample synthesizer's voices: amplitude from velocity,
// volume and expression, the GUS and SoundFont envelopes, the tremolo and
// the mix gains, measured on voice records and on rendered output.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "softsynths/timidity_render_harness.h"

namespace EnvelopeTests
{
using namespace TimidityHarness;

// A renderer and one voice on a sample, for driving envelopes tick by tick.
struct FVoiceBench
{
	explicit FVoiceBench(const Sample &s, float rate = 44100) : Song(rate, ""), Smp(s)
	{
		Song.Reset();
		V = Voice{};
		V.status = VOICE_RUNNING;
		V.sample = &Smp;
		V.velocity = 127;
		V.amplitude = 1;
		V.left_offset = V.right_offset = float(M_SQRT1_2);
	}
	~FVoiceBench()
	{
		if (Smp.type == INST_GUS)
			free(Smp.data);
	}
	// Control ticks until the envelope stops updating or the limit.
	int TicksWhileUpdating(int limit)
	{
		int ticks = 0;
		while (V.eg1.updating() && ticks < limit)
		{
			update_voice_controls(&Song, &V);
			V.sample_count += Song.control_ratio;
			ticks++;
		}
		return ticks;
	}
	Renderer Song;
	Sample Smp;
	Voice V;
};

TEST(TimidityAmplitudeTest, GusAmplitudeFollowsTheTableAndRisesWithVelocity)
{
	FRenderHarness h;
	Sample s = GusSample(Ramp(8, 0, 0.1f));
	Voice v{};
	v.sample = &s;
	v.channel = 0;
	Channel &ch = h.Song->channel[0];
	ch.volume = 127;
	ch.expression = 127;
	float last = -1;
	for (int vel = 0; vel < 128; vel++)
	{
		v.velocity = uint8_t(vel);
		h.Song->recompute_amp(&v);
		EXPECT_GE(v.amplitude, last) << vel;
		last = v.amplitude;
	}
	EXPECT_FLOAT_EQ(last, 1.f);
	v.velocity = 29;
	h.Song->recompute_amp(&v);
	EXPECT_FLOAT_EQ(v.amplitude, float(207 * 255 / 65025.0));
	// Volume times expression indexes the table.
	ch.volume = 64;
	ch.expression = 64;
	v.velocity = 127;
	h.Song->recompute_amp(&v);
	EXPECT_FLOAT_EQ(v.amplitude, float(209 * 255 / 65025.0)); // entry 64 * 64 / 127 = 32
	free(s.data);
}

TEST(TimidityAmplitudeTest, SoundFontAttenuationIsInCentibels)
{
	FRenderHarness h;
	std::vector<float> pool(16, 0.f);
	Sample s = SF2Sample(pool.data(), 15);
	s.initial_attenuation = 30;
	Voice v{};
	v.sample = &s;
	Channel &ch = h.Song->channel[0];
	struct Case
	{
		int vel, vol, expr;
		double cb;
	};
	for (const Case &c : {Case{127, 127, 127, 30}, Case{127, 100, 127, 30 + 400 * log10(1.27)},
			 Case{64, 127, 64, 30 + 800 * log10(127 / 64.0)}})
	{
		v.velocity = uint8_t(c.vel);
		ch.volume = uint8_t(c.vol);
		ch.expression = uint8_t(c.expr);
		h.Song->recompute_amp(&v);
		EXPECT_NEAR(v.amplitude, c.cb, 1e-3) << c.vel << " " << c.vol << " " << c.expr;
	}
	// Silence, never NaN: velocity 0 is infinite attenuation.
	v.velocity = 0;
	h.Song->recompute_amp(&v);
	EXPECT_TRUE(std::isinf(v.amplitude));
	v.eg1.sf2.Init(h.Song.get(), &v);
	v.eg1.Type = INST_SF2;
	v.eg1.sf2.stage = 4;
	v.left_offset = v.right_offset = 1;
	v.eg1.ApplyToAmp(&v);
	EXPECT_EQ(v.left_mix, 0.f);
	EXPECT_EQ(v.right_mix, 0.f);
}

TEST(TimidityEnvelopeTest, GusRateBytesBecomeStepsPerControlTick)
{
	struct Case
	{
		uint8_t rate;
		float output;
		int expected;
	};
	// 44,100 Hz has 44 samples a control tick; 22,050 has 22.
	for (const Case &c : {Case{0x3F, 44100, (63 * 512 * 44) << 9}, Case{0x7F, 44100, (63 * 64 * 44) << 9},
			 Case{0xC1, 44100, 44 << 9}, Case{0x00, 44100, 0}, Case{0x3F, 22050, int(63 * 512 * 44100.0 * 22 / 22050) << 9},
			 Case{0x3F, 300, 2147483647}})
	{
		Sample s = GusSample(Ramp(8, 0, 0.1f));
		for (uint8_t &r : s.envelope.gf1.rate)
			r = c.rate;
		FVoiceBench bench(s, c.output);
		bench.V.eg1.Init(&bench.Song, &bench.V);
		EXPECT_EQ(bench.V.eg1.gf1.rate[0], c.expected) << int(c.rate) << " at " << c.output;
		EXPECT_EQ(bench.V.eg1.gf1.offset[0], 250 << 22);
	}
}

TEST(TimidityEnvelopeTest, GusEnvelopeStagesHoldAndRelease)
{
	Sample s = GusSample(Ramp(8, 0, 0.1f));
	const uint8_t offsets[6] = {200, 200, 100, 60, 60, 20};
	memcpy(s.envelope.gf1.offset, offsets, 6);
	FVoiceBench bench(s);
	Voice &v = bench.V;
	GF1Envelope &e = v.eg1.gf1;
	v.eg1.Init(&bench.Song, &v);
	EXPECT_EQ(e.stage, 1);
	EXPECT_EQ(e.target, 200 << 22);
	EXPECT_GT(e.increment, 0);
	// The second stage's offset equals the first: it is skipped, and the
	// third falls.
	while (e.stage < 3)
		v.eg1.Update(&v);
	EXPECT_EQ(e.volume, 200 << 22);
	EXPECT_EQ(e.target, 100 << 22);
	EXPECT_LT(e.increment, 0);
	// The sustain bit holds the voice at the start of the fourth stage.
	bench.TicksWhileUpdating(100);
	EXPECT_EQ(e.stage, 3);
	EXPECT_EQ(e.volume, 100 << 22);
	EXPECT_EQ(e.increment, 0);
	EXPECT_FALSE(v.eg1.updating());
	EXPECT_EQ(v.status, VOICE_RUNNING | VOICE_SUSTAINING);

	// Released with the envelope bit: stages 4 to 6 run, then the voice is
	// released and its loop over.
	v.status = (v.status & ~VOICE_SUSTAINING) | VOICE_RELEASING | VOICE_LPE;
	v.eg1.Release(&v);
	EXPECT_TRUE(v.eg1.updating());
	EXPECT_EQ(e.stage, 4);
	EXPECT_EQ(e.target, 60 << 22);
	bench.TicksWhileUpdating(100);
	EXPECT_EQ(e.stage, 6);
	EXPECT_EQ(e.volume, 20 << 22);
	EXPECT_EQ(v.status, VOICE_RUNNING | VOICE_RELEASING);

	// A zero rate never moves.
	for (uint8_t &r : bench.Smp.envelope.gf1.rate)
		r = 0;
	v.status = VOICE_RUNNING;
	v.eg1.Init(&bench.Song, &v);
	EXPECT_EQ(bench.TicksWhileUpdating(50), 50);
	EXPECT_EQ(e.volume, 0);
}

TEST(TimidityEnvelopeTest, GusReleaseByModes)
{
	struct Case
	{
		uint16_t modes;
		uint8_t stageBefore;
		int stageAfter;
		bool toZero;
	};
	// Without the envelope bit, or with fast release, the release goes to
	// 0 at the last rate; otherwise the sustain stages run.
	for (const Case &c : {Case{PATCH_SUSTAIN, 3, 6, true}, Case{PATCH_SUSTAIN | PATCH_NO_SRELEASE | PATCH_FAST_REL, 3, 6, true},
			 Case{PATCH_SUSTAIN | PATCH_NO_SRELEASE, 3, 4, false}, Case{PATCH_SUSTAIN | PATCH_NO_SRELEASE, 1, 4, false},
			 Case{PATCH_NO_SRELEASE, 2, 2, false}})
	{
		Sample s = GusSample(Ramp(8, 0, 0.1f));
		s.modes = c.modes;
		FVoiceBench bench(s);
		Voice &v = bench.V;
		v.eg1.Init(&bench.Song, &v);
		v.eg1.gf1.stage = c.stageBefore;
		v.eg1.gf1.bUpdating = false;
		v.eg1.gf1.volume = 1 << 29;
		v.status = VOICE_RUNNING | VOICE_RELEASING;
		v.eg1.Release(&v);
		EXPECT_EQ(v.eg1.gf1.stage, c.stageAfter) << c.modes;
		EXPECT_TRUE(v.eg1.updating());
		if (c.toZero)
		{
			EXPECT_EQ(v.eg1.gf1.target, 0);
			EXPECT_EQ(v.eg1.gf1.increment, -v.eg1.gf1.rate[5]);
		}
	}
}

TEST(TimidityEnvelopeTest, GusGainsAtFullEnvelopeAreHalfThePanGains)
{
	Sample s = GusSample(Ramp(8, 0, 0.1f));
	FVoiceBench bench(s);
	Voice &v = bench.V;
	v.left_offset = 0.6f;
	v.right_offset = 0.8f;
	v.eg1.Type = INST_GUS;
	v.eg1.gf1.volume = 1 << 30;
	v.eg1.ApplyToAmp(&v);
	EXPECT_FLOAT_EQ(v.left_mix, 0.3f);
	EXPECT_FLOAT_EQ(v.right_mix, 0.4f);
	// Half the envelope is 8 octaves down.
	v.eg1.gf1.volume = 1 << 29;
	v.eg1.ApplyToAmp(&v);
	EXPECT_FLOAT_EQ(v.left_mix, float(0.3 / 256));
	// A tremolo scales the amplitude.
	v.eg1.gf1.volume = 1 << 30;
	v.tremolo_phase_increment = 1;
	v.tremolo_volume = 0.75f;
	v.eg1.ApplyToAmp(&v);
	EXPECT_FLOAT_EQ(v.left_mix, float(0.3 * exp2(-4)));
}

// Ticks of each SoundFont stage at 44,100 Hz (44 samples a tick).
TEST(TimidityEnvelopeTest, SoundFontStagesLastTheirTimes)
{
	struct Case
	{
		int16_t delay, attack, hold;
		int ticksToHold; // ticks until the attack is over
	};
	// An attack of -12000 is the 6 ms minimum: 0.006 / (44 / 44100) = 6.01
	// ticks, over after the seventh. Delay t(-1200) = 0.5 s = 22,050 samples.
	for (const Case &c : {Case{-32768, -12000, -32768, 7}, Case{-32768, -32768, -32768, 1}, Case{-32768, -20000, 0, 7},
			 Case{-32768, 0, -32768, 1003}, Case{-1200, -32768, -32768, 503}})
	{
		std::vector<float> pool(16, 0.f);
		Sample s = SF2Sample(pool.data(), 15);
		s.envelope.sf2.delay_vol = c.delay;
		s.envelope.sf2.attack_vol = c.attack;
		s.envelope.sf2.hold_vol = c.hold;
		FVoiceBench bench(s);
		Voice &v = bench.V;
		v.amplitude = 0;
		v.eg1.Init(&bench.Song, &v);
		EXPECT_EQ(v.left_mix, 0.f) << "the delay is silent";
		int ticks = 0;
		while (v.eg1.stage() < 2 && ticks < 5000)
		{
			EXPECT_FALSE(update_voice_controls(&bench.Song, &v));
			v.sample_count += bench.Song.control_ratio;
			ticks++;
		}
		EXPECT_EQ(ticks, c.ticksToHold) << c.delay << " " << c.attack;
		EXPECT_EQ(v.eg1.sf2.volume, 0.f);
		EXPECT_EQ(v.eg1.stage(), c.hold == -32768 ? 3 : 2);
	}
}

TEST(TimidityEnvelopeTest, SoundFontDecayAndReleaseInCentibels)
{
	std::vector<float> pool(16, 0.f);
	Sample s = SF2Sample(pool.data(), 15);
	s.envelope.sf2.attack_vol = -32768;
	s.envelope.sf2.hold_vol = -32768;
	s.envelope.sf2.decay_vol = 0;    // 960 cB a second
	s.envelope.sf2.sustain_vol = 96; // a tenth of a second
	s.envelope.sf2.release_vol = -1200; // 960 cB in half a second
	FVoiceBench bench(s);
	Voice &v = bench.V;
	v.amplitude = 0;
	v.left_offset = v.right_offset = 1;
	v.eg1.Init(&bench.Song, &v);
	update_voice_controls(&bench.Song, &v);
	ASSERT_EQ(v.eg1.stage(), 3);
	// 0.1 s is 100.2 ticks of 44 samples.
	const int decayTicks = bench.TicksWhileUpdating(1000);
	EXPECT_NEAR(decayTicks, 101, 1);
	EXPECT_EQ(v.eg1.stage(), 4);
	EXPECT_FLOAT_EQ(v.eg1.sf2.volume, 96);
	EXPECT_EQ(v.status, VOICE_RUNNING | VOICE_SUSTAINING);
	EXPECT_FLOAT_EQ(v.left_mix, float(0.25 * pow(10, -0.005 * 96)));

	v.status = VOICE_RUNNING | VOICE_RELEASING | VOICE_LPE;
	v.eg1.Release(&v);
	EXPECT_EQ(v.eg1.stage(), 5);
	int ticks = 0;
	bool ended = false;
	while (!ended && ticks < 1000)
	{
		ended = update_voice_controls(&bench.Song, &v);
		ticks++;
	}
	// From 96 to 960 cB at 1,920 cB a second: 0.45 s, 451 ticks.
	EXPECT_NEAR(ticks, 452, 1);
	EXPECT_EQ(v.eg1.stage(), 6);
	EXPECT_EQ(v.status, VOICE_RUNNING | VOICE_RELEASING | VOICE_STOPPING);
	EXPECT_TRUE(v.eg1.Update(&v));
}

TEST(TimidityEnvelopeTest, SoundFontReleaseStartsFromWhereTheVoiceIs)
{
	struct Case
	{
		uint8_t stage;
		float volume;
		float released;
	};
	// An attack at a tenth of full is 200 cB down; delay and hold release
	// from full level.
	for (const Case &c : {Case{1, 0.1f, 200}, Case{1, 1.f, 0}, Case{0, 0.f, 0}, Case{2, 0.f, 0}, Case{4, 300, 300}})
	{
		std::vector<float> pool(16, 0.f);
		Sample s = SF2Sample(pool.data(), 15);
		FVoiceBench bench(s);
		Voice &v = bench.V;
		v.eg1.Init(&bench.Song, &v);
		v.eg1.sf2.stage = c.stage;
		v.eg1.sf2.volume = c.volume;
		v.eg1.sf2.bUpdating = false;
		v.eg1.Release(&v);
		EXPECT_EQ(v.eg1.stage(), 5);
		EXPECT_TRUE(v.eg1.updating());
		EXPECT_NEAR(v.eg1.sf2.volume, c.released, 1e-3) << int(c.stage);
	}
}

TEST(TimidityEnvelopeTest, SoundFontGainsByStage)
{
	std::vector<float> pool(16, 0.f);
	Sample s = SF2Sample(pool.data(), 15);
	FVoiceBench bench(s);
	Voice &v = bench.V;
	v.eg1.Init(&bench.Song, &v);
	v.amplitude = 100;
	v.left_offset = 1;
	v.right_offset = 0.5f;
	const double g = pow(10, -0.0018814356859432296 * 100);
	struct Case
	{
		uint8_t stage;
		float volume;
		double factor;
	};
	for (const Case &c : {Case{0, 1, 0}, Case{1, 0.5f, 0.5}, Case{2, 50, 1}, Case{3, 200, 0.1}, Case{5, 400, 0.01}})
	{
		v.eg1.sf2.stage = c.stage;
		v.eg1.sf2.volume = c.volume;
		v.eg1.ApplyToAmp(&v);
		EXPECT_NEAR(v.left_mix, 0.25 * g * c.factor, 1e-7) << int(c.stage);
		EXPECT_NEAR(v.right_mix, 0.125 * g * c.factor, 1e-7) << int(c.stage);
	}
}

TEST(TimidityEnvelopeTest, ControlRatioFollowsTheOutputRate)
{
	struct Case
	{
		float rate;
		int ratio;
	};
	for (const Case &c : {Case{44100, 44}, Case{48000, 48}, Case{500, 1}, Case{300000, 255}, Case{999, 1}})
	{
		Renderer song(c.rate, "");
		EXPECT_EQ(song.control_ratio, c.ratio) << c.rate;
	}
}

TEST(TimidityEnvelopeTest, TremoloSweepsInAndSwingsTheVolume)
{
	Sample s = GusSample(Ramp(8, 0, 0.1f));
	s.tremolo_depth = 200;
	FVoiceBench bench(s);
	Voice &v = bench.V;
	v.eg1.Init(&bench.Song, &v);
	v.tremolo_phase_increment = 1 << 10;
	v.tremolo_sweep = 1 << 14; // four ticks to full depth
	v.tremolo_volume = 1;
	double lowest = 1;
	for (int tick = 1; tick <= 200; tick++)
	{
		const int phase = v.tremolo_phase + v.tremolo_phase_increment;
		const double depth = 200 * 128.0 * (tick < 4 ? tick / 4.0 : 1.0);
		update_voice_controls(&bench.Song, &v);
		const double expected = 1 - (sin((phase >> 5) * 2 * M_PI / 1024) + 1) * depth / 131072;
		ASSERT_NEAR(v.tremolo_volume, expected, 1e-6) << tick;
		lowest = std::min(lowest, double(v.tremolo_volume));
	}
	EXPECT_EQ(v.tremolo_sweep, 0);
	EXPECT_NEAR(lowest, 1 - 2 * 200 * 128.0 / 131072, 1e-3);
}

// End to end: a held GUS note stays level until note off and then fades;
// a SoundFont decay to 200 cB reaches a tenth of the peak on time.
TEST(TimidityEnvelopeTest, HeldGusNoteIsLevelUntilNoteOff)
{
	FRenderHarness h;
	SetSlot(false, 0, 0, MakeInstrument({GusSample(SinePeriod(128))}));
	const std::vector<float> out = h.Play({{0, 0x90, 60, 127}, {22050, 0x80, 60, 0}}, 44100);
	const std::vector<double> rms = SignalAnalysis::WindowRMS(Left(out), 1024);
	// Windows of 8 whole periods; from the fourth to note off (in window
	// 21) the level holds within 1 %.
	for (size_t i = 3; i < 21; i++)
		EXPECT_NEAR(rms[i], rms[3], rms[3] * 0.01) << i;
	EXPECT_GT(rms[3], 0.05);
	EXPECT_LT(rms.back(), rms[3] * 0.5);
	for (size_t i = 23; i < rms.size(); i++)
		EXPECT_LE(rms[i], rms[i - 1] * 1.01) << i;
}

TEST(TimidityEnvelopeTest, SoundFontDecayReachesATenthOnTime)
{
	FRenderHarness h;
	std::vector<float> sine = SinePeriod(100);
	sine.push_back(sine[0]);
	Sample s = SF2Sample(sine.data(), 100);
	s.envelope.sf2 = {-12000, -12000, -12000, 0, 200, -12000};
	SetSlot(false, 0, 0, MakeInstrument({s}));
	const std::vector<float> out = h.Play({{0, 0x90, 60, 127}}, 44100);
	const std::vector<float> left = Left(out);
	// Peak of each 10 ms.
	std::vector<double> peaks;
	for (size_t at = 0; at + 441 <= left.size(); at += 441)
	{
		double peak = 0;
		for (size_t i = at; i < at + 441; i++)
			peak = std::max(peak, double(fabs(left[i])));
		peaks.push_back(peak);
	}
	const double top = *std::max_element(peaks.begin(), peaks.begin() + 3);
	size_t tenth = 0;
	while (tenth < peaks.size() && peaks[tenth] > top * 0.1 * 1.001)
		tenth++;
	// 0.006 s of attack, 1 ms of hold and 200 / 960 s of decay: 0.2153 s,
	// windows of 10 ms.
	EXPECT_NEAR(tenth * 0.01, 0.2153, 0.012);
	// Then it stays there.
	EXPECT_NEAR(peaks.back(), top * 0.1, top * 0.002);
}
} // namespace EnvelopeTests
