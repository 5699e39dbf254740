// The actor flag tables: their groups and definitions, and the two lookups
// over them.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "objects/objects_testing.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmfunction.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{

class FlagTableTest : public ObjectTest
{
protected:
	// Starts the basic types only if no earlier test in this process has made them (TypeSInt32
	// still null), then builds the flag tables and native records with InitThingdef.
	void SetUp() override
	{
		ObjectTest::SetUp();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
		InitThingdef();
	}
	void TearDown() override
	{
		// Each native function record's slot is nulled before every VM function is destroyed, so
		// no record is left pointing at a destroyed object when the next test calls InitThingdef.
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		ObjectTest::TearDown();
	}
};

// Walks one group's Defs linearly, comparing names exactly and with case. It returns a pointer
// into that group's array, or null when the group lacks the name. Unlike FindFlag, it never looks
// at another group, so a name held by two groups resolves to the requested group's entry.
const FFlagDef *InGroup(int group, const char *name)
{
	const FFlagList &list = ActorFlagGroups[group];
	for (int i = 0; i < list.NumDefs; i++)
	{
		if (strcmp(list.Defs[i].Name, name) == 0)
			return &list.Defs[i];
	}
	return nullptr;
}

// Expects six groups in a fixed order: three on AActor with Use 3, 1 and 2, then one each for
// inventory, weapon and player pawn. For every group it checks that Type, NumDefs and Use match
// and that the names are unique and in order.
TEST_F(FlagTableTest, GroupsHaveTheirClassesCountsAndUse)
{
	struct Case
	{
		ClassReg *Class;
		int Count;
		int Use;
	} cases[] = {
		{&AActor::RegistrationInfo, 232, 3},
		{&AActor::RegistrationInfo, 29, 1},
		{&AActor::RegistrationInfo, 26, 2},
		{&AInventory::RegistrationInfo, 27, 3},
		{&AWeapon::RegistrationInfo, 23, 3},
		{&APlayerPawn::RegistrationInfo, 3, 3},
	};
	// The loop bound of 6 is the number of groups, and g is the group index used by InGroup and
	// FindFlag in the tests below.
	for (int g = 0; g < 6; g++)
	{
		EXPECT_EQ(ActorFlagGroups[g].Type, cases[g].Class) << g;
		EXPECT_EQ(ActorFlagGroups[g].NumDefs, cases[g].Count) << g;
		EXPECT_EQ(ActorFlagGroups[g].Use, cases[g].Use) << g;
		std::set<std::string> names;
		for (int i = 0; i < ActorFlagGroups[g].NumDefs; i++)
		{
			// set::insert reports false in .second for an exact repeat. The strcasecmp check below
			// also rejects names that differ only in case, since equal names compare as 0, which
			// is not less than 0.
			EXPECT_TRUE(names.insert(ActorFlagGroups[g].Defs[i].Name).second) << ActorFlagGroups[g].Defs[i].Name;
			if (i > 0)
			{
				EXPECT_LT(strcasecmp(ActorFlagGroups[g].Defs[i - 1].Name, ActorFlagGroups[g].Defs[i].Name), 0);
			}
		}
	}
}

// Each definition gives a bit mask, the byte offset of the word holding it in its class, the
// word's size in bytes, and raw field flags. For example, VISIBILITYPULSE is mask 1<<6 in the
// 1-byte effects, and ALLOWBOUNCEONACTORS is 1<<3 in the 2-byte bounceflags. Entries with offset
// -1 and size 0 have no backing word.
TEST_F(FlagTableTest, DefinitionsCarryWordBitAndFieldFlags)
{
	struct Case
	{
		int Group;
		const char *Name;
		unsigned Bit;
		// Offset -1 with Size 0 marks a name that has no word in any class.
		int Offset;
		int Size;
		unsigned FieldFlags;
	} cases[] = {
		{0, "SOLID", 1u << 1, int(offsetof(AActor, flags)), 4, 0x8},
		{0, "NOBLOCKMAP", 1u << 4, int(offsetof(AActor, flags)), 4, 0x4018},
		{0, "ICECORPSE", 1u << 31, int(offsetof(AActor, flags)), 4, 0x8},
		{0, "REFLECTIVE", 1u << 31, int(offsetof(AActor, flags2)), 4, 0x8},
		{0, "PUFFONACTORS", 1u << 30, int(offsetof(AActor, flags3)), 4, 0x8},
		{0, "DONTHARMCLASS", 1u << 24, int(offsetof(AActor, flags4)), 4, 0x8},
		{0, "ALWAYSRESPAWN", 1u << 17, int(offsetof(AActor, flags5)), 4, 0x8},
		{0, "RELATIVETOFLOOR", 1u << 31, int(offsetof(AActor, flags6)), 4, 0x8},
		{0, "FORCEINFIGHTING", 1u << 30, int(offsetof(AActor, flags7)), 4, 0x8},
		{0, "FRIGHTENING", 1u << 0, int(offsetof(AActor, flags8)), 4, 0x8},
		{0, "VISIBILITYPULSE", 1u << 6, int(offsetof(AActor, effects)), 1, 0x8},
		{0, "INTERPOLATEANGLES", 1u << 24, int(offsetof(AActor, renderflags)), 4, 0x8},
		{0, "ALLOWBOUNCEONACTORS", 1u << 3, int(offsetof(AActor, bounceflags)), 2, 0x8},
		{1, "DONTHURTSPECIES", 1u << 24, int(offsetof(AActor, flags4)), 4, 0x88},
		{1, "FASTER", 0, -1, 0, 0x80},
		{1, "BLUETEAM", 0, -1, 0, 0},
		{2, "INCHASE", 1u << 13, int(offsetof(AActor, flags)), 4, 0x8},
		{2, "RESPAWNINVUL", 1u << 5, int(offsetof(AActor, effects)), 1, 0x8},
		{3, "QUIET", 1u << 3, int(offsetof(AInventory, ItemFlags)), 4, 0x8},
		{3, "ISARMOR", 1u << 28, int(offsetof(AInventory, ItemFlags)), 4, 0x8},
		{3, "FORCERESPAWNINSURVIVAL", 0, -1, 0, 0},
		{4, "NOAUTOFIRE", 1u << 0, int(offsetof(AWeapon, WeaponFlags)), 4, 0x8},
		{4, "EXPLOSIVE", 1u << 30, int(offsetof(AWeapon, WeaponFlags)), 4, 0x8},
		{4, "NOLMS", 0, -1, 0, 0},
		{5, "CROUCHABLEMORPH", 1u << 2, int(offsetof(APlayerPawn, PlayerFlags)), 4, 0x8},
	};
	for (const Case &c : cases)
	{
		const FFlagDef *def = InGroup(c.Group, c.Name);
		ASSERT_NE(def, nullptr) << c.Name;
		EXPECT_EQ(def->Bit, c.Bit) << c.Name;
		EXPECT_EQ(def->WordOffset, c.Offset) << c.Name;
		EXPECT_EQ(def->WordSize, c.Size) << c.Name;
		EXPECT_EQ(def->FieldFlags, c.FieldFlags) << c.Name;
	}
}

// Compatibility names keep a small code in Bit rather than a mask: 1 to 12 across groups 1 and 3,
// and 13 for NOTRAIL. They always have WordOffset -1, WordSize 0 and FieldFlags exactly 1.
TEST_F(FlagTableTest, CompatibilityNamesCarryTheirCodes)
{
	struct Case
	{
		int Group;
		const char *Name;
		unsigned Code;
	} cases[] = {
		{1, "FIREDAMAGE", 1},
		{1, "ICEDAMAGE", 2},
		{1, "LOWGRAVITY", 3},
		{1, "LONGMELEERANGE", 4},
		{1, "SHORTMISSILERANGE", 5},
		{3, "PICKUPFLASH", 6},
		{1, "QUARTERGRAVITY", 7},
		{1, "FIRERESIST", 8},
		{1, "VALTRINBOUNCE", 9},
		{1, "ORSEKBOUNCE", 10},
		{1, "YELKBOUNCE", 11},
		{3, "INTERHUBSTRIP", 12},
	};
	for (const Case &c : cases)
	{
		const FFlagDef *def = InGroup(c.Group, c.Name);
		ASSERT_NE(def, nullptr) << c.Name;
		EXPECT_EQ(def->Bit, c.Code) << c.Name;
		EXPECT_EQ(def->WordOffset, -1) << c.Name;
		EXPECT_EQ(def->WordSize, 0) << c.Name;
		EXPECT_EQ(def->FieldFlags, 1u) << c.Name;
	}
	// NOTRAIL sits in none of the six groups, so InGroup cannot reach it. FindFlag finds it here
	// with a null type, the POWERSPEED qualifier and strict mode.
	const FFlagDef *notrail = FindFlag(nullptr, "POWERSPEED", "NOTRAIL", true);
	ASSERT_NE(notrail, nullptr);
	EXPECT_EQ(notrail->Bit, 13u);
	EXPECT_EQ(notrail->WordOffset, -1);
	EXPECT_EQ(notrail->FieldFlags, 1u);
}

// Group -1 means FindFlag must return null, and 6 means a definition outside ActorFlagGroups,
// whose name alone is checked. Trace: an unqualified ALWAYSRESPAWN on an inventory class returns
// group 0's actor flag, although group 3 holds the same name; the "Inventory" qualifier returns
// group 3's. Strict mode hides unqualified item flags but still finds compatibility names. Group 2
// is never found, whether or not it is qualified. Qualifiers and names match ignoring case.
TEST_F(FlagTableTest, FindFlagEdgeCases)
{
	PClass *actor = RUNTIME_CLASS(AActor);
	PClass *inventory = RUNTIME_CLASS(AInventory);
	PClass *weapon = RUNTIME_CLASS(AWeapon);
	struct Case
	{
		const char *Label;
		PClass *Type;
		const char *Part1;
		const char *Part2;
		bool Strict;
		int Group; // -1 not found, 6 the power-up's trail flag
		const char *Name;
	} cases[] = {
		{"actor flag before the item flag", inventory, "ALWAYSRESPAWN", nullptr, false, 0, "ALWAYSRESPAWN"},
		{"item flag when qualified", inventory, "Inventory", "ALWAYSRESPAWN", false, 3, "ALWAYSRESPAWN"},
		{"USESPECIAL is the actor flag", actor, "usespecial", nullptr, false, 0, "USESPECIAL"},
		{"weapon flag on a non-weapon", inventory, "Weapon", "NOAUTOFIRE", false, -1, nullptr},
		{"weapon flag on a weapon", weapon, "weapon", "noautofire", true, 4, "NOAUTOFIRE"},
		{"Actor qualifier on any actor", weapon, "Actor", "SOLID", true, 0, "SOLID"},
		{"no type, qualified", nullptr, "Actor", "SOLID", false, -1, nullptr},
		{"no type, unqualified", nullptr, "SOLID", nullptr, false, -1, nullptr},
		{"strict skips item flags", inventory, "QUIET", nullptr, true, -1, nullptr},
		{"loose finds item flags", inventory, "QUIET", nullptr, false, 3, "QUIET"},
		{"strict, qualified item flag", inventory, "Inventory", "QUIET", true, 3, "QUIET"},
		{"strict finds compatibility names", actor, "FIREDAMAGE", nullptr, true, 1, "FIREDAMAGE"},
		{"group 2 unqualified", actor, "INCHASE", nullptr, false, -1, nullptr},
		{"group 2 qualified", actor, "Actor", "INCHASE", false, -1, nullptr},
		{"NOTRAIL loose", actor, "NOTRAIL", nullptr, false, 6, "NOTRAIL"},
		{"NOTRAIL strict", actor, "NOTRAIL", nullptr, true, -1, nullptr},
		{"POWERSPEED.NOTRAIL strict", actor, "powerspeed", "notrail", true, 6, "NOTRAIL"},
		{"POWERSPEED.NOTRAIL without type", nullptr, "PowerSpeed", "NoTrail", false, 6, "NOTRAIL"},
		{"POWERSPEED alone", actor, "POWERSPEED", nullptr, false, -1, nullptr},
		{"unknown group", actor, "Monster", "SOLID", false, -1, nullptr},
		{"unknown name", actor, "NOSUCHFLAG", nullptr, false, -1, nullptr},
	};
	for (const Case &c : cases)
	{
		// Part2 is null for an unqualified name. Otherwise Part1 is the qualifier and Part2 the
		// flag.
		const FFlagDef *def = FindFlag(c.Type, c.Part1, c.Part2, c.Strict);
		if (c.Group < 0)
		{
			EXPECT_EQ(def, nullptr) << c.Label;
			continue;
		}
		ASSERT_NE(def, nullptr) << c.Label;
		EXPECT_STREQ(def->Name, c.Name) << c.Label;
		if (c.Group < 6)
		{
			const FFlagList &group = ActorFlagGroups[c.Group];
			// The pointer-range test shows which group's array the definition came from. This
			// matters because ALWAYSRESPAWN sits in both group 0 and group 3 with the same name.
			EXPECT_TRUE(def >= group.Defs && def < group.Defs + group.NumDefs) << c.Label;
		}
	}
}

// GetFlagName needs both an exact mask and a matching word offset. Mask 1<<1 names SOLID in flags
// but WINDTHRUST in flags2. A mask of two bits, or an offset that is no flag word such as 3, gives
// "(unknown)".
TEST_F(FlagTableTest, GetFlagNameMatchesBitAndWord)
{
	EXPECT_STREQ(GetFlagName(1u << 1, int(offsetof(AActor, flags))), "SOLID");
	EXPECT_STREQ(GetFlagName(1u << 12, int(offsetof(AActor, flags2))), "CANPASS");
	EXPECT_STREQ(GetFlagName(1u << 4, int(offsetof(AActor, bounceflags))), "BOUNCEONACTORS");
	EXPECT_STREQ(GetFlagName(1u << 1, int(offsetof(AActor, flags2))), "WINDTHRUST");
	EXPECT_STREQ(GetFlagName(1u << 13, int(offsetof(AActor, flags))), "(unknown)"); // INCHASE is group 2
	EXPECT_STREQ(GetFlagName((1u << 1) | (1u << 2), int(offsetof(AActor, flags))), "(unknown)");
	EXPECT_STREQ(GetFlagName(1u << 1, 3), "(unknown)");
}

} // namespace
