// Inventory items on their native side: the two places an item can be, the
// tick of held items, crushing, destruction, the inventory-bar walk, who may
// take an item, the pickup message and the inventory console commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/a_specialspot.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/p_tidhash.h"
#include "core/standinlog.h"
#include "playsim/tick_testing.h"
#include "statusbar/sbar.h"
#include "support/print_capture.h"

namespace
{

// Counts the crosshair flashes the pickup message asks for.
class FlashCountingBar : public DBaseStatusBar
{
public:
	// Tests the native side of AInventory on a ticking test level. ItemTest builds inventory
	// classes from state rows, spawns them, and links held items into an owner's Inv chain by
	// hand. The tests then check BecomeItem and BecomePickup, DoRespawn, Tick, Grind, Destroy, the
	// NextInv/PrevInv/PrevItem walk and CanPickup. PickupMessageTest puts FlashCountingBar in
	// place as the global StatusBar, so it can count the crosshair flashes PrintPickupMessage asks
	// for, and restores gametic afterwards. InventoryCommandTest runs printinv and targetinv with
	// gamestate forced to InLevel and captures what they print. Tests that set ObjDestroyed by
	// hand clear it before tear-down.
	void FlashCrosshair() override { Flashes++; }
	int Flashes = 0;
};

class ItemTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		LoadLevel();
	}
	void TearDown() override
	{
		// The console player's body is cleared before the level goes, so it is left pointing at
		// nothing from this test's level.
		players[consoleplayer].mo = nullptr;
		TickTest::TearDown();
	}

	// An item class whose states are the rows, finished as the class
	// builder finishes it; solid unless told.
	static PClassActor *ItemClass(const char *stem, std::vector<StateRow> rows = {{.Label = "Spawn", .Frames = "THNG A 100"}},
	    bool solid = true)
	{
		// Each class derives directly from AInventory. SetUpClass builds its states from the rows,
		// and MF_SOLID is added to the finished defaults afterwards.
		PClassActor *cls = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), stem);
		SetUpClass(cls, rows);
		if (solid)
			Defaults(cls)->flags |= MF_SOLID;
		return cls;
	}

	AInventory *Item(PClassActor *cls, int column = 0)
	{
		// Spawned at the centre of the given column in grid row 0.
		return static_cast<AInventory *>(Spawn(cls, Grid->CenterX(column), Grid->CenterY(0)));
	}

	// A held item, given to owner's chain at its end.
	AInventory *Held(AActor *owner, PClassActor *cls, bool invbar)
	{
		AInventory *item = Item(cls);
		// BecomeItem runs before the item is linked, so the item is already out of the world when
		// it joins the chain.
		item->BecomeItem();
		// This replaces every item flag, so only IF_INVBAR or nothing remains; the cast gives both
		// branches the same type.
		item->ItemFlags = invbar ? uint32_t(IF_INVBAR) : 0u;
		// Walking to the last link appends the item, so the order of Held calls is the chain
		// order.
		TGCPtr<AInventory> *link = &owner->Inv;
		while (*link != nullptr)
			link = &(*link)->Inv;
		*link = item;
		item->Owner = owner;
		return item;
	}

	static bool InStat(DThinker *thinker, int stat)
	{
		// Scans only the thinkers in the given stat list, so a true answer also proves which list
		// the item is in.
		FThinkerIterator it(RUNTIME_CLASS(DThinker), stat);
		while (DThinker *next = it.Next())
		{
			if (next == thinker)
				return true;
		}
		return false;
	}
};

TEST_F(ItemTest, EveryFinishedItemClassCanBeTouched)
{
	PClassActor *cls = ItemClass("Touchable", {{.Label = "Spawn", .Frames = "THNG A 100"}}, false);
	// The class is not solid, yet it is special; a class that is not an inventory item does not
	// get the bit.
	EXPECT_TRUE(Defaults(cls)->flags & MF_SPECIAL);
	EXPECT_FALSE(Defaults(Class("NoItem"))->flags & MF_SPECIAL);
}

TEST_F(ItemTest, BecomingAnItemLeavesTheWorldForTheHeldList)
{
	PClassActor *cls = ItemClass("Holdable",
	    {{.Label = "Spawn", .Frames = "THNG A 100"}, {.Label = "Held", .Frames = "THNG B -1", .Stop = true}});
	AInventory *item = Item(cls);
	item->tid = 7;
	// Putting tid 7 into the hash lets P_IsTIDUsed show that BecomeItem removed it.
	item->AddToHash();
	ASSERT_FALSE(Touching(item).empty());
	ASSERT_TRUE(item->flags & MF_SPECIAL);

	item->BecomeItem();
	EXPECT_TRUE(item->flags & MF_NOSECTOR);
	EXPECT_TRUE(item->flags & MF_NOBLOCKMAP);
	EXPECT_FALSE(item->flags & MF_SPECIAL);
	EXPECT_TRUE(Touching(item).empty());
	EXPECT_EQ(item->tid, 0);
	EXPECT_FALSE(P_IsTIDUsed(7));
	EXPECT_TRUE(InStat(item, STAT_INVENTORY));
	EXPECT_EQ(item->curstate, item->FindState(FName("Held")));
	// The Held state has -1 tics, and entering it copies that count.
	EXPECT_EQ(item->tics, -1);
}

// Entering a null state would destroy the item just given.
TEST_F(ItemTest, AClassWithoutAHeldStateKeepsTheItemStateless)
{
	AInventory *item = Item(ItemClass("Heldless"));
	item->BecomeItem();
	// The class has no Held state, so curstate stays null and the item survives; five ticks with a
	// live owner do not destroy it either.
	EXPECT_FALSE(Gone(item));
	EXPECT_EQ(item->curstate, nullptr);
	item->Owner = Spawn(Class("Keeper"), Grid->CenterX(1), Grid->CenterY(0));
	for (int i = 0; i < 5; i++)
		item->Tick();
	EXPECT_FALSE(Gone(item));
}

TEST_F(ItemTest, BecomingAPickupReturnsToTheWorldAsDropped)
{
	PClassActor *cls = ItemClass("Droppable");
	// MF_COUNTITEM is set on the defaults to show that BecomePickup drops it from the restored
	// flags.
	Defaults(cls)->flags |= MF_COUNTITEM;
	AActor *owner = Spawn(Class("Dropper"), Grid->CenterX(1), Grid->CenterY(0));
	AInventory *item = Held(owner, cls, true);
	// The item is moved, made invisible and given MF_NOGRAVITY, so the checks below show that
	// BecomePickup resets all of these.
	item->SetOrigin(Grid->CenterX(2), Grid->CenterY(0), 0, false);
	item->renderflags |= RF_INVISIBLE;
	item->flags |= MF_NOGRAVITY;

	item->BecomePickup();
	EXPECT_EQ(owner->Inv, nullptr);
	EXPECT_EQ(item->Owner, nullptr);
	EXPECT_FALSE(Touching(item).empty());
	// The flags become the class defaults without MF_COUNTITEM and with MF_DROPPED, so the
	// MF_NOGRAVITY set above is gone.
	EXPECT_EQ(item->flags, (Defaults(cls)->flags & ~MF_COUNTITEM) | MF_DROPPED);
	EXPECT_FALSE(item->renderflags & RF_INVISIBLE);
	EXPECT_TRUE(InStat(item, STAT_PICKUP));
	EXPECT_EQ(item->curstate, item->SpawnState);
	EXPECT_EQ(item->floorz, Grid->Desc.floor);
}

TEST_F(ItemTest, AnOwnerBeingDestroyedIsOnlyForgotten)
{
	AActor *owner = Spawn(Class("Vanishing"), Grid->CenterX(1), Grid->CenterY(0));
	AInventory *item = Held(owner, ItemClass("Orphan"), true);
	// Only the flag marks the owner as destroyed. BecomePickup forgets the owner but leaves the
	// chain alone, so the test clears Inv itself afterwards.
	owner->ObjFlags |= ObjDestroyed;
	item->BecomePickup();
	owner->ObjFlags &= ~ObjDestroyed;
	EXPECT_EQ(item->Owner, nullptr);
	EXPECT_EQ(owner->Inv, item); // the chain went with the owner
	owner->Inv = nullptr;
}

TEST_F(ItemTest, RespawningMovesToARandomSpotOnItsFloor)
{
	// Spot defaults are made the way native classes get them at start-up.
	if (RUNTIME_CLASS(ASpecialSpot)->DefaultInstance == nullptr)
		RUNTIME_CLASS(ASpecialSpot)->InitializeDefaults();
	PClassActor *spotclass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(ASpecialSpot)), "RespawnSpot");
	SetUpClass(spotclass, {{.Label = "Spawn", .Frames = "THNG A 100"}});
	AInventory *item = Item(ItemClass("Respawner"));
	const DVector3 start = item->pos;

	// DoRespawn answers true in every case here. The item moves only when a spot of its class
	// exists and has not yet been handed out.
	EXPECT_TRUE(item->DoRespawn()); // no spot class: stays
	EXPECT_EQ(item->pos, start);
	item->SpawnPointClass = spotclass;
	EXPECT_TRUE(item->DoRespawn()); // no spot of the class
	EXPECT_EQ(item->pos, start);
	// A spot registers itself when it begins to play.
	AActor *spot = Spawn(spotclass, Grid->CenterX(3), Grid->CenterY(1), 30);
	EXPECT_TRUE(item->DoRespawn());
	EXPECT_EQ(item->pos.X, spot->pos.X);
	EXPECT_EQ(item->pos.Y, spot->pos.Y);
	// The spot was spawned at height 30, but the item lands on its own floor.
	EXPECT_EQ(item->pos.Z, item->floorz);
	// Once a spot of the class was handed out, the item respawns in place.
	item->SetOrigin(start, false);
	EXPECT_TRUE(item->DoRespawn());
	EXPECT_EQ(item->pos, start);
}

TEST_F(ItemTest, AHeldItemOnlyCountsItsStateDown)
{
	PClassActor *cls = ItemClass("Ticking", {{.Label = "Spawn", .Frames = "THNG A 100"},
	                                            {.Label = "Held", .Frames = "THNG B 2"},
	                                            {.Frames = "THNG C -1", .Stop = true}});
	AActor *owner = Spawn(Class("Holder"), Grid->CenterX(1), Grid->CenterY(0));
	AInventory *item = Held(owner, cls, false);
	FState *held = item->FindState(FName("Held"));
	ASSERT_EQ(item->curstate, held);
	// A velocity is set to show that a held item's tick does not move it.
	item->Vel = DVector3(5, 0, 0);
	const DVector3 start = item->pos;

	item->Tick();
	EXPECT_EQ(item->curstate, held);
	// After one tick the count is 2 − 1 = 1. The second tick reaches 0 and advances to the next
	// state.
	EXPECT_EQ(item->tics, 1);
	item->Tick();
	EXPECT_EQ(item->curstate, held + 1);
	for (int i = 0; i < 5; i++)
		item->Tick();
	EXPECT_EQ(item->curstate, held + 1); // -1 never counts
	EXPECT_EQ(item->pos, start);         // no movement for a held item

	// Out of states: the item goes.
	item->curstate = nullptr;
	item->tics = 1;
	item->Tick();
	EXPECT_TRUE(Gone(item));
	EXPECT_EQ(owner->Inv, nullptr);
}

TEST_F(ItemTest, ADroppedItemBecomesTouchableWithTheClassDefaultsBits)
{
	struct Case
	{
		bool solid;
		uint32_t regained;
	} cases[] = {{true, MF_SPECIAL | MF_SOLID}, {false, MF_SPECIAL}};
	for (const Case &c : cases)
	{
		AInventory *item = Item(ItemClass("Cooling", {{.Label = "Spawn", .Frames = "THNG A 100"}}, c.solid));
		item->flags &= ~(MF_SPECIAL | MF_SOLID);
		// DropTime 2 → 1 after the first tick with the bits still clear, then → 0 with the bits
		// restored.
		item->DropTime = 2;
		item->Tick();
		EXPECT_EQ(item->DropTime, 1);
		EXPECT_EQ(item->flags & (MF_SPECIAL | MF_SOLID), 0u);
		item->Tick();
		EXPECT_EQ(item->DropTime, 0);
		EXPECT_EQ(item->flags & (MF_SPECIAL | MF_SOLID), c.regained) << c.solid;
	}
	// A held item counts down too.
	AActor *owner = Spawn(Class("Cooler"), Grid->CenterX(1), Grid->CenterY(0));
	// The held item gets MF_SPECIAL back when its DropTime reaches 0, even though BecomeItem had
	// cleared it.
	AInventory *held = Held(owner, ItemClass("HeldCooling"), false);
	held->DropTime = 1;
	held->Tick();
	EXPECT_EQ(held->DropTime, 0);
	EXPECT_TRUE(held->flags & MF_SPECIAL);
}

TEST_F(ItemTest, CrushingDestroysDroppedItemsOnly)
{
	PClassActor *cls = ItemClass("Crushable");
	struct Case
	{
		const char *what;
		bool items;
		uint32_t flags;
		uint32_t flags3;
		bool gone;
	} cases[] = {
	    {"items spared", false, MF_DROPPED, 0, false},
	    {"dropped", true, MF_DROPPED, 0, true},
	    {"dropped, no gibs", true, MF_DROPPED, MF3_DONTGIB, false},
	};
	for (const Case &c : cases)
	{
		AInventory *item = Item(cls);
		item->flags |= c.flags;
		item->flags3 |= c.flags3;
		EXPECT_FALSE(item->Grind(c.items)) << c.what;
		EXPECT_EQ(Gone(item), c.gone) << c.what;
	}
	// A placed item is crushed as any actor: the actor's own answer.
	AInventory *placed = Item(cls);
	AActor *twin = Spawn(Class("CrushTwin"), Grid->CenterX(1), Grid->CenterY(0));
	// The twin copies the placed item's flags, so a placed item's Grind must match AActor::Grind
	// on a plain actor.
	twin->flags = placed->flags;
	EXPECT_EQ(placed->Grind(true), twin->AActor::Grind(true));
}

TEST_F(ItemTest, DestructionLeavesTheChainAndForgetsPendingRequests)
{
	AActor *owner = Spawn(Class("Carrier"), Grid->CenterX(1), Grid->CenterY(0));
	PClassActor *cls = ItemClass("Destroyable");
	AInventory *first = Held(owner, cls, true);
	AInventory *second = Held(owner, cls, true);
	AInventory *third = Held(owner, cls, true);
	SendItemUse = second;
	SendItemDrop = second;
	// Destroying the middle of first→second→third links first to third, clears second's own link,
	// and nulls the pending use and drop that named second.
	second->Destroy();
	EXPECT_EQ(owner->Inv, first);
	EXPECT_EQ(first->Inv, third);
	EXPECT_EQ(second->Inv, nullptr);
	EXPECT_EQ(SendItemUse, nullptr);
	EXPECT_EQ(SendItemDrop, nullptr);

	SendItemUse = first;
	// A pending request that names a different item is left alone.
	third->Destroy();
	EXPECT_EQ(SendItemUse, first);
	SendItemUse = nullptr;
}

TEST_F(ItemTest, TheBarWalksTheChainInOrderSkippingItemsOffTheBar)
{
	AActor *owner = Spawn(Class("Shelf"), Grid->CenterX(1), Grid->CenterY(0));
	PClassActor *cls = ItemClass("BarItem");
	// Chain: a (bar), b, c (bar), d, e (bar).
	AInventory *a = Held(owner, cls, true);
	AInventory *b = Held(owner, cls, false);
	AInventory *c = Held(owner, cls, true);
	AInventory *d = Held(owner, cls, false);
	AInventory *e = Held(owner, cls, true);
	struct Case
	{
		// NextInv gives the next bar item after this one. PrevInv gives the last bar item before
		// it. PrevItem gives the item just before it, whether or not it is on the bar. For
		// example, c gives e, a and b.
		AInventory *item, *next, *prev, *previtem;
	} cases[] = {
	    {a, c, nullptr, nullptr},
	    {b, c, a, a},
	    {c, e, a, b},
	    {d, e, c, c},
	    {e, nullptr, c, d},
	};
	for (const Case &k : cases)
	{
		EXPECT_EQ(k.item->NextInv(), k.next);
		EXPECT_EQ(k.item->PrevInv(), k.prev);
		EXPECT_EQ(k.item->PrevItem(), k.previtem);
	}

	// A destroyed link ends the walk and is cut.
	c->ObjFlags |= ObjDestroyed;
	EXPECT_EQ(a->NextInv(), nullptr);
	EXPECT_EQ(b->Inv.ForceGet(), nullptr);
	c->ObjFlags &= ~ObjDestroyed;
	// With the chain now ending at b, e is never reached. PrevInv still answers a, the last bar
	// item it saw, while PrevItem finds no item before e.
	EXPECT_EQ(e->PrevInv(), a);
	EXPECT_EQ(e->PrevItem(), nullptr);
	b->Inv = c;
}

// A pickup in the world, or an item whose owner went, has no chain to walk.
TEST_F(ItemTest, AnItemWithoutALiveOwnerHasNothingBeforeIt)
{
	AInventory *loose = Item(ItemClass("Loose"));
	loose->ItemFlags = IF_INVBAR;
	// Loose has no owner, so all three walks answer null even though it is on the bar.
	EXPECT_EQ(loose->PrevInv(), nullptr);
	EXPECT_EQ(loose->PrevItem(), nullptr);
	EXPECT_EQ(loose->NextInv(), nullptr);

	AActor *owner = Spawn(Class("Leaving"), Grid->CenterX(1), Grid->CenterY(0));
	PClassActor *cls = ItemClass("Left");
	Held(owner, cls, true);
	AInventory *second = Held(owner, cls, true);
	owner->ObjFlags |= ObjDestroyed;
	// An owner marked destroyed counts as gone, so the second item has nothing before it.
	EXPECT_EQ(second->PrevInv(), nullptr);
	EXPECT_EQ(second->PrevItem(), nullptr);
	owner->ObjFlags &= ~ObjDestroyed;
}

TEST_F(ItemTest, PickupListsDecideWhoMayTakeTheItem)
{
	PClassActor *fighter = Class("Fighter");
	// Veteran derives from Fighter, so the cases show how subclasses match the lists.
	PClassActor *veteran = NewActorClass(fighter, "Veteran");
	PClassActor *mage = Class("Mage");
	AActor *f = Spawn(fighter, 0, 0), *v = Spawn(veteran, 0, 0), *m = Spawn(mage, 0, 0);
	struct Case
	{
		const char *what;
		std::vector<PClassActor *> restricted, forbidden;
		bool fighter, veteran, mage;
	} cases[] = {
	    {"no lists", {}, {}, true, true, true},
	    {"restricted", {fighter}, {}, true, true, false},
	    {"restricted decides alone", {fighter}, {fighter, mage}, true, true, false},
	    {"forbidden", {}, {veteran}, true, false, true},
	};
	for (const Case &c : cases)
	{
		PClassActor *cls = ItemClass("Listed");
		for (PClassActor *r : c.restricted)
			cls->RestrictedTo.Push(r);
		for (PClassActor *r : c.forbidden)
			cls->ForbiddenTo.Push(r);
		AInventory *item = Item(cls);
		EXPECT_FALSE(item->CanPickup(nullptr)) << c.what;
		EXPECT_EQ(item->CanPickup(f), c.fighter) << c.what;
		EXPECT_EQ(item->CanPickup(v), c.veteran) << c.what;
		EXPECT_EQ(item->CanPickup(m), c.mage) << c.what;
	}
}

class PickupMessageTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		SavedTic = gametic;
		Bar = new FlashCountingBar;
		// The counting bar becomes the global status bar, so the flashes PrintPickupMessage asks
		// for land in Bar.
		StatusBar = Bar;
		GStrings.SetString("PICKUP_TEST", "Took the test");
		// An empty string-table entry, used to show that an empty looked-up text flashes but
		// prints nothing.
		GStrings.SetString("PICKUP_EMPTY", "");
	}
	void TearDown() override
	{
		StatusBar = nullptr;
		Bar->Destroy();
		// gametic is restored because the message test changes it to control its once-per-tic
		// rule.
		gametic = SavedTic;
	}

	std::string Print(bool localview, const char *text)
	{
		FPrintCapture capture;
		AInventory::PrintPickupMessage(localview, text);
		return capture.Text();
	}

	FlashCountingBar *Bar = nullptr;
	int SavedTic = 0;
};

TEST_F(PickupMessageTest, OncePerTicAndTextWithAFlashEach)
{
	gametic = 1000;
	// A message for a view other than the local one prints nothing, and so does an empty text;
	// neither flashes.
	EXPECT_EQ(Print(false, "Not mine"), "");
	EXPECT_EQ(Print(true, ""), "");
	EXPECT_EQ(Bar->Flashes, 0);

	// Printed at the lowest message level, in its colour.
	EXPECT_EQ(Print(true, "A thing"), "\034GA thing\n");
	// The same text again in the same tic is dropped without a flash. A different text prints and
	// flashes, and then the first text counts as new again, so the count reaches 3.
	EXPECT_EQ(Print(true, "A thing"), "");
	EXPECT_EQ(Bar->Flashes, 1);
	EXPECT_EQ(Print(true, "Another thing"), "\034GAnother thing\n");
	EXPECT_EQ(Print(true, "A thing"), "\034GA thing\n");
	EXPECT_EQ(Bar->Flashes, 3);
	gametic++;
	EXPECT_EQ(Print(true, "A thing"), "\034GA thing\n");
	EXPECT_EQ(Bar->Flashes, 4);

	// Texts from the string table; an empty one prints nothing but flashes.
	EXPECT_EQ(Print(true, "$PICKUP_TEST"), "\034GTook the test\n");
	// A text starting with $ is looked up in the string table. The empty entry prints nothing but
	// still flashes, so the count goes from 4 to 6.
	EXPECT_EQ(Print(true, "$PICKUP_EMPTY"), "");
	EXPECT_EQ(Bar->Flashes, 6);

	// Without a status bar nothing flashes, and the text still prints.
	StatusBar = nullptr;
	EXPECT_EQ(Print(true, "No bar"), "\034GNo bar\n");
	StatusBar = Bar;
}

class InventoryCommandTest : public ItemTest
{
protected:
	void SetUp() override
	{
		ItemTest::SetUp();
		SavedState = gamestate;
		// Both commands act only in a level, so gamestate is forced to InLevel and restored on
		// tear-down.
		gamestate = InLevel;
	}
	void TearDown() override
	{
		gamestate = SavedState;
		ItemTest::TearDown();
	}

	std::string Run(const char *command)
	{
		FPrintCapture capture;
		C_DoCommand(command);
		return capture.Text();
	}

	int SavedState = Startup;
};

TEST_F(InventoryCommandTest, PrintinvListsTheConsolePlayersInventory)
{
	AActor *pawn = PlayerBody(Grid->CenterX(0), Grid->CenterY(0), consoleplayer);
	// Listed by its class: a record without user information has no name.
	pawn->player = nullptr;
	// The item's amount appears as "(3/" followed by its maximum, and only one item is listed.
	Held(pawn, ItemClass("Listed"), true)->Amount = 3;
	const std::string text = Run("printinv");
	EXPECT_NE(text.find("Inventory for Target 'TickPawn"), std::string::npos) << text;
	EXPECT_NE(text.find("(3/"), std::string::npos) << text;
	EXPECT_NE(text.find("List count: 1"), std::string::npos) << text;
}

TEST_F(InventoryCommandTest, TargetinvListsWhatTheAimFindsOrSaysWhyNot)
{
	// Without a console-player body the command prints nothing at all.
	EXPECT_EQ(Run("targetinv"), ""); // no pawn
	AActor *pawn = PlayerBody(Grid->CenterX(0), Grid->CenterY(0), consoleplayer);
	pawn->player = nullptr;
	// Facing angle 0 looks along +X, where nothing stands yet, so the command explains why it
	// found no target.
	pawn->angle = DAngle(0.);
	EXPECT_EQ(Run("targetinv"), "No target found. Targetinv cannot find actors that have the NOBLOCKMAP flag or have "
	                             "height/radius of 0.\n");

	// The target stands 64 units along +X in the line of aim and is made shootable so the aim can
	// find it.
	AActor *target = Spawn(Class("Aimed"), Grid->CenterX(0) + 64, Grid->CenterY(0));
	target->flags |= MF_SHOOTABLE;
	Held(target, ItemClass("Aimedat"), false);
	const std::string text = Run("targetinv");
	EXPECT_NE(text.find("Inventory for Target 'Aimed"), std::string::npos) << text;
	EXPECT_NE(text.find("List count: 1"), std::string::npos) << text;
}

} // namespace
