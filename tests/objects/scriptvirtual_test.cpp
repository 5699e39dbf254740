// The native hooks that scripts may override find the script function's
// virtual slot through the declaring class's own symbol table.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "objects/symbols.h"
#include "objects_testing.h"
#include "scripting/vm/vmfunction.h"

namespace
{

std::vector<std::string> ScriptLog;

// Stands in for a compiled script override: logs its call, and whether the
// native OnDestroy of a test node had already run.
int ScriptOverride(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *, int)
{
	std::string entry = "script";
	if (numparams == 1 && params[0].atag == ATAG_OBJECT)
	{
		auto *self = static_cast<DObject *>(params[0].a);
		if (auto *node = dyn_cast<DTestNode>(self))
		{
			bool nativeRan = std::find(DTestNode::Destroyed.begin(), DTestNode::Destroyed.end(), node->Id) !=
			                 DTestNode::Destroyed.end();
			entry += nativeRan ? " after native" : " before native";
		}
	}
	ScriptLog.push_back(entry);
	return 0;
}

class ScriptVirtualTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		ScriptLog.clear();
		ResetHooks();
		PClass::bVMOperational = true;
	}

	void TearDown() override
	{
		PClass::bVMOperational = false;
		for (auto &[table, sym] : Declared)
			table->RemoveSymbol(sym);
		Declared.clear();
		RUNTIME_CLASS(DTestNode)->VirtualTable.Clear();
		RUNTIME_CLASS(DTestThinker)->VirtualTable.Clear();
		ResetHooks();
		ObjectTest::TearDown();
	}

	static void ResetHooks()
	{
		FScriptVirtual::ForgetAll();
		DObject::OnDestroyVirtual.VIndex = ~0u;
		DThinker::TickVirtual.VIndex = ~0u;
		DThinker::PostBeginPlayVirtual.VIndex = ~0u;
	}

	// The script package's declaration of a virtual function in a class: a
	// function symbol whose first variant's implementation has the slot.
	PFunction *Declare(PClass *cls, const char *name, unsigned slot, bool withImpl = true)
	{
		auto *func = new PFunction(cls, FName(name));
		VMFunction *impl = nullptr;
		if (withImpl)
		{
			impl = new VMNativeFunction(ScriptOverride, FName(name));
			impl->VirtualIndex = slot;
		}
		TArray<uint32_t> flags;
		TArray<FName> names;
		func->AddVariant(nullptr, flags, names, impl, VFLAG_Method | VFLAG_Virtual, 0);
		EXPECT_EQ(cls->TypeSymbols.AddSymbol(func), func);
		Declared.push_back({&cls->TypeSymbols, func});
		return func;
	}

	// A class's override in its virtual table.
	static void Override(PClass *cls, unsigned slot, const char *name)
	{
		while (cls->VirtualTable.Size() <= slot)
			cls->VirtualTable.Push(nullptr);
		cls->VirtualTable[slot] = new VMNativeFunction(ScriptOverride, FName(name));
	}

	std::vector<std::pair<PSymbolTable *, PSymbol *>> Declared;
};

TEST_F(ScriptVirtualTest, ScriptOnDestroyRunsBeforeTheNativeOne)
{
	Declare(RUNTIME_CLASS(DObject), "OnDestroy", 2);
	Override(RUNTIME_CLASS(DTestNode), 2, "OnDestroy");
	auto *node = new DTestNode;
	node->Destroy();
	EXPECT_EQ(ScriptLog, std::vector<std::string>{"script before native"});
	EXPECT_EQ(DTestNode::Destroyed, std::vector<int>{node->Id});
	EXPECT_EQ(DObject::OnDestroyVirtual.VIndex, 2u);

	// A class whose table is shorter than the slot, or has no entry there,
	// runs only the native hook.
	ScriptLog.clear();
	(new DTestOther)->Destroy();
	RUNTIME_CLASS(DTestNode)->VirtualTable[2] = nullptr;
	(new DTestNode)->Destroy();
	EXPECT_TRUE(ScriptLog.empty());
	EXPECT_EQ(DTestNode::Destroyed.size(), 2u);
}

TEST_F(ScriptVirtualTest, ScriptTickReplacesTheNativeTick)
{
	Declare(RUNTIME_CLASS(DThinker), "Tick", 0);
	Override(RUNTIME_CLASS(DTestThinker), 0, "Tick");
	auto *thinker = new DTestThinker(40);
	auto *plain = new DTestThinkerB(40);
	DThinker::RunThinkers();
	EXPECT_EQ(ScriptLog, std::vector<std::string>{"script"});
	EXPECT_EQ(thinker->Ticks, 0);
	EXPECT_EQ(plain->Ticks, 1);
	EXPECT_EQ(DThinker::TickVirtual.VIndex, 0u);
}

TEST_F(ScriptVirtualTest, WithoutADeclarationTheNativeHooksRun)
{
	// The classes override, but nothing declares the functions where the
	// lookup looks.
	Override(RUNTIME_CLASS(DTestNode), 0, "OnDestroy");
	Override(RUNTIME_CLASS(DTestThinker), 0, "Tick");
	struct Case
	{
		const char *what;
		std::function<void()> declare;
	} cases[] = {
		{"nothing declared", [] {}},
		// The lookup reads the declaring class's own table, not its parents'
		// nor its subclasses'.
		{"declared in a subclass", [this] { Declare(RUNTIME_CLASS(DTestNode), "OnDestroy", 0); }},
		{"Tick declared in Object", [this] { Declare(RUNTIME_CLASS(DObject), "Tick", 0); }},
		{"declared without an implementation", [this] { Declare(RUNTIME_CLASS(DObject), "OnDestroy", 0, false); }},
		{"a constant of that name",
		    [this] {
			    auto *sym = new PSymbolConstNumeric(FName("OnDestroy"), nullptr, 0);
			    RUNTIME_CLASS(DObject)->TypeSymbols.AddSymbol(sym);
			    Declared.push_back({&RUNTIME_CLASS(DObject)->TypeSymbols, sym});
		    }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		c.declare();
		ScriptLog.clear();
		DTestNode::Destroyed.clear();
		auto *node = new DTestNode;
		node->Destroy();
		auto *thinker = new DTestThinker(40);
		DThinker::RunThinkers();
		EXPECT_TRUE(ScriptLog.empty());
		EXPECT_EQ(DTestNode::Destroyed, std::vector<int>{node->Id});
		EXPECT_EQ(thinker->Ticks, 1);
		EXPECT_EQ(DObject::OnDestroyVirtual.VIndex, ~0u);
		EXPECT_EQ(DThinker::TickVirtual.VIndex, ~0u);
		thinker->Destroy();
		for (auto &[table, sym] : Declared)
			table->RemoveSymbol(sym);
		Declared.clear();
	}
}

TEST_F(ScriptVirtualTest, AnUndeclaredHookIsRememberedUntilTheClassesAreRebuilt)
{
	// Compiled scripts that declare no Tick: the thinkers tick natively,
	// and a declaration that appears without a rebuild is not looked for.
	auto *thinker = new DTestThinker(40);
	DThinker::RunThinkers();
	Declare(RUNTIME_CLASS(DThinker), "Tick", 0);
	Override(RUNTIME_CLASS(DTestThinker), 0, "Tick");
	DThinker::RunThinkers();
	EXPECT_EQ(thinker->Ticks, 2);
	EXPECT_TRUE(ScriptLog.empty());
	thinker->Destroy();

	// The rebuilt classes are looked up afresh.
	for (auto &[table, sym] : Declared)
		table->RemoveSymbol(sym);
	Declared.clear();
	RestartClasses();
	PClass::bVMOperational = true;
	Declare(RUNTIME_CLASS(DThinker), "Tick", 0);
	Override(RUNTIME_CLASS(DTestThinker), 0, "Tick");
	auto *rebuilt = new DTestThinker(40);
	DThinker::RunThinkers();
	EXPECT_EQ(rebuilt->Ticks, 0);
	EXPECT_EQ(ScriptLog, std::vector<std::string>{"script"});
}

TEST_F(ScriptVirtualTest, ALookupBeforeTheCompileIsNotRemembered)
{
	// A thinker that ticks while the scripts are still being compiled finds
	// no declaration yet; the compiled override still runs afterwards.
	PClass::bVMOperational = false;
	auto *thinker = new DTestThinker(40);
	DThinker::RunThinkers();
	Declare(RUNTIME_CLASS(DThinker), "Tick", 1);
	Override(RUNTIME_CLASS(DTestThinker), 1, "Tick");
	PClass::bVMOperational = true;
	DThinker::RunThinkers();
	EXPECT_EQ(thinker->Ticks, 1);
	EXPECT_EQ(ScriptLog, std::vector<std::string>{"script"});
}

TEST_F(ScriptVirtualTest, NoScriptRunsBeforeTheScriptsAreCompiled)
{
	Declare(RUNTIME_CLASS(DObject), "OnDestroy", 0);
	Override(RUNTIME_CLASS(DTestNode), 0, "OnDestroy");
	PClass::bVMOperational = false;
	auto *node = new DTestNode;
	node->Destroy();
	EXPECT_TRUE(ScriptLog.empty());
	EXPECT_EQ(DTestNode::Destroyed, std::vector<int>{node->Id});
}

} // namespace
