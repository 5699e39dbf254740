// The floating-point OPL3 core: its tables, its envelope stages and their
// timing against the rate formulas, waveform selection, the rhythm
// section's phases and noise, and the panning of the OPL2-compatible mode.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/m_random.h"
#include "oplsynth/dbopl.h"
#include "support/opl_harness.h"
#include "support/signal_analysis.h"

using namespace OPLHarness;
using namespace SignalAnalysis;

namespace
{
constexpr int DBOPL_CARRIER0 = 9; // operator of channel 0's second slot

std::unique_ptr<DBOPL> MakeDBOPL(bool fullpan = false)
{
	return std::unique_ptr<DBOPL>(static_cast<DBOPL *>(DBOPLCreate(fullpan)));
}

std::unique_ptr<DBOPL> DBOPLPlaying(const std::vector<FRegWrite> &writes, bool fullpan = false)
{
	auto chip = MakeDBOPL(fullpan);
	Apply(*chip, writes);
	return chip;
}

TEST(DBOPL, ClockDerivedConstants)
{
	auto chip = MakeDBOPL();
	EXPECT_DOUBLE_EQ(chip->FrequencyMultiplier(0), 31.99993742233665);
	EXPECT_DOUBLE_EQ(chip->FrequencyMultiplier(1), 2 * 31.99993742233665);
	EXPECT_DOUBLE_EQ(chip->FrequencyMultiplier(11), chip->FrequencyMultiplier(10));
	EXPECT_EQ(chip->VibratoIncrement(), 16383u);
	EXPECT_EQ(chip->TremoloIncrement(), 66176u);
	EXPECT_EQ(chip->EnvelopeClock(), 65535u);
}

TEST(DBOPL, WaveTableHoldsOneSinePeriodFrom1024)
{
	MakeDBOPL();
	EXPECT_EQ(DBOPL::WaveTable(1280), 16384);
	EXPECT_EQ(DBOPL::WaveTable(1024), 0);
	EXPECT_EQ(DBOPL::WaveTable(1792), -16384);
	for (int i = 0; i < 1024; i += 37)
		EXPECT_NEAR(DBOPL::WaveTable(1024 + i), 16384 * std::sin(2 * M_PI * i / 1024), 1.0) << i;
	// The short period and the saw pieces of waveform 7 derive from it.
	EXPECT_EQ(DBOPL::WaveTable(128), 16384);
	EXPECT_EQ(DBOPL::WaveTable(2048), DBOPL::WaveTable(128) - 16384);
	EXPECT_EQ(DBOPL::WaveTable(2176), DBOPL::WaveTable(256) + 16384);
	EXPECT_EQ(DBOPL::WaveTable(2500), 0);
}

TEST(DBOPL, KeyScaleLevelRows)
{
	MakeDBOPL();
	const int top[16] = {0, 24, 32, 37, 40, 43, 45, 47, 48, 50, 51, 52, 53, 54, 55, 56};
	for (int block = 0; block < 8; block++)
		for (int i = 0; i < 16; i++)
			EXPECT_EQ(DBOPL::KSLTable(block, i), std::max(0, top[i] - 8 * (7 - block))) << block << " " << i;
}

TEST(DBOPL, TremoloTablesFromTheirCurves)
{
	auto chip = MakeDBOPL();
	EXPECT_EQ(chip->TremoloTable(13), 65536); // v = 0: no attenuation
	EXPECT_EQ(chip->TremoloTable(40), int(std::pow(2.0, -26 * 4.8 / 26 / 6) * 65536));
	EXPECT_EQ(chip->TremoloTable(53 + 40), int(std::pow(2.0, -6 * 1.2 / 6 / 6) * 65536));
	EXPECT_EQ(chip->TremoloTable(53 + 13), 65536);
}

TEST(DBOPL, WaveformStartsMasksAndKeyOnPhases)
{
	struct Case
	{
		int wave, start, mask;
		uint32_t phase;
	};
	const Case cases[] = {
		{0, 1024, 1023, 0}, {1, 512, 1023, 512}, {2, 1024, 511, 0}, {3, 768, 511, 256},
		{4, 0, 1023, 0}, {5, 0, 767, 0}, {6, 1280, 512, 0}, {7, 2048, 1023, 128},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.wave);
		FSineVoice v;
		v.waveform = c.wave;
		std::vector<FRegWrite> writes = OPL3Mode(true);
		for (const FRegWrite &w : OneSineVoice(v))
			writes.push_back(w);
		auto chip = DBOPLPlaying(writes);
		const DBOPL::Op &op = chip->Operator(DBOPL_CARRIER0);
		EXPECT_EQ(op.waveStart, c.start);
		EXPECT_EQ(op.waveMask, c.mask);
		EXPECT_EQ(op.phase, c.phase << 16);
	}
}

TEST(DBOPL, WaveformSelection)
{
	// Waveform 1 without the OPL2's enable bit: a half sine, never negative.
	FSineVoice half;
	half.waveform = 1;
	std::vector<FRegWrite> writes = OneSineVoice(half);
	writes.push_back({0x01, 0x00});
	const std::vector<float> out = Channel(RenderStereo(*DBOPLPlaying(writes), 4000), 2, 0);
	float lowest = 0, highest = 0;
	for (float s : out)
	{
		lowest = std::min(lowest, s);
		highest = std::max(highest, s);
	}
	EXPECT_GE(lowest, 0.0f);
	EXPECT_GT(highest, 0.1f);

	// Waveform 6 is a square in OPL3 mode and waveform 2 without it.
	FSineVoice square;
	square.waveform = 6;
	FSineVoice absSine;
	absSine.waveform = 2;
	EXPECT_EQ(RenderStereo(*DBOPLPlaying(OneSineVoice(square)), 3000), RenderStereo(*DBOPLPlaying(OneSineVoice(absSine)), 3000));
	writes = OPL3Mode(true);
	for (const FRegWrite &w : OneSineVoice(square))
		writes.push_back(w);
	writes.push_back(RouteChannel(0, true, true));
	const std::vector<float> sq = Channel(RenderStereo(*DBOPLPlaying(writes), 3000), 2, 0);
	int negative = 0;
	for (size_t i = 100; i < sq.size(); i++)
	{
		EXPECT_NEAR(std::fabs(sq[i]), std::fabs(sq[100]), 1e-3) << i;
		negative += sq[i] < 0;
	}
	EXPECT_GT(negative, 1000);
}

TEST(DBOPL, InstantAttackReachesFullAmplitudeAtTheFirstStep)
{
	auto chip = DBOPLPlaying(OneSineVoice({}));
	const DBOPL::Op &op = chip->Operator(DBOPL_CARRIER0);
	RenderStereo(*chip, 1); // the envelope clock has not stepped yet
	RenderStereo(*chip, 1);
	EXPECT_EQ(op.stepAmp, 1.0);
	EXPECT_EQ(op.state, DBOPL::DECAY);
}

TEST(DBOPL, AttackRateZeroNeverAttacks)
{
	FSineVoice v;
	v.attack = 0;
	auto chip = DBOPLPlaying(OneSineVoice(v));
	EXPECT_EQ(RMS(RenderStereo(*chip, 20000)), 0.0);
	EXPECT_EQ(chip->Operator(DBOPL_CARRIER0).state, DBOPL::ATTACK);
}

TEST(DBOPL, SlowerAttackRatesTakeLonger)
{
	long previous = 0;
	for (int ar : {9, 7, 5})
	{
		FSineVoice v;
		v.attack = ar;
		auto chip = DBOPLPlaying(OneSineVoice(v));
		const std::vector<float> left = Channel(RenderStereo(*chip, 120000), 2, 0);
		const long full = FirstFrameAbove(left, 256, 0.9 * 4096 / 10240 / std::sqrt(2.0));
		ASSERT_GT(full, 0) << ar;
		EXPECT_GT(full, previous) << ar;
		previous = full;
	}
}

TEST(DBOPL, DecayStopsAtTheSustainLevel)
{
	struct Case
	{
		int sustain;
		double level;
	};
	for (const Case c : {Case{2, 0.5}, Case{4, 0.25}, Case{9, std::pow(2.0, -4.5)}, Case{15, 0.0}})
	{
		SCOPED_TRACE(c.sustain);
		FSineVoice v;
		v.decay = 10;
		v.sustain = c.sustain;
		auto chip = DBOPLPlaying(OneSineVoice(v));
		RenderStereo(*chip, 60000);
		const DBOPL::Op &op = chip->Operator(DBOPL_CARRIER0);
		if (c.sustain == 15)
		{
			EXPECT_EQ(op.state, DBOPL::DECAY);
			EXPECT_LT(op.amp, 1e-6);
		}
		else
		{
			EXPECT_EQ(op.state, DBOPL::SUSTAIN);
			EXPECT_DOUBLE_EQ(op.amp, c.level);
			// A held sustain stays.
			const double rms = RMS(RenderStereo(*chip, 10000));
			EXPECT_NEAR(rms, c.level * 4096 / 10240 / std::sqrt(2.0), 0.01);
		}
	}
}

TEST(DBOPL, SustainWithoutHoldDecaysButNeverSwitchesOff)
{
	FSineVoice v;
	v.hold = false;
	v.decay = 12;
	v.sustain = 1;
	v.release = 9;
	auto chip = DBOPLPlaying(OneSineVoice(v));
	RenderStereo(*chip, 5000);
	const DBOPL::Op &op = chip->Operator(DBOPL_CARRIER0);
	EXPECT_EQ(op.state, DBOPL::SUSTAIN_NOHOLD);
	const double early = op.amp;
	RenderStereo(*chip, 200000);
	EXPECT_LT(op.amp, early * 0.01);
	EXPECT_EQ(op.state, DBOPL::SUSTAIN_NOHOLD);
	// Switching the hold on keeps the level where it is.
	chip->WriteReg(0x23, 0x21);
	EXPECT_EQ(op.state, DBOPL::SUSTAIN);
}

TEST(DBOPL, AnOperatorThatGoesOffRepeatsItsLastOutput)
{
	FSineVoice v;
	v.release = 15;
	auto chip = DBOPLPlaying(OneSineVoice(v));
	RenderStereo(*chip, 3001);
	Apply(*chip, KeyChannel(0, v.fnum, v.block, false));
	RenderStereo(*chip, 20000);
	const DBOPL::Op &op = chip->Operator(DBOPL_CARRIER0);
	ASSERT_EQ(op.state, DBOPL::OFF);
	// The modulator never attacked (AR 0), so the channel still renders.
	const std::vector<float> out = RenderStereo(*chip, 500);
	for (float s : out)
		EXPECT_EQ(s, float(op.out) * (1.0f / 10240));
}

TEST(DBOPL, OPL2ModeIsMonoEvenWithFullPanning)
{
	auto chip = DBOPLPlaying(OneSineVoice({}), true);
	chip->SetPanning(0, 0.1f, 0.9f);
	const std::vector<float> out = RenderStereo(*chip, 3000);
	ASSERT_GT(RMS(out), 0.1);
	for (size_t i = 0; i < out.size(); i += 2)
		ASSERT_EQ(out[i], out[i + 1]) << i;
	// The same voice in OPL3 mode takes the gains.
	chip->WriteReg(0x105, 1);
	EXPECT_NEAR(LeftRightRatio(RenderStereo(*chip, 3000)), 0.1 / 0.9, 1e-3);
}

TEST(DBOPL, RhythmInstrumentsSoundOnTheirOwn)
{
	for (int bit : {0x10, 0x08, 0x04, 0x02, 0x01})
	{
		SCOPED_TRACE(bit);
		auto chip = DBOPLPlaying(RhythmOn(bit));
		EXPECT_GT(RMS(RenderStereo(*chip, 4000)), 0.01);
	}
	EXPECT_EQ(RMS(RenderStereo(*DBOPLPlaying(RhythmOn(0)), 4000)), 0.0);
}

TEST(DBOPL, TomTomIsTwiceItsOperator)
{
	// Operator 8 alone in rhythm mode against the same operator as the
	// carrier of a melodic connection-1 channel.
	auto rhythm = DBOPLPlaying(RhythmOn(0x04));
	std::vector<FRegWrite> melodic = RhythmOn(0);
	melodic.push_back({0xBD, 0x00});
	melodic.push_back({0x55, 0x3F}); // channel 8's second operator silent, no attack
	melodic.push_back({0x75, 0x00});
	melodic.push_back({0xC8, 0x01});
	melodic.push_back({0xB8, 0x2A});
	const std::vector<float> r = RenderStereo(*rhythm, 4000);
	const std::vector<float> m = RenderStereo(*DBOPLPlaying(melodic), 4000);
	EXPECT_NEAR(RMS(r) / RMS(m), 2.0, 0.01);
}

TEST(DBOPL, NoiseComesOnlyFromTheCoresGenerator)
{
	auto render = [] {
		rngseed = 0x5eed;
		FRandom::StaticClearRandom();
		return RenderStereo(*DBOPLPlaying(RhythmOn(0x09)), 6000);
	};
	const std::vector<float> first = render();
	const std::vector<float> second = render();
	EXPECT_EQ(first, second);
	rngseed = 0x5eee;
	FRandom::StaticClearRandom();
	EXPECT_NE(RenderStereo(*DBOPLPlaying(RhythmOn(0x09)), 6000), first);
}

// ---- Envelope timing against the rate formulas ----

// A 1,760 Hz carrier (F-number 580, block 6): a window of 113 frames holds
// four periods, so the RMS trace is smooth.
constexpr int TIMING_FNUM = 580, TIMING_BLOCK = 6;
constexpr size_t TIMING_WINDOW = 113;
constexpr double DBOPL_RATE = 49716;

// The key-scale offset: block x 2 plus F-number bit 9 (the keyboard split
// is off), divided by 4 without the full key-scale rate.
int KeyScaleOffset(bool ksr)
{
	const int k = TIMING_BLOCK * 2 + ((TIMING_FNUM >> 9) & 1);
	return ksr ? k : k >> 2;
}

// Frames per octave of a decay or release rate: the multiplier per frame is
// 2^(-7.4493 x constant[k & 3] / 49716 x 2^(rate + (k >> 2))).
double FramesPerOctave(int rate, bool ksr)
{
	static const double constants[4] = {1 / 39.28064, 1 / 31.41608, 1 / 26.17344, 1 / 22.44608};
	const int k = KeyScaleOffset(ksr);
	return 1.0 / (7.4493 * constants[k & 3] / DBOPL_RATE * std::pow(2.0, rate + (k >> 2)));
}

// Frames between two updates of the stepped amplitude: the step mask of a
// stage whose n = (rate x 4 + k) >> 2.
double StairFrames(int rate, bool ksr)
{
	const int n = (rate * 4 + KeyScaleOffset(ksr)) >> 2;
	return n <= 12 ? std::pow(2.0, 12 - n) : 1;
}

// The frame in the middle of the first window whose RMS crosses the level.
double Crossing(const std::vector<float> &samples, double level, bool below)
{
	const long at = below ? FirstFrameBelow(samples, TIMING_WINDOW, level) : FirstFrameAbove(samples, TIMING_WINDOW, level);
	return at < 0 ? -1e9 : double(at) + TIMING_WINDOW / 2.0;
}

FSineVoice TimingVoice(bool ksr)
{
	FSineVoice v;
	v.fnum = TIMING_FNUM;
	v.block = TIMING_BLOCK;
	v.ksr = ksr;
	return v;
}

// The RMS of the voice held at full amplitude.
double FullLevel()
{
	auto chip = DBOPLPlaying(OneSineVoice(TimingVoice(false)));
	RenderStereo(*chip, 1000);
	return RMS(Channel(RenderStereo(*chip, 4520), 2, 0));
}

// Each timing is measured between two levels of the RMS trace, so the start
// of the stage and the window's lag cancel. Tolerance: 3 % of the expected
// time, plus two windows and two updates of the stepped amplitude.
TEST(DBOPL, ReleaseTakesTheTimeOfItsRate)
{
	const double full = FullLevel();
	struct Case
	{
		int release;
		bool ksr;
	};
	for (const Case c : {Case{4, false}, Case{6, false}, Case{8, false}, Case{5, true}})
	{
		SCOPED_TRACE(testing::Message() << "RR " << c.release << " KSR " << c.ksr);
		FSineVoice v = TimingVoice(c.ksr);
		v.release = c.release;
		auto chip = DBOPLPlaying(OneSineVoice(v));
		RenderStereo(*chip, 3000);
		Apply(*chip, KeyChannel(0, v.fnum, v.block, false));
		const double expected = 4 * FramesPerOctave(c.release, c.ksr);
		const std::vector<float> left = Channel(RenderStereo(*chip, int(expected * 1.5) + 4000), 2, 0);
		// From -12 dB to -36 dB: four octaves of amplitude.
		const double measured = Crossing(left, full / 4, true) - Crossing(left, full / 64, true);
		EXPECT_NEAR(-measured, expected, expected * 0.03 + 2.0 * TIMING_WINDOW + 2 * StairFrames(c.release, c.ksr));
	}
}

TEST(DBOPL, DecayTakesTheTimeOfItsRate)
{
	const double full = FullLevel();
	struct Case
	{
		int decay;
		bool ksr;
	};
	for (const Case c : {Case{5, false}, Case{7, false}, Case{4, true}})
	{
		SCOPED_TRACE(testing::Message() << "DR " << c.decay << " KSR " << c.ksr);
		FSineVoice v = TimingVoice(c.ksr);
		v.decay = c.decay;
		v.sustain = 8; // held at 2^-4, below both measured levels
		auto chip = DBOPLPlaying(OneSineVoice(v));
		const double expected = 2 * FramesPerOctave(c.decay, c.ksr);
		const std::vector<float> left = Channel(RenderStereo(*chip, int(expected * 3) + 4000), 2, 0);
		// From -6 dB to -18 dB.
		const double measured = Crossing(left, full / 8, true) - Crossing(left, full / 2, true);
		EXPECT_NEAR(measured, expected, expected * 0.03 + 2.0 * TIMING_WINDOW + 2 * StairFrames(c.decay, c.ksr));
		EXPECT_NEAR(RMS(Channel(RenderStereo(*chip, 4520), 2, 0)), full / 16, full * 0.005);
	}
}

// The attack is the cubic amplitude = ((a3 x a + a2) x a + a1) x a + a0 per
// frame from silence, with the coefficients of the attack rate; the test
// runs that curve to find when the amplitude crosses each level.
double AttackFrames(int attack, bool ksr, double level)
{
	static const double constants[4] = {1 / 2.82624, 1 / 2.25280, 1 / 1.88416, 1 / 1.59744};
	const int k = KeyScaleOffset(ksr);
	const double g = std::pow(2.0, attack + (k >> 2) - 1) * constants[k & 3] / DBOPL_RATE;
	const double a0 = 0.0377 * g, a1 = 10.73 * g + 1, a2 = -17.57 * g, a3 = 7.42 * g;
	double amp = 0;
	for (int frame = 0; frame < 10000000; frame++)
	{
		amp = ((a3 * amp + a2) * amp + a1) * amp + a0;
		if (amp >= level)
			return frame;
	}
	return -1;
}

TEST(DBOPL, AttackFollowsItsCurve)
{
	const double full = FullLevel();
	struct Case
	{
		int attack;
		bool ksr;
	};
	for (const Case c : {Case{4, false}, Case{6, false}, Case{8, false}, Case{3, true}})
	{
		SCOPED_TRACE(testing::Message() << "AR " << c.attack << " KSR " << c.ksr);
		FSineVoice v = TimingVoice(c.ksr);
		v.attack = c.attack;
		auto chip = DBOPLPlaying(OneSineVoice(v));
		const double quarter = AttackFrames(c.attack, c.ksr, 0.25);
		const double most = AttackFrames(c.attack, c.ksr, 0.75);
		ASSERT_GT(most, quarter);
		const std::vector<float> left = Channel(RenderStereo(*chip, int(most * 1.5) + 4000), 2, 0);
		// The stepped amplitude follows at the attack step mask, and the skip
		// mask drops at most two updates in a row (skip positions 0 and 1),
		// so the output may lag the curve by three of them.
		const int s = c.attack * 4 + KeyScaleOffset(c.ksr);
		const double stair = (s >> 2) <= 12 ? std::pow(2.0, 12 - (s >> 2)) : 1;
		const double tolerance = 2.0 * TIMING_WINDOW + 4 * stair;
		EXPECT_NEAR(Crossing(left, full * 0.25, false), quarter, quarter * 0.03 + tolerance);
		EXPECT_NEAR(Crossing(left, full * 0.75, false), most, most * 0.03 + tolerance);
	}
}

// ---- Rhythm phases, frame by frame ----

// The output of a rhythm operator at full amplitude (level 0, no tremolo) for
// a waveform position in the sine table: wave x 2^-14 x 4096, truncated.
int32_t RhythmOutput(uint32_t index)
{
	return int32_t(double(DBOPL::WaveTable(int(1024 + (index & 1023)))) * (1.0 / 16384) * 4096.0);
}

TEST(DBOPL, RhythmPhasesFollowTheHiHatAndCymbalCounters)
{
	rngseed = 0x7a11;
	FRandom::StaticClearRandom();
	// Hi-hat, snare and top cymbal keyed; every operator at full level.
	auto chip = DBOPLPlaying(RhythmOn(0x0B));
	RenderStereo(*chip, 8); // the instant attacks have stepped
	const DBOPL::Op &hh = chip->Operator(7), &sd = chip->Operator(16), &cy = chip->Operator(17);
	int seenP = 0, seenNoise = 0;
	const int frames = 3000;
	for (int f = 0; f < frames; f++)
	{
		SCOPED_TRACE(f);
		const uint32_t c1 = hh.phase >> 16, c3 = cy.phase >> 16;
		const uint32_t p = (((c1 & 0x88) ^ ((c1 << 5) & 0x80)) | ((c3 ^ (c3 << 2)) & 0x20)) ? 2 : 0;
		const uint32_t snareBit = (hh.phase >> 24) & 1;
		RenderStereo(*chip, 1);
		ASSERT_EQ(cy.out, RhythmOutput((1 + p) << 8));
		// The noise bit is not known beforehand: the hi-hat shows which it
		// was, and the snare must have drawn the same one.
		int noise = -1;
		for (uint32_t n : {0u, 1u})
			if (hh.out == RhythmOutput((p << 8) | (0x34u << (p ^ (n << 1)))))
				noise = int(n);
		ASSERT_GE(noise, 0) << "hi-hat output " << hh.out << " with p " << p;
		ASSERT_EQ(sd.out, RhythmOutput(((1 + snareBit) ^ uint32_t(noise)) << 8));
		seenP += p != 0;
		seenNoise += noise;
	}
	// Both phase states and both noise bits came up often.
	EXPECT_GT(seenP, frames / 10);
	EXPECT_LT(seenP, frames * 9 / 10);
	EXPECT_GT(seenNoise, frames / 4);
	EXPECT_LT(seenNoise, frames * 3 / 4);
}

TEST(DBOPL, ResetBringsBackThePowerOnState)
{
	auto chip = DBOPLPlaying(OneSineVoice({}), true);
	chip->SetPanning(0, 0.2f, 0.3f);
	RenderStereo(*chip, 100);
	chip->Reset();
	EXPECT_EQ(RMS(RenderStereo(*chip, 2000)), 0.0);
	EXPECT_EQ(chip->Operator(0).left, 0.70710677f);
	EXPECT_EQ(chip->Operator(DBOPL_CARRIER0).state, DBOPL::OFF);
}
} // namespace
