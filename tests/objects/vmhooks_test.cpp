// The object code's calls into the script machine, through the least
// machine: script overrides of the native hooks, and the script functions'
// life in the class data arena.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects_testing.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"

namespace
{

std::vector<std::string> VmhooksScriptLog;

// A script function stands in for a script override: it logs its call and
// what it saw of the object.
int ScriptHook(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *, int)
{
	auto *self = static_cast<DObject *>(params[0].a);
	std::string entry = "script";
	if (numparams == 1 && params[0].atag == ATAG_OBJECT)
		entry += (self->ObjFlags & ObjBegunPlay) ? " begun" : " fresh";
	VmhooksScriptLog.push_back(entry);
	return 0;
}

// Counts destructions in place.
class VmhooksFCountedFunction : public VMNativeFunction
{
public:
	using VMNativeFunction::VMNativeFunction;
	~VmhooksFCountedFunction() override { Destroyed++; }
	static inline int Destroyed = 0;
};

class VMHooksTest : public ObjectTest
{
protected:
	void TearDown() override
	{
		DObject::OnDestroyVirtual.VIndex = ~0u;
		DThinker::TickVirtual.VIndex = ~0u;
		DThinker::PostBeginPlayVirtual.VIndex = ~0u;
		RUNTIME_CLASS(DTestNode)->VirtualTable.Clear();
		RUNTIME_CLASS(DTestThinker)->VirtualTable.Clear();
		PClass::bVMOperational = false;
		ObjectTest::TearDown();
	}

	// Gives the class a script override in virtual slot 0, as the script
	// compiler would, and the hook the slot number its symbol lookup finds.
	static VMFunction *Override(PClass *cls, FScriptVirtual &hook)
	{
		VMFunction *func = new VMNativeFunction(ScriptHook, FName(hook.Name));
		cls->VirtualTable.Push(func);
		hook.VIndex = 0;
		return func;
	}
};

TEST_F(VMHooksTest, FrameStackRunsANativeFunction)
{
	VMNativeFunction func(
	    [](VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets) {
		    int sum = VMArgument(params, defaults, numparams, 0).i + VMArgument(params, defaults, numparams, 1).i;
		    if (numrets > 0)
			    rets[0].SetInt(sum);
		    return 1;
	    },
	    FName("Add"));
	func.DefaultArgs.Push(VMValue(0));
	func.DefaultArgs.Push(VMValue(40));
	VMValue param(2);
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	EXPECT_EQ(GlobalVMStack.Call(&func, &param, 1, &ret, 1), 1);
	EXPECT_EQ(result, 42);
	VMFunction::AllFunctions.Pop();
}

TEST_F(VMHooksTest, DestroyRunsTheScriptOverrideFirst)
{
	Override(RUNTIME_CLASS(DTestNode), DObject::OnDestroyVirtual);
	PClass::bVMOperational = true;
	auto *node = new DTestNode;
	VmhooksScriptLog.clear();
	node->Destroy();
	EXPECT_EQ(VmhooksScriptLog, std::vector<std::string>{"script fresh"});
	EXPECT_EQ(DTestNode::Destroyed, std::vector<int>{node->Id});

	// Another class has no override: only the native hook runs.
	auto *other = new DTestOther;
	other->Destroy();
	EXPECT_EQ(VmhooksScriptLog.size(), 1u);

	// Before the scripts are compiled no script runs.
	PClass::bVMOperational = false;
	auto *early = new DTestNode;
	early->Destroy();
	EXPECT_EQ(VmhooksScriptLog.size(), 1u);
	EXPECT_EQ(DTestNode::Destroyed.size(), 2u);
}

TEST_F(VMHooksTest, ScriptTickReplacesTheNativeTick)
{
	Override(RUNTIME_CLASS(DTestThinker), DThinker::TickVirtual);
	auto *thinker = new DTestThinker(40);
	auto *sub = new DTestThinkerB(40);
	VmhooksScriptLog.clear();
	DThinker::RunThinkers();
	// Both classes' tables: only the class that has the entry overrides.
	EXPECT_EQ(VmhooksScriptLog, std::vector<std::string>{"script begun"});
	EXPECT_EQ(thinker->Ticks, 0);
	EXPECT_EQ(sub->Ticks, 1);
	EXPECT_EQ(DTestThinker::Log, (std::vector<std::string>{"P" + std::to_string(thinker->Id),
	                                 "P" + std::to_string(sub->Id), "T" + std::to_string(sub->Id)}));
}

TEST_F(VMHooksTest, PostBeginPlayFlagIsSetBeforeTheScriptRuns)
{
	Override(RUNTIME_CLASS(DTestThinker), DThinker::PostBeginPlayVirtual);
	auto *thinker = new DTestThinker(40);
	VmhooksScriptLog.clear();
	DThinker::RunThinkers();
	EXPECT_EQ(VmhooksScriptLog, std::vector<std::string>{"script begun"});
	EXPECT_EQ(DTestThinker::Log, std::vector<std::string>{"T" + std::to_string(thinker->Id)});
}

TEST_F(VMHooksTest, ShutdownDestroysFunctionsInPlaceAndFreesTheirArena)
{
	VMFunction *holder = nullptr;
	PClass::FunctionPtrList.Push(&holder);
	for (int i = 0; i < 50; i++)
		holder = new VmhooksFCountedFunction(ScriptHook, FName("Counted"));
	unsigned before = VMFunction::AllFunctions.Size();
	EXPECT_GE(before, 50u);
	VmhooksFCountedFunction::Destroyed = 0;

	PClass::StaticShutdown();
	EXPECT_EQ(holder, nullptr);
	EXPECT_EQ(VmhooksFCountedFunction::Destroyed, 50);
	EXPECT_EQ(VMFunction::AllFunctions.Size(), 0u);

	GC::FullGC();
	PClass::bShutdown = false;
	PClass::StaticInit();
	RUNTIME_CLASS(DTestNode)->ArrayPointerOffsets = DTestNode::ArrayOffsets;
	ASSERT_NE(PClass::FindClass("TestNode"), nullptr);
}

} // namespace
