// The class system torn down and built again in one process, as the
// engine's restart does: everything the shutdown must leave behind, and the
// objects and script functions that live across it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/info.h"
#include "gameflow/g_players.h"
#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "objects_testing.h"
#include "scripting/vm/vmfunction.h"

namespace
{

int ScriptCalls;

int CountingOverride(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	ScriptCalls++;
	return 0;
}

// Counts destructions in place.
class FCountedFunction : public VMNativeFunction
{
public:
	using VMNativeFunction::VMNativeFunction;
	~FCountedFunction() override { Destroyed++; }
	static inline int Destroyed = 0;
};

// Stands between the object code and the script machine, so that a call
// through a function already destroyed is seen instead of made.
void (*MachineCall)(VMFunction *, DObject *);
int CallsThroughDestroyed;

void GuardedCall(VMFunction *func, DObject *self)
{
	if (FCountedFunction::Destroyed > 0)
	{
		CallsThroughDestroyed++;
		return;
	}
	MachineCall(func, self);
}

std::vector<std::string> ClassNames()
{
	std::vector<std::string> names;
	for (PClass *cls : PClass::AllClasses)
		names.push_back(cls->TypeIdent.GetChars());
	return names;
}

int TableEntries()
{
	int entries = 0;
	for (PType *head : TypeTable.TypeHash)
	{
		for (PType *type = head; type != nullptr; type = type->NextInBucket)
			entries++;
	}
	return entries;
}

// What the engine's restart path does around the shutdown.
void Restart()
{
	RestartClasses();
}

// As the script compiler leaves things: "OnDestroy" declared in Object with
// virtual slot 0, the test node overriding it, and the scripts running.
void CompileScripts()
{
	auto *decl = new PFunction(RUNTIME_CLASS(DObject), FName("OnDestroy"));
	VMFunction *impl = new FCountedFunction(CountingOverride, FName("OnDestroy"));
	impl->VirtualIndex = 0;
	TArray<uint32_t> flags;
	TArray<FName> names;
	decl->AddVariant(nullptr, flags, names, impl, VFLAG_Method | VFLAG_Virtual, 0);
	RUNTIME_CLASS(DObject)->TypeSymbols.AddSymbol(decl);
	RUNTIME_CLASS(DTestNode)->VirtualTable.Push(new FCountedFunction(CountingOverride, FName("OnDestroy")));
	DObject::OnDestroyVirtual.VIndex = ~0u;
	PClass::bVMOperational = true;
}

class ClassRestartTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		// The native classes alone, so that a restart can be seen to
		// rebuild the same.
		RestartClasses();
		ScriptCalls = 0;
		FCountedFunction::Destroyed = 0;
	}
	void TearDown() override
	{
		DObject::OnDestroyVirtual.VIndex = ~0u;
		PClass::bVMOperational = false;
		ObjectTest::TearDown();
	}
};

TEST_F(ClassRestartTest, ShutdownRunsNoScriptThroughTheFunctionsItDestroys)
{
	MachineCall = FoundationImports.VM.CallObjectHook;
	FoundationImports.VM.CallObjectHook = GuardedCall;
	CallsThroughDestroyed = 0;
	CompileScripts();
	// The override is live: destroying a node calls it.
	(new DTestNode)->Destroy();
	ASSERT_EQ(ScriptCalls, 1);

	// Unreachable, so the shutdown's collection destroys it.
	auto *junk = new DTestNode;
	int junkId = junk->Id;
	DTestNode::Destroyed.clear();

	PClass::StaticShutdown();
	FoundationImports.VM.CallObjectHook = MachineCall;
	EXPECT_EQ(CallsThroughDestroyed, 0);
	EXPECT_EQ(ScriptCalls, 1);
	EXPECT_EQ(DTestNode::Destroyed, std::vector<int>{junkId});
	EXPECT_FALSE(PClass::bVMOperational);
	EXPECT_EQ(FCountedFunction::Destroyed, 2);
	EXPECT_EQ(VMFunction::AllFunctions.Size(), 0u);

	GC::FullGC();
	PClass::bShutdown = false;
	PClass::StaticInit();
	RUNTIME_CLASS(DTestNode)->ArrayPointerOffsets = DTestNode::ArrayOffsets;
	// The new descriptors hold no script data yet.
	EXPECT_EQ(RUNTIME_CLASS(DObject)->TypeSymbols.FindSymbol(FName("OnDestroy"), false), nullptr);
	EXPECT_EQ(RUNTIME_CLASS(DTestNode)->VirtualTable.Size(), 0u);
}

TEST_F(ClassRestartTest, ShutdownLeavesNothingOfTheClassSystem)
{
	VMFunction *holder = new FCountedFunction(CountingOverride, FName("Held"));
	PClass::FunctionPtrList.Push(&holder);
	for (player_t &player : players)
		player.PendingWeapon = reinterpret_cast<AWeapon *>(RUNTIME_CLASS(DTestNode));
	Namespaces.NewNamespace(4)->NamespaceSymbols.AddSymbol(new PSymbol(FName("Gone")));
	unsigned storage = PClass::AllClasses.Max();
	ASSERT_GT(PClassActor::AllActorClasses.Size(), 0u);

	PClass::StaticShutdown();
	EXPECT_TRUE(PClass::bShutdown);
	EXPECT_EQ(holder, nullptr);
	EXPECT_EQ(PClass::FunctionPtrList.Size(), 0u);
	for (player_t &player : players)
		EXPECT_EQ(player.PendingWeapon, nullptr);
	EXPECT_EQ(TableEntries(), 0);
	EXPECT_EQ(Namespaces.RootNamespace, nullptr);
	EXPECT_EQ(Namespaces.NamespaceList.Size(), 0u);
	EXPECT_EQ(PClass::AllClasses.Size(), 0u);
	EXPECT_EQ(PClass::AllClasses.Max(), storage);
	EXPECT_EQ(PClassActor::AllActorClasses.Size(), 0u);
	ClassReg::ForEach([](ClassReg *reg) { EXPECT_EQ(reg->RegClass, nullptr) << reg->RegName; });
	EXPECT_EQ(PClass::FindClass("TestNode"), nullptr);
	EXPECT_EQ(PClass::FindClass("Class"), nullptr);

	GC::FullGC();
	PClass::bShutdown = false;
	PClass::StaticInit();
	RUNTIME_CLASS(DTestNode)->ArrayPointerOffsets = DTestNode::ArrayOffsets;
}

TEST_F(ClassRestartTest, RestartRebuildsTheSameClasses)
{
	std::vector<std::string> before = ClassNames();
	int entries = TableEntries();

	Restart();
	EXPECT_EQ(ClassNames(), before);
	EXPECT_EQ(TableEntries(), entries);
	EXPECT_EQ(PClass::FindClass("TestNodeB")->Parent, RUNTIME_CLASS(DTestNode));
	EXPECT_EQ(PClass::FindClass("Class"), RUNTIME_CLASS(PClass));
	EXPECT_EQ(RUNTIME_CLASS(PClass)->GetClass(), RUNTIME_CLASS(PClass));
	ASSERT_NE(Namespaces.RootNamespace, nullptr);
	EXPECT_EQ(Namespaces.NamespaceList.Size(), 1u);
	EXPECT_EQ(RUNTIME_CLASS(DTestNodeA)->TypeSymbols.ParentTable, &RUNTIME_CLASS(DTestNode)->TypeSymbols);
}

TEST_F(ClassRestartTest, ScriptHookSlotsAreLookedUpAgainAfterARestart)
{
	// The scripts of each start put "OnDestroy" at a slot of their own.
	for (unsigned slot : {2u, 0u})
	{
		SCOPED_TRACE(slot);
		auto *decl = new PFunction(RUNTIME_CLASS(DObject), FName("OnDestroy"));
		VMFunction *impl = new FCountedFunction(CountingOverride, FName("OnDestroy"));
		impl->VirtualIndex = slot;
		TArray<uint32_t> flags;
		TArray<FName> names;
		decl->AddVariant(nullptr, flags, names, impl, VFLAG_Method | VFLAG_Virtual, 0);
		RUNTIME_CLASS(DObject)->TypeSymbols.AddSymbol(decl);
		TArray<VMFunction *> &table = RUNTIME_CLASS(DTestNode)->VirtualTable;
		while (table.Size() <= slot)
			table.Push(nullptr);
		table[slot] = new FCountedFunction(CountingOverride, FName("OnDestroy"));
		PClass::bVMOperational = true;

		ScriptCalls = 0;
		(new DTestNode)->Destroy();
		EXPECT_EQ(ScriptCalls, 1);
		EXPECT_EQ(DObject::OnDestroyVirtual.VIndex, slot);
		Restart();
		EXPECT_EQ(DObject::OnDestroyVirtual.VIndex, ~0u);
	}
}

TEST_F(ClassRestartTest, ObjectsThatOutliveTheClassesFindThemAgain)
{
	// Kept across the restart, as the frame buffer and the argument list
	// are.
	auto *survivor = new DTestNode;
	GC::AddSoftRoot(survivor);
	ASSERT_EQ(survivor->GetClass(), RUNTIME_CLASS(DTestNode));

	PClass::StaticShutdown();
	EXPECT_EQ(survivor->ClassPtr, nullptr);
	// Without a class it marks nothing and counts as a bare object.
	EXPECT_EQ(survivor->PropagateMark(), 0u);
	PClass::bShutdown = false;
	EXPECT_EQ(survivor->PropagateMark(), sizeof(DObject));
	EXPECT_EQ(survivor->ClassPtr, nullptr);
	PClass::bShutdown = true;
	GC::FullGC();
	PClass::bShutdown = false;
	PClass::StaticInit();
	RUNTIME_CLASS(DTestNode)->ArrayPointerOffsets = DTestNode::ArrayOffsets;

	EXPECT_EQ(survivor->GetClass(), RUNTIME_CLASS(DTestNode));
	// Script functions made after the restart, one of them in the survivor's
	// class, through full collection cycles under the sanitizers.
	for (int i = 0; i < 20; i++)
		new FCountedFunction(CountingOverride, FName("Between"));
	RUNTIME_CLASS(DTestNode)->VirtualTable.Push(new FCountedFunction(CountingOverride, FName("OnDestroy")));
	auto *child = new DTestNode;
	survivor->Items.Push(child);
	int childId = child->Id;
	SettleCollector();
	EXPECT_FALSE(WasFreed(childId));
	EXPECT_TRUE(InObjectList(child));

	// And once more through a whole restart. The restart's collection runs
	// while the classes are gone and marks through no object, so what the
	// survivor held does not outlive it; survivors hold no objects.
	survivor->Items.Clear();
	FCountedFunction::Destroyed = 0;
	Restart();
	EXPECT_EQ(FCountedFunction::Destroyed, 21);
	EXPECT_TRUE(WasFreed(childId));
	EXPECT_EQ(survivor->GetClass(), RUNTIME_CLASS(DTestNode));
	auto *later = new DTestNode;
	survivor->Items.Push(later);
	int laterId = later->Id;
	SettleCollector();
	EXPECT_FALSE(WasFreed(laterId));

	survivor->Items.Clear();
	GC::DelSoftRoot(survivor);
	SettleCollector();
	EXPECT_TRUE(WasFreed(laterId));
}

} // namespace
