// The type table, its hash and the "typetable" listing.

#include "objects/typetable.h"

#include <climits>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "objects/dobjtype.h"
#include "objects/types.h"

FTypeTable TypeTable;

namespace
{

// The hash works on 32-bit words; a 64-bit address keeps both halves.
uint32_t Fold(uintptr_t word)
{
	return uint32_t(uint64_t(word)) ^ uint32_t(uint64_t(word) >> 32);
}

uint32_t Fold(const void *address)
{
	return Fold(reinterpret_cast<uintptr_t>(address));
}

constexpr uint32_t HashMultiplier = 961748927;

uint32_t HashTypeList(uint32_t hash, uintptr_t list)
{
	if (list == 0)
		return hash;
	for (PType *type : *reinterpret_cast<const TArray<PType *> *>(list))
		hash = hash * HashMultiplier + Fold(type);
	return hash;
}

} // namespace

uint32_t FTypeTable::Hash(const PClass *metatype, uintptr_t parm1, uintptr_t parm2)
{
	uint32_t folded = Fold(metatype);
	uint32_t rotated = (folded << 16) | (folded >> 16);

	// A prototype's words point at its argument and return lists, and equal
	// lists must land in one bucket whatever their addresses.
	if (metatype != nullptr && metatype == RUNTIME_CLASS(PPrototype))
		return HashTypeList(HashTypeList(rotated, parm1), parm2);
	return (~rotated ^ Fold(parm1)) + Fold(parm2) * HashMultiplier;
}

PType *FTypeTable::FindType(PClass *metatype, uintptr_t parm1, uintptr_t parm2, size_t *bucketnum)
{
	const uint32_t hash = Hash(metatype, parm1, parm2);
	const size_t bucket = hash % HASH_SIZE;
	if (bucketnum != nullptr)
		*bucketnum = bucket;
	if (IndexHeads.empty())
		return nullptr;
	for (int i = IndexHeads[hash & (IndexHeads.size() - 1)]; i >= 0; i = Index[i].Next)
	{
		const FIndexEntry &entry = Index[i];
		if (entry.Hash == hash && entry.Bucket == bucket && entry.Type->TableMetatype == metatype &&
		    entry.Type->IsMatch(parm1, parm2))
			return entry.Type;
	}
	return nullptr;
}

void FTypeTable::AddType(PType *type, PClass *metatype, uintptr_t parm1, uintptr_t parm2, size_t bucket)
{
	type->TableMetatype = metatype;
	type->NextInBucket = TypeHash[bucket];
	TypeHash[bucket] = type;

	if (Index.size() >= 2 * IndexHeads.size())
		Rehash(IndexHeads.empty() ? 1024 : 2 * IndexHeads.size());
	const uint32_t hash = Hash(metatype, parm1, parm2);
	int &head = IndexHeads[hash & (IndexHeads.size() - 1)];
	Index.push_back(FIndexEntry{type, hash, uint32_t(bucket), head});
	head = int(Index.size() - 1);

	// Filed descriptors live as long as the table, not as long as someone
	// refers to them.
	type->Release();
}

// Every chain is made anew in filing order, so that each keeps its newest
// descriptor at its head.
void FTypeTable::Rehash(size_t numheads)
{
	IndexHeads.assign(numheads, -1);
	for (size_t i = 0; i < Index.size(); i++)
	{
		int &head = IndexHeads[Index[i].Hash & (numheads - 1)];
		Index[i].Next = head;
		head = int(i);
	}
}

void FTypeTable::AddType(PType *type)
{
	uintptr_t parm1, parm2;
	size_t bucket;
	PClass *metatype = type->GetClass();
	type->GetTypeIDs(parm1, parm2);
	FindType(metatype, parm1, parm2, &bucket);
	AddType(type, metatype, parm1, parm2, bucket);
}

void FTypeTable::Clear()
{
	for (PType *&head : TypeHash)
	{
		for (PType *type = head; type != nullptr;)
		{
			PType *next = type->NextInBucket;
			delete type;
			type = next;
		}
		head = nullptr;
	}
	Index.clear();
	IndexHeads.clear();
}

//===========================================================================
// The listing
//===========================================================================

void DumpTypeTable(const FTypeTable &table)
{
	int used = 0;
	int entries = 0;
	int shortest = INT_MAX;
	int longest = 0;
	// Chains of 10 or more are counted in no slot.
	int lengths[10] = {};

	for (size_t i = 0; i < FTypeTable::HASH_SIZE; i++)
	{
		int length = 0;
		Printf("%4zu:", i);
		for (const PType *type = table.TypeHash[i]; type != nullptr; type = type->NextInBucket)
		{
			Printf(" -> %s", type->DescriptiveName());
			length++;
		}
		Printf("\n");
		if (length > 0)
		{
			used++;
			entries += length;
			if (length < shortest)
				shortest = length;
			if (length > longest)
				longest = length;
		}
		if (length < 10)
			lengths[length]++;
	}

	// Ratios in floating point: an empty table prints nan instead of
	// dividing by zero.
	Printf("Used buckets: %d/%lu (%.2f%%) for %d entries\n", used, static_cast<unsigned long>(FTypeTable::HASH_SIZE),
	    double(used) / double(FTypeTable::HASH_SIZE) * 100.0, entries);
	Printf("Min bucket size: %d\n", shortest);
	Printf("Max bucket size: %d\n", longest);
	Printf("Avg bucket size: %.2f\n", double(entries) / double(used));

	int highest = 9;
	while (highest > 0 && lengths[highest] == 0)
		highest--;
	for (int k = 0; k <= highest; k++)
	{
		Printf("Buckets of len %d: %d (%.2f%%)\n", k, lengths[k],
		    k == 0 ? -1.0 : double(lengths[k]) / double(used) * 100.0);
	}
}

CCMD(typetable)
{
	DumpTypeTable();
}
