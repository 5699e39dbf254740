// Items whose classes are written in YScript on the engine archive: the
// engine's calls into their virtuals, and the fields and natives the
// archive's inventory class gives scripts.

#include <gtest/gtest.h>

#include <string>

#include "player/a_pickups.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "support/native_records.h"
#include "support/print_capture.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"

namespace
{

// Compiles a YScript archive of three Inventory subclasses, spawns them on the test grid, and
// checks that engine-side calls reach the script overrides or fall back to the inventory defaults.
// TestCharm records each override call in its own fields. PlainCharm overrides nothing.
// NativeCharm calls BecomeItem, DoRespawn, BecomePickup and PrintPickupMessage from script code.
// The fixture compiles before the level loads, so Make and Class can find these names. Field reads
// or writes a script-declared member through the offset stored in the class symbol table.
// TestCharm's Use stores the sum of three native fields in Amount, which shows that scripts can
// read those fields.
constexpr const char *Script = "version \"2.4\"\n"
                               "class TestCharm : Inventory\n"
                               "{\n"
                               "\tint uses;\n"
                               "\tbool usedatpickup;\n"
                               "\tdouble factor;\n"
                               "\tbool nofreeze;\n"
                               "\tint depleted;\n"
                               "\tbool mayhave;\n"
                               "\toverride bool Use(bool pickup)\n"
                               "\t{\n"
                               "\t\tuses++;\n"
                               "\t\tusedatpickup = pickup;\n"
                               "\t\tmayhave = CanPickup(Owner);\n"
                               "\t\tAmount = InterHubAmount + RespawnTics + DropTime;\n"
                               "\t\tbPickupGood = true;\n"
                               "\t\treturn true;\n"
                               "\t}\n"
                               "\toverride Color GetBlend() { return 0x80FF0000; }\n"
                               "\toverride double GetSpeedFactor() { return factor; }\n"
                               "\toverride bool GetNoTeleportFreeze() { return nofreeze; }\n"
                               "\toverride void DepleteOrDestroy() { depleted++; }\n"
                               "}\n"
                               "class PlainCharm : Inventory\n"
                               "{\n"
                               "}\n"
                               // Reaches the natives from script code.
                               "class NativeCharm : Inventory\n"
                               "{\n"
                               "\toverride bool Use(bool pickup)\n"
                               "\t{\n"
                               "\t\tBecomeItem();\n"
                               "\t\treturn DoRespawn();\n"
                               "\t}\n"
                               "\toverride void DepleteOrDestroy()\n"
                               "\t{\n"
                               "\t\tBecomePickup();\n"
                               "\t\tPrintPickupMessage(true, \"Dropped by a script\");\n"
                               "\t}\n"
                               "}\n";

// Each test asserts that Error is empty before it touches a scripted class, printing the compiler
// output if it is not.
class ItemScriptTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// The position tests' native class has its defaults made as every
		// native class has them at start-up.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		// Error receives the compiler's error text and Printed its other output; LoadLevel comes
		// after, so the classes exist when the level's actors are spawned.
		ScriptedClasses.Compile(Dir, "charms.wad", Script, Error, Printed);
		LoadLevel();
	}

	// Returns a reference, so tests can set a script field as well as read it. T must match the
	// script type (int, bool, double), because the value is reached only by the byte offset from
	// the object's start.
	template<class T> static T &Field(DObject *obj, const char *name)
	{
		// The second argument to FindSymbol is true, so the lookup also covers the class's
		// parents. A name the class does not declare leaves field null and fails the expectation
		// below.
		auto *field = dyn_cast<PField>(obj->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return *reinterpret_cast<T *>(reinterpret_cast<char *>(obj) + field->FieldOffset);
	}

	// Spawns at the centre of grid cell 0. With an owner, the item is pushed onto the head of the
	// owner's Inv chain, so the item made last comes first.
	AInventory *Make(const char *classname, AActor *owner = nullptr)
	{
		auto *cls = static_cast<PClassActor *>(PClass::FindClass(FName(classname)));
		EXPECT_NE(cls, nullptr) << classname;
		auto *item = static_cast<AInventory *>(Spawn(cls, Grid->CenterX(0), Grid->CenterY(0)));
		if (owner != nullptr)
		{
			item->Owner = owner;
			// Copying the old head into the item before replacing the head keeps the rest of the
			// chain; in the other order the earlier items would be lost.
			item->Inv = owner->Inv;
			owner->Inv = item;
		}
		return item;
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(ItemScriptTest, ItemClassesOfScriptsAreTouchable)
{
	ASSERT_EQ(Error, "") << Printed;
	auto *cls = PClass::FindClass(FName("PlainCharm"));
	ASSERT_NE(cls, nullptr);
	// PlainCharm declares no default block, yet its default instance is touchable because
	// finishing an inventory class sets MF_SPECIAL.
	EXPECT_TRUE(reinterpret_cast<AActor *>(cls->DefaultInstance)->flags & MF_SPECIAL);
}

TEST_F(ItemScriptTest, AnItemWithoutOverridesAnswersTheDefaults)
{
	ASSERT_EQ(Error, "") << Printed;
	AInventory *plain = Make("PlainCharm");
	// With no overrides, Use answers false, the blend is all zero, the speed factor is 1 and the
	// teleport-freeze answer is false. DepleteOrDestroy leaves an unowned item in place.
	EXPECT_FALSE(plain->CallUse(true));
	const PalEntry blend = plain->CallGetBlend();
	EXPECT_EQ(blend.a | blend.r | blend.g | blend.b, 0);
	EXPECT_EQ(plain->GetSpeedFactor(), 1.);
	EXPECT_FALSE(plain->GetNoTeleportFreeze());
	plain->DepleteOrDestroy();
	EXPECT_FALSE(Gone(plain));
	// The archive's plain pickup puts the item into the toucher's inventory.
	AActor *toucher = Spawn(Class("Toucher"), 0, 0);
	AActor *out = plain;
	// On success the out pointer is set to the toucher, and the toucher becomes the item's owner.
	EXPECT_TRUE(plain->CallTryPickup(toucher, &out));
	EXPECT_EQ(out, toucher);
	EXPECT_EQ(plain->Owner, toucher);
}

TEST_F(ItemScriptTest, TheEngineCallsTheItemsOverrides)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *owner = Spawn(Class("CharmOwner"), Grid->CenterX(1), Grid->CenterY(0));
	AInventory *charm = Make("TestCharm", owner);
	// Use adds these three values: 1 + 20 + 300 gives the Amount of 321 checked below.
	charm->InterHubAmount = 1;
	charm->RespawnTics = 20;
	charm->DropTime = 300;

	EXPECT_TRUE(charm->CallUse(true));
	EXPECT_EQ(Field<int>(charm, "uses"), 1);
	EXPECT_TRUE(Field<bool>(charm, "usedatpickup"));
	// CanPickup(Owner) is true because TestCharm has no restricted or forbidden lists.
	EXPECT_TRUE(Field<bool>(charm, "mayhave"));
	EXPECT_EQ(charm->Amount, 321);
	EXPECT_TRUE(charm->ItemFlags & IF_PICKUPGOOD);
	EXPECT_TRUE(charm->CallUse(false));
	EXPECT_FALSE(Field<bool>(charm, "usedatpickup"));

	// The script returns 0x80FF0000, which splits into alpha 0x80, red 0xFF, green 0 and blue 0.
	const PalEntry blend = charm->CallGetBlend();
	EXPECT_EQ(blend.a, 0x80);
	EXPECT_EQ(blend.r, 0xFF);
	EXPECT_EQ(blend.g, 0);
	EXPECT_EQ(blend.b, 0);

	charm->DepleteOrDestroy();
	EXPECT_EQ(Field<int>(charm, "depleted"), 1);
}

TEST_F(ItemScriptTest, SpeedFactorsMultiplyAndOneFreezeStopperIsEnough)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *owner = Spawn(Class("Runner"), Grid->CenterX(1), Grid->CenterY(0));
	// Make pushes to the head, so the chain is fast, plain, slow. The product from the head is 2 ×
	// 1 × 0.5 = 1; with fast at 3 it becomes 3 × 1 × 0.5 = 1.5.
	AInventory *slow = Make("TestCharm", owner);
	Make("PlainCharm", owner);
	AInventory *fast = Make("TestCharm", owner);
	Field<double>(slow, "factor") = 0.5;
	Field<double>(fast, "factor") = 2.0;
	EXPECT_EQ(owner->Inv, fast);
	EXPECT_EQ(owner->Inv->GetSpeedFactor(), 1.);
	Field<double>(fast, "factor") = 3.0;
	EXPECT_EQ(owner->Inv->GetSpeedFactor(), 1.5);
	// From an item on, only it and those after it count.
	EXPECT_EQ(slow->GetSpeedFactor(), 0.5);

	// Any one item from the starting item onward is enough to stop the freeze. Once only fast says
	// so, asking from slow finds nothing, because fast lies before slow.
	EXPECT_FALSE(owner->Inv->GetNoTeleportFreeze());
	Field<bool>(slow, "nofreeze") = true;
	EXPECT_TRUE(owner->Inv->GetNoTeleportFreeze());
	EXPECT_TRUE(slow->GetNoTeleportFreeze());
	Field<bool>(slow, "nofreeze") = false;
	Field<bool>(fast, "nofreeze") = true;
	EXPECT_FALSE(slow->GetNoTeleportFreeze());
}

TEST_F(ItemScriptTest, ScriptsReachTheItemNatives)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *owner = Spawn(Class("NativeOwner"), Grid->CenterX(1), Grid->CenterY(0));
	// No owner is given, so Use runs on a loose item. DoRespawn with no spawn-point class answers
	// true, and that is what Use returns.
	AInventory *charm = Make("NativeCharm");
	EXPECT_TRUE(charm->CallUse(false)); // BecomeItem, then DoRespawn
	EXPECT_TRUE(charm->flags & MF_NOBLOCKMAP);
	EXPECT_FALSE(charm->flags & MF_SPECIAL);
	charm->Owner = owner;
	// The owner is linked by hand so that BecomePickup has a chain to take the item out of.
	owner->Inv = charm;

	FPrintCapture capture;
	charm->DepleteOrDestroy(); // BecomePickup, then the message
	EXPECT_EQ(owner->Inv, nullptr);
	EXPECT_TRUE(charm->flags & MF_DROPPED);
	EXPECT_TRUE(charm->flags & MF_SPECIAL);
	// The message text comes after the colour escape that pickup messages use and ends with a
	// newline.
	EXPECT_EQ(capture.Text(), "\034GDropped by a script\n");
}

} // namespace
