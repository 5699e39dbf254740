#pragma once
// Named random generators. All randomness of the play simulation comes from
// FRandom objects, each an SFMT-607 stream seeded from the CRC-32 of its name
// and the global seed rngseed, so that demos, network games and savegames
// replay identically as long as every generator is drawn in the same order.
// Static generators register themselves before main runs.

#include <cstdint>

#include "core/sfmt.h"

class FSerializer;

class FRandom
{
public:
	// Unnamed: never saved, put at the head of the list.
	FRandom();
	explicit FRandom(const char *name);
	~FRandom();

	FRandom(const FRandom &) = delete;
	FRandom &operator=(const FRandom &) = delete;

	// The low 8 bits of the next 32-bit output (0 to 255).
	int operator()() { return GenRand32() & 255; }
	// 0 to mod - 1 from the whole 32-bit output; 0 for a bound of 0.
	int operator()(int mod) { return mod == 0 ? 0 : int(GenRand32() % unsigned(mod)); }
	// (first & mask) - (second & mask) of two successive draws. The draws
	// are sequenced here, because the order of evaluation of the two
	// operands of r() - r() is left to the compiler and a different order
	// would desynchronise demos and network games.
	int Random2(int mask = 255)
	{
		int first = (*this)();
		int second = (*this)();
		return (first & mask) - (second & mask);
	}

	uint32_t GenRand32()
	{
		if (idx >= SFMT::N32)
		{
			SFMT::GenRandAll(sfmt);
			idx = 0;
		}
		return Word(idx++);
	}

	// Two words, the first in the low half: the pair starting at the index
	// rounded down to even.
	uint64_t GenRand64()
	{
		if (idx > SFMT::N32 - 1)
		{
			SFMT::GenRandAll(sfmt);
			idx = 0;
		}
		int first = idx & ~1;
		idx += 2;
		return uint64_t(Word(first)) | uint64_t(Word(first + 1)) << 32;
	}

	// Fill a caller's array straight from the block generator and leave the
	// internal block used up. size is a multiple of 4 (resp. 2) and at
	// least GetMinArraySize32 (resp. GetMinArraySize64).
	void FillArray32(uint32_t *array, int size);
	void FillArray64(uint64_t *array, int size);
	static constexpr int GetMinArraySize32() { return SFMT::N32; }
	static constexpr int GetMinArraySize64() { return SFMT::N64; }

	// Seeds with {name CRC, seed}.
	void Init(uint32_t seed);
	void InitGenRand(uint32_t seed);
	void InitByArray(const uint32_t *init_key, int key_length);

	FRandom *GetNext() const { return Next; }
	uint32_t GetNameCRC() const { return NameCRC; }
	int GetIndex() const { return idx; }
	uint32_t GetStateWord(int i) const { return sfmt[i / 4].u[i % 4]; }

	// Re-seeds every generator, named or not, from rngseed.
	static void StaticClearRandom();
	// The consistency value that network games compare every tic.
	static uint32_t StaticSumSeeds();
	// The generator of that name, made on first request; a name whose CRC is
	// 0 gives pr_exrandom.
	static FRandom *StaticFindRNG(const char *name);
	static void StaticWriteRNGState(FSerializer &arc);
	static void StaticReadRNGState(FSerializer &arc);

	// Head of every generator: unnamed ones first, then the named ones in
	// ascending order of name CRC.
	static FRandom *RNGList;

private:
	struct FromCRC
	{
	};
	// A named generator inserted into the list after *link's predecessors.
	FRandom(FromCRC, uint32_t crc, FRandom **link);

	void LinkBefore(FRandom **link);
	uint32_t Word(int i) const { return sfmt[i / 4].u[i % 4]; }
	void SetWord(int i, uint32_t value) { sfmt[i / 4].u[i % 4] = value; }

	FRandom *Next;
	uint32_t NameCRC;
	SFMT::w128_t sfmt[SFMT::N];
	// The word the next 32-bit draw takes; N32 means the block is used up.
	int idx;
};

// The seed in force.
extern uint32_t rngseed;
// A seed the user fixed for the next game ("-rngseed", "rngseed set").
extern int staticrngseed;
extern bool use_staticrng;

// Effects outside the play simulation.
extern FRandom M_Random;
// Named "EX_Random"; script draws through names whose CRC is 0 get it.
extern FRandom pr_exrandom;

// The four-generator sum of StaticSumSeeds reads these; each is defined by
// the subsystem that draws from it, and the sum after all of them.
extern FRandom pr_acs;
extern FRandom pr_spawnmobj;
extern FRandom pr_chase;
extern FRandom pr_damagemobj;
