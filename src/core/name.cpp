// The name table: chained hashing over one growing entry array, texts
// packed into 4 KB blocks.

#include "core/name.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <strings.h>

#include "core/m_alloc.h"
#include "core/superfasthash.h"

void (*NameTableExitHook)() = nullptr;

// Constant-initialised, so that names made by constructors of other files
// before this file's dynamic initialisation find a valid (empty) table.
constinit FName::NameManager FName::NameData;

namespace
{
const char *const PredefinedNames[] = {
#define xx(n) #n,
#include "core/namedef.h"
#undef xx
};
static_assert(sizeof(PredefinedNames) / sizeof(PredefinedNames[0]) == NUM_PREDEFINED_NAMES);

// The first allocation holds every predefined name and room for this many more.
constexpr int NAME_GROWTH = 256;
}

int FName::NameManager::FindName(const char *text, bool noCreate)
{
	if (!Inited)
		InitBuckets();
	if (text == nullptr)
		return 0;

	uint32_t hash = MakeKey(text);
	uint32_t bucket = hash & uint32_t(NumBuckets - 1);
	int found = FindExisting(text, hash);
	if (found >= 0)
		return found;
	return noCreate ? 0 : AddName(text, strlen(text), hash, bucket);
}

int FName::NameManager::FindName(const char *text, size_t length, bool noCreate)
{
	if (!Inited)
		InitBuckets();
	if (text == nullptr)
		return 0;

	// Stored texts are C strings: a NUL inside the counted range ends the
	// name there, or every lookup of a NUL-padded field would add the same
	// name again.
	length = strnlen(text, length);
	uint32_t hash = MakeKey(text, length);
	uint32_t bucket = hash & uint32_t(NumBuckets - 1);
	for (int scanner = Buckets[bucket]; scanner >= 0; scanner = NameArray[scanner].NextHash)
	{
		const char *stored = NameArray[scanner].Text;
		if (NameArray[scanner].Hash == hash && strncasecmp(stored, text, length) == 0 && stored[length] == '\0')
			return scanner;
	}
	return noCreate ? 0 : AddName(text, length, hash, bucket);
}

// Stored hashes are compared first, so a text is read only on a likely match.
int FName::NameManager::FindExisting(const char *text, uint32_t hash) const
{
	for (int scanner = Buckets[hash & uint32_t(NumBuckets - 1)]; scanner >= 0; scanner = NameArray[scanner].NextHash)
	{
		if (NameArray[scanner].Hash == hash && strcasecmp(NameArray[scanner].Text, text) == 0)
			return scanner;
	}
	return -1;
}

int FName::NameManager::AddName(const char *text, size_t length, uint32_t hash, uint32_t bucket)
{
	size_t size = length + 1;
	NameBlock *block = Blocks;
	if (block == nullptr || block->NextAlloc + size > BLOCK_LIMIT)
		block = AddBlock(size);

	char *textstore = reinterpret_cast<char *>(block) + block->NextAlloc;
	memcpy(textstore, text, length);
	textstore[length] = '\0';
	block->NextAlloc += size;

	if (NumNames >= MaxNames)
	{
		MaxNames += NAME_GROWTH + (MaxNames == 0 ? NUM_PREDEFINED_NAMES : 0);
		NameArray = static_cast<NameEntry *>(M_Realloc(NameArray, MaxNames * sizeof(NameEntry)));
	}

	NameEntry &entry = NameArray[NumNames];
	entry.Text = textstore;
	entry.Hash = hash;
	entry.NextHash = Buckets[bucket];
	Buckets[bucket] = NumNames;
	NumNames++;
	if (NumNames > 2 * NumBuckets)
		Rehash(2 * NumBuckets);
	return NumNames - 1;
}

// Every chain is made anew from the entries in index order, so that each
// keeps its newest name at its head.
void FName::NameManager::Rehash(int numbuckets)
{
	assert(numbuckets > 0 && (numbuckets & (numbuckets - 1)) == 0);
	delete[] Buckets;
	Buckets = new int[numbuckets];
	NumBuckets = numbuckets;
	std::fill_n(Buckets, numbuckets, -1);
	for (int i = 0; i < NumNames; i++)
	{
		const uint32_t bucket = NameArray[i].Hash & uint32_t(numbuckets - 1);
		NameArray[i].NextHash = Buckets[bucket];
		Buckets[bucket] = i;
	}
}

FName::NameBlock *FName::NameManager::AddBlock(size_t size)
{
	size_t blocksize = BLOCK_SIZE;
	if (size + sizeof(NameBlock) > BLOCK_LIMIT)
		blocksize = size + sizeof(NameBlock);
	auto block = static_cast<NameBlock *>(M_Malloc(blocksize));
	block->NextAlloc = sizeof(NameBlock);
	block->NextBlock = Blocks;
	Blocks = block;
	return block;
}

void FName::NameManager::InitBuckets()
{
	Inited = true;
	Rehash(HASH_SIZE);

	// Each predefined name lands at its position in the list, since the
	// list holds no two texts that differ only in case.
	for (const char *text : PredefinedNames)
	{
		uint32_t hash = MakeKey(text);
		if (FindExisting(text, hash) < 0)
			AddName(text, strlen(text), hash, hash & uint32_t(NumBuckets - 1));
	}
}

FName::NameManager::~NameManager()
{
	if (this == &NameData && NameTableExitHook != nullptr)
		NameTableExitHook();

	for (NameBlock *block = Blocks, *next; block != nullptr; block = next)
	{
		next = block->NextBlock;
		M_Free(block);
	}
	M_Free(NameArray);
	delete[] Buckets;

	// A destructor of another file that runs later and asks for a name then
	// finds an empty table instead of freed memory.
	Blocks = nullptr;
	NameArray = nullptr;
	Buckets = nullptr;
	NumNames = MaxNames = NumBuckets = 0;
	Inited = false;
}
