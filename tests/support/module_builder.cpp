/*
 * Builds tracker module images byte by byte for the reader tests: a ProTracker module, a minimal
 * S3M and XM, an Impulse Tracker file with optional broken offsets, and 0xFF-filled files that
 * carry only a format's signature. Small local helpers append text padded to a field width and
 * little- or big-endian numbers, or overwrite numbers already written. The IT builder writes zero
 * placeholders for its sample and pattern offsets and fills them in once each block's position is
 * known, so a block must be appended before its table entry is set.
 */
#include "support/module_builder.h"

#include <cstring>

namespace
{
// Pads with zeros up to the field width; a longer text is written whole, not cut. For example,
// Put(out, "square", 22) writes 6 letters and 16 zeros.
void Put(FBytes &out, const std::string &text, size_t field = 0)
{
	out.insert(out.end(), text.begin(), text.end());
	if (field > text.size())
		out.resize(out.size() + field - text.size(), 0);
}

void Be16(FBytes &out, uint32_t v)
{
	out.push_back(uint8_t(v >> 8));
	out.push_back(uint8_t(v));
}

void Le16(FBytes &out, uint32_t v)
{
	out.push_back(uint8_t(v));
	out.push_back(uint8_t(v >> 8));
}

void Le32(FBytes &out, uint32_t v)
{
	Le16(out, v & 0xFFFF);
	Le16(out, v >> 16);
}

// Overwrites bytes already in the vector, so at + 1 must be below its size.
void SetLe16(FBytes &out, size_t at, uint32_t v)
{
	out[at] = uint8_t(v);
	out[at + 1] = uint8_t(v >> 8);
}

void SetLe32(FBytes &out, size_t at, uint32_t v)
{
	SetLe16(out, at, v & 0xFFFF);
	SetLe16(out, at + 2, v >> 16);
}

// One ProTracker cell.
void Cell(FBytes &out, int sample, int period, int effect, int param)
{
	// The sample number is split across two nibbles and the period keeps 12 bits. For example,
	// sample 1 at period 428 (0x1AC) gives 0x01, 0xAC, 0x10, param.
	out.push_back(uint8_t((sample & 0xF0) | ((period >> 8) & 0x0F)));
	out.push_back(uint8_t(period & 0xFF));
	out.push_back(uint8_t(((sample & 0x0F) << 4) | (effect & 0x0F)));
	out.push_back(uint8_t(param));
}

// The sample's length in bytes; the headers store it in words, hence the halving below.
constexpr int SquareBytes = 32;
} // namespace

FBytes FProTrackerModule::Build() const
{
	FBytes out;
	Put(out, Title, 20);
	// Writes 31 sample headers of 30 bytes each. Only the first describes the square; the others
	// have zero length and a loop length of 1.
	for (int s = 0; s < 31; s++)
	{
		Put(out, s == 0 ? "square" : "", 22);
		Be16(out, s == 0 ? SquareBytes / 2 : 0); // length in words
		out.push_back(0);                        // finetune
		out.push_back(s == 0 ? 64 : 0);          // volume
		Be16(out, 0);                            // loop start
		Be16(out, s == 0 ? SquareBytes / 2 : 1); // loop length
	}
	// The order count, a fixed 127, then a 128-entry order table.
	out.push_back(uint8_t(Orders));
	out.push_back(127);
	for (int i = 0; i < 128; i++)
		out.push_back(i < Orders ? uint8_t(i < Patterns ? i : 0) : 0);
	Put(out, "M.K.");
	for (int p = 0; p < Patterns; p++)
	{
		for (int row = 0; row < 64; row++)
		{
			for (int ch = 0; ch < 4; ch++)
			{
				// Each pattern has 64 rows of 4 cells. Row 0 of channel 0 plays sample 1, at
				// period 428 in pattern 0 and at the halved period 214 in every later pattern. Row
				// 7 of channel 1 carries effect D, so only rows 0 to 7 play.
				if (row == 0 && ch == 0)
					Cell(out, 1, p == 0 ? 428 : 214, 0, 0);
				else if (row == 7 && ch == 1)
					Cell(out, 0, 0, 0xD, 0);
				else
					Cell(out, 0, 0, 0, 0);
			}
		}
	}
	// The sample data follows the patterns: 16 bytes of 0x60, then 16 of 0xA0.
	for (int i = 0; i < SquareBytes; i++)
		out.push_back(i < SquareBytes / 2 ? 0x60 : 0xA0);
	return out;
}

FBytes MinimalS3M()
{
	FBytes out;
	Put(out, "empty", 28);
	out.push_back(0x1A);
	out.push_back(16); // type
	Le16(out, 0);
	Le16(out, 2); // orders
	Le16(out, 0); // instruments
	Le16(out, 1); // patterns
	Le16(out, 0); // flags
	Le16(out, 0x1320);
	Le16(out, 2); // unsigned samples
	Put(out, "SCRM");
	out.push_back(64);  // global volume
	out.push_back(6);   // speed
	out.push_back(125); // tempo
	out.push_back(0xB0);
	out.push_back(0);
	out.push_back(0);
	// Zeros fill the rest of the 64-byte header; then come 32 channel bytes, where the first four
	// channels get 0 to 3 and the rest 0xFF.
	out.resize(64, 0);
	for (int ch = 0; ch < 32; ch++)
		out.push_back(ch < 4 ? uint8_t(ch) : 0xFF);
	// Two order entries, matching the order count of 2: pattern 0, then 0xFF.
	out.push_back(0);
	out.push_back(0xFF);
	// Pattern 0 at paragraph boundary.
	const size_t patternAt = (out.size() + 2 + 15) / 16 * 16;
	// The +2 makes room for this pointer itself. Here the size is 64 + 32 + 2 = 98, so (98 + 2 +
	// 15) / 16 * 16 = 112, and the stored pointer is 7.
	Le16(out, uint32_t(patternAt / 16));
	out.resize(patternAt, 0);
	// The packed length counts its own 2 bytes plus one zero byte ending each of the 64 rows.
	Le16(out, 2 + 64);
	out.resize(out.size() + 64, 0); // 64 empty rows
	return out;
}

FBytes MinimalXM()
{
	FBytes out;
	Put(out, "Extended Module: ");
	Put(out, "empty", 20);
	out.push_back(0x1A);
	Put(out, "generated", 20);
	Le16(out, 0x0104);
	// The header size is counted from this field itself, so headerAt steps back 4 bytes and the
	// header is padded to headerAt + 276.
	Le32(out, 276); // header size from here
	const size_t headerAt = out.size() - 4;
	Le16(out, 1);   // song length
	Le16(out, 0);   // restart
	Le16(out, 4);   // channels
	Le16(out, 1);   // patterns
	Le16(out, 0);   // instruments
	Le16(out, 1);   // linear frequencies
	Le16(out, 6);   // speed
	Le16(out, 125); // tempo
	// The zero padding also fills the order table, so the single order names pattern 0.
	out.resize(headerAt + 276, 0);
	// A pattern header of length 9, packing type 0, 64 rows and a packed size of 0: a pattern with
	// no data bytes.
	Le32(out, 9);  // pattern header
	out.push_back(0);
	Le16(out, 64); // rows
	Le16(out, 0);  // no data: empty
	return out;
}

FBytes FITModule::Build() const
{
	// One order per pattern, plus the closing 255 written after them.
	const uint32_t ordnum = uint32_t(Patterns.size()) + 1;
	const uint32_t patnum = uint32_t(Patterns.size());
	FBytes out;
	Put(out, "IMPM");
	Put(out, "generated", 26);
	Le16(out, 0x1004);
	Le16(out, ordnum);
	Le16(out, 0); // instruments
	Le16(out, 1); // samples
	Le16(out, patnum);
	Le16(out, TrackerVersion);
	Le16(out, FormatVersion);
	Le16(out, 1); // stereo
	Le16(out, 2); // edit history present
	out.push_back(128);
	out.push_back(48);
	out.push_back(1);   // speed
	out.push_back(125); // tempo
	out.push_back(128);
	out.push_back(0);
	Le16(out, 0);
	Le32(out, 0);
	Le32(out, 0);
	for (int i = 0; i < 64; i++)
		out.push_back(32);
	for (int i = 0; i < 64; i++)
		out.push_back(64);
	for (uint32_t i = 0; i < patnum; i++)
		out.push_back(uint8_t(i));
	out.push_back(255);
	// The sample and pattern offset tables are written as zeros here and filled in once their
	// blocks are appended.
	const size_t sampleTable = out.size();
	Le32(out, 0);
	const size_t patternTable = out.size();
	for (uint32_t i = 0; i < patnum; i++)
		Le32(out, 0);
	// An edit history count followed by 8 zero bytes per entry; after it, when asked, a "CNAM"
	// block of 'c' bytes.
	Le16(out, uint32_t(EditHistory));
	out.resize(out.size() + 8 * size_t(EditHistory), 0);
	if (ChannelNameBytes != 0)
	{
		Put(out, "CNAM");
		Le32(out, ChannelNameBytes);
		out.resize(out.size() + ChannelNameBytes, 'c');
	}

	// The sample: a looped 8-bit square.
	SetLe32(out, sampleTable, uint32_t(out.size()));
	const size_t sample = out.size();
	Put(out, "IMPS");
	Put(out, "square.raw", 12);
	out.push_back(0);
	out.push_back(64);   // global volume
	out.push_back(0x11); // present, looped
	out.push_back(64);
	Put(out, "square", 26);
	out.push_back(1); // signed
	out.push_back(32);
	Le32(out, 32); // length
	Le32(out, 0);
	Le32(out, 32);
	Le32(out, 8363);
	Le32(out, 0);
	Le32(out, 0);
	// The data pointer is filled in after the header is padded to 80 bytes, so the 32 sample bytes
	// follow the header directly.
	const size_t pointer = out.size();
	Le32(out, 0);
	out.resize(sample + 80, 0);
	SetLe32(out, pointer, uint32_t(out.size()));
	for (int i = 0; i < 32; i++)
		out.push_back(i < 16 ? 0x60 : 0xA0);

	// In each pattern, every listed channel gets a byte of 0x80 | (channel + 1), mask 3, note 60
	// and instrument 1. A zero ends row 0, and 15 more zeros end rows 1 to 15. For example, {0, 2}
	// packs 0x81 03 3C 01 0x83 03 3C 01 and 16 zeros: 24 bytes, stored with 16 rows.
	for (uint32_t p = 0; p < patnum; p++)
	{
		SetLe32(out, patternTable + 4 * p, uint32_t(out.size()));
		FBytes packed;
		for (int ch : Patterns[p])
		{
			packed.push_back(uint8_t(0x80 | (ch + 1)));
			packed.push_back(0x03); // note and instrument
			packed.push_back(60);
			packed.push_back(1);
		}
		packed.push_back(0);
		for (int row = 1; row < 16; row++)
			packed.push_back(0);
		Le16(out, uint32_t(packed.size()));
		Le16(out, 16);
		Le32(out, 0);
		out.insert(out.end(), packed.begin(), packed.end());
	}
	// Sets the last pattern's table entry to 100 bytes past the end of the file.
	if (PatternPastEnd && patnum > 0)
		SetLe32(out, patternTable + 4 * (patnum - 1), uint32_t(out.size() + 100));
	if (PatternLengthPastEnd && patnum > 0)
	{
		// Reads the last pattern's offset back from its table entry (only the low three bytes),
		// then sets that pattern's packed length to 0xFFF0.
		const size_t at = out[patternTable + 4 * (patnum - 1)] | out[patternTable + 4 * (patnum - 1) + 1] << 8 |
						  out[patternTable + 4 * (patnum - 1) + 2] << 16;
		SetLe16(out, at, 0xFFF0);
	}
	return out;
}

namespace
{
// Bytes goes at Offset; when More is not empty, it goes at Extra as well.
struct FSignature
{
	const char *Name;
	size_t Offset;
	std::string Bytes;
	size_t Extra; // a second field: offset, bytes
	std::string More;
};

// The names here are the keys SignatureOnly accepts.
const FSignature Signatures[] = {
	{"IT", 0, "IMPM", 0, ""},
	{"XM", 0, "Extended Module: ", 0, ""},
	{"S3M", 44, "SCRM", 0, ""},
	{"STM", 20, "!Scream!", 29, std::string("\x02", 1)},
	{"669", 0, "if", 0, ""},
	{"669 JN", 0, "JN", 0, ""},
	{"PTM", 44, "PTMF", 0, ""},
	{"PSM", 0, "PSM ", 0, ""},
	{"old PSM", 0, "PSM\xFE", 0, ""},
	{"MTM", 0, "MTM", 0, ""},
	{"RIFF DSMF", 0, "RIFF", 8, "DSMF"},
	{"RIFF AM", 0, "RIFF", 8, "AM  "},
	{"ASYLUM", 0, "ASYLUM Music Format V1.0", 0, ""},
	{"OKT", 0, "OKTASONG", 0, ""},
};
} // namespace

FBytes SignatureOnly(const std::string &name, size_t size)
{
	// Counts and offsets of all ones claim far more than the file holds.
	FBytes out(size, 0xFF);
	for (const FSignature &s : Signatures)
	{
		if (name != s.Name)
			continue;
		memcpy(out.data() + s.Offset, s.Bytes.data(), s.Bytes.size());
		if (!s.More.empty())
			memcpy(out.data() + s.Extra, s.More.data(), s.More.size());
	}
	return out;
}

std::vector<std::string> SignatureNames()
{
	std::vector<std::string> names;
	for (const FSignature &s : Signatures)
		names.push_back(s.Name);
	return names;
}
