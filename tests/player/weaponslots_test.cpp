// A slot's weapon list: adding, locating, initial positions and sorting,
// and the printed settings, with weapon classes compiled against the
// engine archive.

#include <gtest/gtest.h>

#include <string>

#include "actors/info.h"
#include "player/weaponslots.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "support/native_records.h"
#include "support/print_capture.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"

namespace
{

// Three weapons, plus SlotShells, an Ammo class that stands for a class the slots must refuse.
constexpr const char *SlotScript = "class SlotPistol : Weapon {}\n"
                                   "class SlotRifle : Weapon {}\n"
                                   "class SlotRocket : Weapon {}\n"
                                   "class SlotShells : Ammo {}\n";

class WeaponSlotTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// Built only the first time in the process; later tests find the defaults present.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "slots.wad", SlotScript, Error, Printed);
		ASSERT_EQ(Error, "") << Printed;
		Pistol = Class("SlotPistol");
		Rifle = Class("SlotRifle");
		Rocket = Class("SlotRocket");
	}

	static PClassActor *Class(const char *name) { return dyn_cast<PClassActor>(PClass::FindClass(FName(name))); }

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
	PClassActor *Pistol = nullptr, *Rifle = nullptr, *Rocket = nullptr;
};

TEST_F(WeaponSlotTest, AddingTakesWeaponsOnceAndRefusesOthers)
{
	FWeaponSlot slot;
	FPrintCapture capture;
	// A null class, a non-weapon and an unknown name are refused, and only the non-weapon prints a
	// message. A second Rifle returns true but adds no entry. The lower-case name finds
	// SlotPistol.
	EXPECT_FALSE(slot.AddWeapon(static_cast<PClassActor *>(nullptr)));
	EXPECT_TRUE(slot.AddWeapon(Rifle));
	EXPECT_TRUE(slot.AddWeapon(Rifle)); // already there: unchanged
	EXPECT_FALSE(slot.AddWeapon(Class("SlotShells")));
	EXPECT_FALSE(slot.AddWeapon("NoSuchWeaponAnywhere"));
	EXPECT_TRUE(slot.AddWeapon("slotpistol"));
	EXPECT_EQ(capture.Text(), "Can't add non-weapon SlotShells to weapon slots\n");
	ASSERT_EQ(slot.Entries.Size(), 2u);
	EXPECT_EQ(slot.Entries[0].WeaponClass, Rifle);
	EXPECT_EQ(slot.Entries[0].Position, -1);
	EXPECT_EQ(slot.Entries[1].WeaponClass, Pistol);
	EXPECT_EQ(slot.LocateWeapon(Pistol), 1);
	EXPECT_EQ(slot.LocateWeapon(Rocket), -1);

	// A list adds to the slot, or replaces it with clear.
	slot.AddWeaponList("SlotRocket  SlotRifle", false);
	EXPECT_EQ(slot.Entries.Size(), 3u);
	slot.AddWeaponList("SlotRocket", true);
	ASSERT_EQ(slot.Entries.Size(), 1u);
	EXPECT_EQ(slot.Entries[0].WeaponClass, Rocket);
}

TEST_F(WeaponSlotTest, InitialPositionsSpreadAndSortingKeepsEqualKeysInOrder)
{
	struct Case
	{
		unsigned Count;
		std::vector<int> Positions;
	} cases[] = {{1, {0x8000}}, {2, {0x80, 0xFF80}}, {3, {0x80, 0x8000, 0xFF80}}, {4, {0x80, 0x5580, 0xAA80, 0xFF80}}};
	for (const Case &c : cases)
	{
		FWeaponSlot slot;
		for (unsigned i = 0; i < c.Count; i++)
			slot.Entries.Push(FWeaponSlotEntry{Pistol, -1});
		// Positions spread evenly from 0x80 to 0xFF80, and a lone entry gets 0x8000. For four
		// entries the step is 0xFF00 / 3 = 0x5500, giving 0x80, 0x5580, 0xAA80 and 0xFF80.
		slot.SetInitialPositions();
		for (unsigned i = 0; i < c.Count; i++)
			EXPECT_EQ(slot.Entries[i].Position, c.Positions[i]) << c.Count << " " << i;
	}

	FWeaponSlot slot;
	slot.Entries.Push(FWeaponSlotEntry{Rocket, 300});
	slot.Entries.Push(FWeaponSlotEntry{Pistol, 100});
	slot.Entries.Push(FWeaponSlotEntry{Rifle, 300});
	slot.Entries.Push(FWeaponSlotEntry{nullptr, 100});
	// Entries are ordered by Position, and equal positions keep their insertion order: Pistol and
	// the null class (100) come first, then Rocket and Rifle (300).
	slot.Sort();
	EXPECT_EQ(slot.Entries[0].WeaponClass, Pistol);
	EXPECT_EQ(slot.Entries[1].WeaponClass, nullptr);
	EXPECT_EQ(slot.Entries[2].WeaponClass, Rocket);
	EXPECT_EQ(slot.Entries[3].WeaponClass, Rifle);
}

TEST_F(WeaponSlotTest, DefaultsGoOnlyWhereTheClassIsNotYetAndPrintingStartsAtSlotOne)
{
	FWeaponSlots slots;
	// SLOTADD_EXISTS is returned for a class already in any slot, and SLOTADD_FULL for a slot
	// outside 0 to 9.
	EXPECT_EQ(slots.AddDefaultWeapon(3, Rifle), SLOTADD_ADDED);
	EXPECT_EQ(slots.AddDefaultWeapon(5, Rifle), SLOTADD_EXISTS);
	EXPECT_EQ(slots.AddDefaultWeapon(10, Pistol), SLOTADD_FULL);
	EXPECT_EQ(slots.AddDefaultWeapon(-1, Pistol), SLOTADD_FULL);
	EXPECT_EQ(slots.AddDefaultWeapon(0, Pistol), SLOTADD_ADDED);
	EXPECT_EQ(slots.AddDefaultWeapon(3, Rocket), SLOTADD_ADDED);
	int slot = -1, index = -1;
	EXPECT_TRUE(slots.LocateWeapon(Rocket, &slot, &index));
	EXPECT_EQ(slot, 3);
	EXPECT_EQ(index, 1);
	EXPECT_FALSE(slots.LocateWeapon(Class("SlotShells")));

	FPrintCapture capture;
	slots.PrintSettings();
	// Slots 1 to 9 are listed first and slot 0 last, each name followed by a space; empty slots
	// print nothing.
	EXPECT_EQ(capture.Text(), "Slot[3]=SlotRifle SlotRocket \nSlot[0]=SlotPistol \n");
	slots.Clear();
	EXPECT_FALSE(slots.LocateWeapon(Rifle));
}

} // namespace
