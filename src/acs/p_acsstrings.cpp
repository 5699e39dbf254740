// The run-time string pool: strings that scripts make while they run,
// interned, kept alive by the variables that hold their handles and by the
// locks of levels waiting in a hub, collected when the pool runs full, and
// saved with the game.

#include "acs/p_acs.h"

#include <algorithm>
#include <cstring>

#include "console/c_console.h"
#include "core/superfasthash.h"
#include "gameflow/g_level.h"
#include "objects/serializer.h"

// Interns strings that scripts make at run time into one global pool and hands out handles that
// carry the pool's library ID in their top bits over an entry index. Entries are linked into hash
// chains through their Next field, which holds FREE_ENTRY once an entry is freed. A purge keeps an
// entry only if some level holds a lock on it or a mark walk found its handle. That walk covers
// operand stacks, module and script variables, and the world and global tables. Locks and live
// entries go into savegames, and hashes and chains are rebuilt on reading.
ACSStringPool GlobalACSStrings;
// Head of the list that each stack joins when constructed and leaves when destroyed; the collector
// walks it so that values still on a stack keep their strings.
FACSStack *FACSStack::head;
#ifdef THYRREL_TEST_HOOKS
unsigned ACSStringCollections;
#endif

namespace
{

// Below this many entries a full pool grows without collecting: a
// collection would free too little to be worth its walk.
constexpr uint32_t MIN_GC_SIZE = 100;
// Growth in entries, each a free one.
constexpr uint32_t GROWTH = 100;

// Only values whose top bits equal the pool's library ID count as handles, so other ints in
// variables are ignored by the lock and mark walks; an ordinary number that happens to carry those
// bits still counts.
bool IsPoolHandle(int value)
{
	return (uint32_t(value) & ACSStringPool::LIBRARYID_MASK) == ACSStringPool::STRPOOL_LIBRARYID;
}

} // namespace

//===========================================================================
// Operand stacks
//===========================================================================

FACSStack::FACSStack()
{
	next = head;
	if (head != nullptr)
		head->prev = this;
	head = this;
}

FACSStack::~FACSStack()
{
	if (prev != nullptr)
		prev->next = next;
	else
		head = next;
	if (next != nullptr)
		next->prev = prev;
}

//===========================================================================
// Pool entries
//===========================================================================

void ACSStringPool::PoolEntry::Lock()
{
	// A lock records the current level number at most once, so locking twice in one level adds
	// nothing and one Unlock from that level releases it.
	if (Locks.Find(level.levelnum) == Locks.Size())
		Locks.Push(level.levelnum);
}

void ACSStringPool::PoolEntry::Unlock()
{
	const unsigned found = Locks.Find(level.levelnum);
	if (found < Locks.Size())
		Locks.Delete(found);
}

//===========================================================================
// Interning
//===========================================================================

ACSStringPool::ACSStringPool()
{
	std::fill(std::begin(PoolBuckets), std::end(PoolBuckets), uint32_t(NO_ENTRY));
}

int ACSStringPool::AddString(const char *str)
{
	if (str == nullptr)
		str = "";
	const size_t len = strlen(str);
	const uint32_t h = SuperFastHash(str, len);
	const uint32_t bucketnum = h % NUM_BUCKETS;
	// Text already in the pool gets back its existing handle instead of a second entry.
	const uint32_t i = FindString(str, len, h, bucketnum);
	if (i != NO_ENTRY)
		return int(i | STRPOOL_LIBRARYID_OR);
	return InsertString(FString(str, len), h, bucketnum);
}

int ACSStringPool::AddString(const FString &str)
{
	const uint32_t h = SuperFastHash(str.GetChars(), str.Len());
	const uint32_t bucketnum = h % NUM_BUCKETS;
	const uint32_t i = FindString(str.GetChars(), str.Len(), h, bucketnum);
	if (i != NO_ENTRY)
		return int(i | STRPOOL_LIBRARYID_OR);
	return InsertString(str, h, bucketnum);
}

uint32_t ACSStringPool::FindString(const char *str, size_t len, uint32_t h, uint32_t bucketnum) const
{
	// Hash and length are compared before the bytes, so memcmp never reads past the stored string
	// and text holding zero bytes still compares whole.
	for (uint32_t i = PoolBuckets[bucketnum]; i != NO_ENTRY; i = Pool[i].Next)
	{
		const PoolEntry &entry = Pool[i];
		if (entry.Hash == h && entry.Str.Len() == len && memcmp(entry.Str.GetChars(), str, len) == 0)
			return i;
	}
	return NO_ENTRY;
}

void ACSStringPool::AddEntries(uint32_t count)
{
	Pool.resize(Pool.size() + count);
}

int ACSStringPool::InsertString(const FString &str, uint32_t h, uint32_t bucketnum)
{
	uint32_t index = FirstFreeEntry;
	// A collection runs only when the first free index is at least MIN_GC_SIZE and equals
	// PoolCapacity exactly. From an empty pool the first insert sets PoolCapacity to 100 and adds
	// 100 entries; once all are used FirstFreeEntry is 100, so the next insert collects first and
	// grows only if nothing below 100 was freed.
	if (index >= MIN_GC_SIZE && index == PoolCapacity)
	{
		P_CollectACSGlobalStrings();
		// The purge can lower FirstFreeEntry to the lowest entry it freed, so the index is read
		// again.
		index = FirstFreeEntry;
	}
	// The handle has room for 20 bits of index.
	if (index >= MAX_ENTRIES)
		return -1;
	if (index == Pool.size())
	{
		if (PoolCapacity < index + GROWTH)
		{
			// Capacity grows by half, or to 16 from below 16, but never to less than index +
			// GROWTH: at PoolCapacity 100 and index 100 this gives max(200, 150) = 200.
			const uint32_t grown = PoolCapacity < 16 ? 16 : PoolCapacity + PoolCapacity / 2;
			PoolCapacity = std::max(index + GROWTH, grown);
			Pool.reserve(PoolCapacity);
		}
		AddEntries(GROWTH);
		// The taken entry was the old end and everything after it is new, so the next free entry
		// is index + 1 without a scan.
		FirstFreeEntry = index + 1;
	}
	else
	{
		// Entries below index are in use, as FirstFreeEntry is kept at the lowest free one, so the
		// scan starts just after it.
		FindFirstFreeEntry(index + 1);
	}

	PoolEntry &entry = Pool[index];
	entry.Str = str;
	entry.Hash = h;
	// The entry goes to the head of its bucket's chain; Mark and Locks are reset so nothing left
	// in a reused entry keeps it alive.
	entry.Next = PoolBuckets[bucketnum];
	entry.Mark = false;
	entry.Locks.Clear();
	PoolBuckets[bucketnum] = index;
	return int(index | STRPOOL_LIBRARYID_OR);
}

uint32_t ACSStringPool::FindFirstFreeEntry(uint32_t base)
{
	while (base < Pool.size() && Pool[base].Next != FREE_ENTRY)
		base++;
	FirstFreeEntry = base;
	return base;
}

const char *ACSStringPool::GetString(int strnum) const
{
	// The library bits are masked off without a check; StaticLookupString checks them before
	// calling.
	const uint32_t index = uint32_t(strnum) & ~LIBRARYID_MASK;
	if (index >= Pool.size() || Pool[index].Next == FREE_ENTRY)
		return nullptr;
	return Pool[index].Str.GetChars();
}

//===========================================================================
// Locks and marks
//===========================================================================

ACSStringPool::PoolEntry *ACSStringPool::LiveEntry(int strnum)
{
	// Each Lock, Unlock and Mark function that takes handles goes through here, so out-of-range,
	// freed or non-pool values change nothing.
	if (!IsPoolHandle(strnum))
		return nullptr;
	const uint32_t index = uint32_t(strnum) & ~LIBRARYID_MASK;
	if (index >= Pool.size() || Pool[index].Next == FREE_ENTRY)
		return nullptr;
	return &Pool[index];
}

// A value that names no live entry changes nothing.
void ACSStringPool::LockString(int strnum)
{
	if (PoolEntry *entry = LiveEntry(strnum))
		entry->Lock();
}

void ACSStringPool::UnlockString(int strnum)
{
	if (PoolEntry *entry = LiveEntry(strnum))
		entry->Unlock();
}

void ACSStringPool::MarkString(int strnum)
{
	if (PoolEntry *entry = LiveEntry(strnum))
		entry->Mark = true;
}

void ACSStringPool::LockStringArray(const int32_t *strnum, unsigned count)
{
	for (unsigned i = 0; i < count; i++)
	{
		if (PoolEntry *entry = LiveEntry(strnum[i]))
			entry->Lock();
	}
}

void ACSStringPool::UnlockStringArray(const int32_t *strnum, unsigned count)
{
	for (unsigned i = 0; i < count; i++)
	{
		if (PoolEntry *entry = LiveEntry(strnum[i]))
			entry->Unlock();
	}
}

void ACSStringPool::MarkStringArray(const int32_t *strnum, unsigned count)
{
	for (unsigned i = 0; i < count; i++)
	{
		if (PoolEntry *entry = LiveEntry(strnum[i]))
			entry->Mark = true;
	}
}

void ACSStringPool::MarkStringMap(const FWorldGlobalArray &array)
{
	for (const auto &pair : array)
	{
		if (PoolEntry *entry = LiveEntry(pair.Value))
			entry->Mark = true;
	}
}

void ACSStringPool::UnlockAll()
{
	// Free entries are cleared too, and afterwards no string survives the next purge unless a mark
	// walk finds it again.
	for (PoolEntry &entry : Pool)
	{
		entry.Mark = false;
		entry.Locks.Clear();
	}
}

// One level's lock is dropped from every live entry, whatever variables hold it; locks of other
// levels stay.
void ACSStringPool::UnlockForLevel(int levelnum)
{
	for (PoolEntry &entry : Pool)
	{
		if (entry.Next == FREE_ENTRY)
			continue;
		const unsigned found = entry.Locks.Find(levelnum);
		if (found < entry.Locks.Size())
			entry.Locks.Delete(found);
	}
}

//===========================================================================
// Collection
//===========================================================================

void ACSStringPool::PurgeStrings()
{
	// Chains are rebuilt from scratch: survivors are relinked into emptied buckets in one pass, so
	// freed entries drop out of every chain, and their marks are cleared so the next purge needs a
	// fresh walk.
	std::fill(std::begin(PoolBuckets), std::end(PoolBuckets), uint32_t(NO_ENTRY));
	for (uint32_t i = 0; i < Pool.size(); i++)
	{
		PoolEntry &entry = Pool[i];
		if (entry.Next == FREE_ENTRY)
			continue;
		if (entry.Locks.Size() != 0 || entry.Mark)
		{
			const uint32_t bucketnum = entry.Hash % NUM_BUCKETS;
			entry.Mark = false;
			entry.Next = PoolBuckets[bucketnum];
			PoolBuckets[bucketnum] = i;
		}
		else
		{
			// A freed entry gives up its text, and FirstFreeEntry is lowered so the next insert
			// reuses the lowest freed slot.
			entry.Str = "";
			entry.Next = FREE_ENTRY;
			if (i < FirstFreeEntry)
				FirstFreeEntry = i;
		}
	}
}

void ACSStringPool::Clear()
{
	Pool.clear();
	Pool.shrink_to_fit();
	PoolCapacity = 0;
	std::fill(std::begin(PoolBuckets), std::end(PoolBuckets), uint32_t(NO_ENTRY));
	FirstFreeEntry = 0;
}

void P_CollectACSGlobalStrings()
{
#ifdef THYRREL_TEST_HOOKS
	ACSStringCollections++;
#endif
	for (FACSStack *stack = FACSStack::head; stack != nullptr; stack = stack->next)
	{
		// sp is clamped to 0..STACK_SIZE so an out-of-range stack pointer never makes the walk
		// read outside the buffer; only slots below it are marked.
		const int used = std::clamp(stack->sp, 0, int(FACSStack::STACK_SIZE));
		GlobalACSStrings.MarkStringArray(stack->buffer, unsigned(used));
	}
	FBehavior::StaticMarkLevelVarStrings();
	P_MarkWorldVarStrings();
	P_MarkGlobalVarStrings();
	// Comes after every mark walk, since it frees each live entry that is neither marked nor
	// locked.
	GlobalACSStrings.PurgeStrings();
}

//===========================================================================
// Listing and savegames
//===========================================================================

void ACSStringPool::Dump() const
{
	for (uint32_t i = 0; i < Pool.size(); i++)
	{
		if (Pool[i].Next != FREE_ENTRY)
			Printf("%4u. (%2d) \"%s\"\n", i, int(Pool[i].Locks.Size()), Pool[i].Str.GetChars());
	}
	Printf("First free %u\n", FirstFreeEntry);
}

void ACSStringPool::WriteStrings(FSerializer &file, const char *key) const
{
	// An empty pool writes no key, and ReadStrings then leaves an empty pool.
	if (Pool.empty() || !file.BeginObject(key))
		return;
	int poolsize = int(Pool.size());
	Serialize(file, "poolsize", poolsize, nullptr);
	if (file.BeginArray("pool"))
	{
		for (uint32_t i = 0; i < Pool.size(); i++)
		{
			const PoolEntry &entry = Pool[i];
			// Only live entries are written, each with its own index and with poolsize counting
			// free entries too, so indices read back unchanged; Hash and Next are rebuilt on
			// reading.
			if (entry.Next == FREE_ENTRY || !file.BeginObject(nullptr))
				continue;
			int index = int(i);
			FString str = entry.Str;
			TArray<int> locks = entry.Locks;
			Serialize(file, "index", index, nullptr);
			Serialize(file, "string", str, nullptr);
			Serialize(file, "locks", locks, static_cast<TArray<int> *>(nullptr));
			file.EndObject();
		}
		file.EndArray();
	}
	file.EndObject();
}

void ACSStringPool::ReadStrings(FSerializer &file, const char *key)
{
	// Clearing first means a save without this key leaves an empty pool rather than the current
	// game's strings.
	Clear();
	if (file.BeginObject(key))
	{
		int poolsize = 0;
		Serialize(file, "poolsize", poolsize, nullptr);
		// A handle names at most 2^20 entries; a larger saved size is
		// damage, not a pool.
		poolsize = std::clamp(poolsize, 0, int(MAX_ENTRIES));
		Pool.resize(uint32_t(poolsize));
		// With PoolCapacity at the saved size, an insert that finds no free entry below it
		// collects before growing once that size is at least MIN_GC_SIZE.
		PoolCapacity = uint32_t(poolsize);
		if (file.BeginArray("pool"))
		{
			const unsigned count = file.ArraySize();
			for (unsigned j = 0; j < count; j++)
			{
				if (!file.BeginObject(nullptr))
					continue;
				int index = -1;
				Serialize(file, "index", index, nullptr);
				// An entry saved twice would link itself into its chain a
				// second time; the first one stays.
				if (index >= 0 && index < poolsize && Pool[index].Next == FREE_ENTRY)
				{
					PoolEntry &entry = Pool[index];
					Serialize(file, "string", entry.Str, nullptr);
					Serialize(file, "locks", entry.Locks, static_cast<TArray<int> *>(nullptr));
					entry.Hash = SuperFastHash(entry.Str.GetChars(), entry.Str.Len());
					const uint32_t bucketnum = entry.Hash % NUM_BUCKETS;
					entry.Next = PoolBuckets[bucketnum];
					PoolBuckets[bucketnum] = uint32_t(index);
				}
				file.EndObject();
			}
			file.EndArray();
		}
		file.EndObject();
	}
	// Entries no saved object filled stay free; the scan sets FirstFreeEntry to the lowest of
	// them, or to poolsize if all were filled.
	FindFirstFreeEntry(0);
}

//===========================================================================
// Handles
//===========================================================================

const char *FBehavior::StaticLookupString(uint32_t index)
{
	// Bits 31-20 name the module, taken unsigned so that a negative value
	// never indexes before the module list.
	const uint32_t lib = index >> 20;
	// Any other top field indexes StaticModules, and the low 16 bits give the string's number
	// within that module.
	if (lib == (ACSStringPool::STRPOOL_LIBRARYID >> 20))
		return GlobalACSStrings.GetString(int(index));
	if (lib >= StaticModules.Size())
		return nullptr;
	return StaticModules[lib]->LookupString(index & 0xFFFF);
}

void FBehavior::LockMapVarStrings() const
{
	GlobalACSStrings.LockStringArray(MapVarStorage, NUM_MAPVARS);
	for (int i = 0; i < OwnArrayCount; i++)
		GlobalACSStrings.LockStringArray(OwnArrays[i].Elements.get(), OwnArrays[i].ArraySize);
}

void FBehavior::UnlockMapVarStrings() const
{
	GlobalACSStrings.UnlockStringArray(MapVarStorage, NUM_MAPVARS);
	for (int i = 0; i < OwnArrayCount; i++)
		GlobalACSStrings.UnlockStringArray(OwnArrays[i].Elements.get(), OwnArrays[i].ArraySize);
}

void FBehavior::MarkMapVarStrings() const
{
	GlobalACSStrings.MarkStringArray(MapVarStorage, NUM_MAPVARS);
	for (int i = 0; i < OwnArrayCount; i++)
		GlobalACSStrings.MarkStringArray(OwnArrays[i].Elements.get(), OwnArrays[i].ArraySize);
}

// The running scripts' locals join these walks when scripts run.
void FBehavior::StaticLockLevelVarStrings()
{
	// Every lock here carries the current level number, so StaticUnlockLevelVarStrings can drop
	// them all in one pass.
	for (FBehavior *module : StaticModules)
		module->LockMapVarStrings();
	// A string held only in a running script's locals lives on with it.
	if (DACSThinker *thinker = DACSThinker::Active())
	{
		for (DLevelScript *script = thinker->Scripts; script != nullptr; script = script->next)
			GlobalACSStrings.LockStringArray(script->localvars.Data(), script->localvars.Size());
	}
}

void FBehavior::StaticUnlockLevelVarStrings()
{
	// Drops this level's lock from each live entry, including entries whose handles no variable
	// holds any more, without walking the variables again.
	GlobalACSStrings.UnlockForLevel(level.levelnum);
}

void FBehavior::StaticMarkLevelVarStrings()
{
	for (FBehavior *module : StaticModules)
		module->MarkMapVarStrings();
	if (DACSThinker *thinker = DACSThinker::Active())
	{
		for (DLevelScript *script = thinker->Scripts; script != nullptr; script = script->next)
			GlobalACSStrings.MarkStringArray(script->localvars.Data(), script->localvars.Size());
	}
}

void P_MarkWorldVarStrings()
{
	GlobalACSStrings.MarkStringArray(ACS_WorldVars, NUM_WORLDVARS);
	for (unsigned i = 0; i < NUM_WORLDVARS; i++)
		GlobalACSStrings.MarkStringMap(ACS_WorldArrays[i]);
}

void P_MarkGlobalVarStrings()
{
	GlobalACSStrings.MarkStringArray(ACS_GlobalVars, NUM_GLOBALVARS);
	for (unsigned i = 0; i < NUM_GLOBALVARS; i++)
		GlobalACSStrings.MarkStringMap(ACS_GlobalArrays[i]);
}
