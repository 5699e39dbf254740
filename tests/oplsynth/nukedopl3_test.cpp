// The cycle-exact OPL3 core: its tables, its power-on state, the silent
// negative half, instant attacks, the lag of the right sample, clipping,
// full panning, the tremolo walk and the rhythm keys.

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
