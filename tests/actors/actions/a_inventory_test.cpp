// Giving, taking, setting, counting and dropping inventory.

#include <string>
#include <vector>

#include "actors/actorptrselect.h"
#include "player/a_pickups.h"
#include "support/attack_fixture.h"
#include "support/item_scripts.h"
#include "support/item_virtuals.h"

namespace
{

using AInventoryLog = std::vector<std::string>;

// Fixture for the inventory actions. SetUp loads a level so that gives spawn into the world and
// builds four item classes from defaults, with Medikit derived from Health. Hold puts items
// straight into an inventory; Call returns the action's bool or int answer, or -1 when none is
// written.
class InventoryTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// Gives spawn their items into the world.
		LoadLevel();
		auto *inventory = static_cast<PClassActor *>(RUNTIME_CLASS(AInventory));
		// Defaults are amount and max amount: Potion 1 and 200, Health and Medikit 10 and 0,
		// Shells 1 and 50; the worths and caps the tests expect come from these.
		Potion = ItemClass("InvPotion", inventory, 1, 200);
		Health = ItemClass("Health", inventory, 10, 0);
		Medikit = ItemClass("InvMedikit", Health, 10, 0);
		Shells = ItemClass("InvShells", inventory, 1, 50);
		InstallItemScripts();
	}
	// The potion's tossable: asked for, and none made.
	static int RecordToss(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
	{
		StandInLog.Record("CreateTossable", static_cast<AActor *>(static_cast<DObject *>(params[0].a)), params[1].i);
		if (numrets >= 1)
			rets[0].SetPointer(nullptr);
		return numrets >= 1 ? 1 : 0;
	}
	static PClassActor *ItemClass(const char *name, PClassActor *parent, int amount, int maxamount)
	{
		PClassActor *cls = NamedClass(name, parent);
		// The defaults live in the class's DefaultInstance, so new items of the class start with
		// these values.
		auto *defaults = reinterpret_cast<AInventory *>(cls->DefaultInstance);
		defaults->Amount = amount;
		defaults->MaxAmount = maxamount;
		return cls;
	}
	// The answer of a method that gives a bool or an int.
	int Call(const char *name, AActor *self, const std::vector<VMValue> &args, int declared)
	{
		int result = -1;
		Caller.CallMethod("AActor", name, self, args, ZeroCells(declared), &result);
		return result;
	}
	// The item starts with the class default and then takes the given amount before joining the
	// owner's inventory.
	AInventory *Hold(AActor *owner, PClassActor *cls, int amount)
	{
		auto *item = static_cast<AInventory *>(MakeActor(cls, "held"));
		item->Amount = amount;
		owner->AddInventory(item);
		return item;
	}
	// The item of that class the last give spawned.
	static AInventory *Given(PClassActor *cls) { return static_cast<AInventory *>(NewestOf(cls)); }
	static bool Gone(AActor *mo) { return (mo->ObjFlags & ObjDestroyed) != 0; }

	PClassActor *Potion = nullptr;
	PClassActor *Health = nullptr;
	PClassActor *Medikit = nullptr;
	PClassActor *Shells = nullptr;
};

TEST_F(InventoryTest, GiveSpawnsADroppedUncountedItemWorthTheAmount)
{
	struct Row
	{
		PClassActor *Cls;
		int Amount;
		int Worth;
	};
	// For a Health class the given amount is multiplied by its default 10, so 3 gives 30 and 0
	// falls back to 10; a Potion keeps a positive amount and takes 1 for 0 or less.
	const Row rows[] = {
	    {Potion, 5, 5}, {Potion, 0, 1}, {Potion, -5, 1}, {Health, 3, 30}, {Medikit, 3, 30}, {Medikit, 0, 10},
	};
	for (const Row &r : rows)
	{
		// Cleared for each row, so the log holds only that row's pickup.
		ResetWorldStandIns();
		// The given item stays in the world flagged as dropped and is offered to the receiver
		// through TryPickup.
		EXPECT_EQ(Call("A_GiveInventory", Self, {ClassCell(r.Cls), VMValue(r.Amount)}, 3), 1);
		AInventory *item = Given(r.Cls);
		ASSERT_NE(item, nullptr);
		EXPECT_EQ(item->Amount, r.Worth) << r.Amount;
		EXPECT_TRUE(item->flags & MF_DROPPED);
		EXPECT_EQ(StandInCalls(),
		    (AInventoryLog{ExpectCall("AInventory::CallTryPickup", item, Self)}));
		EXPECT_FALSE(Gone(item));
	}
}

TEST_F(InventoryTest, GiveRefusalsLeaveNoItemInTheWorld)
{
	// With the pickup refused, the spawned item is destroyed and the give answers 0.
	ItemScripts.PickedUp = false;
	EXPECT_EQ(Call("A_GiveInventory", Self, {ClassCell(Potion), VMValue(1)}, 3), 0);
	EXPECT_TRUE(Gone(Given(Potion)));

	// Nothing spawns for a missing receiver, an owned item, no class or a
	// class that is no item.
	AInventory *owned = Hold(Victim, Potion, 1);
	ResetWorldStandIns();
	EXPECT_EQ(Call("A_GiveInventory", Self, {ClassCell(Potion), VMValue(1), VMValue(AAPTR_TRACER)}, 3), 0);
	// Here the caller is the held item itself.
	EXPECT_EQ(Call("A_GiveInventory", owned, {ClassCell(Potion), VMValue(1)}, 3), 0);
	EXPECT_EQ(Call("A_GiveInventory", Self, {ClassCell(nullptr), VMValue(1)}, 3), 0);
	// Thing is not an inventory class, so both give and set refuse it.
	EXPECT_EQ(Call("A_GiveInventory", Self, {ClassCell(Thing), VMValue(1)}, 3), 0);
	EXPECT_EQ(Call("A_SetInventory", Self, {ClassCell(Thing), VMValue(1)}, 4), 0);
	EXPECT_TRUE(StandInCalls().empty());
}

TEST_F(InventoryTest, GiveToTargetSelectsFromTheTarget)
{
	AActor *far = MakeActor(Thing, "far");
	Victim->tracer = far;
	// The selector is read from the target, Victim, whose tracer far receives the potion.
	EXPECT_EQ(Call("A_GiveToTarget", Self, {ClassCell(Potion), VMValue(1), VMValue(AAPTR_TRACER)}, 3), 1);
	EXPECT_EQ(StandInCalls().back(), ExpectCall("AInventory::CallTryPickup", Given(Potion), far));
	Self->target = nullptr;
	EXPECT_EQ(Call("A_GiveToTarget", Self, {ClassCell(Potion), VMValue(1)}, 3), 0);
}

TEST_F(InventoryTest, FamilyGiftsAndTakesCountTheTrueAnswers)
{
	EXPECT_EQ(Call("A_GiveToSiblings", Self, {ClassCell(Potion)}, 2), 0);
	AActor *master = MakeActor(Thing, "master");
	Self->master = master;
	for (const char *tag : {"a", "b", "c"})
		MakeActor(Thing, tag)->master = master;
	// The siblings a, b and c leave out Self, but master's children include Self as well, which
	// makes 4.
	EXPECT_EQ(Call("A_GiveToSiblings", Self, {ClassCell(Potion)}, 2), 3);
	EXPECT_EQ(Call("A_GiveToChildren", master, {ClassCell(Potion)}, 2), 4);

	std::vector<AActor *> kids;
	for (int amount : {0, 3, 7})
	{
		AActor *kid = MakeActor(Thing, "kid");
		kid->master = Self;
		Hold(kid, Potion, amount);
		kids.push_back(kid);
	}
	ResetWorldStandIns();
	// A negative amount is taken by its size: 3 leaves 1 and 7 leaves 5, and only these two count
	// toward the answer.
	EXPECT_EQ(Call("A_TakeFromChildren", Self, {ClassCell(Potion), VMValue(-2), VMValue(1)}, 3), 2);
	// Two were taken from each child that had some; the empty item was
	// depleted.
	EXPECT_EQ(StandInCalls(), (AInventoryLog{ExpectCall("AInventory::DepleteOrDestroy", kids[0]->Inv.Get())}));
	EXPECT_EQ(kids[0]->Inv->Amount, 0);
	EXPECT_EQ(kids[1]->Inv->Amount, 1);
	EXPECT_EQ(kids[2]->Inv->Amount, 5);
}

TEST_F(InventoryTest, TakeWithAmountZeroTakesTheWholeItem)
{
	AInventory *held = Hold(Victim, Potion, 9);
	// Amount 0 takes all 9 and leaves the item at 0, so the next take finds nothing to take and
	// answers 0.
	EXPECT_EQ(Call("A_TakeFromTarget", Self, {ClassCell(Potion)}, 4), 1);
	EXPECT_EQ(held->Amount, 0);
	EXPECT_EQ(Call("A_TakeInventory", Self, {ClassCell(Potion), VMValue(0), VMValue(0), VMValue(AAPTR_TARGET)}, 4), 0);
	EXPECT_EQ(Call("A_TakeInventory", Self, {ClassCell(nullptr)}, 4), 0);
}

TEST_F(InventoryTest, SetInventoryMovesTowardTheAmount)
{
	struct Case
	{
		int Held;   // -1: not held
		int Amount;
		bool Beyond;
		int Result;
		int After;  // -1: nothing held afterwards
	};
	// Potion caps at 200: 500 is clipped unless Beyond allows it; already at the amount, the set
	// answers 0; 0 or less leaves the item held at 0; with nothing held, a set to 0 makes no item.
	const Case cases[] = {
	    {100, 500, false, 1, 200},
	    {100, 500, true, 1, 500},
	    {500, 500, true, 0, 500},
	    {100, 40, false, 1, 40},
	    {100, 0, false, 1, 0},
	    {100, -3, false, 1, 0},
	    {-1, 0, false, 0, -1},
	};
	for (const Case &c : cases)
	{
		AActor *owner = MakeActor(Thing, "owner");
		if (c.Held >= 0)
			Hold(owner, Potion, c.Held);
		EXPECT_EQ(Call("A_SetInventory", owner, {ClassCell(Potion), VMValue(c.Amount), VMValue(0), VMValue(c.Beyond)}, 4),
		    c.Result)
		    << c.Held << " " << c.Amount;
		EXPECT_EQ(owner->Inv != nullptr ? owner->Inv->Amount : -1, c.After) << c.Held << " " << c.Amount;
	}
}

TEST_F(InventoryTest, SetInventoryOffersANewItemToTheVoodooDollsPlayer)
{
	MakeShooterPlayer();
	AActor *doll = MakeActor(Pawn, "doll");
	// The doll shares the player's player, so what it is given goes to the player's pawn.
	doll->player = Player->player;
	EXPECT_EQ(Call("A_SetInventory", doll, {ClassCell(Shells), VMValue(20)}, 4), 1);
	AInventory *item = Given(Shells);
	EXPECT_EQ(item->Amount, 20);
	EXPECT_TRUE(item->flags & MF_DROPPED);
	// A new item is spawned for the player, dropped and flagged to ignore skill, then offered
	// through TryPickup.
	EXPECT_TRUE(item->ItemFlags & IF_IGNORESKILL);
	EXPECT_EQ(StandInCalls().back(), ExpectCall("AInventory::CallTryPickup", item, Player));

	Hold(Player, Shells, 20);
	// Once the player holds shells, the set changes that item's amount directly, from 20 to 5.
	EXPECT_EQ(Call("A_SetInventory", doll, {ClassCell(Shells), VMValue(5)}, 4), 1);
	EXPECT_EQ(Player->Inv->Amount, 5);
}

TEST_F(InventoryTest, QueriesReadTheExactClass)
{
	Hold(Self, Medikit, 25);
	Hold(Victim, Shells, 50);
	struct Case
	{
		const char *Name;
		AActor *Caller;
		PClassActor *Cls;
		int Amount;
		int Pointer;
		int Result;
	};
	// Medikit's 25 isn't seen by a query for its parent Health, which answers 0.
	const Case cases[] = {
	    {"CountInv", Self, Medikit, 0, 0, 25},
	    {"CountInv", Self, Health, 0, 0, 0},
	    {"CountInv", Self, Shells, 0, AAPTR_TARGET, 50},
	    {"CountInv", Self, nullptr, 0, 0, 0},
	    {"CheckInventory", Self, Medikit, 25, 0, 1},
	    {"CheckInventory", Self, Medikit, 26, 0, 0},
	    {"CheckInventory", Self, Shells, 0, AAPTR_TARGET, 1},   // at MaxAmount 50
	    {"CheckInventory", Victim, Shells, -1, 0, 1},
	    {"CheckInventory", Self, Shells, 1, AAPTR_TRACER, 0},
	};
	for (const Case &c : cases)
	{
		std::vector<VMValue> args = {ClassCell(c.Cls)};
		// Only CheckInventory, whose second letter is h, takes an amount before the selector.
		if (c.Name[1] == 'h')
			args.push_back(VMValue(c.Amount));
		args.push_back(VMValue(c.Pointer));
		EXPECT_EQ(Call(c.Name, c.Caller, args, 3), c.Result) << c.Name << " " << c.Amount;
	}
	// Without a result asked nothing happens.
	EXPECT_EQ(Caller.CallMethod("AActor", "CountInv", Self, {ClassCell(Medikit)}, ZeroCells(2)), 0);
}

TEST_F(InventoryTest, DropsGoThroughTheWorld)
{
	DeclareItemVirtuals();
	// Potion's CreateTossable is replaced by RecordToss, so the drop is logged and no item is
	// made.
	SetItemVirtual(Potion, "CreateTossable", RecordToss);
	AInventory *held = Hold(Self, Potion, 4);
	// Shells aren't held, so this drop logs nothing.
	Call("A_DropInventory", Self, {ClassCell(Shells), VMValue(2)}, 2);
	Call("A_DropInventory", Self, {ClassCell(Potion), VMValue(2)}, 2);
	EXPECT_EQ(StandInCalls(), (AInventoryLog{ExpectCall("CreateTossable", held, 2)}));
	// The drop lies in the world at the dropper, worth the amount asked for
	// or its own.
	for (int amount : {-1, 7})
	{
		Call("A_DropItem", Self, {ClassCell(Shells), VMValue(amount), VMValue(256)}, 3);
		AInventory *dropped = Given(Shells);
		ASSERT_NE(dropped, nullptr);
		EXPECT_EQ(dropped->Owner.Get(), nullptr);
		EXPECT_EQ(dropped->pos.XY(), Self->pos.XY());
		EXPECT_TRUE(dropped->flags & MF_DROPPED);
		EXPECT_TRUE(dropped->ItemFlags & IF_TOSSED);
		// With -1 the drop keeps the Shells default amount of 1.
		EXPECT_EQ(dropped->Amount, amount > 0 ? amount : 1);
		dropped->Destroy();
	}
}

} // namespace
