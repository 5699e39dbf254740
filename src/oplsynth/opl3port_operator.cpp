/*
 * Builds the shared tables once, turns register fields into envelope and phase settings, and steps
 * each operator once per sample. A step runs the envelope from attack through decay, sustain and
 * release to off, adds key-scale attenuation, total level and optional tremolo, converts the sum
 * to a linear factor through dB2Level, advances the phase with optional vibrato and reads the
 * chosen waveform. Rhythm operators reuse that envelope step but build output from the high-hat
 * and top-cymbal phases and one shared random source.
 */
#include "oplsynth/opl3port_operator.h"

#include <algorithm>
#include <cmath>

#include "core/m_random.h"
#include "oplsynth/opl3port.h"

namespace OPL3Port
{
FTables *Tables = nullptr;

namespace
{
// The noise of the rhythm operators; one generator for every chip of the
// port, in the global list like every other generator.
FRandom pr_opl3port;

double Random()
{
	return pr_opl3port.GenRand32() / 4294967295.0;
}

constexpr double MULTIPLES[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};
constexpr double KSL_LAST[16] = {0, -9, -12, -13.875, -15, -16.125, -16.875, -17.625, -18, -18.75, -19.125, -19.5,
	-19.875, -20.25, -20.625, -21};
// Indexed by the 2-bit ksl field; ksl 0 multiplies by 0 and so turns key-scale attenuation off.
constexpr double KSL_FACTOR[4] = {0, 1, 0.5, 2};
constexpr double LOG2_10 = 3.3219280948873626;

// Times of the envelope by actual rate, in milliseconds: the whole stage and
// its 10 %-90 % part. Infinite below rate 4.
struct FTimes
{
	double full, tenToNinety;
};
constexpr double INF = INFINITY;
// Indexed by actual rate 0-63; the zero times at the top make xAttackIncrement infinite, which
// ends the attack at once.
constexpr FTimes ATTACK_TIMES[64] = {
	{INF, INF}, {INF, INF}, {INF, INF}, {INF, INF}, {2826.24, 1482.75}, {2252.8, 1155.07},
	{1884.16, 991.23}, {1597.44, 868.35}, {1413.12, 741.38}, {1126.4, 577.54}, {942.08, 495.62}, {798.72, 434.18},
	{706.56, 370.69}, {563.2, 288.77}, {471.04, 247.81}, {399.36, 217.09}, {353.28, 185.34}, {281.6, 144.38},
	{235.52, 123.9}, {199.68, 108.54}, {176.76, 92.67}, {140.8, 72.19}, {117.76, 61.95}, {99.84, 54.27},
	{88.32, 46.34}, {70.4, 36.1}, {58.88, 30.98}, {49.92, 27.14}, {44.16, 23.17}, {35.2, 18.05},
	{29.44, 15.49}, {24.96, 13.57}, {22.08, 11.58}, {17.6, 9.02}, {14.72, 7.74}, {12.48, 6.78},
	{11.04, 5.79}, {8.8, 4.51}, {7.36, 3.87}, {6.24, 3.39}, {5.52, 2.9}, {4.4, 2.26},
	{3.68, 1.94}, {3.12, 1.7}, {2.76, 1.45}, {2.2, 1.13}, {1.84, 0.97}, {1.56, 0.85},
	{1.4, 0.73}, {1.12, 0.61}, {0.92, 0.49}, {0.8, 0.43}, {0.7, 0.37}, {0.56, 0.31},
	{0.46, 0.26}, {0.42, 0.22}, {0.38, 0.19}, {0.3, 0.14}, {0.24, 0.11}, {0.2, 0.11},
	{0, 0}, {0, 0}, {0, 0}, {0, 0},
};
constexpr FTimes DECAY_TIMES[64] = {
	{INF, INF}, {INF, INF}, {INF, INF}, {INF, INF}, {39280.64, 8212.48}, {31416.32, 6574.08},
	{26173.44, 5509.12}, {22446.08, 4730.88}, {19640.32, 4106.24}, {15708.16, 3287.04}, {13086.72, 2754.56}, {11223.04, 2365.44},
	{9820.16, 2053.12}, {7854.08, 1643.52}, {6543.36, 1377.28}, {5611.52, 1182.72}, {4910.08, 1026.56}, {3927.04, 821.76},
	{3271.68, 688.64}, {2805.76, 591.36}, {2455.04, 513.28}, {1936.52, 410.88}, {1635.84, 344.34}, {1402.88, 295.68},
	{1227.52, 256.64}, {981.76, 205.44}, {817.92, 172.16}, {701.44, 147.84}, {613.76, 128.32}, {490.88, 102.72},
	{488.96, 86.08}, {350.72, 73.92}, {306.88, 64.16}, {245.44, 51.36}, {204.48, 43.04}, {175.36, 36.96},
	{153.44, 32.08}, {122.72, 25.68}, {102.24, 21.52}, {87.68, 18.48}, {76.72, 16.04}, {61.36, 12.84},
	{51.12, 10.76}, {43.84, 9.24}, {38.36, 8.02}, {30.68, 6.42}, {25.56, 5.38}, {21.92, 4.62},
	{19.2, 4.02}, {15.36, 3.22}, {12.8, 2.68}, {10.96, 2.32}, {9.6, 2.02}, {7.68, 1.62},
	{6.4, 1.35}, {5.48, 1.15}, {4.8, 1.01}, {3.84, 0.81}, {3.2, 0.69}, {2.74, 0.58},
	{2.4, 0.51}, {2.4, 0.51}, {2.4, 0.51}, {2.4, 0.51},
};

int RateOffset(int ksr, int keyScaleNumber)
{
	// With ksr set the whole key scale number adds to the rate, else only its top bits: for 10,
	// ksr 1 adds 10 and ksr 0 adds 2.
	return ksr ? keyScaleNumber : keyScaleNumber >> 2;
}

int ActualRate(int rate, int ksr, int keyScaleNumber)
{
	return std::min(63, rate * 4 + RateOffset(ksr, keyScaleNumber));
}

double DecibelIncrement(int actualRate)
{
	// Decay and release both read the decay table; rates below 4 give an increment of 0, so the
	// envelope holds.
	const double t = DECAY_TIMES[actualRate].tenToNinety;
	if (std::isinf(t))
		return 0;
	return 0.00019193871378214754 / (t * 0.001);
}

// Index into a 1024-entry waveform from a phase in cycles.
int WaveIndex(double cycles)
{
	// The mask wraps any phase, negative included: 1.25 cycles gives 1280, masked to 256, a
	// quarter cycle.
	return int(RoundIndex(cycles * 1024) & 1023);
}
} // namespace

FTables::FTables()
{
	double *sine = waveforms[0];
	double theta = 0;
	const double step = 2 * M_PI / 1024;
	for (int i = 0; i < 1024; i++)
	{
		sine[i] = std::sin(theta);
		theta += step;
	}
	for (int i = 0; i < 1024; i++)
	{
		const int quarter = i / 256;
		// Waveforms 1-5 are cut, repeated or squeezed copies of the sine, and 6 is a square.
		waveforms[1][i] = i < 512 ? sine[i] : 0;
		waveforms[2][i] = sine[i % 512];
		waveforms[3][i] = (quarter == 0 || quarter == 2) ? sine[i % 256] : 0;
		waveforms[4][i] = i < 512 ? sine[2 * i] : 0;
		waveforms[5][i] = i < 512 ? sine[2 * (i % 256)] : 0;
		waveforms[6][i] = i < 512 ? 1 : -1;
	}
	for (int i = 0; i < 512; i++)
	{
		// Halves every 16 entries from 1 at the start, and the second half mirrors it negated from
		// the end: entry 16 is 0.5, entry 1008 is -0.5.
		waveforms[7][i] = std::pow(2.0, -i / 16.0);
		waveforms[7][1023 - i] = -std::pow(2.0, -(i + 1) / 16.0);
	}
	for (int i = 0; i < 480; i++)
		dB2Level[i] = std::pow(10.0, -i / 40.0);
	for (int i = 0; i < 416; i++)
		attackTable[i] = -std::pow(2.0, i / 32.0 - 5);
	for (int dvb = 0; dvb < 2; dvb++)
	{
		const double cents = dvb ? 14 : 7;
		// Eight blocks of 1024 entries trace one vibrato cycle as frequency ratios: 0, half, full,
		// half, 0, then the same below 1, of 7 cents, or 14 with dvb set.
		const double blocks[8] = {1, std::pow(2.0, cents / 2 / 1200), std::pow(2.0, cents / 1200),
			std::pow(2.0, cents / 2 / 1200), 1, std::pow(2.0, -cents / 2 / 1200), std::pow(2.0, -cents / 1200),
			std::pow(2.0, -cents / 2 / 1200)};
		for (int i = 0; i < VIBRATO_TABLE_SIZE; i++)
			vibrato[dvb][i] = blocks[i / 1024];
	}
	const double steps[2] = {0.00014884544211119158, 0.0007144581221337195};
	for (double *t : {tremolo[0], tremolo[1]})
		std::fill_n(t, TREMOLO_TABLE_SIZE, 0.0);
	// Both tables start at their lowest value, rise until the first reaches 0, then fall until it
	// reaches -1; the second follows the same index count, and leftover entries keep 0.
	tremolo[0][0] = -1;
	tremolo[1][0] = -4.8;
	int i = 0;
	while (tremolo[0][i] < 0 && i + 1 < TREMOLO_TABLE_SIZE)
	{
		tremolo[0][i + 1] = tremolo[0][i] + steps[0];
		tremolo[1][i + 1] = tremolo[1][i] + steps[1];
		i++;
	}
	while (tremolo[0][i] > -1 && i < TREMOLO_TABLE_SIZE - 1)
	{
		tremolo[0][i + 1] = tremolo[0][i] - steps[0];
		tremolo[1][i + 1] = tremolo[1][i] - steps[1];
		i++;
	}
}

// ---- Envelope ----

void EnvelopeGenerator::setActualSustainLevel(int sl)
{
	sustainLevel = sl == 15 ? -93 : sl * -3;
}

void EnvelopeGenerator::setTotalLevel(int tl)
{
	totalLevel = tl * -0.75;
}

void EnvelopeGenerator::setAtennuation(int f_number, int block, int ksl)
{
	const int row = (f_number >> 6) & 15;
	// Each block below 7 adds 3 to the row's value, never above 0: row 15 gives -21 at block 7 and
	// 0 at block 0.
	const double table = std::min(0.0, KSL_LAST[row] + 3 * (7 - block));
	attenuation = table * KSL_FACTOR[ksl];
}

void EnvelopeGenerator::setActualAttackRate(int attackRate, int ksr, int keyScaleNumber)
{
	actualAttackRate = ActualRate(attackRate, ksr, keyScaleNumber);
	const FTimes &t = ATTACK_TIMES[actualAttackRate];
	// x never moves, so the envelope stays in attack at the level key-on gave it.
	if (std::isinf(t.tenToNinety))
	{
		xAttackIncrement = 0;
		xMinimumInAttack = LOG2_10;
		return;
	}
	const double q = t.tenToNinety * 0.001;
	xAttackIncrement = -0.000089505355539302 / q;
	if (std::isinf(xAttackIncrement))
	{
		// Zero time: the attack completes at the first step, and the
		// minimum is never read (the formula would give 0 × infinity).
		xMinimumInAttack = LOG2_10;
		return;
	}
	const double full = std::trunc(t.full * 49.716);
	const double tenToNinety = std::trunc(std::trunc(q * 49716) - 1.2871173381742689 / xAttackIncrement);
	xMinimumInAttack = LOG2_10 - xAttackIncrement * (full - tenToNinety);
}

void EnvelopeGenerator::setActualDecayRate(int decayRate, int ksr, int keyScaleNumber)
{
	actualDecayRate = ActualRate(decayRate, ksr, keyScaleNumber);
	dBdecayIncrement = DecibelIncrement(actualDecayRate);
}

void EnvelopeGenerator::setActualReleaseRate(int releaseRate, int ksr, int keyScaleNumber)
{
	actualReleaseRate = ActualRate(releaseRate, ksr, keyScaleNumber);
	dBreleaseIncrement = DecibelIncrement(actualReleaseRate);
}

double EnvelopeGenerator::getEnvelope(const OPL3 &chip, int egt, int am)
{
	switch (stage)
	{
	case ATTACK:
		// An increment of -infinity means zero attack time, so this branch is skipped straight to
		// decay.
		if (envelope < -0.1875 && xAttackIncrement != -INFINITY)
		{
			// Clamped in double, so no infinity reaches the conversion.
			double index = std::nearbyint((x + 5) * 32);
			// Keeps the index inside attackTable's 416 entries; x = -infinity, after a key-on at
			// envelope 0, lands on entry 0.
			index = index >= 0 ? std::min(index, 415.0) : 0.0;
			envelope = Tables->attackTable[int(index)];
			x += xAttackIncrement;
			break;
		}
		// Ending the attack at exactly 0 and falling through lets decay begin in the same step.
		envelope = 0;
		stage = DECAY;
		[[fallthrough]];
	case DECAY:
		// Decay stops at half of sustainLevel, matching the halving of attenuation and totalLevel
		// below: sl 4 gives -12 and stops decay at -6.
		if (envelope > sustainLevel / 2)
		{
			envelope -= dBdecayIncrement;
			break;
		}
		stage = SUSTAIN;
		[[fallthrough]];
	case SUSTAIN:
		// egt 1 holds the sustain level; egt 0 falls on into release without any key-off.
		if (egt == 1)
			break;
		[[fallthrough]];
	case RELEASE:
		if (envelope > -96)
			envelope -= dBreleaseIncrement;
		else
			stage = OFF;
		break;
	default:
		break;
	}
	double level = attenuation / 2 + totalLevel / 2 + envelope;
	if (am == 1)
		level += Tables->tremolo[chip.dam][chip.tremoloIndex] / 2;
	// A positive level clamps to entry 0, full scale; entries 480 and beyond are silence.
	const double index = std::nearbyint(-level * 4);
	if (index >= 480)
		return 0;
	return Tables->dB2Level[index > 0 ? int(index) : 0];
}

void EnvelopeGenerator::keyOn()
{
	// Starts x from the current level, so a retrigger resumes from where the envelope is, capped
	// at xMinimumInAttack; from -96 that is log2(96).
	x = std::min(std::log2(-envelope), xMinimumInAttack);
	stage = ATTACK;
}

void EnvelopeGenerator::keyOff()
{
	if (stage != OFF)
		stage = RELEASE;
}

// ---- Phase ----

void PhaseGenerator::setFrequency(int f_number, int block, int mult)
{
	// Each block doubles the increment and block 0 halves it; mult scales it through MULTIPLES.
	phaseIncrement = f_number * std::ldexp(1.0, block - 1) * MULTIPLES[mult] * 1.9073486328124998e-6;
}

double PhaseGenerator::getPhase(const OPL3 &chip, int vib)
{
	if (vib == 1)
		phase += phaseIncrement * Tables->vibrato[chip.dvb][chip.vibratoIndex];
	else
		phase += phaseIncrement;
	return phase;
}

// ---- Operator ----

void Operator::update_AM1_VIB1_EGT1_KSR1_MULT4(const OPL3 &chip)
{
	// Each decoder reads its group at the operator's base address; this one also recomputes
	// frequency and all three rates, since mult and ksr feed them.
	const int v = chip.registers[operatorBaseAddress + 0x20];
	am = (v >> 7) & 1;
	vib = (v >> 6) & 1;
	egt = (v >> 5) & 1;
	ksr = (v >> 4) & 1;
	mult = v & 15;
	phaseGenerator.setFrequency(f_number, block, mult);
	envelopeGenerator.setActualAttackRate(ar, ksr, keyScaleNumber);
	envelopeGenerator.setActualDecayRate(dr, ksr, keyScaleNumber);
	envelopeGenerator.setActualReleaseRate(rr, ksr, keyScaleNumber);
}

void Operator::update_KSL2_TL6(const OPL3 &chip)
{
	const int v = chip.registers[operatorBaseAddress + 0x40];
	ksl = (v >> 6) & 3;
	tl = v & 63;
	envelopeGenerator.setAtennuation(f_number, block, ksl);
	envelopeGenerator.setTotalLevel(tl);
}

void Operator::update_AR4_DR4(const OPL3 &chip)
{
	const int v = chip.registers[operatorBaseAddress + 0x60];
	ar = (v >> 4) & 15;
	dr = v & 15;
	envelopeGenerator.setActualAttackRate(ar, ksr, keyScaleNumber);
	envelopeGenerator.setActualDecayRate(dr, ksr, keyScaleNumber);
}

void Operator::update_SL4_RR4(const OPL3 &chip)
{
	const int v = chip.registers[operatorBaseAddress + 0x80];
	sl = (v >> 4) & 15;
	rr = v & 15;
	envelopeGenerator.setActualSustainLevel(sl);
	envelopeGenerator.setActualReleaseRate(rr, ksr, keyScaleNumber);
}

void Operator::update_5_WS3(const OPL3 &chip)
{
	ws = chip.registers[operatorBaseAddress + 0xE0] & 7;
}

void Operator::updateOperator(const OPL3 &chip, int ksn, int f_num, int blk)
{
	// Stored first, because each decoder below reads these values.
	keyScaleNumber = ksn;
	f_number = f_num;
	block = blk;
	update_AM1_VIB1_EGT1_KSR1_MULT4(chip);
	update_KSL2_TL6(chip);
	update_AR4_DR4(chip);
	update_SL4_RR4(chip);
	update_5_WS3(chip);
}

double Operator::StepEnvelope(const OPL3 &chip, bool storeWaveform, int &waveform)
{
	envelope = envelopeGenerator.getEnvelope(chip, egt, am);
	// In OPL2-compatible mode waveforms 4-7 fold onto 0-3, and a plain
	// operator keeps the folded value until the register is written again.
	waveform = ws & (chip._new * 4 + 3);
	if (storeWaveform)
		ws = waveform;
	return envelope;
}

double Operator::getOutput(double modulator, double outputPhase, int waveform) const
{
	return envelope * Tables->waveforms[waveform][WaveIndex(modulator + outputPhase)];
}

double Operator::getOperatorOutput(const OPL3 &chip, double modulator)
{
	if (envelopeGenerator.stage == EnvelopeGenerator::OFF)
		return 0;
	int waveform;
	StepEnvelope(chip, true, waveform);
	phase = phaseGenerator.getPhase(chip, vib);
	return getOutput(modulator, phase, waveform);
}

void Operator::keyOn()
{
	// With attack rate 0 a key-on silences the operator instead of starting it; only a real key-on
	// resets the phase to 0.
	if (ar > 0)
	{
		envelopeGenerator.keyOn();
		phaseGenerator.keyOn();
	}
	else
		envelopeGenerator.stage = EnvelopeGenerator::OFF;
}

void Operator::keyOff()
{
	envelopeGenerator.keyOff();
}

// ---- Rhythm operators ----

double TopCymbalOperator::CymbalOutput(double ownPhase, double externalPhase, double env, int waveform) const
{
	// Passes only when the fractional part of 8 × own phase is at most 0.025: phase 0.125 gives c
	// = 1 and passes, phase 0.2 gives 1.6 and returns 0.
	const double c = ownPhase * 8;
	if (4 * (c - std::floor(c)) > 0.1)
		return 0;
	const double *wave = Tables->waveforms[waveform];
	const double modulation = env * wave[WaveIndex(externalPhase)];
	// The other operator's waveform value, scaled by the envelope, modulates the read at c.
	return 2 * env * wave[WaveIndex(c + modulation)];
}

double TopCymbalOperator::getOperatorOutput(const OPL3 &chip, double)
{
	if (envelopeGenerator.stage == EnvelopeGenerator::OFF)
		return 0;
	int waveform;
	const double env = StepEnvelope(chip, false, waveform);
	phase = phaseGenerator.getPhase(chip, vib);
	const Operator &hh = *chip.highHatOperator;
	// Uses the high hat's last stored phase scaled by its multiple, so the result depends on
	// whether the high hat has stepped yet this sample.
	return CymbalOutput(phase, hh.phase * MULTIPLES[hh.mult], env, waveform);
}

double HighHatOperator::getOperatorOutput(const OPL3 &chip, double)
{
	if (envelopeGenerator.stage == EnvelopeGenerator::OFF)
		return 0;
	int waveform;
	const double env = StepEnvelope(chip, false, waveform);
	phase = phaseGenerator.getPhase(chip, vib);
	const Operator &tc = *chip.topCymbalOperator;
	const double out = CymbalOutput(phase, tc.phase * MULTIPLES[tc.mult], env, waveform);
	// Outside the window the high hat returns noise, env times a value from 0 to 1, never
	// negative.
	return out == 0 ? env * Random() : out;
}

double SnareDrumOperator::getOperatorOutput(const OPL3 &chip, double modulator)
{
	if (envelopeGenerator.stage == EnvelopeGenerator::OFF)
		return 0;
	int waveform;
	const double env = StepEnvelope(chip, false, waveform);
	// Twice the high hat's last phase; the snare's own phase generator is not advanced here.
	phase = chip.highHatOperator->phase * 2;
	const double w = getOutput(modulator, phase, waveform);
	const double r = Random();
	// At ±1 the doubled wave passes through; other nonzero values keep only their sign with a
	// random magnitude up to 2 × env, and 0 stays 0.
	if (w / env == 1 || w / env == -1)
		return 2 * w;
	if (w > 0)
		return 2 * env * r;
	if (w < 0)
		return -2 * env * r;
	return 0;
}
} // namespace OPL3Port
