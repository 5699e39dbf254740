/*
 * Computes the OPL3 in integer arithmetic, one frame per Frame call: WriteReg updates slot and
 * channel state, and Update runs Frame for each requested frame and adds the result to the buffer.
 * The log-sine and exponent tables are built once, on first use, and shared by every chip. Routing
 * is by pointers: each slot's mod names the value that modulates it (its feedback, another slot's
 * out, or zeroMod) and each channel's four out pointers name what Mix adds, so SetupAlgorithm and
 * WriteRhythm re-point them whenever connection, pairing or rhythm bits change. Frame steps the 36
 * slots in a fixed order, taking the left mix after slot 14 and the right after slot 32, then
 * advances noise, tremolo and the timer that paces envelopes and vibrato.
 */
#include "oplsynth/nukedopl3.h"

#include <algorithm>
#include <cmath>

namespace
{
// The chip's ROMs, given by the formulas that reproduce them.
struct FNukedTables
{
	uint16_t exponent[256];
	uint16_t logSine[256];

	// Quarter-wave tables indexed 0 to 255. exponent runs from 0 at i = 0 to 1018 at i = 255, e.g.
	// i = 128 gives (1.41421 - 1) × 1024 ≈ 424. logSine samples the sine at bin centres, the half
	// step keeping the logarithm finite at i = 0, and falls from about 2137 there to 0 at i = 255.
	FNukedTables()
	{
		for (int i = 0; i < 256; i++)
		{
			exponent[i] = uint16_t(std::lround((std::pow(2.0, i / 256.0) - 1) * 1024));
			logSine[i] = uint16_t(std::lround(-std::log2(std::sin((i + 0.5) * M_PI / 512)) * 256));
		}
	}
};

// A function-local static, built on the first call and shared by every chip; Reset calls this so
// the tables exist before the first Frame.
const FNukedTables &NukedTables()
{
	static const FNukedTables tables;
	return tables;
}

constexpr uint8_t NK_MULTIPLE2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
constexpr uint8_t NK_KSL_ROM[16] = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};
constexpr uint8_t NK_KSL_SHIFT[4] = {8, 1, 2, 0};
constexpr int8_t NK_INC_SHIFT[16] = {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, -1, -2};
constexpr uint8_t NK_INC_SELECT[16] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2};
constexpr uint8_t NK_INC_STEPS[3][4][8] = {
	{{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
	{{0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1}},
	{{1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 1, 1, 1, 1, 1, 1}, {2, 2, 1, 1, 2, 2, 1, 1}, {2, 2, 2, 2, 2, 2, 1, 1}},
};
constexpr int8_t NK_VIB_SIGN[8] = {1, 1, 1, 1, -1, -1, -1, -1};
constexpr uint8_t NK_VIB_SHIFT[8] = {3, 1, 0, 1, 3, 1, 0, 1};
// Channel c's first slot; Reset gives it the slot three above as its second, e.g. channel 3 gets
// slots 6 and 9, and channel 9 gets 18 and 21, the first slot of bank 1.
constexpr int NK_CHANNEL_SLOT[18] = {0, 1, 2, 6, 7, 8, 12, 13, 14, 18, 19, 20, 24, 25, 26, 30, 31, 32};
constexpr float NK_OUTPUT_SCALE = 1.0f / 10240;

// Slot of an operator register offset within a bank, or -1.
int NukedSlotOfOffset(int offset)
{
	// Within each group of eight offsets the last two have no slot, and offsets from 22 up are out
	// of range: 0x13 (19) gives 2 × 6 + 3 = 15, and 0x0E (14) gives -1.
	if (offset >= 22 || (offset & 7) >= 6)
		return -1;
	return (offset >> 3) * 6 + (offset & 7);
}

int16_t NukedExp(uint32_t level)
{
	// The low byte picks a mantissa from the reversed table with the leading bit 0x400 added, and
	// each further 256 of level halves it: level 0 gives (1018 | 0x400) << 1 = 4084, level 0x100
	// gives 2042.
	level = std::min<uint32_t>(level, 0x1FFF);
	const FNukedTables &t = NukedTables();
	return int16_t(((t.exponent[(level & 0xFF) ^ 0xFF] | 0x400) << 1) >> (level >> 8));
}

// Table value plus attenuation × 8; beyond 0x1FFF nothing sounds, and a
// negated result is the ones' complement, so a silent negative half is -1.
int16_t NukedSound(uint32_t tableValue, uint16_t attenuation, bool negate)
{
	// Each attenuation unit adds 8 to the level, so 32 units halve the result: table value 0 gives
	// 4084 with attenuation 0 and 2042 with attenuation 32.
	const uint32_t level = tableValue + uint32_t(attenuation) * 8;
	const int16_t magnitude = level > 0x1FFF ? 0 : NukedExp(level);
	return negate ? int16_t(magnitude ^ 0xFFFF) : magnitude;
}

// The low ten bits of p cover one period: bit 9 marks the second half and bit 8 the second quarter
// of each half, which reads the quarter table backwards. A table value of 0x1000 puts the level at
// least 16 steps of 256 down, so NukedExp shifts it to 0; the waveforms use it to silence parts of
// the period.
int16_t NukedWaveform(int wave, uint16_t p, uint16_t e)
{
	const uint16_t *logSine = NukedTables().logSine;
	p &= 0x3FF;
	switch (wave)
	{
	case 0:
		return NukedSound(logSine[(p & 0x100) ? (~p & 0xFF) : (p & 0xFF)], e, p & 0x200);
	case 1:
		if (p & 0x200)
			return NukedSound(0x1000, e, false);
		return NukedSound(logSine[(p & 0x100) ? (~p & 0xFF) : (p & 0xFF)], e, false);
	case 2:
		return NukedSound(logSine[(p & 0x100) ? (~p & 0xFF) : (p & 0xFF)], e, false);
	case 3:
		return NukedSound((p & 0x100) ? 0x1000 : logSine[p & 0xFF], e, false);
	case 4:
	case 5:
	{
		uint32_t value;
		// The first half plays a sine at twice the speed, the index doubled and mirrored by bit 7,
		// and the second half is silent; waveform 4 negates its second quarter, giving a whole
		// cycle in the first half, while waveform 5 keeps it positive.
		if (p & 0x200)
			value = 0x1000;
		else if (p & 0x80)
			value = logSine[((~p) << 1) & 0xFF];
		else
			value = logSine[(p << 1) & 0xFF];
		return NukedSound(value, e, wave == 4 && (p & 0x300) == 0x100);
	}
	case 6:
		return NukedSound(0, e, p & 0x200);
	default:
	{
		bool negate = false;
		// A ramp in the log domain, the level growing by 8 per phase step: p = 0 gives full level
		// and p = 0x1FF gives 4088; the second half mirrors the first and is negated.
		if (p & 0x200)
		{
			p = (p & 0x1FF) ^ 0x1FF;
			negate = true;
		}
		return NukedSound(uint32_t(p) * 8, e, negate);
	}
	}
}
} // namespace

#ifdef THYRREL_TEST_HOOKS
uint16_t NukedOPL3::ExponentTable(int i)
{
	return NukedTables().exponent[i];
}

uint16_t NukedOPL3::LogSineTable(int i)
{
	return NukedTables().logSine[i];
}
#endif

NukedOPL3::NukedOPL3(bool fullpan) : FullPan(fullpan)
{
	Reset();
}

OPLChipEmulator *NukedOPL3Create(bool fullpan)
{
	return new NukedOPL3(fullpan);
}

void NukedOPL3::Reset()
{
	NukedTables();
	timer = 0;
	newMode = nts = dvb = dam = rhythm = 0;
	tremolo = tremoloPos = tremoloDir = 0;
	mixLeft = mixRight = 0;
	zeroMod = 0;
	zeroTrem = 0;
	fullPanCopy = FullPan;
	// Every slot starts reading the shared zero values for tremolo and modulation, so Frame can
	// dereference both before any register write.
	for (int i = 0; i < 36; i++)
	{
		slots[i] = Slot{};
		slots[i].trem = &zeroTrem;
		slots[i].mod = &zeroMod;
	}
	for (int c = 0; c < 18; c++)
	{
		Channel &ch = channels[c];
		ch = Channel{};
		ch.slots[0] = &slots[NK_CHANNEL_SLOT[c]];
		ch.slots[1] = &slots[NK_CHANNEL_SLOT[c] + 3];
		ch.slots[0]->channel = &ch;
		ch.slots[1]->channel = &ch;
		// Channels 0 to 2 of each bank pair with the channel three above and 3 to 5 with the one
		// three below; 6 to 8 keep a null pair, and 0x104 only marks channels 0 to 2 and 9 to 11
		// and their partners, which all have one.
		const int local = c % 9;
		if (local < 3)
			ch.pair = &channels[c + 3];
		else if (local < 6)
			ch.pair = &channels[c - 3];
		for (const int16_t *&o : ch.out)
			o = &zeroMod;
		SetupAlgorithm(ch);
	}
	noise = 0x306600;
}

// ---- Registers ----

void NukedOPL3::UpdateRate(Slot &s)
{
	// Sustain shares the release register because a sustaining slot with egt clear keeps falling.
	// A zero register or the off state gives rate 0, whose step pattern is all zeros, so the level
	// stays put.
	uint8_t reg;
	switch (s.state)
	{
	case ENV_ATTACK:
		reg = s.ar;
		break;
	case ENV_DECAY:
		reg = s.dr;
		break;
	case ENV_SUSTAIN:
	case ENV_RELEASE:
		reg = s.rr;
		break;
	default:
		s.rate = 0;
		return;
	}
	if (reg == 0)
	{
		s.rate = 0;
		return;
	}
	const int ksv = s.channel->ksv;
	// With ksr set ksv counts in full, without it only its top two bits, capped at 60: ar 10, ksr
	// clear, ksv 13 gives 43; ar 15, ksr set, ksv 15 gives 75, capped to 60.
	s.rate = uint8_t(std::min(60, reg * 4 + (s.ksr ? ksv : ksv >> 2)));
}

void NukedOPL3::UpdateKSL(Slot &s)
{
	const Channel &ch = *s.channel;
	// The top four f-number bits choose the table value, scaled by 4 and lowered by 32 for each
	// block below 8, never below 0: fnum 0x200 selects 56, giving 224 - 4 × 32 = 96 at block 4 and
	// 192 at block 7.
	s.kslAttenuation = uint8_t(std::max(0, NK_KSL_ROM[ch.fnum >> 6] * 4 - (8 - ch.block) * 32));
}

void NukedOPL3::WriteOperator(int reg, int v)
{
	const int r = reg & 0xFF;
	const int local = NukedSlotOfOffset(r & 0x1F);
	if (local < 0)
		return;
	Slot &s = slots[(reg >> 8) * 18 + local];
	switch (r & 0xE0)
	{
	case 0x20:
		s.trem = (v & 0x80) ? &tremolo : &zeroTrem;
		s.vib = (v >> 6) & 1;
		s.egt = (v >> 5) & 1;
		s.ksr = (v >> 4) & 1;
		s.mult = v & 15;
		UpdateRate(s);
		break;
	case 0x40:
		s.tl = v & 63;
		s.ksl = (v >> 6) & 3;
		UpdateKSL(s);
		break;
	case 0x60:
		s.ar = (v >> 4) & 15;
		s.dr = v & 15;
		UpdateRate(s);
		break;
	case 0x80:
		s.sl = (v >> 4) & 15;
		// A sustain level of 15 becomes 31, so Envelope's threshold sl × 16 is 496 rather than
		// 240.
		if (s.sl == 15)
			s.sl = 31;
		s.rr = v & 15;
		UpdateRate(s);
		break;
	case 0xE0:
		// Waveforms 4 to 7 are kept only in OPL3 mode; a value written before 0x105 enables it
		// stays masked to 0 to 3 until rewritten.
		s.wave = uint8_t(v & (newMode ? 7 : 3));
		break;
	default:
		break;
	}
}

void NukedOPL3::WriteFrequency(int channel, int reg, int v)
{
	Channel &ch = channels[channel];
	if (newMode && ch.kind == KIND_4OP_SECOND)
		return;
	const bool high = (reg & 0xF0) == 0xB0;
	if (high)
	{
		ch.fnum = uint16_t((ch.fnum & 0xFF) | ((v & 3) << 8));
		ch.block = uint8_t((v >> 2) & 7);
	}
	else
		ch.fnum = uint16_t((ch.fnum & 0x300) | v);
	// Block 4 with fnum 0x240 gives 9 (f-number bit 9 added), or 8 with nts set (bit 8 added).
	ch.ksv = uint8_t((ch.block << 1) | ((ch.fnum >> (0x09 - nts)) & 1));
	for (Slot *s : ch.slots)
	{
		UpdateKSL(*s);
		UpdateRate(*s);
	}
	if (newMode && ch.kind == KIND_4OP_FIRST)
	{
		Channel &pair = *ch.pair;
		pair.fnum = ch.fnum;
		if (high)
			pair.block = ch.block;
		pair.ksv = ch.ksv;
		for (Slot *s : pair.slots)
		{
			UpdateKSL(*s);
			UpdateRate(*s);
		}
	}
	// Only the high register carries the key bit, so a low-byte write changes pitch without
	// keying.
	if (high)
		KeyChannel(ch, v & 0x20);
}

void NukedOPL3::KeyChannel(Channel &ch, bool on)
{
	auto key = [&](Channel &c) {
		for (Slot *s : c.slots)
		{
			if (on)
				KeyOn(*s, 1);
			else
				KeyOff(*s, 1);
		}
	};
	if (!newMode)
	{
		key(ch);
		return;
	}
	// The second channel of a 4-op pair is keyed only through its first.
	if (ch.kind == KIND_4OP_SECOND)
		return;
	key(ch);
	if (ch.kind == KIND_4OP_FIRST)
		key(*ch.pair);
}

// For a 4-op pair the second channel's alg is 4 plus the first channel's connection × 2 plus its
// own, and the first channel's is 8, which this skips: first con 1, second con 0 gives 6, slot a
// alone on one output and b into c into d on another.
void NukedOPL3::SetupAlgorithm(Channel &ch)
{
	Slot &s1 = *ch.slots[0];
	Slot &s2 = *ch.slots[1];
	// Rhythm channels return before touching out, so the outputs WriteRhythm set survive later C0
	// writes.
	if (ch.kind == KIND_RHYTHM)
	{
		s1.mod = &s1.fbmod;
		s2.mod = (ch.alg & 1) ? &zeroMod : &s1.out;
		return;
	}
	if (ch.alg & 8)
		return;
	if (ch.alg & 4)
	{
		// Set up on the second channel of the pair; the first channel's
		// outputs carry nothing.
		Channel &first = *ch.pair;
		Slot &a = *first.slots[0], &b = *first.slots[1];
		Slot &c = s1, &d = s2;
		for (const int16_t *&o : first.out)
			o = &zeroMod;
		for (const int16_t *&o : ch.out)
			o = &zeroMod;
		a.mod = &a.fbmod;
		switch (ch.alg & 3)
		{
		case 0:
			b.mod = &a.out;
			c.mod = &b.out;
			d.mod = &c.out;
			ch.out[0] = &d.out;
			break;
		case 1:
			b.mod = &a.out;
			c.mod = &zeroMod;
			d.mod = &c.out;
			ch.out[0] = &b.out;
			ch.out[1] = &d.out;
			break;
		case 2:
			b.mod = &zeroMod;
			c.mod = &b.out;
			d.mod = &c.out;
			ch.out[0] = &a.out;
			ch.out[1] = &d.out;
			break;
		default:
			b.mod = &zeroMod;
			c.mod = &b.out;
			d.mod = &zeroMod;
			ch.out[0] = &a.out;
			ch.out[1] = &c.out;
			ch.out[2] = &d.out;
			break;
		}
		return;
	}
	for (const int16_t *&o : ch.out)
		o = &zeroMod;
	s1.mod = &s1.fbmod;
	if (ch.alg & 1)
	{
		s2.mod = &zeroMod;
		ch.out[0] = &s1.out;
		ch.out[1] = &s2.out;
	}
	else
	{
		s2.mod = &s1.out;
		ch.out[0] = &s2.out;
	}
}

void NukedOPL3::WriteOutput(int channel, int v)
{
	Channel &ch = channels[channel];
	ch.fb = uint8_t((v >> 1) & 7);
	ch.con = uint8_t(v & 1);
	// Writing either channel's C0 rebuilds the pair's algorithm; 0x104 and 0x105 must be set first
	// for the pairing to take effect.
	ch.alg = ch.con;
	if (newMode && ch.kind == KIND_4OP_FIRST)
	{
		ch.pair->alg = uint8_t(4 | (ch.con << 1) | ch.pair->con);
		ch.alg = 8;
		SetupAlgorithm(*ch.pair);
	}
	else if (newMode && ch.kind == KIND_4OP_SECOND)
	{
		ch.alg = uint8_t(4 | (ch.pair->con << 1) | ch.con);
		ch.pair->alg = 8;
		SetupAlgorithm(ch);
	}
	else
		SetupAlgorithm(ch);
	if (newMode)
	{
		// These masks change only on a C0 write.
		ch.leftMask = (v & 0x10) ? 0xFFFF : 0;
		ch.rightMask = (v & 0x20) ? 0xFFFF : 0;
	}
	else
		ch.leftMask = ch.rightMask = 0xFFFF;
}

void NukedOPL3::WriteRhythm(int v)
{
	rhythm = uint8_t(v & 0x3F);
	Channel &c6 = channels[6], &c7 = channels[7], &c8 = channels[8];
	if (rhythm & 0x20)
	{
		for (Channel *ch : {&c6, &c7, &c8})
			ch->kind = KIND_RHYTHM;
		// Channel 6 names its second slot twice and channels 7 and 8 each name both slots twice,
		// so Mix counts each rhythm voice twice.
		c6.out[0] = c6.out[1] = &c6.slots[1]->out;
		c6.out[2] = c6.out[3] = &zeroMod;
		for (Channel *ch : {&c7, &c8})
		{
			ch->out[0] = ch->out[1] = &ch->slots[0]->out;
			ch->out[2] = ch->out[3] = &ch->slots[1]->out;
		}
		SetupAlgorithm(c6);
		struct FKey
		{
			int bit;
			Slot *slots[2];
		};
		// Rhythm keys use the slot key's second bit, so they never cancel a key set through B0.
		const FKey keys[5] = {
			{0x01, {c7.slots[0], nullptr}}, // hi-hat
			{0x02, {c8.slots[1], nullptr}}, // top cymbal
			{0x04, {c8.slots[0], nullptr}}, // tom-tom
			{0x08, {c7.slots[1], nullptr}}, // snare
			{0x10, {c6.slots[0], c6.slots[1]}}, // bass drum
		};
		for (const FKey &k : keys)
			for (Slot *s : k.slots)
			{
				if (s == nullptr)
					continue;
				if (rhythm & k.bit)
					KeyOn(*s, 2);
				else
					KeyOff(*s, 2);
			}
		return;
	}
	// Leaving rhythm mode drops only the rhythm key; a slot still keyed through B0 keeps sounding.
	for (Channel *ch : {&c6, &c7, &c8})
	{
		ch->kind = KIND_2OP;
		SetupAlgorithm(*ch);
		KeyOff(*ch->slots[0], 2);
		KeyOff(*ch->slots[1], 2);
	}
}

void NukedOPL3::WriteReg(int reg, int v)
{
	if (reg < 0 || reg > 0x1FF)
		return;
	v &= 0xFF;
	const int bank = reg >> 8;
	const int r = reg & 0xFF;
	if (reg == 0x104)
	{
		// Bit 4, for example, pairs channel 10 with 13.
		for (int i = 0; i < 6; i++)
		{
			Channel &first = channels[(i / 3) * 9 + i % 3];
			const bool on = v & (1 << i);
			first.kind = on ? KIND_4OP_FIRST : KIND_2OP;
			first.pair->kind = on ? KIND_4OP_SECOND : KIND_2OP;
		}
		return;
	}
	if (reg == 0x105)
	{
		newMode = v & 1;
		return;
	}
	// Only bank 0 holds these, so 0x108 and 0x1BD have no effect.
	if (reg == 0x08)
	{
		nts = (v >> 6) & 1;
		return;
	}
	const int group = r & 0xE0;
	if ((group == 0x20 || group == 0x40 || group == 0x60 || group == 0x80 || group == 0xE0) && (r & 0x1F) < 0x16)
	{
		WriteOperator(reg, v);
		return;
	}
	if (((r & 0xF0) == 0xA0 || (r & 0xF0) == 0xB0) && (r & 0x0F) < 9)
	{
		WriteFrequency(bank * 9 + (r & 0x0F), r, v);
		return;
	}
	if (reg == 0xBD)
	{
		dam = (v >> 7) & 1;
		dvb = (v >> 6) & 1;
		WriteRhythm(v);
		return;
	}
	if ((r & 0xF0) == 0xC0 && (r & 0x0F) < 9)
		WriteOutput(bank * 9 + (r & 0x0F), v);
}

void NukedOPL3::SetPanning(int c, float left, float right)
{
	if (!FullPan || c < 0 || c > 17)
		return;
	channels[c].leftGain = left;
	channels[c].rightGain = right;
}

// ---- Envelope ----

void NukedOPL3::KeyOn(Slot &s, uint8_t bit)
{
	// Only the first key of either kind restarts envelope and phase. At rate 60, which ar 15
	// always reaches and ar 14 does with ksr set and ksv of 4 or more, attack is skipped and the
	// level jumps to 0.
	if (s.key == 0)
	{
		s.state = ENV_ATTACK;
		UpdateRate(s);
		if ((s.rate >> 2) == 15)
		{
			s.state = ENV_DECAY;
			UpdateRate(s);
			s.level = 0;
		}
		s.phase = 0;
	}
	s.key |= bit;
}

void NukedOPL3::KeyOff(Slot &s, uint8_t bit)
{
	if (s.key == 0)
		return;
	// Release starts only once both the normal and the rhythm key are gone.
	s.key &= uint8_t(~bit);
	if (s.key == 0)
	{
		s.state = ENV_RELEASE;
		UpdateRate(s);
	}
}

void NukedOPL3::Envelope(Slot &s)
{
	// Rate 20 adds steps[(timer >> 7) & 7] only when the timer's low seven bits are zero, 1 on
	// every other such frame; rate 60 adds 1 << 2 = 4 every frame.
	const int r = s.rate;
	const int h = r >> 2;
	const int shift = NK_INC_SHIFT[h];
	const uint8_t *steps = NK_INC_STEPS[NK_INC_SELECT[h]][r & 3];
	if (shift > 0)
		s.inc = (timer & ((1 << shift) - 1)) == 0 ? steps[(timer >> shift) & 7] : 0;
	else
		s.inc = uint8_t(steps[timer & 7] << -shift);
	// Attenuation uses the level from before this frame's step.
	s.attenuation = uint16_t(s.level + s.tl * 4 + (s.kslAttenuation >> NK_KSL_SHIFT[s.ksl]) + *s.trem);
	switch (s.state)
	{
	case ENV_ATTACK:
		if (s.level == 0)
		{
			s.state = ENV_DECAY;
			UpdateRate(s);
		}
		else
		{
			// ~level is -level - 1, so each step covers inc/8 of the remaining distance: level 511
			// with inc 1 becomes 447. Decay begins on the frame after the level reaches 0.
			const int level = s.level + ((~int(s.level) * s.inc) >> 3);
			s.level = int16_t(std::max(0, level));
		}
		break;
	case ENV_DECAY:
		if (s.level >= s.sl * 16)
		{
			s.state = ENV_SUSTAIN;
			UpdateRate(s);
		}
		else
			s.level = int16_t(s.level + s.inc);
		break;
	case ENV_SUSTAIN:
		// With egt set the level holds until key-off.
		if (s.egt)
			break;
		[[fallthrough]];
	case ENV_RELEASE:
		// The slot then stays at 511 with rate 0 until the next key-on.
		if (s.level > 510)
		{
			s.level = 511;
			s.state = ENV_OFF;
			s.rate = 0;
		}
		else
			s.level = int16_t(s.level + s.inc);
		break;
	default:
		s.level = 511;
		break;
	}
}

// ---- Slot steps ----

void NukedOPL3::Feedback(Slot &s)
{
	const int fb = s.channel->fb;
	// Uses the last two outputs, taken before this frame's Output: fb 7 shifts their sum by 2, fb
	// 1 by 8.
	s.fbmod = fb ? int16_t((s.out + s.prevOut) >> (9 - fb)) : 0;
	s.prevOut = s.out;
}

void NukedOPL3::Phase(Slot &s)
{
	const Channel &ch = *s.channel;
	uint32_t f = ch.fnum;
	if (s.vib)
	{
		// Fnum 0x200 at step 2 with dvb clear gains 0x200 >> 8 = 2, loses 2 at step 6; dvb doubles
		// the offset.
		const int pos = (timer >> 10) & 7;
		const int delta = (f >> (NK_VIB_SHIFT[pos] - dvb + 8)) & 0xFF;
		f = uint32_t(int(f) + NK_VIB_SIGN[pos] * delta);
	}
	// Fnum 0x200, block 4 and mult 1 (table value 2) add ((0x200 << 4) >> 1) × 2 >> 1 = 4096 per
	// frame; with phase >> 9 the 1024-step waveform cycles every 128 frames.
	s.phase += ((((f << ch.block) >> 1) * NK_MULTIPLE2[s.mult]) >> 1);
}

void NukedOPL3::Output(Slot &s)
{
	// The sum wraps in 16 bits and NukedWaveform keeps ten, so a modulation of -1 steps the phase
	// back by one.
	Output(s, uint16_t((s.phase >> 9) + uint16_t(*s.mod)));
}

void NukedOPL3::Output(Slot &s, uint16_t phase)
{
	s.out = NukedWaveform(s.wave, phase, s.attenuation);
}

// The split lets Frame give the rhythm slots their own phase after stepping their envelope and
// phase.
void NukedOPL3::PartialStep(Slot &s)
{
	Feedback(s);
	Phase(s);
	Envelope(s);
}

void NukedOPL3::FullStep(Slot &s)
{
	PartialStep(s);
	Output(s);
}

int NukedOPL3::RhythmBit() const
{
	// Channel 7's first slot and channel 8's second are slots 13 and 17.
	const uint32_t p7 = (channels[7].slots[0]->phase >> 9) & 0x3FF;
	const uint32_t p8 = (channels[8].slots[1]->phase >> 9) & 0x3FF;
	return ((p7 & 8) | (((p7 >> 5) ^ p7) & 4) | (((p8 >> 2) ^ p8) & 8)) != 0;
}

int32_t NukedOPL3::Mix(bool right) const
{
	int32_t sum = 0;
	for (const Channel &ch : channels)
	{
		// The channel sum stays a signed 16-bit value; the mask keeps a
		// negative sum negative.
		const int16_t value = int16_t(*ch.out[0] + *ch.out[1] + *ch.out[2] + *ch.out[3]);
		if (fullPanCopy)
		{
			const float scaled = value * (right ? ch.rightGain : ch.leftGain);
			sum += int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
		}
		else
			sum += int16_t(value & (right ? ch.rightMask : ch.leftMask));
	}
	return sum;
}

void NukedOPL3::Frame(int16_t &left, int16_t &right)
{
	// The right sample is the mix taken in the previous frame.
	right = int16_t(std::clamp(mixRight, -32768, 32767));
	for (int i = 0; i < 12; i++)
		FullStep(slots[i]);
	for (int i = 12; i < 15; i++)
		PartialStep(slots[i]);
	const uint32_t n = noise & 1;
	if (rhythm & 0x20)
	{
		// Slot 17 is not stepped yet, so this uses its previous phase; the second call below sees
		// it stepped.
		const uint32_t b = uint32_t(RhythmBit());
		Output(slots[12]);
		Output(slots[13], uint16_t((b << 9) | (0x34u << ((n << 1) ^ b))));
		Output(slots[14], uint16_t(slots[14].phase >> 9));
	}
	else
		for (int i = 12; i < 15; i++)
			Output(slots[i]);
	// Slots 15 to 35 enter this mix with their outputs from the previous frame.
	mixLeft = Mix(false);
	for (int i = 15; i < 18; i++)
		PartialStep(slots[i]);
	if (rhythm & 0x20)
	{
		const uint32_t b = uint32_t(RhythmBit());
		const uint32_t p7 = (slots[13].phase >> 9) & 0x3FF;
		Output(slots[15]);
		Output(slots[16], uint16_t((0x100u << ((p7 >> 8) & 1)) ^ (n << 8)));
		Output(slots[17], uint16_t(b ? 0x300 : 0x100));
	}
	else
		for (int i = 15; i < 18; i++)
			Output(slots[i]);
	left = int16_t(std::clamp(mixLeft, -32768, 32767));
	for (int i = 18; i < 33; i++)
		FullStep(slots[i]);
	mixRight = Mix(true);
	for (int i = 33; i < 36; i++)
		FullStep(slots[i]);

	if (noise & 1)
		noise ^= 0x800302;
	noise >>= 1;

	// Every 64 frames the position moves one step up to 105 and back, a triangle of 13440 frames;
	// tremolo is the position / 4, or / 16 with dam clear: 26 or 6 at the peak.
	if ((timer & 0x3F) == 0x3F)
	{
		if (tremoloDir == 0)
		{
			if (++tremoloPos == 105)
				tremoloDir = 1;
		}
		else if (--tremoloPos == 0)
			tremoloDir = 0;
	}
	tremolo = uint8_t((tremoloPos >> 2) >> (dam ? 0 : 2));
	// Wraps at 65536, a multiple of every timer period envelope and vibrato read.
	timer++;
}

void NukedOPL3::Update(float *buffer, int length)
{
	for (int f = 0; f < length; f++)
	{
		int16_t left, right;
		Frame(left, right);
		// Adds to an interleaved stereo buffer, so length frames need 2 × length floats.
		buffer[2 * f] += left * NK_OUTPUT_SCALE;
		buffer[2 * f + 1] += right * NK_OUTPUT_SCALE;
	}
}
