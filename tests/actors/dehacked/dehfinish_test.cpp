// After the last patch: replacement pickups, weapon usage of patched
// states, the ammo use of patched weapons, and which item a sprite stands
// for.

#include "dehacked_testing.h"

#include <cstddef>

#include "actors/dehacked/dehpickups.h"
#include "core/m_alloc.h"
#include "support/native_records.h"

namespace
{

// Each test loads the small DEHSUPP after the base SetUp, whose classes that text names.
class DehFinishTest : public DehackedTest
{
protected:
	void SetUp() override
	{
		DehackedTest::SetUp();
		LoadSmall();
	}
	static FState *Label(PClassActor *cls, const char *name) { return cls->FindStateByString(name, true); }
	// Numbers go from 0 in each start; tests of one program share theirs.
	static int FirstFreeNumber()
	{
		int n = 0;
		// Counts up from DehackedPickup0 to the first number that has no class. For example, with
		// DehackedPickup0 and DehackedPickup1 taken it returns 2, the name the next replacement
		// will take.
		while (PClass::FindClass(("DehackedPickup" + std::to_string(n)).c_str()) != nullptr)
			n++;
		return n;
	}
	static std::string Finish()
	{
		// Level 3 makes FinishDehPatch print the replacement lines checked by the tests. Its
		// stdout is captured and returned.
		DeveloperLevel level(3);
		testing::internal::CaptureStdout();
		FinishDehPatch();
		return testing::internal::GetCapturedStdout();
	}
};

TEST_F(DehFinishTest, TouchedPickupsGetReplacements)
{
	PClassActor *other = NewActorClass(RootActorClass(), "DehEarlier");
	// Thing 3 already has a replacement, so the checks below can see the new class inserted
	// between the two.
	C.Thing->Replacement = other;
	Defaults<AInventory>(static_cast<PClassActor *>(PClass::FindClass("DehackedPickup")))->Amount = 77;
	// Both touched things get replacements in the order touched. The pickup takes the first free
	// number and thing 3 the next.
	Apply(Bex("Thing 2\nHit points = 44\nThing 3\nBits = 1\n"));
	ASSERT_EQ(TouchedActors.Size(), 2u);
	const int free = FirstFreeNumber();
	const std::string firstName = "DehackedPickup" + std::to_string(free);
	std::string out = Finish();

	auto *first = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass(firstName.c_str())));
	auto *second = dyn_cast<PClassActor>(
	    static_cast<DObject *>(PClass::FindClass(("DehackedPickup" + std::to_string(free + 1)).c_str())));
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(first->Parent, PClass::FindClass("DehackedPickup"));
	EXPECT_EQ(C.Pickup->Replacement, first);
	EXPECT_EQ(first->Replacee, C.Pickup);
	EXPECT_EQ(C.Thing->Replacement, second);
	EXPECT_EQ(second->Replacee, C.Thing);
	EXPECT_EQ(second->Replacement, other);
	EXPECT_TRUE(Has(out, firstName + " replaces " + ClassName(C.Pickup) + "\n")) << out;

	// The copy takes the patched class's actor values (health 44, MF_SPECIAL) and its own class
	// pointer, but its Amount of 77 comes from DehackedPickup's defaults.
	auto *copy = Defaults<AInventory>(first);
	EXPECT_EQ(copy->health, 44);
	EXPECT_TRUE(copy->flags & MF_SPECIAL);
	EXPECT_EQ(copy->GetClass(), first);
	EXPECT_EQ(copy->Amount, 77);
	// The replacement points at the original pickup's states rather than at copies of them.
	EXPECT_EQ(Label(first, "Spawn"), &C.Pickup->StateArray[0]);
	EXPECT_EQ(TouchedActors.Size(), 0u);
	EXPECT_EQ(StateMap.Size(), 0u);
}

TEST_F(DehFinishTest, TakenNamesAreSkipped)
{
	PClassActor *pickup = static_cast<PClassActor *>(PClass::FindClass("DehackedPickup"));
	int free = FirstFreeNumber();
	// A class already holding the first free name forces the finisher to skip to the next number.
	PClass *taken = pickup->CreateDerivedClass(FName(("DehackedPickup" + std::to_string(free)).c_str()), pickup->Size);
	ASSERT_NE(taken, nullptr);
	Apply(Bex("Thing 2\nHit points = 44\n"));
	Finish();
	EXPECT_EQ(C.Pickup->Replacement, PClass::FindClass(("DehackedPickup" + std::to_string(free + 1)).c_str()));
}

TEST_F(DehFinishTest, ChangedStatesBecomeWeaponStates)
{
	// These states are marked actor-only before the patch, so that gaining SUF_WEAPON can be seen.
	for (FState *state : {&C.Monster->StateArray[0], &C.Monster->StateArray[2], &C.Pickup->StateArray[3]})
		state->UseFlags = SUF_ACTOR;
	Apply(Bex("Frame 2\nNext frame = 3\n"));
	Finish();
	for (FState *state : {&C.Monster->StateArray[0], &C.Monster->StateArray[2], &C.Pickup->StateArray[3]})
	{
		EXPECT_TRUE(state->UseFlags & SUF_WEAPON);
		// UseFlags go back to 15 so the states stay usable by the tests that follow.
		state->UseFlags = 15;
	}
}

TEST_F(DehFinishTest, UnchangedStatesStayAsTheyWere)
{
	C.Monster->StateArray[0].UseFlags = SUF_ACTOR;
	// A duration change alone does not mark a state for weapon use.
	Apply(Bex("Frame 2\nDuration = 3\n"));
	Finish();
	EXPECT_FALSE(C.Monster->StateArray[0].UseFlags & SUF_WEAPON);
	// Later starts of this program check the links of every class.
	C.Monster->StateArray[0].UseFlags = 15;
}

TEST_F(DehFinishTest, AmmoUseFromTheFireChain)
{
	Defaults<AWeapon>(C.Firing)->AmmoUse1 = 5;
	Defaults<AWeapon>(C.Looping)->AmmoUse1 = 5;
	// A Misc section alone leaves both weapons without an explicit ammo use, so the finisher
	// derives one. The Fire chain that reaches A_FireCGun gives 1, and the looping chain with only
	// A_Scream gives 0.
	Apply(Bex("Misc 0\n"));
	Finish();
	EXPECT_EQ(Defaults<AWeapon>(C.Firing)->AmmoUse1, 1);
	EXPECT_TRUE(Defaults<AWeapon>(C.Firing)->WeaponFlags & 0x10000);
	EXPECT_EQ(Defaults<AWeapon>(C.Looping)->AmmoUse1, 0);
	EXPECT_TRUE(Defaults<AWeapon>(C.Looping)->WeaponFlags & 0x10000);
	EXPECT_EQ(WeaponNames.Size(), 0u);
}

TEST_F(DehFinishTest, AnExplicitAmmoUseStays)
{
	// An ammo use set by the patch is kept, and neither flag is set.
	Apply(Bex("Weapon 0\nAmmo use = 3\n"));
	Finish();
	auto *weapon = Defaults<AWeapon>(C.Firing);
	EXPECT_EQ(weapon->AmmoUse1, 3);
	EXPECT_FALSE(weapon->flags6 & 0x10000000);
	EXPECT_FALSE(weapon->WeaponFlags & 0x10000);
}

TEST_F(DehFinishTest, BfgShotsTakeThePatchedCells)
{
	C.Firing->StateArray[2].Action = PointerImpl("A_FireBFG");
	// With A_FireBFG in the Fire chain, the ammo use becomes the patched BFG cells per shot.
	Apply(Bex("Misc 0\nBFG Cells/Shot = 33\n"));
	Finish();
	EXPECT_EQ(Defaults<AWeapon>(C.Firing)->AmmoUse1, 33);
}

class PickupSpriteTest : public DehackedTest
{
protected:
	static PClassActor *Determine(const char *sprite)
	{
		// The sprite to classify is put on DehackedPickup's default instance. That instance is
		// then passed as the one argument of the native DetermineType, which must return exactly
		// one value.
		AActor *self = Defaults(static_cast<PClassActor *>(PClass::FindClass("DehackedPickup")));
		self->sprite = TestSpriteIndex(sprite);
		const AFuncDesc *native = FindNative("ADehackedPickup", "DetermineType");
		EXPECT_NE(native, nullptr);
		VMValue params[1] = {VMValue(static_cast<DObject *>(self))};
		PClassActor *result = nullptr;
		VMReturn ret;
		ret.PointerAt(reinterpret_cast<void **>(&result));
		TArray<VMValue> defaults;
		EXPECT_EQ(native->Function(params, defaults, 1, &ret, 1), 1);
		return result;
	}
	static bool Sorted()
	{
		for (int i = 1; i < NumPickupSprites; i++)
		{
			// The 4-byte names must strictly increase, so two equal names also fail.
			if (memcmp(PickupSpriteTable[i - 1].Sprite, PickupSpriteTable[i].Sprite, 4) >= 0)
				return false;
		}
		return true;
	}
};

TEST_F(PickupSpriteTest, DetermineType)
{
	PClassActor *clip = FixedClass("Clip", RUNTIME_CLASS(AInventory));
	PClassActor *medikit = FixedClass("Medikit", RUNTIME_CLASS(AInventory));
	EXPECT_TRUE(Sorted());
	EXPECT_EQ(Determine("CLIP"), clip);
	EXPECT_EQ(Determine("MEDI"), medikit);
	EXPECT_EQ(Determine("AMMO"), nullptr);
	// ZZZZ matches no table entry, so no class comes back.
	EXPECT_EQ(Determine("ZZZZ"), nullptr);
}

TEST_F(PickupSpriteTest, ARenamedSpriteKeepsTheTableSorted)
{
	LoadSmall();
	PClassActor *clip = FixedClass("Clip", RUNTIME_CLASS(AInventory));
	TestSpriteIndex("CLIP");
	// Text 4 4 replaces the sprite name CLIP with ZCLP. Its table entry is renamed and moved to
	// keep the order.
	Apply(Bex("Text 4 4\nCLIPZCLP"));
	EXPECT_TRUE(Sorted());
	EXPECT_EQ(Determine("ZCLP"), clip);
	EXPECT_EQ(FindPickupSprite("CLIP"), nullptr);
	ASSERT_NE(FindPickupSprite("ZCLP"), nullptr);
	// Renaming AMMO to ZZZZ moves its entry, ClipBox, to the end. Renaming it again to AAAA moves
	// it to the front.
	RenamePickupSprite("AMMO", "ZZZZ");
	EXPECT_TRUE(Sorted());
	EXPECT_STREQ(PickupSpriteTable[NumPickupSprites - 1].ClassName, "ClipBox");
	RenamePickupSprite("ZZZZ", "AAAA");
	EXPECT_TRUE(Sorted());
	EXPECT_STREQ(PickupSpriteTable[0].ClassName, "ClipBox");
}

TEST_F(PickupSpriteTest, AStartUndoesWhatPatchesChangedOutsideTheClasses)
{
	LoadSmall();
	TestSpriteIndex("PLAY");
	TestSpriteIndex("CLIP");
	// The patch changes a Misc value, the player sprite and a pickup sprite name, none of which
	// belongs to a class.
	Apply(Bex("Misc 0\nInitial Health = 140\nText 4 4\nPLAYHERO\nText 4 4\nCLIPZCLP"));
	ASSERT_STREQ(deh.PlayerSprite, "HERO");
	ASSERT_EQ(FindPickupSprite("CLIP"), nullptr);
	ASSERT_NE(PatchLength, 0);

	RunActorStartUp();
	EXPECT_EQ(PatchLength, 0);
	// Every field before PlayerSprite is compared byte by byte with the defaults.
	EXPECT_EQ(memcmp(&deh, &DefaultDehInfo, offsetof(DehInfo, PlayerSprite)), 0);
	EXPECT_STREQ(deh.PlayerSprite, "PLAY");
	EXPECT_EQ(deh.BFGCells, DefaultDehInfo.BFGCells);
	EXPECT_NE(FindPickupSprite("CLIP"), nullptr);
	EXPECT_TRUE(Sorted());
}

} // namespace

namespace
{

// A touched pickup that is no inventory item gets the item labels too,
// without losing its own.
TEST_F(DehFinishTest, PickupsThatAreNoItemsGetTheItemLabels)
{
	auto *inventory = static_cast<PClassActor *>(RUNTIME_CLASS(AInventory));
	// The inventory class must start with no labels, since the test installs its own and removes
	// them at the end.
	ASSERT_EQ(inventory->LabelList, nullptr);
	FStateDefinitions items;
	items.SetStateLabel("Held", &C.Monster->StateArray[2]);
	items.SetStateLabel("Spawn", &C.Monster->StateArray[0]);
	// Held and Spawn labels are put on the inventory class for the replacement to inherit.
	items.InstallStates(inventory, Defaults(C.Thing));

	const int free = FirstFreeNumber();
	Apply(Bex("Thing 2\nHit points = 44\n"));
	Finish();
	auto *replacement = static_cast<PClassActor *>(PClass::FindClass(("DehackedPickup" + std::to_string(free)).c_str()));
	ASSERT_NE(replacement, nullptr);
	EXPECT_EQ(Label(replacement, "Held"), &C.Monster->StateArray[2]);
	// The replacement gains Held from the inventory labels but keeps the pickup's own Spawn.
	EXPECT_EQ(Label(replacement, "Spawn"), &C.Pickup->StateArray[0]);

	// The labels are destroyed and freed and the pointer is cleared, so later tests see the
	// inventory class without labels again.
	inventory->LabelList->Destroy();
	M_Free(inventory->LabelList);
	inventory->LabelList = nullptr;
}

} // namespace
