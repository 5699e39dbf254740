// The list of random generators, their seeding, their savegame form and the
// "rngseed" command.

#include "core/m_random.h"

#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/tarray.h"
#include "objects/serializer.h"
#include "platform/i_system.h"

FRandom *FRandom::RNGList;

uint32_t rngseed;
int staticrngseed;
bool use_staticrng;

FRandom M_Random;
FRandom pr_exrandom("EX_Random");

namespace
{

uint32_t CRCOfName(const char *name)
{
	return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(name), uInt(strlen(name))));
}

// The generators made by StaticFindRNG live until the program ends.
struct FOwnedGenerators
{
	TArray<FRandom *> List;
	~FOwnedGenerators()
	{
		for (FRandom *rng : List)
			delete rng;
	}
};

FOwnedGenerators &OwnedGenerators()
{
	static FOwnedGenerators owned;
	return owned;
}

} // namespace

FRandom::FRandom() : Next(nullptr), NameCRC(0), sfmt{}, idx(0)
{
	LinkBefore(&RNGList);
	Init(0);
}

FRandom::FRandom(const char *name) : Next(nullptr), NameCRC(CRCOfName(name)), sfmt{}, idx(0)
{
	FRandom **link = &RNGList;
	while (*link != nullptr && (*link)->NameCRC < NameCRC)
		link = &(*link)->Next;
	LinkBefore(link);
	Init(0);
}

FRandom::FRandom(FromCRC, uint32_t crc, FRandom **link) : Next(nullptr), NameCRC(crc), sfmt{}, idx(0)
{
	LinkBefore(link);
	Init(0);
}

FRandom::~FRandom()
{
	for (FRandom **link = &RNGList; *link != nullptr; link = &(*link)->Next)
	{
		if (*link == this)
		{
			*link = Next;
			break;
		}
	}
}

void FRandom::LinkBefore(FRandom **link)
{
	Next = *link;
	*link = this;
}

void FRandom::Init(uint32_t seed)
{
	uint32_t key[2] = {NameCRC, seed};
	InitByArray(key, 2);
}

void FRandom::InitGenRand(uint32_t seed)
{
	SFMT::InitGenRand(sfmt, seed);
	idx = SFMT::N32;
}

void FRandom::InitByArray(const uint32_t *init_key, int key_length)
{
	SFMT::InitByArray(sfmt, init_key, key_length);
	idx = SFMT::N32;
}

void FRandom::FillArray32(uint32_t *array, int size)
{
	if (size < GetMinArraySize32() || size % 4 != 0)
		I_FatalError("FillArray32: size %d is not a multiple of 4 of at least %d", size, GetMinArraySize32());
	SFMT::GenRandArray(sfmt, array, size / 4);
	idx = SFMT::N32;
}

void FRandom::FillArray64(uint64_t *array, int size)
{
	if (size < GetMinArraySize64() || size % 2 != 0)
		I_FatalError("FillArray64: size %d is not a multiple of 2 of at least %d", size, GetMinArraySize64());
	SFMT::GenRandArray(sfmt, array, size / 2);
	idx = SFMT::N32;
}

void FRandom::StaticClearRandom()
{
	for (FRandom *rng = RNGList; rng != nullptr; rng = rng->Next)
		rng->Init(rngseed);
}

uint32_t FRandom::StaticSumSeeds()
{
	return pr_acs.Word(0) + uint32_t(pr_acs.idx) + pr_spawnmobj.Word(0) + uint32_t(pr_spawnmobj.idx) +
	       pr_chase.Word(0) + uint32_t(pr_chase.idx) + pr_damagemobj.Word(0) + uint32_t(pr_damagemobj.idx);
}

FRandom *FRandom::StaticFindRNG(const char *name)
{
	uint32_t crc = CRCOfName(name);
	if (crc == 0)
		return &pr_exrandom;

	FRandom **link = &RNGList;
	while (*link != nullptr && (*link)->NameCRC < crc)
		link = &(*link)->Next;
	if (*link != nullptr && (*link)->NameCRC == crc)
		return *link;

	auto *rng = new FRandom(FromCRC{}, crc, link);
	OwnedGenerators().List.Push(rng);
	return rng;
}

void FRandom::StaticWriteRNGState(FSerializer &arc)
{
	Serialize(arc, "rngseed", rngseed, nullptr);
	if (!arc.BeginArray("rngs"))
		return;
	for (FRandom *rng = RNGList; rng != nullptr; rng = rng->Next)
	{
		// Unnamed generators serve nothing that a savegame restores.
		if (rng->NameCRC == 0)
			continue;
		if (arc.BeginObject(nullptr))
		{
			uint32_t words[SFMT::N32];
			for (int i = 0; i < SFMT::N32; i++)
				words[i] = rng->Word(i);
			Serialize(arc, "crc", rng->NameCRC, nullptr);
			Serialize(arc, "index", rng->idx, nullptr);
			Serialize(arc, "u", words, static_cast<uint32_t(*)[SFMT::N32]>(nullptr));
			arc.EndObject();
		}
	}
	arc.EndArray();
}

void FRandom::StaticReadRNGState(FSerializer &arc)
{
	Serialize(arc, "rngseed", rngseed, nullptr);
	// Generators the savegame does not mention start the game's sequence.
	StaticClearRandom();

	if (!arc.BeginArray("rngs"))
		return;
	unsigned count = arc.ArraySize();
	for (unsigned element = 0; element < count; element++)
	{
		if (!arc.BeginObject(nullptr))
			continue;

		// No generator of a savegame is unnamed, so a CRC of 0 (or none)
		// names nothing.
		uint32_t crc = 0;
		Serialize(arc, "crc", crc, nullptr);
		FRandom *rng = nullptr;
		if (crc != 0)
		{
			for (rng = RNGList; rng != nullptr && rng->NameCRC != crc; rng = rng->Next)
			{
			}
		}

		if (rng != nullptr)
		{
			// The index picks the word of the next draw: only values the
			// program itself leaves are kept (21 after a 64-bit draw at 19,
			// which acts as 20); anything else counts as a used-up block,
			// so that no draw reads outside the state.
			int index = rng->idx;
			Serialize(arc, "index", index, nullptr);
			rng->idx = index >= 0 && index <= SFMT::N32 + 1 ? index : SFMT::N32;

			uint32_t words[SFMT::N32];
			for (int i = 0; i < SFMT::N32; i++)
				words[i] = rng->Word(i);
			Serialize(arc, "u", words, static_cast<uint32_t(*)[SFMT::N32]>(nullptr));
			for (int i = 0; i < SFMT::N32; i++)
				rng->SetWord(i, words[i]);
		}
		arc.EndObject();
	}
	arc.EndArray();
}

namespace
{

// A 32-bit strtol saturates; so does this, whatever the width of long.
int SeedFromText(const char *text)
{
	long value = strtol(text, nullptr, 10);
	return int(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

} // namespace

CCMD(rngseed)
{
	if (argv.argc() == 1)
	{
		Printf("Usage: rngseed get|set|clear\n");
		return;
	}
	if (strcasecmp(argv[1], "get") == 0)
	{
		Printf("rngseed is %d\n", int(rngseed));
	}
	else if (strcasecmp(argv[1], "set") == 0)
	{
		if (argv.argc() == 2)
		{
			Printf("You need to specify a value to set\n");
			return;
		}
		staticrngseed = SeedFromText(argv[2]);
		use_staticrng = true;
		Printf("Static rngseed %d will be set for next game\n", staticrngseed);
	}
	else if (strcasecmp(argv[1], "clear") == 0)
	{
		use_staticrng = false;
		Printf("Static rngseed cleared\n");
	}
}
