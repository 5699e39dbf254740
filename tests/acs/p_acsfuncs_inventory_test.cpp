// The built-in functions for players' air supply and armour, inventory,
// powerups, script-declared actor variables and console variables.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acs/acs_funcs_fixture.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/numconv.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "support/print_capture.h"

namespace
{

// Builds a FieldHolder class with an int field counter and a four-int array slots, plus an
// inventory class Pebble, for the tests below.
class ACSInventoryFuncsTest : public ACSFuncsTest
{
protected:
	void SetUp() override
	{
		ACSFuncsTest::SetUp();
		PClass *root = RootActorClass();
		// Giving the root's size as the starting size places the new fields after the base actor's
		// data.
		PClass *cls = root->CreateDerivedClass("FieldHolder", root->Size);
		cls->AddField("counter", TypeSInt32);
		cls->AddField("slots", NewArray(TypeSInt32, 4));
		cls->InitializeDefaults();
		Holder = static_cast<PClassActor *>(cls);
		Item = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "Pebble");
		// The air tests change level.time, so it is saved here and put back in TearDown.
		SavedTime = level.time;
	}

	void TearDown() override
	{
		level.time = SavedTime;
		ACSFuncsTest::TearDown();
	}

	// Reads an int at the field's offset inside the actor, then indexes element ints further on
	// for the slots array.
	int Field(AActor *actor, const char *name, int element = 0)
	{
		auto *field = dyn_cast<PField>(Holder->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return reinterpret_cast<int *>(reinterpret_cast<uint8_t *>(actor) + field->FieldOffset)[element];
	}

	PClassActor *Holder = nullptr, *Item = nullptr;
	int SavedTime = 0;
};

TEST_F(ACSInventoryFuncsTest, AirSupplyOfPlayersInTheGame)
{
	MakePlayer(2, Pawn, "two");
	level.time = 100;
	players[2].air_finished = 135;
	// Air left is air_finished minus level.time: 135 - 100 = 35. Function 17 stores time plus the
	// amount, 100 + 70 = 170, and returns 1.
	EXPECT_EQ(Call(16, {2}), 35);
	EXPECT_EQ(Call(17, {2, 70}), 1);
	EXPECT_EQ(players[2].air_finished, 170);
	EXPECT_EQ(RunCall(16, {2}), 70);
	// The sum wraps instead of overflowing.
	level.time = INT32_MAX;
	EXPECT_EQ(Call(17, {2, 1}), 1);
	EXPECT_EQ(players[2].air_finished, INT32_MIN);
	EXPECT_EQ(Call(16, {2}), 1);
	// Players not in the game, or numbers out of range, read 0 and set nothing.
	for (int player : {1, 8, -1, 1000})
	{
		EXPECT_EQ(Call(16, {player}), 0) << player;
		EXPECT_EQ(Call(17, {player, 5}), 0) << player;
	}
}

struct UserVarCase
{
	const char *Name;
	int Function;
	std::vector<int32_t> Args; // after the ID and the name
	int Tid;
	bool WithActivator;
	int Result;
	int Counter, Slot2;
};

TEST_F(ACSInventoryFuncsTest, ScriptFieldsOfActorsByName)
{
	// Two actors share ID 6; who has no ID and is used as the activator.
	AActor *one = At(Holder, 0, 1, 6);
	AActor *two = At(Holder, 1, 1, 6);
	AActor *who = At(Holder, 2, 1);
	const int counter = Handle("counter"), slots = Handle("slots");
	const UserVarCase cases[] = {
	    {"24 on every actor of the ID counts them", 24, {5}, 6, false, 2, 5, 0},
	    {"28 sets an element", 28, {2, 9}, 6, false, 2, 0, 9},
	    {"28 past the end sets nothing", 28, {4, 9}, 6, false, 2, 0, 0},
	    {"28 at -1 sets nothing", 28, {-1, 9}, 6, false, 2, 0, 0},
	    {"24 with ID 0 is 1 without an activator", 24, {5}, 0, false, 1, 0, 0},
	    {"24 for an ID nobody has", 24, {5}, 99, false, 0, 0, 0},
	};
	for (const UserVarCase &c : cases)
	{
		for (AActor *actor : {one, two, who})
		{
			// Resets counter and slots[2] on all three actors before every case.
			DLevelScript::DoSetUserVariable(actor, FName("counter"), 0, 0);
			DLevelScript::DoSetUserVariable(actor, FName("slots"), 2, 0);
		}
		Start(c.WithActivator ? who : nullptr);
		// Function 24 sets counter by name; function 28 indexes into slots.
		std::vector<int32_t> args = {c.Tid, c.Function == 24 ? counter : slots};
		args.insert(args.end(), c.Args.begin(), c.Args.end());
		EXPECT_EQ(Call(c.Function, args), c.Result) << c.Name;
		if (c.Tid == 6)
		{
			EXPECT_EQ(Field(one, "counter"), c.Counter) << c.Name;
			EXPECT_EQ(Field(two, "slots", 2), c.Slot2) << c.Name;
		}
		// The activator has no ID 6 and is never the target in the table, so its counter stays 0.
		EXPECT_EQ(Field(who, "counter"), 0) << c.Name;
	}
	Start(who);
	EXPECT_EQ(Call(24, {0, counter, 7}), 1);
	EXPECT_EQ(Field(who, "counter"), 7);
	EXPECT_EQ(Call(25, {0, counter}), 7);
	// Setting by ID returns the number of actors changed; the read below returns the first actor's
	// element. Index 4 is past the end and reads 0.
	EXPECT_EQ(Call(28, {6, slots, 3, -4}), 2);
	EXPECT_EQ(Call(29, {6, slots, 3}), -4);
	EXPECT_EQ(Call(29, {6, slots, 4}), 0);
	EXPECT_EQ(RunCall(25, {0, counter}, who), 7);

	// A name no class could have declared is never created.
	const int unseen = Handle("acsfn_never_named_field");
	EXPECT_EQ(Call(24, {0, unseen, 1}), 0);
	EXPECT_EQ(Call(25, {0, unseen}), 0);
	// FName with a second argument of true only looks the name up. NAME_None shows that neither
	// the handle nor the two calls created it.
	EXPECT_EQ(FName("acsfn_never_named_field", true), NAME_None);
	EXPECT_EQ(Call(25, {0, 0x7FFFF00}), 0);
	EXPECT_EQ(Call(25, {99, counter}), 0);
}

// Adds four console variables: a float and an int marked as mod-defined, an engine int without
// that flag, and a user-info int. Player 3 gets an emptied userinfo, and the old one is put back
// in TearDown.
class ACSCVarFuncsTest : public ACSInventoryFuncsTest
{
protected:
	void SetUp() override
	{
		ACSInventoryFuncsTest::SetUp();
		GameFloat.reset(C_CreateCVar("acsfn_float", CVT_Float, CVF_MODDEFINED));
		GameInt.reset(C_CreateCVar("acsfn_int", CVT_Int, CVF_MODDEFINED));
		Engine.reset(C_CreateCVar("acsfn_engine", CVT_Int, 0));
		User.reset(C_CreateCVar("acsfn_user", CVT_Int, CVF_USERINFO | CVF_MODDEFINED));
		SavedConsolePlayer = consoleplayer;
		Player = MakePlayer(3, Pawn, "three");
		Saved = std::move(players[3].userinfo);
		players[3].userinfo.Reset();
	}

	void TearDown() override
	{
		players[3].userinfo = std::move(Saved);
		consoleplayer = SavedConsolePlayer;
		GameFloat.reset();
		GameInt.reset();
		Engine.reset();
		User.reset();
		ACSInventoryFuncsTest::TearDown();
	}

	// Reads player 3's own copy of acsfn_user as an int.
	int Copy() { return (*players[3].userinfo.CheckKey(FName("acsfn_user")))->GetGenericRep(CVT_Int).AsInt; }

	// The fixture owns the variables it creates and destroys them in TearDown.
	std::unique_ptr<FBaseCVar> GameFloat, GameInt, Engine, User;
	AActor *Player = nullptr;
	userinfo_t Saved;
	int SavedConsolePlayer = 0;
};

TEST_F(ACSCVarFuncsTest, ConsoleVariablesTakeExactArgumentCounts)
{
	const int gameFloat = Handle("acsfn_float"), gameInt = Handle("acsfn_int");
	const int engine = Handle("acsfn_engine"), user = Handle("acsfn_user");
	// 98304 is 1.5 in fixed point, and a float variable stores 1.5.
	EXPECT_EQ(Call(53, {gameFloat, 98304}), 1);
	EXPECT_EQ(GameFloat->GetGenericRep(CVT_Float).AsFloat, 1.5);
	// Exactly two arguments are needed: three or one return 0 and leave the value at 0.
	EXPECT_EQ(Call(53, {gameInt, 7, 1}), 0);
	EXPECT_EQ(Call(53, {gameInt}), 0);
	EXPECT_EQ(GameInt->GetGenericRep(CVT_Int).AsInt, 0);
	// The engine variable lacks CVF_MODDEFINED and is left unchanged.
	EXPECT_EQ(Call(53, {engine, 7}), 0);
	EXPECT_EQ(Engine->GetGenericRep(CVT_Int).AsInt, 0);
	EXPECT_EQ(Call(53, {0x7FFFF00, 7}), 0);
	EXPECT_EQ(Call(53, {gameInt, 7}), 1);
	EXPECT_EQ(PoolText(Call(56, {gameInt})), "7");
	EXPECT_EQ(Call(56, {gameInt, 0}), 0);
	// If function 57 did not return 1, pool text 0 would be read instead of "12".
	EXPECT_EQ(PoolText(Call(57, {gameInt, Handle("12")}) == 1 ? Call(56, {gameInt}) : 0), "12");

	// A user-info variable from a monster's script has no player to set.
	AActor *monster = At(Thing, 1, 1);
	Start(monster);
	EXPECT_EQ(Call(53, {user, 4}), 0);
	// From the player's own script it is the player's copy.
	Start(Player);
	EXPECT_EQ(Call(53, {user, 4}), 1);
	EXPECT_EQ(Copy(), 4);
	// Functions 54 and 55 read and set a player's user variable by player number, and 58 and 59 do
	// the same as text. A missing or extra argument, or player 4, which is not in the game, gives
	// 0.
	EXPECT_EQ(Call(54, {3, user}), 4);
	EXPECT_EQ(PoolText(Call(58, {3, user})), "4");
	EXPECT_EQ(Call(55, {3, user, 6}), 1);
	EXPECT_EQ(Copy(), 6);
	EXPECT_EQ(Call(55, {3, user}), 0);
	EXPECT_EQ(Call(54, {3}), 0);
	EXPECT_EQ(Call(54, {4, user}), 0);
	EXPECT_EQ(Call(59, {3, user, Handle("9")}), 1);
	EXPECT_EQ(Call(54, {3, user}), 9);
	EXPECT_EQ(Call(59, {3, user}), 0);
	EXPECT_EQ(Call(58, {3, user, 0}), 0);
	// The console player's copy and the console's own variable change
	// together.
	consoleplayer = 3;
	EXPECT_EQ(Call(55, {3, user, 11}), 1);
	EXPECT_EQ(Copy(), 11);
	EXPECT_EQ(User->GetGenericRep(CVT_Int).AsInt, 11);
}

TEST_F(ACSInventoryFuncsTest, TheReadyWeaponsClass)
{
	PClassActor *blaster = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "Blaster");
	AActor *player = MakePlayer(1, Pawn, "one");
	player->health = 100;
	players[1].ReadyWeapon = static_cast<AWeapon *>(MakeActor(blaster, "blaster"));
	Start(player);
	// Function 69 returns the ready weapon's class name as pool text, from either call path.
	EXPECT_EQ(PoolText(Call(69, {})), blaster->TypeIdent.GetChars());
	EXPECT_EQ(PoolText(RunCall(69, {}, player)), blaster->TypeIdent.GetChars());
	// A monster's script and a world-started one have no weapon.
	Start(At(Thing, 1, 1));
	EXPECT_EQ(PoolText(Call(69, {})), "None");
	Start();
	EXPECT_EQ(PoolText(Call(69, {})), "None");
	// Cleared so the player does not keep a weapon made by this test.
	players[1].ReadyWeapon = nullptr;
}

TEST_F(ACSInventoryFuncsTest, WeaponArmourPowerupsAndItems)
{
	// A world-started script has no weapon, and no armour to describe.
	EXPECT_EQ(PoolText(Call(69, {})), "None");
	EXPECT_EQ(Call(81, {0}), 0);
	AActor *player = MakePlayer(1, Pawn, "one");
	player->health = 100;
	Start(player);
	EXPECT_EQ(PoolText(Call(69, {})), "None");
	// With no armour, kind 0 names "None" and every other kind reads 0.
	EXPECT_EQ(PoolText(Call(81, {0})), "None");
	for (int kind : {1, 2, 3, 4, 5, 6, -1})
		EXPECT_EQ(Call(81, {kind}), 0) << kind;
	EXPECT_EQ(Call(19, {Handle("Green"), 1}), 0);
	EXPECT_EQ(Call(19, {Handle("Green"), 9}), 0);

	// Not a powerup: a message and 0.
	FPrintCapture capture;
	// A class that is not a powerup prints a message and returns 0; the capture collects the
	// printed text.
	EXPECT_EQ(Call(78, {0, Handle(Item->TypeIdent.GetChars())}), 0);
	EXPECT_NE(capture.Text().find(std::string("'") + Item->TypeIdent.GetChars() + "' is not a type of Powerup."),
	    std::string::npos)
	    << capture.Text();
	EXPECT_EQ(Call(78, {0}), 0);

	// Dropping: each actor of the ID drops one of the class.
	AActor *one = At(Thing, 0, 1, 6);
	At(Thing, 1, 1, 6);
	auto countItems = [&] {
		int count = 0;
		FThinkerIterator it(Item);
		while (it.Next() != nullptr)
			count++;
		return count;
	};
	// Returns the number of actors that dropped an item: both actors of ID 6.
	EXPECT_EQ(Call(74, {6, Handle(Item->TypeIdent.GetChars())}), 2);
	EXPECT_EQ(countItems(), 2);
	// An unknown class or an ID nobody has drops nothing, so there are still two items.
	EXPECT_EQ(Call(74, {6, Handle("NoSuchClassAtAll")}), 0);
	EXPECT_EQ(Call(74, {99, Handle(Item->TypeIdent.GetChars())}), 0);
	EXPECT_EQ(countItems(), 2);

	// Checking the maximum; dropping asks the item's own tossing function,
	// which the program test reaches with the engine's item classes.
	AInventory *held = static_cast<AInventory *>(MakeActor(Item, "pebble"));
	one->AddInventory(held);
	ASSERT_EQ(one->FindInventory(Item), held);
	held->Amount = 3;
	held->MaxAmount = 5;
	// The first actor found for ID 6 is not `one`, so this reads 0.
	EXPECT_EQ(Call(93, {6, Handle(Item->TypeIdent.GetChars())}), 0) << "the first of the chain holds none";
	Start(one);
	// Returns MaxAmount 5, not the Amount 3 that is held.
	EXPECT_EQ(Call(93, {0, Handle(Item->TypeIdent.GetChars())}), 5);
	EXPECT_EQ(Call(93, {0, 0x7FFFF00}), 0);
	EXPECT_EQ(Call(82, {0, Handle(Item->TypeIdent.GetChars())}), 0);
	EXPECT_EQ(Call(82, {6, 0x7FFFF00}), 0);
}

} // namespace
