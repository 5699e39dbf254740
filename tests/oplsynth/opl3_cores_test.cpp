// What every OPL3 core must do alike, one suite run on each core: pitch on
// both banks and in both modes, adding into the buffer, the limits of the
// OPL2-compatible mode, routing, full panning, 4-operator algorithms and
// rendering that does not depend on how the frames are split.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "music/opl_core.h"
#include "oplsynth/opl.h"
#include "oplsynth/oplio.h"
#include "support/opl_harness.h"
#include "support/signal_analysis.h"

using namespace OPLHarness;
using namespace SignalAnalysis;

namespace
{
constexpr double CORE_RATE = 49716;

struct FCoreCase
{
	const char *name;
	OPLChipEmulator *(*create)(bool);
	// Whether channels 9-17 sound before OPL3 mode is turned on.
	bool bank1InOPL2Mode;
	// Full-panning start gain over the gain of a chip without full panning
	// whose channel is routed to both sides in OPL3 mode.
	double fullpanStartRatio;
};

std::string CaseName(const testing::TestParamInfo<FCoreCase> &info)
{
	return info.param.name;
}

class OPL3Core : public testing::TestWithParam<FCoreCase>
{
protected:
	std::unique_ptr<OPLChipEmulator> Make(bool fullpan = false) const
	{
		return std::unique_ptr<OPLChipEmulator>(GetParam().create(fullpan));
	}

	std::unique_ptr<OPLChipEmulator> Playing(const std::vector<FRegWrite> &writes, bool fullpan = false) const
	{
		auto chip = Make(fullpan);
		Apply(*chip, writes);
		return chip;
	}
};

// A sine voice on a channel of either bank, routed to both sides.
std::vector<FRegWrite> SineOn(int channel, bool opl3, FSineVoice v = {})
{
	std::vector<FRegWrite> writes = OPL3Mode(opl3);
	v.channel = channel % 9;
	std::vector<FRegWrite> voice = OneSineVoice(v);
	if (channel >= 9)
		voice = OnBank1(voice);
	writes.insert(writes.end(), voice.begin(), voice.end());
	writes.push_back(RouteChannel(channel, true, true));
	return writes;
}

std::vector<float> Tail(const std::vector<float> &v, size_t skip)
{
	return std::vector<float>(v.begin() + long(skip), v.end());
}

TEST_P(OPL3Core, PitchOnBothBanksInBothModes)
{
	struct Mode
	{
		bool opl3;
		int channel;
	};
	const Mode modes[] = {{false, 0}, {false, 4}, {true, 0}, {true, 7}, {true, 9}, {true, 16}};
	for (const Mode &m : modes)
		for (const FPitchCase &c : PITCH_CASES)
		{
			SCOPED_TRACE(testing::Message() << "OPL3 " << m.opl3 << " channel " << m.channel << " F " << c.fnum
			                                << " block " << c.block << " MULT " << c.mult);
			FSineVoice v;
			v.fnum = c.fnum;
			v.block = c.block;
			v.mult = c.mult;
			auto chip = Playing(SineOn(m.channel, m.opl3, v));
			const std::vector<float> left = Channel(RenderStereo(*chip, int(CORE_RATE / 2)), 2, 0);
			const double expected = ExpectedPitch(c);
			EXPECT_NEAR(ZeroCrossingFrequency(Tail(left, 2000), CORE_RATE), expected, expected * 0.001);
		}
}

TEST_P(OPL3Core, UpdateAddsAndZeroFramesChangeNothing)
{
	auto a = Playing(SineOn(0, true));
	auto b = Playing(SineOn(0, true));
	const std::vector<float> alone = RenderStereo(*a, 2000);
	ASSERT_GT(RMS(alone), 0.01);

	std::vector<float> buffer(4000, 0.25f);
	b->Update(buffer.data(), 2000);
	for (size_t i = 0; i < buffer.size(); i++)
		ASSERT_FLOAT_EQ(buffer[i], alone[i] + 0.25f) << "at " << i;

	std::vector<float> untouched(8, 0.5f);
	b->Update(untouched.data(), 0);
	for (float s : untouched)
		EXPECT_EQ(s, 0.5f);
}

TEST_P(OPL3Core, PowerOnModeIgnoresOPL3OnlyBits)
{
	// Waveform 4 plays as waveform 0, and left-only routing still reaches
	// both sides.
	FSineVoice plain;
	FSineVoice wave4;
	wave4.waveform = 4;
	auto a = Playing(SineOn(0, false, plain));
	auto b = Playing(SineOn(0, false, wave4));
	b->WriteReg(0xC0, 0x11);
	const std::vector<float> outA = RenderStereo(*a, 4000);
	const std::vector<float> outB = RenderStereo(*b, 4000);
	ASSERT_GT(RMS(outA), 0.01);
	EXPECT_EQ(outA, outB);

	// The pair bit without OPL3 mode: channel 3 still plays its own voice.
	std::vector<FRegWrite> pair = SineOn(3, false);
	pair.push_back({0x104, 0x01});
	std::vector<FRegWrite> single = SineOn(3, false);
	EXPECT_EQ(RenderStereo(*Playing(pair), 3000), RenderStereo(*Playing(single), 3000));
}

TEST_P(OPL3Core, Bank1BeforeOPL3Mode)
{
	auto chip = Playing(SineOn(12, false));
	const double rms = RMS(RenderStereo(*chip, 4000));
	if (GetParam().bank1InOPL2Mode)
		EXPECT_GT(rms, 0.01);
	else
		EXPECT_EQ(rms, 0.0);
}

TEST_P(OPL3Core, OutputBitsRouteInOPL3Mode)
{
	struct Case
	{
		bool left, right;
	};
	for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}})
		for (int channel : {2, 11})
		{
			SCOPED_TRACE(testing::Message() << "channel " << channel << " L " << c.left << " R " << c.right);
			auto chip = Playing(SineOn(channel, true));
			chip->WriteReg(RouteChannel(channel, c.left, c.right).reg, RouteChannel(channel, c.left, c.right).value);
			const std::vector<float> out = RenderStereo(*chip, 4000);
			const double l = RMS(Channel(out, 2, 0)), r = RMS(Channel(out, 2, 1));
			EXPECT_EQ(l > 0.01, c.left);
			EXPECT_EQ(r > 0.01, c.right);
			if (!c.left)
			{
				EXPECT_EQ(l, 0.0);
			}
			if (!c.right)
			{
				EXPECT_EQ(r, 0.0);
			}
		}
}

TEST_P(OPL3Core, FullPanningScalesAndBitsRouteNothing)
{
	auto plain = Playing(SineOn(5, true));
	auto panned = Playing(SineOn(5, true), true);
	const std::vector<float> outPlain = RenderStereo(*plain, 8000);
	const std::vector<float> outPanned = RenderStereo(*panned, 8000);
	EXPECT_NEAR(RMS(Channel(outPanned, 2, 0)) / RMS(Channel(outPlain, 2, 0)), GetParam().fullpanStartRatio, 0.002);

	auto chip = Playing(SineOn(14, true), true);
	chip->WriteReg(0x1C5, 0x11); // left only, were the bits heard
	chip->SetPanning(14, 0.25f, 1.0f);
	const std::vector<float> out = RenderStereo(*chip, 8000);
	EXPECT_NEAR(LeftRightRatio(out), 0.25, 0.002);

	// Without full panning the call changes nothing.
	auto a = Playing(SineOn(1, true));
	auto b = Playing(SineOn(1, true));
	b->SetPanning(1, 0.1f, 0.9f);
	EXPECT_EQ(RenderStereo(*a, 2000), RenderStereo(*b, 2000));
}

TEST_P(OPL3Core, SplittingTheFramesChangesNothing)
{
	std::vector<FRegWrite> song = OPL3Mode(true);
	for (int ch = 0; ch < 9; ch++)
	{
		FFMVoice v;
		v.channel = ch;
		v.fnum = 300 + 50 * ch;
		v.tremolo = ch & 1;
		v.vibrato = ch & 1;
		for (const FRegWrite &w : TwoOperatorFMVoice(v))
			song.push_back(w);
		song.push_back(RouteChannel(ch, true, ch & 1, v.feedback, 0));
	}
	auto whole = Playing(song);
	auto split = Playing(song);
	const std::vector<float> one = RenderStereo(*whole, 1300);
	std::vector<float> parts(2600, 0.0f);
	split->Update(parts.data(), 1);
	split->Update(parts.data() + 2, 511);
	split->Update(parts.data() + 2 * 512, 788);
	EXPECT_EQ(one, parts);
}

TEST_P(OPL3Core, FourOperatorAlgorithms)
{
	struct Case
	{
		int connection1, connection2;
		bool audible[4]; // which operator alone still reaches the output
	};
	const Case cases[] = {
		{0, 0, {false, false, false, true}},
		{0, 1, {false, true, false, true}},
		{1, 0, {true, false, false, true}},
		{1, 1, {true, false, true, true}},
	};
	for (const Case &c : cases)
		for (int alone = 0; alone < 4; alone++)
		{
			SCOPED_TRACE(testing::Message() << "connections " << c.connection1 << c.connection2 << " operator " << alone);
			FFourOpVoice v;
			v.first = 1;
			v.connection1 = c.connection1;
			v.connection2 = c.connection2;
			for (int i = 0; i < 4; i++)
				v.audible[i] = i == alone;
			std::vector<FRegWrite> writes = OPL3Mode(true);
			for (const FRegWrite &w : FourOperatorVoice(v))
				writes.push_back(w);
			const double rms = RMS(RenderStereo(*Playing(writes), 4000));
			// A silenced operator at TL 63 still leaks about -48 dB.
			if (c.audible[alone])
				EXPECT_GT(rms, 0.05);
			else
				EXPECT_LT(rms, 0.01);
		}
}

TEST_P(OPL3Core, SecondChannelOfAPairIgnoresFrequencyWrites)
{
	FFourOpVoice v;
	v.connection1 = 1;
	v.connection2 = 1;
	std::vector<FRegWrite> writes = OPL3Mode(true);
	for (const FRegWrite &w : FourOperatorVoice(v))
		writes.push_back(w);
	auto a = Playing(writes);
	auto b = Playing(writes);
	b->WriteReg(0xA3, 0x40);
	b->WriteReg(0xB3, 0x00); // a key-off and a new pitch, were it heard
	EXPECT_EQ(RenderStereo(*a, 3000), RenderStereo(*b, 3000));
}

// Release time of one register script on every core, printed for
// developers to compare; each core must at least fall silent.
TEST(OPL3CoreComparison, ReleaseTimeOfTheSameScript)
{
	struct Core
	{
		const char *name;
		OPLChipEmulator *(*create)(bool);
	};
	const Core cores[] = {{"YM3812", YM3812Create}, {"DBOPL", DBOPLCreate}, {"Port", OPL3PortCreate},
		{"Nuked", NukedOPL3Create}};
	FSineVoice v;
	v.release = 7;
	for (const Core &c : cores)
	{
		std::unique_ptr<OPLChipEmulator> chip(c.create(true));
		Apply(*chip, OneSineVoice(v));
		RenderStereo(*chip, 2000);
		Apply(*chip, KeyChannel(0, v.fnum, v.block, false));
		const std::vector<float> tail = Channel(RenderStereo(*chip, int(CORE_RATE * 3)), 2, 0);
		const long frame = FirstFrameBelow(tail, 512, 0.001);
		std::printf("release of RR 7 to -50 dB on %s: %.1f ms\n", c.name, frame * 1000.0 / CORE_RATE);
		EXPECT_GT(frame, 0) << c.name;
	}
}

// Cores 1 to 3 through the register layer: one chip stands for two OPL2
// chips, and the odd unit plays on its second bank.
TEST(OPL3CoreComparison, ThroughTheRegisterLayer)
{
	for (int core : {1, 2, 3})
	{
		SCOPED_TRACE(core);
		current_opl_core = core;
		OPLio io;
		ASSERT_EQ(io.OPLinit(2, true, true), 1);
		EXPECT_EQ(io.voiceCount, 18u);
		for (const FRegWrite &w : OneSineVoice({}))
			io.OPLwriteReg(1, uint32_t(w.reg), uint8_t(w.value));
		io.OPLwriteReg(1, 0xC0, 0x31);
		const std::vector<float> out = RenderStereo(*io.chipSlots[0], 4000);
		EXPECT_GT(RMS(out), 0.05);
		io.OPLdeinit();
		current_opl_core = 0;
	}
}

const FCoreCase CORES[] = {
	{"DBOPL", DBOPLCreate, false, 0.70710677},
	{"Port", OPL3PortCreate, false, 0.70710678118 / 0.3333},
	{"Nuked", NukedOPL3Create, true, 1.0},
};

INSTANTIATE_TEST_SUITE_P(Cores, OPL3Core, testing::ValuesIn(CORES), CaseName);
} // namespace
