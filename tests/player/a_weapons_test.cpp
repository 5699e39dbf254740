// Weapons whose classes are written in YScript on the engine archive: the
// ammunition checks and use, the states the weapon layer asks for, the
// return after a morph, the start-up check of the four states, and what
// the archive's weapon class gives scripts.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/checkposition_testing.h"
#include "core/standinlog.h"
#include "playsim/tick_testing.h"
#include "sound/s_sound.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"

namespace
{

// Compiles a small YScript archive of ammunition, power, pawn, monster and weapon classes, then
// drives AWeapon's native ammunition checks, ammunition spending, state lookups, post-morph return
// and sound precaching on instances of those classes. Each test compiles the archive through the
// fixture, builds player 0's body with Body, and hangs weapons and ammunition items on it with
// Armed or Make, which link them into the owner's inventory chain. TestSpender calls the same
// natives from script code, so the script-facing path is checked against the native one. The
// fixture zeroes dmflags and TearDown clears player 0, because players, playeringame and dmflags
// are global and later tests start from them.
constexpr const char *WeaponScript = "version \"2.4\"\n"
                               "class TestShells : Ammo {}\n"
                               "class TestCells : Ammo {}\n"
                               "class TestEndless : PowerInfiniteAmmo {}\n"
                               "class TestBody : PlayerPawn {}\n"
                               "class TestMonster : Actor {}\n"
                               // Every state a weapon may have, and the
                               // archive's answers for them.
                               "class TestRifle : Weapon\n"
                               "{\n"
                               "\tstates\n"
                               "\t{\n"
                               "\tSelect: TNT1 A 1; loop;\n"
                               "\tDeselect: TNT1 B 1; loop;\n"
                               "\tReady: TNT1 C 1; loop;\n"
                               "\tFire: TNT1 D 1; goto Ready;\n"
                               "\tHold: TNT1 E 1; goto Ready;\n"
                               "\tAltFire: TNT1 F 1; goto Ready;\n"
                               "\tZoom: TNT1 G 1; goto Ready;\n"
                               "\t}\n"
                               "}\n"
                               // No alternate attack; its own states.
                               "class TestPistol : Weapon\n"
                               "{\n"
                               "\toverride State GetUpState() { return FindState(\"Ready\"); }\n"
                               "\toverride State GetAtkState(bool hold) { return hold ? null : FindState(\"Fire\"); }\n"
                               "\tstates\n"
                               "\t{\n"
                               "\tSelect: Deselect: TNT1 A 1; loop;\n"
                               "\tReady: TNT1 B 1; loop;\n"
                               "\tFire: TNT1 C 1; goto Ready;\n"
                               "\t}\n"
                               "}\n"
                               // A base that only sets properties.
                               "class TestBase : Weapon\n"
                               "{\n"
                               "\tdefault { Weapon.AmmoUse 2; }\n"
                               "}\n"
                               // Reaches the natives and fields from script
                               // code.
                               "class TestSpender : Weapon\n"
                               "{\n"
                               "\tbool had;\n"
                               "\toverride bool Use(bool pickup)\n"
                               "\t{\n"
                               "\t\thad = CheckAmmo(FIRE_PRIMARY, false, true, 3);\n"
                               "\t\tReloadCounter = AmmoUse1 * 100 + AmmoUse2;\n"
                               "\t\tMoveCombatDist = YAdjust * 2;\n"
                               "\t\tbAltFire = bDehAmmo;\n"
                               "\t\tCrosshair = Ammo1.Amount;\n"
                               "\t\treturn DepleteAmmo(pickup, true, 3);\n"
                               "\t}\n"
                               "\tstates\n"
                               "\t{\n"
                               "\tSelect: Deselect: Fire: Ready: TNT1 A 1; loop;\n"
                               "\t}\n"
                               "}\n";

// Fixture over TickTest that holds the compiled script classes, an FScopedFunctions scope and a
// temporary directory for the archive; Compile must run before Class, Make or Armed can find any
// Test class.
class WeaponTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// ATestSlammer gets its default instance only once; later SetUp calls see it non-null and
		// skip the initialization.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		// dmflags is saved and zeroed so that a DF_INFINITE_AMMO left by one test cannot make
		// another test's checks pass; TearDown puts the saved value back.
		SavedDmflags = *dmflags;
		dmflags = 0;
		ResetWorldStandIns();
	}
	void TearDown() override
	{
		dmflags = SavedDmflags;
		// Player 0's weapon layers, weapons, refire and body are cleared so that the next test's
		// Body starts from an empty record.
		players[0].DestroyPSprites();
		players[0].ReadyWeapon = nullptr;
		players[0].PendingWeapon = nullptr;
		players[0].refire = 0;
		players[0].mo = nullptr;
		playeringame[0] = false;
		ResetWorldStandIns();
		TickTest::TearDown();
	}

	// Compiles the script as weapons.wad inside Dir; errors land in Error and printed output in
	// Printed, which each test asserts on before it uses a class.
	void Compile(const char *script = WeaponScript)
	{
		ScriptedClasses.Compile(Dir, "weapons.wad", script, Error, Printed);
	}

	static PClassActor *Class(const char *name)
	{
		// FindClass gives null for an unknown name, and dyn_cast also gives null for a class that
		// is not an actor class; either way the EXPECT reports the name.
		auto *cls = dyn_cast<PClassActor>(PClass::FindClass(FName(name)));
		EXPECT_NE(cls, nullptr) << name;
		return cls;
	}

	template<class T = AInventory> static T *Make(const char *classname, AActor *owner = nullptr)
	{
		// The new item goes on the front of the owner's inventory chain: it takes the old head as
		// its Inv and becomes owner->Inv, so the item made last comes first.
		auto *item = static_cast<T *>(Class(classname)->CreateNew());
		if (owner != nullptr)
		{
			item->Owner = owner;
			item->Inv = owner->Inv;
			owner->Inv = item;
		}
		return item;
	}

	static AActor *Monster() { return static_cast<AActor *>(Class("TestMonster")->CreateNew()); }

	// Player 1's body, in the game.
	APlayerPawn *Body()
	{
		auto *body = static_cast<APlayerPawn *>(MakePlayer(0, Class("TestBody"), "body"));
		// WP_NOCHANGE means no switch is pending; tests compare PendingWeapon against it to tell
		// whether a check asked for a switch.
		players[0].PendingWeapon = WP_NOCHANGE;
		return body;
	}

	// A weapon of the class held by owner, using 2 shells and 3 cells a
	// shot, with the amounts of ammunition given (-1: no item of that kind).
	AWeapon *Armed(const char *classname, AActor *owner, int shells, int cells, uint32_t flags = 0)
	{
		// The weapon is made first, then the shells, then the cells, so the owner's chain reads
		// cells, shells, weapon.
		auto *weapon = Make<AWeapon>(classname, owner);
		weapon->WeaponFlags = flags;
		weapon->AmmoUse1 = 2;
		weapon->AmmoUse2 = 3;
		// A negative amount means no item at all and a null link; 0 makes an empty item, which
		// CheckAmmo treats differently from a missing one.
		weapon->Ammo1 = shells >= 0 ? Make("TestShells", owner) : nullptr;
		weapon->Ammo2 = cells >= 0 ? Make("TestCells", owner) : nullptr;
		if (weapon->Ammo1 != nullptr)
			weapon->Ammo1->Amount = shells;
		if (weapon->Ammo2 != nullptr)
			weapon->Ammo2->Amount = cells;
		return weapon;
	}

	template<class T> static T &Field(DObject *obj, const char *name)
	{
		// Finds the field by name in the object's class symbols and reads it at its byte offset; T
		// has to match the field's script type for the reinterpret_cast to read it correctly.
		auto *field = dyn_cast<PField>(obj->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return *reinterpret_cast<T *>(reinterpret_cast<char *>(obj) + field->FieldOffset);
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
	// Put back into dmflags by TearDown.
	int SavedDmflags = 0;
};

TEST_F(WeaponTest, CheckAmmoCountsTheModesAmmunition)
{
	Compile();
	ASSERT_EQ(Error, "") << Printed;
	// Marks a missing ammunition item in the table below.
	constexpr int none = -1;
	struct Case
	{
		const char *what;
		const char *cls;
		uint32_t flags;
		int shells, cells; // -1: no ammunition item; uses 2 and 3
		int mode;
		// Passed as CheckAmmo's third argument; with it set, the optional-ammunition flags no
		// longer let an empty weapon fire.
		bool required;
		// -1 passes no count; with WIF_DEHAMMO a count replaces the primary use, while FIRE_EITHER
		// and unpatched weapons ignore it.
		int count;
		bool enough;
	} cases[] = {
	    {"primary: enough shells", "TestRifle", 0, 2, 0, FIRE_PRIMARY, false, -1, true},
	    {"primary: too few shells", "TestRifle", 0, 1, 9, FIRE_PRIMARY, false, -1, false},
	    {"primary without a shell item", "TestRifle", 0, none, 9, FIRE_PRIMARY, false, -1, false},
	    {"optional primary ammunition", "TestRifle", WIF_AMMO_OPTIONAL, 0, 0, FIRE_PRIMARY, false, -1, true},
	    {"optional, but required", "TestRifle", WIF_AMMO_OPTIONAL, 0, 0, FIRE_PRIMARY, true, -1, false},
	    {"the alternate's being optional", "TestRifle", WIF_ALT_AMMO_OPTIONAL, 0, 0, FIRE_PRIMARY, false, -1, false},
	    {"alternate: enough cells", "TestRifle", 0, 0, 3, FIRE_ALT, false, -1, true},
	    {"alternate: too few cells", "TestRifle", 0, 9, 2, FIRE_ALT, false, -1, false},
	    {"optional alternate ammunition", "TestRifle", WIF_ALT_AMMO_OPTIONAL, 0, 0, FIRE_ALT, false, -1, true},
	    {"optional alternate, but required", "TestRifle", WIF_ALT_AMMO_OPTIONAL, 0, 0, FIRE_ALT, true, -1, false},
	    {"primary uses both: both enough", "TestRifle", WIF_PRIMARY_USES_BOTH, 2, 3, FIRE_PRIMARY, false, -1, true},
	    {"primary uses both: cells short", "TestRifle", WIF_PRIMARY_USES_BOTH, 2, 2, FIRE_PRIMARY, false, -1, false},
	    {"uses both, check both: one is enough", "TestRifle", WIF_PRIMARY_USES_BOTH | WIF_AMMO_CHECKBOTH, 0, 3,
	        FIRE_PRIMARY, false, -1, true},
	    {"uses both, check both: neither", "TestRifle", WIF_PRIMARY_USES_BOTH | WIF_AMMO_CHECKBOTH, 1, 2, FIRE_PRIMARY,
	        false, -1, false},
	    {"check both: the other type for primary", "TestRifle", WIF_AMMO_CHECKBOTH, 0, 3, FIRE_PRIMARY, false, -1,
	        true},
	    {"alternate uses both: shells short", "TestRifle", WIF_ALT_USES_BOTH, 1, 3, FIRE_ALT, false, -1, false},
	    {"alternate uses both: both enough", "TestRifle", WIF_ALT_USES_BOTH, 2, 3, FIRE_ALT, false, -1, true},
	    {"no alternate attack: cells do not count", "TestPistol", 0, 9, 9, FIRE_ALT, false, -1, false},
	    {"no alternate attack, optional", "TestPistol", WIF_ALT_AMMO_OPTIONAL, 0, 0, FIRE_ALT, false, -1, true},
	    {"no alternate attack, optional but required", "TestPistol", WIF_ALT_AMMO_OPTIONAL, 9, 9, FIRE_ALT, true, -1,
	        false},
	    {"no alternate attack, check both with shells", "TestPistol", WIF_AMMO_CHECKBOTH, 2, 0, FIRE_ALT, false, -1,
	        true},
	    {"no alternate attack, check both without", "TestPistol", WIF_AMMO_CHECKBOTH, 1, 9, FIRE_ALT, false, -1,
	        false},
	    {"another mode is primary: shells short", "TestRifle", 0, 1, 9, 7, false, -1, false},
	    {"another mode is primary: enough", "TestRifle", 0, 2, 0, -3, false, -1, true},
	    {"either: the alternate's cells", "TestRifle", 0, 1, 3, FIRE_EITHER, false, -1, true},
	    {"either: neither", "TestRifle", 0, 1, 2, FIRE_EITHER, false, -1, false},
	    {"either ignores the count", "TestRifle", WIF_DEHAMMO, 1, 0, FIRE_EITHER, false, 1, false},
	    {"patched, no shell item: free", "TestRifle", WIF_DEHAMMO, none, 0, FIRE_PRIMARY, false, -1, true},
	    {"patched: the count replaces the use", "TestRifle", WIF_DEHAMMO, 1, 0, FIRE_PRIMARY, false, 1, true},
	    {"patched: a larger count", "TestRifle", WIF_DEHAMMO, 1, 0, FIRE_PRIMARY, false, 2, false},
	    {"patched: no count, the use", "TestRifle", WIF_DEHAMMO, 1, 0, FIRE_PRIMARY, false, -1, false},
	    {"unpatched: the count is not used", "TestRifle", 0, 1, 0, FIRE_PRIMARY, false, 1, false},
	};
	// Each case gets a fresh body and weapon, so items linked by one case do not reach the next.
	// For example, the third case has no shell item and 9 cells: the primary mode only looks at
	// shells, so it fails. The modes 7 and -3 behave as primary, and "patched: the count replaces
	// the use" passes because 1 shell meets a count of 1, where the use of 2 would not.
	for (const Case &c : cases)
	{
		APlayerPawn *body = Body();
		AWeapon *weapon = Armed(c.cls, body, c.shells, c.cells, c.flags);
		// The second argument, false, asks for no switch when the check fails.
		EXPECT_EQ(weapon->CheckAmmo(c.mode, false, c.required, c.count), c.enough) << c.what;
		// Without switching, nothing else happens.
		EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE) << c.what;
	}
	// A use of 0 needs no ammunition item.
	AWeapon *free = Armed("TestRifle", Body(), none, none);
	// With no item on either link, a primary use of 0 passes even when ammunition is required,
	// while the alternate's use of 3 still fails.
	free->AmmoUse1 = 0;
	EXPECT_TRUE(free->CheckAmmo(FIRE_PRIMARY, false, true));
	EXPECT_FALSE(free->CheckAmmo(FIRE_ALT, false, true));
	// The recorded call list stays empty through all the checks.
	EXPECT_EQ(StandInCalls(), std::vector<std::string>());
}

TEST_F(WeaponTest, InfiniteAmmoPassesEveryCheckAndSpendsNothing)
{
	Compile();
	ASSERT_EQ(Error, "") << Printed;
	// The server setting.
	APlayerPawn *body = Body();
	AWeapon *rifle = Armed("TestRifle", body, 0, 0, 0);
	// With DF_INFINITE_AMMO every mode passes even with empty items and required ammunition, and
	// DepleteAmmo reports success while leaving the 5 shells untouched.
	dmflags = DF_INFINITE_AMMO;
	EXPECT_TRUE(rifle->CheckAmmo(FIRE_PRIMARY, true, true));
	EXPECT_TRUE(rifle->CheckAmmo(FIRE_ALT, true, true));
	rifle->Ammo1->Amount = 5;
	EXPECT_TRUE(rifle->DepleteAmmo(false));
	EXPECT_EQ(rifle->Ammo1->Amount, 5);
	dmflags = 0;
	// Clearing the flag brings back the real count: 0 cells against a use of 3 fails.
	EXPECT_FALSE(rifle->CheckAmmo(FIRE_ALT, false));

	// A power of the class or a subclass in the owner's inventory.
	for (const char *power : {"PowerInfiniteAmmo", "TestEndless"})
	{
		AWeapon *held = Armed("TestRifle", Body(), 0, 0, 0);
		EXPECT_FALSE(held->CheckAmmo(FIRE_PRIMARY, false)) << power;
		// Linking the power into the owner's inventory is enough; the subclass TestEndless counts
		// like PowerInfiniteAmmo itself.
		Make(power, held->Owner);
		EXPECT_TRUE(held->CheckAmmo(FIRE_PRIMARY, false)) << power;
		EXPECT_TRUE(held->DepleteAmmo(true)) << power;
		// DepleteAmmo(true) spends for the alternate mode, so the cells would have been taken;
		// they stay at 0.
		EXPECT_EQ(held->Ammo2->Amount, 0) << power;
	}
}

TEST_F(WeaponTest, AnEmptyWeaponSwitchesOnlyWhenAsked)
{
	Compile();
	ASSERT_EQ(Error, "") << Printed;
	APlayerPawn *body = Body();
	// The spare pistol has optional ammunition, so it can be chosen while empty; the rifle has 1
	// shell and 2 cells against uses of 2 and 3, so neither of its modes can fire.
	AWeapon *spare = Armed("TestPistol", body, 0, 0, WIF_AMMO_OPTIONAL);
	AWeapon *rifle = Armed("TestRifle", body, 1, 2, 0);
	// The rifle is preferred while it can fire.
	rifle->SelectionOrder = 1;
	spare->SelectionOrder = 2;
	players[0].ReadyWeapon = rifle;

	// With false for the switch argument the check only reports the shortage; with true it also
	// picks the spare and starts lowering the rifle.
	EXPECT_FALSE(rifle->CheckAmmo(FIRE_PRIMARY, false));
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);
	EXPECT_FALSE(rifle->CheckAmmo(FIRE_PRIMARY, true));
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), spare);
	// The rifle in hand is being lowered for the spare.
	auto loweredState = [&]() -> FState * {
		DPSprite *layer = players[0].FindPSprite(LAYER_WEAPON);
		return layer != nullptr ? layer->CurState : nullptr;
	};
	EXPECT_EQ(loweredState(), rifle->FindState(FName("Deselect")));

	// Either mode switches once, when both fail.
	players[0].DestroyPSprites();
	players[0].PendingWeapon = WP_NOCHANGE;
	// 1 of 2 shells and 2 of 3 cells both fall short, so FIRE_EITHER fails and switches.
	EXPECT_FALSE(rifle->CheckAmmo(FIRE_EITHER, true));
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), spare);
	EXPECT_EQ(loweredState(), rifle->FindState(FName("Deselect")));
	HeardLog().Clear();
	players[0].PendingWeapon = WP_NOCHANGE;
	// With 3 cells the alternate mode passes, so FIRE_EITHER succeeds and leaves the pending
	// weapon alone.
	rifle->Ammo2->Amount = 3;
	EXPECT_TRUE(rifle->CheckAmmo(FIRE_EITHER, true));
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);

	// A monster's weapon has nobody to switch.
	AActor *monster = Monster();
	AWeapon *carried = Armed("TestRifle", monster, 0, 0, 0);
	// A monster owner has no player record, so a failing check that asks for a switch has nothing
	// to change.
	EXPECT_FALSE(carried->CheckAmmo(FIRE_PRIMARY, true));
	EXPECT_EQ(StandInCalls(), std::vector<std::string>());
}

// A weapon lying in the world: no power to look for and nobody to switch;
// the server setting still holds and its ammunition links still count.
TEST_F(WeaponTest, AWeaponWithoutAnOwnerChecksAndSpendsItsOwnLinks)
{
	Compile();
	ASSERT_EQ(Error, "") << Printed;
	AWeapon *loose = Make<AWeapon>("TestRifle");
	// Uses of 2 shells and 1 cell, with both ammunition links still null.
	loose->AmmoUse1 = 2;
	loose->AmmoUse2 = 1;
	EXPECT_FALSE(loose->CheckAmmo(FIRE_PRIMARY, true));
	EXPECT_FALSE(loose->CheckAmmo(FIRE_EITHER, true));
	// DepleteAmmo checks first by default, so with no items it fails; with checking turned off it
	// reports success although there is nothing to take.
	EXPECT_FALSE(loose->DepleteAmmo(false));
	EXPECT_TRUE(loose->DepleteAmmo(false, false));
	loose->Ammo1 = Make("TestShells");
	loose->Ammo1->Amount = 3;
	// With 3 shells linked the primary check passes, and spending takes 2, leaving 1.
	EXPECT_TRUE(loose->CheckAmmo(FIRE_PRIMARY, true));
	EXPECT_TRUE(loose->DepleteAmmo(false));
	EXPECT_EQ(loose->Ammo1->Amount, 1);
	// DF_INFINITE_AMMO applies even to a weapon with no owner.
	dmflags = DF_INFINITE_AMMO;
	EXPECT_TRUE(loose->CheckAmmo(FIRE_PRIMARY, true, true));
	EXPECT_EQ(StandInCalls(), std::vector<std::string>());
}

TEST_F(WeaponTest, DepleteAmmoSpendsTheModesUsesAndStopsAtZero)
{
	Compile();
	ASSERT_EQ(Error, "") << Printed;
	constexpr int none = -1;
	struct Case
	{
		const char *what;
		const char *cls;
		uint32_t flags;
		int shells, cells; // uses 2 and 3
		// alt picks the mode; checkfirst makes DepleteAmmo run the ammunition check first and
		// spend nothing when that check fails.
		bool alt, checkfirst;
		// -1 passes no count; with WIF_DEHAMMO a count replaces the primary use, and a count of 0
		// spends nothing.
		int count;
		bool result;
		int shellsleft, cellsleft;
	} cases[] = {
	    {"primary", "TestRifle", 0, 5, 5, false, true, -1, true, 3, 5},
	    {"primary uses both", "TestRifle", WIF_PRIMARY_USES_BOTH, 5, 5, false, true, -1, true, 3, 2},
	    {"alternate", "TestRifle", 0, 5, 5, true, true, -1, true, 5, 2},
	    {"alternate uses both", "TestRifle", WIF_ALT_USES_BOTH, 5, 5, true, true, -1, true, 3, 2},
	    {"too few, checked", "TestRifle", 0, 1, 5, false, true, -1, false, 1, 5},
	    {"too few, unchecked: down to 0", "TestRifle", 0, 1, 5, false, false, -1, true, 0, 5},
	    {"both too few, unchecked", "TestRifle", WIF_ALT_USES_BOTH, 1, 1, true, false, -1, true, 0, 0},
	    {"patched: the count", "TestRifle", WIF_DEHAMMO, 5, 5, false, true, 1, true, 4, 5},
	    {"patched: a count of 0", "TestRifle", WIF_DEHAMMO, 5, 5, false, true, 0, true, 5, 5},
	    {"patched, no count: the use", "TestRifle", WIF_DEHAMMO, 5, 5, false, true, -1, true, 3, 5},
	    {"unpatched: the use, not the count", "TestRifle", 0, 5, 5, false, true, 1, true, 3, 5},
	    {"patched alternate: the use", "TestRifle", WIF_DEHAMMO | WIF_ALT_USES_BOTH, 5, 5, true, true, 1, true, 3,
	        2},
	    {"no cell item: skipped", "TestRifle", 0, 5, none, true, false, -1, true, 5, none},
	    {"no alternate attack, checked", "TestPistol", 0, 5, 5, true, true, -1, false, 5, 5},
	};
	// Each case starts from a fresh body. For example, "too few, unchecked" has 1 shell against a
	// use of 2: without the check it still succeeds, and the shells stop at 0 rather than going to
	// -1. "patched alternate" shows that the alternate mode ignores the count: shells and cells
	// drop by their uses of 2 and 3.
	for (const Case &c : cases)
	{
		AWeapon *weapon = Armed(c.cls, Body(), c.shells, c.cells, c.flags);
		EXPECT_EQ(weapon->DepleteAmmo(c.alt, c.checkfirst, c.count), c.result) << c.what;
		EXPECT_EQ(weapon->Ammo1->Amount, c.shellsleft) << c.what;
		// Without a cell item Ammo2 is null, so only the shells are compared.
		if (c.cells != none)
		{
			EXPECT_EQ(weapon->Ammo2->Amount, c.cellsleft) << c.what;
		}
	}
	// None of the cases, the failing checked ones included, asked for a switch.
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);

	// A class may give a negative use; the amount does not wrap.
	AWeapon *odd = Armed("TestRifle", Body(), 5, 0);
	// 5 minus INT_MIN would be 5 + 2147483648, past INT_MAX, so the amount is held at INT_MAX.
	odd->AmmoUse1 = INT_MIN;
	EXPECT_TRUE(odd->DepleteAmmo(false));
	EXPECT_EQ(odd->Ammo1->Amount, INT_MAX);
}

TEST_F(WeaponTest, TheLayerGetsTheStatesOfTheScriptClass)
{
	Compile();
	ASSERT_EQ(Error, "") << Printed;
	auto *rifle = Make<AWeapon>("TestRifle");
	// Gives the state under a label of the weapon's class, or null when the class has no such
	// label.
	auto label = [](AWeapon *weapon, const char *name) { return weapon->FindState(FName(name)); };
	// The archive's answers: the usual labels.
	EXPECT_EQ(rifle->GetUpState(), label(rifle, "Select"));
	EXPECT_EQ(rifle->GetDownState(), label(rifle, "Deselect"));
	EXPECT_EQ(rifle->GetReadyState(), label(rifle, "Ready"));
	EXPECT_EQ(rifle->GetAtkState(false), label(rifle, "Fire"));
	// The rifle has a Hold label, so the held attack differs from the first; both alternate
	// lookups land on AltFire because the class has no separate held alternate label.
	EXPECT_EQ(rifle->GetAtkState(true), label(rifle, "Hold"));
	EXPECT_EQ(rifle->GetAltAtkState(false), label(rifle, "AltFire"));
	EXPECT_EQ(rifle->GetAltAtkState(true), label(rifle, "AltFire"));
	EXPECT_NE(rifle->GetUpState(), nullptr);
	EXPECT_NE(rifle->GetAtkState(true), rifle->GetAtkState(false));
	// Extra buttons find their labels; a missing one is null.
	EXPECT_EQ(rifle->GetStateForButtonName(FName("Zoom")), label(rifle, "Zoom"));
	EXPECT_NE(rifle->GetStateForButtonName(FName("Zoom")), nullptr);
	EXPECT_EQ(rifle->GetStateForButtonName(FName("Reload")), nullptr);

	// A class's own overrides; a label it lacks is null.
	auto *pistol = Make<AWeapon>("TestPistol");
	EXPECT_EQ(pistol->GetUpState(), label(pistol, "Ready"));
	EXPECT_EQ(pistol->GetDownState(), label(pistol, "Deselect"));
	EXPECT_EQ(pistol->GetAtkState(false), label(pistol, "Fire"));
	EXPECT_EQ(pistol->GetAtkState(true), nullptr);
	EXPECT_EQ(pistol->GetAltAtkState(false), nullptr);
	// A base without states has none to give.
	auto *base = Make<AWeapon>("TestBase");
	EXPECT_EQ(base->GetUpState(), nullptr);
	EXPECT_EQ(base->GetReadyState(), nullptr);
}

TEST_F(WeaponTest, AfterAMorphTheWeaponRisesFromTheBottom)
{
	Compile();
	ASSERT_EQ(Error, "") << Printed;
	APlayerPawn *body = Body();
	auto *rifle = Make<AWeapon>("TestRifle", body);
	auto *other = Make<AWeapon>("TestPistol", body);
	players[0].ReadyWeapon = rifle;
	// GetPSprite makes the weapon layer for the ready rifle; x, oldx and y are then set to values
	// that make the reset visible.
	DPSprite *layer = players[0].GetPSprite(LAYER_WEAPON);
	ASSERT_NE(layer, nullptr);
	layer->x = 6;
	layer->oldx = 1;
	layer->y = layer->oldy = RAISED_Y;
	// Before the call the player is mid-switch: no ready weapon, the pistol pending and refire at
	// 4.
	players[0].ReadyWeapon = nullptr;
	players[0].PendingWeapon = other;
	players[0].refire = 4;

	// PostMorphWeapon makes the rifle ready again, clears the pending switch and refire, and
	// reuses the same layer: y drops to LOWERED_Y with oldy 128, x is copied into oldx, and the
	// layer starts at Select with the rifle as caller.
	rifle->PostMorphWeapon();
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);
	EXPECT_EQ(players[0].ReadyWeapon, rifle);
	EXPECT_EQ(players[0].refire, 0);
	ASSERT_EQ(players[0].FindPSprite(LAYER_WEAPON), layer);
	EXPECT_EQ(layer->y, LOWERED_Y);
	EXPECT_EQ(layer->oldy, 128.);
	EXPECT_EQ(layer->x, 6.);
	EXPECT_EQ(layer->oldx, 6.);
	EXPECT_EQ(layer->CurState, rifle->FindState(FName("Select")));
	EXPECT_EQ(layer->GetCaller(), rifle);

	// Without an owner, or with one that is not a player's: nothing.
	players[0].PendingWeapon = other;
	auto *loose = Make<AWeapon>("TestRifle");
	loose->PostMorphWeapon();
	Make<AWeapon>("TestRifle", Monster())->PostMorphWeapon();
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), other);
	EXPECT_EQ(players[0].ReadyWeapon, rifle);
}

TEST_F(WeaponTest, ScriptsReachTheWeaponNativesAndFields)
{
	Compile();
	ASSERT_EQ(Error, "") << Printed;
	// With WIF_DEHAMMO, 4 shells and 5 cells, TestSpender's Use checks and spends with a count of
	// 3. On the first call 4 >= 3, so had is true; ReloadCounter is 2*100+3 = 203; MoveCombatDist
	// is 1.5*2 = 3; bAltFire copies bDehAmmo; Crosshair records the 4 shells before spending,
	// which leaves 1.
	AWeapon *spender = Armed("TestSpender", Body(), 4, 5, WIF_DEHAMMO);
	spender->YAdjust = 1.5f;
	// The count of 3 replaces the use of 2.
	EXPECT_TRUE(spender->CallUse(false));
	EXPECT_TRUE(Field<bool>(spender, "had"));
	EXPECT_EQ(spender->Ammo1->Amount, 1);
	EXPECT_EQ(spender->ReloadCounter, 203);
	EXPECT_EQ(spender->MoveCombatDist, 3.);
	EXPECT_TRUE(spender->bAltFire);
	EXPECT_EQ(spender->Crosshair, 4);
	// On the second call 1 shell is short of 3, so the check and the checked spending both fail
	// and nothing is taken.
	EXPECT_FALSE(spender->CallUse(false));
	EXPECT_FALSE(Field<bool>(spender, "had"));
	EXPECT_EQ(spender->Ammo1->Amount, 1);
	// The alternate mode: the cells' use of 3, whatever the count.
	spender->WeaponFlags = 0;
	EXPECT_FALSE(spender->CallUse(true)); // no alternate attack
	// WIF_AMMO_CHECKBOTH with 2 shells lets the alternate mode through on a weapon without
	// AltFire, as in CheckAmmo's no-alternate cases; the cells drop from 5 to 2, and bAltFire now
	// copies a cleared bDehAmmo.
	spender->WeaponFlags = WIF_AMMO_CHECKBOTH;
	spender->Ammo1->Amount = 2;
	EXPECT_TRUE(spender->CallUse(true));
	EXPECT_EQ(spender->Ammo2->Amount, 2);
	EXPECT_FALSE(spender->bAltFire);
}

TEST_F(WeaponTest, PrecachingMarksTheItemsAndTheWeaponsSounds)
{
	Compile();
	ASSERT_EQ(Error, "") << Printed;
	// S_sfx is global, so it is copied here and put back, with its hash rebuilt, at the end; the
	// added sounds then do not reach other tests.
	const TArray<sfxinfo_t> saved = S_sfx;
	// An empty table first gets an entry of its own, so the test sounds do not take the first
	// slot.
	if (S_sfx.Size() == 0)
		S_AddSoundLump("{ no sound }", -1);
	const FSoundID pickup(S_AddSoundLump("test/pickup", -1));
	const FSoundID up(S_AddSoundLump("test/up", -1));
	const FSoundID ready(S_AddSoundLump("test/ready", -1));
	const FSoundID unused(S_AddSoundLump("test/unused", -1));
	auto *rifle = Make<AWeapon>("TestRifle");
	rifle->PickupSound = pickup;
	rifle->UpSound = up;
	rifle->ReadySound = ready;
	// Only the pickup, up and ready sounds are set on the rifle, so only those three may be
	// marked; the unused sound is the control.
	rifle->MarkPrecacheSounds();
	EXPECT_TRUE(S_sfx[pickup.GetIndex()].IsUsed);
	EXPECT_TRUE(S_sfx[up.GetIndex()].IsUsed);
	EXPECT_TRUE(S_sfx[ready.GetIndex()].IsUsed);
	EXPECT_FALSE(S_sfx[unused.GetIndex()].IsUsed);
	S_sfx = saved;
	S_HashSounds();
}

} // namespace
