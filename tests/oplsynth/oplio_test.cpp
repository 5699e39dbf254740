// The register layer: voice numbering across chips, the core choice, and
// the register sequences of its operations, read from a recording layer.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "music/opl_core.h"
#include "oplsynth/oplio.h"
#include "oplsynth/ym3812.h"
#include "support/opl_harness.h"
#include "support/signal_analysis.h"

using namespace OPLHarness;

namespace
{
// Sets the core for one test and puts the default back.
class FCoreScope
{
public:
	explicit FCoreScope(int core) { current_opl_core = core; }
	~FCoreScope() { current_opl_core = 0; }
};

// A layer whose chips record instead of sounding: the layer fills its own
// slots, as a song's player would find them.
struct FLayerWithRecordingChips : FRecordingOPLio
{
	FRecordingChip *chips[MAXOPL2CHIPS] = {};
	void Install(int count, bool opl3)
	{
		OPLdeinit();
		opl3Mode = opl3;
		for (int i = 0; i < count; i++)
			chipSlots[i] = chips[i] = new FRecordingChip;
		chipCount = uint32_t(count);
		voiceCount = chipCount * (opl3 ? 18 : 9);
	}
};

const OPL2instrument TestInstrument = {
	0x21, 0xF2, 0x34, 0x01, 0x40, 0x10, 0x0E, 0x22, 0xF3, 0x45, 0x02, 0x80, 0x05, 0x00, 0,
};

std::vector<FUnitWrite> Writes(std::initializer_list<FUnitWrite> list)
{
	return std::vector<FUnitWrite>(list);
}
} // namespace

TEST(OPLio, VoicesNumberAcrossOPL2Chips)
{
	FLayerWithRecordingChips io;
	io.Install(3, false);
	io.OPLwriteReg(2, 0x20, 0x11);
	io.OPLwriteReg(0, 0x1B5, 0x22);
	ASSERT_EQ(io.chips[2]->Writes.size(), 1u);
	EXPECT_EQ(io.chips[2]->Writes[0], (FRegWrite{0x20, 0x11}));
	// The OPL2 core looks at the low bits itself; the layer passes it on.
	EXPECT_EQ(io.chips[0]->Writes[0], (FRegWrite{0x1B5, 0x22}));
	// Voice 22 is channel 4 of unit 2.
	io.OPLwriteChannel(0x40, 22, 1, 2);
	EXPECT_EQ(io.chips[2]->Writes[1], (FRegWrite{0x40 + 9, 1}));
	EXPECT_EQ(io.chips[2]->Writes[2], (FRegWrite{0x43 + 9, 2}));
	// Units without a chip, negative or beyond the slots, write nothing.
	for (int unit : {3, 7, 8, 1000, -1})
		io.OPLwriteReg(unit, 0x20, 0);
	io.OPLwriteChannel(0x40, 0xFFFFFFFF, 1, 2);
	io.OPLwriteFreq(80, 60, 64, true);
	EXPECT_EQ(io.chips[0]->Writes.size() + io.chips[1]->Writes.size() + io.chips[2]->Writes.size(), 4u);
}

TEST(OPLio, OddUnitsWriteTheSecondBankOfAnOPL3Chip)
{
	FLayerWithRecordingChips io;
	io.Install(2, true);
	struct Case
	{
		int unit;
		uint32_t reg;
		int chip;
		int expected;
	};
	const Case cases[] = {{0, 0x20, 0, 0x20}, {1, 0x20, 0, 0x120}, {2, 0xB3, 1, 0xB3}, {3, 0xB3, 1, 0x1B3},
		{0, 0x105, 0, 0x105}, {1, 0x105, 0, 0x105}, {2, 0x2A0, 1, 0x0A0}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.unit);
		io.chips[c.chip]->Writes.clear();
		io.OPLwriteReg(c.unit, c.reg, 0x5A);
		ASSERT_EQ(io.chips[c.chip]->Writes.size(), 1u);
		EXPECT_EQ(io.chips[c.chip]->Writes[0], (FRegWrite{c.expected, 0x5A}));
	}
	// Units 4 and up have no chip: two chips hold units 0 to 3.
	io.chips[0]->Writes.clear();
	io.chips[1]->Writes.clear();
	io.OPLwriteReg(4, 0x20, 0);
	io.OPLwriteReg(15, 0x20, 0);
	EXPECT_TRUE(io.chips[0]->Writes.empty());
	EXPECT_TRUE(io.chips[1]->Writes.empty());
}

TEST(OPLio, InitCreatesChipsOfTheCurrentCore)
{
	struct Case
	{
		int core;
		uint32_t chips;
		bool opl3;
		int created;
	};
	// An OPL3 chip stands for two OPL2 chips.
	const Case cases[] = {
		{0, 2, false, 2}, {0, 1, false, 1}, {0, 0, false, 0}, {7, 3, false, 3}, {-1, 1, false, 1},
		{0, 8, false, 8}, {0, 12, false, 8}, {1, 2, true, 1}, {1, 3, true, 2}, {1, 1, true, 1}, {2, 3, true, 2}, {3, 2, true, 1}, {3, 16, true, 8},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "core " << c.core << " chips " << c.chips);
		FCoreScope core(c.core);
		OPLio io;
		EXPECT_EQ(io.OPLinit(c.chips, false), c.created);
		EXPECT_EQ(io.opl3Mode, c.opl3);
		EXPECT_EQ(io.chipCount, uint32_t(c.created));
		EXPECT_EQ(io.voiceCount, uint32_t(c.created) * (c.opl3 ? 18 : 9));
		for (int i = 0; i < OPLio::MAXOPL2CHIPS; i++)
			EXPECT_EQ(io.chipSlots[i] != nullptr, i < c.created);
	}
}

TEST(OPLio, TheStereoFlagIsFullPanning)
{
	for (bool stereo : {false, true})
	{
		OPLio io;
		ASSERT_EQ(io.OPLinit(1, stereo), 1);
		Apply(*io.chipSlots[0], OneSineVoice({}));
		// Fill a stereo-sized buffer: a mono chip leaves the second half.
		std::vector<float> buffer(512, 3.0f);
		io.chipSlots[0]->Update(buffer.data(), 256);
		EXPECT_EQ(buffer[300] == 3.0f, !stereo);
	}
}

TEST(OPLio, InitStateWritesThenSilencesEveryVoice)
{
	FCoreScope core(0);
	FRecordingOPLio io;
	ASSERT_EQ(io.OPLinit(2, false, true), 2);
	std::vector<FUnitWrite> expected;
	for (int unit : {0, 1})
		for (FUnitWrite w : Writes({{0, 0x01, 0x20}, {0, 0x0B, 0x40}, {0, 0xBD, 0x00}}))
		{
			w.unit = unit;
			expected.push_back(w);
		}
	for (uint32_t voice = 0; voice < 18; voice++)
	{
		const int unit = int(voice / 9);
		const uint32_t o = uint32_t(OperatorOffset(int(voice % 9)));
		for (FUnitWrite w : Writes({{unit, 0x40 + o, 0x3F}, {unit, 0x43 + o, 0x3F}, {unit, 0x60 + o, 0xFF},
				 {unit, 0x63 + o, 0xFF}, {unit, 0x80 + o, 0x0F}, {unit, 0x83 + o, 0x0F}, {unit, 0xB0 + voice % 9, 0}}))
			expected.push_back(w);
	}
	EXPECT_EQ(io.Writes, expected);
}

TEST(OPLio, InitStateTurnsOnOPL3ModeFirst)
{
	FLayerWithRecordingChips io;
	io.Install(2, true);
	io.OPLwriteInitState(true);
	const std::vector<FUnitWrite> head = Writes({{0, 0x105, 1}, {0, 0x104, 0}, {0, 0x01, 0x20}, {0, 0x0B, 0x40},
		{0, 0xBD, 0}, {2, 0x105, 1}, {2, 0x104, 0}, {2, 0x01, 0x20}, {2, 0x0B, 0x40}, {2, 0xBD, 0}});
	ASSERT_GE(io.Writes.size(), head.size());
	EXPECT_EQ(std::vector<FUnitWrite>(io.Writes.begin(), io.Writes.begin() + long(head.size())), head);
	// 36 voices, seven writes each; the last is the key off of voice 35.
	EXPECT_EQ(io.Writes.size(), head.size() + 36 * 7);
	EXPECT_EQ(io.Writes.back(), (FUnitWrite{3, 0xB8, 0}));
	// The second bank reaches the chip as 0x1xx.
	EXPECT_EQ(io.chips[1]->Writes.back(), (FRegWrite{0x1B8, 0}));

	io.Writes.clear();
	io.OPLwriteInitState(false);
	EXPECT_EQ(io.Writes[0], (FUnitWrite{0, 0x01, 0x20}));
}

TEST(OPLio, FrequencyWords)
{
	struct Case
	{
		int note, pitch;
		bool keyon;
		int low, high;
	};
	auto word = [](int d) {
		if (d < 284)
			return int(OPLfrequencyTable[d]);
		const int k = d - 284;
		return int(OPLfrequencyTable[284 + k % 384]) | (std::min(k / 384, 7) << 10);
	};
	const Case cases[] = {
		{-10, 0, true, 0x33, 0x21},              // below the table: the lowest word
		{0, -1, false, 0x33, 0x01},
		{0, 0, false, 307 & 0xFF, 307 >> 8},     // d 0
		{8, 27, true, 512 & 0xFF, 0x20 | 512 >> 8}, // d 283
		{8, 28, false, 513 & 0xFF, 513 >> 8},    // k 0, block 0
		{57, 64, true, word(57 * 32 + 64) & 0xFF, 0x20 | word(57 * 32 + 64) >> 8},
		{200, 64, false, word(200 * 32 + 64) & 0xFF, word(200 * 32 + 64) >> 8},
		{1000, 0, true, word(32000) & 0xFF, 0x20 | word(32000) >> 8}, // block held at 7
	};
	FRecordingOPLio io;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.note << " " << c.pitch);
		io.Writes.clear();
		io.OPLwriteFreq(13, c.note, c.pitch, c.keyon);
		EXPECT_EQ(io.Writes, Writes({{1, 0xA4, uint8_t(c.low)}, {1, 0xB4, uint8_t(c.high)}}));
	}
	EXPECT_EQ(word(1000 * 32) >> 10, 7);
	EXPECT_EQ(word(284 + 383) & 0x3FF, 876);
}

TEST(OPLio, FrequencyTableFollowsItsRule)
{
	EXPECT_EQ(OPLfrequencyTable[0], 307);
	EXPECT_EQ(OPLfrequencyTable[283], 512);
	EXPECT_EQ(OPLfrequencyTable[284], 513);
	EXPECT_EQ(OPLfrequencyTable[284 + 382], 1022);
	EXPECT_EQ(OPLfrequencyTable[284 + 383], 876);
	for (int d = 0; d < 284; d++)
		EXPECT_NEAR(OPLfrequencyTable[d], 512 * std::pow(2.0, (d - 283) / 384.0), 1.0) << d;
	for (int k = 0; k < 383; k++)
		EXPECT_NEAR(OPLfrequencyTable[284 + k], 512 * std::pow(2.0, (k + 1) / 384.0), 1.0) << k;
}

TEST(OPLio, ConvertVolume)
{
	struct Case
	{
		uint32_t level, volume, expected;
	};
	const Case cases[] = {
		{0, 127, 1}, {0, 100, 7}, {20, 64, 34}, {0, 0, 63}, {63, 127, 63},
		// Bounded: a volume past the curve is its top, a level keeps its six bits.
		{0, 128, 1}, {0, 0xFFFFFFFF, 1}, {0x40, 127, 1}, {0xFF, 0, 63},
	};
	for (const Case &c : cases)
		EXPECT_EQ(OPLio::OPLconvertVolume(c.level, c.volume), c.expected) << c.level << " " << c.volume;
}

TEST(OPLio, WriteVolume)
{
	FRecordingOPLio io;
	io.OPLwriteVolume(0, nullptr, 100);
	EXPECT_TRUE(io.Writes.empty());

	OPL2instrument additive = TestInstrument, serial = TestInstrument;
	additive.feedback = 0x0F;
	serial.feedback = 0x0E;
	struct Case
	{
		const OPL2instrument *instrument;
		uint32_t volume;
		uint8_t modulator, carrier;
	};
	const Case cases[] = {
		// Only the additive connection scales the modulator; key-scale bits
		// are or-ed back.
		{&additive, 127, uint8_t(OPLio::OPLconvertVolume(0x10, 127) | 0x40), uint8_t(OPLio::OPLconvertVolume(5, 127) | 0x80)},
		{&serial, 127, 0x10 | 0x40, uint8_t(OPLio::OPLconvertVolume(5, 127) | 0x80)},
		{&serial, 50, 0x10 | 0x40, uint8_t(OPLio::OPLconvertVolume(5, 50) | 0x80)},
		{&additive, 200, uint8_t(OPLio::OPLconvertVolume(0x10, 127) | 0x40), uint8_t(OPLio::OPLconvertVolume(5, 127) | 0x80)},
	};
	for (const Case &c : cases)
	{
		io.Writes.clear();
		io.OPLwriteVolume(10, c.instrument, c.volume); // channel 1 of unit 1
		EXPECT_EQ(io.Writes, Writes({{1, 0x41, c.modulator}, {1, 0x44, c.carrier}})) << c.volume;
	}
}

TEST(OPLio, WritePan)
{
	FLayerWithRecordingChips io;
	io.Install(2, false);
	io.OPLwritePan(0, nullptr, 0);
	EXPECT_TRUE(io.Writes.empty());
	EXPECT_TRUE(io.chips[0]->Pans.empty());

	struct Case
	{
		int pan;
		uint8_t bits;
		float left, right;
	};
	const Case cases[] = {
		{-64, 0x10, 1, 0}, {-63, 0x10, 1, 0}, {-62, 0x10, 1, 0}, {-37, 0x10, 0, 0}, {-36, 0x30, 0, 0},
		{0, 0x30, 0.71147f, 0.70272f}, {36, 0x30, 0, 0}, {37, 0x20, 0, 0}, {63, 0x20, 0, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.pan);
		io.Writes.clear();
		io.chips[1]->Pans.clear();
		io.OPLwritePan(12, &TestInstrument, c.pan);
		EXPECT_EQ(io.Writes, Writes({{1, 0xC3, uint8_t(TestInstrument.feedback | c.bits)}}));
		ASSERT_EQ(io.chips[1]->Pans.size(), 1u);
		const FPanCall pan = io.chips[1]->Pans[0];
		EXPECT_EQ(pan.channel, 3);
		float left = c.left, right = c.right;
		if (c.pan >= -62)
		{
			const double theta = (c.pan + 63) / 127.0 * 3.14159265358979323846 / 2;
			left = float(std::cos(theta));
			right = float(std::sin(theta));
		}
		EXPECT_NEAR(pan.left, left, 1e-5);
		EXPECT_NEAR(pan.right, right, 1e-5);
	}
	// Pan 0 is the telling case.
	io.OPLwritePan(0, &TestInstrument, 0);
	EXPECT_NEAR(io.chips[0]->Pans.back().left, 0.71147, 1e-5);
	EXPECT_NEAR(io.chips[0]->Pans.back().right, 0.70272, 1e-5);
	// No chip: the register write is dropped, nothing else happens.
	io.OPLwritePan(40, &TestInstrument, 0);
}

TEST(OPLio, PanChannelWithinAnOPL3Chip)
{
	FLayerWithRecordingChips io;
	io.Install(2, true);
	io.OPLwritePan(30, &TestInstrument, 0); // unit 3: chip 1, second bank
	ASSERT_EQ(io.chips[1]->Pans.size(), 1u);
	EXPECT_EQ(io.chips[1]->Pans[0].channel, 12);
	EXPECT_EQ(io.chips[1]->Writes.back(), (FRegWrite{0x1C3, TestInstrument.feedback | 0x30}));
}

TEST(OPLio, WriteInstrumentOrder)
{
	FRecordingOPLio io;
	io.OPLwriteInstrument(5, nullptr);
	EXPECT_TRUE(io.Writes.empty());
	io.OPLwriteInstrument(14, &TestInstrument); // channel 5 of unit 1: offset 10
	const OPL2instrument &i = TestInstrument;
	EXPECT_EQ(io.Writes, Writes({
		{1, 0x4A, 0x3F}, {1, 0x4D, 0x3F},
		{1, 0x2A, i.trem_vibr_1}, {1, 0x2D, i.trem_vibr_2},
		{1, 0x6A, i.att_dec_1}, {1, 0x6D, i.att_dec_2},
		{1, 0x8A, i.sust_rel_1}, {1, 0x8D, i.sust_rel_2},
		{1, 0xEA, i.wave_1}, {1, 0xED, i.wave_2},
		{1, 0xC5, uint8_t(i.feedback | 0x30)},
	}));
}

TEST(OPLio, ClockAndDelayDoNothingHere)
{
	FLayerWithRecordingChips io;
	io.Install(1, false);
	io.SetClockRate(12.5);
	io.WriteDelay(100);
	EXPECT_TRUE(io.Writes.empty());
	EXPECT_TRUE(io.chips[0]->Writes.empty());
	EXPECT_TRUE(io.chips[0]->Updates.empty());
}

TEST(OPLio, DeinitDestroysEveryChip)
{
	FCoreScope core(0);
	OPLio io;
	ASSERT_EQ(io.OPLinit(8, true), 8);
	io.OPLdeinit();
	for (OPLChipEmulator *chip : io.chipSlots)
		EXPECT_EQ(chip, nullptr);
	// A second init replaces the chips of the first; the leak checker of the
	// test build sees what either leaves behind.
	io.OPLinit(2);
	io.OPLinit(3);
	EXPECT_EQ(io.chipCount, 3u);
}

TEST(OPLio, ANoteThroughTheLayerSoundsAtItsPitch)
{
	FCoreScope core(0);
	OPLio io;
	ASSERT_EQ(io.OPLinit(1, false), 1);
	// A plain sine instrument: the carrier alone, held at full level.
	OPL2instrument sine = {};
	sine.trem_vibr_1 = 0x21;
	sine.att_dec_1 = 0x00;
	sine.level_1 = 0x3F;
	sine.feedback = 0x01;
	sine.trem_vibr_2 = 0x21;
	sine.att_dec_2 = 0xF0;
	sine.sust_rel_2 = 0x05;
	sine.level_2 = 0x00;
	io.OPLwriteInstrument(0, &sine);
	io.OPLwriteVolume(0, &sine, 127);
	io.OPLwritePan(0, &sine, 0);
	// Note n sounds at MIDI note n + 12: note 57 is the tuning A.
	io.OPLwriteFreq(0, 57, 64, true);
	std::vector<float> out(49716, 0.0f);
	io.chipSlots[0]->Update(out.data(), int(out.size()));
	EXPECT_NEAR(SignalAnalysis::ZeroCrossingFrequency(out, 49716), 440.0, 2.2);
	EXPECT_NEAR(SignalAnalysis::DFTPeakFrequency(out, 49716, 20, 5000), 440.0, 2.2);
	EXPECT_GT(SignalAnalysis::RMS(out), 0.1);
}
