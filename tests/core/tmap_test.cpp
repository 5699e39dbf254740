#include "core/tarray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace
{
typedef TMap<int, int> IntMap;

std::vector<int> KeysInOrder(const IntMap &map)
{
	std::vector<int> keys;
	for (const auto &pair : map)
		keys.push_back(pair.Key);
	return keys;
}

// Every stored key must be found from its main position, and the used
// count must match the nodes in use.
template<class Map>
void ExpectConsistent(const Map &map)
{
	unsigned used = 0;
	for (hash_t i = 0; i < map.Size; i++)
	{
		const auto &node = map.Nodes[i];
		if (node.IsNil())
			continue;
		used++;
		EXPECT_EQ(map.FindKey(node.Pair.Key), &node);
	}
	EXPECT_EQ(used, map.CountUsed());
}

TEST(TMap, NewMapHasOneFreeNode)
{
	IntMap map;
	EXPECT_EQ(map.Size, 1u);
	EXPECT_EQ(map.CountUsed(), 0u);
	EXPECT_TRUE(map.Nodes[0].IsNil());
	EXPECT_EQ(map.FindKey(0), nullptr);
	EXPECT_EQ(map.begin(), map.end());
}

TEST(TMap, SecondKeyDoublesTheMap)
{
	IntMap map;
	map[10] = 100;
	EXPECT_EQ(map.Size, 1u);
	map[11] = 110;
	EXPECT_EQ(map.Size, 2u);
	EXPECT_EQ(map.CountUsed(), 2u);
	EXPECT_EQ(*map.CheckKey(10), 100);
	EXPECT_EQ(*map.CheckKey(11), 110);
	ExpectConsistent(map);
}

TEST(TMap, CollidingKeysChainInsideTheArray)
{
	IntMap map;
	map.SetNodeVector(4);
	for (int key : { 0, 4, 8 })
		map[key] = key + 1;

	EXPECT_EQ(map.Size, 4u);
	// All three share main position 0; the others took free nodes from the
	// top of the array downwards, each linked right after the head.
	EXPECT_EQ(map.Nodes[0].Pair.Key, 0);
	EXPECT_EQ(map.Nodes[0].Next, &map.Nodes[2]);
	EXPECT_EQ(map.Nodes[2].Pair.Key, 8);
	EXPECT_EQ(map.Nodes[2].Next, &map.Nodes[3]);
	EXPECT_EQ(map.Nodes[3].Pair.Key, 4);
	EXPECT_EQ(map.Nodes[3].Next, nullptr);
	EXPECT_TRUE(map.Nodes[1].IsNil());
	EXPECT_EQ(KeysInOrder(map), (std::vector<int>{ 0, 8, 4 }));

	EXPECT_EQ(map.FindKey(12), nullptr);
	EXPECT_EQ(map.CheckKey(12), nullptr);
	EXPECT_EQ(map.CountUsed(), 3u);
}

TEST(TMap, GuestGivesUpAnotherKeysMainPosition)
{
	IntMap map;
	map.SetNodeVector(4);
	map[0] = 1;
	map[4] = 2;  // chained into node 3, a guest there
	ASSERT_EQ(map.Nodes[3].Pair.Key, 4);
	map[3] = 3;  // main position 3: the guest moves to node 2

	EXPECT_EQ(map.Nodes[3].Pair.Key, 3);
	EXPECT_EQ(map.Nodes[3].Next, nullptr);
	EXPECT_EQ(map.Nodes[2].Pair.Key, 4);
	EXPECT_EQ(map.Nodes[2].Pair.Value, 2);
	EXPECT_EQ(map.Nodes[0].Next, &map.Nodes[2]);
	ExpectConsistent(map);
}

TEST(TMap, FullMapDoublesAndReinsertsInArrayOrder)
{
	IntMap map;
	map.SetNodeVector(4);
	for (int key : { 0, 4, 8, 1 })
		map[key] = key;
	ASSERT_EQ(map.Size, 4u);
	map[5] = 5;  // no free node left
	EXPECT_EQ(map.Size, 8u);
	// Old order was 0, 1, 8, 4: 8 lost its chain head and went to the top.
	EXPECT_EQ(map.Nodes[7].Pair.Key, 8);
	EXPECT_EQ(KeysInOrder(map), (std::vector<int>{ 0, 1, 4, 5, 8 }));
	ExpectConsistent(map);
}

TEST(TMap, IterationAfterRefillFollowsNodeOrder)
{
	IntMap map;
	for (int key : { 1, 2, 3, 4, 5, 6, 7 })
		map[key] = key;
	map.Clear();
	EXPECT_EQ(map.Size, 1u);
	EXPECT_EQ(map.CountUsed(), 0u);
	EXPECT_EQ(map.begin(), map.end());

	map.SetNodeVector(8);
	for (int key : { 6, 3, 1, 7 })
		map[key] = key * 10;
	EXPECT_EQ(KeysInOrder(map), (std::vector<int>{ 1, 3, 6, 7 }));

	// Values can be changed through the iteration.
	for (auto &pair : map)
		pair.Value++;
	EXPECT_EQ(*map.CheckKey(6), 61);
}

// A value made for a new key reads as zero, null or false: never as
// whatever the node memory held before.
TEST(TMap, NewValuesStartAtZero)
{
	TMap<FName, int *> pointers;
	TMap<int, int> ints;
	TMap<int, double> doubles;
	TMap<int, bool> flags;
	TMap<int, int, THashTraits<int>, InitIntToZero> counters;
	for (int i = 0; i < 100; i++)
	{
		EXPECT_EQ(pointers[FName(FStringf("NewValueKey%d", i).GetChars())], nullptr);
		EXPECT_EQ(ints[i], 0);
		EXPECT_EQ(doubles.GetNode(i)->Pair.Value, 0.0);
		EXPECT_FALSE(flags[i]);
		EXPECT_EQ(counters.GetNode(i)->Pair.Value, 0);
	}
	counters[7]++;
	counters[7]++;
	EXPECT_EQ(counters[7], 2);

	TMap<int, FString> strings;
	EXPECT_TRUE(strings[1].IsEmpty());
}

TEST(TMap, CheckKeyNeverInserts)
{
	IntMap map;
	EXPECT_EQ(map.CheckKey(3), nullptr);
	EXPECT_EQ(map.CountUsed(), 0u);
	map[3] = 30;
	int *value = map.CheckKey(3);
	ASSERT_NE(value, nullptr);
	*value = 31;
	EXPECT_EQ(map[3], 31);

	const IntMap &constMap = map;
	EXPECT_EQ(*constMap.CheckKey(3), 31);
	EXPECT_EQ(constMap.CheckKey(4), nullptr);
	EXPECT_EQ(map.CountUsed(), 1u);
}

TEST(TMap, GetNodeKeepsAnExistingValue)
{
	IntMap map;
	map[1] = 11;
	EXPECT_EQ(map.GetNode(1)->Pair.Value, 11);
	EXPECT_EQ(map.GetNode(2)->Pair.Value, 0);
	EXPECT_EQ(map.CountUsed(), 2u);
}

// Counts the values a map constructs and destroys.
struct CountedValue
{
	static int Constructed;
	static int Destroyed;
	int Value;

	CountedValue() : Value(0) { Constructed++; }
	explicit CountedValue(int value) : Value(value) { Constructed++; }
	CountedValue(const CountedValue &other) : Value(other.Value) { Constructed++; }
	~CountedValue() { Destroyed++; }
};
int CountedValue::Constructed;
int CountedValue::Destroyed;

} // namespace

template<> struct IsRelocatable<CountedValue> : std::true_type {};

namespace
{

// NewKey leaves the value to its caller: a caller that constructs it, as
// it must, makes the one value the map later destroys. A NewKey that built
// the value as well would leave two constructions for one destruction.
TEST(TMap, NewKeyConstructsOnlyTheKey)
{
	CountedValue::Constructed = CountedValue::Destroyed = 0;
	{
		TMap<int, CountedValue> map;
		int built = 0;
		for (int key : {3, 7, 11, 19})
		{
			ASSERT_EQ(map.FindKey(key), nullptr);
			auto *node = map.NewKey(key);
			EXPECT_EQ(node->Pair.Key, key);
			// Growing copies values and destroys the old ones, so only the
			// number alive tells what NewKey added: nothing.
			EXPECT_EQ(CountedValue::Constructed - CountedValue::Destroyed, built) << key;
			::new (static_cast<void *>(&node->Pair.Value)) CountedValue(key * 10);
			built++;
		}
		EXPECT_EQ(map.CountUsed(), 4u);
		EXPECT_EQ(map.CheckKey(11)->Value, 110);
		ExpectConsistent(map);
	}
	EXPECT_EQ(CountedValue::Destroyed, CountedValue::Constructed);
}

#ifndef NDEBUG
TEST(TMapDeathTest, NewKeyOfAPresentKeyIsACallerError)
{
	IntMap map;
	map[5] = 1;
	EXPECT_DEATH(map.NewKey(5), "FindKey");
}
#endif

TEST(TMap, InsertAddsOrOverwrites)
{
	TMap<FString, FString> map;
	FString &stored = map.Insert("key", "first");
	EXPECT_STREQ(stored.GetChars(), "first");
	map.Insert("KEY", "other case");  // keys are case-sensitive
	map.Insert("key", "second");
	EXPECT_EQ(map.CountUsed(), 2u);
	EXPECT_STREQ(map.CheckKey("key")->GetChars(), "second");
	EXPECT_STREQ(map.CheckKey("KEY")->GetChars(), "other case");
}

// A key or value that lives in the map itself may be passed while the map
// grows underneath it.
TEST(TMap, ArgumentsFromTheMapItselfSurviveGrowth)
{
	TMap<FString, FString> strings;
	strings.Insert("a", "value of a");
	ASSERT_EQ(strings.Size, 1u);
	strings.Insert("b", *strings.CheckKey("a"));
	EXPECT_STREQ(strings.CheckKey("b")->GetChars(), "value of a");

	IntMap ints;
	ints[0] = 5;
	ASSERT_EQ(ints.Size, 1u);
	ints[ints[0]] = 6;  // the key is read from a value in the nodes
	EXPECT_EQ(ints[5], 6);
	EXPECT_EQ(ints[0], 5);
}

TEST(TMap, RemoveKeepsEveryChainReachable)
{
	// Size 4: 0, 4, 8 and 12 share main position 0.
	const struct { std::vector<int> keys; int removed; } cases[] = {
		{ { 0, 4, 8 }, 0 },    // chain head with successors
		{ { 0, 4, 8 }, 8 },    // middle of the chain
		{ { 0, 4, 8 }, 4 },    // chain tail
		{ { 0, 4, 3 }, 4 },    // a key that was moved out as a guest
		{ { 0, 4, 3 }, 3 },    // the key that took a main position back
		{ { 0, 4, 8 }, 12 },   // absent, same chain
		{ { 0, 4, 8 }, 1 },    // absent, free main position
		{ { 0, 1, 2, 3 }, 2 }, // full map
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.removed);
		IntMap map;
		map.SetNodeVector(4);
		for (int key : c.keys)
			map[key] = key * 100;
		map.Remove(c.removed);

		EXPECT_EQ(map.CheckKey(c.removed), nullptr);
		std::set<int> expected(c.keys.begin(), c.keys.end());
		expected.erase(c.removed);
		EXPECT_EQ(map.CountUsed(), expected.size());
		for (int key : expected)
		{
			ASSERT_NE(map.CheckKey(key), nullptr) << key;
			EXPECT_EQ(*map.CheckKey(key), key * 100);
		}
		ExpectConsistent(map);
		EXPECT_EQ(map.Size, 4u);
	}
}

TEST(TMap, RemoveDestroysThePair)
{
	TMap<FString, FString> map;
	FString value = FStringf("held %d", 1);
	map.Insert("k", value);
	EXPECT_EQ(value.Data()->RefCount, 2);
	map.Remove("k");
	EXPECT_EQ(value.Data()->RefCount, 1);
	EXPECT_EQ(map.CountUsed(), 0u);
	map.Remove("k");
	EXPECT_EQ(map.CountUsed(), 0u);
}

// Inserting and removing many distinct keys must reuse freed nodes instead
// of doubling the map for ever.
TEST(TMap, ChurnReusesFreedNodes)
{
	IntMap map;
	for (int i = 0; i < 10000; i++)
	{
		// All in one chain, so every insertion needs a free node.
		map[i * 4096] = i;
		if (i >= 8)
			map.Remove((i - 8) * 4096);
	}
	EXPECT_EQ(map.CountUsed(), 8u);
	EXPECT_LE(map.Size, 16u);
	ExpectConsistent(map);
}

TEST(TMap, AgreesWithAReferenceMapUnderRandomOperations)
{
	std::mt19937 random(12345);
	IntMap map;
	std::map<int, int> reference;
	for (int step = 0; step < 20000; step++)
	{
		// Multiples of 16 collide in every map of up to 16 nodes.
		int key = int(random() % 64) * ((random() & 1) ? 16 : 1);
		switch (random() % 4)
		{
		case 0:
		case 1:
			map.Insert(key, step);
			reference[key] = step;
			break;
		case 2:
			map.Remove(key);
			reference.erase(key);
			break;
		case 3:
		{
			int *value = map.CheckKey(key);
			auto found = reference.find(key);
			ASSERT_EQ(value != nullptr, found != reference.end()) << key;
			if (value != nullptr)
			{
				ASSERT_EQ(*value, found->second);
			}
			break;
		}
		}
		ASSERT_EQ(map.CountUsed(), reference.size());
	}
	ExpectConsistent(map);
	std::map<int, int> visited;
	for (const auto &pair : map)
		visited[pair.Key] = pair.Value;
	EXPECT_EQ(visited, reference);
}

TEST(TMap, ClearNodeVectorLeavesAMapThatStillWorks)
{
	IntMap map;
	map[1] = 1;
	map.ClearNodeVector();
	EXPECT_EQ(map.Nodes, nullptr);
	EXPECT_EQ(map.Size, 0u);
	EXPECT_EQ(map.CountUsed(), 0u);
	EXPECT_EQ(map.CheckKey(1), nullptr);
	EXPECT_EQ(map.begin(), map.end());
	map.Remove(1);

	map[2] = 2;
	EXPECT_EQ(map.Size, 1u);
	map[3] = 3;
	EXPECT_EQ(map.Size, 2u);
	EXPECT_EQ(KeysInOrder(map), (std::vector<int>{ 2, 3 }));
}

TEST(TMap, SetNodeVectorRoundsUpToAPowerOfTwo)
{
	const struct { hash_t asked, size; } cases[] = {
		{ 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 5, 8 }, { 64, 64 }, { 65, 128 },
	};
	for (auto &c : cases)
	{
		IntMap map;
		map[1] = 1;  // replaced by the fresh array
		map.SetNodeVector(c.asked);
		EXPECT_EQ(map.Size, c.size) << c.asked;
		EXPECT_EQ(map.CountUsed(), 0u);
		EXPECT_EQ(map.CheckKey(1), nullptr);
	}
}

TEST(TMap, CopiesAreIndependent)
{
	TMap<FName, FString> map;
	const char *names[] = { "Actor", "Player1", "CopyKeyA", "CopyKeyB", "CopyKeyC" };
	for (const char *name : names)
		map.Insert(name, FString("value of ") + name);
	ASSERT_GE(map.Size, 8u);

	TMap<FName, FString> copy(map);
	EXPECT_EQ(copy.Size, 8u);
	EXPECT_EQ(copy.CountUsed(), 5u);
	for (const char *name : names)
	{
		ASSERT_NE(copy.CheckKey(name), nullptr) << name;
		EXPECT_EQ(*copy.CheckKey(name), *map.CheckKey(name));
	}

	copy.Insert("Actor", "changed");
	copy.Remove("Player1");
	copy.Insert("CopyKeyD", "new");
	EXPECT_STREQ(map.CheckKey("Actor")->GetChars(), "value of Actor");
	EXPECT_NE(map.CheckKey("Player1"), nullptr);
	EXPECT_EQ(map.CheckKey("CopyKeyD"), nullptr);
	EXPECT_EQ(map.CountUsed(), 5u);

	TMap<FName, FString> assigned;
	assigned.Insert("Null", "old");
	assigned = copy;
	EXPECT_EQ(assigned.CheckKey("Null"), nullptr);
	EXPECT_EQ(assigned.CountUsed(), copy.CountUsed());
	EXPECT_STREQ(assigned.CheckKey("Actor")->GetChars(), "changed");

	auto *nodes = assigned.Nodes;
	TMap<FName, FString> &self = assigned;
	assigned = self;
	EXPECT_EQ(assigned.Nodes, nodes);
	EXPECT_EQ(assigned.CountUsed(), 5u);

	TMap<FName, FString> empty;
	TMap<FName, FString> emptyCopy(empty);
	EXPECT_EQ(emptyCopy.Size, 1u);
}

// A copy is sized by the pairs it holds, not by the other map's array.
TEST(TMap, CopyOfASparseMapIsCompact)
{
	IntMap sparse;
	sparse.SetNodeVector(64);
	for (int key : { 60, 3, 17, 40, 9 })
		sparse[key] = -key;

	IntMap copy(sparse);
	EXPECT_EQ(copy.Size, 8u);
	IntMap assigned;
	assigned = sparse;
	EXPECT_EQ(assigned.Size, 8u);
	for (int key : { 60, 3, 17, 40, 9 })
	{
		EXPECT_EQ(*copy.CheckKey(key), -key);
		EXPECT_EQ(*assigned.CheckKey(key), -key);
	}
	ExpectConsistent(copy);
}

TEST(TMap, StorageIsCountedAndGivenBack)
{
	size_t before = GC::AllocBytes;
	{
		TMap<FString, TArray<int>> map;
		for (int i = 0; i < 500; i++)
			map[FStringf("key%d", i)].Push(i);
		for (int i = 0; i < 500; i += 2)
			map.Remove(FStringf("key%d", i));
		EXPECT_EQ(map.CountUsed(), 250u);
		EXPECT_EQ(map.CheckKey("key7")->Last(), 7);
		ExpectConsistent(map);
		TMap<FString, TArray<int>> copy = map;
		EXPECT_EQ(copy.CheckKey("key499")->Last(), 499);
	}
	EXPECT_EQ(GC::AllocBytes, before);
}

TEST(THashTraits, KeyHashesAndEquality)
{
	EXPECT_EQ(THashTraits<int>::Hash(-1), 0xFFFFFFFFu);
	EXPECT_EQ(THashTraits<int>::Hash(12345), 12345u);
	EXPECT_EQ(THashTraits<unsigned>::Hash(0xDEADBEEFu), 0xDEADBEEFu);
	EXPECT_EQ(THashTraits<short>::Hash(-2), 0xFFFFFFFEu);  // widened with its sign
	EXPECT_EQ(THashTraits<unsigned short>::Hash(0xFFFF), 0xFFFFu);

	EXPECT_EQ(THashTraits<double>::Hash(1.0), 0x3FF00000u);
	EXPECT_EQ(THashTraits<double>::Hash(-2.5), 0xC0040000u);
	EXPECT_TRUE(THashTraits<double>::Equal(-0.0, 0.0));
	EXPECT_FALSE(THashTraits<double>::Equal(NAN, NAN));

	EXPECT_EQ(THashTraits<FName>::Hash(NAME_Actor), hash_t(NAME_Actor));
	EXPECT_EQ(THashTraits<FString>::Hash("attack"), SuperFastHash("attack", 6));
	EXPECT_NE(THashTraits<FString>::Hash("attack"), THashTraits<FString>::Hash("ATTACK"));
	EXPECT_FALSE(THashTraits<FString>::Equal("attack", "ATTACK"));

	int a = 0, b = 0;
	EXPECT_TRUE(THashTraits<int *>::Equal(&a, &a));
	EXPECT_FALSE(THashTraits<int *>::Equal(&a, &b));
}

// Their hashes differ only in bit 31, which no map mask reaches.
TEST(TMap, ZeroAndNegativeZeroAreOneKey)
{
	TMap<double, int> map;
	map.SetNodeVector(64);
	map[0.0] = 1;
	map[-0.0] = 2;
	EXPECT_EQ(map.CountUsed(), 1u);
	EXPECT_EQ(map[0.0], 2);
}

TEST(TMap, PointerKeys)
{
	int objects[100];
	TMap<const int *, bool> seen;
	for (int &object : objects)
		seen[&object] = true;
	EXPECT_EQ(seen.CountUsed(), 100u);
	for (const int &object : objects)
		EXPECT_TRUE(*seen.CheckKey(&object));
	int other;
	EXPECT_EQ(seen.CheckKey(&other), nullptr);
	ExpectConsistent(seen);
}
}
