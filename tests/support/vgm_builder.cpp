/*
 * Writes a small VGM file: a zeroed 0x40-byte header whose fields SetLe32 fills in little-endian
 * order, then a fixed run of chip writes, waits adding up to ToneSamples, and the end mark. The
 * flags add the sample counts or a loop, or cut the file short.
 */
#include "support/vgm_builder.h"

namespace
{
void SetLe32(FBytes &out, size_t at, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

constexpr uint32_t PsgClock = 3579545;
constexpr size_t DataAt = 0x40;
} // namespace

FBytes FVgmFile::Build() const
{
	FBytes out(DataAt, 0);
	out[0] = 'V';
	out[1] = 'g';
	out[2] = 'm';
	out[3] = ' ';
	SetLe32(out, 0x08, 0x150);
	SetLe32(out, 0x0C, PsgClock);
	out[0x28] = 0x09; // noise feedback
	out[0x2A] = 16;   // shift register width
	SetLe32(out, 0x34, uint32_t(DataAt - 0x34));

	// Tone 0 at about 440 Hz and full volume, the other voices silent.
	const uint8_t writes[] = {0x8E, 0x0F, 0x90, 0xBF, 0xDF, 0xFF};
	for (uint8_t w : writes)
	{
		out.push_back(0x50);
		out.push_back(w);
	}
	uint32_t left = ToneSamples;
	// One wait holds at most 65535 samples, so 70000 becomes 65535 and then 4465; zero samples
	// writes no wait.
	while (left > 0)
	{
		const uint32_t wait = left > 65535 ? 65535 : left;
		out.push_back(0x61);
		out.push_back(uint8_t(wait));
		out.push_back(uint8_t(wait >> 8));
		left -= wait;
	}
	out.push_back(0x66);
	SetLe32(out, 0x04, uint32_t(out.size() - 4));
	if (WithCounts || WithLoop)
		SetLe32(out, 0x18, ToneSamples);
	if (WithLoop)
	{
		SetLe32(out, 0x1C, uint32_t(DataAt - 0x1C));
		SetLe32(out, 0x20, ToneSamples);
	}
	if (Damaged)
		out.resize(0x30);
	return out;
}
