// The thing-ID hash, the search for a free TID, the "utid" command and the
// actor iterator.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "objects/objects_testing.h"
#include "player/a_pickups.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "playsim/p_tidhash.h"
#include "scripting/vm/vm.h"

namespace
{

// TIDHash is static and shared by every actor, so it is emptied both before and after each test.
class TIDHashTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		AActor::ClearTIDHashes();
	}
	void TearDown() override
	{
		ObjectTest::TearDown();
		AActor::ClearTIDHashes();
	}

	// The tid must be set before AddToHash, because linking uses it to pick the chain.
	template<class T = AActor>
	static T *WithTID(int tid)
	{
		auto *actor = static_cast<T *>(RUNTIME_CLASS(T)->CreateNew());
		actor->tid = tid;
		actor->AddToHash();
		return actor;
	}
};

// The chain is the TID's low seven bits: 1 and 129 both land in chain 1, and -1, whose low seven
// bits are all set, lands in chain 127.
TEST_F(TIDHashTest, ChainsAreTheLowSevenBits)
{
	AActor *one = WithTID(1);
	AActor *other = WithTID(129);
	AActor *negative = WithTID(-1);
	EXPECT_EQ(AActor::TIDHash[127], negative);
	// The newest goes to the head of the shared chain.
	EXPECT_EQ(AActor::TIDHash[1], other);
	EXPECT_EQ(other->tidnext, one);

	// Removal also zeroes the tid. 257 maps to chain 1 as well but was never added, so it reads as
	// unused.
	one->RemoveFromHash();
	EXPECT_EQ(one->tid, 0);
	EXPECT_FALSE(P_IsTIDUsed(1));
	EXPECT_TRUE(P_IsTIDUsed(129));
	EXPECT_TRUE(P_IsTIDUsed(-1));
	EXPECT_FALSE(P_IsTIDUsed(257));

	AActor::ClearTIDHashes();
	for (AActor *chain : AActor::TIDHash)
		EXPECT_EQ(chain, nullptr);
}

TEST_F(TIDHashTest, RemovingAnUnlinkedActorLeavesTheHashAlone)
{
	AActor *linked = WithTID(7);
	auto *loose = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	loose->RemoveFromHash();
	EXPECT_EQ(loose->tid, 0);
	// A tid set without linking is cleared, and the chain stays intact.
	loose->tid = 7;
	loose->RemoveFromHash();
	EXPECT_EQ(loose->tid, 0);
	EXPECT_EQ(AActor::TIDHash[7], linked);
	// For the head of a chain, tidprevlink points at the array slot itself. Unlinking uses this
	// link to splice the actor out.
	EXPECT_EQ(linked->tidprevlink, &AActor::TIDHash[7]);
}

TEST_F(TIDHashTest, DestroyedActorsAreNotFoundAgain)
{
	AActor *actor = WithTID(42);
	actor->Destroy();
	EXPECT_EQ(actor->tid, 0);
	EXPECT_FALSE(P_IsTIDUsed(42));
}

TEST_F(TIDHashTest, FindUniqueTIDCases)
{
	struct Case
	{
		int start, limit;
		std::vector<int> used;
		int result;
	};
	// Read each case as start, limit, taken TIDs, result. For {-2,5,{-2,-1},1}, 0 is passed over
	// and 1 is returned. A full range, as in {10,3,{10,11,12}}, gives 0. A negative limit still
	// searches upward, so 100 gives 101. The search stops at INT_MAX and does not wrap.
	const Case cases[] = {
	    {-2, 5, {}, -2},
	    {-2, 5, {-2, -1}, 1},
	    {5, 0, {}, 5},
	    {INT_MAX, 0, {INT_MAX}, 0},
	    {0, -3, {}, 0},
	    {0, -3, {1, 2, 3}, 0},
	    {10, 3, {10, 11, 12}, 0},
	    {10, 3, {10, 11}, 12},
	    {100, -5, {100}, 101},
	    {INT_MAX - 1, 5, {INT_MAX - 1}, INT_MAX},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.limit));
		AActor::ClearTIDHashes();
		for (int tid : c.used)
			WithTID(tid);
		EXPECT_EQ(P_FindUniqueTID(c.start, c.limit), c.result);
	}
}

TEST_F(TIDHashTest, RandomSearchDrawsFromItsOwnStream)
{
	// Start 0 and limit 0 ask for a random search, and reseeding pr_uniquetid makes that search
	// repeat.
	pr_uniquetid.Init(1234);
	const int first = P_FindUniqueTID(0, 0);
	EXPECT_GE(first, 1);
	// The same seed draws the same block; with its first TID taken the next
	// one of the block is given.
	pr_uniquetid.Init(1234);
	WithTID(first);
	const int second = P_FindUniqueTID(0, 0);
	// If first is INT_MAX, this comparison is always true, and only the inequality on the next
	// line is tested.
	EXPECT_EQ(second, first == INT_MAX ? second : first + 1);
	EXPECT_NE(second, first);
}

TEST_F(TIDHashTest, UtidPrintsTheFirstFreeTID)
{
	WithTID(100);
	// utid takes start and limit. "100 1" covers only the taken 100, so it prints 0, while -7 is
	// free and is printed as it is.
	EXPECT_EQ(RunCommand("utid 100 -5"), "101\n");
	EXPECT_EQ(RunCommand("utid 100 1"), "0\n");
	EXPECT_EQ(RunCommand("utid -7 3"), "-7\n");
}

TEST_F(TIDHashTest, IteratorFindsActorsOfTheClassAndItsSubclasses)
{
	AActor *plain = WithTID(9);
	auto *item = WithTID<AInventory>(9);
	// 137 minus 128 is 9, so this actor shares chain 9 but must be skipped for having a different
	// TID.
	WithTID(137); // same chain, other TID
	DActorIterator all(9, RUNTIME_CLASS(AActor));
	std::vector<AActor *> found;
	while (AActor *next = all.Next())
		found.push_back(next);
	EXPECT_EQ(found, (std::vector<AActor *>{item, plain}));
	// At the end the walk starts again.
	EXPECT_EQ(all.Next(), item);
	all.Reinit();
	EXPECT_EQ(all.current, nullptr);

	DActorIterator items(9, RUNTIME_CLASS(AInventory));
	EXPECT_EQ(items.Next(), item);
	EXPECT_EQ(items.Next(), nullptr);

	// A TID of 0 or a null class yields nothing.
	for (DActorIterator *empty : {new DActorIterator(0, RUNTIME_CLASS(AActor)), new DActorIterator(9, nullptr)})
		EXPECT_EQ(empty->Next(), nullptr);
}

TEST_F(TIDHashTest, DestroyingEveryActorFoundEndsWithAllDestroyed)
{
	std::vector<AActor *> actors = {WithTID(3), WithTID(3), WithTID(3)};
	auto *it = new DActorIterator(3, RUNTIME_CLASS(AActor));
	// The soft root keeps the iterator alive when SettleCollector runs a collection.
	GC::AddSoftRoot(it);
	int destroyed = 0;
	// Destroying the actor just returned unlinks it from the chain, yet the walk must still reach
	// all three. ASSERT_LE stops the loop if an actor comes back again.
	while (AActor *next = it->Next())
	{
		next->Destroy();
		ASSERT_LE(++destroyed, 3);
	}
	EXPECT_EQ(destroyed, 3);
	for (AActor *actor : actors)
		EXPECT_TRUE(actor->ObjFlags & ObjDestroyed);
	// A collection between calls never hands out the freed actor.
	WithTID(3);
	AActor *kept = it->Next();
	ASSERT_NE(kept, nullptr);
	kept->Destroy();
	// After a collection frees the destroyed actor, Next must return nullptr and must not hand
	// back the freed pointer.
	SettleCollector();
	EXPECT_EQ(it->Next(), nullptr);
	GC::DelSoftRoot(it);
}

} // namespace

namespace
{

// Calls the native record of that class and name directly.
int CallNative(const char *cls, const char *name, std::vector<VMValue> params, VMReturn *ret = nullptr)
{
	// Scans the registered native records from ARegHead to ARegTail for a matching class and
	// function name, then calls the first match with no default arguments. It asks for one return
	// value only when ret is given, and it returns -1 with a test failure if nothing matches.
	for (const AFuncDesc *const *record = ARegHead; record < ARegTail; record++)
	{
		if (*record != nullptr && strcmp((*record)->ClassName, cls) == 0 && strcmp((*record)->FuncName, name) == 0)
		{
			TArray<VMValue> defaults;
			return (*record)->Function(params.data(), defaults, int(params.size()), ret, ret != nullptr ? 1 : 0);
		}
	}
	ADD_FAILURE() << "no native " << cls << "." << name;
	return -1;
}

TEST_F(TIDHashTest, NativesChangeAndSearchTheHash)
{
	AActor *actor = WithTID(12);
	CallNative("AActor", "ChangeTid", {VMValue(static_cast<DObject *>(actor)), VMValue(300)});
	EXPECT_EQ(actor->tid, 300);
	EXPECT_FALSE(P_IsTIDUsed(12));
	EXPECT_TRUE(P_IsTIDUsed(300));

	int found = 0;
	VMReturn ret;
	ret.IntAt(&found);
	// 300 is now taken, so a search over four TIDs from 300 returns 301.
	CallNative("AActor", "FindUniqueTid", {VMValue(300), VMValue(4)}, &ret);
	EXPECT_EQ(found, 301);

	CallNative("AActor", "RemoveFromHash", {VMValue(static_cast<DObject *>(actor))});
	EXPECT_EQ(actor->tid, 0);
	EXPECT_FALSE(P_IsTIDUsed(300));
}

TEST_F(TIDHashTest, IteratorNatives)
{
	AActor *actor = WithTID(21);
	DObject *iterator = nullptr;
	VMReturn made;
	// The native writes its result through this pointer, straight into iterator.
	made.PointerAt(reinterpret_cast<void **>(&iterator));
	CallNative("DActorIterator", "Create", {VMValue(21), VMValue(static_cast<void *>(RUNTIME_CLASS(AActor)))}, &made);
	ASSERT_NE(iterator, nullptr);
	// Script code sees this native class under the name ActorIterator.
	EXPECT_EQ(iterator->GetClass()->TypeIdent, FName("ActorIterator"));

	DObject *next = nullptr;
	VMReturn found;
	found.PointerAt(reinterpret_cast<void **>(&next));
	CallNative("DActorIterator", "Next", {VMValue(iterator)}, &found);
	EXPECT_EQ(next, actor);
	CallNative("DActorIterator", "Reinit", {VMValue(iterator)});
	EXPECT_EQ(static_cast<DActorIterator *>(iterator)->current, nullptr);
}

} // namespace
