// The effects of carried items in the actor tick: items of classes written
// in YScript, whose DoEffect overrides run once per tic of their owner, in
// the order of the owner's inventory chain.

#include <cstdio>
#include <string>

#include "core/i_error.h"
#include "player/a_pickups.h"
#include "playsim/tick_testing.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmvirtual.h"
#include "support/archive_builder.h"
#include "support/native_records.h"
#include "support/program_runner.h"
#include "support/script_archive.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"
#include "support/ycc_compile_harness.h"

namespace
{

// Every charm counts its effect on the tally of the first one, and keeps
// the count it saw: the order of the calls.
constexpr const char *Script = "version \"2.4\"\n"
                               "class TestCharm : Inventory\n"
                               "{\n"
                               "\tTestCharm first;\n"
                               "\tint count;\n"
                               "\tint seen;\n"
                               "\toverride void DoEffect()\n"
                               "\t{\n"
                               "\t\tfirst.count++;\n"
                               "\t\tseen = first.count;\n"
                               "\t}\n"
                               "}\n"
                               // An item with no effect of its own.
                               "class QuietCharm : Inventory\n"
                               "{\n"
                               "\tint seen;\n"
                               "}\n";

class DoEffectTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// The position tests' native class has its defaults made as every
		// native class has them at start-up.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "charms.wad", Script, Error, Printed);
		LoadLevel();
	}

	template<class T> static T &Field(DObject *obj, const char *name)
	{
		auto *field = dyn_cast<PField>(obj->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return *reinterpret_cast<T *>(reinterpret_cast<char *>(obj) + field->FieldOffset);
	}

	AActor *Bearer() { return Spawn(NamedClass("CharmBearer"), Grid->CenterX(0), Grid->CenterY(0)); }

	// A new item of the script class, first in owner's chain.
	AInventory *Give(AActor *owner, const char *classname)
	{
		PClass *cls = PClass::FindClass(FName(classname));
		EXPECT_NE(cls, nullptr) << classname;
		auto *item = static_cast<AInventory *>(cls->CreateNew());
		Made.push_back(item);
		item->Owner = owner;
		item->Inv = owner->Inv;
		owner->Inv = item;
		return item;
	}

	// A charm counting on the tally of first (itself when null).
	AInventory *GiveCharm(AActor *owner, AInventory *first = nullptr)
	{
		AInventory *charm = Give(owner, "TestCharm");
		Field<DObject *>(charm, "first") = first != nullptr ? first : charm;
		return charm;
	}

	// Every test compiles the archive anew into a restarted class system,
	// so that its classes never meet those of the test before.
	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(DoEffectTest, TheInventoryClassDeclaresTheEffect)
{
	ASSERT_EQ(Error, "") << Printed;
	const int slot = GetVirtualIndex(RUNTIME_CLASS(AInventory), "DoEffect");
	ASSERT_GE(slot, 0);
	PClass *charm = PClass::FindClass(FName("TestCharm"));
	PClass *quiet = PClass::FindClass(FName("QuietCharm"));
	ASSERT_NE(charm, nullptr);
	ASSERT_NE(quiet, nullptr);
	ASSERT_LT(unsigned(slot), charm->VirtualTable.Size());
	ASSERT_LT(unsigned(slot), quiet->VirtualTable.Size());
	// The override has a slot of its own; the quiet item inherits the base.
	EXPECT_NE(charm->VirtualTable[slot], RUNTIME_CLASS(AInventory)->VirtualTable[slot]);
	EXPECT_EQ(quiet->VirtualTable[slot], RUNTIME_CLASS(AInventory)->VirtualTable[slot]);
}

TEST_F(DoEffectTest, EveryItemTakesEffectOncePerTicInChainOrder)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *owner = Bearer();
	// Given last, so first in the chain: last, quiet, middle, first.
	AInventory *first = GiveCharm(owner);
	AInventory *middle = GiveCharm(owner, first);
	AInventory *quiet = Give(owner, "QuietCharm");
	AInventory *last = GiveCharm(owner, first);
	ASSERT_EQ(owner->Inv, last);

	owner->Tick();
	EXPECT_EQ(Field<int>(last, "seen"), 1);
	EXPECT_EQ(Field<int>(middle, "seen"), 2);
	EXPECT_EQ(Field<int>(first, "seen"), 3);
	EXPECT_EQ(Field<int>(quiet, "seen"), 0);

	owner->Tick();
	EXPECT_EQ(Field<int>(first, "count"), 6);
	EXPECT_EQ(Field<int>(last, "seen"), 4);
	EXPECT_EQ(Field<int>(first, "seen"), 6);
}

// The walk ends at the first item that is not this actor's: the rest of
// the chain belongs to someone else.
TEST_F(DoEffectTest, TheWalkEndsAtAnItemOwnedBySomeoneElse)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *owner = Bearer();
	AActor *other = Bearer();
	AInventory *after = GiveCharm(owner);
	AInventory *stranger = GiveCharm(owner, after);
	AInventory *front = GiveCharm(owner, after);
	stranger->Owner = other;

	owner->Tick();
	EXPECT_EQ(Field<int>(front, "seen"), 1);
	EXPECT_EQ(Field<int>(stranger, "seen"), 0);
	EXPECT_EQ(Field<int>(after, "seen"), 0);
	EXPECT_EQ(Field<int>(after, "count"), 1);
}

// Items take effect before the tick looks at the freeze or the morph, but
// not on actors that do not interact with the world.
TEST_F(DoEffectTest, ItemsTakeEffectEvenWhileTheOwnerIsFrozen)
{
	ASSERT_EQ(Error, "") << Printed;
	struct Case
	{
		const char *what;
		uint32_t flags, flags5;
		bool frozen;
		int effects;
	};
	const Case cases[] = {
	    {"awake", 0, 0, false, 1},
	    {"the level frozen", 0, 0, true, 1},
	    {"an unmorphed body", MF_UNMORPHED, 0, false, 1},
	    {"not interacting", 0, MF5_NOINTERACTION, false, 0},
	};
	for (const Case &c : cases)
	{
		AActor *owner = Bearer();
		AInventory *charm = GiveCharm(owner);
		owner->flags |= c.flags;
		owner->flags5 |= c.flags5;
		level.flags2 = c.frozen ? decltype(level.flags2)(LEVEL2_FROZEN) : 0;
		const int tics = owner->tics;
		owner->Tick();
		EXPECT_EQ(Field<int>(charm, "count"), c.effects) << c.what;
		// The frozen and unmorphed owners' own states stand still.
		if (c.frozen || c.flags != 0)
		{
			EXPECT_EQ(owner->tics, tics) << c.what;
		}
		level.flags2 = 0;
	}
}

} // namespace
