// Throwing held items into the world with the engine archive's own
// inventory class: the whole stack leaves as the item itself, a part as a
// new item of its class, and items that may not leave stay held. What is
// thrown cannot be touched until its drop time runs out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/dthinker.h"
#include "player/a_pickups.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"

namespace
{

constexpr const char *TossScript = "version \"2.4\"\n"
                               "class TossPebble : Inventory\n"
                               "{\n"
                               "\tdefault\n"
                               "\t{\n"
                               "\t\tInventory.MaxAmount 50;\n"
                               "\t\tRadius 8;\n"
                               "\t\tHeight 8;\n"
                               "\t\t+SOLID\n"
                               "\t}\n"
                               "\tstates\n"
                               "\t{\n"
                               "\tSpawn:\n"
                               "\t\tTHNG A -1;\n"
                               "\t\tstop;\n"
                               "\t}\n"
                               "}\n"
                               "class KeptPebble : TossPebble\n"
                               "{\n"
                               "\tdefault\n"
                               "\t{\n"
                               "\t\t+INVENTORY.UNDROPPABLE\n"
                               "\t}\n"
                               "}\n"
                               "class HeldPebble : TossPebble\n"
                               "{\n"
                               "\tdefault\n"
                               "\t{\n"
                               "\t\t+INVENTORY.UNTOSSABLE\n"
                               "\t}\n"
                               "}\n";

class ItemTossTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// The position tests' native class has its defaults made as every
		// native class has them at start-up.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "pebbles.wad", TossScript, Error, Printed);
		ASSERT_EQ(Error, "") << Printed;
		LoadLevel();
		Owner = Spawn(Class("Thrower"), Grid->CenterX(1), Grid->CenterY(1));
		Owner->angle = DAngle(0.);
		Owner->Vel = DVector3(3, 0, 2);
	}

	// The items thrown as new ones are the engine's spawns, not the
	// fixture's: they go before the level does.
	void TearDown() override
	{
		std::vector<DThinker *> items;
		FThinkerIterator it(RUNTIME_CLASS(AInventory));
		while (DThinker *item = it.Next())
			items.push_back(item);
		for (DThinker *item : items)
		{
			if (!(item->ObjFlags & ObjDestroyed))
				item->Destroy();
		}
		TickTest::TearDown();
	}

	static PClassActor *ItemClass(const char *name)
	{
		auto *cls = static_cast<PClassActor *>(PClass::FindClass(FName(name)));
		EXPECT_NE(cls, nullptr) << name;
		return cls;
	}

	// An item of the class held by the thrower, with the amount.
	AInventory *Held(const char *classname, int amount)
	{
		auto *item = static_cast<AInventory *>(Spawn(ItemClass(classname), Grid->CenterX(0), Grid->CenterY(0)));
		EXPECT_NE(item, nullptr);
		item->BecomeItem();
		Owner->AddInventory(item);
		item->Amount = amount;
		return item;
	}

	// The items of the class lying in the world (no owner).
	static int InWorld(const char *classname)
	{
		int count = 0;
		FThinkerIterator it(PClass::FindClass(FName(classname)));
		while (DThinker *found = it.Next(true))
		{
			if (static_cast<AInventory *>(found)->Owner == nullptr)
				count++;
		}
		return count;
	}

	// Thrown: lying in the world in front of the thrower and flying off,
	// dropped and not touchable yet.
	void ExpectThrown(AInventory *tossed)
	{
		ASSERT_NE(tossed, nullptr);
		EXPECT_EQ(tossed->Owner, nullptr);
		EXPECT_FALSE(tossed->flags & (MF_NOSECTOR | MF_NOBLOCKMAP));
		EXPECT_TRUE(tossed->flags & MF_DROPPED);
		EXPECT_FALSE(tossed->flags & MF_SPECIAL);
		EXPECT_FALSE(tossed->flags & MF_SOLID);
		EXPECT_GT(tossed->DropTime, 0);
		EXPECT_EQ(tossed->pos, Owner->pos + DVector3(0, 0, 10));
		EXPECT_EQ(tossed->Vel, DVector3(8, 0, 3));
		EXPECT_EQ(tossed->Sector, Owner->Sector);
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
	AActor *Owner = nullptr;
};

TEST_F(ItemTossTest, TheWholeStackLeavesAsTheItemItself)
{
	for (int amount : {-1, 7, 9})
	{
		SCOPED_TRACE(amount);
		AInventory *pebble = Held("TossPebble", 7);
		AInventory *tossed = Owner->DropInventory(pebble, amount);
		EXPECT_EQ(tossed, pebble);
		ExpectThrown(tossed);
		EXPECT_EQ(tossed->Amount, 7);
		EXPECT_EQ(Owner->FindInventory(ItemClass("TossPebble")), nullptr);
		EXPECT_EQ(InWorld("TossPebble"), 1);
		tossed->Destroy();
	}
}

TEST_F(ItemTossTest, APartLeavesAsANewItemOfTheClass)
{
	AInventory *pebble = Held("TossPebble", 7);
	pebble->MaxAmount = 20;
	AInventory *tossed = Owner->DropInventory(pebble, 3);
	ASSERT_NE(tossed, nullptr);
	EXPECT_NE(tossed, pebble);
	EXPECT_EQ(tossed->GetClass(), pebble->GetClass());
	ExpectThrown(tossed);
	EXPECT_EQ(tossed->Amount, 3);
	EXPECT_EQ(tossed->MaxAmount, 20);
	// The rest stays held.
	EXPECT_EQ(pebble->Owner, Owner);
	EXPECT_EQ(pebble->Amount, 4);
	EXPECT_EQ(Owner->FindInventory(ItemClass("TossPebble")), pebble);
	EXPECT_EQ(InWorld("TossPebble"), 1);

	// One short of the stack is still a part; the last one goes as itself.
	AInventory *more = Owner->DropInventory(pebble, 3);
	ASSERT_NE(more, nullptr);
	EXPECT_NE(more, pebble);
	EXPECT_EQ(pebble->Amount, 1);
	EXPECT_EQ(Owner->DropInventory(pebble, 1), pebble);
	EXPECT_EQ(InWorld("TossPebble"), 3);
}

TEST_F(ItemTossTest, ItemsThatMayNotLeaveStayHeld)
{
	struct Case
	{
		const char *cls;
		int held;
		int amount;
	};
	for (const Case &c : {Case{"KeptPebble", 5, -1}, Case{"HeldPebble", 5, -1}, Case{"HeldPebble", 5, 2},
	         Case{"TossPebble", 5, 0}, Case{"TossPebble", 0, -1}})
	{
		SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.held) + " " + std::to_string(c.amount));
		AInventory *pebble = Held(c.cls, c.held);
		EXPECT_EQ(Owner->DropInventory(pebble, c.amount), nullptr);
		EXPECT_EQ(pebble->Owner, Owner);
		EXPECT_EQ(pebble->Amount, c.held);
		EXPECT_TRUE(pebble->flags & MF_NOBLOCKMAP);
		EXPECT_EQ(InWorld(c.cls), 0);
		pebble->Destroy();
	}
}

TEST_F(ItemTossTest, AThrownItemBecomesTouchableWhenItsDropTimeRunsOut)
{
	AInventory *tossed = Owner->DropInventory(Held("TossPebble", 2), -1);
	ASSERT_NE(tossed, nullptr);
	const int ticks = tossed->DropTime;
	for (int i = 1; i < ticks; i++)
		tossed->Tick();
	ASSERT_FALSE(Gone(tossed));
	EXPECT_EQ(tossed->DropTime, 1);
	EXPECT_FALSE(tossed->flags & MF_SPECIAL);
	tossed->Tick();
	EXPECT_EQ(tossed->DropTime, 0);
	EXPECT_TRUE(tossed->flags & MF_SPECIAL);
	EXPECT_TRUE(tossed->flags & MF_SOLID);

	// Touchable again, the archive's pickup takes it back.
	AActor *out = nullptr;
	EXPECT_TRUE(tossed->CallTryPickup(Owner, &out));
	EXPECT_EQ(tossed->Owner, Owner);
	EXPECT_EQ(tossed->Amount, 2);
}

} // namespace
