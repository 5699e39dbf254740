// The cycle-exact OPL3 core: its tables, its power-on state, the silent
// negative half, instant attacks, the lag of the right sample, clipping,
// full panning, the tremolo walk, the envelope timing against the rate
// tables, and the rhythm keys and phases.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "oplsynth/nukedopl3.h"
#include "support/opl_harness.h"
#include "support/signal_analysis.h"

using namespace OPLHarness;
using namespace SignalAnalysis;

namespace
{
std::unique_ptr<NukedOPL3> MakeNuked(bool fullpan = false)
{
	return std::unique_ptr<NukedOPL3>(static_cast<NukedOPL3 *>(NukedOPL3Create(fullpan)));
}

std::unique_ptr<NukedOPL3> NukedPlaying(const std::vector<FRegWrite> &writes, bool fullpan = false)
{
	auto chip = MakeNuked(fullpan);
	Apply(*chip, writes);
	return chip;
}

TEST(NukedOPL3, ExponentAndLogSineTables)
{
	MakeNuked();
	const uint16_t exponent[4] = {0, 3, 6, 8};
	const uint16_t logSine[3] = {2137, 1731, 1543};
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(NukedOPL3::ExponentTable(i), exponent[i]);
	EXPECT_EQ(NukedOPL3::ExponentTable(255), 1018);
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(NukedOPL3::LogSineTable(i), logSine[i]);
	EXPECT_EQ(NukedOPL3::LogSineTable(255), 0);
}

TEST(NukedOPL3, PowerOnState)
{
	for (bool fromReset : {false, true})
	{
		auto chip = NukedPlaying(OneSineVoice({}), true);
		if (fromReset)
		{
			chip->SetPanning(3, 0.1f, 0.2f);
			RenderStereo(*chip, 300);
			chip->Reset();
		}
		else
			chip = MakeNuked(true);
		EXPECT_EQ(chip->Noise(), 0x306600u);
		EXPECT_EQ(chip->Timer(), 0);
		for (int i = 0; i < 36; i++)
		{
			EXPECT_EQ(chip->SlotAt(i).level, 511);
			EXPECT_EQ(chip->SlotAt(i).state, NukedOPL3::ENV_OFF);
		}
		EXPECT_EQ(chip->ChannelAt(3).leftGain, 1.0f);
		EXPECT_EQ(chip->ChannelAt(3).rightGain, 1.0f);
		EXPECT_EQ(RMS(RenderStereo(*chip, 1000)), 0.0);
	}
}

TEST(NukedOPL3, SilentNegativeHalfIsMinusOne)
{
	for (int wave : {0, 4, 6, 7})
	{
		SCOPED_TRACE(wave);
		FSineVoice v;
		v.attack = 0; // keyed, but the level stays at silence
		v.waveform = wave;
		std::vector<FRegWrite> writes = OPL3Mode(true);
		for (const FRegWrite &w : OneSineVoice(v))
			writes.push_back(w);
		writes.push_back(RouteChannel(0, true, true));
		auto chip = NukedPlaying(writes);
		const std::vector<float> left = Channel(RenderStereo(*chip, 4000), 2, 0);
		// Both operators of the connection-1 voice add 0 or -1 each.
		int zeros = 0, negatives = 0;
		for (float s : left)
		{
			const float units = s * 10240;
			ASSERT_TRUE(units == 0 || units == -1 || units == -2) << units;
			zeros += units == 0;
			negatives += units < 0;
		}
		EXPECT_GT(zeros, 500);
		EXPECT_GT(negatives, 500);
	}
}

TEST(NukedOPL3, TopAttackRatesSkipTheAttack)
{
	auto chip = NukedPlaying(OneSineVoice({}));
	const NukedOPL3::Slot &carrier = chip->SlotAt(3);
	EXPECT_EQ(carrier.state, NukedOPL3::ENV_DECAY);
	EXPECT_EQ(carrier.level, 0);

	FSineVoice slow;
	slow.attack = 14;
	auto other = NukedPlaying(OneSineVoice(slow));
	EXPECT_EQ(other->SlotAt(3).state, NukedOPL3::ENV_ATTACK);
	EXPECT_EQ(other->SlotAt(3).level, 511);
}

TEST(NukedOPL3, TheRightSampleLagsByOneFrame)
{
	auto chip = NukedPlaying(OneSineVoice({}));
	const std::vector<float> out = RenderStereo(*chip, 3000);
	const std::vector<float> left = Channel(out, 2, 0), right = Channel(out, 2, 1);
	ASSERT_GT(RMS(left), 0.1);
	EXPECT_EQ(right[0], 0.0f);
	for (size_t f = 0; f + 1 < left.size(); f++)
		ASSERT_EQ(right[f + 1], left[f]) << f;
	const long first = std::find_if(left.begin(), left.end(), [](float s) { return s != 0; }) - left.begin();
	EXPECT_EQ(std::find_if(right.begin(), right.end(), [](float s) { return s != 0; }) - right.begin(), first + 1);
}

TEST(NukedOPL3, TheIntegerSumIsClippedBeforeScaling)
{
	// Eighteen squares in step sum far beyond 16 bits.
	std::vector<FRegWrite> writes = OPL3Mode(true);
	for (int ch = 0; ch < 18; ch++)
	{
		FSineVoice v;
		v.waveform = 6;
		v.channel = ch % 9;
		std::vector<FRegWrite> voice = OneSineVoice(v);
		if (ch >= 9)
			voice = OnBank1(voice);
		writes.insert(writes.end(), voice.begin(), voice.end());
		writes.push_back(RouteChannel(ch, true, true));
	}
	auto chip = NukedPlaying(writes);
	const std::vector<float> out = RenderStereo(*chip, 4000);
	const float top = *std::max_element(out.begin(), out.end());
	const float bottom = *std::min_element(out.begin(), out.end());
	EXPECT_EQ(top, 32767.0f / 10240);
	EXPECT_EQ(bottom, -32768.0f / 10240);
}

TEST(NukedOPL3, FullPanningTruncatesEachChannel)
{
	std::vector<FRegWrite> writes = OPL3Mode(true);
	for (const FRegWrite &w : OneSineVoice({}))
		writes.push_back(w);
	auto chip = NukedPlaying(writes, true);
	chip->SetPanning(0, 0.3f, 0.77f);
	const std::vector<float> out = RenderStereo(*chip, 2000);
	ASSERT_GT(RMS(out), 0.01);
	for (float s : out)
	{
		const float units = s * 10240;
		ASSERT_NEAR(units, std::round(units), 1e-3);
	}
	EXPECT_NEAR(LeftRightRatio(out), 0.3 / 0.77, 0.01);
}

TEST(NukedOPL3, TremoloWalksEvery64Frames)
{
	auto chip = MakeNuked();
	RenderStereo(*chip, 63);
	EXPECT_EQ(chip->TremoloPosition(), 0);
	RenderStereo(*chip, 1);
	EXPECT_EQ(chip->TremoloPosition(), 1);
	RenderStereo(*chip, 64 * 104);
	EXPECT_EQ(chip->TremoloPosition(), 105);
	EXPECT_EQ(chip->TremoloValue(), 105 >> 2 >> 2);
	RenderStereo(*chip, 64);
	EXPECT_EQ(chip->TremoloPosition(), 104);
	RenderStereo(*chip, 64 * 104);
	EXPECT_EQ(chip->TremoloPosition(), 0);
	RenderStereo(*chip, 64);
	EXPECT_EQ(chip->TremoloPosition(), 1);
	chip->WriteReg(0xBD, 0x80);
	RenderStereo(*chip, 64 * 40);
	EXPECT_EQ(chip->TremoloValue(), 41 >> 2);
}

TEST(NukedOPL3, RhythmKeys)
{
	struct Case
	{
		int bit;
		int slots[2];
	};
	// Slots: channel 6 is 12/15, channel 7 is 13/16, channel 8 is 14/17.
	const Case cases[] = {{0x01, {13, -1}}, {0x02, {17, -1}}, {0x04, {14, -1}}, {0x08, {16, -1}}, {0x10, {12, 15}}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.bit);
		auto chip = NukedPlaying(RhythmOn(c.bit));
		for (int ch = 6; ch <= 8; ch++)
			EXPECT_EQ(chip->ChannelAt(ch).kind, NukedOPL3::KIND_RHYTHM);
		for (int s = 12; s < 18; s++)
		{
			const bool keyed = s == c.slots[0] || s == c.slots[1];
			EXPECT_EQ(chip->SlotAt(s).key, keyed ? 2 : 0) << s;
		}
		EXPECT_GT(RMS(RenderStereo(*chip, 4000)), 0.005);
		chip->WriteReg(0xBD, 0x00);
		for (int s = 12; s < 18; s++)
			EXPECT_EQ(chip->SlotAt(s).key, 0) << s;
		for (int ch = 6; ch <= 8; ch++)
			EXPECT_EQ(chip->ChannelAt(ch).kind, NukedOPL3::KIND_2OP);
	}
}

// ---- Envelope timing against the rate tables ----

// The envelope tables: the increment shift and the step table selector by
// rate >> 2, and the eight increments of each selector and rate & 3.
constexpr int NK_SHIFT[16] = {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, -1, -2};
constexpr int NK_SELECT[16] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2};
constexpr int NK_STEPS[3][4][8] = {
	{{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
	{{0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1}},
	{{1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 1, 1, 1, 1, 1, 1}, {2, 2, 1, 1, 2, 2, 1, 1}, {2, 2, 2, 2, 2, 2, 1, 1}},
};

// The envelope increment of a rate at a value of the global timer.
int Increment(int rate, uint16_t timer)
{
	const int h = rate >> 2, s = NK_SHIFT[h];
	const int *steps = NK_STEPS[NK_SELECT[h]][rate & 3];
	if (s > 0)
		return (timer & ((1 << s) - 1)) == 0 ? steps[(timer >> s) & 7] : 0;
	return steps[timer & 7] << -s;
}

// The mean increment per frame: the eight steps spread over 8 x 2^s frames.
double MeanIncrement(int rate)
{
	double sum = 0;
	for (uint16_t t = 0; t < 8192; t++)
		sum += Increment(rate, t);
	return sum / 8192;
}

// A 1,760 Hz carrier (F-number 580, block 6): four periods in a window of 113
// frames. Its key-scale value is block x 2 + F-number bit 9 = 13.
constexpr int NK_FNUM = 580, NK_BLOCK = 6, NK_KSV = NK_BLOCK * 2 + 1;
constexpr size_t NK_WINDOW = 113;

int SlotRate(int registerRate, bool ksr)
{
	return registerRate == 0 ? 0 : std::min(60, registerRate * 4 + (ksr ? NK_KSV : NK_KSV >> 2));
}

FSineVoice NukedTimingVoice(bool ksr)
{
	FSineVoice v;
	v.fnum = NK_FNUM;
	v.block = NK_BLOCK;
	v.ksr = ksr;
	return v;
}

double NukedCrossing(const std::vector<float> &samples, double level, bool below)
{
	const long at = below ? FirstFrameBelow(samples, NK_WINDOW, level) : FirstFrameAbove(samples, NK_WINDOW, level);
	return at < 0 ? -1e9 : double(at) + NK_WINDOW / 2.0;
}

// An envelope level step is 1/32 of an octave of amplitude (the attenuation
// enters the exponent as level x 8 of 256 per octave).
double LevelGain(int level)
{
	return std::pow(2.0, -level / 32.0);
}

double NukedFullLevel()
{
	auto chip = NukedPlaying(OneSineVoice(NukedTimingVoice(false)));
	RenderStereo(*chip, 1000);
	return RMS(Channel(RenderStereo(*chip, 4520), 2, 0));
}

// Timings are measured between two levels of the left RMS trace; tolerance
// 3 % of the expected time plus two windows.
TEST(NukedOPL3, ReleaseTakesTheTimeOfItsRate)
{
	const double full = NukedFullLevel();
	struct Case
	{
		int release;
		bool ksr;
	};
	for (const Case c : {Case{5, false}, Case{7, false}, Case{9, false}, Case{4, true}})
	{
		SCOPED_TRACE(testing::Message() << "RR " << c.release << " KSR " << c.ksr);
		FSineVoice v = NukedTimingVoice(c.ksr);
		v.release = c.release;
		auto chip = NukedPlaying(OneSineVoice(v));
		RenderStereo(*chip, 3000);
		Apply(*chip, KeyChannel(0, v.fnum, v.block, false));
		// From level 64 (-12 dB) to level 192 (-36 dB).
		const double expected = 128 / MeanIncrement(SlotRate(c.release, c.ksr));
		const std::vector<float> left = Channel(RenderStereo(*chip, int(expected * 1.5) + 4000), 2, 0);
		const double measured = NukedCrossing(left, full * LevelGain(192), true) - NukedCrossing(left, full * LevelGain(64), true);
		EXPECT_NEAR(measured, expected, expected * 0.03 + 2.0 * NK_WINDOW);
	}
}

TEST(NukedOPL3, DecayTakesTheTimeOfItsRateAndStopsAtTheSustainLevel)
{
	const double full = NukedFullLevel();
	struct Case
	{
		int decay;
		bool ksr;
	};
	for (const Case c : {Case{6, false}, Case{8, false}, Case{5, true}})
	{
		SCOPED_TRACE(testing::Message() << "DR " << c.decay << " KSR " << c.ksr);
		FSineVoice v = NukedTimingVoice(c.ksr);
		v.decay = c.decay;
		v.sustain = 8; // level 128, -24 dB
		auto chip = NukedPlaying(OneSineVoice(v));
		const double expected = 64 / MeanIncrement(SlotRate(c.decay, c.ksr));
		const std::vector<float> left = Channel(RenderStereo(*chip, int(expected * 3) + 4000), 2, 0);
		// From level 32 (-6 dB) to level 96 (-18 dB).
		const double measured = NukedCrossing(left, full * LevelGain(96), true) - NukedCrossing(left, full * LevelGain(32), true);
		EXPECT_NEAR(measured, expected, expected * 0.03 + 2.0 * NK_WINDOW);
		EXPECT_EQ(chip->SlotAt(3).state, NukedOPL3::ENV_SUSTAIN);
		EXPECT_EQ(chip->SlotAt(3).level, 128);
		EXPECT_NEAR(RMS(Channel(RenderStereo(*chip, 4520), 2, 0)) / full, LevelGain(128), 0.02);
	}
}

// The attack runs level += (~level x increment) >> 3 from 511 with the
// increments of the timer's frames; the test runs the same steps to find the
// frame whose output first has the level.
double NukedAttackFrames(int rate, int level)
{
	int at = 511;
	for (int frame = 0; frame < 1000000; frame++)
	{
		if (at <= level)
			return frame;
		const int inc = Increment(rate, uint16_t(frame));
		at = std::max(0, at + ((~at * inc) >> 3));
	}
	return -1;
}

TEST(NukedOPL3, AttackFollowsItsRate)
{
	const double full = NukedFullLevel();
	struct Case
	{
		int attack;
		bool ksr;
	};
	for (const Case c : {Case{4, false}, Case{5, false}, Case{6, false}, Case{3, true}})
	{
		SCOPED_TRACE(testing::Message() << "AR " << c.attack << " KSR " << c.ksr);
		FSineVoice v = NukedTimingVoice(c.ksr);
		v.attack = c.attack;
		auto chip = NukedPlaying(OneSineVoice(v));
		const int rate = SlotRate(c.attack, c.ksr);
		const double quiet = NukedAttackFrames(rate, 192), loud = NukedAttackFrames(rate, 32);
		ASSERT_GT(loud, quiet);
		const std::vector<float> left = Channel(RenderStereo(*chip, int(loud * 1.5) + 4000), 2, 0);
		EXPECT_NEAR(NukedCrossing(left, full * LevelGain(192), false), quiet, quiet * 0.03 + 2.0 * NK_WINDOW);
		EXPECT_NEAR(NukedCrossing(left, full * LevelGain(32), false), loud, loud * 0.03 + 2.0 * NK_WINDOW);
	}
}

// ---- Rhythm phases, frame by frame ----

// Waveform 0 of the chip's integer model at a 10-bit phase and an
// attenuation: log-sine, exponent, and the negative half as ones' complement.
int16_t SineOutput(uint32_t phase, int attenuation)
{
	phase &= 0x3FF;
	const uint32_t index = (phase & 0x100) ? (~phase & 0xFF) : (phase & 0xFF);
	const int v = NukedOPL3::LogSineTable(int(index)) + attenuation * 8;
	int out = 0;
	if (v <= 0x1FFF)
		out = ((NukedOPL3::ExponentTable((v & 0xFF) ^ 0xFF) | 0x400) << 1) >> (v >> 8);
	return int16_t((phase & 0x200) ? ~out : out);
}

// The rhythm bit from the hi-hat's (channel 7, slot 13) and the top
// cymbal's (channel 8, slot 17) phases.
uint32_t RhythmB(uint32_t p7, uint32_t p8)
{
	return ((p7 & 8) | (((p7 >> 5) ^ p7) & 4) | (((p8 >> 2) ^ p8) & 8)) != 0;
}

TEST(NukedOPL3, RhythmPhasesFollowTheHiHatCymbalAndNoise)
{
	// Hi-hat, snare and top cymbal keyed at full level.
	auto chip = NukedPlaying(RhythmOn(0x0B));
	const NukedOPL3::Slot &hh = chip->SlotAt(13), &sd = chip->SlotAt(16), &cy = chip->SlotAt(17);
	int seenB = 0, seenNoise = 0, seenSnareHigh = 0;
	const int frames = 3000;
	for (int f = 0; f < frames; f++)
	{
		SCOPED_TRACE(f);
		const uint32_t n = chip->Noise() & 1;
		// The hi-hat is computed before the cymbal's slot steps in the frame,
		// the cymbal after.
		const uint32_t p8before = (cy.phase >> 9) & 0x3FF;
		RenderStereo(*chip, 1);
		const uint32_t p7 = (hh.phase >> 9) & 0x3FF, p8 = (cy.phase >> 9) & 0x3FF;
		const uint32_t bh = RhythmB(p7, p8before), bc = RhythmB(p7, p8);
		ASSERT_EQ(hh.out, SineOutput((bh << 9) | (0x34u << ((n << 1) ^ bh)), hh.attenuation));
		ASSERT_EQ(sd.out, SineOutput((0x100u << ((p7 >> 8) & 1)) ^ (n << 8), sd.attenuation));
		ASSERT_EQ(cy.out, SineOutput(bc ? 0x300 : 0x100, cy.attenuation));
		seenB += int(bc);
		seenNoise += int(n);
		seenSnareHigh += int((p7 >> 8) & 1);
	}
	EXPECT_EQ(hh.attenuation, 0);
	// Every branch of the phase rules came up.
	for (int seen : {seenB, seenNoise, seenSnareHigh})
	{
		EXPECT_GT(seen, frames / 10);
		EXPECT_LT(seen, frames * 9 / 10);
	}
}

TEST(NukedOPL3, OPL2ModePlaysAllChannelsOnBothSides)
{
	auto chip = NukedPlaying(OnBank1(OneSineVoice({})));
	const std::vector<float> out = RenderStereo(*chip, 3000);
	const std::vector<float> left = Channel(out, 2, 0), right = Channel(out, 2, 1);
	ASSERT_GT(RMS(left), 0.1);
	// Bank 1 is computed after the left sum, so its left sample is the one
	// of the frame before: both sides carry the same samples.
	EXPECT_EQ(left, right);
}
} // namespace
