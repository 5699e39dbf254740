// The OPL2 core, measured on what it renders: pitch, envelope timing,
// register rules, the rhythm section and the rules of adding into a buffer.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "oplsynth/opl.h"
#include "oplsynth/ym3812.h"
#include "oplsynth/ym3812_tables.h"
#include "support/opl_harness.h"
#include "support/signal_analysis.h"

using namespace OPLHarness;
using namespace SignalAnalysis;

namespace
{
constexpr double RATE = 49716;
constexpr float FULL_SCALE = 4084.0f / 10240.0f;

std::unique_ptr<YM3812> MakeChip(bool fullpan = false)
{
	return std::unique_ptr<YM3812>(static_cast<YM3812 *>(YM3812Create(fullpan)));
}

std::unique_ptr<YM3812> ChipPlaying(const std::vector<FRegWrite> &writes, bool fullpan = false)
{
	auto chip = MakeChip(fullpan);
	Apply(*chip, writes);
	return chip;
}

// An attenuation step of the envelope: the increment rows 0-3 of one rate
// and the shift that spaces the steps, from the chip's rate rule.
struct FEnvelopeModel
{
	int shift;
	int row;
};

FEnvelopeModel RateModel(int rate, int keyScaleRate)
{
	const int r = 16 + 4 * rate + keyScaleRate;
	EXPECT_LT(r, 68) << "the model covers rates 1 to 12";
	return {12 - (r - 16) / 4, r % 4};
}

// Envelope counts from the count after `start` until the attenuation has
// climbed from 0 to `target`.
long CountsToReach(FEnvelopeModel m, uint32_t start, int target)
{
	static const int rows[4][8] = {
		{0, 1, 0, 1, 0, 1, 0, 1},
		{0, 1, 0, 1, 1, 1, 0, 1},
		{0, 1, 1, 1, 0, 1, 1, 1},
		{0, 1, 1, 1, 1, 1, 1, 1},
	};
	int attenuation = 0;
	uint32_t c = start;
	long counts = 0;
	while (attenuation < target)
	{
		c++;
		counts++;
		if ((c & ((1u << m.shift) - 1)) == 0)
			attenuation += rows[m.row][(c >> m.shift) & 7];
	}
	return counts;
}

int KeyCode(int block, int fnum)
{
	return block * 2 + ((fnum >> 9) & 1);
}
} // namespace

// ---- Adding into the buffer ----

TEST(YM3812, ZeroFramesLeaveTheBufferAlone)
{
	auto chip = ChipPlaying(OneSineVoice({}));
	std::vector<float> buffer(64, 0.25f);
	chip->Update(buffer.data(), 0);
	for (float s : buffer)
		EXPECT_EQ(s, 0.25f);
	EXPECT_TRUE(RenderMono(*chip, 0).empty());
	EXPECT_TRUE(RenderStereo(*chip, 0).empty());
}

TEST(YM3812, UpdateAddsAndNeverOverwrites)
{
	FFMVoice fm;
	fm.fnum = 400;
	const int frames = 4096;
	const std::vector<float> one = RenderMono(*ChipPlaying(OneSineVoice({})), frames);
	const std::vector<float> other = RenderMono(*ChipPlaying(TwoOperatorFMVoice(fm)), frames);
	ASSERT_GT(RMS(one), 0.1);

	// The same state twice into one buffer doubles it.
	auto a = ChipPlaying(OneSineVoice({})), b = ChipPlaying(OneSineVoice({}));
	std::vector<float> twice(frames, 0.0f);
	a->Update(twice.data(), frames);
	b->Update(twice.data(), frames);
	// Two different chips give the sum of their outputs.
	auto c = ChipPlaying(OneSineVoice({})), d = ChipPlaying(TwoOperatorFMVoice(fm));
	std::vector<float> sum(frames, 0.0f);
	c->Update(sum.data(), frames);
	d->Update(sum.data(), frames);
	// A constant already in the buffer stays under the chip's output.
	auto e = ChipPlaying(OneSineVoice({}));
	std::vector<float> offset(frames, 0.5f);
	e->Update(offset.data(), frames);

	for (int i = 0; i < frames; i++)
	{
		ASSERT_EQ(twice[i], 2 * one[i]) << i;
		ASSERT_NEAR(sum[i], one[i] + other[i], 1e-6) << i;
		ASSERT_NEAR(offset[i], 0.5f + one[i], 1e-6) << i;
	}
}

TEST(YM3812, ASilentChipKeepsAConstant)
{
	for (bool fullpan : {false, true})
	{
		auto chip = MakeChip(fullpan);
		std::vector<float> buffer(2048, -0.125f);
		chip->Update(buffer.data(), 1024);
		for (float s : buffer)
			ASSERT_EQ(s, -0.125f);
	}
}

TEST(YM3812, SamplesAreTheIntegerOutputOver10240)
{
	const std::vector<float> out = RenderMono(*ChipPlaying(OneSineVoice({})), 4096);
	float high = 0, low = 0;
	for (float s : out)
	{
		high = std::max(high, s);
		low = std::min(low, s);
	}
	EXPECT_FLOAT_EQ(high, FULL_SCALE);
	EXPECT_FLOAT_EQ(low, -FULL_SCALE);
}

TEST(YM3812, MonoWritesOneFloatAFrameAndFullPanningTwo)
{
	const int frames = 1000;
	auto mono = ChipPlaying(OneSineVoice({}));
	std::vector<float> monoBuffer(2 * frames, 7.0f);
	std::fill(monoBuffer.begin(), monoBuffer.begin() + frames, 0.0f);
	mono->Update(monoBuffer.data(), frames);
	for (int i = frames; i < 2 * frames; i++)
		ASSERT_EQ(monoBuffer[i], 7.0f);

	auto stereo = ChipPlaying(OneSineVoice({}), true);
	const std::vector<float> both = RenderStereo(*stereo, frames);
	for (int i = 0; i < frames; i++)
	{
		// Both gains start at 0.70710677 in single precision.
		ASSERT_EQ(both[2 * i], monoBuffer[i] * 0.70710677f) << i;
		ASSERT_EQ(both[2 * i + 1], monoBuffer[i] * 0.70710677f) << i;
	}
}

TEST(YM3812, PanningIsHeardOnlyWithFullPanning)
{
	const int frames = 4096;
	const std::vector<float> plain = RenderMono(*ChipPlaying(OneSineVoice({})), frames);
	auto panned = ChipPlaying(OneSineVoice({}));
	panned->SetPanning(0, 1.0f, 0.0f);
	EXPECT_EQ(RenderMono(*panned, frames), plain);

	auto wide = ChipPlaying(OneSineVoice({}), true);
	wide->SetPanning(0, 1.0f, 0.0f);
	const std::vector<float> out = RenderStereo(*wide, frames);
	EXPECT_EQ(Channel(out, 2, 0), plain);
	EXPECT_EQ(RMS(Channel(out, 2, 1)), 0.0);
	EXPECT_TRUE(std::isinf(LeftRightRatio(out)));
}

// ---- Reset ----

TEST(YM3812, ResetSilencesEveryOperatorAndKeepsTheGains)
{
	auto chip = MakeChip(true);
	chip->SetPanning(3, 0.25f, 0.5f);
	FFMVoice fm;
	fm.channel = 3;
	fm.tremolo = fm.vibrato = true;
	Apply(*chip, TwoOperatorFMVoice(fm));
	Apply(*chip, RhythmOn(0x1F));
	chip->WriteReg(0x08, 0x40);
	chip->WriteReg(0xE3 + OperatorOffset(3), 2);
	RenderStereo(*chip, 5000);

	chip->Reset();
	EXPECT_EQ(chip->EnvelopeTimer(), 0u);
	EXPECT_EQ(chip->EnvelopeCounter(), 0u);
	EXPECT_EQ(chip->Noise(), 1u);
	EXPECT_EQ(chip->Mode(), 0);
	for (int c = 0; c < 9; c++)
		for (const YM3812::OPL_SLOT &op : chip->Channel(c).SLOT)
		{
			EXPECT_EQ(op.wavetable, 0);
			EXPECT_EQ(op.state, YM3812::EG_OFF);
			EXPECT_EQ(op.volume, 511);
			EXPECT_EQ(op.key, 0u);
		}
	EXPECT_EQ(chip->Channel(3).LeftVol, 0.25f);
	EXPECT_EQ(chip->Channel(3).RightVol, 0.5f);
	EXPECT_EQ(chip->Channel(0).LeftVol, 0.70710677f);
	EXPECT_EQ(RMS(RenderStereo(*chip, 1000)), 0.0);
	// Waveform selection is off again until register 0x01 turns it on.
	chip->WriteReg(0xE3, 1);
	EXPECT_EQ(chip->Channel(0).SLOT[1].wavetable, 0);
}

TEST(YM3812, FrequencyTableRows)
{
	auto chip = MakeChip();
	EXPECT_EQ(chip->FrequencyTable(0), 0u);
	EXPECT_EQ(chip->FrequencyTable(1), 4095u);
	EXPECT_EQ(chip->FrequencyTable(1023), 4190199u);
}

// ---- Pitch ----

TEST(YM3812, PitchOfEveryFrequencyRow)
{
	for (const FPitchCase &c : PITCH_CASES)
	{
		SCOPED_TRACE(testing::Message() << "F " << c.fnum << " block " << c.block << " MULT " << c.mult);
		FSineVoice v;
		v.fnum = c.fnum;
		v.block = c.block;
		v.mult = c.mult;
		const std::vector<float> out = RenderMono(*ChipPlaying(OneSineVoice(v)), int(RATE));
		const double expected = c.fnum * std::pow(2.0, c.block) * RATE / 1048576.0 * Multiple(c.mult);
		EXPECT_NEAR(ZeroCrossingFrequency(out, RATE), expected, expected * 0.001);
		EXPECT_NEAR(DFTPeakFrequency(out, RATE, 20, 12000), expected, expected * 0.001);
	}
}

TEST(YM3812, TheTuningNote)
{
	const std::vector<float> out = RenderMono(*ChipPlaying(OneSineVoice({})), int(RATE));
	EXPECT_NEAR(ZeroCrossingFrequency(out, RATE), 439.99, 0.05);
}

// ---- Envelopes ----

TEST(YM3812, FastestAttackIsFullAtTheFirstEnvelopeStep)
{
	struct Case
	{
		bool ksr;
		int block, fnum;
		bool instant;
	};
	// Attack 15 with key-scale rate 2 or more; the last has key-scale rate 0.
	const Case cases[] = {{false, 4, 580, true}, {true, 4, 580, true}, {true, 1, 100, true}, {false, 0, 580, false}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.ksr << " " << c.block << " " << c.fnum);
		FSineVoice v;
		v.ksr = c.ksr;
		v.block = c.block;
		v.fnum = c.fnum;
		auto chip = ChipPlaying(OneSineVoice(v));
		// The envelope timer first overflows at the end of frame 1: frames 0
		// and 1 are computed before the first envelope step, still silent,
		// and the phase has not moved yet.
		const std::vector<float> first = RenderMono(*chip, 3);
		EXPECT_EQ(first[0], 0.0f);
		EXPECT_EQ(first[1], 0.0f);
		EXPECT_EQ(chip->EnvelopeCounter(), 2u);
		const YM3812::OPL_SLOT &carrier = chip->Channel(0).SLOT[1];
		// The first step (count 1) reached full level, or not.
		EXPECT_EQ(carrier.volume == 0, c.instant);
		EXPECT_EQ(carrier.state != YM3812::EG_ATT, c.instant);
		// Frame 2 plays the waveform point of one phase step at full level.
		const uint32_t step = (chip->FrequencyTable(c.fnum) >> (7 - c.block)) * 2;
		const int point = int(YM3812Tables::sin_tab[(step >> 16) & 1023]);
		const float full = float(point < YM3812Tables::TL_TAB_LEN ? YM3812Tables::tl_tab[point] : 0) / 10240.0f;
		ASSERT_GT(full, 0.0f);
		if (c.instant)
			EXPECT_EQ(first[2], full);
		else
			EXPECT_LT(std::fabs(first[2]), full * 0.6f);
	}
}

struct FRateCase
{
	int rate;
	bool ksr; // register 0x20 bit 4: key-scale-rate shift 0 instead of 2
	int block, fnum;
};

const FRateCase RateCases[] = {
	{8, false, 4, 580}, // key-scale rate 2: shift 4, row 2
	{6, true, 4, 580},  // key-scale rate 9
	{10, false, 2, 300},
	{4, false, 4, 580}, // a slow one: shift 8
	{11, true, 1, 700},
};

int KeyScaleRate(const FRateCase &c)
{
	return KeyCode(c.block, c.fnum) >> (c.ksr ? 0 : 2);
}

// The frame from which output stays silent: an envelope of 384 or more is
// not computed.
long SilentFrom(const std::vector<float> &out, long from)
{
	for (long i = long(out.size()) - 1; i >= from; i--)
		if (out[size_t(i)] != 0.0f)
			return i + 1;
	return from;
}

TEST(YM3812, DecayAndReleaseAtOneRateTakeTheSameTime)
{
	for (const FRateCase &c : RateCases)
	{
		SCOPED_TRACE(testing::Message() << "rate " << c.rate << " ksr " << c.ksr);
		const FEnvelopeModel model = RateModel(c.rate, KeyScaleRate(c));
		// The envelope counter starts at 0; attack 15 ends at count 1.
		const long decayCounts = CountsToReach(model, 1, 384);
		FSineVoice decaying;
		decaying.ksr = c.ksr;
		decaying.block = c.block;
		decaying.fnum = c.fnum;
		decaying.decay = c.rate;
		decaying.sustain = 15;
		const long frames = decayCounts + 20000;
		const std::vector<float> decay = RenderMono(*ChipPlaying(OneSineVoice(decaying)), int(frames));
		const long decaySilent = SilentFrom(decay, 0);
		// One count a frame, less one in 65,536; the silence is seen within
		// one waveform period.
		EXPECT_NEAR(double(decaySilent), double(decayCounts + 1), 2.0 + decayCounts / 65536.0 + 1200);

		FSineVoice held = decaying;
		held.decay = 0;
		held.release = c.rate;
		auto chip = ChipPlaying(OneSineVoice(held));
		const int before = 1000;
		RenderMono(*chip, before);
		Apply(*chip, KeyChannel(0, c.fnum, c.block, false));
		const long releaseCounts = CountsToReach(model, chip->EnvelopeCounter(), 384);
		const std::vector<float> release = RenderMono(*chip, int(frames));
		const long releaseSilent = SilentFrom(release, 0);
		EXPECT_NEAR(double(releaseSilent), double(releaseCounts), 2.0 + releaseCounts / 65536.0 + 1200);
		// Equal within one pattern of eight increments.
		EXPECT_NEAR(double(releaseSilent), double(decaySilent), double(8 << model.shift) + 1200);
	}
}

TEST(YM3812, ReleaseRateEightLastsAFifthOfASecond)
{
	// Block 4, F-number 580, key-scale rate 2: shift 4, row 2, six steps of
	// 1 in eight, every 16 counts: 511 / 0.75 × 16 ≈ 10,900 frames to the
	// end, 8,190 to inaudible.
	FSineVoice v;
	v.release = 8;
	auto chip = ChipPlaying(OneSineVoice(v));
	RenderMono(*chip, 500);
	Apply(*chip, KeyChannel(0, 580, 4, false));
	const std::vector<float> out = RenderMono(*chip, 20000);
	EXPECT_NEAR(double(SilentFrom(out, 0)), 384 / 0.75 * 16, 300);
	// The envelope itself reaches 511 and the operator goes off.
	EXPECT_EQ(chip->Channel(0).SLOT[1].state, YM3812::EG_OFF);
	auto timing = ChipPlaying(OneSineVoice(v));
	RenderMono(*timing, 500);
	Apply(*timing, KeyChannel(0, 580, 4, false));
	RenderMono(*timing, 10500);
	EXPECT_NE(timing->Channel(0).SLOT[1].state, YM3812::EG_OFF);
	RenderMono(*timing, 700);
	EXPECT_EQ(timing->Channel(0).SLOT[1].state, YM3812::EG_OFF);
}

TEST(YM3812, DecayStopsAtTheSustainLevelAndHoldsUntilKeyOff)
{
	// Sustain level 4 is 64 steps of 3/16 dB: 12 dB, a quarter.
	FSineVoice loud, sustained;
	sustained.decay = 12;
	sustained.sustain = 4;
	sustained.release = 8;
	auto reference = ChipPlaying(OneSineVoice(loud));
	auto chip = ChipPlaying(OneSineVoice(sustained));
	RenderMono(*reference, 20000);
	RenderMono(*chip, 20000);
	const std::vector<float> full = RenderMono(*reference, 49716);
	const std::vector<float> held = RenderMono(*chip, 49716);
	EXPECT_NEAR(RMS(held) / RMS(full), 0.25, 0.005);
	const std::vector<double> windows = WindowRMS(held, 4096);
	EXPECT_NEAR(windows.front(), windows.back(), windows.front() * 0.02);

	Apply(*chip, KeyChannel(0, 580, 4, false));
	const std::vector<float> released = RenderMono(*chip, 20000);
	EXPECT_GT(FirstFrameBelow(released, 256, 1e-9), 0);
	EXPECT_LT(SilentFrom(released, 0), 20000);
}

TEST(YM3812, WithoutTheHoldTheSustainGoesOnFalling)
{
	FSineVoice v;
	v.hold = false;
	v.decay = 12;
	v.sustain = 2;
	v.release = 8;
	auto chip = ChipPlaying(OneSineVoice(v));
	const std::vector<float> out = RenderMono(*chip, 30000);
	// Still keyed on, yet silent after the release-rate fall from 32 to 384.
	const long silent = SilentFrom(out, 0);
	EXPECT_LT(silent, 30000);
	EXPECT_GT(silent, 6000);
	EXPECT_EQ(chip->Channel(0).SLOT[1].key, 1u);
	EXPECT_EQ(chip->Channel(0).SLOT[1].state, YM3812::EG_SUS);
	EXPECT_EQ(chip->Channel(0).SLOT[1].volume, 511);
}

TEST(YM3812, KeyOnRestartsThePhaseOnlyFromKeyZero)
{
	FSineVoice v;
	v.channel = 6;
	v.release = 4;
	auto chip = ChipPlaying(OneSineVoice(v));
	RenderMono(*chip, 300);
	const YM3812::OPL_SLOT &carrier = chip->Channel(6).SLOT[1];
	// Released, then keyed again: the key was 0, so the phase restarts.
	Apply(*chip, KeyChannel(6, 580, 4, false));
	RenderMono(*chip, 300);
	EXPECT_EQ(carrier.state, YM3812::EG_REL);
	EXPECT_NE(carrier.Cnt, 0u);
	Apply(*chip, KeyChannel(6, 580, 4, true));
	EXPECT_EQ(carrier.Cnt, 0u);
	EXPECT_EQ(carrier.state, YM3812::EG_ATT);

	// The rhythm key holds the operator: key bit 0 off then on again neither
	// releases it nor restarts its phase.
	chip->WriteReg(0xBD, 0x30);
	RenderMono(*chip, 300);
	Apply(*chip, KeyChannel(6, 580, 4, false));
	EXPECT_EQ(carrier.key, 2u);
	EXPECT_NE(carrier.state, YM3812::EG_REL);
	const uint32_t phase = carrier.Cnt;
	ASSERT_NE(phase, 0u);
	Apply(*chip, KeyChannel(6, 580, 4, true));
	EXPECT_EQ(carrier.Cnt, phase);
	EXPECT_EQ(carrier.key, 3u);
	// Both keys off: now it releases.
	Apply(*chip, KeyChannel(6, 580, 4, false));
	chip->WriteReg(0xBD, 0x20);
	EXPECT_EQ(carrier.key, 0u);
	EXPECT_EQ(carrier.state, YM3812::EG_REL);
}

// ---- Register rules ----

TEST(YM3812, OnlyTheLowEightBitsOfRegisterAndValueCount)
{
	std::vector<FRegWrite> plain = OneSineVoice({}), wide;
	for (const FRegWrite &w : plain)
		wide.push_back({w.reg | 0x100, w.value | 0x100});
	const std::vector<float> expected = RenderMono(*ChipPlaying(plain), 4096);
	EXPECT_EQ(RenderMono(*ChipPlaying(wide), 4096), expected);

	auto chip = MakeChip();
	chip->WriteReg(0x1A0, 0x12C);
	EXPECT_EQ(chip->Channel(0).block_fnum, 0x2Cu);
	chip->WriteReg(-1, 0x20); // register 0xFF: nothing there
	chip->WriteReg(0x7FFFFFFF, 0x7FFFFFFF);
	EXPECT_EQ(RMS(RenderMono(*chip, 256)), 0.0);
}

TEST(YM3812, WaveformSelectNeedsTheEnableBit)
{
	auto minimum = [](const std::vector<float> &out) {
		float low = 0;
		for (float s : out)
			low = std::min(low, s);
		return low;
	};
	FSineVoice v;
	v.waveform = 1;
	std::vector<FRegWrite> disabled = OneSineVoice(v);
	disabled.front() = {0x01, 0x00};
	EXPECT_LT(minimum(RenderMono(*ChipPlaying(disabled), 4096)), -0.3f);
	// With the bit set the negative half is silent.
	auto chip = ChipPlaying(OneSineVoice(v));
	EXPECT_EQ(minimum(RenderMono(*chip, 4096)), 0.0f);
	// Clearing the bit later keeps the waveform, and ignores new choices.
	chip->WriteReg(0x01, 0x00);
	chip->WriteReg(0xE3, 0x00);
	const std::vector<float> later = RenderMono(*chip, 4096);
	EXPECT_EQ(minimum(later), 0.0f);
	EXPECT_GT(RMS(later), 0.1);
}

TEST(YM3812, WaveformsTwoAndThree)
{
	for (int waveform : {2, 3})
	{
		FSineVoice v;
		v.waveform = waveform;
		const std::vector<float> out = RenderMono(*ChipPlaying(OneSineVoice(v)), 8192);
		float low = 0;
		long silent = 0;
		for (float s : out)
		{
			low = std::min(low, s);
			silent += s == 0.0f;
		}
		EXPECT_EQ(low, 0.0f) << waveform;
		// The quarter sine is silent half the time, the absolute sine almost
		// never.
		if (waveform == 3)
			EXPECT_NEAR(double(silent) / 8192, 0.5, 0.03);
		else
			EXPECT_LT(double(silent) / 8192, 0.03);
	}
}

TEST(YM3812, FeedbackShiftZeroIsNoFeedback)
{
	// The modulator alone, added to the output (connection 1): without
	// feedback it plays the carrier's sine one frame late.
	FSineVoice carrier;
	const std::vector<float> sine = RenderMono(*ChipPlaying(OneSineVoice(carrier)), 4096);
	for (int feedback : {0, 1, 7})
	{
		auto chip = MakeChip();
		chip->WriteReg(0x20, 0x21);
		chip->WriteReg(0x40, 0x00);
		chip->WriteReg(0x60, 0xF0);
		chip->WriteReg(0x80, 0x00);
		chip->WriteReg(0x43, 0x3F);
		chip->WriteReg(0xC0, (feedback << 1) | 1);
		Apply(*chip, KeyChannel(0, 580, 4, true));
		EXPECT_EQ(chip->Channel(0).SLOT[0].FB, feedback ? feedback + 7 : 0);
		const std::vector<float> out = RenderMono(*chip, 4096);
		int differing = 0;
		for (int i = 1; i < 4096; i++)
			differing += out[i] != sine[i - 1];
		if (feedback == 0)
			EXPECT_EQ(differing, 0);
		else
			EXPECT_GT(differing, 1000) << feedback;
	}
}

TEST(YM3812, ConnectionOneSumsBothOperators)
{
	// An operator with attack rate 0 never sounds.
	auto writeVoice = [](OPLChipEmulator &chip, bool modulatorOn, bool carrierOn) {
		chip.WriteReg(0x20, 0x22); // modulator: MULT 2
		chip.WriteReg(0x23, 0x21);
		chip.WriteReg(0x40, 4);
		chip.WriteReg(0x43, 0);
		chip.WriteReg(0x60, modulatorOn ? 0xF0 : 0x00);
		chip.WriteReg(0x63, carrierOn ? 0xF0 : 0x00);
		chip.WriteReg(0xC0, 0x01);
		Apply(chip, KeyChannel(0, 580, 4, true));
	};
	auto both = MakeChip(), modulator = MakeChip(), carrier = MakeChip();
	writeVoice(*both, true, true);
	writeVoice(*modulator, true, false);
	writeVoice(*carrier, false, true);
	const std::vector<float> sum = RenderMono(*both, 4096);
	const std::vector<float> m = RenderMono(*modulator, 4096), c = RenderMono(*carrier, 4096);
	ASSERT_GT(RMS(m), 0.05);
	ASSERT_GT(RMS(c), 0.05);
	for (int i = 0; i < 4096; i++)
		ASSERT_NEAR(sum[i], m[i] + c[i], 1e-6) << i;
	// With connection 0 the modulator bends the carrier instead.
	auto fm = MakeChip();
	writeVoice(*fm, true, true);
	fm->WriteReg(0xC0, 0x00);
	const std::vector<float> bent = RenderMono(*fm, 4096);
	int differing = 0;
	for (int i = 0; i < 4096; i++)
		differing += std::fabs(bent[i] - c[i]) > 1e-3f;
	EXPECT_GT(differing, 1000);
}

TEST(YM3812, TimerRegistersDoNotChangeTheSound)
{
	const std::vector<float> expected = RenderMono(*ChipPlaying(OneSineVoice({})), 4096);
	std::vector<FRegWrite> writes = {{0x02, 0xFF}, {0x03, 0x80}, {0x04, 0x03}, {0x04, 0x80}, {0x04, 0x60}};
	for (const FRegWrite &w : OneSineVoice({}))
		writes.push_back(w);
	auto chip = ChipPlaying(writes);
	EXPECT_EQ(RenderMono(*chip, 4096), expected);
}

TEST(YM3812, UnaddressedRegistersAreIgnored)
{
	const std::vector<float> expected = RenderMono(*ChipPlaying(OneSineVoice({})), 4096);
	std::vector<FRegWrite> writes = OneSineVoice({});
	// Operator offsets 6, 7, 14, 15 and 22-31, channels above 8.
	for (int reg : {0x26, 0x47, 0x6E, 0x8F, 0xF6, 0x3F, 0xA9, 0xAF, 0xB9, 0xBE, 0xC9, 0xCF})
		writes.push_back({reg, 0xFF});
	EXPECT_EQ(RenderMono(*ChipPlaying(writes), 4096), expected);
}

TEST(YM3812, CountersEndAsAfterTheBlockWhetherAnyChannelSounds)
{
	auto silent = MakeChip(), playing = ChipPlaying(OneSineVoice({}));
	for (int block : {1, 300, 4096})
	{
		RenderMono(*silent, block);
		RenderMono(*playing, block);
	}
	const uint64_t frames = 1 + 300 + 4096;
	for (YM3812 *chip : {silent.get(), playing.get()})
	{
		EXPECT_EQ(chip->VibratoCounter(), uint32_t(frames * 0x3FFF));
		EXPECT_EQ(chip->TremoloCounter(), uint32_t(frames * 0x3FFFF % (210ull << 24)));
		EXPECT_EQ(chip->EnvelopeCounter(), uint32_t(frames * 0xFFFF / 0x10000));
		EXPECT_EQ(chip->EnvelopeTimer(), uint32_t(frames * 0xFFFF % 0x10000));
	}
}

TEST(YM3812, BlocksOfAnySizeRenderTheSameSound)
{
	FFMVoice fm;
	fm.tremolo = fm.vibrato = true;
	std::vector<FRegWrite> writes = TwoOperatorFMVoice(fm);
	writes.push_back({0xBD, 0xC0});
	const std::vector<float> whole = RenderMono(*ChipPlaying(writes), 12000);
	auto chip = ChipPlaying(writes);
	std::vector<float> pieces;
	for (int size : {1, 7, 4000, 3, 7989})
	{
		const std::vector<float> part = RenderMono(*chip, size);
		pieces.insert(pieces.end(), part.begin(), part.end());
	}
	EXPECT_EQ(pieces, whole);
}

// ---- Rhythm ----

TEST(YM3812, RhythmModeTakesChannelsSixToEight)
{
	FSineVoice high, low;
	high.channel = 7;
	low.channel = 0;
	low.fnum = 345;
	std::vector<FRegWrite> melodic = OneSineVoice(high);
	const std::vector<float> sine = RenderMono(*ChipPlaying(melodic), int(RATE));
	EXPECT_NEAR(ZeroCrossingFrequency(sine, RATE), 439.99, 0.5);

	// Rhythm mode computes channel 7 as the hi-hat and snare.
	melodic.push_back({0xBD, 0x20});
	const std::vector<float> drums = RenderMono(*ChipPlaying(melodic), int(RATE));
	EXPECT_GT(RMS(drums), 0.01);
	EXPECT_NE(drums, sine);

	// Channel 0 plays the same with or without it.
	std::vector<FRegWrite> first = OneSineVoice(low);
	const std::vector<float> alone = RenderMono(*ChipPlaying(first), 8192);
	first.push_back({0xBD, 0x20});
	EXPECT_EQ(RenderMono(*ChipPlaying(first), 8192), alone);
}

TEST(YM3812, EachRhythmKeyBitSoundsItsInstrument)
{
	EXPECT_EQ(RMS(RenderMono(*ChipPlaying(RhythmOn(0)), 8192)), 0.0);
	struct Case
	{
		int bit;
		int channel, op;
	};
	const Case cases[] = {{0x10, 6, 1}, {0x08, 7, 1}, {0x04, 8, 0}, {0x02, 8, 1}, {0x01, 7, 0}};
	std::vector<std::vector<float>> sounds;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.bit);
		auto chip = ChipPlaying(RhythmOn(c.bit));
		const std::vector<float> out = RenderMono(*chip, 8192);
		EXPECT_GT(RMS(out), 0.02);
		EXPECT_EQ(chip->Channel(c.channel).SLOT[c.op].key, 2u);
		for (const std::vector<float> &other : sounds)
			EXPECT_NE(out, other);
		sounds.push_back(out);
	}
}

TEST(YM3812, RhythmSitsInTheCentreWhateverTheChannelGains)
{
	const std::vector<float> mono = RenderMono(*ChipPlaying(RhythmOn(0x1F)), 8192);
	auto chip = ChipPlaying(RhythmOn(0x1F), true);
	for (int c = 6; c <= 8; c++)
		chip->SetPanning(c, 1.0f, 0.0f);
	const std::vector<float> stereo = RenderStereo(*chip, 8192);
	for (int i = 0; i < 8192; i++)
	{
		ASSERT_EQ(stereo[2 * i], mono[i] * 0.70710678f) << i;
		ASSERT_EQ(stereo[2 * i + 1], mono[i] * 0.70710678f) << i;
	}
	EXPECT_DOUBLE_EQ(LeftRightRatio(stereo), 1.0);
}

TEST(YM3812, NoiseFollowsTheFeedbackRule)
{
	// The chips share no state: the same writes give the same samples.
	auto a = ChipPlaying(RhythmOn(0x09)), b = ChipPlaying(RhythmOn(0x09));
	const int frames = 30000;
	EXPECT_EQ(RenderMono(*a, frames), RenderMono(*b, frames));

	// The 23-bit register: each whole 65,536 of the accumulator shifts it
	// once, taps 0x800302 fed back from bit 0.
	uint32_t noise = 1, accumulator = 0;
	for (int i = 0; i < frames; i++)
	{
		accumulator += 65535;
		for (; accumulator >= 65536; accumulator -= 65536)
		{
			if (noise & 1)
				noise ^= 0x800302;
			noise >>= 1;
		}
	}
	EXPECT_EQ(a->Noise(), noise);
	EXPECT_LT(noise, 1u << 23);
	// Without rhythm mode the noise stands still.
	auto melodic = ChipPlaying(OneSineVoice({}));
	RenderMono(*melodic, frames);
	EXPECT_EQ(melodic->Noise(), 1u);
}
