/*
 * Implements a floating-point OPL core. Each register write is stored in regs and at once turned
 * into per-operator values by UpdateOperator: phase increment, level, envelope coefficients and
 * wave window. Key bits move operators between states through KeyOn and KeyOff. Update renders in
 * blocks of at most BLOCK frames. RenderBlock fills the per-frame vibrato and tremolo arrays,
 * renders the rhythm section when it is on, then renders every channel that owns its operators,
 * summing into leftBlock and rightBlock, which Update scales into the caller's buffer. Each
 * operator frame is Step: advance the phase, run the envelope for the elapsed ticks, then read the
 * shared wave table.
 */
#include "oplsynth/dbopl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/m_random.h"

namespace
{
// The noise of the rhythm section; one generator for every chip of this
// core, in the global list like every other generator.
FRandom pr_dbopl;

// Indexed by the low four bits of an operator's 0x20 register; Reset folds each entry into
// freqMul.
constexpr double MULTIPLES[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};
// Copied to vibTable; RenderBlock reads one entry per 2^24 of vibPos, so VIBRATO_WRAP covers
// exactly these eight.
constexpr int VIBRATO[8] = {8, 4, 0, -4, -8, -4, 0, 4};
// WAVE_START and WAVE_MASK give each waveform its window in the shared table: Output reads
// wave[start + ((pos >> 16) & mask)], so waveform 0 reads entries 1024 to 2047 and waveform 2
// reads 1024 to 1535 twice per 1024 steps.
constexpr int WAVE_START[8] = {1024, 512, 1024, 768, 0, 0, 1280, 2048};
constexpr int WAVE_MASK[8] = {1023, 1023, 511, 511, 1023, 767, 512, 1023};
// Phase, in table steps, that KeyOn restarts each waveform at; it is shifted into 16.16 there.
constexpr uint32_t WAVE_KEYON_PHASE[8] = {0, 512, 0, 256, 0, 0, 0, 128};
// Indexed by ksOffset & 3 in SetEnvelopes; the whole quarters of the rate go into the power of two
// instead.
constexpr double ATTACK_CONST[4] = {1 / 2.82624, 1 / 2.25280, 1 / 1.88416, 1 / 1.59744};
constexpr double DECAY_CONST[4] = {1 / 39.28064, 1 / 31.41608, 1 / 26.17344, 1 / 22.44608};
constexpr uint8_t SKIP_MASKS[5] = {0xFF, 0xFE, 0xEE, 0xBA, 0xAA};
// KSL_MULTIPLIER scales the KSL table by the top two bits of register 0x40; KSL_TOP_ROW is the
// block-7 row, and each lower block subtracts 8 more.
constexpr double KSL_MULTIPLIER[4] = {0, 0.5, 0.25, 1.0};
constexpr uint8_t KSL_TOP_ROW[16] = {0, 24, 32, 37, 40, 43, 45, 47, 48, 50, 51, 52, 53, 54, 55, 56};
// Used both in freqMul and in envClock, so envelope ticks come at MASTER_RATE per second whatever
// sampleRate is.
constexpr double MASTER_RATE = 14318180.0 / 288;
constexpr uint32_t VIBRATO_WRAP = 8u << 24;
constexpr uint32_t TREMOLO_WRAP = 53u << 24;
// Update multiplies the summed block by this, so a sum of 10240 becomes 1.0.
constexpr float OUTPUT_SCALE = 1.0f / 10240;
// Both gains of every operator start here in full-pan mode, about 1/√2 each, until SetPanning
// changes a channel.
constexpr float FULLPAN_START = 0.70710677f;

// Built by the first reset in the process and kept for its life.
struct FSharedTables
{
	// Layout: 1024..2047 hold one sine period scaled to ±16384; 0..511 hold the same sine at
	// double rate; 2048..2303 hold two shifted 128-entry pieces; the rest stays zero.
	int16_t wave[3072];
	uint8_t ksl[8][16];

	FSharedTables()
	{
		std::memset(wave, 0, sizeof(wave));
		for (int i = 0; i < 1024; i++)
			wave[1024 + i] = int16_t(std::trunc(16384 * std::sin(2 * M_PI * i / 1024)));
		for (int i = 0; i < 512; i++)
			wave[i] = wave[1024 + 2 * i];
		for (int i = 0; i < 128; i++)
		{
			wave[2048 + i] = int16_t(wave[128 + i] - 16384);
			wave[2176 + i] = int16_t(wave[256 + i] + 16384);
		}
		// ksl[b][i] = max(0, KSL_TOP_ROW[i] − 8 × (7 − b)). For example, block 4 at index 15 gives
		// 56 − 24 = 32, and block 0 is all zero.
		for (int b = 0; b < 8; b++)
			for (int i = 0; i < 16; i++)
				ksl[b][i] = uint8_t(std::max(0, KSL_TOP_ROW[i] - 8 * (7 - b)));
	}
};

// A function-local static, so the tables are built once, on the first call, which Reset makes;
// every instance reads the same copy.
const FSharedTables &Shared()
{
	static const FSharedTables tables;
	return tables;
}

// Operator numbering: channel c of a bank uses operators bank × 18 + c and
// bank × 18 + 9 + c; the register offset of an operator follows the chip's
// layout of three channels per group of eight offsets.
struct FOpPlace
{
	int bank, channel, offset;
	bool second;
};

// Example: operator 22 is bank 1, channel 4, the first of its pair, at offset (4 / 3) × 8 + 4 % 3
// = 9; operator 13 is bank 0, channel 4, the second, at offset 12.
FOpPlace PlaceOf(int op)
{
	const int bank = op / 18;
	const int local = op % 18;
	const bool second = local >= 9;
	const int c = local % 9;
	return {bank, c, (c / 3) * 8 + (c % 3) + (second ? 3 : 0), second};
}

// Inverse of PlaceOf. Offsets 6, 7, 14, 15 and 22 upward name no operator and give -1, which
// WriteReg uses to ignore such writes; offset 9 of bank 1 gives back operator 22.
int OperatorAt(int bank, int offset)
{
	const int within = offset & 7;
	if (offset >= 22 || within >= 6)
		return -1;
	const int c = (offset >> 3) * 3 + within % 3;
	return bank * 18 + c + (within >= 3 ? 9 : 0);
}

// Channels 0 to 17 map bank by bank: channel 10 is bank 1, channel 1, so its operators are 19 and
// 28.
int FirstOp(int channel)
{
	return (channel / 9) * 18 + channel % 9;
}

int SecondOp(int channel)
{
	return FirstOp(channel) + 9;
}
} // namespace

#ifdef THYRREL_TEST_HOOKS
int16_t DBOPL::WaveTable(int i)
{
	return Shared().wave[i];
}

uint8_t DBOPL::KSLTable(int block, int i)
{
	return Shared().ksl[block][i];
}
#endif

// FullPan is set in the initializer because Reset reads it to choose the starting gains.
DBOPL::DBOPL(bool fullpan) : FullPan(fullpan)
{
	Reset();
}

OPLChipEmulator *DBOPLCreate(bool fullpan)
{
	return new DBOPL(fullpan);
}

void DBOPL::Reset()
{
	// Forces the shared tables to be built here, before any rendering.
	Shared();
	std::memset(regs, 0, sizeof(regs));
	std::memset(waveSel, 0, sizeof(waveSel));
	const float gain = FullPan ? FULLPAN_START : 1.0f;
	for (Op &o : ops)
	{
		// Fresh operators are in state OFF, so nothing renders until a key-on.
		o = Op{};
		o.left = o.right = gain;
	}
	sampleRate = 49716;
	rateRecip = 1.0 / sampleRate;
	for (int i = 0; i < 16; i++)
		freqMul[i] = MULTIPLES[i] * MASTER_RATE / 1024 * 65536 / sampleRate;
	std::memcpy(vibTable, VIBRATO, sizeof(vibTable));
	vibInc = uint32_t(8.0 * (1 << 24) / 8192 * 49715.9 / sampleRate);
	tremInc = uint32_t(53 * 3.7 * (1 << 24) / sampleRate);
	envClock = uint32_t(MASTER_RATE * 65536 / sampleRate);
	// Tremolo table: i from 0 to 52 maps to v rising from −13 to 0, falling to −26, then rising
	// from −25 to −14. Each multiplier is therefore at most 65536 (at i = 13), and the deep half
	// reaches 2^−0.8 × 65536 at i = 40. The shallow half uses v / 4.
	for (int i = 0; i < 53; i++)
	{
		const int v = i <= 13 ? i - 13 : i <= 40 ? 14 - i : i - 66;
		tremTable[i] = int(std::pow(2.0, v * 4.8 / 26 / 6) * 65536);
		const int t = v / 4;
		tremTable[53 + i] = int(std::pow(2.0, t * 1.2 / 6 / 6) * 65536);
	}
	vibPos = tremPos = 0;
	status = 0;
}

// True only in OPL3 mode and for channels 0–2 of a bank, read from bit bank × 3 + channel of
// register 0x104; channel 10 tests bit 4.
bool DBOPL::PairActive(int firstChannel) const
{
	const int c = firstChannel % 9;
	if (!OPL3Mode() || c > 2)
		return false;
	return regs[0x104] & (1 << ((firstChannel / 9) * 3 + c));
}

// The channel whose frequency and connection registers drive a channel's
// operators: the pair's first channel for the second of an active pair.
int DBOPL::OwnerChannel(int channel) const
{
	const int c = channel % 9;
	if (c >= 3 && c <= 5 && PairActive(channel - 3))
		return channel - 3;
	return channel;
}

// Recomputes everything an operator derives from its own registers and wave select, and from its
// owner channel's 0xA0, 0xB0 and 0xC0. Any write that can change either must call it.
void DBOPL::UpdateOperator(int op)
{
	Op &o = ops[op];
	const FOpPlace p = PlaceOf(op);
	const int base = p.bank << 8;
	const int r20 = regs[base + 0x20 + p.offset];
	const int r40 = regs[base + 0x40 + p.offset];
	const int r60 = regs[base + 0x60 + p.offset];
	const int r80 = regs[base + 0x80 + p.offset];
	const int owner = OwnerChannel(p.bank * 9 + p.channel);
	const int obase = (owner / 9) << 8;
	const int oc = owner % 9;
	const int a0 = regs[obase + 0xA0 + oc];
	const int b0 = regs[obase + 0xB0 + oc];
	const int c0 = regs[obase + 0xC0 + oc];

	const int f = ((b0 & 3) << 8) | a0;
	const int block = (b0 >> 2) & 7;
	o.fnumHigh = f >> 7;
	// Key scale is two steps per block plus one fnum bit, chosen by bit 6 of 0x08; without bit 4
	// of 0x20 only ks / 4 is kept. For example, block 4 with fnum 0x200 and bit 6 clear gives 9,
	// or 2 when shifted.
	int ks = block * 2 + ((regs[0x08] & 0x40) ? (f >> 8) & 1 : (f >> 9) & 1);
	if (!(r20 & 0x10))
		ks >>= 2;
	o.ksOffset = ks;
	// Phase increment in 16.16: the 10-bit fnum shifted by the block, scaled by the multiplier's
	// freqMul.
	o.incr = uint32_t(std::trunc(double(uint32_t(f) << block) * freqMul[r20 & 15]));
	const double ksl = KSL_MULTIPLIER[r40 >> 6] * Shared().ksl[block][f >> 6];
	// Level in eighths of a power of two, with a 2^−14 that Output's tremolo factor offsets. At
	// total level 0, no KSL and untouched tremolo (65536 × 0.0625 = 4096), a table peak of 16384
	// comes out as 4096.
	o.vol = std::pow(2.0, ((r40 & 63) + ksl) * -0.125 - 14);
	SetEnvelopes(o, r60 >> 4, r60 & 15, r80 & 15);

	const int sl = r80 >> 4;
	// Sustain level as an amplitude, halving every two steps; 15 means zero, so decay runs to
	// silence.
	o.sustain = sl == 15 ? 0.0 : std::pow(2.0, -sl / 2.0);
	const bool hold = r20 & 0x20;
	// A change of the hold bit moves a sustaining operator between the held state and the one that
	// keeps falling at the release rate.
	if (hold != o.hold)
	{
		if (o.state == SUSTAIN && !hold)
			o.state = SUSTAIN_NOHOLD;
		else if (o.state == SUSTAIN_NOHOLD && hold)
			o.state = SUSTAIN;
		o.hold = hold;
	}
	o.vib = r20 & 0x40;
	o.trem = r20 & 0x80;

	// Feedback is set only for a first operator: fb 1 gives 1 << 9, which Feedback applies to the
	// sum of its last two outputs.
	if (!p.second)
	{
		const int fb = (c0 >> 1) & 7;
		o.fbMul = fb == 0 ? 0 : 1 << (fb + 8);
	}

	// Only four waveforms outside OPL3 mode; waveSel keeps all bits, so UpdateAll re-masks it
	// after a mode switch.
	const int wave = waveSel[p.bank][p.offset] & (OPL3Mode() ? 7 : 3);
	o.wave = uint8_t(wave);
	o.waveStart = WAVE_START[wave];
	o.waveMask = WAVE_MASK[wave];
}

void DBOPL::SetEnvelopes(Op &o, int ar, int dr, int rr)
{
	const int k = o.ksOffset;
	// Attack rate 0 makes the polynomial the identity, so amp never rises and the operator never
	// leaves attack.
	if (ar == 0)
	{
		o.a0 = 0;
		o.a1 = 1;
		o.a2 = o.a3 = 0;
		o.attackMask = 0;
		o.skipMask = 0;
	}
	else
	{
		// The cubic attack amp' = a3·amp³ + a2·amp² + a1·amp + a0 runs once per frame in Envelope;
		// g doubles per rate step and takes ATTACK_CONST within it.
		const double g = std::pow(2.0, ar + (k >> 2) - 1) * ATTACK_CONST[k & 3] / sampleRate;
		o.a0 = 0.0377 * g;
		o.a1 = 10.73 * g + 1;
		o.a2 = -17.57 * g;
		o.a3 = 7.42 * g;
		const int s = ar * 4 + k;
		// Steps come every 2^(12 − s/4) envelope ticks. For example, ar 5 with ksOffset 2 gives s
		// = 22 and mask 127, one step each 128 ticks; from s/4 = 13 on, every tick is a step.
		o.attackMask = (s >> 2) <= 12 ? (1u << (12 - (s >> 2))) - 1 : 0;
		o.skipMask = s <= 48 ? SKIP_MASKS[4 - (k & 3)] : 0xFF;
		// From s = 60 the attack is instant: a0 = 2 puts amp above 1 on the first frame, and the
		// first step moves to decay.
		if (s >= 60)
		{
			o.a0 = 2;
			o.a1 = o.a2 = o.a3 = 0;
		}
	}
	// Decay and release share one shape: a per-frame multiplier below 1 and a step mask on the
	// attack's scale. Rate 0 gives multiplier 1, so the level holds.
	auto falling = [&](int rate, double &mul, uint32_t &mask) {
		if (rate == 0)
		{
			mul = 1;
			mask = 0;
			return;
		}
		mul = std::pow(2.0, -7.4493 * DECAY_CONST[k & 3] / sampleRate * std::pow(2.0, rate + (k >> 2)));
		const int n = (rate * 4 + k) >> 2;
		mask = n > 12 ? 0 : (1u << (12 - n)) - 1;
	};
	falling(dr, o.decayMul, o.decayMask);
	falling(rr, o.releaseMul, o.releaseMask);
}

void DBOPL::UpdateAll()
{
	for (int i = 0; i < OPERATORS; i++)
		UpdateOperator(i);
}

// Refreshes both operators and, for an active pair, the two of channel + 3, whose frequency comes
// from this channel.
void DBOPL::SetFrequency(int channel)
{
	UpdateOperator(FirstOp(channel));
	UpdateOperator(SecondOp(channel));
	if (PairActive(channel))
	{
		UpdateOperator(FirstOp(channel + 3));
		UpdateOperator(SecondOp(channel + 3));
	}
}

// An operator already keyed by either source keeps its phase, state and act. A new key-on restarts
// the phase but not amp, so attack rises from the current level.
void DBOPL::KeyOn(Op &o, uint32_t bit)
{
	if (o.act)
		return;
	o.phase = WAVE_KEYON_PHASE[o.wave] << 16;
	o.state = ATTACK;
	o.act = bit;
}

// Release starts only once no key source is left; an OFF operator stays OFF.
void DBOPL::KeyOff(Op &o, uint32_t bit)
{
	if (!o.act)
		return;
	o.act &= ~bit;
	if (!o.act && o.state != OFF)
		o.state = RELEASE;
}

void DBOPL::WriteChannelFreq(int bank, int reg, int v)
{
	const int channel = bank * 9 + (reg & 15);
	// Writes to the second channel of an active pair are dropped without being stored, since that
	// channel's frequency comes from its owner.
	if (OwnerChannel(channel) != channel)
		return;
	regs[(bank << 8) | reg] = uint8_t(v);
	SetFrequency(channel);
	// Only 0xB0 carries the key bit (0x20); the key follows the bit on every write, and KeyOn
	// ignores operators already keyed.
	if ((reg & 0xF0) != 0xB0)
		return;
	int chans[2] = {channel, PairActive(channel) ? channel + 3 : -1};
	for (int ch : chans)
	{
		if (ch < 0)
			continue;
		for (int op : {FirstOp(ch), SecondOp(ch)})
		{
			if (v & 0x20)
				KeyOn(ops[op], 1);
			else
				KeyOff(ops[op], 1);
		}
	}
}

void DBOPL::WriteRhythm(int v)
{
	struct FInstrument
	{
		int bit;
		int ops[2];
	};
	// Hi-hat, top cymbal, tom-tom, snare, bass drum.
	static constexpr FInstrument INSTRUMENTS[5] = {
		{0x01, {7, -1}}, {0x02, {17, -1}}, {0x04, {8, -1}}, {0x08, {16, -1}}, {0x10, {6, 15}},
	};
	const bool rhythm = v & 0x20;
	for (const FInstrument &in : INSTRUMENTS)
	{
		for (int op : in.ops)
		{
			if (op < 0)
				continue;
			// Key bit 2 keeps rhythm keys apart from the 0xB0 key of the same operators; with the
			// rhythm bit clear, every drum is keyed off.
			if (rhythm && (v & in.bit))
			{
				KeyOn(ops[op], 2);
				UpdateOperator(op);
			}
			else
				KeyOff(ops[op], 2);
		}
	}
}

void DBOPL::WriteReg(int reg, int v)
{
	if (reg < 0 || reg > 0x1FF)
		return;
	v &= 0xFF;
	// The high byte picks the bank, so 0x1A3 is the 0xA3 register of channel 12.
	const int bank = reg >> 8;
	const int r = reg & 0xFF;
	// Frequency registers bypass the store below because WriteChannelFreq may drop them.
	if ((r >= 0xA0 && r <= 0xA8) || (r >= 0xB0 && r <= 0xB8))
	{
		WriteChannelFreq(bank, r, v);
		return;
	}
	regs[reg] = uint8_t(v);
	if (reg == 0x04)
	{
		if (v & 0x80)
			status = 0;
		return;
	}
	if (reg == 0x104)
	{
		// Bit i of 0x104 flags pair i, whose first channels are 0, 1, 2, 9, 10 and 11. Every
		// operator is then refreshed because owner channels change.
		for (int i = 0; i < 6; i++)
		{
			const int first = (i / 3) * 9 + i % 3;
			ops[FirstOp(first)].first4op = v & (1 << i);
			ops[FirstOp(first + 3)].attached4op = v & (1 << i);
		}
		UpdateAll();
		return;
	}
	// 0x105 switches OPL3 mode and 0x08 holds the key-scale bit; every operator reads both.
	if (reg == 0x105 || reg == 0x08)
	{
		UpdateAll();
		return;
	}
	if ((r >= 0x20 && r <= 0x95) || (r >= 0xE0 && r <= 0xF5))
	{
		// The low five bits are the operator offset; writes at unmapped offsets are stored but
		// change nothing.
		const int op = OperatorAt(bank, r & 0x1F);
		if (op < 0)
			return;
		if (r >= 0xE0)
			waveSel[bank][r & 0x1F] = uint8_t(v);
		UpdateOperator(op);
		return;
	}
	// Only bank 0's 0xBD drives rhythm; 0x1BD is just stored.
	if (reg == 0xBD)
	{
		WriteRhythm(v);
		return;
	}
	if (r >= 0xC0 && r <= 0xC8)
	{
		const int channel = bank * 9 + (r & 15);
		Op &first = ops[FirstOp(channel)];
		// Outside full-pan mode, bits 4 and 5 set the channel's gains on its first operator, which
		// Out reads.
		if (!FullPan)
		{
			first.left = (v & 0x10) ? 1.0f : 0.0f;
			first.right = (v & 0x20) ? 1.0f : 0.0f;
		}
		UpdateOperator(FirstOp(channel));
	}
}

void DBOPL::SetPanning(int c, float left, float right)
{
	if (!FullPan || c < 0 || c > 17)
		return;
	// The gains sit on the channel's first operator, so channel 12 sets operator 21.
	Op &o = ops[c < 9 ? c : c + 9];
	o.left = left;
	o.right = right;
}

void DBOPL::Envelope(Op &o)
{
	// genPos carries the envelope clock in 16.16: n whole ticks have passed since the last frame,
	// and the fraction stays for the next.
	const uint32_t n = o.genPos >> 16;
	o.genPos &= 0xFFFF;
	switch (o.state)
	{
	case ATTACK:
		// amp moves every frame, while stepAmp, which Output plays, changes only on step ticks,
		// those where envStep lands on a multiple of mask + 1.
		o.amp = ((o.a3 * o.amp + o.a2) * o.amp + o.a1) * o.amp + o.a0;
		for (uint32_t i = 0; i < n; i++)
		{
			if ((++o.envStep & o.attackMask) != 0)
				continue;
			if (o.amp > 1)
			{
				o.amp = 1;
				o.stepAmp = 1;
				o.state = DECAY;
			}
			// skipPos walks one bit left per step, and only steps whose bit is in skipMask publish
			// amp.
			o.skipPos = o.skipPos ? uint8_t(o.skipPos << 1) : 1;
			if (o.skipPos & o.skipMask)
				o.stepAmp = o.amp;
		}
		break;
	case DECAY:
		if (o.amp > o.sustain)
			o.amp *= o.decayMul;
		for (uint32_t i = 0; i < n; i++)
		{
			if ((++o.envStep & o.decayMask) != 0)
				continue;
			// On reaching sustain, hold clamps and freezes the level; without hold the operator
			// keeps falling at the release rate.
			if (o.amp <= o.sustain)
			{
				if (o.hold)
				{
					o.state = SUSTAIN;
					o.amp = o.sustain;
				}
				else
					o.state = SUSTAIN_NOHOLD;
			}
			o.stepAmp = o.amp;
		}
		break;
	case RELEASE:
	case SUSTAIN_NOHOLD:
		if (o.amp > 1e-8)
			o.amp *= o.releaseMul;
		for (uint32_t i = 0; i < n; i++)
		{
			if ((++o.envStep & o.releaseMask) != 0)
				continue;
			// Below 1e-8 the level is zero; only a released operator turns OFF, while a non-held
			// sustain stays live at zero until key-off.
			if (o.amp <= 1e-8)
			{
				o.amp = 0;
				if (o.state == RELEASE)
					o.state = OFF;
			}
			o.stepAmp = o.amp;
		}
		break;
	case SUSTAIN:
		o.envStep += n;
		break;
	default:
		break;
	}
}

void DBOPL::Output(Op &o, uint32_t m, uint32_t trem)
{
	// An OFF operator keeps its last out and prevOut.
	if (o.state == OFF)
		return;
	o.prevOut = o.out;
	// m is a 16.16 phase offset; through Mod, one unit of a modulator's output moves one table
	// step.
	const uint32_t index = ((o.wavePos + m) >> 16) & uint32_t(o.waveMask);
	o.out = int32_t(std::trunc(Shared().wave[o.waveStart + index] * (o.stepAmp * o.vol) * (trem * 0.0625)));
}

void DBOPL::Step(Op &o, int32_t vib, uint32_t m, uint32_t trem)
{
	// wavePos takes the phase before this frame's increment, so Output reads the current position.
	o.wavePos = o.phase;
	// The product reaches 2^27 × 640: 64 bits (a 32-bit product overflows
	// for high notes with vibrato).
	o.phase += o.incr + uint32_t(int64_t(o.incr) * vib / 65536);
	o.genPos += envClock;
	Envelope(o);
	Output(o, m, trem);
}

int32_t DBOPL::Feedback(const Op &o) const
{
	// Half the sum of the last two outputs times fbMul. For example, outputs 100 and 300 with
	// fbMul 512 give 102400, an offset of 1.5625 table steps.
	return int32_t((int64_t(o.prevOut) + o.out) * o.fbMul / 2);
}

int32_t DBOPL::VibInput(const Op &o, int frame) const
{
	if (!o.vib || o.state == OFF)
		return 0;
	// vibBlock (±8, halved for shallow vibrato) scaled by the fnum's top three bits: 8 × 7 / 8 ×
	// 4587520 / 50000 = 642, which Step turns into incr × 642 / 65536, about 1% up.
	return ((vibBlock[frame] * o.fnumHigh) / 8) * 4587520 / 50000;
}

uint32_t DBOPL::TremInput(const Op &o, int frame) const
{
	// 65536 leaves the level as it is; the tremolo tables only go lower.
	return o.trem ? tremBlock[frame] : 65536;
}

void DBOPL::Out(int frame, int32_t value, const Op &gainOp)
{
	// In OPL3 mode each channel is panned by its first operator's gains; otherwise everything goes
	// to leftBlock, and Update copies it to both sides.
	if (OPL3Mode())
	{
		leftBlock[frame] += float(value) * gainOp.left;
		rightBlock[frame] += float(value) * gainOp.right;
	}
	else
		leftBlock[frame] += float(value);
}

namespace
{
uint32_t Mod(int32_t out)
{
	// Negative outputs wrap, which the unsigned phase sum treats as a step back.
	return uint32_t(int64_t(out) * 65536);
}

bool AllOff(const DBOPL::Op *const *list, int count)
{
	// Lets whole channels be skipped; while all their operators are OFF, their phases do not
	// advance.
	for (int i = 0; i < count; i++)
		if (list[i]->state != DBOPL::OFF)
			return false;
	return true;
}
} // namespace

void DBOPL::RenderRhythm(int frames)
{
	Op &bd1 = ops[6], &bd2 = ops[15], &tom = ops[8];
	Op &hh = ops[7], &sd = ops[16], &cy = ops[17];
	// Bit 0 of 0xC6 clear means bd1, with feedback, modulates bd2; set means only bd2 plays,
	// unmodulated, and bd1 does not advance.
	const bool bdSeries = !(regs[0xC6] & 1);
	const Op *bdOps[2] = {&bd1, &bd2};
	if (!AllOff(bdOps, 2))
	{
		for (int f = 0; f < frames; f++)
		{
			if (bdSeries)
			{
				const int32_t fb = Feedback(bd1);
				Step(bd1, VibInput(bd1, f), uint32_t(fb), TremInput(bd1, f));
				Step(bd2, VibInput(bd2, f), Mod(bd1.out), TremInput(bd2, f));
			}
			else
				Step(bd2, VibInput(bd2, f), 0, TremInput(bd2, f));
			// Drum outputs count twice. The bass drum uses bd1's gains, while tom, hi-hat, snare
			// and cymbal all use those of operator 8.
			Out(f, 2 * bd2.out, bd1);
		}
	}
	if (tom.state != OFF)
	{
		for (int f = 0; f < frames; f++)
		{
			Step(tom, VibInput(tom, f), 0, TremInput(tom, f));
			Out(f, 2 * tom.out, tom);
		}
	}
	const Op *group[3] = {&hh, &sd, &cy};
	if (AllOff(group, 3))
		return;
	for (int f = 0; f < frames; f++)
	{
		const uint32_t c1 = hh.phase >> 16;
		const uint32_t c3 = cy.phase >> 16;
		// p is 2 or 0, mixed from phase bits of hi-hat and cymbal, and is shared by all three
		// operators.
		const uint32_t p = (((c1 & 0x88) ^ ((c1 << 5) & 0x80)) | ((c3 ^ (c3 << 2)) & 0x20)) ? 2 : 0;
		const uint32_t noise = pr_dbopl.GenRand32() & 1;
		const uint32_t snareBit = (hh.phase >> 24) & 1;
		// These operators read positions built from p, the noise bit and the hi-hat's phase bit 24
		// instead of their own phases; their phases still advance below for the next frame.
		hh.wavePos = ((p << 8) | (0x34u << (p ^ (noise << 1)))) << 16;
		sd.wavePos = (((1 + snareBit) ^ noise) << 8) << 16;
		cy.wavePos = ((1 + p) << 8) << 16;
		for (Op *o : {&hh, &sd, &cy})
		{
			// The rest of Step without the wavePos copy, so the positions set above stay.
			o->phase += o->incr + uint32_t(int64_t(o->incr) * VibInput(*o, f) / 65536);
			o->genPos += envClock;
			Envelope(*o);
			Output(*o, 0, TremInput(*o, f));
		}
		Out(f, 2 * (hh.out + sd.out + cy.out), tom);
	}
}

void DBOPL::RenderChannel(int channel, int frames)
{
	Op &a = ops[FirstOp(channel)];
	Op &b = ops[SecondOp(channel)];
	// Bit 0 of the channel's 0xC0 chooses additive (set) or FM (clear).
	const bool conn1 = regs[((channel / 9) << 8) + 0xC0 + channel % 9] & 1;
	if (PairActive(channel))
	{
		Op &c = ops[FirstOp(channel + 3)];
		Op &d = ops[SecondOp(channel + 3)];
		const Op *all[4] = {&a, &b, &c, &d};
		if (AllOff(all, 4))
			return;
		// The pair's four algorithms come from the two connection bits; a, with feedback, always
		// starts, and the sum goes out through a's gains.
		const bool conn2 = regs[((channel / 9) << 8) + 0xC0 + channel % 9 + 3] & 1;
		for (int f = 0; f < frames; f++)
		{
			Step(a, VibInput(a, f), uint32_t(Feedback(a)), TremInput(a, f));
			int32_t value;
			if (conn1 && conn2)
			{
				// Both bits set: a + (b modulating c) + d.
				Step(b, VibInput(b, f), 0, TremInput(b, f));
				Step(c, VibInput(c, f), Mod(b.out), TremInput(c, f));
				Step(d, VibInput(d, f), 0, TremInput(d, f));
				value = a.out + c.out + d.out;
			}
			else if (conn1)
			{
				// Only conn1: a plus the chain b → c → d.
				Step(b, VibInput(b, f), 0, TremInput(b, f));
				Step(c, VibInput(c, f), Mod(b.out), TremInput(c, f));
				Step(d, VibInput(d, f), Mod(c.out), TremInput(d, f));
				value = a.out + d.out;
			}
			else if (conn2)
			{
				// Only conn2: a → b plus c → d.
				Step(b, VibInput(b, f), Mod(a.out), TremInput(b, f));
				Step(c, VibInput(c, f), 0, TremInput(c, f));
				Step(d, VibInput(d, f), Mod(c.out), TremInput(d, f));
				value = b.out + d.out;
			}
			else
			{
				// Neither bit: the full chain a → b → c → d.
				Step(b, VibInput(b, f), Mod(a.out), TremInput(b, f));
				Step(c, VibInput(c, f), Mod(b.out), TremInput(c, f));
				Step(d, VibInput(d, f), Mod(c.out), TremInput(d, f));
				value = d.out;
			}
			Out(f, value, a);
		}
		return;
	}
	const Op *both[2] = {&a, &b};
	if (AllOff(both, 2))
		return;
	for (int f = 0; f < frames; f++)
	{
		// Two operators: a with feedback, then b either heard alongside a (additive) or modulated
		// by a.
		Step(a, VibInput(a, f), uint32_t(Feedback(a)), TremInput(a, f));
		if (conn1)
		{
			Step(b, VibInput(b, f), 0, TremInput(b, f));
			Out(f, a.out + b.out, a);
		}
		else
		{
			Step(b, VibInput(b, f), Mod(a.out), TremInput(b, f));
			Out(f, b.out, a);
		}
	}
}

void DBOPL::RenderBlock(int frames)
{
	const bool opl3 = OPL3Mode();
	// Rhythm and channels sum into these blocks; rightBlock is only used in OPL3 mode.
	std::fill_n(leftBlock, frames, 0.0f);
	if (opl3)
		std::fill_n(rightBlock, frames, 0.0f);
	// Bit 6 of 0xBD picks deep vibrato, and shallow vibrato halves the table values; bit 7 picks
	// the deep tremolo half.
	const int vibShift = (regs[0xBD] & 0x40) ? 0 : 1;
	const int *trem = (regs[0xBD] & 0x80) ? tremTable : tremTable + 53;
	for (int f = 0; f < frames; f++)
	{
		// vibPos and tremPos are 8.24 positions that carry over between blocks; one value per
		// frame is stored, so every operator sees the same LFO.
		vibPos += vibInc;
		if (vibPos >= VIBRATO_WRAP)
			vibPos -= VIBRATO_WRAP;
		vibBlock[f] = vibTable[vibPos >> 24] >> vibShift;
		tremPos += tremInc;
		if (tremPos >= TREMOLO_WRAP)
			tremPos -= TREMOLO_WRAP;
		tremBlock[f] = uint32_t(trem[tremPos >> 24]);
	}
	const bool rhythm = regs[0xBD] & 0x20;
	if (rhythm)
		RenderRhythm(frames);
	// Channels 6–8 belong to the rhythm section in rhythm mode, and the second channel of an
	// active pair is rendered by its owner.
	for (int ch = opl3 ? 17 : 8; ch >= 0; ch--)
	{
		if (rhythm && ch >= 6 && ch <= 8)
			continue;
		if (OwnerChannel(ch) != ch)
			continue;
		RenderChannel(ch, frames);
	}
}

void DBOPL::Update(float *buffer, int length)
{
	while (length > 0)
	{
		// length counts stereo frames; the buffer is interleaved and added to, not overwritten.
		const int frames = std::min(length, BLOCK);
		RenderBlock(frames);
		const bool opl3 = OPL3Mode();
		for (int f = 0; f < frames; f++)
		{
			buffer[2 * f] += leftBlock[f] * OUTPUT_SCALE;
			buffer[2 * f + 1] += (opl3 ? rightBlock[f] : leftBlock[f]) * OUTPUT_SCALE;
		}
		buffer += 2 * frames;
		length -= frames;
	}
}
