// The OPL3 port: its shared tables and their lifetime, rates and envelope
// stages, waveform folding, the rhythm operators, the chip's gains and
// configuration switches, and the channel algorithms' bookkeeping.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "oplsynth/opl3port.h"
#include "support/opl_harness.h"
#include "support/signal_analysis.h"

using namespace OPLHarness;
using namespace SignalAnalysis;
// Inside the port's namespace, so that its class names stay out of the
// other tests compiled with this file.
namespace OPL3Port
{
namespace
{
std::unique_ptr<OPL3> MakePort(bool fullpan = false)
{
	return std::unique_ptr<OPL3>(static_cast<OPL3 *>(OPL3PortCreate(fullpan)));
}

std::unique_ptr<OPL3> PortPlaying(const std::vector<FRegWrite> &writes, bool fullpan = false)
{
	auto chip = MakePort(fullpan);
	Apply(*chip, writes);
	return chip;
}

// Channel 0's second operator, the carrier of the harness's sine voice.
Operator &Carrier0(OPL3 &chip)
{
	return *chip.operators[0][3];
}

TEST(OPL3Port, SharedTables)
{
	auto chip = MakePort();
	ASSERT_NE(Tables, nullptr);
	EXPECT_EQ(Tables->waveforms[7][0], 1.0);
	EXPECT_DOUBLE_EQ(Tables->waveforms[7][1023], -std::pow(2.0, -1.0 / 16));
	EXPECT_DOUBLE_EQ(Tables->dB2Level[40], 0.1);
	EXPECT_EQ(Tables->attackTable[160], -1.0);
	EXPECT_DOUBLE_EQ(Tables->vibrato[0][1024], 1.0020237242480419);
	EXPECT_EQ(Tables->vibrato[0][0], 1.0);
	EXPECT_EQ(Tables->vibrato[1][4096], 1.0);
	EXPECT_DOUBLE_EQ(Tables->vibrato[1][6 * 1024], std::pow(2.0, -14.0 / 1200));
	EXPECT_EQ(Tables->tremolo[0][0], -1.0);
	EXPECT_EQ(Tables->tremolo[1][0], -4.8);
	EXPECT_NEAR(Tables->tremolo[0][1] - Tables->tremolo[0][0], 0.00014884544211119158, 1e-15);
	EXPECT_NEAR(Tables->tremolo[1][1] - Tables->tremolo[1][0], 0.0007144581221337195, 1e-15);
	// A rise to 0 and a fall back towards -1 over the table.
	double top = -2;
	for (double v : Tables->tremolo[0])
		top = std::max(top, v);
	EXPECT_GE(top, 0.0);
	EXPECT_LT(top, 0.0002);
	EXPECT_LT(Tables->tremolo[0][13000], -0.9);
	// Waveform 4 is the sine at twice the rate, then silence.
	EXPECT_EQ(Tables->waveforms[4][128], Tables->waveforms[0][256]);
	EXPECT_EQ(Tables->waveforms[4][700], 0.0);
	EXPECT_EQ(Tables->waveforms[6][600], -1.0);
}

TEST(OPL3Port, KeyScaleLevelRows)
{
	auto chip = MakePort();
	EnvelopeGenerator e;
	for (int block = 0; block < 8; block++)
	{
		e.setAtennuation(15 << 6, block, 1);
		EXPECT_EQ(e.attenuation, -3.0 * block) << block;
		e.setAtennuation(0, block, 3);
		EXPECT_EQ(e.attenuation, 0.0);
	}
	e.setAtennuation(15 << 6, 7, 3);
	EXPECT_EQ(e.attenuation, -42.0);
	e.setAtennuation(15 << 6, 7, 2);
	EXPECT_EQ(e.attenuation, -10.5);
}

TEST(OPL3Port, TablesLiveWhileAChipDoes)
{
	ASSERT_EQ(OPL3::InstanceCount(), 0);
	EXPECT_EQ(Tables, nullptr);
	auto a = MakePort();
	auto b = PortPlaying(OneSineVoice({}));
	EXPECT_EQ(OPL3::InstanceCount(), 2);
	a.reset();
	ASSERT_NE(Tables, nullptr);
	EXPECT_GT(RMS(RenderStereo(*b, 2000)), 0.05);
	b.reset();
	EXPECT_EQ(OPL3::InstanceCount(), 0);
	EXPECT_EQ(Tables, nullptr);
}

TEST(OPL3Port, ActualRates)
{
	struct Case
	{
		int rate, ksr, ksn, actual;
	};
	const Case cases[] = {{0, 0, 15, 3}, {0, 1, 15, 15}, {1, 0, 0, 4}, {1, 1, 15, 19}, {15, 1, 15, 63},
		{14, 0, 12, 59}, {15, 0, 0, 60}, {12, 1, 14, 62}};
	auto chip = MakePort();
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.rate << " " << c.ksr << " " << c.ksn);
		EnvelopeGenerator e;
		e.setActualAttackRate(c.rate, c.ksr, c.ksn);
		e.setActualDecayRate(c.rate, c.ksr, c.ksn);
		e.setActualReleaseRate(c.rate, c.ksr, c.ksn);
		EXPECT_EQ(e.actualAttackRate, c.actual);
		EXPECT_EQ(e.actualDecayRate, c.actual);
		EXPECT_EQ(e.actualReleaseRate, c.actual);
		if (c.actual < 4)
		{
			EXPECT_EQ(e.xAttackIncrement, 0.0);
			EXPECT_EQ(e.xMinimumInAttack, 3.3219280948873626);
			EXPECT_EQ(e.dBdecayIncrement, 0.0);
		}
		else
		{
			EXPECT_GT(e.dBdecayIncrement, 0.0);
		}
		if (c.actual >= 60)
		{
			EXPECT_EQ(e.xAttackIncrement, -INFINITY);
		}
	}
}

// The attack's duration follows its time table: the envelope climbs from
// silence to -0.1875 dB in about the 0-100 % time of its actual rate, here
// AR × 4 + 2 (block 4, key-scale rate off).
TEST(OPL3Port, AttackTakesItsTableTime)
{
	struct Case
	{
		int ar;
		double ms;
	};
	for (const Case c : {Case{8, 14.72}, Case{10, 3.68}})
	{
		FSineVoice v;
		v.attack = c.ar;
		auto chip = PortPlaying(OneSineVoice(v));
		int frames = 0;
		while (Carrier0(*chip).envelopeGenerator.stage == EnvelopeGenerator::ATTACK && frames < 100000)
		{
			RenderStereo(*chip, 1);
			frames++;
		}
		EXPECT_NEAR(frames / 49.716, c.ms, c.ms * 0.05) << c.ar;
	}
}

// Decay and release fall by the same amount of the envelope every frame,
// so amplitude from 90 % to 10 % takes the rate's "10 to 90" time of the
// decay table. A 1,760 Hz carrier (F-number 580, block 6) makes a 113-frame
// window hold four periods; the window's lag cancels in the difference of
// two crossings. With the keyboard split off this core takes the F-number's
// bit 8 (0 here) into the key-scale number: 6 x 2 + 0 = 12.
constexpr int TIMING_WINDOW = 113;

double FramesFrom90To10(const std::vector<float> &left, double full)
{
	const long ninety = FirstFrameBelow(left, TIMING_WINDOW, full * 0.9);
	const long ten = FirstFrameBelow(left, TIMING_WINDOW, full * 0.1);
	return ninety < 0 || ten < 0 ? -1 : double(ten - ninety);
}

FSineVoice TimingVoice()
{
	FSineVoice v;
	v.block = 6;
	return v;
}

TEST(OPL3Port, ReleaseAndDecayTakeTheirTableTimes)
{
	double full = 0;
	{
		auto chip = PortPlaying(OneSineVoice(TimingVoice()));
		RenderStereo(*chip, 1000);
		full = RMS(SignalAnalysis::Channel(RenderStereo(*chip, 4520), 2, 0));
	}
	ASSERT_GT(full, 0);
	struct Case
	{
		bool release;
		int rate;
		bool ksr;
		double ms; // the table's time at rate x 4 + the key-scale offset
	};
	for (const Case c : {Case{true, 4, false, 591.36}, Case{true, 6, false, 147.84}, Case{true, 8, false, 36.96},
	         Case{true, 4, true, 128.32}, Case{false, 5, false, 295.68}, Case{false, 7, false, 73.92}})
	{
		SCOPED_TRACE(testing::Message() << (c.release ? "RR " : "DR ") << c.rate << " KSR " << c.ksr);
		FSineVoice v = TimingVoice();
		v.ksr = c.ksr;
		if (c.release)
			v.release = c.rate;
		else
		{
			v.decay = c.rate;
			v.sustain = 15; // far below 10 %
		}
		auto chip = PortPlaying(OneSineVoice(v));
		if (c.release)
		{
			RenderStereo(*chip, 3000);
			Apply(*chip, KeyChannel(0, v.fnum, v.block, false));
		}
		const double expected = c.ms * 49.716;
		const std::vector<float> left = SignalAnalysis::Channel(RenderStereo(*chip, int(expected * 1.5) + 4000), 2, 0);
		EXPECT_NEAR(FramesFrom90To10(left, full), expected, expected * 0.03 + 2.0 * TIMING_WINDOW);
	}
}

TEST(OPL3Port, InstantAttackAndAttackRateZero)
{
	auto chip = PortPlaying(OneSineVoice({}));
	RenderStereo(*chip, 1);
	EXPECT_EQ(Carrier0(*chip).envelopeGenerator.envelope, 0.0);
	EXPECT_NE(Carrier0(*chip).envelopeGenerator.stage, EnvelopeGenerator::ATTACK);

	FSineVoice v;
	v.attack = 0;
	auto silent = PortPlaying(OneSineVoice(v));
	EXPECT_EQ(Carrier0(*silent).envelopeGenerator.stage, EnvelopeGenerator::OFF);
	EXPECT_EQ(RMS(RenderStereo(*silent, 2000)), 0.0);
}

TEST(OPL3Port, KeyOnDuringReleaseStartsFromTheCurrentLevel)
{
	FSineVoice v;
	v.attack = 4;
	v.release = 6;
	auto chip = PortPlaying(OneSineVoice(v));
	RenderStereo(*chip, 30000);
	Apply(*chip, KeyChannel(0, v.fnum, v.block, false));
	RenderStereo(*chip, 2000);
	EnvelopeGenerator &e = Carrier0(*chip).envelopeGenerator;
	ASSERT_EQ(e.stage, EnvelopeGenerator::RELEASE);
	const double level = e.envelope;
	ASSERT_LT(std::log2(-level), e.xMinimumInAttack);
	Apply(*chip, KeyChannel(0, v.fnum, v.block, true));
	EXPECT_EQ(e.stage, EnvelopeGenerator::ATTACK);
	EXPECT_DOUBLE_EQ(e.x, std::log2(-level));
}

TEST(OPL3Port, WithoutHoldTheSustainFallsAtTheReleaseRateAndSwitchesOff)
{
	FSineVoice v;
	v.hold = false;
	v.decay = 12;
	v.sustain = 2;
	v.release = 11;
	auto chip = PortPlaying(OneSineVoice(v));
	EnvelopeGenerator &e = Carrier0(*chip).envelopeGenerator;
	RenderStereo(*chip, 1500);
	ASSERT_EQ(e.stage, EnvelopeGenerator::SUSTAIN);
	const double before = e.envelope;
	RenderStereo(*chip, 100);
	EXPECT_NEAR(before - e.envelope, 100 * e.dBreleaseIncrement, 1e-9);
	RenderStereo(*chip, 200000);
	EXPECT_EQ(e.stage, EnvelopeGenerator::OFF);
	EXPECT_LE(e.envelope, -96.0);
}

TEST(OPL3Port, VeryLowLevelsGiveExactlyZero)
{
	auto chip = MakePort();
	struct Case
	{
		double envelope;
		double level;
	};
	// Total level -47.25 dB counts half: L = envelope - 23.625.
	const Case cases[] = {
		{-96.0, std::pow(10.0, -478 / 40.0)},  // -119.625: 478.5 rounds to even
		{-96.2, std::pow(10.0, -479 / 40.0)},  // -119.825
		{-96.3, 0.0},                          // -119.925 rounds to 480
		{-140, 0.0},
	};
	for (const Case &c : cases)
	{
		EnvelopeGenerator e;
		e.stage = EnvelopeGenerator::OFF;
		e.setTotalLevel(63);
		e.envelope = c.envelope;
		EXPECT_DOUBLE_EQ(e.getEnvelope(*chip, 0, 0), c.level) << c.envelope;
	}
}

TEST(OPL3Port, OPL2ModeFoldsWaveformsUntilWrittenAgain)
{
	FSineVoice v;
	v.waveform = 5;
	auto chip = PortPlaying(OneSineVoice(v));
	EXPECT_EQ(Carrier0(*chip).ws, 5);
	RenderStereo(*chip, 1);
	EXPECT_EQ(Carrier0(*chip).ws, 1);
	RenderStereo(*chip, 100);
	EXPECT_EQ(Carrier0(*chip).ws, 1);
	chip->WriteReg(0xE3, 6);
	EXPECT_EQ(Carrier0(*chip).ws, 6);
	RenderStereo(*chip, 1);
	EXPECT_EQ(Carrier0(*chip).ws, 2);
	// Turning OPL3 mode on refreshes every channel, which re-reads the
	// register: the written waveform plays unfolded.
	chip->WriteReg(0x105, 1);
	RenderStereo(*chip, 1);
	EXPECT_EQ(Carrier0(*chip).ws, 6);
}

TEST(OPL3Port, TopCymbalSoundsOnlyInANarrowWindowOfItsPhase)
{
	auto chip = MakePort();
	TopCymbalOperator tc;
	for (double phase = 0; phase < 1; phase += 0.0013)
	{
		const double c = phase * 8;
		const double out = tc.CymbalOutput(phase, 0.3, 1.0, 0);
		if (4 * (c - std::floor(c)) > 0.1)
		{
			EXPECT_EQ(out, 0.0) << phase;
		}
	}
	// Inside the window: 2 E sin(2π (c + E sin(2π T))).
	const double phase = 0.0005;
	const double modulation = Tables->waveforms[0][RoundIndex(0.3 * 1024) & 1023];
	const double expected = 2 * 0.5 * Tables->waveforms[0][RoundIndex((phase * 8 + 0.5 * modulation) * 1024) & 1023];
	EXPECT_DOUBLE_EQ(tc.CymbalOutput(phase, 0.3, 0.5, 0), expected);
}

TEST(OPL3Port, RhythmOperators)
{
	auto chip = PortPlaying(RhythmOn(0x1F));
	std::vector<double> hats;
	for (int i = 0; i < 400; i++)
	{
		RenderStereo(*chip, 1);
		// The snare's phase is the hi-hat's, doubled.
		ASSERT_EQ(chip->snareDrumOperator->phase, chip->highHatOperator->phase * 2);
	}
	EXPECT_GT(RMS(RenderStereo(*chip, 4000)), 0.01);

	// Retuning channel 7 retunes the hi-hat, and the snare with it.
	const double before = chip->highHatOperator->phaseGenerator.phaseIncrement;
	chip->WriteReg(0xA7, 0x90);
	EXPECT_GT(chip->highHatOperator->phaseGenerator.phaseIncrement, before);
	RenderStereo(*chip, 1);
	EXPECT_EQ(chip->snareDrumOperator->phase, chip->highHatOperator->phase * 2);

	// Clearing a key bit keys nothing off.
	chip->WriteReg(0xBD, 0x20);
	for (Operator *op : {chip->bassDrumOperator2.get(), static_cast<Operator *>(chip->snareDrumOperator.get())})
		EXPECT_NE(op->envelopeGenerator.stage, EnvelopeGenerator::RELEASE);
}

TEST(OPL3Port, BassDrumOperatorsReadRegistersOnlyOnRefresh)
{
	auto chip = PortPlaying(RhythmOn(0x10));
	Operator &bd = *chip->bassDrumOperator1;
	const int mult = bd.mult;
	chip->WriteReg(0x30, 0x27); // channel 6's first operator, MULT 7
	EXPECT_EQ(bd.mult, mult);
	EXPECT_EQ(chip->operators[0][0x10]->mult, 7);
	chip->WriteReg(0xA6, 0x58);
	EXPECT_EQ(bd.mult, 7);
}

TEST(OPL3Port, ChannelGains)
{
	auto chip = MakePort();
	Channel &ch = *chip->channels[0][2];
	EXPECT_EQ(ch.leftGain, 1.0);
	EXPECT_EQ(ch.rightGain, 1.0);
	chip->WriteReg(0xC2, 0x10);
	EXPECT_EQ(ch.leftGain, 0.3333);
	EXPECT_EQ(ch.rightGain, 0.3333);
	chip->WriteReg(0x105, 1);
	// Turning OPL3 mode on forces every output bit on.
	EXPECT_EQ(chip->registers[0xC2], 0xF0 | 0x10);
	EXPECT_EQ(chip->registers[0x1C8], 0xF0);
	EXPECT_EQ(ch.leftGain, 0.3333);
	EXPECT_EQ(ch.rightGain, 0.3333);
	chip->WriteReg(0xC2, 0x20);
	EXPECT_EQ(ch.leftGain, 0.0);
	EXPECT_EQ(ch.rightGain, 0.3333);

	auto panned = MakePort(true);
	Channel &p = *panned->channels[1][4];
	EXPECT_EQ(p.leftGain, 0.70710678118);
	panned->SetPanning(13, 0.2f, 0.4f);
	panned->WriteReg(0x105, 1);
	panned->WriteReg(0x1C4, 0x10);
	EXPECT_EQ(p.leftGain, 0.2f);
	EXPECT_EQ(p.rightGain, 0.4f);
}

TEST(OPL3Port, FourOperatorPairsHideTheSecondPosition)
{
	auto chip = MakePort();
	chip->WriteReg(0x104, 0x09);
	EXPECT_EQ(chip->channels[0][3], chip->channels2op[0][3]);
	chip->WriteReg(0x105, 1);
	EXPECT_EQ(chip->channels[0][0], chip->channels4op[0][0]);
	EXPECT_EQ(chip->channels[0][3], chip->disabledChannel.get());
	EXPECT_EQ(chip->channels[1][0], chip->channels4op[1][0]);
	EXPECT_EQ(chip->channels[1][3], chip->disabledChannel.get());
	EXPECT_EQ(chip->channels[0][1], chip->channels2op[0][1]);
	chip->WriteReg(0x104, 0x00);
	EXPECT_EQ(chip->channels[0][3], chip->channels2op[0][3]);
}

TEST(OPL3Port, ResetDoesNothingAndHighRegistersAreIgnored)
{
	auto a = PortPlaying(OneSineVoice({}));
	auto b = PortPlaying(OneSineVoice({}));
	RenderStereo(*a, 500);
	RenderStereo(*b, 500);
	b->Reset();
	b->WriteReg(0x200, 0xFF);
	b->WriteReg(0x2A0, 0xFF);
	b->WriteReg(-1, 0xFF);
	EXPECT_EQ(RenderStereo(*a, 2000), RenderStereo(*b, 2000));
}

TEST(OPL3Port, FeedbackMemory)
{
	FFMVoice v;
	v.feedback = 7;
	auto chip = PortPlaying(TwoOperatorFMVoice(v));
	Channel &ch = *chip->channels[0][0];
	bool nonzero = false;
	for (int i = 0; i < 200; i++)
	{
		RenderStereo(*chip, 1);
		// Only what rounding left over, ties to even.
		EXPECT_LE(std::fabs(ch.feedback[1]), 0.5);
		nonzero |= ch.feedback[1] != 0;
	}
	EXPECT_TRUE(nonzero);
	Apply(*chip, KeyChannel(0, v.fnum, v.block, false));
	Apply(*chip, KeyChannel(0, v.fnum, v.block, true));
	EXPECT_EQ(ch.feedback[0], 0.0);
	EXPECT_EQ(ch.feedback[1], 0.0);
}

TEST(OPL3Port, AChannelWithItsCarrierOffChangesNothing)
{
	FFMVoice v;
	auto chip = PortPlaying(TwoOperatorFMVoice(v));
	Channel2op &ch = *chip->channels2op[0][0];
	ch.op2->envelopeGenerator.stage = EnvelopeGenerator::OFF;
	const double phase = ch.op1->phaseGenerator.phase;
	EXPECT_EQ(ch.getChannelOutput(*chip), 0.0);
	EXPECT_EQ(ch.op1->phaseGenerator.phase, phase);
}
} // namespace
} // namespace OPL3Port
