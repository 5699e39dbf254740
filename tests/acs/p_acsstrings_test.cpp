// The run-time string pool: handles, interning, growth, collection, locks
// and its savegame form.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "acs/acs_testing.h"
#include "core/superfasthash.h"
#include "gameflow/g_level.h"
#include "objects/serializer.h"
#include "objects/serializer_testing.h"
#include "support/print_capture.h"

namespace
{

using Header = AcsAssembler::Header;

// Each test starts from an empty pool, so the first added string gets index 0. Tests that change
// level.levelnum for locks get the old value back in TearDown.
class ACSStringsTest : public ACSTest
{
protected:
	void SetUp() override
	{
		SavedLevel = level.levelnum;
		GlobalACSStrings.Clear();
	}
	void TearDown() override
	{
		level.levelnum = SavedLevel;
		ACSTest::TearDown();
	}

	// A pool handle keeps its entry index in the low 20 bits, so 0x7FF00002 gives 2. The bits
	// above pick what the handle points into, as the lookup cases below show.
	static uint32_t Index(int handle) { return uint32_t(handle) & 0xFFFFF; }

	// The indexes of one chain, from its head.
	static std::vector<uint32_t> Chain(unsigned bucket)
	{
		// The chain is collected from the bucket's head entry through each Next link until
		// NO_ENTRY, so the vector lists entries in the order a search meets them.
		std::vector<uint32_t> chain;
		for (uint32_t i = GlobalACSStrings.Bucket(bucket); i != ACSStringPool::NO_ENTRY;
		     i = GlobalACSStrings.Entry(i).Next)
			chain.push_back(i);
		return chain;
	}

	// Texts until the pool holds count entries, each held by nothing.
	static void Fill(unsigned count, const char *prefix = "filler")
	{
		// Each text is the prefix plus the next free index, so every one is new and takes that
		// index. Nothing locks or stores them, so the next collection frees them all.
		while (GlobalACSStrings.GetFirstFreeEntry() < count)
			GlobalACSStrings.AddString((std::string(prefix) + std::to_string(GlobalACSStrings.GetFirstFreeEntry())).c_str());
	}

	// The pool written under "strings".
	static std::string WriteText()
	{
		// Returns the serializer's text for a document that holds the pool under the key
		// "strings"; an empty pool leaves that key out.
		return WriteDocument([](FSerializer &arc) { GlobalACSStrings.WriteStrings(arc, "strings"); });
	}

	static void ReadText(const std::string &text)
	{
		FSerializer arc;
		// ASSERT_TRUE returns from this helper if the text does not open, so ReadStrings never
		// sees a failed reader.
		ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
		GlobalACSStrings.ReadStrings(arc, "strings");
		arc.Close();
	}

	// Holds level.levelnum from SetUp, because lock tests set the level a lock belongs to.
	int SavedLevel = 0;
};

TEST_F(ACSStringsTest, InterningGivesOneHandlePerText)
{
	const int hello = GlobalACSStrings.AddString("hello");
	// 0x7FF00000 with index 0: the pool's handle for its first entry.
	EXPECT_EQ(hello, 0x7FF00000);
	EXPECT_EQ(GlobalACSStrings.AddString(FString("hello")), hello);
	// A null text and "" intern to the same entry, index 1. "hellO" then gets index 2, so the text
	// match is case-sensitive.
	const int empty = GlobalACSStrings.AddString(static_cast<const char *>(nullptr));
	EXPECT_EQ(GlobalACSStrings.AddString(""), empty);
	EXPECT_NE(empty, hello);
	EXPECT_EQ(GlobalACSStrings.AddString("hellO"), 0x7FF00002);
	EXPECT_STREQ(GlobalACSStrings.GetString(hello), "hello");
	const uint32_t hash = SuperFastHash("hello", 5);
	EXPECT_EQ(GlobalACSStrings.Entry(0).Hash, hash);
	// FindString searches the bucket of hash % 251. It returns the entry's index, or 0xFFFFFFFF
	// when no text in that chain matches.
	EXPECT_EQ(GlobalACSStrings.FindString("hello", 5, hash, hash % 251), 0u);
	EXPECT_EQ(GlobalACSStrings.FindString("hell", 4, hash, hash % 251), 0xFFFFFFFFu);
	// The first growth makes 100 free entries in room for 100.
	EXPECT_EQ(GlobalACSStrings.Count(), 100u);
	EXPECT_EQ(GlobalACSStrings.Capacity(), 100u);
	// Indexes 0 to 2 are in use, so the lowest free index is 3.
	EXPECT_EQ(GlobalACSStrings.GetFirstFreeEntry(), 3u);
	EXPECT_EQ(GlobalACSStrings.Entry(3).Next, 0xFFFFFFFEu);
}

TEST_F(ACSStringsTest, HandlesResolveToModuleAndPoolStrings)
{
	// Two modules are loaded with two and four strings, so the module part of a handle (0x000 or
	// 0x001) picks one of them.
	AcsAssembler first(Header::Enhanced);
	first.String("m0").String("m1");
	ASSERT_NE(LoadBehavior(first.Build()), nullptr);
	AcsAssembler second(Header::Enhanced);
	second.String("l0").String("l1").String("l2").String("l3");
	LoadArchive({{"SECOND", second.Build()}});
	ASSERT_NE(FBehavior::StaticLoadModule(Wads.CheckNumForName("SECOND", NAMESPACE_ACS)), nullptr);
	const int pooled = GlobalACSStrings.AddString("pooled");

	struct Case
	{
		uint32_t handle;
		const char *text;
	} cases[] = {
	    {0x00000001, "m1"},
	    {0x00100003, "l3"},
	    {0x00130003, "l3"}, // bits 16-19 are no part of a module string
	    {0x00100004, nullptr},
	    {0x00200000, nullptr}, // no third module
	    {uint32_t(pooled), "pooled"},
	    {0x7FF00000 | 100, nullptr}, // the pool's count
	    {0x7FF00000 | 99, nullptr},  // a free entry
	    {0xFFF00000, nullptr},       // a negative handle
	    {0x80000001, nullptr},
	};
	for (const Case &c : cases)
	{
		// For module handles, the string index comes from the low 16 bits. 0x00100004 is past the
		// second module's four strings and 0x00200000 names no third module, so both give null.
		// Pool handles give null for an index at or past the count, for a free entry and for a
		// negative value.
		const char *text = FBehavior::StaticLookupString(c.handle);
		if (c.text == nullptr)
			EXPECT_EQ(text, nullptr) << std::hex << c.handle;
		else
			EXPECT_STREQ(text, c.text) << std::hex << c.handle;
	}
}

TEST_F(ACSStringsTest, GrowthFollowsTheCapacityRule)
{
	// Room grows to the larger of 100 more and half as much again.
	struct Step
	{
		// fill is how many entries exist before the check; count and capacity are the sizes
		// expected then.
		unsigned fill, count, capacity;
	} steps[] = {{1, 100, 100}, {101, 200, 200}, {201, 300, 300}, {301, 400, 450}, {401, 500, 675}};
	// Worked example: at 301 entries the room of 300 is full, so it grows to max(300 + 100, 300 *
	// 3 / 2) = 450. At 401 it grows to max(550, 675) = 675. Count still rises by only 100 at each
	// growth.
	for (const Step &s : steps)
	{
		// Every entry stays held, so a full pool only grows.
		while (GlobalACSStrings.GetFirstFreeEntry() < s.fill)
		{
			const int h = GlobalACSStrings.AddString(("held" + std::to_string(GlobalACSStrings.GetFirstFreeEntry())).c_str());
			// Locking every entry means a collection frees nothing, so each full pool has to grow.
			GlobalACSStrings.LockString(h);
		}
		EXPECT_EQ(GlobalACSStrings.Count(), s.count) << s.fill;
		EXPECT_EQ(GlobalACSStrings.Capacity(), s.capacity) << s.fill;
	}
}

TEST_F(ACSStringsTest, AFullPoolCollectsBeforeGrowing)
{
	// "world" is held by a world variable. "lost" (index 1) is held by nothing.
	ACS_WorldVars[7] = GlobalACSStrings.AddString("world");
	const int lost = GlobalACSStrings.AddString("lost");
	Fill(100);
	ASSERT_EQ(GlobalACSStrings.Capacity(), 100u);
	const unsigned before = ACSStringCollections;
	// The pool is full at 100 of 100, so AddString collects once before it would grow. Collection
	// frees "lost" and the fillers and leaves the size at 100.
	const int next = GlobalACSStrings.AddString("new");
	EXPECT_EQ(ACSStringCollections, before + 1);
	// The lowest freed index is reused at once.
	EXPECT_EQ(next, lost);
	EXPECT_EQ(PoolText(ACS_WorldVars[7]), "world");
	EXPECT_EQ(PoolText(next), "new");
	EXPECT_EQ(GlobalACSStrings.Count(), 100u);
	// "new" took index 1, so the lowest free index is now 2.
	EXPECT_EQ(GlobalACSStrings.GetFirstFreeEntry(), 2u);
}

TEST_F(ACSStringsTest, CollectionKeepsWhatAnyTableOrStackHolds)
{
	AcsAssembler module(Header::Enhanced);
	// Array 0 with three elements gives the map array the string is stored into.
	module.Array(0, 3);
	FBehavior *behavior = LoadBehavior(module.Build());
	ASSERT_NE(behavior, nullptr);
	const int mapvar = GlobalACSStrings.AddString("map variable");
	const int maparray = GlobalACSStrings.AddString("map array");
	const int world = GlobalACSStrings.AddString("world array");
	const int global = GlobalACSStrings.AddString("global");
	const int garray = GlobalACSStrings.AddString("global array");
	const int stacked = GlobalACSStrings.AddString("stacked");
	const int above = GlobalACSStrings.AddString("above the stack pointer");
	const int locked = GlobalACSStrings.AddString("locked");
	const int nothing = GlobalACSStrings.AddString("nothing");
	behavior->MapVarStorage[100] = mapvar;
	behavior->SetArrayVal(0, 2, maparray);
	// Every kind of variable table is a root here: map variables, map arrays, world arrays (with a
	// negative element), global variables and global arrays. So are locks and the live part of
	// each stack.
	ACS_WorldArrays[200][-5] = world;
	ACS_GlobalVars[63] = global;
	ACS_GlobalArrays[0][1000] = garray;
	GlobalACSStrings.LockString(locked);
	FACSStack stack;
	stack.buffer[0] = stacked;
	stack.buffer[1] = above;
	// With sp = 1 only buffer[0] is live, so buffer[1], "above", is not kept.
	stack.sp = 1;
	P_CollectACSGlobalStrings();
	for (int kept : {mapvar, maparray, world, global, garray, stacked, locked})
	{
		EXPECT_NE(FBehavior::StaticLookupString(uint32_t(kept)), nullptr) << kept;
		// Collection clears each survivor's mark, so the next collection starts unmarked.
		EXPECT_FALSE(GlobalACSStrings.Entry(Index(kept)).Mark);
	}
	EXPECT_EQ(FBehavior::StaticLookupString(uint32_t(above)), nullptr);
	EXPECT_EQ(FBehavior::StaticLookupString(uint32_t(nothing)), nullptr);
	// "above" is index 6, the lowest freed entry, and a freed entry's text is emptied.
	EXPECT_EQ(GlobalACSStrings.GetFirstFreeEntry(), Index(above));
	EXPECT_EQ(GlobalACSStrings.Entry(Index(nothing)).Str, "");
}

TEST_F(ACSStringsTest, StacksLeaveTheListWhenDestroyed)
{
	// Stacks link themselves into a global list when built. The newest is the head and links
	// forward to older stacks.
	FACSStack outer;
	{
		FACSStack inner;
		EXPECT_EQ(FACSStack::head, &inner);
		EXPECT_EQ(inner.next, &outer);
		EXPECT_EQ(inner.sp, 0);
	}
	// Destroying inner unlinks it, so outer is the head again with no previous stack.
	EXPECT_EQ(FACSStack::head, &outer);
	EXPECT_EQ(outer.prev, nullptr);
}

TEST_F(ACSStringsTest, ChainsAreRebuiltInIndexOrder)
{
	// Texts of one bucket, found by trying.
	std::vector<std::string> same;
	// Texts "a0", "a1", … are hashed until three land in the bucket of "a0".
	const unsigned bucket = SuperFastHash("a0", 2) % 251;
	for (int i = 0; same.size() < 3; i++)
	{
		const std::string text = "a" + std::to_string(i);
		if (SuperFastHash(text.c_str(), text.size()) % 251 == bucket)
			same.push_back(text);
	}
	std::vector<int> handles;
	for (const std::string &text : same)
	{
		handles.push_back(GlobalACSStrings.AddString(text.c_str()));
		GlobalACSStrings.LockString(handles.back());
	}
	// Purge rebuilds each chain by inserting entries in index order at the head, so the last index
	// comes first. Interning still finds every text afterwards.
	GlobalACSStrings.PurgeStrings();
	EXPECT_EQ(Chain(bucket), (std::vector<uint32_t>{Index(handles[2]), Index(handles[1]), Index(handles[0])}));
	for (size_t i = 0; i < same.size(); i++)
		EXPECT_EQ(GlobalACSStrings.AddString(same[i].c_str()), handles[i]);
}

TEST_F(ACSStringsTest, LocksHoldStringsForTheirLevel)
{
	level.levelnum = 3;
	const int kept = GlobalACSStrings.AddString("kept by level 3");
	GlobalACSStrings.LockString(kept);
	// A level holds a string at most once: the two locks under level 3 count as one, and level 4
	// adds a second.
	GlobalACSStrings.LockString(kept);
	level.levelnum = 4;
	GlobalACSStrings.LockString(kept);
	EXPECT_EQ(GlobalACSStrings.Entry(Index(kept)).Locks.Size(), 2u);
	// UnlockString drops the current level's lock (4) and keeps level 3's.
	GlobalACSStrings.UnlockString(kept);
	ASSERT_EQ(GlobalACSStrings.Entry(Index(kept)).Locks.Size(), 1u);
	EXPECT_EQ(GlobalACSStrings.Entry(Index(kept)).Locks[0], 3);
	P_CollectACSGlobalStrings();
	// Two collections in a row still keep it while level 3's lock remains.
	P_CollectACSGlobalStrings();
	EXPECT_EQ(PoolText(kept), "kept by level 3");
	GlobalACSStrings.UnlockForLevel(3);
	P_CollectACSGlobalStrings();
	// PoolText gives "(null)" for a handle whose entry was freed.
	EXPECT_EQ(PoolText(kept), "(null)");
}

TEST_F(ACSStringsTest, ArrayFormsSkipWhatIsNoLiveHandle)
{
	level.levelnum = 8;
	const int a = GlobalACSStrings.AddString("a");
	const int freed = GlobalACSStrings.AddString("freed");
	GlobalACSStrings.LockString(a);
	GlobalACSStrings.PurgeStrings();
	// Only a is a live pool handle. "freed" was purged, index 5000 is past the count, 12 and -1
	// are not pool handles and 0x00100000 is a module handle. The array forms skip all of these.
	const int32_t values[] = {a, freed, 0x7FF00000 | 5000, 12, -1, 0x00100000};
	GlobalACSStrings.LockStringArray(values, 6);
	GlobalACSStrings.MarkStringArray(values, 6);
	EXPECT_EQ(GlobalACSStrings.Entry(Index(a)).Locks.Size(), 1u);
	EXPECT_TRUE(GlobalACSStrings.Entry(Index(a)).Mark);
	EXPECT_FALSE(GlobalACSStrings.Entry(Index(freed)).Mark);
	EXPECT_EQ(GlobalACSStrings.Entry(Index(freed)).Locks.Size(), 0u);
	GlobalACSStrings.UnlockStringArray(values, 6);
	EXPECT_EQ(GlobalACSStrings.Entry(Index(a)).Locks.Size(), 0u);
	GlobalACSStrings.LockString(a);
	// UnlockAll removes every lock and clears every mark.
	GlobalACSStrings.UnlockAll();
	EXPECT_EQ(GlobalACSStrings.Entry(Index(a)).Locks.Size(), 0u);
	EXPECT_FALSE(GlobalACSStrings.Entry(Index(a)).Mark);
}

TEST_F(ACSStringsTest, ModuleStringsLockForTheLevelAndUnlockWhenItReturns)
{
	AcsAssembler module(Header::Enhanced);
	module.Array(0, 2);
	FBehavior *behavior = LoadBehavior(module.Build());
	ASSERT_NE(behavior, nullptr);
	level.levelnum = 6;
	const int var = GlobalACSStrings.AddString("var");
	const int element = GlobalACSStrings.AddString("element");
	behavior->MapVarStorage[1] = var;
	behavior->SetArrayVal(0, 1, element);
	// Locking the level's variable strings under level 6 keeps "var" and "element" alive after the
	// module that stored them is unloaded.
	FBehavior::StaticLockLevelVarStrings();
	FBehavior::StaticUnloadModules();
	P_CollectACSGlobalStrings();
	EXPECT_EQ(PoolText(var), "var");
	EXPECT_EQ(PoolText(element), "element");
	// Dropping those locks leaves nothing that holds them, so the next collection frees both.
	FBehavior::StaticUnlockLevelVarStrings();
	P_CollectACSGlobalStrings();
	EXPECT_EQ(PoolText(var), "(null)");
	EXPECT_EQ(PoolText(element), "(null)");
}

TEST_F(ACSStringsTest, HandleIndexesEndAtTwentyBits)
{
	// Held entries up to the last index a handle can carry. The texts are
	// all new, so they are inserted without the search of their chain that
	// AddString makes first: a million searches of chains thousands long
	// would take minutes under the sanitizers.
	const unsigned last = ACSStringPool::MAX_ENTRIES - 1;
	for (unsigned i = 0; i <= last; i++)
	{
		const FString text = ("s" + std::to_string(i)).c_str();
		const uint32_t hash = SuperFastHash(text.GetChars(), text.Len());
		const int handle = GlobalACSStrings.InsertString(text, hash, hash % ACSStringPool::NUM_BUCKETS);
		// InsertString takes the lowest free index, so the i-th new text lands at index i.
		ASSERT_EQ(Index(handle), i);
		GlobalACSStrings.LockString(handle);
	}
	const unsigned count = GlobalACSStrings.Count();
	// With every index up to the 20-bit limit held, a new text cannot be placed: AddString returns
	// -1 and the count stays the same. A text already present is still found, here at index 7.
	EXPECT_EQ(GlobalACSStrings.AddString("one too many"), -1);
	EXPECT_EQ(GlobalACSStrings.Count(), count);
	EXPECT_EQ(GlobalACSStrings.AddString("s7"), int(0x7FF00000 | 7));
}

TEST_F(ACSStringsTest, DumpListsLiveEntries)
{
	level.levelnum = 2;
	const int a = GlobalACSStrings.AddString("alpha");
	GlobalACSStrings.AddString("beta");
	GlobalACSStrings.LockString(a);
	FPrintCapture print;
	GlobalACSStrings.Dump();
	// Each line shows the index, the number of locks and the quoted text, then the first free
	// index follows. "alpha" has one lock and "beta" none.
	EXPECT_EQ(print.Text(), "   0. ( 1) \"alpha\"\n   1. ( 0) \"beta\"\nFirst free 2\n");
}

//===========================================================================
// Savegame form
//===========================================================================

TEST_F(ACSStringsTest, EmptyPoolWritesNothing)
{
	const std::string text = WriteText();
	EXPECT_EQ(text.find("strings"), std::string::npos) << text;
	// A document without the "strings" key clears the pool when read, so the stale entry goes.
	GlobalACSStrings.AddString("stale");
	ReadText(text);
	EXPECT_EQ(GlobalACSStrings.Count(), 0u);
	EXPECT_EQ(GlobalACSStrings.GetFirstFreeEntry(), 0u);
}

TEST_F(ACSStringsTest, PoolRoundTrips)
{
	level.levelnum = 4;
	const int a = GlobalACSStrings.AddString("alpha");
	const int gone = GlobalACSStrings.AddString("gone");
	const int c = GlobalACSStrings.AddString("gamma");
	GlobalACSStrings.LockString(a);
	GlobalACSStrings.LockString(c);
	// Purging frees "gone" at index 1 and keeps the locked alpha and gamma.
	GlobalACSStrings.PurgeStrings();
	ASSERT_EQ(PoolText(gone), "(null)");
	const std::string text = WriteText();
	// poolsize is the pool's count (100), and each live entry is written with its index, text and
	// list of locking levels.
	EXPECT_NE(text.find("\"poolsize\":100"), std::string::npos) << text;
	EXPECT_NE(text.find("{\"index\":0,\"string\":\"alpha\",\"locks\":[4]}"), std::string::npos) << text;

	GlobalACSStrings.Clear();
	GlobalACSStrings.AddString("other");
	// Reading replaces "other" and restores entries at their saved indexes. Index 1 is free again,
	// so "beta" reuses the handle "gone" had.
	ReadText(text);
	EXPECT_EQ(GlobalACSStrings.Count(), 100u);
	EXPECT_EQ(PoolText(a), "alpha");
	EXPECT_EQ(PoolText(c), "gamma");
	EXPECT_EQ(GlobalACSStrings.GetFirstFreeEntry(), 1u);
	EXPECT_EQ(GlobalACSStrings.AddString("gamma"), c);
	EXPECT_EQ(GlobalACSStrings.AddString("beta"), gone);
	ASSERT_EQ(GlobalACSStrings.Entry(Index(c)).Locks.Size(), 1u);
}

TEST_F(ACSStringsTest, DamagedPoolsReadSafely)
{
	struct Case
	{
		// what names the case; count is the expected pool size after reading; live lists the index
		// and text of each entry expected to be in use.
		const char *what;
		std::string json;
		unsigned count;
		std::vector<std::pair<uint32_t, const char *>> live;
	} cases[] = {
	    {"index -1 and absent", R"({"strings":{"poolsize":4,"pool":[{"index":-1,"string":"x"},{"string":"y"},{"index":2,"string":"ok"}]}})",
	        4, {{2, "ok"}}},
	    {"index past the size", R"({"strings":{"poolsize":4,"pool":[{"index":5000,"string":"x"},{"index":4,"string":"y"}]}})",
	        4, {}},
	    {"huge size", R"({"strings":{"poolsize":2000000000,"pool":[{"index":1048576,"string":"x"}]}})", 1048576, {}},
	    {"negative size", R"({"strings":{"poolsize":-7,"pool":[{"index":0,"string":"x"}]}})", 0, {}},
	    {"the same index twice", R"({"strings":{"poolsize":3,"pool":[{"index":1,"string":"first"},{"index":1,"string":"second"}]}})",
	        3, {{1, "first"}}},
	};
	for (const Case &c : cases)
	{
		// Entries with index -1 or no index, or an index at or past poolsize, are dropped. A
		// poolsize over 2^20 is cut to 1048576, which puts index 1048576 out of range. A negative
		// size reads as 0. When an index repeats, the first text stays.
		ReadText(c.json);
		EXPECT_EQ(GlobalACSStrings.Count(), c.count) << c.what;
		unsigned live = 0;
		for (unsigned i = 0; i < GlobalACSStrings.Count(); i++)
			live += GlobalACSStrings.Entry(i).Next != ACSStringPool::FREE_ENTRY;
		EXPECT_EQ(live, c.live.size()) << c.what;
		for (const auto &entry : c.live)
			EXPECT_STREQ(GlobalACSStrings.GetString(int(0x7FF00000 | entry.first)), entry.second) << c.what;
		// Interning still works on what was read.
		const int added = GlobalACSStrings.AddString("after");
		EXPECT_EQ(PoolText(added), "after") << c.what;
		EXPECT_EQ(GlobalACSStrings.AddString("after"), added) << c.what;
		// Clearing here gives each case an empty pool to read into.
		GlobalACSStrings.Clear();
	}
}

} // namespace
