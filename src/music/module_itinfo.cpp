// The channel count of an Impulse Tracker module is the highest channel
// that names itself or carries data: its header does not store it.

#include "music/module_itinfo.h"

#include <cstring>

namespace
{
constexpr size_t ITHeaderSize = 192;
constexpr size_t ITMidiConfigSize = 4896;
constexpr int ITMaxChannels = 64;

uint32_t Le16(const uint8_t *p)
{
	return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t Le32(const uint8_t *p)
{
	return Le16(p) | Le16(p + 2) << 16;
}

// Raises the count to every channel that carries data in one packed
// pattern; stops at the end of the pattern's own bytes.
void ScanPattern(const uint8_t *p, const uint8_t *end, int rows, int &channels)
{
	// A channel byte without 0x80 reuses that channel's previous mask, so each mask is remembered
	// per channel for the whole pattern.
	uint8_t lastmask[ITMaxChannels] = {};
	int row = 0;
	while (row < rows && p < end)
	{
		const uint8_t b = *p++;
		if (b == 0)
		{
			row++;
			continue;
		}
		// The channel is folded into 0..63, so 0x81 means channel 0 followed by a new mask byte.
		const int ch = (b - 1) & (ITMaxChannels - 1);
		uint8_t mask = lastmask[ch];
		if (b & 0x80)
		{
			if (p >= end)
				break;
			mask = *p++;
			lastmask[ch] = mask;
		}
		// The mask bits only say how many value bytes to skip (one each for 1, 2 and 4, two for
		// 8). A skip may pass end, which the loop test catches.
		if (mask & 1)
			p++;
		if (mask & 2)
			p++;
		if (mask & 4)
			p++;
		if (mask & 8)
			p += 2;
		if (ch + 1 > channels)
			channels = ch + 1;
	}
}
} // namespace

bool MOD_ReadITInfo(const uint8_t *data, size_t size, FITInfo &info)
{
	// 256 bytes are required before any header field is read; the signature test relies on that
	// too.
	if (size <= 255 || memcmp(data, "IMPM", 4) != 0)
		return false;
	const uint32_t ordnum = Le16(data + 32);
	const uint32_t insnum = Le16(data + 34);
	const uint32_t smpnum = Le16(data + 36);
	const uint32_t patnum = Le16(data + 38);
	if (insnum > 255 || smpnum < 1 || smpnum > 4000 || ordnum == 0)
		return false;
	// The tables are the 192-byte header, one byte per order and a 4-byte offset per instrument,
	// sample and pattern; 10 orders, 2 instruments, 3 samples and 4 patterns end at 192+10+36 =
	// 238.
	const size_t tables = ITHeaderSize + ordnum + 4 * size_t(insnum + smpnum + patnum);
	if (size < tables)
		return false;

	const uint32_t cwt = Le16(data + 40);
	const uint32_t cmwt = Le16(data + 42);
	const uint32_t flags = Le16(data + 44);
	info.FormatName.Format("IT v%u.%02x", cmwt >> 8, cmwt & 0xFF);
	info.TrackerVersion.Format("%u.%02x", cwt >> 8, cwt & 0xFF);
	info.NumOrders = int(ordnum);
	info.NumPatterns = int(patnum);
	info.NumChannels = 0;

	size_t pos = tables;
	// A 16-bit count of 8-byte entries follows the tables and is skipped whole.
	if (pos + 2 <= size)
		pos += 2 + 8 * size_t(Le16(data + pos));
	if (flags & 0x80)
		pos += ITMidiConfigSize;
	if (pos + 8 <= size && memcmp(data + pos, "PNAM", 4) == 0)
	{
		const uint32_t len = Le32(data + pos + 4);
		if (len >= 32 && len <= 7680)
			pos += 8 + len;
	}
	if (pos + 8 <= size && memcmp(data + pos, "CNAM", 4) == 0)
	{
		const uint32_t len = Le32(data + pos + 4);
		// Each channel name takes 20 bytes, so a 160-byte block counts 8 channels before the
		// patterns can raise it.
		if (len >= 20 && len <= 1280 && pos + 8 + len <= size)
			info.NumChannels = int(len / 20);
	}

	const uint8_t *offsets = data + ITHeaderSize + ordnum + 4 * size_t(insnum + smpnum);
	for (uint32_t i = 0; i < patnum; i++)
	{
		const uint32_t at = Le32(offsets + 4 * i);
		// Offset 0 means an empty pattern. Testing size < 8 first keeps size - 8 from wrapping
		// below zero.
		if (at == 0 || size < 8 || at > size - 8)
			continue;
		const uint32_t length = Le16(data + at);
		const uint32_t rows = Le16(data + at + 2);
		// The length is checked as a difference so that at + 8 + length cannot overflow.
		if (rows < 4 || rows > 256 || length > size - 8 - at)
			continue;
		ScanPattern(data + at + 8, data + at + 8 + length, int(rows), info.NumChannels);
	}
	return true;
}
