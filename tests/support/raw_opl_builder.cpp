/*
 * Serialises event lists into the byte layouts of four raw OPL capture formats, all little-endian.
 * Each builder writes a fixed header, then turns every event into a register write and a delay
 * encoded the way that format does, splitting delays too long for one code. Options let a test
 * alter or omit header fields. DosBox2 first collects a register map and then writes each register
 * write as an index into that map.
 */
#include "support/raw_opl_builder.h"

#include <algorithm>
#include <map>

namespace RawOPL
{
namespace
{
void Put8(std::vector<uint8_t> &out, int v)
{
	out.push_back(uint8_t(v & 0xFF));
}
void Put16(std::vector<uint8_t> &out, int v)
{
	Put8(out, v);
	Put8(out, v >> 8);
}
void Put32(std::vector<uint8_t> &out, uint32_t v)
{
	Put16(out, int(v & 0xFFFF));
	Put16(out, int(v >> 16));
}
void PutText(std::vector<uint8_t> &out, const std::string &s)
{
	out.insert(out.end(), s.begin(), s.end());
}
void Patch32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
	for (int k = 0; k < 4; k++)
		out[at + k] = uint8_t(v >> (8 * k));
}
} // namespace

std::vector<uint8_t> RDos(const std::vector<FEvent> &events, const FRDosOptions &options)
{
	std::vector<uint8_t> out;
	PutText(out, "RAWADATA");
	Put16(out, options.Divisor);
	int chip = 0;
	for (const FEvent &e : events)
	{
		if (e.Reg == -2)
		{
			Put8(out, 0);
			Put8(out, 2);
			Put16(out, e.Value);
		}
		else if (e.Reg >= 0)
		{
			if (e.Chip != chip)
			{
				Put8(out, e.Chip + 1);
				Put8(out, 2);
				chip = e.Chip;
			}
			Put8(out, e.Value);
			Put8(out, e.Reg);
		}
		// Delays longer than 255 are split: 600 ticks gives 255, 255 and 90, each followed by a
		// zero byte.
		for (int d = e.Delay; d > 0; d -= 255)
		{
			Put8(out, std::min(d, 255));
			Put8(out, 0);
		}
	}
	if (!options.NoEnd)
	{
		Put8(out, 0xFF);
		Put8(out, 0xFF);
	}
	return out;
}

std::vector<uint8_t> IMF(const std::vector<FEvent> &events, const FIMFOptions &options)
{
	std::vector<uint8_t> out;
	PutText(out, "ADLIB");
	Put8(out, 1);
	PutText(out, options.Title);
	Put8(out, 0);
	PutText(out, options.Text);
	// Without the text's terminator the result stops here, with no length field and no records.
	if (!options.TerminateText)
		return out;
	Put8(out, 0);
	Put8(out, 0); // the extra byte
	const size_t lengthAt = out.size();
	Put32(out, 0);
	for (const FEvent &e : events)
	{
		// Each record is four bytes; a delay-only event writes register 0.
		Put8(out, std::max(e.Reg, 0));
		Put8(out, e.Value);
		Put16(out, e.Delay);
	}
	if (options.EndMarker)
		Put32(out, 0xFFFFFFFF);
	// By default the length counts the bytes after the field, end marker included: two events
	// without a marker give 8.
	const uint32_t length = options.LengthField < 0 ? uint32_t(out.size() - lengthAt - 4) : uint32_t(options.LengthField);
	Patch32(out, lengthAt, length);
	return out;
}

std::vector<uint8_t> DosBox1(const std::vector<FEvent> &events, const FDosBox1Options &options)
{
	std::vector<uint8_t> out;
	PutText(out, "DBRAWOPL");
	Put16(out, options.Major);
	Put16(out, 1);
	Put32(out, 0);
	Put32(out, 0);
	Put32(out, uint32_t(options.HardwareType));
	int chip = 0;
	uint32_t ms = 0;
	for (const FEvent &e : events)
	{
		if (e.Reg >= 0)
		{
			if (e.Chip != chip)
			{
				Put8(out, e.Chip + 2);
				chip = e.Chip;
			}
			// A register below 5 is preceded by 4, because its byte would otherwise equal one of
			// the command bytes this builder writes (0 to 4).
			if (e.Reg < 5)
				Put8(out, 4);
			Put8(out, e.Reg);
			Put8(out, e.Value);
		}
		// Each code waits part+1 ms: a Delay of 300 writes 1 and then 299 as 16 bits, and 70000 is
		// split into 65536 and 4464.
		for (int d = e.Delay; d > 0; d -= 65536)
		{
			const int part = std::min(d, 65536) - 1;
			if (part <= 255)
			{
				Put8(out, 0);
				Put8(out, part);
			}
			else
			{
				Put8(out, 1);
				Put16(out, part);
			}
		}
		ms += uint32_t(e.Delay);
	}
	// Offsets 12 and 16 are the zeroes written in the header: the total milliseconds, and the
	// count of command bytes after the 24-byte header.
	Patch32(out, 12, ms);
	Patch32(out, 16, options.LengthField < 0 ? uint32_t(out.size() - 24) : uint32_t(options.LengthField));
	return out;
}

std::vector<uint8_t> DosBox2(const std::vector<FEvent> &events, const FDosBox2Options &options)
{
	// The code map: every register the song writes, in order of first use.
	std::vector<int> map;
	for (const FEvent &e : events)
		if (e.Reg >= 0 && std::find(map.begin(), map.end(), e.Reg) == map.end())
			map.push_back(e.Reg);

	std::vector<uint8_t> pairs;
	uint32_t ms = 0;
	for (const FEvent &e : events)
	{
		if (e.Reg >= 0)
		{
			const int code = int(std::find(map.begin(), map.end(), e.Reg) - map.begin());
			// The top bit selects the chip, so the map must stay under 128 registers.
			Put8(pairs, code | (e.Chip << 7));
			Put8(pairs, e.Value);
		}
		int d = e.Delay;
		// A Delay of 600 gives LongDelay with 1 (two blocks of 256), then ShortDelay with 87 for
		// the remaining 88.
		while (d >= 256)
		{
			const int blocks = std::min(d / 256, 256);
			Put8(pairs, options.LongDelay);
			Put8(pairs, blocks - 1);
			d -= blocks * 256;
		}
		if (d > 0)
		{
			Put8(pairs, options.ShortDelay);
			Put8(pairs, d - 1);
		}
		ms += uint32_t(e.Delay);
	}

	std::vector<uint8_t> out;
	PutText(out, "DBRAWOPL");
	Put16(out, options.Major);
	Put16(out, options.Minor);
	Put32(out, options.PairsField < 0 ? uint32_t(pairs.size() / 2) : uint32_t(options.PairsField));
	Put32(out, ms);
	Put8(out, 0); // hardware type
	Put8(out, options.Format);
	Put8(out, options.Compression);
	Put8(out, options.ShortDelay);
	Put8(out, options.LongDelay);
	Put8(out, int(map.size()));
	for (int reg : map)
		Put8(out, reg);
	out.insert(out.end(), pairs.begin(), pairs.end());
	return out;
}
} // namespace RawOPL
