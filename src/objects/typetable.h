#pragma once
// The type table: every interned type descriptor, found by its kind (the
// metatype it is filed under) and its two identity words. Factories look a
// type up first and file a new one in the bucket the lookup reported.

#include <cstddef>
#include <cstdint>
#include <vector>

class PClass;
class PType;

struct FTypeTable
{
	// A prime, not a power of two: the words are mostly addresses.
	static constexpr size_t HASH_SIZE = 1021;

	// The first descriptor of each chain, newest first.
	PType *TypeHash[HASH_SIZE] = {};

	// The newest descriptor filed under metatype that has the identity; null
	// when none has. bucketnum, when given, receives the identity's bucket.
	PType *FindType(PClass *metatype, uintptr_t parm1, uintptr_t parm2, size_t *bucketnum);
	// Files a descriptor at the head of the bucket that FindType reported for
	// the same metatype and words. The table owns it from then on.
	void AddType(PType *type, PClass *metatype, uintptr_t parm1, uintptr_t parm2, size_t bucket);
	// Files a descriptor made by hand under its own class and the identity it
	// reports.
	void AddType(PType *type);
	// Deletes every descriptor, with its symbols.
	void Clear();

	static uint32_t Hash(const PClass *metatype, uintptr_t parm1, uintptr_t parm2);

private:
	// Lookups go through a second set of chains over the same descriptors,
	// which doubles as it fills, so that the tens of thousands of types of
	// the largest mods cost no more to find than those of a base game; the
	// buckets above stay as they are for what walks them. A chain entry
	// keeps the full hash and bucket a descriptor was filed with, and a
	// lookup considers only the entries filed with its own, newest first.
	struct FIndexEntry
	{
		PType *Type;
		uint32_t Hash;
		uint32_t Bucket;
		int Next; // -1 ends a chain
	};
	std::vector<FIndexEntry> Index; // in filing order
	std::vector<int> IndexHeads;

	void Rehash(size_t numheads);
};

extern FTypeTable TypeTable;

// Prints every bucket's chain and the statistics of the table (the global
// table unless another is given).
void DumpTypeTable(const FTypeTable &table = TypeTable);
