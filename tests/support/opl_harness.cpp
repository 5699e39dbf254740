// Register scripts and rendering for the OPL tests.

#include "support/opl_harness.h"

namespace OPLHarness
{
int OperatorOffset(int channel)
{
	// Holds the first-operator offsets for channels 0-8; the second operator is offset + 3. For
	// example, channel 4 gives 9, so its operators use 0x29 and 0x2C. The channel must be 0-8.
	static const int offsets[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
	return offsets[channel];
}

std::vector<FRegWrite> OneSineVoice(const FSineVoice &v)
{
	const int o = OperatorOffset(v.channel);
	// hold sets bit 5, ksr sets bit 4, and MULT fills the low nibble.
	const int characteristic = (v.hold ? 0x20 : 0) | (v.ksr ? 0x10 : 0) | (v.mult & 15);
	// The first five writes set register 0x01 and the modulator. Then come the carrier's
	// registers, with connection 1 in 0xC0 so the carrier plays alone.
	std::vector<FRegWrite> writes = {
		{0x01, 0x20},
		{0x20 + o, 0x20},
		{0x40 + o, 0x3F},
		// Attack rate 0: the modulator never leaves silence.
		{0x60 + o, 0x00},
		{0x80 + o, 0x0F},
		{0x23 + o, characteristic},
		{0x43 + o, v.level & 0x3F},
		{0x63 + o, (v.attack << 4) | v.decay},
		{0x83 + o, (v.sustain << 4) | v.release},
		{0xE3 + o, v.waveform},
		{0xC0 + v.channel, 0x01},
	};
	// The key-on comes last, after every operator register is set.
	for (const FRegWrite &w : KeyChannel(v.channel, v.fnum, v.block, v.keyon))
		writes.push_back(w);
	return writes;
}

std::vector<FRegWrite> TwoOperatorFMVoice(const FFMVoice &v)
{
	const int o = OperatorOffset(v.channel);
	// The tremolo and vibrato bits go into both operators' 0x20 registers.
	const int lfo = (v.tremolo ? 0x80 : 0) | (v.vibrato ? 0x40 : 0);
	std::vector<FRegWrite> writes = {
		{0x01, 0x20},
		{0x20 + o, 0x20 | lfo | (v.modMult & 15)},
		{0x40 + o, v.modLevel & 0x3F},
		{0x60 + o, 0xF2},
		{0x80 + o, 0x24},
		{0x23 + o, 0x20 | lfo | (v.carMult & 15)},
		{0x43 + o, 0x00},
		{0x63 + o, 0xF2},
		{0x83 + o, 0x24},
		{0xC0 + v.channel, (v.feedback & 7) << 1},
	};
	for (const FRegWrite &w : KeyChannel(v.channel, v.fnum, v.block, true))
		writes.push_back(w);
	return writes;
}

std::vector<FRegWrite> KeyChannel(int channel, int fnum, int block, bool on)
{
	// For example, fnum 580 (0x244), block 4, on: 0xA0 gets 0x44, and 0xB0 gets 0x20 | 4 << 2 | 2
	// = 0x32.
	return {
		{0xA0 + channel, fnum & 0xFF},
		{0xB0 + channel, (on ? 0x20 : 0) | ((block & 7) << 2) | ((fnum >> 8) & 3)},
	};
}

std::vector<FRegWrite> RhythmOn(int keyBits)
{
	// keyBits is masked to five bits; 0x20 in 0xBD sets rhythm mode alongside them.
	std::vector<FRegWrite> writes = {{0x01, 0x20}};
	// Every rhythm operator: full level, fast attack, held at sustain.
	for (int channel = 6; channel <= 8; channel++)
	{
		const int o = OperatorOffset(channel);
		for (int op : {o, o + 3})
		{
			writes.push_back({0x20 + op, 0x21});
			writes.push_back({0x40 + op, 0x00});
			writes.push_back({0x60 + op, 0xF0});
			writes.push_back({0x80 + op, 0x05});
		}
		writes.push_back({0xC0 + channel, 0x00});
	}
	// Sets fixed frequencies for channels 6-8 with bit 5 of 0xB6-0xB8 clear, so only the rhythm
	// bits in 0xBD key these channels.
	writes.push_back({0xA6, 0x58});
	writes.push_back({0xB6, 0x09});
	writes.push_back({0xA7, 0x20});
	writes.push_back({0xB7, 0x0D});
	writes.push_back({0xA8, 0x80});
	writes.push_back({0xB8, 0x0A});
	writes.push_back({0xBD, 0x20 | (keyBits & 0x1F)});
	return writes;
}

std::vector<FRegWrite> OPL3Mode(bool on)
{
	return {{0x105, on ? 1 : 0}};
}

std::vector<FRegWrite> OnBank1(const std::vector<FRegWrite> &writes)
{
	std::vector<FRegWrite> moved;
	for (const FRegWrite &w : writes)
	{
		// These three registers stay on bank 0; every other register gains 0x100.
		const bool chipWide = w.reg == 0x01 || w.reg == 0x08 || w.reg == 0xBD;
		moved.push_back({chipWide ? w.reg : (w.reg | 0x100), w.value});
	}
	return moved;
}

FRegWrite RouteChannel(int channel, bool left, bool right, int feedback, int connection)
{
	// For example, channel 12 falls on bank 1 at 0x100 + 0xC0 + 3 = 0x1C3.
	const int bank = channel >= 9 ? 0x100 : 0;
	return {bank + 0xC0 + channel % 9, (left ? 0x10 : 0) | (right ? 0x20 : 0) | ((feedback & 7) << 1) | (connection & 1)};
}

std::vector<FRegWrite> FourOperatorVoice(const FFourOpVoice &v)
{
	const int o1 = OperatorOffset(v.first);
	const int o2 = OperatorOffset(v.first + 3);
	// These are operators A and B of channel first, then C and D of channel first + 3.
	const int ops[4] = {o1, o1 + 3, o2, o2 + 3};
	// Bit first of 0x104 joins the pair first / first + 3 into one 4-operator voice.
	std::vector<FRegWrite> writes = {{0x104, 1 << v.first}};
	for (int i = 0; i < 4; i++)
	{
		writes.push_back({0x20 + ops[i], 0x21});
		writes.push_back({0x40 + ops[i], v.audible[i] ? 0x00 : 0x3F});
		writes.push_back({0x60 + ops[i], 0xF0});
		writes.push_back({0x80 + ops[i], 0x00});
		writes.push_back({0xE0 + ops[i], 0x00});
	}
	writes.push_back(RouteChannel(v.first, true, true, 0, v.connection1));
	writes.push_back(RouteChannel(v.first + 3, true, true, 0, v.connection2));
	for (const FRegWrite &w : KeyChannel(v.first, v.fnum, v.block, true))
		writes.push_back(w);
	return writes;
}

const std::vector<FPitchCase> PITCH_CASES = {
	{580, 4, 1}, {580, 4, 0}, {580, 4, 2}, {345, 3, 1}, {1023, 0, 1}, {512, 2, 3},
	{700, 3, 4}, {400, 1, 10}, {300, 2, 11}, {300, 2, 13}, {200, 3, 15}, {100, 7, 5},
	{1023, 6, 1}, {256, 5, 7}, {64, 6, 8},
};

double Multiple(int mult)
{
	// MULT 11, 13 and 14 repeat 10, 12 and 15; mult must be 0-15.
	static const double values[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};
	return values[mult];
}

double ExpectedPitch(const FPitchCase &c)
{
	// For example, {580, 4, 1}: 580 × 16 × 49716 / 1048576 × 1 ≈ 439.99.
	return c.fnum * double(1 << c.block) * 49716 / 1048576.0 * Multiple(c.mult);
}

void Apply(OPLChipEmulator &chip, const std::vector<FRegWrite> &writes)
{
	// Writes go to the chip in script order, since later registers can depend on earlier ones.
	for (const FRegWrite &w : writes)
		chip.WriteReg(w.reg, w.value);
}

std::vector<float> RenderMono(OPLChipEmulator &chip, int frames)
{
	std::vector<float> buffer(size_t(frames), 0.0f);
	chip.Update(buffer.data(), frames);
	return buffer;
}

std::vector<float> RenderStereo(OPLChipEmulator &chip, int frames)
{
	// Holds two floats per frame for the stereo output.
	std::vector<float> buffer(size_t(frames) * 2, 0.0f);
	chip.Update(buffer.data(), frames);
	return buffer;
}
} // namespace OPLHarness
