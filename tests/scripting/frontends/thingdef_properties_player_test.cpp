// The native properties of inventory items, weapons and player pawns.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "actors/sprites.h"
#include "core/i_error.h"
#include "objects/objects_testing.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmfunction.h"
#include "sound/s_sound.h"
#include "support/archive_builder.h"
#include "support/property_dispatch.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "support/texture_builder.h"
#include "textures/textures.h"
#include "video/gi.h"

namespace
{

class PlayerPropertyTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		EnsureActorClasses();
		InitThingdef();
		Saved = gameinfo;
	}
	void TearDown() override
	{
		// Tests change gameinfo fields such as definventorymaxamount, defKickback and gametype, so
		// the copy taken in SetUp is put back.
		gameinfo = Saved;
		// Each native function record's VM pointer is cleared before the functions are destroyed,
		// so no record still points at a function freed here when the next test sets things up.
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		ObjectTest::TearDown();
	}

	static PClassActor *Derived(PClass *parent, const char *stem)
	{
		return NewActorClass(static_cast<PClassActor *>(parent), stem);
	}
	// Returns the message of a recoverable error, or "" when the call throws none. Other
	// exceptions are not caught here.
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

	gameinfo_t Saved;
};

TEST_F(PlayerPropertyTest, OneFieldHandlers)
{
	PClassActor *itemcls = Derived(RUNTIME_CLASS(AInventory), "Thing");
	PClassActor *weaponcls = Derived(RUNTIME_CLASS(AWeapon), "Gun");
	PClassActor *pawncls = Derived(RUNTIME_CLASS(APlayerPawn), "Hero");
	auto *item = static_cast<AInventory *>(ClassDefaults(itemcls));
	auto *weapon = static_cast<AWeapon *>(ClassDefaults(weaponcls));
	auto *pawn = static_cast<APlayerPawn *>(ClassDefaults(pawncls));
	// Properties named "def..." take no arguments and copy these game defaults, so they are set to
	// values that can be recognised.
	gameinfo.definventorymaxamount = 25;
	gameinfo.defKickback = 100;
	struct Case
	{
		PClassActor *cls;
		const char *name;
		std::initializer_list<FPropParam> cells;
		std::function<bool()> check;
	};
	// Slot priority is stored as 16.16 fixed point: 1.5 × 65536 = 98304. NaN and 40000, which
	// would overflow an int as 40000 × 65536, give INT_MIN. The bob style name is stored as its
	// number. Color range ends are put in order (200, 100 gives 100 to 200). One forwardmove value
	// sets both speeds. Spaces in a sound class become underscores, faces are upper-cased, and
	// each weapon slot name is stored after a space.
	const Case cases[] = {
		{itemcls, "Inventory.Amount", {PropInt(3)}, [&] { return item->Amount == 3; }},
		{itemcls, "inventory.defmaxamount", {}, [&] { return item->MaxAmount == 25; }},
		{itemcls, "Inventory.interhubamount", {PropInt(0)}, [&] { return item->InterHubAmount == 0; }},
		{weaponcls, "Weapon.defaultkickback", {}, [&] { return weapon->Kickback == 100; }},
		{weaponcls, "Weapon.ammogive", {PropInt(20)}, [&] { return weapon->AmmoGive1 == 20; }},
		{weaponcls, "Weapon.ammouse2", {PropInt(2)}, [&] { return weapon->AmmoUse2 == 2; }},
		{weaponcls, "Weapon.slotpriority", {PropFloat(1.5)}, [&] { return weapon->SlotPriority == 98304; }},
		{weaponcls, "Weapon.slotpriority", {PropFloat(NAN)}, [&] { return weapon->SlotPriority == INT_MIN; }},
		{weaponcls, "Weapon.slotpriority", {PropFloat(40000)}, [&] { return weapon->SlotPriority == INT_MIN; }},
		{weaponcls, "Weapon.yadjust", {PropFloat(0.1)}, [&] { return weapon->YAdjust == 0.1f; }},
		{weaponcls, "Weapon.bobrangex", {PropFloat(0.3)}, [&] { return weapon->BobRangeX == 0.3f; }},
		{weaponcls, "Weapon.bobstyle", {PropString("inversesmooth")}, [&] { return weapon->BobStyle == 5; }},
		{pawncls, "player.colorrange", {PropInt(200), PropInt(100)},
		    [&] { return pawn->ColorRangeStart == 100 && pawn->ColorRangeEnd == 200; }},
		{pawncls, "player.jumpz", {PropFloat(8)}, [&] { return pawn->JumpZ == 8; }},
		{pawncls, "player.forwardmove", {PropFloat(0.5)},
		    [&] { return pawn->ForwardMove1 == 0.5 && pawn->ForwardMove2 == 0.5; }},
		{pawncls, "player.sidemove", {PropFloat(0.5), PropFloat(0.75)},
		    [&] { return pawn->SideMove1 == 0.5 && pawn->SideMove2 == 0.75; }},
		{pawncls, "player.soundclass", {PropString("big hero")}, [&] { return pawn->SoundClass == FName("big_hero"); }},
		{pawncls, "player.displayname", {PropString("Hero")}, [&] { return pawncls->DisplayName == "Hero"; }},
		{pawncls, "player.crouchsprite", {PropString("CRCH")},
		    [&] { return pawn->crouchsprite == GetSpriteIndex("CRCH", false) && pawn->crouchsprite > 0; }},
		{pawncls, "player.crouchsprite", {PropString("")}, [&] { return pawn->crouchsprite == 0; }},
		{pawncls, "player.face", {PropString("ab1")}, [&] { return pawn->Face == FName("AB1"); }},
		{pawncls, "player.face", {PropString("")}, [&] { return pawn->Face == NAME_None; }},
		{pawncls, "player.weaponslot", {PropInt(3), PropString("A"), PropString("B")},
		    [&] { return strcmp(pawn->Slot[3].GetChars(), " A B") == 0; }},
		{pawncls, "player.weaponslot", {PropInt(3)}, [&] { return pawn->Slot[3] == NAME_None; }},
	};
	for (const Case &c : cases)
	{
		// The cases share the same three default objects and run in order, so a later case for the
		// same property overwrites an earlier one.
		SetProperty(c.cls, c.name, c.cells);
		EXPECT_TRUE(c.check()) << c.name;
	}
}

TEST_F(PlayerPropertyTest, IgnoredPropertiesChangeNothing)
{
	PClassActor *weaponcls = Derived(RUNTIME_CLASS(AWeapon), "Quiet");
	// The whole default object is copied as bytes, so any change made by the properties would show
	// in the comparison below.
	const std::string before(reinterpret_cast<char *>(weaponcls->DefaultInstance), weaponcls->Size);
	SetProperty(weaponcls, "Inventory.pickupannouncerentry", {PropString("x")});
	SetProperty(weaponcls, "Weapon.preferredskin", {PropString("y")});
	EXPECT_EQ(std::string(reinterpret_cast<char *>(weaponcls->DefaultInstance), weaponcls->Size), before);
}

TEST_F(PlayerPropertyTest, Errors)
{
	PClassActor *weaponcls = Derived(RUNTIME_CLASS(AWeapon), "Bad");
	PClassActor *pawncls = Derived(RUNTIME_CLASS(APlayerPawn), "BadHero");
	struct Case
	{
		PClassActor *cls;
		const char *name;
		std::initializer_list<FPropParam> cells;
		const char *error;
	};
	// Checks happen before anything is stored. View bob is limited to 0.0 to 1.5, slots to 0 to 9,
	// and a crouch sprite must be four characters, while an empty one is allowed above.
	const Case cases[] = {
		{weaponcls, "Weapon.bobstyle", {PropString("Wobbly")}, "Unknown bobstyle Wobbly"},
		{pawncls, "player.viewbob", {PropFloat(1.6)}, "ViewBob must be between 0.0 and 1.5."},
		{pawncls, "player.viewbob", {PropFloat(-0.1)}, "ViewBob must be between 0.0 and 1.5."},
		{pawncls, "player.weaponslot", {PropInt(10), PropString("A")}, "Slot must be between 0 and 9."},
		{pawncls, "player.weaponslot", {PropInt(-1)}, "Slot must be between 0 and 9."},
		{pawncls, "player.crouchsprite", {PropString("CRC")}, "Sprite name must have exactly 4 characters"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ErrorOf([&] { SetProperty(c.cls, c.name, c.cells); }), c.error) << c.name;
}

TEST_F(PlayerPropertyTest, InvalidFaceIsAnOptionalErrorAndStillStored)
{
	PClassActor *pawncls = Derived(RUNTIME_CLASS(APlayerPawn), "Faced");
	const int before = FScriptPosition::WarnCounter + FScriptPosition::ErrorCounter;
	testing::internal::CaptureStdout();
	SetProperty(pawncls, "player.face", {PropString("face")});
	const std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_NE(printed.find("Invalid face 'FACE' for '"), std::string::npos) << printed;
	EXPECT_NE(printed.find("STF replacement codes must be 3 alphanumeric characters."), std::string::npos) << printed;
	// An invalid face counts once, as either a warning or an error, and the upper-cased name is
	// stored anyway.
	EXPECT_EQ(FScriptPosition::WarnCounter + FScriptPosition::ErrorCounter, before + 1);
	EXPECT_EQ(static_cast<APlayerPawn *>(ClassDefaults(pawncls))->Face, FName("FACE"));
}

TEST_F(PlayerPropertyTest, SpawnClass)
{
	PClassActor *pawncls = Derived(RUNTIME_CLASS(APlayerPawn), "Spawner");
	auto *pawn = static_cast<APlayerPawn *>(ClassDefaults(pawncls));
	struct Case
	{
		std::initializer_list<FPropParam> cells;
		int mask; // from 0x40
	};
	// With 0 first, the number sets bit n−1 (3 gives 0x40 | 0x04). With 1, names are matched
	// whatever their case and unknown ones such as "Warlock" add nothing: fighter adds 0x01,
	// Cleric 0x02 and Mage 0x04. "Any" clears the mask to 0, and 0 with 0 leaves it unchanged.
	const Case cases[] = {
		{{PropInt(0), PropInt(3)}, 0x44},
		{{PropInt(0), PropInt(0)}, 0x40},
		{{PropInt(1), PropString("fighter"), PropString("Mage"), PropString("Warlock")}, 0x45},
		{{PropInt(1), PropString("Cleric")}, 0x42},
		{{PropInt(1), PropString("Cleric"), PropString("Any")}, 0},
	};
	for (const Case &c : cases)
	{
		// Reset before each case, because the property adds bits to the mask instead of replacing
		// it.
		pawn->SpawnMask = 0x40;
		SetProperty(pawncls, "player.spawnclass", c.cells);
		EXPECT_EQ(pawn->SpawnMask, c.mask);
	}
}

TEST_F(PlayerPropertyTest, PlayerClassListsAreReplaced)
{
	PClassActor *pawncls = Derived(RUNTIME_CLASS(APlayerPawn), "Listed");
	PClassActor *itemcls = Derived(RUNTIME_CLASS(AInventory), "Restricted");
	const char *name = pawncls->TypeIdent.GetChars();
	for (const char *property : {"visibletoplayerclass", "Inventory.restrictedto", "Inventory.forbiddento"})
	{
		// The test picks the list that matches the property, so one loop covers all three lists.
		TArray<PClassActor *> &list = strcmp(property, "visibletoplayerclass") == 0 ? itemcls->VisibleToPlayerClass
		                              : strstr(property, "restricted")                ? itemcls->RestrictedTo
		                                                                               : itemcls->ForbiddenTo;
		// A prior entry is pushed first to show the property replaces the list rather than adding
		// to it.
		list.Push(itemcls);
		SetProperty(itemcls, property, {PropString(name), PropString(""), PropString("none")});
		ASSERT_EQ(list.Size(), 2u) << property;
		EXPECT_EQ(list[0], pawncls) << property;
		// Of the empty name and "none", the list keeps exactly one null entry.
		EXPECT_EQ(list[1], nullptr) << property;
	}
	EXPECT_EQ(ErrorOf([&] { SetProperty(itemcls, "Inventory.restrictedto", {PropString(itemcls->TypeIdent.GetChars())}); }),
	    std::string(itemcls->TypeIdent.GetChars()) + " does not inherit from PlayerPawn\n");
}

TEST_F(PlayerPropertyTest, AmmoTypesDeriveFromAmmoWhenItExists)
{
	PClassActor *weaponcls = Derived(RUNTIME_CLASS(AWeapon), "Shooter");
	auto *weapon = static_cast<AWeapon *>(ClassDefaults(weaponcls));
	PClassActor *plain = Derived(RUNTIME_CLASS(AInventory), "NotAmmo");
	// Before any Ammo class exists, an ammo type is accepted from any inventory class. After that,
	// the check needs Ammo to be an ancestor, so the class is created here when missing.
	if (PClass::FindClass("Ammo") == nullptr)
	{
		SetProperty(weaponcls, "Weapon.ammotype", {PropString(plain->TypeIdent.GetChars())});
		EXPECT_EQ(weapon->AmmoType1, plain);
		RUNTIME_CLASS(AInventory)->CreateDerivedClass("Ammo", RUNTIME_CLASS(AInventory)->Size);
	}
	PClassActor *ammo = static_cast<PClassActor *>(PClass::FindClass("Ammo"));
	PClassActor *shells = Derived(ammo, "Shells");
	SetProperty(weaponcls, "Weapon.ammotype2", {PropString(shells->TypeIdent.GetChars())});
	EXPECT_EQ(weapon->AmmoType2, shells);
	EXPECT_EQ(ErrorOf([&] { SetProperty(weaponcls, "Weapon.ammotype1", {PropString(plain->TypeIdent.GetChars())}); }),
	    std::string(plain->TypeIdent.GetChars()) + " does not inherit from Ammo\n");
	SetProperty(weaponcls, "Weapon.sisterweapon", {PropString("SisterDefinedLater")});
	// A sister weapon that is not yet defined still gets a class deriving from AWeapon, so it can
	// be defined later.
	ASSERT_NE(weapon->SisterWeaponType, nullptr);
	EXPECT_TRUE(weapon->SisterWeaponType->InheritsFrom(RUNTIME_CLASS(AWeapon)));
}

} // namespace

namespace
{

TEST_F(PlayerPropertyTest, ColorSets)
{
	PClassActor *pawncls = Derived(RUNTIME_CLASS(APlayerPawn), "Colored");
	// ColorSets is global, so it is cleared before and after.
	ColorSets.Clear();
	SetProperty(pawncls, "player.colorset",
	    {PropInt(1), PropString("Blue"), PropInt(112), PropInt(127), PropInt(120), PropInt(16), PropInt(31),
	        PropInt(32), PropInt(47)});
	testing::internal::CaptureStdout();
	SetProperty(pawncls, "player.colorset",
	    {PropInt(2), PropString("Green"), PropInt(96), PropInt(111), PropInt(100), PropInt(1), PropInt(2)});
	// The negative clear is refused with a message. The clear of set 1 below adds a third entry
	// with no name, rather than removing the entry.
	SetProperty(pawncls, "player.clearcolorset", {PropInt(-1)});
	const std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_NE(printed.find("Extra ranges require 4 parameters each.\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Color set number must not be negative.\n"), std::string::npos) << printed;
	SetProperty(pawncls, "player.clearcolorset", {PropInt(1)});

	ASSERT_EQ(ColorSets.Size(), 3u);
	const FPlayerClassColorSet &blue = ColorSets[0];
	EXPECT_EQ(blue.Class, pawncls);
	EXPECT_EQ(blue.Number, 1);
	EXPECT_EQ(blue.Set.Name, FName("Blue"));
	EXPECT_EQ(blue.Set.Lump, -1);
	EXPECT_EQ(blue.Set.FirstColor, 112);
	EXPECT_EQ(blue.Set.LastColor, 127);
	EXPECT_EQ(blue.Set.RepresentativeColor, 120);
	// The first set's extra group of four, 16 31 32 47, is kept as one range; the green set's two
	// extra values are too few for a group.
	ASSERT_EQ(blue.Set.NumExtraRanges, 1);
	EXPECT_EQ(blue.Set.Extra[0].RangeStart, 16);
	EXPECT_EQ(blue.Set.Extra[0].LastColor, 47);
	EXPECT_EQ(ColorSets[1].Set.NumExtraRanges, 0); // the short group is dropped
	EXPECT_EQ(ColorSets[2].Number, 1);
	EXPECT_EQ(ColorSets[2].Set.Name, NAME_None);
	ColorSets.Clear();
}

TEST_F(PlayerPropertyTest, ItemAndWeaponSounds)
{
	const TArray<sfxinfo_t> saved = S_sfx;
	S_sfx.Clear();
	// Slot 0 has the empty name, so index 0 is what an unknown sound resolves to. S_HashSounds
	// must run after the table is filled, so the names can be looked up.
	for (const char *name : {"", "item/pickup", "item/use", "weapon/ready", "weapon/up"})
	{
		sfxinfo_t sfx;
		sfx.Name = name;
		S_sfx.Push(sfx);
	}
	S_HashSounds();
	PClassActor *weaponcls = Derived(RUNTIME_CLASS(AWeapon), "Loud");
	auto *w = static_cast<AWeapon *>(ClassDefaults(weaponcls));
	SetProperty(weaponcls, "Inventory.pickupsound", {PropString("item/pickup")});
	// The upper-case name finds "item/use", so lookup ignores case.
	SetProperty(weaponcls, "Inventory.usesound", {PropString("ITEM/USE")});
	SetProperty(weaponcls, "Weapon.readysound", {PropString("weapon/ready")});
	SetProperty(weaponcls, "Weapon.upsound", {PropString("weapon/up")});
	EXPECT_EQ(w->PickupSound.GetIndex(), 1);
	EXPECT_EQ(w->UseSound.GetIndex(), 2);
	EXPECT_EQ(w->ReadySound.GetIndex(), 3);
	EXPECT_EQ(w->UpSound.GetIndex(), 4);
	SetProperty(weaponcls, "Weapon.upsound", {PropString("weapon/none")});
	EXPECT_EQ(w->UpSound.GetIndex(), 0);
	// The global sound table is put back and rehashed so later tests see the lookups they had.
	S_sfx = saved;
	S_HashSounds();
}

TEST_F(PlayerPropertyTest, IconsAreMenuGraphics)
{
	// The texture is added as a miscellaneous patch, and its name is found below whatever case is
	// used.
	const FTextureID known = TexMan.AddTexture(new FTestTexture("ICONTEST", TEXUSE_MiscPatch));
	PClassActor *itemcls = Derived(RUNTIME_CLASS(AInventory), "Shown");
	PClassActor *pawncls = Derived(RUNTIME_CLASS(APlayerPawn), "Scored");
	auto *item = static_cast<AInventory *>(ClassDefaults(itemcls));
	auto *pawn = static_cast<APlayerPawn *>(ClassDefaults(pawncls));
	// The game type is set so the GameMask cases below compare against a known game.
	gameinfo.gametype = 1;

	SetProperty(itemcls, "Inventory.icon", {PropString("icontest")});
	EXPECT_EQ(item->Icon, known);
	SetProperty(itemcls, "Inventory.althudicon", {PropString("ICONTEST")});
	EXPECT_EQ(item->AltHUDIcon, known);
	SetProperty(pawncls, "player.scoreicon", {PropString("ICONTEST")});
	EXPECT_EQ(pawn->ScoreIcon, known);
	SetProperty(itemcls, "Inventory.icon", {PropString("")});
	EXPECT_TRUE(item->Icon.isNull());

	// Missing icons: the warning, except for an item of another game.
	struct Case
	{
		PClassActor *Class;
		const char *Property;
		uint8_t GameMask;
		bool Warns;
	} cases[] = {
		{itemcls, "Inventory.icon", 0, true},
		{itemcls, "Inventory.althudicon", 1, true},
		{itemcls, "Inventory.icon", 2, false},
		{pawncls, "player.scoreicon", 2, true},
	};
	// With gametype 1, an inventory icon whose class mask is 2 stays silent, while masks 0 and 1
	// warn. The score icon warns even with mask 2.
	for (const Case &c : cases)
	{
		c.Class->GameMask = c.GameMask;
		testing::internal::CaptureStdout();
		SetProperty(c.Class, c.Property, {PropString("NOICON")});
		const std::string printed = testing::internal::GetCapturedStdout();
		const std::string expected = std::string("Icon 'NOICON' for '") + c.Class->TypeIdent.GetChars() + "' not found\n";
		EXPECT_EQ(printed.find(expected) != std::string::npos, c.Warns) << c.Property << ": " << printed;
	}
}

TEST_F(PlayerPropertyTest, DamageScreenColorHasThreeForms)
{
	PClassActor *pawncls = Derived(RUNTIME_CLASS(APlayerPawn), "Hurt");
	auto *pawn = static_cast<APlayerPawn *>(ClassDefaults(pawncls));
	PainFlashes.Clear();
	auto value = [](PalEntry c) { return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; };

	// A plain color gets full alpha. A float of 0.5 gives 0x7F (0.5 × 255 truncated), and 7 is
	// capped at 0xFF.
	SetProperty(pawncls, "player.damagescreencolor", {PropInt(0), PropInt(0xFF0000)});
	EXPECT_EQ(value(pawn->DamageFade), 0xFFFF0000u);
	SetProperty(pawncls, "player.damagescreencolor", {PropInt(1), PropString("#00ff00"), PropFloat(0.5)});
	EXPECT_EQ(value(pawn->DamageFade), 0x7F00FF00u);
	SetProperty(pawncls, "player.damagescreencolor", {PropInt(0), PropInt(0x0000FF), PropFloat(7)});
	EXPECT_EQ(value(pawn->DamageFade), 0xFF0000FFu);

	// A damage type adds a pain flash instead of changing DamageFade. With intensity -1, the
	// stored alpha is 0.
	SetProperty(pawncls, "player.damagescreencolor", {PropInt(0), PropInt(0x102030), PropFloat(-1), PropString("Fire")});
	EXPECT_EQ(value(pawn->DamageFade), 0xFF0000FFu);
	ASSERT_EQ(PainFlashes.Size(), 1u);
	EXPECT_EQ(PainFlashes[0].Class, pawncls);
	EXPECT_EQ(PainFlashes[0].DamageType, NAME_Fire);
	EXPECT_EQ(value(PainFlashes[0].Color), 0x00102030u);
	PainFlashes.Clear();
}

TEST_F(PlayerPropertyTest, ColorSetFileNeedsItsLump)
{
	PClassActor *pawncls = Derived(RUNTIME_CLASS(APlayerPawn), "Filed");
	ColorSets.Clear();
	// No data files are open: the lump is missing and the set ignored.
	SetProperty(pawncls, "player.colorsetfile", {PropInt(3), PropString("Gold"), PropString("NOLUMP"), PropInt(160)});
	EXPECT_EQ(ColorSets.Size(), 0u);
	testing::internal::CaptureStdout();
	SetProperty(pawncls, "player.colorsetfile", {PropInt(-2), PropString("Gold"), PropString("NOLUMP"), PropInt(160)});
	EXPECT_NE(testing::internal::GetCapturedStdout().find("Color set number must not be negative.\n"), std::string::npos);
	EXPECT_EQ(ColorSets.Size(), 0u);
}

TEST_F(PlayerPropertyTest, ColorSetFileAndIconsOfTheEngineData)
{
	TempDir dir;
	TArray<FString> names;
	names.Push(FString(WriteArchive(dir, "engine.wad", WadBuilder().Lump("DEFS", TextBytes("x")).Build()).c_str()));
	names.Push(FString(
	    WriteArchive(dir, "mod.wad", WadBuilder().Lump("MODDEFS", TextBytes("x")).Lump("GOLDMAP", 256).Build()).c_str()));
	// The first file opened is treated as the engine's data here. The 256-byte GOLDMAP lump is in
	// the second file.
	Wads.InitMultipleFiles(names);
	PClassActor *pawncls = Derived(RUNTIME_CLASS(APlayerPawn), "Golden");
	ColorSets.Clear();
	SetProperty(pawncls, "player.colorsetfile", {PropInt(3), PropString("Gold"), PropString("GOLDMAP"), PropInt(160)});
	ASSERT_EQ(ColorSets.Size(), 1u);
	EXPECT_EQ(ColorSets[0].Class, pawncls);
	EXPECT_EQ(ColorSets[0].Number, 3);
	EXPECT_EQ(ColorSets[0].Set.Name, FName("Gold"));
	// A set read from a lump keeps its lump index and representative color; FirstColor is 0 and
	// there are no extra ranges.
	EXPECT_EQ(ColorSets[0].Set.Lump, Wads.CheckNumForName("GOLDMAP"));
	EXPECT_EQ(ColorSets[0].Set.RepresentativeColor, 160);
	EXPECT_EQ(ColorSets[0].Set.FirstColor, 0);
	EXPECT_EQ(ColorSets[0].Set.NumExtraRanges, 0);
	ColorSets.Clear();

	// A missing inventory icon of the engine's own data says nothing; the
	// same from a mod warns.
	PClassActor *itemcls = Derived(RUNTIME_CLASS(AInventory), "Core");
	for (const char *lump : {"DEFS", "MODDEFS"})
	{
		Baggage bag;
		bag.DefinedClass = itemcls;
		// LumpIndex tells SetProperty which file the definition came from; only the lump in the
		// mod's file warns about the missing icon.
		bag.LumpIndex = Wads.CheckNumForName(lump);
		testing::internal::CaptureStdout();
		SetProperty(itemcls, "Inventory.icon", {PropString("NOICON")}, &bag);
		const std::string printed = testing::internal::GetCapturedStdout();
		EXPECT_EQ(printed.find("Icon 'NOICON'") != std::string::npos, strcmp(lump, "MODDEFS") == 0) << lump << printed;
	}
	// The opened files are closed so later tests start with no data files.
	Wads.DeleteAll();
}

} // namespace
