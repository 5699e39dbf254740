#pragma once
// Decoders of the two old zip methods no library handles: imploding (6) and
// shrinking (1), as PKWARE's application note defines them. Each decodes a
// known number of compressed bytes into an output buffer of known size.
//
// Input past the compressed size reads as zero bits, so a truncated member
// decodes into zeros instead of failing.

#include <cstdint>

#include "core/tarray.h"

class FileReader;

class FZipExploder
{
public:
	// 0 when the output was filled, 1 when a stored tree is malformed.
	// Flags bit 1 selects the 8 KiB window, bit 2 a literal tree. Raises
	// CExplosionError when a match would run past the output.
	int Explode(uint8_t *out, unsigned int outsize, FileReader *in, unsigned int insize, int flags);

private:
	struct HuffNode
	{
		uint8_t Symbol;
		uint8_t CodeBits;
		uint16_t SubTable; // 0: final entry
	};
	struct TableBuilder
	{
		uint8_t Symbol;
		uint8_t CodeBits;
		uint16_t Code; // bit-reversed: the stream is read low bit first
	};

	int DecodeSF(TArray<HuffNode> &decoder, int numvals);
	void BuildDecoder(TArray<HuffNode> &decoder, TableBuilder *values, int numvals);
	void InsertCode(TArray<HuffNode> &decoder, unsigned int pos, int bits, uint16_t code, int len, uint8_t value);
	unsigned int InitTable(TArray<HuffNode> &decoder, int numspots);
	int DecodeSFValue(const TArray<HuffNode> &decoder);
	static int buildercmp(const void *a, const void *b);

	uint8_t ReadByte();
	void NeedBits(unsigned int count);
	unsigned int GetBits(unsigned int count);

	uint32_t BitBuffer;
	uint32_t BitCount;
	FileReader *Input;
	unsigned int InputBudget;
	TArray<HuffNode> LiteralTable, DistanceTable, LengthTable;
	uint8_t ReadBuffer[256];
	unsigned int ReadPos, ReadEnd;
};

// 0 when the output was filled; 1 when the stream is malformed (a code the
// dictionary cannot hold, a code size past 13 bits, more data than the
// output holds). What was decoded before the fault stays in the output.
int ShrinkLoop(uint8_t *out, unsigned int outsize, FileReader *in, unsigned int insize);
