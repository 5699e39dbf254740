// The native actor properties, called as the front ends call them.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "actors/info.h"
#include "core/colormatcher.h"
#include "core/i_error.h"
#include "video/gi.h"
#include "gameflow/teaminfo.h"
#include "objects/objects_testing.h"
#include "objects/types.h"
#include "playsim/actor.h"
#include "scripting/frontends/actorflags.h"
#include "scripting/frontends/thingdef_properties.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmfunction.h"
#include "sound/s_sound.h"
#include "video/r_renderstyle.h"
#include "video/r_translate.h"
#include "video/v_palette.h"
#include "support/palette_builder.h"
#include "support/property_dispatch.h"
#include "support/state_table_driver.h"

namespace
{

// The fixture saves the game type that several handlers consult and installs exactly two teams, so
// team numbers 0 and 1 are the valid designations.
class PropertyTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		EnsureActorClasses();
		InitThingdef();
		// gameinfo.gametype is global and tests change it per case, so the value is restored in
		// TearDown.
		SavedGameType = gameinfo.gametype;
		Teams.Clear();
		Teams.Push(FTeam());
		Teams.Push(FTeam());
	}
	void TearDown() override
	{
		gameinfo.gametype = SavedGameType;
		Teams.Clear();
		// VM pointers are cleared before DestroyAll frees the functions, so no record points at a
		// freed function when the next test runs InitThingdef.
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		ObjectTest::TearDown();
	}

	static std::string ErrorOf(const std::function<void()> &call)
	{
		// Returns the message of a thrown CRecoverableError, or an empty string if the call
		// returns; other exceptions reach the test.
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
		{"damage", "X", "Actor", 0},
		{"translation", "L", "Actor", 0},
		{"CrushPainSound", "S", "Actor", 0},
		{"skip_super", "0", "Actor", 0},
		{"player.damagescreencolor", "Cfs", "PlayerPawn", 0},
		{"player.colorsetfile", "ISSI", "PlayerPawn", 0},
		{"powerup.colormap", "FFFfff", "Inventory", 0},
		{"powerup.type", "S", "PowerupGiver", 0},
		{"MorphProjectile.monsterclass", "S", "MorphProjectile", 0},
		{"PowerMorph.unmorphflash", "S", "PowerMorph", 0},
	};
	for (const Case &c : cases)
	{
		// FindProperty matches names in any case (HEALTH, weaveindexxy). The letters are each
		// record's parameter signature and are checked verbatim.
		const FPropertyInfo *prop = FindProperty(c.name);
		ASSERT_NE(prop, nullptr) << c.name;
		EXPECT_STREQ(prop->params, c.letters) << c.name;
		EXPECT_STREQ(prop->clsname, c.cls) << c.name;
		EXPECT_EQ(prop->category, c.category) << c.name;
	}
	EXPECT_EQ(FindProperty("nosuchproperty"), nullptr);
	const char *classes[] = {"Actor", "Inventory", "Weapon", "PlayerPawn", "MorphProjectile", "PowerMorph", "PowerupGiver"};
	// Every record must name one of these seven classes, and category 1 goes only to game, spawnid
	// and conversationid.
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

TEST_F(PropertyTest, EveryNativePropertyHasOneRecord)
{
	// There are 175 native records. The strict less-than check on each neighbouring pair shows the
	// table is sorted case-insensitively and holds no name twice.
	EXPECT_EQ(PropertyTable.Size(), 175u);
	for (unsigned i = 1; i < PropertyTable.Size(); i++)
		EXPECT_LT(strcasecmp(PropertyTable[i - 1]->name, PropertyTable[i]->name), 0) << PropertyTable[i]->name;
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
	// Worked values: damagemultiply keeps float precision (0.1f); visibletoteam stores the team
	// plus one; bounce factors clamp into [0,1]; floatbobphase -1 becomes 255 and weaveindexXY 300
	// becomes 44 (300 modulo 256). poisondamage leaves the duration at INT_MIN when none is given
	// and the period at 0. "normal" in any case maps to NAME_None. A null name writes the actor's
	// own painchance or damagefactor, and a named one writes the class table. A conversationid of
	// 0 or 65536 leaves the earlier 12.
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
	// args[2] is preset to 3 so the args case shows that slots beyond the given values are kept.
	// All cases share one set of defaults in order, so later checks can rely on earlier writes.
	d->args[2] = 3;
	for (const Case &c : cases)
	{
		// The game type is set per case because defaultalpha reads it: type 2 gives 0.40625 and
		// type 1 gives 0.59375.
		gameinfo.gametype = c.gametype;
		SetProperty(cls, c.name, c.cells);
		EXPECT_TRUE(c.check()) << c.name;
	}
}

TEST_F(PropertyTest, FlagSets)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Flags");
	AActor *d = ClassDefaults(cls);
	// Every flag word is filled with ones so that clearflags visibly zeroes it; flags2 alone keeps
	// 0x20000000 afterwards.
	d->flags = d->flags2 = d->flags3 = d->flags4 = d->flags5 = d->flags6 = d->flags7 = d->flags8 = ~0u;
	SetProperty(cls, "clearflags", {});
	EXPECT_EQ(d->flags | d->flags3 | d->flags4 | d->flags5 | d->flags6 | d->flags7 | d->flags8, 0u);
	EXPECT_EQ(d->flags2, 0x20000000u);

	// Lists which of these flags are set, in this fixed order and separated by single spaces; the
	// argument is unused.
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
		// clearflags runs before each case so flags from the previous case do not carry over.
		// projectile adds BLOODSPLATTER for game types 2 and 4 but not for 1.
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
		// bounceflags is preset to 0xFFFF each time. The expected 0xEF10 | value shows that only
		// the bits in 0x10EF are replaced and the rest kept: Grenade gives 0xEF10 | 0x102F =
		// 0xFF3F. Names match in any case.
		d->bounceflags = 0xFFFF;
		SetProperty(cls, "bouncetype", {PropString(c.name)});
		EXPECT_EQ(d->bounceflags, 0xEF10 | c.value) << c.name;
	}
	d->bounceflags = 0;
	// Starting from zero, YelkCompat sets the YELKBOUNCE flag and leaves ORSEKBOUNCE clear.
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
	// GameMask accumulates: each name ORs its bits in (Yelk 1, valtrin then 3, Orsek 7) until Any
	// resets it to 0. After a reset Sorle alone gives 6, and Calvur then adds 8 for 14.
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
		// The first call finds the list not yet open, so it starts a fresh list in place of the
		// inherited one and marks it open.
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
		// Items go in at the front, so the list reads C, B, A. Probability defaults to 255, and
		// amount defaults to -1 for dropitem and 1 for startitem. A second value is the
		// probability for dropitem (B gets 10) but the amount for startitem.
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
	// Both properties push onto one list in one bag, so the later startitem item ends up in front.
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
	// A known class name is stored as that class.
	SetProperty(cls, "telefogsourcetype", {PropString(fog->TypeIdent.GetChars())});
	EXPECT_EQ(d->TeleFogSourceType, fog);
	// "none" and the empty string both leave nullptr.
	SetProperty(cls, "telefogsourcetype", {PropString("none")});
	EXPECT_EQ(d->TeleFogSourceType, nullptr);
	SetProperty(cls, "telefogdesttype", {PropString("")});
	EXPECT_EQ(d->TeleFogDestType, nullptr);

	// An unknown name makes and registers a placeholder class deriving from the root actor.
	SetProperty(cls, "telefogdesttype", {PropString("FogDefinedLater")});
	ASSERT_NE(d->TeleFogDestType, nullptr);
	EXPECT_EQ(d->TeleFogDestType, PClass::FindClass("FogDefinedLater"));
	EXPECT_TRUE(d->TeleFogDestType->InheritsFrom(RootActorClass()));

	PClass *object = RUNTIME_CLASS(DObject);
	// This class is registered outside the Actor tree, so naming it in an actor class property
	// throws.
	object->CreateDerivedClass("NotAnActorFog", object->Size);
	EXPECT_EQ(ErrorOf([&] { SetProperty(cls, "telefogdesttype", {PropString("NotAnActorFog")}); }),
	    "NotAnActorFog does not inherit from Actor\n");

	// An optional lookup makes no placeholder.
	EXPECT_EQ(FindClassTentative("NeverNamedAnywhere", RootActorClass(), true), nullptr);
	EXPECT_EQ(PClass::FindClass("NeverNamedAnywhere"), nullptr);
}

TEST_F(PropertyTest, SoundsAreLookedUpByName)
{
	// The sound list is saved and replaced by nine entries. Entry 0 is empty, so index 0 stands
	// for an unknown name. S_HashSounds rebuilds the name lookup after each change to the list.
	const TArray<sfxinfo_t> saved = S_sfx;
	S_sfx.Clear();
	for (const char *name : {"", "test/see", "test/attack", "test/bounce", "test/wall", "test/pain", "test/death",
	         "test/active", "test/crush"})
	{
		sfxinfo_t sfx;
		sfx.Name = name;
		S_sfx.Push(sfx);
	}
	S_HashSounds();
	PClassActor *cls = NewActorClass(RootActorClass(), "Noisy");
	AActor *d = ClassDefaults(cls);
	struct Case
	{
		const char *Property;
		const char *Sound;
		FSoundID AActor::*Field;
		int Expected;
	} cases[] = {
		{"seesound", "test/see", &AActor::SeeSound, 1},
		{"attacksound", "TEST/ATTACK", &AActor::AttackSound, 2},
		{"bouncesound", "test/bounce", &AActor::BounceSound, 3},
		{"wallbouncesound", "test/wall", &AActor::WallBounceSound, 4},
		{"painsound", "test/pain", &AActor::PainSound, 5},
		{"deathsound", "test/death", &AActor::DeathSound, 6},
		{"activesound", "test/active", &AActor::ActiveSound, 7},
		{"crushpainsound", "test/crush", &AActor::CrushPainSound, 8},
		{"seesound", "test/unknown", &AActor::SeeSound, 0},
	};
	for (const Case &c : cases)
	{
		// The field is preset to 99, so a 0 result shows that an unknown name was really written
		// as 0. Names match in any case.
		d->*c.Field = FSoundID(99);
		SetProperty(cls, c.Property, {PropString(c.Sound)});
		EXPECT_EQ((d->*c.Field).GetIndex(), c.Expected) << c.Property << " " << c.Sound;
	}
	// The saved list is restored and rehashed so later tests see the original sounds.
	S_sfx = saved;
	S_HashSounds();
}

TEST_F(PropertyTest, RenderStyleByNameWithOptionalPrefix)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Styled");
	AActor *d = ClassDefaults(cls);
	const struct
	{
		const char *Name;
		int Legacy;
	} cases[] = {
		{"None", 0}, {"normal", 1}, {"Fuzzy", 2}, {"SoulTrans", 3}, {"OptFuzzy", 4}, {"Stencil", 9},
		{"STYLE_Translucent", 6}, {"style_add", 7}, {"Shaded", 8}, {"Shadow", 10}, {"Subtract", 11},
		{"AddStencil", 12}, {"AddShaded", 13},
	};
	for (const auto &c : cases)
	{
		// A junk value is preset so each case must write the style. Names match in any case, with
		// an optional STYLE_ prefix also in any case.
		d->RenderStyle.PackedValue = 0xDEADBEEF;
		SetProperty(cls, "renderstyle", {PropString(c.Name)});
		EXPECT_EQ(d->RenderStyle, LegacyRenderStyles[c.Legacy]) << c.Name;
	}
	// An unknown style is an error that quotes the name with its prefix removed.
	EXPECT_EQ(ErrorOf([&] { SetProperty(cls, "renderstyle", {PropString("Style_Glow")}); }),
	    "Unknown render style 'Glow'");
}

// A game palette of distinct colours, for the properties that match or
// remap colours.
class PalettePropertyTest : public PropertyTest
{
protected:
	void SetUp() override
	{
		PropertyTest::SetUp();
		// A palette of distinct colours is installed, and the colour matcher is pointed at it, so
		// nearest-colour lookups are deterministic.
		GPalette.SetPalette(DistinctPalette().data());
		ColorMatcher.SetPalette(GPalette.Colors);
	}
	void TearDown() override
	{
		// Translation tables the tests built are freed and the matcher is cleared before the base
		// teardown.
		R_DeinitTranslationTables();
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
		PropertyTest::TearDown();
	}
};

TEST_F(PalettePropertyTest, TranslationByNumberNameOrRanges)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Recolored");
	AActor *d = ClassDefaults(cls);
	// Selector 0 takes a number in [0,6]. The result packs the table kind into the high 16 bits
	// and the index into the low 16, so 6 becomes 0x30006.
	SetProperty(cls, "translation", {PropInt(0), PropInt(6)});
	EXPECT_EQ(d->Translation, 0x30006u);
	EXPECT_EQ(ErrorOf([&] { SetProperty(cls, "translation", {PropInt(0), PropInt(7)}); }),
	    "Translation must be in the range [0,6]");
	EXPECT_EQ(ErrorOf([&] { SetProperty(cls, "translation", {PropInt(0), PropInt(-1)}); }),
	    "Translation must be in the range [0,6]");

	// A name of a known translation is used as it is.
	SetProperty(cls, "translation", {PropInt(1), PropString("Ice")});
	// Ice is standard table 7, and Player3 is players index 2, counting from zero.
	EXPECT_EQ(d->Translation, uint32_t(TRANSLATION(TRANSLATION_Standard, 7)));
	SetProperty(cls, "translation", {PropInt(1), PropString("Player3")});
	EXPECT_EQ(d->Translation, uint32_t(TRANSLATION(TRANSLATION_Players, 2)));

	// Ranges build a table of the actor-definition kind; the same ranges
	// give the same table.
	SetProperty(cls, "translation", {PropInt(1), PropString("112:127=96:111"), PropString("16:31=32:47")});
	const uint32_t made = d->Translation;
	// The high 16 bits give the kind, as checked here.
	EXPECT_EQ(made >> 16, uint32_t(TRANSLATION_Decorate));
	FRemapTable *table = TranslationToTable(int(made));
	ASSERT_NE(table, nullptr);
	// 112 maps to 96 at the start of its range and 31 to 47 at the end of its own, while 200 lies
	// in no range and maps to itself.
	EXPECT_EQ(table->Remap[112], 96);
	EXPECT_EQ(table->Remap[31], 47);
	EXPECT_EQ(table->Remap[200], 200);
	PClassActor *twin = NewActorClass(RootActorClass(), "Recolored");
	SetProperty(twin, "translation", {PropInt(1), PropString("112:127=96:111"), PropString("16:31=32:47")});
	// A second class with the same ranges gets the same translation value instead of a new table.
	EXPECT_EQ(ClassDefaults(twin)->Translation, made);
}

TEST_F(PalettePropertyTest, StencilAndBloodColors)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Colored");
	AActor *d = ClassDefaults(cls);
	// Entry 40 of the palette is (40, 40, 215).
	SetProperty(cls, "stencilcolor", {PropInt(0), PropInt(0x2828D7)});
	EXPECT_EQ(d->fillcolor, 0x282828D7u);
	// The string form is matched the same way, and #2a2ad5 stores 0x2A in the top byte.
	SetProperty(cls, "stencilcolor", {PropInt(1), PropString("#2a2ad5")});
	EXPECT_EQ(d->fillcolor, 0x2A2A2AD5u);

	// bloodcolor stores the colour with alpha 255 and a blood-kind translation whose low 16 bits
	// index BloodTranslationColors.
	SetProperty(cls, "bloodcolor", {PropInt(1), PropString("#00c000")});
	EXPECT_EQ(d->BloodColor.r, 0);
	EXPECT_EQ(d->BloodColor.g, 0xC0);
	EXPECT_EQ(d->BloodColor.a, 255);
	EXPECT_EQ(d->BloodTranslation >> 16, uint32_t(TRANSLATION_Blood));
	const unsigned index = d->BloodTranslation & 0xFFFF;
	ASSERT_LT(index, BloodTranslationColors.Size());
	EXPECT_EQ(BloodTranslationColors[index].g, 0xC0);
	// One table per colour.
	PClassActor *other = NewActorClass(RootActorClass(), "Colored");
	// The same colour given as a packed integer reuses that translation.
	SetProperty(other, "bloodcolor", {PropInt(0), PropInt(0x00C000)});
	EXPECT_EQ(ClassDefaults(other)->BloodTranslation, d->BloodTranslation);
}

TEST_F(PropertyTest, DamageValueAndFunction)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Hurting");
	AActor *d = ClassDefaults(cls);
	// The dummy address is never dereferenced; it is only compared after the call to show that the
	// handler overwrote it.
	d->DamageFunction = reinterpret_cast<VMFunction *>(uintptr_t(0x1000));
	SetProperty(cls, "damage", {PropInt(12), PropInt(0)});
	EXPECT_EQ(d->Damage, 12);
	// A plain number replaces an inherited damage function by none.
	EXPECT_EQ(d->DamageFunction, nullptr);
}

TEST_F(PropertyTest, TagsAreStoredOnce)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Tagged");
	PClassActor *other = NewActorClass(RootActorClass(), "Tagged");
	SetProperty(cls, "tag", {PropString("Guard")});
	// Two classes given the same tag text share one stored string, and an empty tag clears the
	// pointer.
	SetProperty(other, "tag", {PropString("Guard")});
	ASSERT_NE(ClassDefaults(cls)->tag, nullptr);
	EXPECT_STREQ(ClassDefaults(cls)->tag->GetChars(), "Guard");
	EXPECT_EQ(ClassDefaults(cls)->tag, ClassDefaults(other)->tag);
	SetProperty(cls, "tag", {PropString("")});
	EXPECT_EQ(ClassDefaults(cls)->tag, nullptr);
}

TEST_F(PropertyTest, SkipSuperRestartsFromTheRootActor)
{
	PClassActor *root = RootActorClass();
	// The root defaults are built if needed, since skip_super copies from them.
	if (root->DefaultInstance == nullptr)
		root->InitializeDefaults();
	AActor *rootdefaults = ClassDefaults(root);
	// The root and subclass values differ so that the copy is visible.
	rootdefaults->health = 1000;
	rootdefaults->Speed = 0;
	PClassActor *cls = NewActorClass(root, "Skipper");
	AActor *d = ClassDefaults(cls);
	d->health = 5;
	d->Speed = 9;
	d->flags |= MF_SPECIAL;
	// ObjFlags is saved because skip_super must keep the object's own flags and class while
	// replacing everything else.
	const uint32_t objflags = d->ObjFlags;
	FDropItem item = {nullptr, FName("Thing"), 255, 1};
	Baggage bag;
	bag.DefinedClass = cls;
	bag.DropList = &item;
	bag.DropListOpen = true;
	bag.StateIndex = 3;
	// skip_super copies the root defaults over this class's defaults, keeps the class and
	// ObjFlags, drops and closes the drop list, resets StateIndex to 0 and marks the bag as
	// DECORATE.
	SetProperty(cls, "skip_super", {}, &bag);
	EXPECT_EQ(d->health, rootdefaults->health);
	EXPECT_EQ(d->Speed, rootdefaults->Speed);
	EXPECT_EQ(d->flags, rootdefaults->flags);
	EXPECT_EQ(d->GetClass(), cls);
	EXPECT_EQ(d->ObjFlags, objflags);
	EXPECT_EQ(bag.DropList, nullptr);
	EXPECT_FALSE(bag.DropListOpen);
	EXPECT_EQ(bag.StateIndex, 0);
	EXPECT_TRUE(bag.IsDecorate);
}

TEST_F(PropertyTest, SkipSuperIsRefusedAfterStatesAndWithNewFields)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "LateSkipper");
	AActor *d = ClassDefaults(cls);
	d->health = 5;
	Baggage bag;
	bag.DefinedClass = cls;
	// Once states are done, skip_super is refused with a printed message, and the defaults stay as
	// they were.
	bag.StatesDone = true;
	// Each refusal below adds one to the summed warning and error counters, hence the final +2.
	const int before = FScriptPosition::WarnCounter + FScriptPosition::ErrorCounter;
	testing::internal::CaptureStdout();
	SetProperty(cls, "skip_super", {}, &bag);
	std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_NE(printed.find("'skip_super' must appear before any state definitions."), std::string::npos) << printed;
	EXPECT_EQ(d->health, 5);

	PClassActor *wide = NewActorClass(RootActorClass(), "WideSkipper");
	// The extra field makes the class larger than a plain actor, so skip_super is refused here as
	// well.
	wide->AddField("Extra", TypeSInt32);
	wide->InitializeDefaults();
	ClassDefaults(wide)->health = 6;
	Baggage widebag;
	widebag.DefinedClass = wide;
	testing::internal::CaptureStdout();
	SetProperty(wide, "skip_super", {}, &widebag);
	printed = testing::internal::GetCapturedStdout();
	EXPECT_NE(printed.find("'skip_super' is only allowed in subclasses of AActor with no additional fields and will be "
	                       "ignored in type WideSkipper"),
	    std::string::npos)
	    << printed;
	EXPECT_EQ(ClassDefaults(wide)->health, 6);
	// A refused skip_super leaves the bag unmarked as DECORATE.
	EXPECT_FALSE(widebag.IsDecorate);
	EXPECT_EQ(FScriptPosition::WarnCounter + FScriptPosition::ErrorCounter, before + 2);
}

} // namespace
