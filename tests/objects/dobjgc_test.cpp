#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/stats.h"
#include "objects/dsectormarker.h"
#include "objects_testing.h"

namespace
{

class CollectorTest : public ObjectTest
{
protected:
	// A soft-rooted node that keeps a test's graph alive.
	DTestNode *MakeRoot()
	{
		auto *root = new DTestNode;
		GC::AddSoftRoot(root);
		return root;
	}

	// Steps until the phase is reached, at most limit steps.
	static bool StepUntil(int state, int limit = 100000)
	{
		for (int i = 0; i < limit && GC::State != state; i++)
			GC::Step();
		return GC::State == state;
	}

	// Runs whole cycles through Step, as the main loop would.
	static void RunCycles(int cycles)
	{
		for (int i = 0; i < cycles; i++)
		{
			ASSERT_TRUE(StepUntil(GC::GCS_Propagate));
			ASSERT_TRUE(StepUntil(GC::GCS_Pause));
		}
	}
};

TEST_F(CollectorTest, UnreachableGraphsAreFreedAndReachableOnesKept)
{
	DTestNode *root = MakeRoot();

	// A chain, a cycle and a diamond, each reachable only from the root.
	auto *c1 = new DTestNode, *c2 = new DTestNode, *c3 = new DTestNode;
	c1->A = c2;
	c2->A = c3;
	auto *y1 = new DTestNode, *y2 = new DTestNode;
	y1->A = y2;
	y2->A = y1;
	auto *d1 = new DTestNode, *d2 = new DTestNode, *d3 = new DTestNode, *d4 = new DTestNode;
	d1->A = d2;
	d1->B = d3;
	d2->A = d4;
	d3->Items.Push(d4);
	root->Items.Push(c1);
	root->Items.Push(y1);
	root->Items.Push(d1);

	// The same shapes with nothing pointing at them.
	auto *g1 = new DTestNode, *g2 = new DTestNode;
	g1->A = g2;
	auto *gy1 = new DTestNode, *gy2 = new DTestNode;
	gy1->A = gy2;
	gy2->A = gy1;
	std::vector<int> garbage = {g1->Id, g2->Id, gy1->Id, gy2->Id};
	std::vector<int> live = {root->Id, c1->Id, c2->Id, c3->Id, y1->Id, y2->Id, d1->Id, d2->Id, d3->Id, d4->Id};

	RunCycles(1);
	// Unreachable objects that were never destroyed get their OnDestroy hooks
	// from the sweep and are freed by the next cycle.
	for (int id : garbage)
	{
		EXPECT_FALSE(WasFreed(id)) << id;
		EXPECT_NE(std::find(DTestNode::Destroyed.begin(), DTestNode::Destroyed.end(), id), DTestNode::Destroyed.end());
	}
	RunCycles(1);
	for (int id : garbage)
		EXPECT_TRUE(WasFreed(id)) << id;
	for (int id : live)
		EXPECT_FALSE(WasFreed(id)) << id;
	for (DObject *obj : {static_cast<DObject *>(c3), static_cast<DObject *>(d4)})
		EXPECT_TRUE(obj->IsWhite());
}

TEST_F(CollectorTest, DestroyedButReferencedObjectIsNulledThenFreed)
{
	DTestNode *root = MakeRoot();
	auto *target = new DTestNode;
	root->A = target;
	root->Items.Push(target);
	int id = target->Id;
	target->Destroy();

	RunCycles(1);
	EXPECT_EQ(root->A.ForceGet(), nullptr);
	EXPECT_EQ(root->Items[0], nullptr);
	EXPECT_TRUE(WasFreed(id));
}

TEST_F(CollectorTest, PhasesFollowEachOtherInOrder)
{
	DTestNode *root = MakeRoot();
	for (int i = 0; i < 300; i++)
		root->Items.Push(new DTestNode);
	for (int i = 0; i < 300; i++)
		new DTestNode;

	std::vector<int> phases = {GC::State};
	for (int i = 0; i < 100000 && !(phases.size() > 1 && phases.back() == GC::GCS_Pause); i++)
	{
		GC::Step();
		if (GC::State != phases.back())
			phases.push_back(GC::State);
	}
	// The finalize phase costs nothing, so a step that ends the sweep usually
	// passes through it to the pause.
	if (phases.size() == 4)
		phases.insert(phases.begin() + 3, GC::GCS_Finalize);
	EXPECT_EQ(phases, (std::vector<int>{GC::GCS_Pause, GC::GCS_Propagate, GC::GCS_Sweep, GC::GCS_Finalize,
	                      GC::GCS_Pause}));
}

TEST_F(CollectorTest, StepPacingFollowsTheDebt)
{
	// More live objects than one step's budget can scan, so that the steps
	// below end inside the propagate phase.
	DTestNode *root = MakeRoot();
	for (int i = 0; i < 2000; i++)
		root->Items.Push(new DTestNode);
	ASSERT_EQ(GC::State, GC::GCS_Pause);
	GC::Threshold = GC::AllocBytes;
	size_t dept = GC::Dept;
	GC::Step();
	// The pause step marks the roots and costs nothing: the step ends there.
	EXPECT_EQ(GC::State, GC::GCS_Propagate);
	EXPECT_EQ(GC::StepCount, 1);
	EXPECT_EQ(GC::Dept, dept);
	EXPECT_EQ(GC::Threshold, GC::AllocBytes + 1024);

	// In debt, the next step is due at once and the debt shrinks by 1024.
	GC::Dept = 5000;
	GC::Threshold = GC::AllocBytes;
	GC::Step();
	ASSERT_EQ(GC::State, GC::GCS_Propagate);
	EXPECT_EQ(GC::Dept, 5000u - 1024u);
	EXPECT_EQ(GC::Threshold, GC::AllocBytes);

	// Out of debt, the next step is due 1024 bytes ahead.
	GC::Dept = 0;
	GC::Threshold = GC::AllocBytes;
	GC::Step();
	ASSERT_EQ(GC::State, GC::GCS_Propagate);
	EXPECT_EQ(GC::Dept, 0u);
	EXPECT_EQ(GC::Threshold, GC::AllocBytes + 1024);
	ASSERT_TRUE(StepUntil(GC::GCS_Pause));
	// At the end of a cycle the threshold comes from the estimate.
	EXPECT_EQ(GC::Threshold, GC::Estimate / 100 * size_t(GC::Pause));
	EXPECT_EQ(GC::Dept, 0u);
}

TEST_F(CollectorTest, SweepFreesAtMostFortyObjectsPerSingleStep)
{
	for (int i = 0; i < 200; i++)
		new DTestNode;
	// Destroyed garbage is freed by the first cycle.
	for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
	{
		if (dyn_cast<DTestNode>(obj) != nullptr)
			obj->Destroy();
	}
	ASSERT_TRUE(StepUntil(GC::GCS_Sweep));
	// A budget below one slice's cost runs exactly one single step.
	int stepmul = GC::StepMul;
	GC::StepMul = 1;
	size_t freed = DTestNode::Freed.size();
	size_t estimate = GC::Estimate;
	size_t alloc = GC::AllocBytes;
	GC::Step();
	GC::StepMul = stepmul;
	size_t now = DTestNode::Freed.size() - freed;
	EXPECT_GT(now, 0u);
	EXPECT_LE(now, 40u);
	EXPECT_EQ(estimate - GC::Estimate, alloc - GC::AllocBytes);
	ASSERT_TRUE(StepUntil(GC::GCS_Pause));
	EXPECT_EQ(DTestNode::Freed.size(), 200u);
}

TEST_F(CollectorTest, ObjectMadeDuringTheSweepSurvivesIt)
{
	for (int i = 0; i < 200; i++)
		new DTestNode;
	ASSERT_TRUE(StepUntil(GC::GCS_Sweep));
	auto *late = new DTestNode;
	int id = late->Id;
	ASSERT_TRUE(StepUntil(GC::GCS_Pause));
	EXPECT_FALSE(WasFreed(id));
	EXPECT_FALSE(late->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(late->IsWhite());
	// Unreachable, it goes in the cycles after.
	RunCycles(2);
	EXPECT_TRUE(WasFreed(id));
}

TEST_F(CollectorTest, SweepDestroyedObjectStoredByItsHookIsNotFreedUnderIt)
{
	DTestNode *holder = MakeRoot();
	DRootStorer::Holder = holder;
	auto *storer = new DRootStorer;
	auto *held = new DTestNode;
	storer->B = held;
	int storerId = storer->Id, heldId = held->Id;

	RunCycles(1);
	DRootStorer::Holder = nullptr;
	// The hook stored both where a root reaches them; the sweep that ran the
	// hook frees neither.
	EXPECT_FALSE(WasFreed(storerId));
	EXPECT_FALSE(WasFreed(heldId));
	EXPECT_EQ(holder->A.ForceGet(), storer);
	EXPECT_EQ(holder->B.ForceGet(), held);
	// Both were unreachable, so the sweep destroyed both: reading the stored
	// pointers is safe and gives null.
	EXPECT_TRUE(held->ObjFlags & ObjDestroyed);
	EXPECT_EQ(holder->A, nullptr);
	EXPECT_EQ(holder->B, nullptr);

	// The next cycle's marking has nothing left pointing at them.
	RunCycles(1);
	EXPECT_TRUE(WasFreed(storerId));
	EXPECT_TRUE(WasFreed(heldId));
}

TEST_F(CollectorTest, IncrementalCycleOverTenThousandNodes)
{
	DTestNode *root = MakeRoot();
	// A tree of live nodes and as many garbage nodes, interleaved in the list.
	std::vector<DTestNode *> live = {root};
	std::set<int> garbage;
	for (int i = 1; i < 10000; i++)
	{
		auto *node = new DTestNode;
		DTestNode *parent = live[(live.size() - 1) / 2];
		if (parent->A == nullptr)
			parent->A = node;
		else if (parent->B == nullptr)
			parent->B = node;
		else
			parent->Items.Push(node);
		live.push_back(node);
		auto *junk = new DTestNode;
		junk->A = live[size_t(i) / 3];
		garbage.insert(junk->Id);
	}

	GC::Threshold = GC::AllocBytes;
	int steps = 0;
	ASSERT_TRUE(StepUntil(GC::GCS_Propagate));
	while (GC::State != GC::GCS_Pause && steps < 100000)
	{
		GC::Step();
		steps++;
	}
	// Marking 10,000 nodes takes many bounded steps, not one.
	EXPECT_GT(steps, 10);
	RunCycles(1);
	size_t freedGarbage = 0;
	for (int id : DTestNode::Freed)
		freedGarbage += garbage.count(id);
	EXPECT_EQ(freedGarbage, garbage.size());
	for (DTestNode *node : live)
		EXPECT_FALSE(WasFreed(node->Id));
}

TEST_F(CollectorTest, MarkFollowsTheColours)
{
	auto *white = new DTestNode;
	auto *gray = new DTestNode;
	auto *black = new DTestNode;
	auto *destroyed = new DTestNode;
	auto *released = new DTestNode;
	gray->White2Gray();
	black->White2Gray();
	black->Gray2Black();
	destroyed->Destroy();
	released->Release();
	GC::Gray = nullptr;

	struct Case
	{
		DObject *obj;
		DObject *stored; // the pointer afterwards
		bool pushed;
	} cases[] = {
		{nullptr, nullptr, false},
		{released, released, false},
		{destroyed, nullptr, false},
		{gray, gray, false},
		{black, black, false},
		{white, white, true},
	};
	for (const Case &c : cases)
	{
		DObject *slot = c.obj;
		DObject *head = GC::Gray;
		GC::Mark(&slot);
		EXPECT_EQ(slot, c.stored);
		EXPECT_EQ(GC::Gray, c.pushed ? c.obj : head);
	}
	EXPECT_TRUE(white->IsGray());
	EXPECT_EQ(white->NextGray, nullptr);

	GC::Gray = nullptr;
	delete released;
	for (DObject *obj : {static_cast<DObject *>(white), static_cast<DObject *>(gray), static_cast<DObject *>(black)})
	{
		obj->MakeWhite();
		obj->Destroy();
	}
}

TEST_F(CollectorTest, WriteBarrierGraysInPropagateAndWhitensOtherwise)
{
	auto *holder = new DTestNode;
	auto *target = new DTestNode;
	auto *released = new DTestNode;
	released->Release();

	// Outside marking: the black holder turns white again.
	holder->Gray2Black();
	holder->A = target;
	GC::WriteBarrier(holder, target);
	EXPECT_TRUE(holder->IsWhite());
	EXPECT_TRUE(target->IsWhite());

	ASSERT_TRUE(StepUntil(GC::GCS_Propagate));
	ASSERT_TRUE(target->IsWhite());
	holder->White2Gray();
	holder->Gray2Black();
	GC::WriteBarrier(holder, target);
	EXPECT_TRUE(target->IsGray());
	EXPECT_EQ(GC::Gray, target);
	EXPECT_TRUE(holder->IsBlack());

	// The root form pushes a white object once, however often it is applied.
	auto *global = new DTestNode;
	GC::WriteBarrier(global);
	GC::WriteBarrier(global);
	int pushed = 0;
	for (DObject *probe = GC::Gray; probe != nullptr; probe = probe->NextGray)
		pushed += probe == global;
	EXPECT_EQ(pushed, 1);

	// A released target is outside the collector.
	GC::Barrier(holder, released);
	EXPECT_FALSE(InGrayList(released));
	EXPECT_TRUE(released->IsWhite());

	// Storing through a collected pointer field applies the barrier too.
	auto *stored = new DTestNode;
	holder->B = stored;
	EXPECT_TRUE(stored->IsGray());

	ASSERT_TRUE(StepUntil(GC::GCS_Pause));
	delete released;
	for (DTestNode *node : {holder, target, global, stored})
		node->Destroy();
}

TEST_F(CollectorTest, ArrayStoresKeepTheStoredObjectsAliveThroughMarking)
{
	DTestNode *holder = MakeRoot();
	holder->Items.Push(nullptr);
	// Enough live objects behind the holder that marking outlasts the steps
	// below.
	DTestNode *other = MakeRoot();
	for (int i = 0; i < 2000; i++)
		other->Items.Push(new DTestNode);

	ASSERT_TRUE(StepUntil(GC::GCS_Propagate));
	while (GC::State == GC::GCS_Propagate && !holder->IsBlack())
		GC::Step();
	ASSERT_EQ(GC::State, GC::GCS_Propagate);
	ASSERT_TRUE(holder->IsBlack());

	// Made now, the nodes are white; the scanned holder is the only place
	// that refers to them.
	auto *stored = new DTestNode, *pushed = new DTestNode, *inserted = new DTestNode;
	GC::ArrayStore(holder->Items, 0, static_cast<DObject *>(stored));
	EXPECT_EQ(GC::ArrayPush(holder->Items, static_cast<DObject *>(pushed)), 1u);
	GC::ArrayInsert(holder->Items, 1, static_cast<DObject *>(inserted));
	for (DTestNode *node : {stored, pushed, inserted})
		EXPECT_TRUE(node->IsGray());

	ASSERT_TRUE(StepUntil(GC::GCS_Pause));
	RunCycles(1);
	for (DTestNode *node : {stored, pushed, inserted})
	{
		EXPECT_FALSE(WasFreed(node->Id));
		EXPECT_FALSE(node->ObjFlags & ObjDestroyed);
	}
	EXPECT_EQ(holder->Items.Size(), 3u);
	EXPECT_EQ(holder->Items[0], stored);
	EXPECT_EQ(holder->Items[1], inserted);
	EXPECT_EQ(holder->Items[2], pushed);
}

TEST_F(CollectorTest, SoftRootsKeepObjectsAliveUntilRemoved)
{
	auto *obj = new DTestNode;
	auto *other = new DTestNode;
	int id = obj->Id;
	GC::AddSoftRoot(obj);
	ASSERT_NE(GC::SoftRoots, nullptr);
	EXPECT_TRUE(GC::SoftRoots->ObjFlags & ObjFixed);
	EXPECT_TRUE(obj->ObjFlags & ObjRooted);
	EXPECT_EQ(GC::SoftRoots->NextObject, obj);
	// The head was moved to the end of the list at its first use.
	EXPECT_NE(GC::Root, GC::SoftRoots);

	GC::AddSoftRoot(other);
	EXPECT_EQ(GC::SoftRoots->NextObject, other);
	GC::AddSoftRoot(obj);
	EXPECT_EQ(GC::SoftRoots->NextObject, obj);
	EXPECT_EQ(obj->NextObject, other);

	SettleCollector();
	EXPECT_FALSE(WasFreed(id));

	GC::DelSoftRoot(obj);
	EXPECT_FALSE(obj->ObjFlags & ObjRooted);
	EXPECT_EQ(GC::Root, obj);
	SettleCollector();
	EXPECT_TRUE(WasFreed(id));

	// Deleting the head is quiet; its soft roots become ordinary objects.
	testing::internal::CaptureStdout();
	GC::DelSoftRootHead();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(GC::SoftRoots, nullptr);
	EXPECT_TRUE(InObjectList(other));
	other->Destroy();
}

TEST_F(CollectorTest, SoftRootAddedDuringTheSweepLeavesTheCursorInTheList)
{
	// Garbage made before the object to root stands behind it in the list.
	std::vector<int> garbage;
	for (int i = 0; i < 100; i++)
	{
		auto *junk = new DTestNode;
		junk->Destroy();
		garbage.push_back(junk->Id);
	}
	auto *obj = new DTestNode;
	ASSERT_TRUE(StepUntil(GC::GCS_Sweep));
	// The sweep has just examined the object: the cursor is its link.
	GC::SweepPos = &obj->NextObject;
	GC::AddSoftRoot(obj);
	EXPECT_NE(GC::SweepPos, &obj->NextObject);
	ASSERT_TRUE(StepUntil(GC::GCS_Pause));
	for (int id : garbage)
		EXPECT_TRUE(WasFreed(id)) << id;
	EXPECT_FALSE(WasFreed(obj->Id));
}

TEST_F(CollectorTest, SoftRootMovedDuringTheSweepKeepsItsChildren)
{
	// Removed and added again, the object stays a soft root; removed only,
	// another soft root still reaches it.
	for (bool readd : {true, false})
	{
		SCOPED_TRACE(readd ? "removed and added again" : "removed");
		auto *moved = new DTestNode;
		GC::AddSoftRoot(moved);
		auto *child = new DTestNode;
		moved->A = child;
		DTestNode *keeper = MakeRoot();
		keeper->A = moved;
		// Soft roots made later stand between the head and the moved object.
		std::set<DObject *> later;
		for (int i = 0; i < 100; i++)
			later.insert(MakeRoot());
		const int childId = child->Id;

		ASSERT_TRUE(StepUntil(GC::GCS_Sweep));
		// One sweep slice per step, until the sweep has passed the head but
		// not yet the moved object.
		const int stepmul = GC::StepMul;
		GC::StepMul = 1;
		while (GC::State == GC::GCS_Sweep && later.count(*GC::SweepPos) == 0)
			GC::Step();
		GC::StepMul = stepmul;
		ASSERT_EQ(GC::State, GC::GCS_Sweep);
		ASSERT_TRUE(moved->IsBlack());

		GC::DelSoftRoot(moved);
		if (readd)
			GC::AddSoftRoot(moved);
		ASSERT_TRUE(StepUntil(GC::GCS_Pause));
		RunCycles(2);

		EXPECT_FALSE(WasFreed(childId));
		EXPECT_EQ(std::count(DTestNode::Destroyed.begin(), DTestNode::Destroyed.end(), childId), 0);
		EXPECT_EQ(moved->A.ForceGet(), child);

		for (DObject *obj : later)
			GC::DelSoftRoot(obj);
		GC::DelSoftRoot(keeper);
		GC::DelSoftRoot(moved);
		SettleCollector();
		DTestNode::Destroyed.clear();
	}
}

TEST_F(CollectorTest, FullGCFromPropagateFreesNothingLive)
{
	DTestNode *root = MakeRoot();
	auto *child = new DTestNode;
	root->A = child;
	ASSERT_TRUE(StepUntil(GC::GCS_Propagate));
	auto *late = new DTestNode;
	root->B = late;
	auto *junk = new DTestNode;
	int junkId = junk->Id;
	junk->Destroy();
	GC::FullGC();
	EXPECT_EQ(GC::State, GC::GCS_Pause);
	EXPECT_FALSE(WasFreed(child->Id));
	EXPECT_FALSE(WasFreed(late->Id));
	EXPECT_TRUE(WasFreed(junkId));
	EXPECT_EQ(GC::Threshold, GC::Estimate / 100 * size_t(GC::Pause));
}

TEST_F(CollectorTest, SetThresholdSaturates)
{
	size_t estimate = GC::Estimate;
	int pause = GC::Pause;
	struct Case
	{
		size_t estimate;
		int pause;
		size_t threshold;
	} cases[] = {
		{100000, 150, 150000},
		{1099, 150, 10 * 150},
		{SIZE_MAX / 2, INT_MAX, SIZE_MAX},
		{1000, 1, 10},
	};
	for (const Case &c : cases)
	{
		GC::Estimate = c.estimate;
		GC::Pause = c.pause;
		GC::SetThreshold();
		EXPECT_EQ(GC::Threshold, c.threshold);
	}
	GC::Estimate = estimate;
	GC::Pause = pause;
	GC::SetThreshold();
}

TEST_F(CollectorTest, GcCommand)
{
	int pause = GC::Pause, stepmul = GC::StepMul;
	struct Case
	{
		const char *command;
		const char *printed;
		int pause, stepmul;
	} cases[] = {
		{"gc", "Usage: gc stop|now|full|count|pause [size]|stepmul [size]\n", pause, stepmul},
		{"gc pause", "Current GC pause is 150\n", 150, stepmul},
		{"gc pause 0", "", 1, stepmul},
		{"gc PAUSE 300", "", 300, stepmul},
		{"gc pause -5", "", 1, stepmul},
		{"gc pause 99999999999", "", INT_MAX, stepmul},
		{"gc stepmul", "Current GC stepmul is 400\n", INT_MAX, 400},
		{"gc stepmul 50", "", INT_MAX, 100},
		{"gc StepMul 800", "", INT_MAX, 800},
		{"gc stepmul 99999999999", "", INT_MAX, INT_MAX / 10},
		{"gc nonsense", "", INT_MAX, INT_MAX / 10},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.command);
		EXPECT_EQ(RunCommand(c.command), c.printed);
		EXPECT_EQ(GC::Pause, c.pause);
		EXPECT_EQ(GC::StepMul, c.stepmul);
	}
	GC::Pause = pause;
	GC::StepMul = stepmul;

	RunCommand("gc stop");
	EXPECT_EQ(GC::Threshold, SIZE_MAX - 2);
	RunCommand("gc now");
	EXPECT_EQ(GC::Threshold, GC::AllocBytes);
	EXPECT_EQ(RunCommand("gc count"), std::to_string(CountObjects()) + " active objects counted\n");

	auto *junk = new DTestNode;
	int junkId = junk->Id;
	junk->Destroy();
	RunCommand("gc full");
	EXPECT_TRUE(WasFreed(junkId));
	EXPECT_EQ(GC::State, GC::GCS_Pause);
}

TEST_F(CollectorTest, StatisticsPage)
{
	FStat *page = FStat::FindStat("gc");
	ASSERT_NE(page, nullptr);
	auto kb = [](size_t bytes) { return std::to_string(bytes / 1024 + (bytes % 1024 != 0)); };
	auto pad = [](std::string text) { return std::string(text.size() < 6 ? 6 - text.size() : 0, ' ') + text; };

	GC::Threshold = 1025;
	std::string stats = page->GetStats().GetChars();
	std::string expected = "[  Pause  ] Alloc:" + pad(kb(GC::AllocBytes)) + "K  Thresh:     2K  Est:" +
	                       pad(kb(GC::Estimate)) + "K  Steps: " + std::to_string(GC::StepCount);
	EXPECT_EQ(stats, expected);

	ASSERT_TRUE(StepUntil(GC::GCS_Propagate));
	GC::Dept = 2049;
	stats = page->GetStats().GetChars();
	EXPECT_EQ(stats.substr(0, 11), "[Propagate]");
	EXPECT_EQ(stats.substr(stats.size() - 4), "  3K") << stats;

	// "gc stop" must not make the page wrap to a small number.
	GC::Threshold = SIZE_MAX - 2;
	stats = page->GetStats().GetChars();
	EXPECT_NE(stats.find("Thresh:" + kb(SIZE_MAX - 2) + "K"), std::string::npos) << stats;
	ASSERT_TRUE(StepUntil(GC::GCS_Pause));
}

// Geometry of a fake level: counts per kind and the records marked.
struct FFakeLevel
{
	static inline unsigned Sectors, Polys, Sides;
	static inline std::vector<std::pair<char, unsigned>> Marked;

	static void Install()
	{
		FoundationImports.WorldObjects.SectorMarking = {[] { return Sectors; }, 100, [](unsigned i) { Marked.push_back({'s', i}); }};
		FoundationImports.WorldObjects.PolyobjMarking = {[] { return Polys; }, 10, [](unsigned i) { Marked.push_back({'p', i}); }};
		FoundationImports.WorldObjects.SideMarking = {[] { return Sides; }, 1, [](unsigned i) { Marked.push_back({'d', i}); }};
	}
	static void Remove()
	{
		FoundationImports.WorldObjects.SectorMarking = {nullptr, 0, nullptr};
		FoundationImports.WorldObjects.PolyobjMarking = {nullptr, 0, nullptr};
		FoundationImports.WorldObjects.SideMarking = {nullptr, 0, nullptr};
	}
};

TEST_F(CollectorTest, SectorMarkerWorksInSlices)
{
	FWorldObjectImports &world = FoundationImports.WorldObjects;
	GC::FGeometryMarking sectors = world.SectorMarking, polys = world.PolyobjMarking, sides = world.SideMarking;
	FFakeLevel::Install();
	FFakeLevel::Sectors = 70;
	FFakeLevel::Polys = 130;
	FFakeLevel::Sides = 250;
	FFakeLevel::Marked.clear();

	DSectorMarker marker;
	marker.ObjFlags |= ObjDeleteAllowed;
	GC::Gray = nullptr;
	struct Slice
	{
		size_t work;
		int sector, poly, side;
		bool regrayed;
	} slices[] = {
		{32 * 100, 32, 0, 0, true},
		{32 * 100, 64, 0, 0, true},
		// The last sector slice is short; polyobjects follow in the same call.
		{6 * 100 + 120 * 10, 64, 120, 0, true},
		{6 * 100 + 10 * 10 + 240 * 1, 64, 120, 240, true},
		{6 * 100 + 10 * 10 + 10 * 1, 64, 120, 240, false},
	};
	marker.White2Gray();
	for (const Slice &s : slices)
	{
		// As the propagate step leaves it: popped and black.
		marker.Gray2Black();
		GC::Gray = nullptr;
		EXPECT_EQ(marker.PropagateMark(), s.work);
		EXPECT_EQ(marker.SectorIndex, s.sector);
		EXPECT_EQ(marker.PolyIndex, s.poly);
		EXPECT_EQ(marker.SideIndex, s.side);
		EXPECT_EQ(GC::Gray == &marker, s.regrayed);
		EXPECT_EQ(marker.IsGray(), s.regrayed);
	}
	size_t sectorMarks = 0;
	for (auto &mark : FFakeLevel::Marked)
		sectorMarks += mark.first == 's';
	EXPECT_EQ(sectorMarks, 32u + 32u + 6u * 3u);
	GC::Gray = nullptr;

	world.SectorMarking = sectors;
	world.PolyobjMarking = polys;
	world.SideMarking = sides;
}

TEST_F(CollectorTest, SectorMarkerRestartsEveryCycleAndGoesWithTheSectors)
{
	FWorldObjectImports &world = FoundationImports.WorldObjects;
	GC::FGeometryMarking sectors = world.SectorMarking, polys = world.PolyobjMarking, sides = world.SideMarking;
	FFakeLevel::Install();
	FFakeLevel::Sectors = 100;
	FFakeLevel::Polys = 0;
	FFakeLevel::Sides = 0;

	ASSERT_TRUE(StepUntil(GC::GCS_Propagate));
	DSectorMarker *marker = GC::SectorMarker;
	ASSERT_NE(marker, nullptr);
	ASSERT_TRUE(StepUntil(GC::GCS_Sweep));
	EXPECT_EQ(marker->SectorIndex, 96);
	ASSERT_TRUE(StepUntil(GC::GCS_Pause));

	// A new level: the same marker starts at the first record again.
	marker->PolyIndex = 7;
	marker->SideIndex = 9;
	GC::Step();
	ASSERT_EQ(GC::State, GC::GCS_Propagate);
	EXPECT_EQ(GC::SectorMarker, marker);
	EXPECT_EQ(marker->SectorIndex, 0);
	EXPECT_EQ(marker->PolyIndex, 0);
	EXPECT_EQ(marker->SideIndex, 0);
	ASSERT_TRUE(StepUntil(GC::GCS_Pause));

	// No sectors: the marker is dropped and collected.
	FFakeLevel::Sectors = 0;
	GC::Step();
	EXPECT_EQ(GC::SectorMarker, nullptr);
	SettleCollector();
	EXPECT_FALSE(InObjectList(marker));

	world.SectorMarking = sectors;
	world.PolyobjMarking = polys;
	world.SideMarking = sides;
}

TEST_F(CollectorTest, NoStepRunsFromAllocation)
{
	// An unrooted object stays alive however far allocation runs past the
	// threshold: only the due tests of their callers step the collector.
	auto *unrooted = new DTestNode;
	int steps = GC::StepCount, state = GC::State;
	GC::Threshold = GC::AllocBytes;
	for (int i = 0; i < 100; i++)
	{
		RUNTIME_CLASS(DTestNode)->CreateNew()->Destroy();
		M_Free(M_Malloc(4096));
		unrooted->Items.Push(nullptr);
	}
	EXPECT_EQ(GC::StepCount, steps);
	EXPECT_EQ(GC::State, state);
	EXPECT_FALSE(WasFreed(unrooted->Id));
	unrooted->Destroy();
}

} // namespace
