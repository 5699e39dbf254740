// The owner's side of the inventory chain: adding, removing, taking, using,
// finding, giving, dropping, clearing, handing over, and the items' say in
// damage and in how the weapon sprite is drawn.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "objects/dobjgc.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/playsim_testing.h"
#include "core/standinlog.h"
#include "support/fixed_class.h"
#include "support/item_scripts.h"
#include "support/item_virtuals.h"
#include "support/sound_harness.h"
#include "swrenderer/view/r_visstyle.h"

// An item that destroys its partner when it is destroyed itself.
class ATestPartneredItem : public AInventory
{
	// An inventory item that destroys its partner when it is destroyed itself, so that one item's
	// destruction can take a second item with it in the middle of a chain walk.
	DECLARE_CLASS(ATestPartneredItem, AInventory)
public:
	void OnDestroy() override
	{
		// The partner is copied and the link cleared before Destroy runs, so a partner that points
		// back at this item finds a null link and the two OnDestroy calls cannot recurse into each
		// other.
		AInventory *partner = Partner;
		Partner = nullptr;
		// The ObjDestroyed check stops an already destroyed partner from being destroyed a second
		// time.
		if (partner != nullptr && !(partner->ObjFlags & ObjDestroyed))
			partner->Destroy();
		Super::OnDestroy();
	}
	AInventory *Partner = nullptr; // not traced: the test keeps both alive
};

IMPLEMENT_CLASS(ATestPartneredItem, false, false)

namespace
{

// What the items' script operations saw, in call order.
struct FItemCall
{
	// The function name as written in the inventory code, such as "AbsorbDamage", which the tests
	// compare against.
	std::string Name;
	AInventory *Item;
	int Value;  // the amount, damage, or shared int as the function saw it
	int Extra;  // ModifyDamage's passive flag
};
// Shared by every hook below and read by the tests; SetUp clears it, and some tests clear it again
// between steps so that indexes start at 0.
std::vector<FItemCall> ItemCalls;

// The first VM parameter is the item the script function was called on, passed as an object
// pointer.
AInventory *Self(VMValue *params)
{
	return static_cast<AInventory *>(static_cast<DObject *>(params[0].a));
}

// Stands in for DetachFromOwner on the Detaching class. It only records the call, so a test can
// see whether that hook ran; returning 0 means no return values were written.
int Detach(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	ItemCalls.push_back({"DetachFromOwner", Self(params), 0, 0});
	return 0;
}

// Tosses the item itself out of its owner's chain.
int TossSelf(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	// The tossable is the item itself, taken out of its owner's chain here, so after DropInventory
	// the owner's Inv no longer holds it.
	AInventory *item = Self(params);
	// params[1] is the amount DropInventory passed on, recorded unchanged, so a -1 shows up as -1.
	ItemCalls.push_back({"CreateTossable", item, params[1].i, 0});
	if (AActor *owner = item->Owner)
		owner->RemoveInventory(item);
	if (numrets >= 1)
		rets[0].SetPointer(item);
	// The return count must match what was written: one pointer when the caller asked for a
	// result, otherwise none.
	return numrets >= 1 ? 1 : 0;
}

int TossNothing(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	// Returns a null tossable, which makes DropInventory give back nullptr and drop nothing.
	ItemCalls.push_back({"CreateTossable", Self(params), params[1].i, 0});
	if (numrets >= 1)
		rets[0].SetPointer(nullptr);
	return numrets >= 1 ? 1 : 0;
}

// Out parameters such as newdamage and changed reach the hook as a pointer in the cell's address
// field.
int *IntRef(VMValue &cell)
{
	return static_cast<int *>(cell.a);
}

// AbsorbDamage(damage, type, newdamage&): halves.
int Halve(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	// Value holds the damage as it arrived, so a chain of two halvers called with 20 records 20
	// and then 10.
	ItemCalls.push_back({"AbsorbDamage", Self(params), params[1].i, 0});
	*IntRef(params[3]) = params[1].i / 2;
	return 0;
}

// ModifyDamage(damage, type, newdamage&, passive): adds one.
int AddOne(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	// params[4] is the passive flag, kept in Extra so the test can check that it reaches every
	// hook unchanged.
	ItemCalls.push_back({"ModifyDamage", Self(params), params[1].i, params[4].i});
	*IntRef(params[3]) = params[1].i + 1;
	return 0;
}

// AlterWeaponSprite(vis, changed&): records the shared int, then counts.
int CountSprite(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	// The counter is shared by all sprite hooks in one AlterWeaponSprite call, and each hook
	// records it before adding one, so three hooks see 0, 1 and 2.
	int *changed = IntRef(params[2]);
	ItemCalls.push_back({"AlterWeaponSprite", Self(params), *changed, 0});
	// Setting invert gives the test something visible on the style that was passed in.
	static_cast<visstyle_t *>(params[1].a)->invert = true;
	++*changed;
	return 0;
}

// Runs on a grid level so that items and owners can be placed. Each item class is a fixed test
// class under AInventory, and some of them have a script virtual replaced by one of the recording
// hooks above.
class ActorInventoryTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		// Type setup runs only once: TypeSInt32 stays null until PType::StaticInit has run.
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
		DeclareItemVirtuals();
		Load();
		// Hook records and the heard-sound log start empty in each test, so counts and indexes in
		// a test cover only that test.
		ItemCalls.clear();
		HeardLog().Clear();
		// Every test starts with no dmflags set; the taking and using tests set their own per
		// case.
		SetDmflags(0, 0);
		PClass *inventory = RUNTIME_CLASS(AInventory);
		Plain = FixedClass("InvTestPlain", inventory);
		Detaching = FixedClass("InvTestDetaching", inventory);
		SetItemVirtual(Detaching, "DetachFromOwner", Detach);
		Sub = FixedClass("InvTestSub", Plain);
		// Shells descends from the class named Ammo, and Infinite bears the infinite-ammo power's
		// name, which is what the taking cases rely on: only Shells is spared under
		// DF_INFINITE_AMMO or while the power is held.
		Ammo = FixedClass("Ammo", inventory);
		Shells = FixedClass("InvTestShells", Ammo);
		Infinite = FixedClass("PowerInfiniteAmmo", inventory);
		Tossing = FixedClass("InvTestTossing", inventory);
		SetItemVirtual(Tossing, "CreateTossable", TossSelf);
		Refusing = FixedClass("InvTestRefusing", inventory);
		SetItemVirtual(Refusing, "CreateTossable", TossNothing);
		Halving = FixedClass("InvTestHalving", inventory);
		SetItemVirtual(Halving, "AbsorbDamage", Halve);
		Adding = FixedClass("InvTestAdding", inventory);
		SetItemVirtual(Adding, "ModifyDamage", AddOne);
		Sprite = FixedClass("InvTestSprite", inventory);
		SetItemVirtual(Sprite, "AlterWeaponSprite", CountSprite);
		// Both level counters start at 0, so tests that set total_items compare against their own
		// starting value.
		level.total_items = level.total_monsters = 0;
		InstallItemScripts();
	}
	void TearDown() override
	{
		// Spawned items are linked into the level, which goes next.
		DThinker::DestroyAllThinkers();
		// Owners made by Owner and Pawn are forgotten here, after DestroyAllThinkers has run.
		Made.clear();
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			// The player slots are global, so a pawn or weapon left over from one test would
			// otherwise still be in place for the next.
			players[i].mo = nullptr;
			players[i].ReadyWeapon = nullptr;
			players[i].PendingWeapon = nullptr;
		}
		SetDmflags(0, 0);
		level.total_items = level.total_monsters = 0;
		GridLevelTest::TearDown();
	}

	// ForceSet writes both cvars directly, so a test can switch rules such as DF_INFINITE_AMMO or
	// DF2_INFINITE_INVENTORY for a single case.
	static void SetDmflags(int flags, int flags2)
	{
		UCVarValue v;
		v.AsInt = flags;
		dmflags.ForceSet(v, CVT_Int);
		v.AsInt = flags2;
		dmflags2.ForceSet(v, CVT_Int);
	}

	AActor *Owner()
	{
		// A bare actor made with CreateNew and not placed in the level, so it sits at the origin;
		// Place is used instead where a position matters.
		auto *actor = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
		Made.push_back(actor);
		return actor;
	}

	APlayerPawn *Pawn(int num)
	{
		auto *pawn = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
		// The pawn and the player slot are linked both ways, as the inventory code treats an owner
		// as a player through its player pointer.
		pawn->player = &players[num];
		players[num].mo = pawn;
		Made.push_back(pawn);
		return pawn;
	}

	static AInventory *Item(PClass *cls, int amount = 1)
	{
		auto *item = static_cast<AInventory *>(cls->CreateNew());
		// Amount is set after creation and replaces the class default; the item has no owner until
		// AddInventory.
		item->Amount = amount;
		return item;
	}

	// The owner's chain, head first.
	static std::vector<AInventory *> Chain(AActor *owner)
	{
		// Follows Inv links from the owner, so a destroyed item that is still linked would show up
		// here.
		std::vector<AInventory *> items;
		for (AInventory *item = owner->Inv; item != nullptr; item = item->Inv)
			items.push_back(item);
		return items;
	}

	// How many calls of the service the log holds.
	static int Count(const char *service)
	{
		// A log line counts only if the service name is followed at once by '(', so
		// "AInventory::CallUse" does not also match a longer name that starts the same way.
		const size_t length = strlen(service);
		int n = 0;
		for (const FString &line : HeardLog())
			n += strncmp(line.GetChars(), service, length) == 0 && line.GetChars()[length] == '(';
		return n;
	}

	// The newest object of exactly that class.
	static AInventory *Newest(PClass *cls)
	{
		// Walks the collector's object list from GC::Root and stops at the first object whose
		// class is exactly cls; an object of a subclass, such as Sub for Plain, never matches.
		for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
		{
			if (obj->GetClass() == cls)
				return static_cast<AInventory *>(obj);
		}
		return nullptr;
	}

	// A destroyed object keeps its memory until collection, so its flags can still be read after
	// Destroy.
	static bool Gone(DObject *obj) { return (obj->ObjFlags & ObjDestroyed) != 0; }

	PClassActor *Plain = nullptr, *Detaching = nullptr, *Sub = nullptr, *Ammo = nullptr, *Shells = nullptr,
	            *Infinite = nullptr, *Tossing = nullptr, *Refusing = nullptr, *Halving = nullptr,
	            *Adding = nullptr, *Sprite = nullptr;
};

TEST_F(ActorInventoryTest, AddingPutsTheItemAtTheHeadWithTheNextId)
{
	// Each actor's inventoryid is the id its next item gets; first starts at 0 and second is set
	// to 40.
	AActor *first = Owner();
	AActor *second = Owner();
	second->inventoryid = 40;
	AInventory *a = Item(Plain);
	AInventory *moved = Item(Detaching);
	first->AddInventory(a);
	first->AddInventory(moved);
	// AddInventory puts each item at the head, so the later item comes first; a gets 0, moved gets
	// 1, and first's counter moves on to 2.
	EXPECT_EQ(Chain(first), (std::vector<AInventory *>{moved, a}));
	EXPECT_EQ(a->inventoryid, 0u);
	EXPECT_EQ(moved->inventoryid, 1u);
	EXPECT_EQ(first->inventoryid, 2u);
	// Neither item belonged to anyone, so no DetachFromOwner hook ran.
	EXPECT_TRUE(ItemCalls.empty());

	// An item another actor owns leaves that chain first.
	second->AddInventory(moved);
	// Moving the item to second takes it out of first's chain, calls its DetachFromOwner once, and
	// gives it second's next id: 40, leaving the counter at 41.
	EXPECT_EQ(Chain(first), std::vector<AInventory *>{a});
	EXPECT_EQ(Chain(second), std::vector<AInventory *>{moved});
	EXPECT_EQ(moved->Owner, second);
	EXPECT_EQ(moved->inventoryid, 40u);
	EXPECT_EQ(second->inventoryid, 41u);
	ASSERT_EQ(ItemCalls.size(), 1u);
	EXPECT_EQ(ItemCalls[0].Name, "DetachFromOwner");
	EXPECT_EQ(ItemCalls[0].Item, moved);

	// Adding an item the actor holds already changes nothing.
	second->AddInventory(moved);
	// Adding an item the actor already holds leaves the chain and the id counter as they were, and
	// makes no further DetachFromOwner call.
	EXPECT_EQ(Chain(second), std::vector<AInventory *>{moved});
	EXPECT_EQ(second->inventoryid, 41u);
	EXPECT_EQ(ItemCalls.size(), 1u);
}

TEST_F(ActorInventoryTest, RemovingTakesTheItemOutOfTheMiddle)
{
	AActor *owner = Owner();
	// Added in the order c, b, a, so head insertion gives the chain a, b, c.
	AInventory *c = Item(Plain), *b = Item(Detaching), *a = Item(Plain);
	for (AInventory *item : {c, b, a})
		owner->AddInventory(item);
	// A null item and an item owned by nobody are both ignored, and no hook runs for either.
	owner->RemoveInventory(nullptr);
	owner->RemoveInventory(Item(Plain)); // owned by nobody
	EXPECT_EQ(Chain(owner), (std::vector<AInventory *>{a, b, c}));
	EXPECT_TRUE(ItemCalls.empty());

	// Removing b unlinks it from the middle, clears its Owner and Inv, and calls its
	// DetachFromOwner once.
	owner->RemoveInventory(b);
	EXPECT_EQ(Chain(owner), (std::vector<AInventory *>{a, c}));
	EXPECT_EQ(b->Owner, nullptr);
	EXPECT_EQ(b->Inv, nullptr);
	ASSERT_EQ(ItemCalls.size(), 1u);
	EXPECT_EQ(ItemCalls[0].Item, b);

	// A link to a destroyed successor is cleared on the way.
	c->Destroy();
	// ForceGet reads the raw link, so the check shows the pointer itself was cleared during the
	// walk and not just hidden by a read barrier.
	EXPECT_EQ(Chain(owner), std::vector<AInventory *>{a});
	EXPECT_EQ(a->Inv.ForceGet(), nullptr);
}

TEST_F(ActorInventoryTest, AnOwnerOnItsWayOutOnlyLetsGoOfTheItem)
{
	AActor *owner = Owner();
	AActor *other = Owner();
	AInventory *item = Item(Detaching);
	AInventory *kept = Item(Plain);
	other->AddInventory(kept);
	// The item names an owner but is in no chain, and that owner is destroyed before removal.
	item->Owner = owner;
	owner->Destroy();
	other->RemoveInventory(item);
	// Only the item's Owner is cleared: the other actor's chain keeps its own item, and no
	// DetachFromOwner runs for an owner that is already on its way out.
	EXPECT_EQ(item->Owner.ForceGet(), nullptr);
	EXPECT_EQ(Chain(other), std::vector<AInventory *>{kept});
	EXPECT_TRUE(ItemCalls.empty());
}

TEST_F(ActorInventoryTest, TakingFollowsTheDefinitionRules)
{
	struct Case
	{
		const char *name;
		PClassActor *held;
		int amount;
		bool fromdefinitions, keepinfinite;
		int dmflags;
		int result;
		int left;       // the amount afterwards
		bool depleted;  // DepleteOrDestroy ran
	};
	// Each case holds 10 of the class. For example, "plain subtract" leaves 7 and still answers
	// false, while "infinite ammo, not asked to keep" takes 5 of the 10 and answers true.
	const Case cases[] = {
	    {"plain subtract", Plain, 3, false, false, 0, false, 7, false},
	    {"negative counts as positive", Plain, -3, false, false, 0, false, 7, false},
	    {"plain to nothing", Plain, 10, false, false, 0, false, 0, true},
	    {"definitions subtract", Plain, 4, true, false, 0, true, 6, false},
	    {"definitions, all of it", Plain, 10, true, false, 0, true, 0, true},
	    {"definitions, zero is all", Plain, 0, true, false, 0, true, 0, true},
	    {"definitions, more than held", Plain, 50, true, false, 0, true, 0, true},
	    {"infinite ammo kept", Shells, 5, true, true, DF_INFINITE_AMMO, false, 10, false},
	    {"infinite ammo, not asked to keep", Shells, 5, true, false, DF_INFINITE_AMMO, true, 5, false},
	    {"infinite ammo, no ammo class", Plain, 5, true, true, DF_INFINITE_AMMO, true, 5, false},
	    {"ammo without infinite ammo", Shells, 5, true, true, 0, true, 5, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		SetDmflags(c.dmflags, 0);
		HeardLog().Clear();
		AActor *owner = Owner();
		AInventory *item = Item(c.held, 10);
		owner->AddInventory(item);
		// The result field is an int that holds a bool, compared through != 0.
		EXPECT_EQ(owner->TakeInventory(c.held, c.amount, c.fromdefinitions, c.keepinfinite), c.result != 0);
		EXPECT_EQ(item->Amount, c.left);
		// The depletion count shows whether the item reached 0 and DepleteOrDestroy was called,
		// whatever the amount left.
		EXPECT_EQ(Count("AInventory::DepleteOrDestroy"), c.depleted ? 1 : 0);
	}
}

TEST_F(ActorInventoryTest, TakingMatchesOnlyTheExactClassAndReportsAnEmptyItem)
{
	AActor *owner = Owner();
	AInventory *sub = Item(Sub, 5);
	owner->AddInventory(sub);
	// Asking for the parent class Plain does not find the held Sub item, since taking matches only
	// the exact class; a null class finds nothing either.
	EXPECT_FALSE(owner->TakeInventory(Plain, 1, true));
	EXPECT_FALSE(owner->TakeInventory(nullptr, 1, true));
	EXPECT_EQ(sub->Amount, 5);

	// An item held at 0 is depleted, and answers that it had nothing.
	sub->Amount = 0;
	// An item held at 0 still goes through DepleteOrDestroy, yet TakeInventory answers false.
	EXPECT_FALSE(owner->TakeInventory(Sub, 2, true));
	EXPECT_EQ(Count("AInventory::DepleteOrDestroy"), 1);

	// Infinite ammunition through an owned power counts for players only.
	SetDmflags(0, 0);
	// With dmflags cleared, infinite ammunition can only come from an owned power item; the pawn
	// keeps all 10 shells and gets false.
	APlayerPawn *pawn = Pawn(0);
	AInventory *shells = Item(Shells, 10);
	pawn->AddInventory(shells);
	pawn->AddInventory(Item(Infinite));
	EXPECT_FALSE(pawn->TakeInventory(Shells, 4, true, true));
	EXPECT_EQ(shells->Amount, 10);
	AActor *monster = Owner();
	AInventory *monstershells = Item(Shells, 10);
	monster->AddInventory(monstershells);
	monster->AddInventory(Item(Infinite));
	// The same power held by a non-player owner does not count, so 4 of 10 are taken, leaving 6,
	// and the answer is true.
	EXPECT_TRUE(monster->TakeInventory(Shells, 4, true, true));
	EXPECT_EQ(monstershells->Amount, 6);
}

TEST_F(ActorInventoryTest, UsingAnItem)
{
	struct Case
	{
		const char *name;
		int health, amount;
		bool destroyed, used, usedestroys;
		int dmflags2;
		bool result;
		int left;
		int uses, depletions;
	};
	// ItemScripts.Used sets what CallUse answers and DestroyOnUse whether the use destroys the
	// item. For example, "one used" turns 3 into 2, while "used itself up" leaves 1 because the
	// destroyed item is neither counted down nor depleted.
	const Case cases[] = {
	    {"dead owner", 0, 3, false, true, false, 0, false, 3, 0, 0},
	    {"empty item", 100, 0, false, true, false, 0, false, 0, 0, 0},
	    {"destroyed item", 100, 3, true, true, false, 0, false, 3, 0, 0},
	    {"use refused", 100, 3, false, false, false, 0, false, 3, 1, 0},
	    {"one used", 100, 3, false, true, false, 0, true, 2, 1, 0},
	    {"the last one used", 100, 1, false, true, false, 0, true, 0, 1, 1},
	    {"infinite inventory", 100, 1, false, true, false, DF2_INFINITE_INVENTORY, true, 1, 1, 0},
	    {"used itself up", 100, 1, false, true, true, 0, true, 1, 1, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		SetDmflags(0, c.dmflags2);
		ItemScripts.Used = c.used;
		ItemScripts.DestroyOnUse = c.usedestroys;
		HeardLog().Clear();
		AActor *owner = Owner();
		owner->health = c.health;
		AInventory *item = Item(Plain, c.amount);
		owner->AddInventory(item);
		if (c.destroyed)
			item->Destroy();
		// A dead owner, an empty item or a destroyed item is refused before CallUse is ever
		// called, which is why those cases show 0 uses.
		EXPECT_EQ(owner->UseInventory(item), c.result);
		EXPECT_EQ(item->Amount, c.left);
		EXPECT_EQ(Count("AInventory::CallUse"), c.uses);
		EXPECT_EQ(Count("AInventory::DepleteOrDestroy"), c.depletions);
	}
}

TEST_F(ActorInventoryTest, FirstInvAndFindInventory)
{
	AActor *owner = Owner();
	EXPECT_EQ(owner->FirstInv(), nullptr);
	AInventory *bar = Item(Plain);
	bar->ItemFlags |= IF_INVBAR;
	AInventory *sub = Item(Sub);
	// Head insertion makes the chain sub, bar; FirstInv gives the first item in chain order that
	// has IF_INVBAR, so bar wins until sub gets the flag too.
	owner->AddInventory(bar);
	owner->AddInventory(sub);
	EXPECT_EQ(owner->FirstInv(), bar);
	sub->ItemFlags |= IF_INVBAR;
	EXPECT_EQ(owner->FirstInv(), sub);

	struct Case
	{
		const char *name;
		bool subclass;
		AInventory *found;
	} cases[] = {
	    {"InvTestPlain", false, bar},
	    {"InvTestPlain", true, sub},
	    {"InvTestSub", false, sub},
	    {"NoSuchItemClass", true, nullptr},
	    {"Thinker", true, nullptr}, // a class, but no actor class
	};
	// With subclass set, the first descendant in chain order wins, so "InvTestPlain" finds sub,
	// the head. Without it, only the exact class matches.
	for (const Case &c : cases)
	{
		EXPECT_EQ(owner->FindInventory(FName(c.name), c.subclass), c.found) << c.name << c.subclass;
		// The lookup by class runs only where the name is an actor class, so "NoSuchItemClass" and
		// "Thinker" are checked by name alone.
		if (auto *cls = dyn_cast<PClassActor>(PClass::FindClass(c.name)))
		{
			EXPECT_EQ(owner->FindInventory(cls, c.subclass), c.found) << c.name << c.subclass;
		}
	}
	EXPECT_EQ(owner->FindInventory(static_cast<PClassActor *>(nullptr)), nullptr);
}

TEST_F(ActorInventoryTest, GivingATypeOrAmmoSpawnsAtTheOriginAndDestroysARefusal)
{
	AActor *owner = Owner();
	// The owner was made at the origin, so the given item is spawned there too, and a single
	// CallTryPickup naming the item and the owner is heard.
	AInventory *given = owner->GiveInventoryType(Plain);
	ASSERT_NE(given, nullptr);
	EXPECT_EQ(given->GetClass(), Plain);
	EXPECT_EQ(given->pos.X, 0.);
	EXPECT_EQ(given->pos.Y, 0.);
	ASSERT_EQ(HeardLog().Size(), 1u);
	EXPECT_EQ(HeardLog()[0].Compare(StandInCall("AInventory::CallTryPickup", given, owner)), 0);
	EXPECT_EQ(owner->GiveInventoryType(nullptr), nullptr);

	EXPECT_TRUE(owner->GiveAmmo(Shells, 12));
	AInventory *ammo = Newest(Shells);
	ASSERT_NE(ammo, nullptr);
	EXPECT_EQ(ammo->Amount, 12);
	// Ammunition given this way is marked as dropped.
	EXPECT_TRUE(ammo->flags & MF_DROPPED);

	// A counted class given as ammunition stays out of the level's totals.
	auto *shellsdef = reinterpret_cast<AInventory *>(Shells->DefaultInstance);
	// Setting MF_COUNTITEM on the class defaults makes the spawned ammunition count toward
	// total_items; GiveAmmo removes it again, so the total stays at 3 and the item's flag ends up
	// clear.
	shellsdef->flags |= MF_COUNTITEM;
	level.total_items = 3;
	EXPECT_TRUE(owner->GiveAmmo(Shells, 5));
	shellsdef->flags &= ~MF_COUNTITEM;
	EXPECT_EQ(level.total_items, 3);
	EXPECT_FALSE(Newest(Shells)->flags & MF_COUNTITEM);

	// Nothing spawns for a class that is no item.
	HeardLog().Clear();
	// A class that is not an inventory class, like a null class, spawns nothing and is not heard.
	EXPECT_FALSE(owner->GiveAmmo(static_cast<PClassActor *>(RUNTIME_CLASS(AActor)), 3));
	EXPECT_FALSE(owner->GiveAmmo(nullptr, 3));
	EXPECT_EQ(HeardLog().Size(), 0u);

	// With the pickup refused, the spawned item is destroyed, and GiveInventoryType returns null
	// while GiveAmmo returns false.
	ItemScripts.PickedUp = false;
	EXPECT_EQ(owner->GiveInventoryType(Plain), nullptr);
	EXPECT_TRUE(Gone(Newest(Plain)));
	EXPECT_FALSE(owner->GiveAmmo(Shells, 3));
	EXPECT_TRUE(Gone(Newest(Shells)));
}

TEST_F(ActorInventoryTest, GivingArmorCheatsAndPickupsThatKeepTheWeapon)
{
	// A class named BasicArmorBonus with an int SaveAmount field, whose default is set to 5
	// through the field's offset in the defaults.
	PClassActor *bonus = FixedClass("BasicArmorBonus", RUNTIME_CLASS(AInventory), {{"SaveAmount", TypeSInt32}});
	auto *field = dyn_cast<PField>(bonus->TypeSymbols.FindSymbol(FName("SaveAmount"), true));
	ASSERT_NE(field, nullptr);
	*reinterpret_cast<int *>(bonus->DefaultInstance + field->FieldOffset) = 5;
	auto *plaindef = reinterpret_cast<AInventory *>(Plain->DefaultInstance);
	plaindef->MaxAmount = 30;
	plaindef->Amount = 1;
	plaindef->flags |= MF_COUNTITEM;
	level.total_items = 4;

	AActor *owner = Place(Grid->CenterX(1), Grid->CenterY(0));
	EXPECT_TRUE(owner->GiveInventory(bonus, 3));
	AInventory *armor = Newest(bonus);
	// For this class the given amount multiplies SaveAmount, 5 times 3 giving 15, and the item's
	// own Amount is left at 0.
	EXPECT_EQ(*static_cast<int *>(armor->ScriptVar(FName("SaveAmount"), TypeSInt32)), 15);
	EXPECT_EQ(armor->Amount, 0);
	// A console "give" of a huge amount holds the armour at the largest
	// amount rather than wrapping it negative.
	EXPECT_TRUE(owner->GiveInventory(bonus, 1000000000));
	// 5 times 1000000000 would not fit in an int, so SaveAmount is held at INT32_MAX.
	EXPECT_EQ(*static_cast<int *>(Newest(bonus)->ScriptVar(FName("SaveAmount"), TypeSInt32)), INT32_MAX);

	struct Case
	{
		const char *name;
		int owned;   // MaxAmount of an owned item of the class; 0 none
		int amount;
		bool cheat;
		int given;
	};
	// The class defaults give MaxAmount 30 and Amount 1. A cheat caps the amount at an owned
	// item's MaxAmount, or else at the class's, so 70 becomes 20 or 30. A cheat of 0 keeps the
	// default Amount of 1, and a normal give of 70 is not capped.
	const Case cases[] = {
	    {"plain amount", 0, 70, false, 70},
	    {"cheat, limited by the class", 0, 70, true, 30},
	    {"cheat, limited by the owned item", 20, 70, true, 20},
	    {"cheat within the limit", 20, 7, true, 7},
	    {"cheat of nothing keeps the item's own", 0, 0, true, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *receiver = Place(Grid->CenterX(1), Grid->CenterY(0));
		if (c.owned != 0)
		{
			AInventory *owned = Item(Plain);
			owned->MaxAmount = c.owned;
			receiver->AddInventory(owned);
		}
		const int totals = level.total_items;
		EXPECT_TRUE(receiver->GiveInventory(Plain, c.amount, c.cheat));
		AInventory *item = Newest(Plain);
		EXPECT_EQ(item->Amount, c.given);
		// Out of the level's totals again, which spawning counted it in; as a
		// cheat it appears where the receiver is.
		EXPECT_FALSE(item->flags & MF_COUNTITEM);
		// The spawned item is taken out of the level's totals again, so total_items matches its
		// value before the give.
		EXPECT_EQ(level.total_items, totals);
		EXPECT_EQ(item->pos.X, c.cheat ? receiver->pos.X : 0.);
		EXPECT_EQ(item->pos.Y, c.cheat ? receiver->pos.Y : 0.);
	}
	plaindef->flags &= ~MF_COUNTITEM;

	EXPECT_FALSE(owner->GiveInventory(static_cast<PClassActor *>(RUNTIME_CLASS(AActor)), 1));
	ItemScripts.PickedUp = false;
	EXPECT_FALSE(owner->GiveInventory(Plain, 1));
	EXPECT_TRUE(Gone(Newest(Plain)));
}

TEST_F(ActorInventoryTest, APickupDoesNotSwitchWeapons)
{
	// ItemScripts.PickupSwitchesTo makes the pickup ask to switch to the offered weapon.
	APlayerPawn *pawn = Pawn(0);
	auto *ready = static_cast<AWeapon *>(RUNTIME_CLASS(AWeapon)->CreateNew());
	auto *pending = static_cast<AWeapon *>(RUNTIME_CLASS(AWeapon)->CreateNew());
	auto *offered = static_cast<AWeapon *>(RUNTIME_CLASS(AWeapon)->CreateNew());
	ItemScripts.PickupSwitchesTo = offered;
	struct Case
	{
		const char *name;
		bool hasready, cheat;
		AWeapon *after;
	} cases[] = {
	    {"pickup", true, false, pending},
	    {"cheat", true, true, offered},
	    {"no weapon in hand", false, false, offered},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		players[0].ReadyWeapon = c.hasready ? ready : nullptr;
		players[0].PendingWeapon = pending;
		EXPECT_TRUE(pawn->GiveInventory(Plain, 1, c.cheat));
		// A plain pickup while a weapon is ready puts PendingWeapon back as it was; a cheat, or an
		// empty hand, lets the switch to the offered weapon stand.
		EXPECT_EQ(players[0].PendingWeapon, c.after);
	}
}

TEST_F(ActorInventoryTest, DroppingTossesFromAboveTheOwner)
{
	AActor *owner = Place(Grid->CenterX(1), Grid->CenterY(0));
	owner->angle = DAngle(0.); // east
	owner->Vel = DVector3(3, 0, 2);
	AInventory *item = Item(Tossing, 4);
	item->flags |= MF_NOGRAVITY | MF_COUNTITEM;
	owner->AddInventory(item);
	level.total_items = 2;

	// The tossing hook removes the item from the owner and returns it, so DropInventory hands back
	// the same item.
	EXPECT_EQ(owner->DropInventory(item, -1), item);
	ASSERT_EQ(ItemCalls.size(), 1u);
	EXPECT_EQ(ItemCalls[0].Name, "CreateTossable");
	EXPECT_EQ(ItemCalls[0].Value, -1); // passed on as it came
	EXPECT_EQ(item->pos, DVector3(owner->pos.X, owner->pos.Y, owner->pos.Z + 10));
	// The owner faces east, so the toss speed goes into X: owner velocity (3, 0, 2) plus (5, 0, 1)
	// gives (8, 0, 3).
	EXPECT_EQ(item->Vel, DVector3(8, 0, 3));
	EXPECT_EQ(item->angle.Degrees, owner->angle.Degrees);
	// Dropping clears MF_NOGRAVITY and MF_COUNTITEM, and the cleared count item takes total_items
	// from 2 to 1.
	EXPECT_FALSE(item->flags & (MF_NOGRAVITY | MF_COUNTITEM));
	EXPECT_EQ(level.total_items, 1);
	EXPECT_EQ(owner->Inv, nullptr);

	// No tossable made, or no way to make one: nothing is dropped.
	AInventory *refusing = Item(Refusing);
	// The refusing hook returns null, so nothing is dropped. A plain item has no CreateTossable
	// hook at all, so none is recorded and the item stays with its owner.
	owner->AddInventory(refusing);
	EXPECT_EQ(owner->DropInventory(refusing, 2), nullptr);
	AInventory *plain = Item(Plain);
	owner->AddInventory(plain);
	ItemCalls.clear();
	EXPECT_EQ(owner->DropInventory(plain, 2), nullptr);
	EXPECT_TRUE(ItemCalls.empty());
	EXPECT_EQ(plain->Owner, owner);
}

TEST_F(ActorInventoryTest, ClearingKeepsUndroppableItemsAndVisitsEachItemOnce)
{
	// The same fixed class is looked up again in DestroyingAllInventoryEmptiesTheChain, as
	// FixedClass makes each class once per program.
	PClassActor *paired = FixedClass("InvTestPaired", RUNTIME_CLASS(ATestPartneredItem));
	for (bool keep : {false, true})
	{
		SCOPED_TRACE(keep ? "depleted items stay" : "depleted items go");
		// KeepDepleted decides whether depleted items stay in the chain at 0 or are destroyed.
		ItemScripts.KeepDepleted = keep;
		HeardLog().Clear();
		APlayerPawn *pawn = Pawn(0);
		players[0].ReadyWeapon = static_cast<AWeapon *>(RUNTIME_CLASS(AWeapon)->CreateNew());
		auto *kept = Item(Plain, 3);
		kept->ItemFlags |= IF_UNDROPPABLE;
		AInventory *last = Item(Plain, 3);
		auto *second = static_cast<ATestPartneredItem *>(Item(paired, 3));
		auto *first = static_cast<ATestPartneredItem *>(Item(paired, 3));
		// The first item's destruction takes the second with it.
		first->Partner = second;
		// Head insertion gives the chain first, second, last, kept.
		for (AInventory *item : {kept, last, static_cast<AInventory *>(second), static_cast<AInventory *>(first)})
			pawn->AddInventory(item);

		// Clearing skips the undroppable item and empties the player's ReadyWeapon and
		// PendingWeapon, which the checks below confirm.
		pawn->ClearInventory();
		if (keep)
		{
			EXPECT_EQ(Chain(pawn), (std::vector<AInventory *>{first, second, last, kept}));
			// When depleted items stay, every droppable item is depleted once and left at 0.
			EXPECT_EQ(Count("AInventory::DepleteOrDestroy"), 3);
			for (AInventory *item : {static_cast<AInventory *>(first), static_cast<AInventory *>(second), last})
				EXPECT_EQ(item->Amount, 0);
		}
		else
		{
			EXPECT_EQ(Chain(pawn), std::vector<AInventory *>{kept});
			// When they go, only first and last are heard: second is destroyed along with first
			// and is then skipped, not visited a second time.
			EXPECT_EQ(HeardLog().Size(), 2u);
			EXPECT_EQ(HeardLog()[0].Compare(StandInCall("AInventory::DepleteOrDestroy", first)), 0);
			EXPECT_EQ(HeardLog()[1].Compare(StandInCall("AInventory::DepleteOrDestroy", last)), 0);
			EXPECT_TRUE(Gone(first) && Gone(second) && Gone(last));
		}
		EXPECT_EQ(kept->Amount, 3);
		EXPECT_EQ(players[0].ReadyWeapon, nullptr);
		EXPECT_EQ(players[0].PendingWeapon, WP_NOCHANGE);
		// Unlinking the pair keeps one loop round from reaching into the next.
		first->Partner = nullptr;
	}
}

TEST_F(ActorInventoryTest, DestroyingAllInventoryEmptiesTheChain)
{
	PClassActor *paired = FixedClass("InvTestPaired", RUNTIME_CLASS(ATestPartneredItem));
	AActor *owner = Owner();
	AInventory *plain = Item(Plain);
	auto *second = static_cast<ATestPartneredItem *>(Item(paired));
	auto *first = static_cast<ATestPartneredItem *>(Item(paired));
	first->Partner = second;
	for (AInventory *item : {plain, static_cast<AInventory *>(second), static_cast<AInventory *>(first)})
		owner->AddInventory(item);
	// Destroys every item, including second, which first's OnDestroy has already destroyed, and
	// clears each item's Owner.
	owner->DestroyAllInventory();
	EXPECT_EQ(owner->Inv.ForceGet(), nullptr);
	for (AInventory *item : {plain, static_cast<AInventory *>(second), static_cast<AInventory *>(first)})
	{
		EXPECT_TRUE(Gone(item));
		EXPECT_EQ(item->Owner.ForceGet(), nullptr);
	}
}

TEST_F(ActorInventoryTest, ObtainingHandsTheWholeChainOver)
{
	APlayerPawn *oldbody = Pawn(0);
	APlayerPawn *newbody = Pawn(1);
	AInventory *x = Item(Plain), *y = Item(Sub);
	oldbody->AddInventory(y);
	oldbody->AddInventory(x);
	// InvFirst and InvSel are the pawn's inventory bar fields, set here so the handover can be
	// checked.
	oldbody->InvFirst = x;
	oldbody->InvSel = y;
	oldbody->inventoryid = 7;
	// The whole chain moves in order with its owners, id counter and bar fields; the old body is
	// left with an empty chain, id 0 and null bar fields.
	newbody->ObtainInventory(oldbody);
	EXPECT_EQ(Chain(newbody), (std::vector<AInventory *>{x, y}));
	EXPECT_EQ(x->Owner, newbody);
	EXPECT_EQ(y->Owner, newbody);
	EXPECT_EQ(newbody->inventoryid, 7u);
	EXPECT_EQ(newbody->InvFirst, x);
	EXPECT_EQ(newbody->InvSel, y);
	EXPECT_EQ(oldbody->Inv, nullptr);
	EXPECT_EQ(oldbody->inventoryid, 0u);
	EXPECT_EQ(oldbody->InvFirst, nullptr);
	EXPECT_EQ(oldbody->InvSel, nullptr);

	// A body that is no pawn takes the chain but has no bar to take.
	AActor *plain = Owner();
	// The chain moves, but the receiver is no pawn, so the giver's bar fields stay where they
	// were.
	plain->ObtainInventory(newbody);
	EXPECT_EQ(Chain(plain), (std::vector<AInventory *>{x, y}));
	EXPECT_EQ(x->Owner, plain);
	EXPECT_EQ(newbody->InvFirst, x);
}

TEST_F(ActorInventoryTest, DamageHooksGoInChainOrder)
{
	AActor *owner = Owner();
	AInventory *h2 = Item(Halving), *skipped = Item(Plain), *h1 = Item(Halving);
	for (AInventory *item : {h2, skipped, h1})
		owner->AddInventory(item);
	// Chain order is h1, skipped, h2: h1 halves 20 to 10, h2 halves 10 to 5, and the plain item is
	// never called.
	EXPECT_EQ(owner->AbsorbDamage(20, FName("Fire")), 5);
	ASSERT_EQ(ItemCalls.size(), 2u);
	EXPECT_EQ(ItemCalls[0].Item, h1);
	EXPECT_EQ(ItemCalls[0].Value, 20);
	EXPECT_EQ(ItemCalls[1].Item, h2);
	EXPECT_EQ(ItemCalls[1].Value, 10);

	ItemCalls.clear();
	AActor *other = Owner();
	AInventory *a2 = Item(Adding), *a1 = Item(Adding);
	other->AddInventory(a2);
	other->AddInventory(a1);
	for (bool passive : {false, true})
	{
		ItemCalls.clear();
		// Head first, a1 turns 5 into 6 and a2 turns 6 into 7, and each hook receives the passive
		// flag.
		EXPECT_EQ(other->GetModifiedDamage(FName("Fire"), 5, passive), 7);
		ASSERT_EQ(ItemCalls.size(), 2u);
		EXPECT_EQ(ItemCalls[0].Item, a1);
		EXPECT_EQ(ItemCalls[0].Value, 5);
		EXPECT_EQ(ItemCalls[1].Value, 6);
		EXPECT_EQ(ItemCalls[1].Extra, int(passive));
	}
	// An owner with no items absorbs nothing and returns the damage unchanged.
	EXPECT_EQ(Owner()->AbsorbDamage(20, FName("Fire")), 20);
}

TEST_F(ActorInventoryTest, WeaponSpriteHooksGoLastToFirstWithOneSharedCount)
{
	AActor *owner = Owner();
	AInventory *s3 = Item(Sprite), *skipped = Item(Plain), *s2 = Item(Sprite), *s1 = Item(Sprite);
	// Head insertion gives the chain s1, s2, skipped, s3.
	for (AInventory *item : {s3, skipped, s2, s1})
		owner->AddInventory(item);
	visstyle_t vis;
	owner->AlterWeaponSprite(&vis);
	EXPECT_TRUE(vis.invert);
	ASSERT_EQ(ItemCalls.size(), 3u);
	// The hooks run from the chain's tail to its head, the reverse of the damage hooks, and skip
	// the plain item; the shared counter reads 0, 1 and 2 at each call.
	const AInventory *order[] = {s3, s2, s1};
	for (int i = 0; i < 3; i++)
	{
		EXPECT_EQ(ItemCalls[i].Item, order[i]);
		EXPECT_EQ(ItemCalls[i].Value, i);
	}
}


} // namespace
