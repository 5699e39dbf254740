/*
 * Exercises the thinker lists and the collector around them. A new thinker waits in the fresh ring
 * of its clamped stat. RunThinkers ticks it and moves it to the main ring of that stat, and
 * thinkers spawned during a pass tick later in the same pass. Stats below 32 are never ticked.
 * ChangeStatNum, Remove, DestroyAllThinkers and DestroyThinkersInList relink or empty these rings.
 * FThinkerIterator and the script iterator walk them, and the "think" stat page reports the pass.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "core/stats.h"
#include "objects_testing.h"

namespace
{

using Log = std::vector<std::string>;

class ThinkerTest : public ObjectTest
{
};

TEST_F(ThinkerTest, NewThinkerWaitsInTheFreshListOfItsClampedStat)
{
	// Values outside 0..127, too high or negative, clamp to 127: 128, 200, -1 and INT_MIN all land
	// in fresh list 127.
	struct Case
	{
		int requested, stat;
	} cases[] = {
		{0, 0}, {5, 5}, {31, 31}, {32, 32}, {127, 127}, {128, 127}, {200, 127}, {-1, 127}, {INT_MIN, 127},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.requested);
		auto *thinker = new DTestThinker(c.requested);
		EXPECT_TRUE(thinker->ObjFlags & ObjJustSpawned);
		EXPECT_EQ(ListOf(DThinker::FreshThinkers[c.stat]).back(), thinker);
		EXPECT_EQ(DThinker::ClampStat(c.requested), c.stat);
		thinker->Destroy();
	}
}

TEST_F(ThinkerTest, ListIsARingAroundASentinel)
{
	// An unused stat has no sentinel until its first thinker is linked. The ring then runs
	// sentinel, a, b and back to the sentinel in insertion order, with matching back links.
	EXPECT_EQ(DThinker::FreshThinkers[60].ListSentinel, nullptr);
	EXPECT_EQ(DThinker::FreshThinkers[60].GetHead(), nullptr);
	auto *a = new DTestThinker(60);
	auto *b = new DTestThinker(60);
	DThinker *sentinel = DThinker::FreshThinkers[60].ListSentinel;
	ASSERT_NE(sentinel, nullptr);
	EXPECT_TRUE(sentinel->ObjFlags & ObjSentinel);
	EXPECT_FALSE(sentinel->ObjFlags & ObjJustSpawned);
	EXPECT_EQ(sentinel->NextInList, a);
	EXPECT_EQ(a->NextInList, b);
	EXPECT_EQ(b->NextInList, sentinel);
	EXPECT_EQ(sentinel->PrevInList, b);
	EXPECT_EQ(b->PrevInList, a);
	EXPECT_EQ(a->PrevInList, sentinel);
	EXPECT_EQ(DThinker::FirstThinker(60), a);

	// Destroying takes a thinker out at once.
	a->Destroy();
	// The destroyed thinker's own links are cleared as well.
	EXPECT_EQ(a->NextInList, nullptr);
	EXPECT_EQ(a->PrevInList, nullptr);
	EXPECT_EQ(ListOf(DThinker::FreshThinkers[60]), std::vector<DThinker *>{b});
	b->Destroy();
	// After the last thinker leaves, the sentinel stays and points at itself, and GetHead reports
	// null.
	EXPECT_EQ(sentinel->NextInList, sentinel);
	EXPECT_EQ(DThinker::FreshThinkers[60].GetHead(), nullptr);
}

TEST_F(ThinkerTest, SerialOverrideLinksNothing)
{
	// The flag is set only around the construction and cleared right after, so later thinkers link
	// normally. While it is set, the new thinker is neither linked nor marked as just spawned.
	DThinker::bSerialOverride = true;
	auto *thinker = new DTestThinker(40);
	DThinker::bSerialOverride = false;
	EXPECT_FALSE(thinker->ObjFlags & ObjJustSpawned);
	EXPECT_EQ(thinker->NextInList, nullptr);
	EXPECT_TRUE(DThinker::FreshThinkers[40].IsEmpty());
	thinker->Destroy();
}

TEST_F(ThinkerTest, RunThinkersTicksMainListsThenEverythingSpawnedInTheTic)
{
	auto *a = new DTestThinker(40);
	auto *b = new DTestThinker(50);
	// In the first pass each fresh thinker logs P then T, list 40 before list 50. Afterwards each
	// one is marked as begun, no longer just spawned, and sits in its main ring.
	DThinker::RunThinkers();
	EXPECT_EQ(DTestThinker::Log, (Log{"P" + std::to_string(a->Id), "T" + std::to_string(a->Id),
	                                     "P" + std::to_string(b->Id), "T" + std::to_string(b->Id)}));
	for (DTestThinker *t : {a, b})
	{
		EXPECT_FALSE(t->ObjFlags & ObjJustSpawned);
		EXPECT_TRUE(t->ObjFlags & ObjBegunPlay);
	}
	EXPECT_EQ(ListOf(DThinker::Thinkers[40]), std::vector<DThinker *>{a});
	EXPECT_TRUE(DThinker::FreshThinkers[40].IsEmpty());
	EXPECT_EQ(TickedThinkerCount, 2);

	// A spawns a thinker in a lower stat during the main pass; it ticks in the
	// same tic, after every main list.
	DTestThinker *spawned = nullptr;
	// The guard makes a spawn only one thinker, even though it ticks in later passes too.
	a->OnTick = [&](DTestThinker *) {
		if (spawned == nullptr)
			spawned = new DTestThinker(35);
	};
	DTestThinker::Log.clear();
	DThinker::RunThinkers();
	ASSERT_NE(spawned, nullptr);
	std::string s = std::to_string(spawned->Id);
	// a and b now log only T. The thinker spawned in list 35 still comes last, with its P then T,
	// and the ticked count of 3 includes it.
	EXPECT_EQ(DTestThinker::Log, (Log{"T" + std::to_string(a->Id), "T" + std::to_string(b->Id), "P" + s, "T" + s}));
	EXPECT_EQ(TickedThinkerCount, 3);
	EXPECT_EQ(ListOf(DThinker::Thinkers[35]), std::vector<DThinker *>{spawned});
	EXPECT_GE(ThinkTimer, 0.0);
}

TEST_F(ThinkerTest, DestroyingTheNextThinkerContinuesWithTheOneAfter)
{
	auto *a = new DTestThinker(40);
	auto *b = new DTestThinker(40);
	auto *c = new DTestThinker(40);
	DThinker::RunThinkers();
	DTestThinker::Log.clear();
	// a destroys its own successor during its tick; the walk goes on with c, and b never logs.
	a->OnTick = [b](DTestThinker *) { b->Destroy(); };
	DThinker::RunThinkers();
	EXPECT_EQ(DTestThinker::Log, (Log{"T" + std::to_string(a->Id), "T" + std::to_string(c->Id)}));
	EXPECT_EQ(ListOf(DThinker::Thinkers[40]), (std::vector<DThinker *>{a, c}));
}

TEST_F(ThinkerTest, ThinkerDestroyedBeforeItsFirstTickNeverTicks)
{
	auto *a = new DTestThinker(40);
	auto *victim = new DTestThinker(40);
	// Spawned in the tic, destroyed before its first tick.
	a->OnTick = [victim](DTestThinker *) { victim->Destroy(); };
	// Moving it to fresh list 41, which is still unticked, puts it after a in the pass, so a's
	// tick destroys it before its turn and only a is counted.
	victim->ChangeStatNum(41);
	DThinker::RunThinkers();
	EXPECT_EQ(victim->Ticks, 0);
	EXPECT_EQ(TickedThinkerCount, 1);
}

TEST_F(ThinkerTest, LowStatThinkersNeverTick)
{
	auto *stat5 = new DTestThinker(5);
	auto *stat31 = new DTestThinker(31);
	// Even after two passes, the stat 5 and stat 31 thinkers have not ticked or logged, and the
	// stat 5 one is still in its fresh list.
	DThinker::RunThinkers();
	DThinker::RunThinkers();
	EXPECT_EQ(stat5->Ticks, 0);
	EXPECT_EQ(stat31->Ticks, 0);
	EXPECT_EQ(ListOf(DThinker::FreshThinkers[5]), std::vector<DThinker *>{stat5});
	EXPECT_TRUE(DTestThinker::Log.empty());
}

TEST_F(ThinkerTest, ChangeStatNumPicksFreshOrMainList)
{
	// An unticked thinker goes to the fresh list of the clamped stat, and a ticked one goes to the
	// main list. Below 32 even an unticked thinker goes to the main list (10 goes to
	// Thinkers[10]), while 300 clamps to fresh list 127.
	struct Case
	{
		bool ticked;
		int requested, stat;
		bool fresh;
	} cases[] = {
		{false, -1, 127, true},
		{true, -1, 127, false},
		{false, 50, 50, true},
		{true, 50, 50, false},
		{false, 10, 10, false},
		{false, 300, 127, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.requested);
		auto *thinker = new DTestThinker(40);
		if (c.ticked)
			DThinker::RunThinkers();
		thinker->ChangeStatNum(c.requested);
		const FThinkerList &list = (c.fresh ? DThinker::FreshThinkers : DThinker::Thinkers)[c.stat];
		EXPECT_EQ(ListOf(list).back(), thinker);
		thinker->Destroy();
	}
}

TEST_F(ThinkerTest, RemoveHandsNextToThinkOn)
{
	auto *a = new DTestThinker(40);
	auto *b = new DTestThinker(40);
	// Remove moves NextToThink from a to b, so a pass that was due to tick a goes on with b.
	NextToThink = a;
	a->Remove();
	EXPECT_EQ(NextToThink, b);
	// Cleared before the two thinkers are destroyed.
	NextToThink = nullptr;
	a->Destroy();
	b->Destroy();
}

TEST_F(ThinkerTest, DestroyAllThinkersKeepsStatsFourAndFive)
{
	std::vector<DTestThinker *> kept;
	for (int stat : {4, 5})
	{
		kept.push_back(new DTestThinker(stat));
		auto *ticked = new DTestThinker(stat);
		ticked->ChangeStatNum(stat); // unticked below 32: to the main list
		kept.push_back(ticked);
	}
	auto *gone1 = new DTestThinker(40);
	auto *gone2 = new DTestThinker(3);
	DThinker::RunThinkers();
	auto *gone3 = new DTestThinker(60);

	// Every thinker outside stats 4 and 5 is destroyed, main or fresh, including the one spawned
	// after the pass. All other stats lose both sentinels, while stat 4 still holds its two
	// thinkers.
	DThinker::DestroyAllThinkers();
	for (DTestThinker *t : kept)
		EXPECT_FALSE(t->ObjFlags & ObjDestroyed);
	for (int stat = 0; stat <= MAX_STATNUM; stat++)
	{
		if (stat == 4 || stat == 5)
			continue;
		EXPECT_EQ(DThinker::Thinkers[stat].ListSentinel, nullptr);
		EXPECT_EQ(DThinker::FreshThinkers[stat].ListSentinel, nullptr);
	}
	EXPECT_EQ(ListOf(DThinker::Thinkers[4]).size() + ListOf(DThinker::FreshThinkers[4]).size(), 2u);
	(void)gone1;
	(void)gone2;
	(void)gone3;
}

TEST_F(ThinkerTest, DestroyThinkersInListEmptiesBothRingsOfOneStat)
{
	auto *fresh = new DTestThinker(5);
	auto *main = new DTestThinker(5);
	main->ChangeStatNum(5);
	auto *other = new DTestThinker(6);
	ASSERT_FALSE(DThinker::Thinkers[5].IsEmpty());
	ASSERT_FALSE(DThinker::FreshThinkers[5].IsEmpty());
	// Emptying a list must not step the collector, so the step count is compared before and after.
	int steps = GC::StepCount;

	DThinker::DestroyThinkersInList(5);
	EXPECT_TRUE(fresh->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(main->ObjFlags & ObjDestroyed);
	EXPECT_EQ(DThinker::Thinkers[5].ListSentinel, nullptr);
	EXPECT_EQ(DThinker::FreshThinkers[5].ListSentinel, nullptr);
	EXPECT_EQ(ListOf(DThinker::FreshThinkers[6]), std::vector<DThinker *>{other});
	EXPECT_EQ(GC::StepCount, steps);

	// An out-of-range number is list 127.
	auto *last = new DTestThinker(127);
	DThinker::DestroyThinkersInList(-1);
	EXPECT_TRUE(last->ObjFlags & ObjDestroyed);
}

TEST_F(ThinkerTest, ThinkersInListsSurviveCollection)
{
	auto *thinker = new DTestThinker(40);
	auto *fresh = new DTestThinker(70);
	DThinker::RunThinkers();
	SettleCollector();
	EXPECT_FALSE(thinker->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(fresh->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(InObjectList(thinker));

	// Marking the roots grays every sentinel.
	GC::Threshold = GC::AllocBytes;
	GC::Step();
	ASSERT_EQ(GC::State, GC::GCS_Propagate);
	EXPECT_TRUE(InGrayList(DThinker::Thinkers[40].ListSentinel));
	EXPECT_TRUE(InGrayList(DThinker::Thinkers[70].ListSentinel));
	GC::FullGC();
}

TEST_F(ThinkerTest, CollectorStepsInsideThePassWhenDue)
{
	for (int i = 0; i < 50; i++)
		new DTestThinker(40);
	int steps = GC::StepCount;
	// A zero threshold makes a step due at once, so RunThinkers steps the collector during its
	// pass while still ticking all 50.
	GC::Threshold = 0;
	DThinker::RunThinkers();
	EXPECT_GT(GC::StepCount, steps);
	EXPECT_EQ(TickedThinkerCount, 50);
	GC::FullGC();
}

TEST_F(ThinkerTest, TickedThinkerInAFreshListIsFatal)
{
	auto *thinker = new DTestThinker(40);
	// Clearing the flag leaves a thinker that counts as ticked still in fresh list 40, so the pass
	// exits with code 255 and this message. EXPECT_EXIT runs the pass in a child process, so the
	// Destroy below still acts here.
	thinker->ObjFlags &= ~ObjJustSpawned;
	EXPECT_EXIT(DThinker::RunThinkers(), testing::ExitedWithCode(255),
	    "There is a thinker in the fresh list that has already ticked.");
	thinker->Destroy();
}

TEST_F(ThinkerTest, IteratorOverAllStatsWalksMainThenFreshFrom32To127)
{
	auto *low = new DTestThinker(31);
	auto *main40 = new DTestThinker(40);
	auto *main40b = new DTestThinker(40);
	auto *main127 = new DTestThinker(127);
	DThinker::RunThinkers();
	auto *fresh40 = new DTestThinker(40);
	auto *fresh32 = new DTestThinker(32);
	auto *sub = new DTestThinkerB(90);
	(void)low;

	// Stat 200 is outside 0..127, so every stat from 32 to 127 is walked, each main ring before
	// its fresh ring. Subclasses match (sub in 90), and the stat 31 thinker is skipped.
	FThinkerIterator it(RUNTIME_CLASS(DTestThinker), 200);
	std::vector<DThinker *> order;
	for (DThinker *t = it.Next(); t != nullptr; t = it.Next())
		order.push_back(t);
	EXPECT_EQ(order, (std::vector<DThinker *>{fresh32, main40, main40b, fresh40, sub, main127}));

	// Back at the start after the end.
	EXPECT_EQ(it.Next(), fresh32);

	// A class that has only sub among its instances finds just sub.
	FThinkerIterator exact(RUNTIME_CLASS(DTestThinkerB));
	EXPECT_EQ(exact.Next(), sub);
	FThinkerIterator exactly(RUNTIME_CLASS(DTestThinker));
	order.clear();
	// Next(true) takes only thinkers whose class is exactly the given one, so sub drops out of the
	// same walk.
	for (DThinker *t = exactly.Next(true); t != nullptr; t = exactly.Next(true))
		order.push_back(t);
	EXPECT_EQ(order, (std::vector<DThinker *>{fresh32, main40, main40b, fresh40, main127}));

	// With no class, nothing matches.
	FThinkerIterator none(nullptr);
	EXPECT_EQ(none.Next(), nullptr);

	// One stat only; the low stats only when asked for.
	FThinkerIterator one(RUNTIME_CLASS(DThinker), 31);
	// Naming stat 31 walks that list alone. The walk ends with null and then starts over.
	EXPECT_EQ(one.Next(), low);
	EXPECT_EQ(one.Next(), nullptr);
	EXPECT_EQ(one.Next(), low);

	// Starting after a previous thinker.
	FThinkerIterator after(RUNTIME_CLASS(DTestThinker), 40, main40);
	// After main40 the walk goes on to main40b and then into the fresh ring of the same stat.
	EXPECT_EQ(after.Next(), main40b);
	EXPECT_EQ(after.Next(), fresh40);
	// A previous thinker at the end of its list starts the walk afresh.
	FThinkerIterator atEnd(RUNTIME_CLASS(DTestThinker), 40, main40b);
	EXPECT_EQ(atEnd.Next(), main40);
	// Reinit drops the starting thinker, so the walk begins again at the head of list 40.
	after.Reinit();
	EXPECT_EQ(after.Next(), main40);
}

TEST_F(ThinkerTest, ScriptIteratorForgetsADestroyedThinker)
{
	auto *a = new DTestThinker(40);
	auto *b = new DTestThinker(40);
	auto *c = new DTestThinker(41);
	DThinker::RunThinkers();
	auto *iterator = new DThinkerIterator(RUNTIME_CLASS(DTestThinker));
	// As a soft root the iterator itself survives SettleCollector, while b, its current thinker,
	// does not.
	GC::AddSoftRoot(iterator);
	EXPECT_EQ(iterator->Next(), a);
	// b is the iterator's current thinker; it dies and is collected.
	b->Destroy();
	SettleCollector();
	// The iterator lost its place in list 40 and goes on with list 41.
	EXPECT_EQ(iterator->Next(), c);
	// List 41 holds only c, so the walk ends there.
	EXPECT_EQ(iterator->Next(), nullptr);
}

TEST_F(ThinkerTest, ThinkStatisticsPage)
{
	new DTestThinker(40);
	new DTestThinker(40);
	DThinker::RunThinkers();
	FStat *page = FStat::FindStat("think");
	ASSERT_NE(page, nullptr);
	char expected[128];
	// The expected line uses the same format with ThinkTimer in milliseconds; the 2 thinkers are
	// the two ticked in the pass.
	snprintf(expected, sizeof(expected), "Think time = %04.2f ms - 2 thinkers, Action = 0.00 ms", ThinkTimer * 1000);
	EXPECT_STREQ(page->GetStats().GetChars(), expected);
}

} // namespace
