// Implode (zip method 6) and shrink (zip method 1) decoders.

#include "resourcefiles/explode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/files.h"
#include "platform/i_system.h"

namespace
{
// Both methods read their input through a 256-byte buffer and stop taking
// bytes at the compressed size: from there on every byte reads as 0. The
// buffer itself is refilled whole, whatever the budget.
struct BudgetedInput
{
	FileReader *Input;
	unsigned int &Budget;
	uint8_t *Buffer;
	unsigned int &Pos;
	unsigned int &End;

	uint8_t ReadByte()
	{
		if (Budget == 0)
			return 0;
		Budget--;
		if (Pos == End)
		{
			long count = Input->Read(Buffer, 256);
			Pos = 0;
			End = count > 0 ? static_cast<unsigned int>(count) : 0;
			if (End == 0)
			{
				// The file ends inside the member: the rest reads as zeros.
				Budget = 0;
				return 0;
			}
		}
		return Buffer[Pos++];
	}
};

// The 4-bit values with their bits in reverse order.
constexpr uint8_t ReversedNibble[16] = {
	0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF,
};

uint16_t Reverse16(uint16_t code)
{
	return static_cast<uint16_t>(
		(ReversedNibble[code & 15] << 12) | (ReversedNibble[(code >> 4) & 15] << 8) |
		(ReversedNibble[(code >> 8) & 15] << 4) | ReversedNibble[code >> 12]);
}
}

//==========================================================================
//
// Implode
//
//==========================================================================

uint8_t FZipExploder::ReadByte()
{
	BudgetedInput input{ Input, InputBudget, ReadBuffer, ReadPos, ReadEnd };
	return input.ReadByte();
}

// Bytes enter above the valid bits; bits leave from the bottom.
void FZipExploder::NeedBits(unsigned int count)
{
	while (BitCount < count)
	{
		BitBuffer |= static_cast<uint32_t>(ReadByte()) << BitCount;
		BitCount += 8;
	}
}

unsigned int FZipExploder::GetBits(unsigned int count)
{
	NeedBits(count);
	unsigned int value = BitBuffer & ((1u << count) - 1);
	BitBuffer >>= count;
	BitCount -= count;
	return value;
}

int FZipExploder::buildercmp(const void *a, const void *b)
{
	const TableBuilder *v1 = static_cast<const TableBuilder *>(a);
	const TableBuilder *v2 = static_cast<const TableBuilder *>(b);
	int d = v1->CodeBits - v2->CodeBits;
	if (d == 0)
	{
		d = v1->Symbol - v2->Symbol;
	}
	return d;
}

unsigned int FZipExploder::InitTable(TArray<HuffNode> &decoder, int numspots)
{
	unsigned int start = decoder.Reserve(numspots);
	memset(&decoder[start], 0, sizeof(HuffNode) * numspots);
	return start;
}

// Fills every entry of the table at pos whose index agrees with the code's
// low bits; a code longer than the table's index goes on into a sub-table
// of 4 bits.
void FZipExploder::InsertCode(TArray<HuffNode> &decoder, unsigned int pos, int bits, uint16_t code, int len, uint8_t value)
{
	if (len > bits)
	{
		unsigned int index = pos + (code & ((1u << bits) - 1));
		unsigned int sub = decoder[index].SubTable;
		if (sub == 0)
		{
			sub = InitTable(decoder, 16);
			decoder[index] = HuffNode{ 0, static_cast<uint8_t>(bits), static_cast<uint16_t>(sub) };
		}
		InsertCode(decoder, sub, 4, static_cast<uint16_t>(code >> bits), len - bits, value);
		return;
	}
	for (unsigned int i = code & ((1u << len) - 1); i < (1u << bits); i += 1u << len)
	{
		decoder[pos + i] = HuffNode{ value, static_cast<uint8_t>(len), 0 };
	}
}

// Shannon-Fano codes: sorted by length and symbol, assigned from the last
// entry (the longest code is all zeros) upwards.
void FZipExploder::BuildDecoder(TArray<HuffNode> &decoder, TableBuilder *values, int numvals)
{
	qsort(values, numvals, sizeof(*values), buildercmp);

	uint16_t code = 0;
	uint16_t codeIncrement = 0;
	int lastBits = 0;
	for (int i = numvals - 1; i >= 0; --i)
	{
		code = static_cast<uint16_t>(code + codeIncrement);
		if (values[i].CodeBits != lastBits)
		{
			lastBits = values[i].CodeBits;
			codeIncrement = static_cast<uint16_t>(1u << (16 - lastBits));
		}
		values[i].Code = Reverse16(code);
	}

	decoder.Clear();
	InitTable(decoder, 256);
	for (int i = 0; i < numvals; ++i)
	{
		InsertCode(decoder, 0, 8, values[i].Code, values[i].CodeBits, values[i].Symbol);
	}
}

// A stored tree: a count byte, then runs of (run length - 1) << 4 | (bit
// length - 1) that must cover exactly numvals symbols.
int FZipExploder::DecodeSF(TArray<HuffNode> &decoder, int numvals)
{
	TableBuilder builder[256];
	int numBytes = ReadByte() + 1;
	int covered = 0;
	for (int i = 0; i < numBytes; ++i)
	{
		uint8_t run = ReadByte();
		int bits = (run & 15) + 1;
		int count = (run >> 4) + 1;
		if (covered + count > numvals)
			return 1;
		for (int j = 0; j < count; ++j, ++covered)
		{
			builder[covered] = TableBuilder{ static_cast<uint8_t>(covered), static_cast<uint8_t>(bits), 0 };
		}
	}
	if (covered != numvals)
		return 1;
	BuildDecoder(decoder, builder, numvals);
	return 0;
}

int FZipExploder::DecodeSFValue(const TArray<HuffNode> &decoder)
{
	unsigned int table = 0;
	unsigned int bits = 8;
	for (;;)
	{
		NeedBits(bits);
		const HuffNode &node = decoder[table + (BitBuffer & ((1u << bits) - 1))];
		BitBuffer >>= node.CodeBits;
		BitCount -= node.CodeBits;
		if (node.SubTable == 0)
			return node.Symbol;
		table = node.SubTable;
		bits = 4;
	}
}

int FZipExploder::Explode(uint8_t *out, unsigned int outsize, FileReader *in, unsigned int insize, int flags)
{
	BitBuffer = 0;
	BitCount = 0;
	Input = in;
	InputBudget = insize;
	ReadPos = ReadEnd = 0;

	const bool literalTree = (flags & 4) != 0;
	unsigned int minMatchLength = 2;
	if (literalTree)
	{
		if (DecodeSF(LiteralTable, 256))
			return 1;
		minMatchLength = 3;
	}
	if (DecodeSF(LengthTable, 64) || DecodeSF(DistanceTable, 64))
		return 1;

	const unsigned int lowDistanceBits = (flags & 2) ? 7 : 6;
	unsigned int pos = 0;
	while (pos < outsize)
	{
		if (GetBits(1))
		{
			out[pos++] = static_cast<uint8_t>(literalTree ? DecodeSFValue(LiteralTable) : GetBits(8));
			continue;
		}

		unsigned int distance = GetBits(lowDistanceBits);
		distance |= DecodeSFValue(DistanceTable) << lowDistanceBits;
		unsigned int length = DecodeSFValue(LengthTable);
		if (length == 63)
		{
			length += GetBits(8);
		}
		length += minMatchLength;
		if (length > outsize - pos)
		{
			throw CExplosionError("Not enough output space");
		}

		// The copy starts distance + 1 bytes back; what lies before the
		// output's start is zeros.
		unsigned int back = distance + 1;
		if (back > pos)
		{
			unsigned int zeros = std::min(back - pos, length);
			memset(out + pos, 0, zeros);
			pos += zeros;
			length -= zeros;
		}
		for (; length > 0; --length, ++pos)
		{
			out[pos] = out[pos - back];
		}
	}
	return 0;
}

//==========================================================================
//
// Shrink: LZW with codes of 9 to 13 bits and partial clearing
//
//==========================================================================

namespace
{
constexpr unsigned int SHRINK_CODES = 8192;
constexpr uint16_t ROOT_PARENT = 256;
constexpr uint16_t FREE_PARENT = 8192;
constexpr uint16_t PRUNE_MARK = 0x4000;
constexpr uint16_t PREFIX_MASK = 0x1FFF;
constexpr unsigned int MAX_CODE_SIZE = 13;

struct ShrinkEntry
{
	uint16_t Parent; // the prefix code, ROOT_PARENT or FREE_PARENT
	uint8_t Character;
};

struct ShrinkBits
{
	uint8_t Buffer[256];
	unsigned int Pos = 0, End = 0;
	unsigned int Budget;
	FileReader *Input;
	uint32_t BitBuffer = 0;
	uint32_t BitCount = 0;

	unsigned int GetBits(unsigned int count)
	{
		BudgetedInput input{ Input, Budget, Buffer, Pos, End };
		while (BitCount < count)
		{
			BitBuffer |= static_cast<uint32_t>(input.ReadByte()) << BitCount;
			BitCount += 8;
		}
		unsigned int value = BitBuffer & ((1u << count) - 1);
		BitBuffer >>= count;
		BitCount -= count;
		return value;
	}
};

bool IsFree(const ShrinkEntry &entry)
{
	return (entry.Parent & ~PRUNE_MARK) == FREE_PARENT;
}

// The first free entry after position, or SHRINK_CODES when there is none.
unsigned int FindFree(const ShrinkEntry *dict, unsigned int position)
{
	for (unsigned int i = position + 1; i < SHRINK_CODES; ++i)
	{
		if (IsFree(dict[i]))
			return i;
	}
	return SHRINK_CODES;
}

// Frees every entry that is no other entry's prefix.
void PruneDictionary(ShrinkEntry *dict)
{
	for (unsigned int i = ROOT_PARENT + 1; i < SHRINK_CODES; ++i)
	{
		if (IsFree(dict[i]))
			continue;
		unsigned int prefix = dict[i].Parent & PREFIX_MASK;
		if (prefix > ROOT_PARENT)
			dict[prefix].Parent |= PRUNE_MARK;
	}
	for (unsigned int i = ROOT_PARENT + 1; i < SHRINK_CODES; ++i)
	{
		if (dict[i].Parent & PRUNE_MARK)
			dict[i].Parent &= ~PRUNE_MARK;
		else
			dict[i].Parent = FREE_PARENT;
	}
}

// Writes the string of code backwards, ending just before start. False for
// a chain that reaches a free entry or never reaches a root.
bool WalkChain(const ShrinkEntry *dict, unsigned int code, uint8_t *staging, unsigned int &start)
{
	for (unsigned int steps = 0; steps < SHRINK_CODES; ++steps)
	{
		if (IsFree(dict[code]))
			return false;
		staging[--start] = dict[code].Character;
		if (dict[code].Parent == ROOT_PARENT)
			return true;
		code = dict[code].Parent & PREFIX_MASK;
	}
	return false;
}
}

int ShrinkLoop(uint8_t *out, unsigned int outsize, FileReader *in, unsigned int insize)
{
	ShrinkEntry dict[SHRINK_CODES];
	// The longest chain, plus the character of the code being defined.
	uint8_t staging[SHRINK_CODES + 1];

	for (unsigned int i = 0; i < SHRINK_CODES; ++i)
	{
		dict[i].Parent = i <= ROOT_PARENT ? ROOT_PARENT : FREE_PARENT;
		dict[i].Character = static_cast<uint8_t>(i);
	}

	ShrinkBits input;
	input.Input = in;
	input.Budget = insize;

	unsigned int codeSize = 9;
	unsigned int searchPosition = ROOT_PARENT;

	unsigned int prev = input.GetBits(codeSize);
	if (outsize == 0)
		return 0;
	if (prev > 255)
		return 1;
	out[0] = static_cast<uint8_t>(prev);

	unsigned int pos = 1;
	while (pos < outsize)
	{
		unsigned int code = input.GetBits(codeSize);
		if (code == 256)
		{
			unsigned int control = input.GetBits(codeSize);
			if (control == 1)
			{
				if (codeSize == MAX_CODE_SIZE)
					return 1;
				codeSize++;
			}
			else if (control == 2)
			{
				PruneDictionary(dict);
				searchPosition = ROOT_PARENT;
			}
			continue;
		}

		unsigned int newEntry = FindFree(dict, searchPosition);
		unsigned int start = SHRINK_CODES;
		unsigned int end = SHRINK_CODES;
		if (IsFree(dict[code]))
		{
			// Only the code being defined right now may be free: its string
			// is the previous one plus that string's first character.
			if (code != newEntry || !WalkChain(dict, prev, staging, start))
				return 1;
			staging[end++] = staging[start];
		}
		else if (!WalkChain(dict, code, staging, start))
		{
			return 1;
		}

		if (newEntry < SHRINK_CODES)
		{
			dict[newEntry].Parent = static_cast<uint16_t>(prev);
			dict[newEntry].Character = staging[start];
			searchPosition = newEntry;
		}
		else
		{
			// A full dictionary stays full until it is pruned.
			searchPosition = SHRINK_CODES - 1;
		}

		unsigned int length = end - start;
		if (length > outsize - pos)
		{
			memcpy(out + pos, staging + start, outsize - pos);
			return 1;
		}
		memcpy(out + pos, staging + start, length);
		pos += length;
		prev = code;
	}
	return 0;
}
