// The OPL2 core. An operator adds its envelope attenuation to the
// logarithmic waveform value and looks the sum up in the amplitude table;
// each melodic channel is computed over the whole block before the next, so
// full panning applies a channel's gains without per-channel buffers.

#include "oplsynth/ym3812.h"

#include "oplsynth/ym3812_tables.h"

using namespace YM3812Tables;

namespace
{
// Each frame adds EG_TIMER_ADD, and each overflow runs one envelope and phase step. From a zero
// timer the first frame steps nothing. After that every frame steps once while the remainder
// shrinks by 1, so one frame in 65,536 gets no step.
constexpr uint32_t EG_TIMER_ADD = 0xFFFF;
constexpr uint32_t EG_TIMER_OVERFLOW = 0x10000;
// Each tremolo table position lasts 64 frames, now and then 65, because 0x3FFFF × 64 falls just
// short of 1 << 24.
constexpr uint32_t LFO_AM_INC = 0x3FFFF;
constexpr uint32_t LFO_PM_INC = 0x3FFF;
// Keeps the tremolo counter below TREMOLO_LEN << 24, so its top byte stays a valid lfo_am_table
// index.
constexpr uint32_t LFO_AM_WRAP = uint32_t(TREMOLO_LEN) << 24;
// This is added to noise_p each rhythm frame. Because noise_p is masked back below 0x10000 every
// frame, its overflow clocks the noise register at most once a frame.
constexpr uint32_t NOISE_ADD = 0xFFFF;
constexpr int32_t MAX_ATT_INDEX = 511;
// An envelope at or above this is inaudible and the operator not computed.
constexpr uint32_t ENV_QUIET = 384;
// The integer samples span 16 bits; this scales them to the float stream.
constexpr float SAMPLE_SCALE = 10240.0f;
// Gain applied to the rhythm mix on both sides under full panning. It equals the default
// per-channel gain of 1/sqrt(2).
constexpr float RHYTHM_GAIN = 0.70710678f;
// Operator register offsets (low five bits) to slot numbers, channel × 2 +
// operator; -1 where no operator is addressed.
constexpr int slot_array[32] = {
	0, 2, 4, 1, 3, 5, -1, -1, 6, 8, 10, 7, 9, 11, -1, -1,
	12, 14, 16, 13, 15, 17, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
};
// Maps register 0x40 bits 6-7 to a right shift of the channel's ksl_base. Field 3 adds all of it,
// field 1 half, field 2 a quarter, and field 0 shifts it by 31.
constexpr uint8_t KSL_SHIFT[4] = {31, 1, 2, 0};
// 3,579,545 Hz / 72 is the rate the frequency numbers assume; the
// emulator runs at 49,716 Hz.
constexpr double FREQ_RATIO = 0.9999980444480204;

// Operator output for a phase already offset: a waveform point in
// logarithmic form plus the envelope, turned linear.
inline int32_t OpOutput(uint32_t phase, uint32_t env, uint32_t wavetable)
{
	// The signed shift keeps the integer part of the 16.16 phase, so a phase pushed below 0 by
	// feedback or modulation wraps inside the waveform after the mask.
	const uint32_t index = ((uint32_t(int32_t(phase) >> 16)) & (SIN_LEN - 1)) + wavetable;
	const uint32_t t = env * 16 + sin_tab[index];
	// Attenuation and waveform value add as logarithms. A sum past the end of tl_tab is silence
	// and returns 0.
	return t < uint32_t(TL_TAB_LEN) ? tl_tab[t] : 0;
}

// A rhythm point read at a fixed waveform index.
inline int32_t RhythmOutput(uint32_t index, uint32_t env, uint32_t wavetable)
{
	const uint32_t t = env * 16 + sin_tab[wavetable + index];
	return t < uint32_t(TL_TAB_LEN) ? tl_tab[t] : 0;
}

// Bit n of the operator's waveform index, taken from its 16.16 phase.
inline uint32_t PhaseBit(const YM3812::OPL_SLOT &op, int bit)
{
	return (op.Cnt >> (16 + bit)) & 1;
}
} // namespace

// The lookup tables are built before the chip is made, because the constructor's Reset already
// reads mul_tab, sl_tab and the rate tables through its register writes.
OPLChipEmulator *YM3812Create(bool fullpan)
{
	BuildTables();
	return new YM3812(fullpan);
}

YM3812::YM3812(bool fullpan) : FullPan(fullpan)
{
	// freqtable[i] is frequency number i × 4096 × FREQ_RATIO, truncated. For example, i = 1 gives
	// 4095, since 4096 × 0.999998 is 4095.99.
	for (uint32_t i = 0; i < 1024; i++)
		freqtable[i] = uint32_t(double(i) * 64 * 64 * FREQ_RATIO);
	for (OPL_CH &ch : P_CH)
		ch.SLOT[0].connect = &phase_modulation;
	Reset();
}

void YM3812::Reset()
{
	eg_timer = 0;
	eg_cnt = 0;
	noise_rng = 1;
	mode = 0;
	status = 0;
	statusmask = 0;
	// Writing 0x01 first clears wavesel, so the later 0xE0 writes are dropped. That is why the
	// waveform offsets are reset directly below.
	for (int r = 0x01; r <= 0x04; r++)
		WriteRegister(r, 0);
	// The top-down pass writes 0xBD, which turns rhythm off and clears its key bits, and also
	// writes 0xB0-0xB8, which key every channel off.
	for (int r = 0xFF; r >= 0x20; r--)
		WriteRegister(r, 0);
	// A key-off only starts a release, so every operator is forced to silent and off here.
	for (OPL_CH &ch : P_CH)
		for (OPL_SLOT &op : ch.SLOT)
		{
			op.wavetable = 0;
			op.state = EG_OFF;
			op.volume = MAX_ATT_INDEX;
		}
}

void YM3812::SetPanning(int c, float left, float right)
{
	// Callers pass a channel of this chip; a stray number touches nothing.
	if (c < 0 || c >= 9)
		return;
	P_CH[c].LeftVol = left;
	P_CH[c].RightVol = right;
}

// Register and value are both cut to their low 8 bits before dispatch.
void YM3812::WriteReg(int reg, int v)
{
	WriteRegister(reg & 0xFF, v & 0xFF);
}

void YM3812::KeyOn(OPL_SLOT &slot, uint32_t key_set)
{
	// Only the first key bit restarts the phase and the attack. Keying an operator that is already
	// keyed from another source changes neither.
	if (!slot.key)
	{
		slot.Cnt = 0;
		slot.state = EG_ATT;
	}
	// key_set 1 comes from 0xB0 and 2 from the rhythm register. For example, both together make
	// key 3, and the operator stays keyed until both bits are cleared.
	slot.key |= key_set;
}

void YM3812::KeyOff(OPL_SLOT &slot, uint32_t key_set)
{
	if (slot.key)
	{
		slot.key &= ~key_set;
		// Release begins only once every key bit is clear. An operator that is already releasing
		// or off keeps its state.
		if (!slot.key && slot.state > EG_REL)
			slot.state = EG_REL;
	}
}

void YM3812::CalcSlotFrequency(const OPL_CH &ch, OPL_SLOT &slot)
{
	// PhaseStep uses Incr except while vibrato gives a nonzero offset.
	slot.Incr = ch.fc * slot.mul;
	// Example: block 4 with frequency bit 9 set gives key code 9. KSR 2 makes ksr 2, and KSR 0
	// keeps 9. The rate selections are reread only when ksr changes.
	const uint8_t ksr = uint8_t(ch.kcode >> slot.KSR);
	if (slot.ksr != ksr)
	{
		slot.ksr = ksr;
		slot.eg_sh_ar = AttackShift(slot.ar + ksr);
		slot.eg_sel_ar = AttackRow(slot.ar + ksr);
		slot.eg_sh_dr = eg_rate_shift[slot.dr + ksr];
		slot.eg_sel_dr = eg_rate_row[slot.dr + ksr];
		slot.eg_sh_rr = eg_rate_shift[slot.rr + ksr];
		slot.eg_sel_rr = eg_rate_row[slot.rr + ksr];
	}
}

void YM3812::SetSlotMul(int slot, int v)
{
	// Slot numbers are channel × 2 + operator, as slot_array produces them.
	OPL_CH &ch = P_CH[slot / 2];
	OPL_SLOT &op = ch.SLOT[slot & 1];
	op.mul = mul_tab[v & 0x0F];
	op.KSR = (v & 0x10) ? 0 : 2;
	op.eg_type = (v & 0x20) ? 1 : 0;
	op.vib = (v & 0x40) ? 1 : 0;
	// An all-ones mask lets Envelope add the tremolo value, and a zero mask drops it.
	op.AMmask = (v & 0x80) ? ~0u : 0;
	CalcSlotFrequency(ch, op);
}

void YM3812::SetSlotKsl(int slot, int v)
{
	OPL_CH &ch = P_CH[slot / 2];
	OPL_SLOT &op = ch.SLOT[slot & 1];
	op.ksl = KSL_SHIFT[v >> 6];
	// Total level has 6 bits stepped by 4 envelope units. For example, 0x3F adds 252 to every
	// envelope of this operator.
	op.TL = uint32_t(v & 0x3F) << 2;
	op.TLL = int32_t(op.TL + (ch.ksl_base >> op.ksl));
}

void YM3812::SetSlotAr(int slot, int v)
{
	OPL_SLOT &op = P_CH[slot / 2].SLOT[slot & 1];
	// A rate field f becomes 16 + 4f, so 0xF gives 76 and 0 stays 0. ksr is added before the
	// tables are read.
	op.ar = (v >> 4) ? 16 + ((v >> 4) << 2) : 0;
	op.eg_sh_ar = AttackShift(op.ar + op.ksr);
	op.eg_sel_ar = AttackRow(op.ar + op.ksr);
	op.dr = (v & 0x0F) ? 16 + ((v & 0x0F) << 2) : 0;
	op.eg_sh_dr = eg_rate_shift[op.dr + op.ksr];
	op.eg_sel_dr = eg_rate_row[op.dr + op.ksr];
}

void YM3812::SetSlotSr(int slot, int v)
{
	OPL_SLOT &op = P_CH[slot / 2].SLOT[slot & 1];
	op.sl = sl_tab[v >> 4];
	op.rr = (v & 0x0F) ? 16 + ((v & 0x0F) << 2) : 0;
	op.eg_sh_rr = eg_rate_shift[op.rr + op.ksr];
	op.eg_sel_rr = eg_rate_row[op.rr + op.ksr];
}

void YM3812::SetChannelFrequency(OPL_CH &ch, uint32_t block_fnum)
{
	// Rewriting the same frequency returns here without recomputing anything.
	if (ch.block_fnum == block_fnum)
		return;
	const uint32_t fnum = block_fnum & 0x3FF;
	const uint32_t block = (block_fnum >> 10) & 7;
	ch.block_fnum = block_fnum;
	ch.ksl_base = ksl_tab[block][fnum >> 6];
	// Each block below 7 halves the increment. For example, frequency number 512 in block 4 gives
	// 2,097,147 >> 3 = 262,143.
	ch.fc = freqtable[fnum] >> (7 - block);
	// Key code is block × 2 plus one frequency bit: bit 8 when register 0x08 bit 6 is set, bit 9
	// otherwise.
	ch.kcode = uint8_t(block << 1);
	if (mode & 0x40)
		ch.kcode |= uint8_t((fnum >> 8) & 1);
	else
		ch.kcode |= uint8_t((fnum >> 9) & 1);
	// Key scaling depends on block and frequency, so both operators' total levels and rates are
	// refreshed.
	for (OPL_SLOT &op : ch.SLOT)
	{
		op.TLL = int32_t(op.TL + (ch.ksl_base >> op.ksl));
		CalcSlotFrequency(ch, op);
	}
}

void YM3812::WriteRhythm(int v)
{
	// Register 0xBD also sets the LFO depths. Bit 7 picks full tremolo over a quarter of it, and
	// bit 6 moves the vibrato column into 8-15.
	lfo_am_depth = uint8_t(v & 0x80);
	lfo_pm_depth_range = (v & 0x40) ? 8 : 0;
	rhythm = uint8_t(v & 0x3F);
	OPL_SLOT &bd1 = P_CH[6].SLOT[0], &bd2 = P_CH[6].SLOT[1];
	OPL_SLOT &hh = P_CH[7].SLOT[0], &sd = P_CH[7].SLOT[1];
	OPL_SLOT &tom = P_CH[8].SLOT[0], &tc = P_CH[8].SLOT[1];
	if (rhythm & 0x20)
	{
		// Key bit 1 of each rhythm operator follows its instrument's bit.
		struct FDrum
		{
			OPL_SLOT *op;
			int bit;
		};
		// Bits 0-4 key the hi-hat, top cymbal, tom, snare and bass drum. The bass drum bit keys
		// both of its operators.
		const FDrum drums[] = {{&bd1, 0x10}, {&bd2, 0x10}, {&hh, 0x01}, {&sd, 0x08}, {&tom, 0x04}, {&tc, 0x02}};
		for (const FDrum &d : drums)
		{
			if (v & d.bit)
				KeyOn(*d.op, 2);
			else
				KeyOff(*d.op, 2);
		}
	}
	else
	{
		// Leaving rhythm mode clears only key bit 2, so operators keyed through 0xB0 keep
		// sounding.
		for (OPL_SLOT *op : {&bd1, &bd2, &hh, &sd, &tom, &tc})
			KeyOff(*op, 2);
	}
}

void YM3812::WriteRegister(int r, int v)
{
	switch (r & 0xE0)
	{
	case 0x00:
		switch (r & 0x1F)
		{
		case 0x01:
			wavesel = uint8_t(v & 0x20);
			break;
		case 0x02:
			T[0] = uint8_t(v);
			break;
		case 0x03:
			T[1] = uint8_t(v);
			break;
		case 0x04:
			// Timer control and the status flags; they never touch the sound.
			if (v & 0x80)
				status = 0;
			else
			{
				st[0] = uint8_t(v & 1);
				st[1] = uint8_t((v >> 1) & 1);
				statusmask = uint8_t((~v) & 0x78);
			}
			break;
		case 0x08:
			mode = uint8_t(v);
			break;
		default:
			break;
		}
		break;
	case 0x20:
		// Example: 0x23 is offset 3, which is slot 1, the carrier of channel 0. Offsets 6, 7 and
		// those above 0x15 map to -1 and are ignored.
		if (slot_array[r & 0x1F] >= 0)
			SetSlotMul(slot_array[r & 0x1F], v);
		break;
	case 0x40:
		if (slot_array[r & 0x1F] >= 0)
			SetSlotKsl(slot_array[r & 0x1F], v);
		break;
	case 0x60:
		if (slot_array[r & 0x1F] >= 0)
			SetSlotAr(slot_array[r & 0x1F], v);
		break;
	case 0x80:
		if (slot_array[r & 0x1F] >= 0)
			SetSlotSr(slot_array[r & 0x1F], v);
		break;
	case 0xA0:
	{
		if (r == 0xBD)
		{
			WriteRhythm(v);
			break;
		}
		// Only 0xA0-0xA8 and 0xB0-0xB8 address channels. Other values in this range, apart from
		// 0xBD, do nothing.
		if ((r & 0x0F) > 8)
			break;
		OPL_CH &ch = P_CH[r & 0x0F];
		if (!(r & 0x10))
		{
			// Replaces the low 8 frequency bits and keeps bits 8-12, which hold the two high
			// frequency bits and the block.
			SetChannelFrequency(ch, (ch.block_fnum & 0x1F00) | uint32_t(v));
		}
		else
		{
			if (v & 0x20)
			{
				KeyOn(ch.SLOT[0], 1);
				KeyOn(ch.SLOT[1], 1);
			}
			else
			{
				KeyOff(ch.SLOT[0], 1);
				KeyOff(ch.SLOT[1], 1);
			}
			// Example: 0x31 keys the channel on and stores 0x1100, which is block 4 with frequency
			// bit 8 set.
			SetChannelFrequency(ch, (uint32_t(v & 0x1F) << 8) | (ch.block_fnum & 0xFF));
		}
		break;
	}
	case 0xC0:
	{
		if ((r & 0x0F) > 8)
			break;
		OPL_CH &ch = P_CH[r & 0x0F];
		OPL_SLOT &op = ch.SLOT[0];
		const int fb = (v >> 1) & 7;
		// A feedback field f > 0 becomes a shift of f + 7, so 8 to 14. A field of 0 turns feedback
		// off.
		op.FB = uint8_t(fb ? fb + 7 : 0);
		op.CON = uint8_t(v & 1);
		// Connection 1 sends the modulator to the output, making the pair additive. Connection 0
		// feeds it into the carrier's phase.
		op.connect = op.CON ? &output : &phase_modulation;
		break;
	}
	case 0xE0:
		// A waveform write applies only while register 0x01 bit 5 is set. Otherwise the write is
		// dropped and the old offset stays.
		if (wavesel && slot_array[r & 0x1F] >= 0)
		{
			const int slot = slot_array[r & 0x1F];
			P_CH[slot / 2].SLOT[slot & 1].wavetable = uint16_t((v & 3) * SIN_LEN);
		}
		break;
	}
}

inline uint32_t YM3812::Envelope(const OPL_SLOT &op) const
{
	// Sum of total level, envelope and, where AMmask allows, tremolo. Callers skip the operator
	// from ENV_QUIET up.
	return uint32_t(op.TLL + op.volume) + (LFO_AM & op.AMmask);
}

void YM3812::EnvelopeStep(OPL_SLOT &op, uint32_t c) const
{
	switch (op.state)
	{
	case EG_ATT:
		if (!(c & ((1u << op.eg_sh_ar) - 1)))
		{
			// ~volume is -(volume + 1), so the attack closes a fraction of the distance to 0. For
			// example, from 511 with increment 1, (-512 × 1) >> 3 = -64, giving 447.
			op.volume += (~op.volume * eg_inc[op.eg_sel_ar][(c >> op.eg_sh_ar) & 7]) >> 3;
			if (op.volume <= 0)
			{
				op.volume = 0;
				op.state = EG_DEC;
			}
		}
		break;
	case EG_DEC:
		if (!(c & ((1u << op.eg_sh_dr) - 1)))
		{
			op.volume += eg_inc[op.eg_sel_dr][(c >> op.eg_sh_dr) & 7];
			if (uint32_t(op.volume) >= op.sl)
				op.state = EG_SUS;
		}
		break;
	case EG_SUS:
		// A held envelope stays at the sustain level until key off; the
		// other kind decays on at the release rate, timed as a decay is.
		if (!op.eg_type && !(c & ((1u << op.eg_sh_rr) - 1)))
		{
			op.volume += eg_inc[op.eg_sel_rr][(c >> op.eg_sh_rr) & 7];
			if (op.volume >= MAX_ATT_INDEX)
				op.volume = MAX_ATT_INDEX;
		}
		break;
	case EG_REL:
		if (!(c & ((1u << op.eg_sh_rr) - 1)))
		{
			op.volume += eg_inc[op.eg_sel_rr][(c >> op.eg_sh_rr) & 7];
			if (op.volume >= MAX_ATT_INDEX)
			{
				op.volume = MAX_ATT_INDEX;
				op.state = EG_OFF;
			}
		}
		break;
	default:
		break;
	}
}

void YM3812::PhaseStep(const OPL_CH &ch, OPL_SLOT &op) const
{
	if (op.vib)
	{
		// The row is the top three frequency-number bits, and the column comes from AdvanceLFO.
		const int8_t offset = lfo_pm_table[(ch.block_fnum >> 7) & 7][LFO_PM];
		if (offset != 0)
		{
			// The copy may go below 0 before its masks; unsigned wrapping keeps
			// the masked bits right.
			const uint32_t block_fnum = ch.block_fnum + uint32_t(int32_t(offset));
			const uint32_t block = (block_fnum >> 10) & 7;
			// The offset frequency is used for this step only, and Incr and block_fnum are left as
			// they were.
			op.Cnt += (freqtable[block_fnum & 0x3FF] >> (7 - block)) * op.mul;
			return;
		}
	}
	op.Cnt += op.Incr;
}

void YM3812::AdvanceLFO(FCounters &c)
{
	c.am_cnt += LFO_AM_INC;
	if (c.am_cnt >= LFO_AM_WRAP)
		c.am_cnt -= LFO_AM_WRAP;
	const uint8_t tremolo = lfo_am_table[c.am_cnt >> 24];
	LFO_AM = lfo_am_depth ? tremolo : uint32_t(tremolo >> 2);
	// Each vibrato column lasts about 1024 frames, as 0x3FFF × 1024 falls just short of 1 << 24.
	c.pm_cnt += LFO_PM_INC;
	// Bits 24-26 cycle the column through 0-7, with 8 added in deep vibrato mode.
	LFO_PM = ((c.pm_cnt >> 24) & 7) + lfo_pm_depth_range;
}

void YM3812::AdvanceEnvelopes(FCounters &c, int first_channel, int last_channel)
{
	c.eg_timer += EG_TIMER_ADD;
	while (c.eg_timer >= EG_TIMER_OVERFLOW)
	{
		c.eg_timer -= EG_TIMER_OVERFLOW;
		c.eg_cnt++;
		// Only the channels being computed advance: UpdateChannel passes one channel, and
		// UpdateRhythm passes channels 6-8.
		for (int i = first_channel; i <= last_channel; i++)
		{
			OPL_CH &ch = P_CH[i];
			for (OPL_SLOT &op : ch.SLOT)
			{
				EnvelopeStep(op, c.eg_cnt);
				PhaseStep(ch, op);
			}
		}
	}
}

void YM3812::CalcChannel(OPL_CH &ch)
{
	OPL_SLOT &mod = ch.SLOT[0];
	uint32_t env = Envelope(mod);
	int32_t out = mod.op1_out[0] + mod.op1_out[1];
	// The output computed last frame goes to the carrier's phase or the output now, so the
	// modulator reaches it one frame late. out, the sum of the last two outputs, drives feedback.
	mod.op1_out[0] = mod.op1_out[1];
	*mod.connect += mod.op1_out[0];
	mod.op1_out[1] = 0;
	if (env < ENV_QUIET)
	{
		// A shift of 8 to 14 moves the waveform index by out / 256 up to out / 4.
		const uint32_t feedback = mod.FB ? uint32_t(out) << mod.FB : 0;
		mod.op1_out[1] = OpOutput((mod.Cnt & ~0xFFFFu) + feedback, env, mod.wavetable);
	}
	OPL_SLOT &car = ch.SLOT[1];
	env = Envelope(car);
	// The modulator output shifts the carrier's phase by that many whole waveform steps.
	if (env < ENV_QUIET)
		output += OpOutput((car.Cnt & ~0xFFFFu) + (uint32_t(phase_modulation) << 16), env, car.wavetable);
}

void YM3812::CalcRhythm()
{
	OPL_CH &bd = P_CH[6];
	OPL_SLOT &bd1 = bd.SLOT[0], &bd2 = bd.SLOT[1];
	OPL_SLOT &hh = P_CH[7].SLOT[0], &sd = P_CH[7].SLOT[1];
	OPL_SLOT &tom = P_CH[8].SLOT[0], &tc = P_CH[8].SLOT[1];

	// Bass drum: a melodic pair whose modulator output is dropped with
	// connection 1, at double level.
	uint32_t env = Envelope(bd1);
	int32_t out = bd1.op1_out[0] + bd1.op1_out[1];
	bd1.op1_out[0] = bd1.op1_out[1];
	// With connection 1 the bass drum's modulator reaches nothing, and phase_modulation keeps the
	// 0 that UpdateRhythm set.
	if (!bd1.CON)
		phase_modulation = bd1.op1_out[0];
	bd1.op1_out[1] = 0;
	if (env < ENV_QUIET)
	{
		const uint32_t feedback = bd1.FB ? uint32_t(out) << bd1.FB : 0;
		bd1.op1_out[1] = OpOutput((bd1.Cnt & ~0xFFFFu) + feedback, env, bd1.wavetable);
	}
	env = Envelope(bd2);
	if (env < ENV_QUIET)
		output += OpOutput((bd2.Cnt & ~0xFFFFu) + (uint32_t(phase_modulation) << 16), env, bd2.wavetable) * 2;

	// The hi-hat and snare read only bit 0 of the noise register.
	const uint32_t noise = noise_rng & 1;
	// The hi-hat and the top cymbal mix phase bits of both their operators.
	const uint32_t a = (PhaseBit(hh, 2) ^ PhaseBit(hh, 7)) | PhaseBit(hh, 3);
	const uint32_t b = PhaseBit(tc, 3) ^ PhaseBit(tc, 5);

	env = Envelope(hh);
	if (env < ENV_QUIET)
	{
		uint32_t index;
		if (a | b)
			index = noise ? 0x2D0 : 0x234;
		else
			index = noise ? 0x34 : 0xD0;
		output += RhythmOutput(index, env, hh.wavetable) * 2;
	}

	env = Envelope(sd);
	if (env < ENV_QUIET)
	{
		// The snare reads bit 8 of the hi-hat's phase, and noise swaps the two indices.
		uint32_t index = PhaseBit(hh, 8) ? 0x200 : 0x100;
		if (noise)
			index ^= 0x100;
		output += RhythmOutput(index, env, sd.wavetable) * 2;
	}

	env = Envelope(tom);
	// The tom is its single operator, with no modulation input.
	if (env < ENV_QUIET)
		output += OpOutput(tom.Cnt & ~0xFFFFu, env, tom.wavetable) * 2;

	env = Envelope(tc);
	// The top cymbal uses the same mixed bits as the hi-hat, without noise.
	if (env < ENV_QUIET)
		output += RhythmOutput((a | b) ? 0x300 : 0x100, env, tc.wavetable) * 2;
}

void YM3812::UpdateChannel(OPL_CH &ch, const FCounters &saved, float *buffer, int length)
{
	// Runs on a copy of the block's starting counters, so every channel gets the same LFO and
	// envelope timing. Update sets the real counters afterwards.
	FCounters c = saved;
	// Channel number from the element's position in P_CH, passed on to AdvanceEnvelopes.
	const int index = int(&ch - P_CH);
	const float left = ch.LeftVol, right = ch.RightVol;
	for (int i = 0; i < length; i++)
	{
		AdvanceLFO(c);
		phase_modulation = 0;
		output = 0;
		CalcChannel(ch);
		const float sample = float(output) / SAMPLE_SCALE;
		// Full panning adds interleaved left and right samples, which needs 2 × length floats.
		// Otherwise it adds one mono float per frame.
		if (FullPan)
		{
			buffer[2 * i] += sample * left;
			buffer[2 * i + 1] += sample * right;
		}
		else
		{
			buffer[i] += sample;
		}
		AdvanceEnvelopes(c, index, index);
	}
}

void YM3812::UpdateRhythm(const FCounters &saved, float *buffer, int length)
{
	FCounters c = saved;
	for (int i = 0; i < length; i++)
	{
		AdvanceLFO(c);
		phase_modulation = 0;
		output = 0;
		CalcRhythm();
		const float sample = float(output) / SAMPLE_SCALE;
		if (FullPan)
		{
			// Rhythm channels ignore SetPanning and take the fixed gain on both sides.
			buffer[2 * i] += sample * RHYTHM_GAIN;
			buffer[2 * i + 1] += sample * RHYTHM_GAIN;
		}
		else
		{
			buffer[i] += sample;
		}
		AdvanceEnvelopes(c, 6, 8);

		noise_p += NOISE_ADD;
		for (uint32_t n = noise_p >> 16; n > 0; n--)
		{
			// When the low bit is set, the taps are XORed in before the shift.
			if (noise_rng & 1)
				noise_rng ^= 0x800302;
			noise_rng >>= 1;
		}
		noise_p &= 0xFFFF;
	}
}

void YM3812::Update(float *buffer, int length)
{
	if (length <= 0)
		return;
	// Counters are captured before any channel runs and are written back only after all have run.
	const FCounters saved = {lfo_am_cnt, lfo_pm_cnt, eg_timer, eg_cnt};
	// In rhythm mode, channels 6-8 are left to UpdateRhythm.
	const int melodic = (rhythm & 0x20) ? 6 : 9;
	for (int i = 0; i < melodic; i++)
	{
		OPL_CH &ch = P_CH[i];
		if (ch.SLOT[0].state == EG_OFF && ch.SLOT[1].state == EG_OFF)
			continue;
		UpdateChannel(ch, saved, buffer, length);
	}
	if (rhythm & 0x20)
		UpdateRhythm(saved, buffer, length);

	// Every channel ran from the same saved counters; they end where a block
	// of this length leaves them, whether any channel sounded or not.
	const uint64_t frames = uint64_t(length);
	// The end values are computed in closed form to match the per-frame loop. For example, from
	// timer 0 with length 3, 3 × 0xFFFF = 0x2FFFD leaves eg_timer at 0xFFFD and adds 2 to eg_cnt.
	lfo_am_cnt = uint32_t((saved.am_cnt + frames * LFO_AM_INC) % LFO_AM_WRAP);
	lfo_pm_cnt = saved.pm_cnt + uint32_t(frames * LFO_PM_INC);
	const uint64_t timer = saved.eg_timer + frames * EG_TIMER_ADD;
	eg_timer = uint32_t(timer % EG_TIMER_OVERFLOW);
	eg_cnt = saved.eg_cnt + uint32_t(timer / EG_TIMER_OVERFLOW);
}
