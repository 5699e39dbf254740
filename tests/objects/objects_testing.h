#pragma once
// Helpers shared by the tests of the object model: native test classes
// registered like the engine's own, output capture, and the walks over the
// collector's lists that the assertions need. The classes' registration
// records are in objects_testing.cpp, which the build links into every test
// program whose files read this header.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "objects/dobject.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"

// The legacy scripts' teardown (declared by the interpreter, which every
// test program links).
void QS_Close();

// A node with two object-pointer members and one array of object pointers.
// Ids of freed nodes and counts of OnDestroy calls are recorded, so that a
// test learns who the collector freed without touching freed memory.
class DTestNode : public DObject
{
	DECLARE_CLASS(DTestNode, DObject)
	HAS_OBJECT_POINTERS
public:
	DTestNode() : Id(NextId++) {}
	~DTestNode() override;
	void OnDestroy() override;

	TGCPtr<DObject> A;
	TGCPtr<DObject> B;
	TArray<DObject *> Items;
	int Id;

	static int NextId;
	static std::vector<int> Freed;
	static std::vector<int> Destroyed;
	// The one array-pointer list of the class; script fields would make it,
	// the tests install it by hand.
	static const uint32_t ArrayOffsets[];
};

// Subclasses for class-tree, cast and pointer-map tests.
class DTestNodeA : public DTestNode
{
	DECLARE_CLASS(DTestNodeA, DTestNode)
};

class DTestNodeB : public DTestNode
{
	DECLARE_CLASS(DTestNodeB, DTestNode)
	HAS_OBJECT_POINTERS
public:
	TGCPtr<DObject> C;
};

// Unrelated to the nodes.
class DTestOther : public DObject
{
	DECLARE_CLASS(DTestOther, DObject)
};

class DTestAbstract : public DObject
{
	DECLARE_CLASS(DTestAbstract, DObject)
public:
	virtual void Pure() = 0;
};

// Its native OnDestroy stores itself and what it holds into a soft-rooted
// holder: the hook revives references to unreachable objects.
class DRootStorer : public DTestNode
{
	DECLARE_CLASS(DRootStorer, DTestNode)
public:
	void OnDestroy() override;

	static DTestNode *Holder;
};

// A thinker that records its ticks and post-spawn calls and can act on
// other thinkers from its Tick.
class DTestThinker : public DThinker
{
	DECLARE_CLASS(DTestThinker, DThinker)
public:
	explicit DTestThinker(int statnum = STAT_DEFAULT) : DThinker(statnum), Id(NextId++) {}

	void Tick() override;
	void PostBeginPlay() override;

	int Id;
	int Ticks = 0;
	std::function<void(DTestThinker *)> OnTick;

	static int NextId;
	// "T<id>" for a tick, "P<id>" for PostBeginPlay, in call order.
	static std::vector<std::string> Log;
};

class DTestThinkerB : public DTestThinker
{
	DECLARE_CLASS(DTestThinkerB, DTestThinker)
public:
	using DTestThinker::DTestThinker;
};

// Registers the native classes once per test program.
void EnsureClassesRegistered();
// What the engine's restart does to the class system: every descriptor shut
// down, then the native classes registered again.
void RestartClasses();

// The engine's whole restart: the class system anew, then the built-in
// types. A case that reads the registry, the type table or the root
// namespace as start-up leaves them starts with it, whatever earlier cases
// derived, declared or removed.
void RestartClassesAndTypes();

// Whether obj is in the list of all objects.
bool InObjectList(const DObject *obj);
// Whether obj is on the gray list.
bool InGrayList(const DObject *obj);
int CountObjects();
// Whether the node of that id has been freed.
bool WasFreed(int id);

// The thinkers of a list, in order.
std::vector<DThinker *> ListOf(const FThinkerList &list);

// Runs a console command and returns what it printed.
std::string RunCommand(const char *command);

// Brings the collector to a cycle boundary with nothing left to free.
void SettleCollector();

// Base of the object tests: classes registered, collector settled, thinkers
// cleared afterwards.
class ObjectTest : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;
};

//===========================================================================
// Definitions
//===========================================================================

inline void EnsureClassesRegistered()
{
	if (RUNTIME_CLASS(DObject) != nullptr)
		return;
	// A test that ran the program's exit functions took the class system
	// down with them. It comes back as the engine's restart brings it back:
	// left set, the shutdown mark would make every object deleted from now
	// on skip unlinking itself from the collector's lists.
	PClass::bShutdown = false;
	PClass::bVMOperational = false;
	PClass::StaticInit();
	// Native classes mark their own arrays; the test node's array stands in
	// for an array field declared by a script.
	RUNTIME_CLASS(DTestNode)->ArrayPointerOffsets = DTestNode::ArrayOffsets;
}

inline void RestartClasses()
{
	PClass::StaticShutdown();
	GC::FullGC();
	PClass::bShutdown = false;
	PClass::bVMOperational = false;
	PClass::StaticInit();
	RUNTIME_CLASS(DTestNode)->ArrayPointerOffsets = DTestNode::ArrayOffsets;
}

inline void RestartClassesAndTypes()
{
	RestartClasses();
	PType::StaticInit();
}

inline bool InObjectList(const DObject *obj)
{
	for (DObject *probe = GC::Root; probe != nullptr; probe = probe->NextObject)
	{
		if (probe == obj)
			return true;
	}
	return false;
}

inline bool InGrayList(const DObject *obj)
{
	for (DObject *probe = GC::Gray; probe != nullptr; probe = probe->NextGray)
	{
		if (probe == obj)
			return true;
	}
	return false;
}

inline int CountObjects()
{
	int count = 0;
	for (DObject *probe = GC::Root; probe != nullptr; probe = probe->NextObject)
		count++;
	return count;
}

inline bool WasFreed(int id)
{
	for (int freed : DTestNode::Freed)
	{
		if (freed == id)
			return true;
	}
	return false;
}

inline std::vector<DThinker *> ListOf(const FThinkerList &list)
{
	std::vector<DThinker *> out;
	if (list.ListSentinel == nullptr)
		return out;
	for (DThinker *node = list.ListSentinel->NextInList; node != list.ListSentinel; node = node->NextInList)
		out.push_back(node);
	return out;
}

// Runs the command as typed at the full console; the game state before
// comes back afterwards, so that a later case does not find the console's
// (server settings, for one, are changed through the net while not
// starting up).
inline std::string RunCommand(const char *command)
{
	const int saved = gamestate;
	gamestate = FullConsole;
	testing::internal::CaptureStdout();
	C_DoCommand(command);
	std::string out = testing::internal::GetCapturedStdout();
	gamestate = saved;
	return out;
}

inline void SettleCollector()
{
	// Objects the sweep destroys are freed by the cycle after.
	GC::FullGC();
	GC::FullGC();
}

inline void ObjectTest::SetUp()
{
	EnsureClassesRegistered();
	SettleCollector();
	DTestNode::Freed.clear();
	DTestNode::Destroyed.clear();
	DTestThinker::Log.clear();
}

inline void ObjectTest::TearDown()
{
	DThinker::DestroyAllThinkers();
	for (int stat : {int(STAT_TRAVELLING), int(STAT_STATIC)})
		DThinker::DestroyThinkersInList(stat);
	// As the engine's own teardown: a level load makes the legacy scripts'
	// global scope, a soft root that must not outlive the root list; and the
	// list's head goes only after a whole collection, never while a sweep
	// may be resting on it.
	QS_Close();
	GC::FullGC();
	GC::DelSoftRootHead();
	SettleCollector();
}
