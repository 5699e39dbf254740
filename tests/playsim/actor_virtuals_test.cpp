// The operations script classes override: the slot of each is looked up
// once by name, and an object whose class has a function in that slot runs
// it with its arguments as cells; otherwise the native operation runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/objects_testing.h"
#include "objects/symbols.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmvirtual.h"
#include "support/native_lookup.h"

// A native subclass with its own Touch.
class ATestToucher : public AActor
{
	DECLARE_CLASS(ATestToucher, AActor)
public:
	void Touch(AActor *toucher) override { Touched.push_back(toucher); }
	static inline std::vector<AActor *> Touched;
};

IMPLEMENT_CLASS(ATestToucher, false, false)

namespace
{

struct FCallRecord
{
	std::string Name;
	std::vector<VMValue> Params;
};
std::vector<FCallRecord> ScriptCalls;

// The script side of every overridden operation: records its cells and
// answers 7 for SpecialMissileHit, 0 for Slam and twice the damage for
// DoSpecialDamage.
template<int Which>
int ScriptOverride(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *rets, int numrets)
{
	static const char *const names[] = {"Touch", "Slam", "SpecialMissileHit", "DoSpecialDamage"};
	ScriptCalls.push_back({names[Which], std::vector<VMValue>(params, params + numparams)});
	if (numrets < 1)
		return 0;
	if (Which == 1)
		rets[0].SetInt(0);
	else if (Which == 2)
		rets[0].SetInt(7);
	else if (Which == 3)
		rets[0].SetInt(params[2].i * 2);
	return 1;
}

class ActorVirtualsTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		ScriptCalls.clear();
		ATestToucher::Touched.clear();
		// The slots are looked up afresh, as after a start of the actor
		// classes.
		ForgetVirtualSlots();
	}
	void TearDown() override
	{
		for (PSymbol *symbol : Declared)
			RUNTIME_CLASS(AActor)->TypeSymbols.RemoveSymbol(symbol);
		Declared.clear();
		ForgetVirtualSlots();
		ObjectTest::TearDown();
	}

	// The actor class declares the four as virtual functions in slots 0 to
	// 3, as the engine's script definitions would.
	static void DeclareBaseFunctions()
	{
		const char *names[] = {"Touch", "Slam", "SpecialMissileHit", "DoSpecialDamage"};
		for (unsigned slot = 0; slot < 4; slot++)
		{
			auto *impl = new VMNativeFunction(
			    [](VMValue *, TArray<VMValue> &, int, VMReturn *, int) { return 0; }, FName(names[slot]));
			impl->VirtualIndex = slot;
			auto *symbol = new PFunction(RUNTIME_CLASS(AActor), FName(names[slot]));
			TArray<uint32_t> flags;
			TArray<FName> argnames;
			symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
			ASSERT_NE(RUNTIME_CLASS(AActor)->TypeSymbols.AddSymbol(symbol), nullptr) << names[slot];
			Declared.push_back(symbol);
		}
	}
	// What DeclareBaseFunctions added, taken out again after the test.
	static inline std::vector<PSymbol *> Declared;

	// A script class below the native toucher whose table overrides all four.
	static AActor *ScriptedActor()
	{
		PClass *base = RUNTIME_CLASS(ATestToucher);
		PClass *cls = PClass::FindClass("ScriptToucher");
		if (cls == nullptr)
		{
			cls = base->CreateDerivedClass(FName("ScriptToucher"), base->Size);
			cls->VirtualTable.Push(new VMNativeFunction(ScriptOverride<0>, FName("Touch")));
			cls->VirtualTable.Push(new VMNativeFunction(ScriptOverride<1>, FName("Slam")));
			cls->VirtualTable.Push(new VMNativeFunction(ScriptOverride<2>, FName("SpecialMissileHit")));
			cls->VirtualTable.Push(new VMNativeFunction(ScriptOverride<3>, FName("DoSpecialDamage")));
		}
		return static_cast<AActor *>(cls->CreateNew());
	}
};

TEST_F(ActorVirtualsTest, AScriptOverrideRunsWithItsArgumentsAsCells)
{
	DeclareBaseFunctions();
	AActor *scripted = ScriptedActor();
	AActor *other = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());

	scripted->CallTouch(other);
	EXPECT_TRUE(ATestToucher::Touched.empty());
	EXPECT_FALSE(scripted->CallSlam(other));
	EXPECT_EQ(scripted->SpecialMissileHit(other), 7);
	EXPECT_EQ(scripted->CallDoSpecialDamage(other, 21, FName("Fire")), 42);

	ASSERT_EQ(ScriptCalls.size(), 4u);
	const char *order[] = {"Touch", "Slam", "SpecialMissileHit", "DoSpecialDamage"};
	for (size_t i = 0; i < 4; i++)
	{
		EXPECT_EQ(ScriptCalls[i].Name, order[i]);
		ASSERT_GE(ScriptCalls[i].Params.size(), 2u);
		EXPECT_EQ(ScriptCalls[i].Params[0].a, scripted);
		EXPECT_EQ(ScriptCalls[i].Params[0].atag, ATAG_OBJECT);
		EXPECT_EQ(ScriptCalls[i].Params[1].a, other);
		EXPECT_EQ(ScriptCalls[i].Params[1].atag, ATAG_OBJECT);
	}
	ASSERT_EQ(ScriptCalls[3].Params.size(), 4u);
	EXPECT_EQ(ScriptCalls[3].Params[2].i, 21);
	EXPECT_EQ(ScriptCalls[3].Params[3].i, FName("Fire").GetIndex());
	// The class was cached in the object header on the way.
	EXPECT_EQ(scripted->ClassPtr, PClass::FindClass("ScriptToucher"));
}

TEST_F(ActorVirtualsTest, WithoutAnOverrideTheNativeOperationRuns)
{
	DeclareBaseFunctions();
	auto *native = static_cast<AActor *>(RUNTIME_CLASS(ATestToucher)->CreateNew());
	AActor *other = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	native->CallTouch(other);
	ASSERT_EQ(ATestToucher::Touched.size(), 1u);
	EXPECT_EQ(ATestToucher::Touched[0], other);
	// The native slam ran: the charge is over, and it never lets through.
	native->flags |= MF_SKULLFLY;
	EXPECT_FALSE(native->CallSlam(other));
	EXPECT_FALSE(native->flags & MF_SKULLFLY);
	EXPECT_EQ(native->SpecialMissileHit(other), -1);
	EXPECT_EQ(native->CallDoSpecialDamage(other, 21, NAME_None), 21);
	EXPECT_TRUE(ScriptCalls.empty());
}

TEST_F(ActorVirtualsTest, AMissingDeclarationFallsBackToTheNative)
{
	// No script declares any of them: every caller takes its fallback.
	AActor *actor = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	actor->StartHealth = 90;
	EXPECT_EQ(actor->GetGibHealth(), -90);
	EXPECT_EQ(actor->GetBloodType(0), nullptr);
	EXPECT_EQ(actor->SpecialMissileHit(nullptr), -1);
	// A declaration made afterwards is not looked for again.
	DeclareBaseFunctions();
	AActor *scripted = ScriptedActor();
	EXPECT_EQ(scripted->SpecialMissileHit(nullptr), -1);
	EXPECT_TRUE(ScriptCalls.empty());
}

TEST_F(ActorVirtualsTest, TheSlotIsLookedUpOnce)
{
	DeclareBaseFunctions();
	AActor *scripted = ScriptedActor();
	EXPECT_EQ(scripted->SpecialMissileHit(nullptr), 7);
	// Renumbering the declaration changes nothing for a slot already found.
	auto *symbol = dyn_cast<PFunction>(RUNTIME_CLASS(AActor)->TypeSymbols.FindSymbol(FName("SpecialMissileHit"), false));
	ASSERT_NE(symbol, nullptr);
	symbol->VariantList[0].Impl->VirtualIndex = 40;
	EXPECT_EQ(scripted->SpecialMissileHit(nullptr), 7);
	EXPECT_EQ(GetVirtualIndex(RUNTIME_CLASS(AActor), "SpecialMissileHit"), 40);
	EXPECT_EQ(GetVirtualIndex(RUNTIME_CLASS(AActor), "NoSuchFunction"), -1);
}

// A script class that overrides nothing inherits the base declarations: its
// table holds, at each slot, the native registered under the operation's
// name. That native dispatches through the C++ virtual, so a native
// subclass's own operation still runs.
TEST_F(ActorVirtualsTest, AnInheritedBaseDeclarationKeepsTheNativeSubclassesOperation)
{
	DeclareBaseFunctions();
	auto native = [](const char *name) -> VMFunction * {
		const AFuncDesc *record = FindNativeRecord("AActor", name);
		return record != nullptr ? new VMNativeFunction(record->Function, FName(name)) : nullptr;
	};
	// The table the compiler gives the actor's script classes: the natives
	// for the declarations that have one, the script declaration otherwise.
	TArray<VMFunction *> table;
	table.Push(native("Touch"));
	table.Push(native("Slam"));
	table.Push(dyn_cast<PFunction>(RUNTIME_CLASS(AActor)->TypeSymbols.FindSymbol(FName("SpecialMissileHit"), false))
	               ->VariantList[0].Impl);
	table.Push(native("DoSpecialDamage"));
	for (VMFunction *func : table)
		ASSERT_NE(func, nullptr);

	auto inheriting = [&](PClass *base, const char *name) {
		PClass *cls = PClass::FindClass(name);
		if (cls == nullptr)
		{
			cls = base->CreateDerivedClass(FName(name), base->Size);
			cls->VirtualTable = table;
		}
		return static_cast<AActor *>(cls->CreateNew());
	};
	AActor *toucher = inheriting(RUNTIME_CLASS(ATestToucher), "InheritingToucher");
	AActor *plain = inheriting(RUNTIME_CLASS(AActor), "InheritingActor");
	AActor *other = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());

	toucher->CallTouch(other);
	ASSERT_EQ(ATestToucher::Touched.size(), 1u);
	EXPECT_EQ(ATestToucher::Touched[0], other);
	// The base's Touch does nothing, through the native as well.
	plain->CallTouch(other);
	EXPECT_EQ(ATestToucher::Touched.size(), 1u);

	// The other natives run the native operations and give their results.
	EXPECT_FALSE(toucher->CallSlam(other)); // a slam stops the charge
	EXPECT_EQ(toucher->CallDoSpecialDamage(other, 21, FName("Fire")), 21);
	EXPECT_TRUE(ScriptCalls.empty());
}

} // namespace
