// The player pawn's weapons and items: the best weapon, the switch after
// a pickup, the inventory bar selection, item use, and what a cooperative
// respawn keeps of the old body.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actors/info.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "support/item_scripts.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

namespace
{

using PawnItemsLog = std::vector<std::string>;

class PawnItemsTest : public ::testing::Test
{
protected:
	// Every sound the game starts is heard, and noted in StandInLog.
	FSoundHarness HeardSounds{FSoundHarness::HearGame};
	void SetUp() override
	{
		ResetWorldStandIns();
		SavedDmflags = *dmflags;
		SavedFlags2 = level.flags2;
		SavedConsole = consoleplayer;
		consoleplayer = 0;
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "PawnItemsBody");
		Item = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "PawnItemsThing");
		Gun = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "PawnItemsGun");
		Shells = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "PawnItemsShells");
		Body = static_cast<APlayerPawn *>(MakePlayer(0, Pawn, "body"));
		Body->health = 100;
		players[0].PendingWeapon = WP_NOCHANGE;
		InstallItemScripts();
	}
	void TearDown() override
	{
		dmflags = SavedDmflags;
		level.flags2 = SavedFlags2;
		consoleplayer = SavedConsole;
		players[0].PendingWeapon = nullptr;
		players[0].ReadyWeapon = nullptr;
		players[0].timefreezer = 0;
		players[0].WeaponState = 0;
		players[0].DestroyPSprites();
		ResetWorldStandIns();
	}

	// A weapon in the body's chain, appended after the items there.
	AWeapon *Weapon(const char *tag, int order, uint32_t flags = 0)
	{
		auto *weapon = static_cast<AWeapon *>(MakeActor(Gun, tag));
		weapon->SelectionOrder = order;
		weapon->WeaponFlags = flags;
		Append(weapon);
		return weapon;
	}
	AInventory *Thing(PClassActor *cls, const char *tag, int amount, uint32_t flags = 0)
	{
		auto *item = static_cast<AInventory *>(MakeActor(cls, tag));
		item->Amount = amount;
		item->ItemFlags = flags;
		return item;
	}
	// Chain order is the order of the calls, as a test reads it.
	void Append(AInventory *item, AActor *owner = nullptr)
	{
		if (owner == nullptr)
			owner = Body;
		TGCPtr<AInventory> *link = &owner->Inv;
		while (link->Get() != nullptr)
			link = &(*link)->Inv;
		*link = item;
		item->Owner = owner;
	}

	FActorClassesScope Scope;
	PClassActor *Pawn = nullptr, *Item = nullptr, *Gun = nullptr, *Shells = nullptr;
	APlayerPawn *Body = nullptr;
	int SavedDmflags = 0, SavedConsole = 0;
	uint32_t SavedFlags2 = 0;
};

TEST_F(PawnItemsTest, BestWeaponTakesTheLowestSelectionOrderThatCanFire)
{
	EXPECT_EQ(Body->BestWeapon(nullptr), nullptr);
	AWeapon *slow = Weapon("slow", 300);
	AWeapon *first = Weapon("first", 100);
	AWeapon *second = Weapon("second", 100);
	// The later of two equal selection orders wins.
	EXPECT_EQ(Body->BestWeapon(nullptr), second);

	// Out of ammunition: a shot uses one, and it holds none.
	second->AmmoUse1 = 1;
	EXPECT_EQ(Body->BestWeapon(nullptr), first);
	// An optional-ammo weapon needs none.
	second->WeaponFlags = WIF_AMMO_OPTIONAL;
	EXPECT_EQ(Body->BestWeapon(nullptr), second);
	second->WeaponFlags = 0;
	first->AmmoUse1 = 1;
	EXPECT_EQ(Body->BestWeapon(nullptr), slow);

	// Powered forms wait for the power-up.
	first->AmmoUse1 = second->AmmoUse1 = 0;
	first->WeaponFlags = second->WeaponFlags = WIF_POWERED_UP;
	EXPECT_EQ(Body->BestWeapon(nullptr), slow);
	first->WeaponFlags = second->WeaponFlags = 0;

	// The least ammunition to select the weapon.
	auto *shells = Thing(Shells, "shells", 3);
	Append(shells);
	first->Ammo1 = shells;
	first->MinSelAmmo1 = 4;
	second->MinSelAmmo2 = 1;
	EXPECT_EQ(Body->BestWeapon(nullptr), slow);
	first->MinSelAmmo1 = 3;
	EXPECT_EQ(Body->BestWeapon(nullptr), first);

	// An ammunition class asked for: only a weapon whose first ammunition
	// is exactly of it.
	EXPECT_EQ(Body->BestWeapon(Shells), first);
	EXPECT_EQ(Body->BestWeapon(Item), nullptr);
}

TEST_F(PawnItemsTest, PickNewWeaponLowersTheOneInHandOrRaisesTheNewOne)
{
	EXPECT_EQ(Body->PickNewWeapon(nullptr), nullptr);
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);
	EXPECT_EQ(StandInCalls(), PawnItemsLog());

	// Empty hands: the new weapon comes up at once.
	AWeapon *best = Weapon("best", 10);
	Body->weaponspecial = 5;
	EXPECT_EQ(Body->PickNewWeapon(nullptr), best);
	EXPECT_EQ(players[0].ReadyWeapon, best);
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);
	EXPECT_EQ(Body->weaponspecial, 0);

	// A weapon in hand is lowered for it, which allows the switch again.
	AWeapon *held = Weapon("held", 50);
	players[0].ReadyWeapon = held;
	players[0].WeaponState = WSF_SWITCH_DISABLED;
	EXPECT_EQ(Body->PickNewWeapon(nullptr), best);
	EXPECT_EQ(players[0].PendingWeapon, best);
	EXPECT_EQ(players[0].ReadyWeapon, held);
	EXPECT_EQ(players[0].WeaponState, 0);
}

TEST_F(PawnItemsTest, CheckWeaponSwitchReplacesOnlyAWimpyWeaponOrEmptyHands)
{
	AWeapon *better = Weapon("better", 10);
	struct Case
	{
		const char *what;
		int heldorder;
		uint32_t heldflags;
		bool pending;
		bool switches;
	} cases[] = {
	    {"empty hands", -1, 0, false, true},
	    {"ordinary weapon", 50, 0, false, false},
	    {"wimpy weapon", 50, WIF_WIMPY_WEAPON, false, true},
	    {"wimpy but better", 5, WIF_WIMPY_WEAPON, false, false},
	    {"switch pending", -1, 0, true, false},
	};
	for (const Case &c : cases)
	{
		AWeapon *held = nullptr;
		if (c.heldorder >= 0)
		{
			held = static_cast<AWeapon *>(MakeActor(Gun, "held"));
			held->SelectionOrder = c.heldorder;
			held->WeaponFlags = c.heldflags;
		}
		players[0].ReadyWeapon = held;
		AWeapon *pending = static_cast<AWeapon *>(MakeActor(Gun, "pending"));
		players[0].PendingWeapon = c.pending ? pending : WP_NOCHANGE;
		Body->CheckWeaponSwitch(nullptr);
		AWeapon *expected = c.switches ? better : (c.pending ? pending : WP_NOCHANGE);
		EXPECT_EQ(players[0].PendingWeapon.ForceGet(), expected) << c.what;
		players[0].ReadyWeapon = nullptr;
	}
}

TEST_F(PawnItemsTest, TheFirstBarItemAddedIsSelectedAndADollsPickupsGoToItsPlayer)
{
	AInventory *plain = Thing(Item, "plain", 1);
	Body->AddInventory(plain);
	EXPECT_EQ(Body->InvSel, nullptr);
	AInventory *bar = Thing(Item, "bar", 1, IF_INVBAR);
	Body->AddInventory(bar);
	EXPECT_EQ(Body->InvSel, bar);
	AInventory *later = Thing(Item, "later", 1, IF_INVBAR);
	Body->AddInventory(later);
	EXPECT_EQ(Body->InvSel, bar);
	// Taking the selection away moves it along the bar.
	bar->Destroy();
	EXPECT_EQ(Body->InvSel, later);
	// A destroyed selection counts as none.
	AInventory *stray = Thing(Item, "stray", 1, IF_INVBAR);
	Body->InvSel = stray;
	stray->Destroy();
	AInventory *next = Thing(Item, "next", 1, IF_INVBAR);
	Body->AddInventory(next);
	EXPECT_EQ(Body->InvSel, next);

	auto *doll = static_cast<APlayerPawn *>(MakeActor(Pawn, "doll"));
	doll->player = &players[0];
	AInventory *picked = Thing(Item, "picked", 1);
	doll->AddInventory(picked);
	EXPECT_EQ(picked->Owner, Body);
	EXPECT_EQ(doll->Inv, nullptr);
}

TEST_F(PawnItemsTest, RemovingTheSelectionMovesItAlongTheBarAndRemovingTheWeaponInHandPicksAnother)
{
	AInventory *a = Thing(Item, "a", 1, IF_INVBAR);
	AInventory *b = Thing(Item, "b", 1, IF_INVBAR);
	AInventory *c = Thing(Item, "c", 1, IF_INVBAR);
	Append(a);
	Append(b);
	Append(c);
	Body->InvSel = b;
	Body->InvFirst = b;
	Body->RemoveInventory(b);
	EXPECT_EQ(Body->InvSel, c);
	EXPECT_EQ(Body->InvFirst, c);
	// The last one selected: back to the one before it.
	Body->RemoveInventory(c);
	EXPECT_EQ(Body->InvSel, a);
	EXPECT_EQ(Body->InvFirst, a);
	Body->RemoveInventory(a);
	EXPECT_EQ(Body->InvSel, nullptr);
	EXPECT_EQ(b->Owner, nullptr);

	AWeapon *spare = Weapon("spare", 20);
	AWeapon *held = Weapon("held", 10);
	players[0].ReadyWeapon = held;
	players[0].refire = 3;
	Body->RemoveInventory(held);
	// Nothing left in hand: the other weapon comes up at once.
	EXPECT_EQ(players[0].ReadyWeapon, spare);
	EXPECT_EQ(players[0].refire, 0);
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);

	// A pending weapon taken away is no change.
	players[0].ReadyWeapon = nullptr;
	players[0].PendingWeapon = spare;
	Body->RemoveInventory(spare);
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);
}

TEST_F(PawnItemsTest, AFrozenPlayerUsesNothingAndTheConsolePlayersUseSoundsAndFlashes)
{
	AInventory *item = Thing(Item, "item", 2);
	item->UseSound = FSoundID(5);
	Append(item);
	struct Case
	{
		int cheats;
		bool frozen;
		int timefreezer;
		bool used;
	} cases[] = {
	    {0, false, 0, true},
	    {CHEAT_TOTALLYFROZEN, false, 0, false},
	    {0, true, 0, false},
	    {0, true, 1, true},
	};
	for (const Case &c : cases)
	{
		players[0].cheats = c.cheats;
		players[0].timefreezer = c.timefreezer;
		level.flags2 = c.frozen ? uint32_t(LEVEL2_FROZEN) : 0u;
		item->Amount = 2;
		HeardLog().Clear();
		EXPECT_EQ(Body->UseInventory(item), c.used) << c.cheats << c.frozen << c.timefreezer;
		const PawnItemsLog calls = StandInCalls();
		const std::string sound = ExpectCall("S_Sound", static_cast<AActor *>(Body), 3, FSoundID(5), 1., 1.);
		EXPECT_EQ(std::count(calls.begin(), calls.end(), sound), c.used ? 1 : 0);
	}
	// Another player's use is silent.
	players[0].cheats = 0;
	level.flags2 = 0;
	consoleplayer = 1;
	HeardLog().Clear();
	EXPECT_TRUE(Body->UseInventory(item));
	for (const std::string &call : StandInCalls())
		EXPECT_EQ(call.rfind("S_Sound", 0), std::string::npos) << call;
}

TEST_F(PawnItemsTest, ACooperativeRespawnKeepsTheOldItemsByTheServerSettings)
{
	PClassActor *other = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "PawnItemsCells");
	struct Case
	{
		const char *what;
		int flags;
		int held;
		int defaultamount; // 0: no default item
		int expected;      // -1: no item left
	} cases[] = {
	    {"halve", DF_COOP_HALVE_AMMO, 9, 0, 4},
	    {"halve one", DF_COOP_HALVE_AMMO, 1, 0, 1},
	    {"halve to the default", DF_COOP_HALVE_AMMO, 60, 50, 50},
	    {"halve above the default", DF_COOP_HALVE_AMMO, 200, 50, 100},
	    {"lose", DF_COOP_LOSE_AMMO, 60, 0, 0},
	    {"lose to the default", DF_COOP_LOSE_AMMO, 60, 50, 50},
	    {"keep", 0, 60, 50, 60},
	    {"other settings keep ammo", DF_COOP_LOSE_KEYS, 60, 50, 60},
	    {"lose everything", DF_COOP_LOSE_INVENTORY, 60, 50, -1},
	};
	// Without an "Ammo" class of the game the ammunition rules find
	// nothing to apply to; the items are the game's own ammunition here.
	PClassActor *ammobase = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass("Ammo")));
	if (ammobase == nullptr)
	{
		PClass *inventory = RUNTIME_CLASS(AInventory);
		ammobase = static_cast<PClassActor *>(inventory->CreateDerivedClass(FName("Ammo"), inventory->Size));
	}
	PClassActor *ammo = NewActorClass(ammobase, "PawnItemsBullets");
	for (const Case &c : cases)
	{
		dmflags = c.flags;
		auto *old = static_cast<APlayerPawn *>(MakeActor(Pawn, "old"));
		auto *fresh = static_cast<APlayerPawn *>(MakeActor(Pawn, "fresh"));
		fresh->player = &players[0];
		players[0].mo = fresh;
		AInventory *bullets = Thing(ammo, "bullets", c.held);
		AInventory *cells = Thing(other, "cells", 5);
		Append(bullets, old);
		Append(cells, old);
		AInventory *defbullets = nullptr;
		if (c.defaultamount > 0)
		{
			defbullets = Thing(ammo, "defbullets", c.defaultamount);
			Append(defbullets, fresh);
		}
		fresh->FilterCoopRespawnInventory(old);
		EXPECT_EQ(old->Inv, nullptr) << c.what;
		if (c.expected < 0)
		{
			EXPECT_TRUE(bullets->ObjFlags & ObjDestroyed) << c.what;
			EXPECT_TRUE(cells->ObjFlags & ObjDestroyed) << c.what;
			// The new body keeps its own items.
			EXPECT_EQ(fresh->Inv == defbullets, true) << c.what;
			continue;
		}
		// The old chain moves over; the new body's own items go.
		EXPECT_EQ(fresh->Inv, bullets) << c.what;
		EXPECT_EQ(bullets->Owner, fresh) << c.what;
		EXPECT_EQ(bullets->Amount, c.expected) << c.what;
		EXPECT_EQ(cells->Amount, 5) << c.what;
		if (defbullets != nullptr)
		{
			EXPECT_TRUE(defbullets->ObjFlags & ObjDestroyed) << c.what;
		}
		EXPECT_EQ(players[0].ReadyWeapon, nullptr) << c.what;
	}
}

} // namespace
