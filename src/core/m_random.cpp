// The list of random generators and their seeding. Their savegame form is
// written and read by the serializer's side, the "rngseed" command by the
// console's.

#include "core/m_random.h"

#include <zlib.h>

#include <cstring>

#include "core/i_error.h"
#include "core/tarray.h"

// Static storage is zero-initialised before any constructor runs, so generators defined in other
// files can link into this head during static initialisation in any order.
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
	// The zlib CRC-32 of the name's bytes, with no terminator and a starting value of 0; it orders
	// the list and is the first seed word.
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

// The function-local static exists before the first push, and at exit its destructor deletes each
// generator, which unlinks itself from RNGList.
FOwnedGenerators &OwnedGenerators()
{
	static FOwnedGenerators owned;
	return owned;
}

} // namespace

// NameCRC 0 and a link at the head keep unnamed generators ahead of the named ones.
FRandom::FRandom() : Next(nullptr), NameCRC(0), sfmt{}, idx(0)
{
	LinkBefore(&RNGList);
	Init(0);
}

// The walk stops at the first CRC not below this one, so a generator whose CRC equals an existing
// one goes in front of it.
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
	// The walk goes through the link fields, so removing the head and removing a later node take
	// the same code.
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
	// Setting idx to N32 marks the block as used up, so the next GenRand32 generates a fresh one
	// from the new state.
	idx = SFMT::N32;
}

void FRandom::InitByArray(const uint32_t *init_key, int key_length)
{
	SFMT::InitByArray(sfmt, init_key, key_length);
	idx = SFMT::N32;
}

void FRandom::FillArray32(uint32_t *array, int size)
{
	// A bad size is fatal rather than silently producing a partial or overrun fill.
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
	// Each generator gets the key {its NameCRC, rngseed}, so two generators with different names
	// draw different streams from the same seed.
	for (FRandom *rng = RNGList; rng != nullptr; rng = rng->Next)
		rng->Init(rngseed);
}

FRandom *FRandom::StaticFindRNG(const char *name)
{
	uint32_t crc = CRCOfName(name);
	// Only a name whose CRC is 0 is redirected here, and it always gets the one shared generator.
	if (crc == 0)
		return &pr_exrandom;

	FRandom **link = &RNGList;
	while (*link != nullptr && (*link)->NameCRC < crc)
		link = &(*link)->Next;
	// The list is sorted, so the first CRC not below the wanted one either matches or proves the
	// name is absent.
	if (*link != nullptr && (*link)->NameCRC == crc)
		return *link;

	// The new generator is inserted at the position the search stopped at, which keeps the list in
	// CRC order.
	auto *rng = new FRandom(FromCRC{}, crc, link);
	OwnedGenerators().List.Push(rng);
	return rng;
}
