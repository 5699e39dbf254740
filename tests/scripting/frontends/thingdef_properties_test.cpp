// The native actor properties, called as the front ends call them.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "actors/info.h"
#include "core/i_error.h"
#include "gameflow/gi.h"
#include "gameflow/teaminfo.h"
#include "objects/objects_testing.h"
#include "objects/types.h"
#include "playsim/actor.h"
#include "scripting/frontends/actorflags.h"
#include "scripting/frontends/thingdef_properties.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmfunction.h"
#include "support/property_dispatch.h"
#include "support/state_table_driver.h"

namespace
{

class PropertyTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		EnsureActorClasses();
		InitThingdef();
		SavedGameType = gameinfo.gametype;
		Teams.Clear();
		Teams.Push(FTeam());
		Teams.Push(FTeam());
	}
	void TearDown() override
	{
		gameinfo.gametype = SavedGameType;
		Teams.Clear();
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		ObjectTest::TearDown();
	}

	static std::string ErrorOf(const std::function<void()> &call)
	{
		try
		{
			call();
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}

	int SavedGameType = 0;
};

TEST_F(PropertyTest, RecordsAreFoundInAnyCase)
{
	struct Case
	{
		const char *name;
		const char *letters;
		const char *cls;
		int category;
	};
	const Case cases[] = {
		{"HEALTH", "I", "Actor", 0},
		{"Player.StartItem", "S_i", "PlayerPawn", 0},
		{"dropitem", "S_i_i", "Actor", 0},
		{"damagefactor", "ZF", "Actor", 0},
		{"clearflags", "0", "Actor", 0},
		{"args", "Iiiii", "Actor", 0},
		{"Game", "S", "Actor", 1},
		{"spawnid", "I", "Actor", 1},
		{"conversationid", "IiI", "Actor", 1},
		{"weaveindexxy", "I", "Actor", 0},
	};
	for (const Case &c : cases)
	{
		const FPropertyInfo *prop = FindProperty(c.name);
		ASSERT_NE(prop, nullptr) << c.name;
		EXPECT_STREQ(prop->params, c.letters) << c.name;
		EXPECT_STREQ(prop->clsname, c.cls) << c.name;
		EXPECT_EQ(prop->category, c.category) << c.name;
	}
	EXPECT_EQ(FindProperty("nosuchproperty"), nullptr);
	const char *classes[] = {"Actor", "Inventory", "Weapon", "PlayerPawn", "MorphProjectile", "PowerMorph", "PowerupGiver"};
	for (const FPropertyInfo *prop : PropertyTable)
	{
		bool known = false;
		for (const char *cls : classes)
			known |= strcmp(prop->clsname, cls) == 0;
		EXPECT_TRUE(known) << prop->name;
		EXPECT_EQ(prop->category == 1, !strcasecmp(prop->name, "game") || !strcasecmp(prop->name, "spawnid") ||
		                                    !strcasecmp(prop->name, "conversationid"))
		    << prop->name;
	}
}

TEST_F(PropertyTest, OneFieldHandlers)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Props");
	AActor *d = ClassDefaults(cls);
	struct Case
	{
		const char *name;
		std::initializer_list<FPropParam> cells;
		int gametype;
		std::function<bool()> check;
	};
	const Case cases[] = {
		{"health", {PropInt(150)}, 0, [&] { return d->health == 150; }},
		{"damagemultiply", {PropFloat(0.1)}, 0, [&] { return d->DamageMultiply == double(0.1f); }},
		{"args", {PropInt(7), PropInt(8)}, 0,
		    [&] { return d->args[0] == 7 && d->args[1] == 8 && d->args[2] == 3 && (d->flags2 & 0x20000000); }},
		{"defaultalpha", {}, 2, [&] { return d->Alpha == 0.40625; }},
		{"defaultalpha", {}, 1, [&] { return d->Alpha == 0.59375; }},
		{"visibletoteam", {PropInt(0)}, 0, [&] { return d->VisibleToTeam == 1; }},
		{"bouncefactor", {PropFloat(2)}, 0, [&] { return d->bouncefactor == 1; }},
		{"bouncefactor", {PropFloat(-1)}, 0, [&] { return d->bouncefactor == 0; }},
		{"wallbouncefactor", {PropFloat(2)}, 0, [&] { return d->wallbouncefactor == 1; }},
		{"wallbouncefactor", {PropFloat(-1)}, 0, [&] { return d->wallbouncefactor == 0; }},
		{"poisondamage", {PropInt(5)}, 0, [&] { return d->PoisonDamage == 5 && d->PoisonDuration == INT_MIN; }},
		{"poisondamage", {PropInt(6), PropInt(10)}, 0,
		    [&] { return d->PoisonDamage == 6 && d->PoisonDuration == 10 && d->PoisonPeriod == 0; }},
		{"poisondamage", {PropInt(6), PropInt(10), PropInt(3)}, 0, [&] { return d->PoisonPeriod == 3; }},
		{"damagetype", {PropString("NORMAL")}, 0, [&] { return d->DamageType == NAME_None; }},
		{"damagetype", {PropString("Fire")}, 0, [&] { return d->DamageType == NAME_Fire; }},
		{"paintype", {PropString("normal")}, 0, [&] { return d->PainType == NAME_None; }},
		{"deathtype", {PropString("Normal")}, 0, [&] { return d->DeathType == NAME_None; }},
		{"scale", {PropFloat(0.5)}, 0, [&] { return d->Scale.X == 0.5 && d->Scale.Y == 0.5; }},
		{"vspeed", {PropFloat(3)}, 0, [&] { return d->Vel.Z == 3; }},
		{"floatbobphase", {PropInt(-1)}, 0, [&] { return d->FloatBobPhase == 255; }},
		{"weaveindexXY", {PropInt(300)}, 0, [&] { return d->WeaveIndexXY == 44; }},
		{"designatedteam", {PropInt(255)}, 0, [&] { return d->DesignatedTeam == 255; }},
		{"designatedteam", {PropInt(1)}, 0, [&] { return d->DesignatedTeam == 1; }},
		{"visibleangles", {PropFloat(10), PropFloat(20)}, 0,
		    [&] { return d->VisibleStartAngle.Degrees == 10 && d->VisibleEndAngle.Degrees == 20; }},
		{"species", {PropString("Walker")}, 0, [&] { return d->Species == FName("Walker"); }},
		{"painchance", {PropString(nullptr), PropInt(200)}, 0, [&] { return d->PainChance == 200; }},
		{"damagefactor", {PropString(nullptr), PropFloat(0.25)}, 0, [&] { return d->DamageFactor == 0.25; }},
		{"damagefactor", {PropString("normal"), PropFloat(3)}, 0,
		    [&] { return *cls->DamageFactors->CheckKey(NAME_None) == 3 && d->DamageFactor == 0.25; }},
		{"damagefactor", {PropString("Ice"), PropFloat(2)}, 0, [&] { return *cls->DamageFactors->CheckKey(NAME_Ice) == 2; }},
		{"painchance", {PropString("Ice"), PropInt(50)}, 0, [&] { return *cls->PainChances->CheckKey(NAME_Ice) == 50; }},
		{"spawnid", {PropInt(65535)}, 0, [&] { return cls->SpawnID == 65535; }},
		{"conversationid", {PropInt(12), PropInt(0), PropInt(0)}, 0, [&] { return cls->ConversationID == 12; }},
		{"conversationid", {PropInt(0), PropInt(0), PropInt(0)}, 0, [&] { return cls->ConversationID == 12; }},
		{"conversationid", {PropInt(65536), PropInt(0), PropInt(0)}, 0, [&] { return cls->ConversationID == 12; }},
		{"defaultstateusage", {PropInt(5)}, 0, [&] { return cls->DefaultStateUsage == 5; }},
	};
	d->args[2] = 3;
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.gametype;
		SetProperty(cls, c.name, c.cells);
		EXPECT_TRUE(c.check()) << c.name;
	}
}

TEST_F(PropertyTest, FlagSets)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Flags");
	AActor *d = ClassDefaults(cls);
	d->flags = d->flags2 = d->flags3 = d->flags4 = d->flags5 = d->flags6 = d->flags7 = d->flags8 = ~0u;
	SetProperty(cls, "clearflags", {});
	EXPECT_EQ(d->flags | d->flags3 | d->flags4 | d->flags5 | d->flags6 | d->flags7 | d->flags8, 0u);
	EXPECT_EQ(d->flags2, 0x20000000u);

	auto flagsOf = [&](const char *names) {
		std::string all;
		for (const char *name : {"SOLID", "SHOOTABLE", "COUNTKILL", "CANPASS", "CANPUSHWALLS", "ACTIVATEMCROSS",
		         "ISMONSTER", "CANUSEWALLS", "NOBLOCKMAP", "NOGRAVITY", "DROPOFF", "MISSILE", "NOTELEPORT",
		         "ACTIVATEIMPACT", "ACTIVATEPCROSS", "BLOODSPLATTER"})
		{
			if (CheckActorFlag(d, FindFlag(cls, name, nullptr)))
				all += std::string(all.empty() ? "" : " ") + name;
		}
		(void)names;
		return all;
	};
	struct Case
	{
		const char *property;
		int gametype;
		const char *expected;
	};
	const Case cases[] = {
		{"monster", 1, "SOLID SHOOTABLE COUNTKILL CANPASS CANPUSHWALLS ACTIVATEMCROSS ISMONSTER CANUSEWALLS"},
		{"projectile", 1, "NOBLOCKMAP NOGRAVITY DROPOFF MISSILE NOTELEPORT ACTIVATEIMPACT ACTIVATEPCROSS"},
		{"projectile", 2, "NOBLOCKMAP NOGRAVITY DROPOFF MISSILE NOTELEPORT ACTIVATEIMPACT ACTIVATEPCROSS BLOODSPLATTER"},
		{"projectile", 4, "NOBLOCKMAP NOGRAVITY DROPOFF MISSILE NOTELEPORT ACTIVATEIMPACT ACTIVATEPCROSS BLOODSPLATTER"},
	};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.gametype;
		SetProperty(cls, "clearflags", {});
		SetProperty(cls, c.property, {});
		EXPECT_EQ(flagsOf(c.property), c.expected) << c.property << " " << c.gametype;
	}
}

TEST_F(PropertyTest, RangeErrors)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Ranged");
	struct Case
	{
		const char *name;
		FPropParam cell;
		const char *error;
	};
	const Case cases[] = {
		{"spawnid", PropInt(65536), "SpawnID must be in the range [0,65535]"},
		{"spawnid", PropInt(-1), "SpawnID must be in the range [0,65535]"},
		{"defthreshold", PropInt(-1), "DefThreshold cannot be negative."},
		{"threshold", PropInt(-1), "Threshold cannot be negative."},
		{"floatbobphase", PropInt(64), "FloatBobPhase must be in range [-1,63]"},
		{"floatbobphase", PropInt(-2), "FloatBobPhase must be in range [-1,63]"},
		{"gravity", PropFloat(-0.5), "Gravity must not be negative."},
		{"friction", PropFloat(-0.5), "Friction must not be negative."},
		{"designatedteam", PropInt(2), "Invalid team designation.\n"},
		{"designatedteam", PropInt(-1), "Invalid team designation.\n"},
		{"bouncetype", PropString("Springy"), "Unknown bouncetype Springy"},
		{"game", PropString("Chess"), "Unknown game type Chess"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ErrorOf([&] { SetProperty(cls, c.name, {c.cell}); }), c.error) << c.name;
}

TEST_F(PropertyTest, BounceTypeKeepsTheOtherBits)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Bouncy");
	AActor *d = ClassDefaults(cls);
	struct Case
	{
		const char *name;
		unsigned value;
	};
	const Case cases[] = {{"None", 0}, {"yelk", 0x2F}, {"Valtrin", 0x46}, {"Orsek", 0x0F}, {"YelkCompat", 0xAF},
	    {"ValtrinCompat", 0xC6}, {"OrsekCompat", 0x8F}, {"Grenade", 0x102F}, {"CLASSIC", 0x1006}};
	for (const Case &c : cases)
	{
		d->bounceflags = 0xFFFF;
		SetProperty(cls, "bouncetype", {PropString(c.name)});
		EXPECT_EQ(d->bounceflags, 0xEF10 | c.value) << c.name;
	}
	d->bounceflags = 0;
	SetProperty(cls, "bouncetype", {PropString("YelkCompat")});
	EXPECT_TRUE(CheckActorFlag(d, FindFlag(cls, "YELKBOUNCE", nullptr)));
	EXPECT_FALSE(CheckActorFlag(d, FindFlag(cls, "ORSEKBOUNCE", nullptr)));
}

TEST_F(PropertyTest, GameMask)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Gamed");
	struct Case
	{
		const char *name;
		int mask;
	};
	const Case cases[] = {{"Yelk", 1}, {"valtrin", 3}, {"Orsek", 7}, {"Any", 0}, {"Sorle", 6}, {"Calvur", 14},
	    {"Any", 0}, {"Quon", 16}};
	for (const Case &c : cases)
	{
		SetProperty(cls, "game", {PropString(c.name)});
		EXPECT_EQ(cls->GameMask, c.mask) << c.name;
	}
}

TEST_F(PropertyTest, DropItemsBuildOneListFromTheLast)
{
	for (const char *property : {"dropitem", "player.startitem"})
	{
		PClassActor *cls = NewActorClass(RootActorClass(), "Dropper");
		Baggage bag;
		bag.DefinedClass = cls;
		FDropItem parent = {nullptr, FName("Old"), 1, 1};
		bag.DropList = &parent; // what an earlier definition left must go
		SetProperty(cls, property, {PropString("A")}, &bag);
		EXPECT_TRUE(bag.DropListOpen);
		SetProperty(cls, property, {PropString("B"), PropInt(10)}, &bag);
		SetProperty(cls, property, {PropString("C")}, &bag);
		const bool drop = strcmp(property, "dropitem") == 0;
		struct Expected
		{
			const char *name;
			int probability, amount;
		};
		const Expected expected[] = {{"C", 255, drop ? -1 : 1}, {"B", drop ? 10 : 255, drop ? -1 : 10},
		    {"A", 255, drop ? -1 : 1}};
		FDropItem *item = bag.DropList;
		for (const Expected &e : expected)
		{
			ASSERT_NE(item, nullptr) << property;
			EXPECT_EQ(item->Name, FName(e.name)) << property;
			EXPECT_EQ(item->Probability, e.probability) << property << e.name;
			EXPECT_EQ(item->Amount, e.amount) << property << e.name;
			item = item->Next;
		}
		EXPECT_EQ(item, nullptr) << property;
	}
	// Both properties feed one list.
	PClassActor *cls = NewActorClass(RootActorClass(), "Mixed");
	Baggage bag;
	SetProperty(cls, "dropitem", {PropString("A")}, &bag);
	SetProperty(cls, "player.startitem", {PropString("B")}, &bag);
	ASSERT_NE(bag.DropList, nullptr);
	EXPECT_EQ(bag.DropList->Name, FName("B"));
	ASSERT_NE(bag.DropList->Next, nullptr);
	EXPECT_EQ(bag.DropList->Next->Name, FName("A"));
}

TEST_F(PropertyTest, ClassReferences)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Teleporting");
	AActor *d = ClassDefaults(cls);
	PClassActor *fog = NewActorClass(RootActorClass(), "Fog");
	SetProperty(cls, "telefogsourcetype", {PropString(fog->TypeIdent.GetChars())});
	EXPECT_EQ(d->TeleFogSourceType, fog);
	SetProperty(cls, "telefogsourcetype", {PropString("none")});
	EXPECT_EQ(d->TeleFogSourceType, nullptr);
	SetProperty(cls, "telefogdesttype", {PropString("")});
	EXPECT_EQ(d->TeleFogDestType, nullptr);

	SetProperty(cls, "telefogdesttype", {PropString("FogDefinedLater")});
	ASSERT_NE(d->TeleFogDestType, nullptr);
	EXPECT_EQ(d->TeleFogDestType, PClass::FindClass("FogDefinedLater"));
	EXPECT_TRUE(d->TeleFogDestType->InheritsFrom(RootActorClass()));

	PClass *object = RUNTIME_CLASS(DObject);
	object->CreateDerivedClass("NotAnActorFog", object->Size);
	EXPECT_EQ(ErrorOf([&] { SetProperty(cls, "telefogdesttype", {PropString("NotAnActorFog")}); }),
	    "NotAnActorFog does not inherit from Actor\n");

	// An optional lookup makes no placeholder.
	EXPECT_EQ(FindClassTentative("NeverNamedAnywhere", RootActorClass(), true), nullptr);
	EXPECT_EQ(PClass::FindClass("NeverNamedAnywhere"), nullptr);
}

} // namespace
