// Register scripts and rendering for the OPL tests.

#include "support/opl_harness.h"

namespace OPLHarness
{
int OperatorOffset(int channel)
{
	static const int offsets[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
	return offsets[channel];
}

std::vector<FRegWrite> OneSineVoice(const FSineVoice &v)
{
	const int o = OperatorOffset(v.channel);
	const int characteristic = (v.hold ? 0x20 : 0) | (v.ksr ? 0x10 : 0) | (v.mult & 15);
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
	for (const FRegWrite &w : KeyChannel(v.channel, v.fnum, v.block, v.keyon))
		writes.push_back(w);
	return writes;
}

std::vector<FRegWrite> TwoOperatorFMVoice(const FFMVoice &v)
{
	const int o = OperatorOffset(v.channel);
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
	return {
		{0xA0 + channel, fnum & 0xFF},
		{0xB0 + channel, (on ? 0x20 : 0) | ((block & 7) << 2) | ((fnum >> 8) & 3)},
	};
}

std::vector<FRegWrite> RhythmOn(int keyBits)
{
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
	writes.push_back({0xA6, 0x58});
	writes.push_back({0xB6, 0x09});
	writes.push_back({0xA7, 0x20});
	writes.push_back({0xB7, 0x0D});
	writes.push_back({0xA8, 0x80});
	writes.push_back({0xB8, 0x0A});
	writes.push_back({0xBD, 0x20 | (keyBits & 0x1F)});
	return writes;
}

void Apply(OPLChipEmulator &chip, const std::vector<FRegWrite> &writes)
{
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
	std::vector<float> buffer(size_t(frames) * 2, 0.0f);
	chip.Update(buffer.data(), frames);
	return buffer;
}
} // namespace OPLHarness
