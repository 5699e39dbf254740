// Setting and testing actor flags by entry and by name, and the
// compatibility codes.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "actors/info.h"
#include "gameflow/g_level.h"
#include "objects/objects_testing.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "playsim/actor.h"
#include "scripting/frontends/actorflags.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmfunction.h"
#include "support/developer_level.h"
#include "support/state_table_driver.h"
#include "support/grid_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/r_defs.h"
#include "playsim/p_blocknode.h"
#include "playsim/p_secnodes.h"

namespace
{

// Fixture shared by the flag tests: SetUp builds the actor classes and the thingdef tables on top
// of the object test base, and TearDown undoes the VM side before the base tears down.
class ActorFlagsTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		EnsureActorClasses();
		InitThingdef();
		// Totals start at zero so that a test can compare them against exact counts;
		// ByNameKeepsTheLevelTotals resets them again for each case.
		level.total_monsters = level.total_items = level.total_secrets = 0;
	}
	void TearDown() override
	{
		// The order matters: every action record's VM pointer is nulled first, then the functions
		// they pointed at are destroyed, so no record is left aimed at a freed function when the
		// next test runs InitThingdef.
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		ObjectTest::TearDown();
	}

	// Defaults hands out the class's default instance itself, so writes through it change the
	// class defaults; Spawn makes a new instance that the test must Destroy.
	static PClassActor *Native(PClass *cls) { return static_cast<PClassActor *>(cls); }
	static AActor *Defaults(PClassActor *cls) { return reinterpret_cast<AActor *>(cls->DefaultInstance); }
	static AActor *Spawn(PClassActor *cls) { return static_cast<AActor *>(cls->CreateNew()); }
};

// Four flags whose fields are 4, 2, 1 and 4 bytes wide are each cleared and set by their table
// entry, and the bytes around the field are watched for stray writes.
TEST_F(ActorFlagsTest, EntryFormsTouchOnlyTheirWord)
{
	AActor *actor = Defaults(NewActorClass(RootActorClass(), "Flagged"));
	struct Case
	{
		const char *name;
		// Address of the field the flag lives in; size is the width the flag entry must report.
		void *word;
		int size;
	};
	const Case cases[] = {
		{"SHOOTABLE", &actor->flags, 4},
		{"BOUNCEONACTORS", &actor->bounceflags, 2},
		{"GRENADETRAIL", &actor->effects, 1},
		{"FRIGHTENING", &actor->flags8, 4},
	};
	for (const Case &c : cases)
	{
		FFlagDef *fd = FindFlag(RootActorClass(), c.name, nullptr);
		ASSERT_NE(fd, nullptr) << c.name;
		EXPECT_EQ(fd->WordSize, c.size) << c.name;
		uint8_t *word = static_cast<uint8_t *>(c.word);
		// Guard bytes around the word: set every byte, then clear and set
		// the flag; only its bit may move.
		uint8_t before[12];
		// Twelve bytes from four before the field cover the widest field plus four guard bytes on
		// each side; they are restored at the end so the shared defaults stay unchanged.
		memcpy(before, word - 4, 12);
		// With every byte at 0xFF, any write to the wrong byte or with the wrong width shows up as
		// a byte other than 0xFF.
		memset(word - 4, 0xFF, 12);
		ModActorFlag(actor, fd, false);
		EXPECT_FALSE(CheckActorFlag(actor, fd)) << c.name;
		ModActorFlag(actor, fd, true);
		EXPECT_TRUE(CheckActorFlag(actor, fd)) << c.name;
		// After clear then set, all twelve bytes are 0xFF again, so the set put back exactly what
		// the clear removed.
		for (int i = 0; i < 12; i++)
			EXPECT_EQ(word[i - 4], 0xFF) << c.name << " byte " << i;
		ModActorFlag(actor, fd, false);
		uint8_t changed = 0;
		for (int i = 0; i < 12; i++)
			changed += word[i - 4] != 0xFF;
		// Clearing once more leaves exactly one byte different from 0xFF: only the byte holding
		// the bit was written.
		EXPECT_EQ(changed, 1) << c.name;
		memcpy(word - 4, before, 12);
	}
}

// Each compatibility code is set and then cleared on an inventory item's defaults, checking the
// field it maps to and what CheckDeprecatedFlags reports each time.
TEST_F(ActorFlagsTest, CompatibilityCodesSetClearAndTest)
{
	PClassActor *cls = NewActorClass(Native(RUNTIME_CLASS(AInventory)), "Compat");
	AInventory *item = static_cast<AInventory *>(Defaults(cls));
	struct Case
	{
		int code;
		std::function<bool()> isSet, isCleared;
	};
	// Codes 0 and 14 change nothing that is checked, and CheckDeprecatedFlags reports false for
	// them even right after a set; code 8 goes through the class's damage factor table rather than
	// the item.
	const Case cases[] = {
		{0, [] { return true; }, [] { return true; }},
		{1, [&] { return item->DamageType == NAME_Fire; }, [&] { return item->DamageType == NAME_None; }},
		{2, [&] { return item->DamageType == NAME_Ice; }, [&] { return item->DamageType == NAME_None; }},
		{3, [&] { return item->Gravity == 0.125; }, [&] { return item->Gravity == 1; }},
		{4, [&] { return item->meleethreshold == 196; }, [&] { return item->meleethreshold == 0; }},
		{5, [&] { return item->maxtargetrange == 896; }, [&] { return item->maxtargetrange == 0; }},
		{6, [&] { return item->PickupFlash == PClass::FindClass("PickupFlash"); },
		    [&] { return item->PickupFlash == nullptr; }},
		{7, [&] { return item->Gravity == 0.25; }, [&] { return item->Gravity == 1; }},
		{8, [&] { return *cls->DamageFactors->CheckKey(NAME_Fire) == 0.5; },
		    [&] { return *cls->DamageFactors->CheckKey(NAME_Fire) == 1.0; }},
		{9, [&] { return item->bounceflags == ((0xFFFF & 0xEF10) | 0xC6); }, [&] { return item->bounceflags == 0xEF10; }},
		{10, [&] { return item->bounceflags == ((0xFFFF & 0xEF10) | 0x8F); }, [&] { return item->bounceflags == 0xEF10; }},
		{11, [&] { return item->bounceflags == ((0xFFFF & 0xEF10) | 0xAF); }, [&] { return item->bounceflags == 0xEF10; }},
		{12, [&] { return item->InterHubAmount == 0; }, [&] { return item->InterHubAmount == 1; }},
		{14, [] { return true; }, [] { return true; }},
	};
	for (const Case &c : cases)
	{
		// Starting from 0xFFFF shows the mask the bounce codes apply: code 9 sets (0xFFFF &
		// 0xEF10) | 0xC6 = 0xEFD6, and clearing leaves 0xEF10, so the bits outside 0xEF10 are
		// dropped by both set and clear.
		item->bounceflags = 0xFFFF;
		HandleDeprecatedFlags(item, cls, true, c.code);
		EXPECT_TRUE(c.isSet()) << c.code;
		EXPECT_EQ(CheckDeprecatedFlags(item, cls, c.code), c.code != 0 && c.code != 14) << c.code;
		HandleDeprecatedFlags(item, cls, false, c.code);
		EXPECT_TRUE(c.isCleared()) << c.code;
		EXPECT_FALSE(CheckDeprecatedFlags(item, cls, c.code)) << c.code;
	}
	// The entry form sends entries without a word to the same test.
	HandleDeprecatedFlags(item, cls, true, 3);
	// LOWGRAVITY is found in the class's flag table, and it tests true because code 3 has just set
	// Gravity to 0.125.
	EXPECT_TRUE(CheckActorFlag(item, FindFlag(cls, "LOWGRAVITY", nullptr)));
}

// The YELKBOUNCE entry tests a particular group of bounce bits rather than the whole bounceflags
// value.
TEST_F(ActorFlagsTest, YelkCompatBounceTestsAsYelkBounce)
{
	AActor *actor = Defaults(NewActorClass(RootActorClass(), "Bouncer"));
	FFlagDef *fd = FindFlag(RootActorClass(), "YELKBOUNCE", nullptr);
	actor->bounceflags = 0;
	// The flag entry's Bit field is what gets passed as the compatibility code here.
	HandleDeprecatedFlags(actor, RootActorClass(), true, fd->Bit);
	EXPECT_TRUE(CheckActorFlag(actor, fd));
	actor->bounceflags |= 0x10; // BOUNCEONACTORS is no part of the style
	EXPECT_TRUE(CheckActorFlag(actor, fd));
	actor->bounceflags |= 0x1000; // MBFBOUNCER is, and breaks the match
	EXPECT_FALSE(CheckActorFlag(actor, fd));
}

// Changing a counting flag by name adjusts the level totals; every case starts from zero, so -1
// means one decrement.
TEST_F(ActorFlagsTest, ByNameKeepsTheLevelTotals)
{
	PClassActor *monster = NewActorClass(RootActorClass(), "Monster");
	PClassActor *item = NewActorClass(Native(RUNTIME_CLASS(AInventory)), "Item");
	PClassActor *plain = NewActorClass(RootActorClass(), "Plain");
	struct Case
	{
		const char *name;
		PClassActor *cls;
		uint32_t flags, flags5;
		int health;
		const char *flag;
		bool set, found;
		int monsters, items, secrets; // totals after the call, from 0
		std::function<bool(AActor *)> check;
	};
	// A living counted monster loses its count whether COUNTKILL is cleared or FRIENDLY is set,
	// while one at health 0 changes nothing; names match case-insensitively ("countitem"), and a
	// qualified name whose class the actor lacks is reported as not found.
	const Case cases[] = {
		{"clear COUNTKILL on a living monster", monster, MF_COUNTKILL, 0, 100, "COUNTKILL", false, true, -1, 0, 0,
		    [](AActor *a) { return !(a->flags & MF_COUNTKILL); }},
		{"set FRIENDLY on a counted monster", monster, MF_COUNTKILL, 0, 100, "FRIENDLY", true, true, -1, 0, 0,
		    [](AActor *a) { return (a->flags & MF_FRIENDLY) != 0; }},
		{"a dead monster", monster, MF_COUNTKILL, 0, 0, "COUNTKILL", false, true, 0, 0, 0, nullptr},
		{"set COUNTITEM", plain, 0, 0, 1, "countitem", true, true, 0, 1, 0, nullptr},
		{"clear COUNTSECRET", plain, 0, MF5_COUNTSECRET, 1, "COUNTSECRET", false, true, 0, 0, -1, nullptr},
		{"Inventory.QUIET on an item", item, 0, 0, 1, "Inventory.QUIET", true, true, 0, 0, 0,
		    [](AActor *a) { return (static_cast<AInventory *>(a)->ItemFlags & 0x8) != 0; }},
		{"Weapon.NOAUTOFIRE on a non-weapon", item, 0, 0, 1, "Weapon.NOAUTOFIRE", true, false, 0, 0, 0, nullptr},
		{"POWERSPEED.NOTRAIL reaches code 13", plain, 0, 0, 1, "POWERSPEED.NOTRAIL", true, true, 0, 0, 0, nullptr},
		{"a compatibility name", plain, 0, 0, 1, "LOWGRAVITY", true, true, 0, 0, 0,
		    [](AActor *a) { return a->Gravity == 0.125; }},
	};
	for (const Case &c : cases)
	{
		level.total_monsters = level.total_items = level.total_secrets = 0;
		AActor *actor = Spawn(c.cls);
		// Flags are written directly, so the totals reflect only the ModActorFlag call below.
		actor->flags = c.flags;
		actor->flags5 = c.flags5;
		actor->health = c.health;
		// The last argument false keeps the lookup silent, as UnknownNamesAndNullActors shows.
		EXPECT_EQ(ModActorFlag(actor, FString(c.flag), c.set, false), c.found) << c.name;
		EXPECT_EQ(level.total_monsters, c.monsters) << c.name;
		EXPECT_EQ(level.total_items, c.items) << c.name;
		EXPECT_EQ(level.total_secrets, c.secrets) << c.name;
		if (c.check)
		{
			EXPECT_TRUE(c.check(actor)) << c.name;
		}
		actor->Destroy();
	}
}

// Flags that decide the sector or blockmap links make ModActorFlag unlink the actor under the old
// flags and relink it under the new.
TEST_F(ActorFlagsTest, SectorAndBlockmapFlagsChangeBetweenUnlinkAndLink)
{
	GridLevel grid;
	PClassActor *cls = NewActorClass(RootActorClass(), "Linked");
	AActor *actor = Spawn(cls);
	AActor *later = Spawn(cls);
	for (AActor *each : {actor, later})
	{
		each->flags = 0;
		each->radius = 16.;
		// Both actors sit at the centre of the same cell and `later` is linked second, so it heads
		// the sector's thing list.
		each->SetOrigin(grid.CenterX(1), grid.CenterY(0), 0., false);
	}
	sector_t *sector = grid.Cell(1, 0);
	ASSERT_EQ(sector->thinglist, later);
	ASSERT_NE(actor->BlockLinks, nullptr);

	// Unlinked with the old flags, linked with the new: out of the cells,
	// still in the sector, and now at the head of its list.
	ASSERT_TRUE(ModActorFlag(actor, FString("NOBLOCKMAP"), true));
	EXPECT_EQ(actor->BlockLinks, nullptr);
	// The two actors share a cell, so walking later's block list checks that `actor` is no longer
	// in that cell.
	for (FBlockNode *node = blocklinks[later->BlockLinks->cellindex]; node != nullptr; node = node->nextactor)
		EXPECT_NE(node->actor, actor);
	EXPECT_EQ(sector->thinglist, actor);
	EXPECT_EQ(actor->snext, later);

	// Another flag relinks nothing: the list's order stays.
	ASSERT_TRUE(ModActorFlag(later, FString("SOLID"), true));
	EXPECT_EQ(sector->thinglist, actor);

	// Taking the actor out of the sector also drops its touching-sector nodes, leaving `later` as
	// the sector's only touching thing.
	ASSERT_TRUE(ModActorFlag(actor, FString("Actor.NOSECTOR"), true));
	EXPECT_EQ(sector->thinglist, later);
	EXPECT_EQ(actor->touchingSectors, nullptr);
	EXPECT_EQ(sector->touching_thinglist->thing, later);
	EXPECT_EQ(sector->touching_thinglist->ownernext, nullptr);
	actor->Destroy();
	later->Destroy();
}

// Unknown names and null actors make both calls return false; the loud forms print one line naming
// the flag and the class, and the silent forms and null actors print nothing.
TEST_F(ActorFlagsTest, UnknownNamesAndNullActors)
{
	AActor *actor = Spawn(NewActorClass(RootActorClass(), "Asked"));
	const std::string cls = actor->GetClass()->TypeIdent.GetChars();
	DeveloperLevel developer(1);
	struct Case
	{
		const char *name;
		std::function<bool()> call;
		std::string printed;
	};
	const Case cases[] = {
		{"set unknown", [&] { return ModActorFlag(actor, FString("NOSUCHFLAG"), true); },
		    "ACS/DECORATE: 'NOSUCHFLAG' is not a flag in '" + cls + "'\n"},
		{"set unknown, silent", [&] { return ModActorFlag(actor, FString("NOSUCHFLAG"), true, false); }, ""},
		{"test unknown", [&] { return CheckActorFlag(actor, "NOSUCHFLAG"); },
		    "Unknown flag 'NOSUCHFLAG' in '" + cls + "'\n"},
		{"test unknown, silent", [&] { return CheckActorFlag(actor, "NOSUCHFLAG", false); }, ""},
		{"INCHASE is not found by name", [&] { return CheckActorFlag(actor, "INCHASE", false); }, ""},
		{"set on null", [] { return ModActorFlag(nullptr, FString("SOLID"), true); }, ""},
		{"test on null", [] { return CheckActorFlag(nullptr, "SOLID"); }, ""},
	};
	for (const Case &c : cases)
	{
		// Stdout is captured per case so each message is compared on its own.
		testing::internal::CaptureStdout();
		EXPECT_FALSE(c.call()) << c.name;
		EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.name;
	}
	actor->flags2 = 0x2000; // INCHASE's bit of flags is not involved; SOLID is
	actor->flags = MF_SPECIAL | 0x2;
	// Lookups ignore case, and the "Actor." qualifier is accepted.
	EXPECT_TRUE(CheckActorFlag(actor, "solid"));
	EXPECT_TRUE(CheckActorFlag(actor, "Actor.SPECIAL"));
	actor->Destroy();
}

// statenames holds the 15 standard state names and ends with null; MatchString ignores case and
// returns the index, or -1 for a longer name or the empty string.
TEST_F(ActorFlagsTest, MatchStringFindsStandardStateNames)
{
	const char *expected[] = {"Spawn", "See", "Melee", "Missile", "Pain", "Death", "XDeath", "Burn", "Ice", "Raise",
	    "Crash", "Crush", "Wound", "Disintegrate", "Heal"};
	for (int i = 0; i < 15; i++)
		EXPECT_STREQ(statenames[i], expected[i]);
	EXPECT_EQ(statenames[15], nullptr);
	EXPECT_EQ(MatchString("xdeath", statenames), 6);
	EXPECT_EQ(MatchString("HEAL", statenames), 14);
	EXPECT_EQ(MatchString("Spawn2", statenames), -1);
	EXPECT_EQ(MatchString("", statenames), -1);
}

} // namespace
