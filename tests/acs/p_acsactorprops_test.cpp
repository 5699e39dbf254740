// What scripts reach of actors and players: properties by number,
// inventory by class name, console variables, script fields, the operands
// of the array prints, and the game and actor opcodes run from scripts.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acs/acs_testing.h"
#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "actors/info.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "support/acs_run_harness.h"
#include "support/grid_level.h"
#include "support/print_capture.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"
#include "video/r_renderstyle.h"

namespace
{

// The fixture calls the property, inventory and console-variable methods of the script directly.
// It builds a grid level, four actor classes and a bare script object, and puts back the level and
// player state that the tests change.
class ACSActorPropsTest : public ACSTest
{
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		ResetWorldStandIns();
		Grid = std::make_unique<GridLevel>();
		Thing = NewActorClass(RootActorClass(), "Thing");
		Monster = NewActorClass(RootActorClass(), "Monster");
		// Monsters count towards kills, can be shot and start with 100 health, which the health
		// and friendly tests rely on.
		GetDefaultByType(Monster)->flags |= MF_COUNTKILL | MF_SHOOTABLE;
		GetDefaultByType(Monster)->health = 100;
		// The item class derives from the inventory class. Its default maximum of 9 is what a
		// maximum check answers when nothing is held.
		Item = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "Gem");
		static_cast<AInventory *>(GetDefaultByType(Item))->MaxAmount = 9;
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "Pawn");
		// Any class whose default health is zero or below gets 1, so every spawned actor starts
		// with positive health.
		for (PClassActor *cls : {Thing, Monster, Item, Pawn})
		{
			if (GetDefaultByType(cls)->health <= 0)
				GetDefaultByType(cls)->health = 1;
		}
		// The monster total and the map name are saved here and put back in TearDown, because
		// tests overwrite them.
		SavedMonsters = level.total_monsters;
		SavedMapName = level.MapName;
		level.MapName = "MAP01";
		// The script object is never started by a module; the tests call its methods directly.
		Script = new DLevelScript();
	}

	void TearDown() override
	{
		Script = nullptr;
		DThinker::DestroyAllThinkers();
		FBehavior::StaticUnloadModules();
		Grid.reset();
		level.total_monsters = SavedMonsters;
		level.MapName = SavedMapName;
		// Tests make players and mark one of them dead, so every player is set live again and its
		// actor is cleared. The in-game flags are cleared by the tests themselves.
		for (player_t &player : players)
		{
			player.playerstate = EPlayerState::Live;
			player.mo = nullptr;
		}
		ResetWorldStandIns();
		ACSTest::TearDown();
	}

	// Each text is added to the global script string pool. The handle it returns is what the
	// string rows and the inventory opcodes take.
	static int Handle(const char *text) { return GlobalACSStrings.AddString(text); }
	// A class's handle is the handle of its type name.
	static int Handle(PClass *cls) { return Handle(cls->TypeIdent.GetChars()); }
	static const char *Name(PClass *cls) { return cls->TypeIdent.GetChars(); }
	static std::string Upper(std::string text)
	{
		for (char &c : text)
			c = char(toupper(static_cast<unsigned char>(c)));
		return text;
	}
	static std::string Text(int handle)
	{
		// A handle that names no text reads as "(null)" rather than as a null pointer.
		const char *text = ACS_HandleText(handle);
		return text != nullptr ? text : "(null)";
	}

	AActor *Spawn(PClassActor *cls, int tid = 0)
	{
		AActor *actor = MakeActor(cls, nullptr);
		// The tag is cleared so that the tag row reads the class name until a test sets one.
		actor->SetTag(nullptr);
		actor->tid = tid;
		// Only non-zero IDs go into the ID hash; in the property methods, ID 0 stands for the
		// activator.
		if (tid != 0)
			actor->AddToHash();
		return actor;
	}

	// The actor holds amount of the item class; items reach an inventory
	// here without a game's pickup scripts.
	AInventory *Hold(AActor *owner, PClassActor *cls, int amount)
	{
		// The item is made as a free actor and handed to AddInventory. It is returned so that a
		// test can change its own maximum.
		auto *item = static_cast<AInventory *>(MakeActor(cls, nullptr));
		item->Amount = amount;
		owner->AddInventory(item);
		return item;
	}

	std::unique_ptr<GridLevel> Grid;
	PClassActor *Thing = nullptr, *Monster = nullptr, *Item = nullptr, *Pawn = nullptr;
	DLevelScript *Script = nullptr;
	int SavedMonsters = 0;
	FString SavedMapName;
};

//===========================================================================
// Actor properties
//===========================================================================

TEST_F(ACSActorPropsTest, PropertiesWriteReadAndCompareByNumber)
{
	// Each row is written on a fresh actor of ID 40, read back and checked against the written
	// value. The actor is destroyed afterwards, so no row sees another row's change.
	struct Case
	{
		int Property;
		int Value;    // written
		int Read;     // read back
		bool Checks;  // CheckActorProperty against Value
	};
	// Fixed-point rows read back exactly; for example, 3*65536+32768 is 3.5. Flag rows read 1
	// after any non-zero write, and their check against 5 still passes. Rows that a plain thing
	// lacks, or that lie outside the table, ignore the write, read 0 and fail the check.
	const Case cases[] = {
	    {1, 3 * 65536 + 32768, 3 * 65536 + 32768, true}, // speed, fixed
	    {3, 32768, 32768, true},                         // alpha
	    {4, 64, 64, true},                               // render style: entry 6
	    {10, 1, 1, true},                                // ambush
	    {10, 5, 1, true},                                // any non-zero sets a flag
	    {11, 1, 1, true},                                // invulnerable
	    {13, 1, 1, true},                                // chase goal
	    {14, 1, 1, true},                                // frightened
	    {15, 2 * 65536, 2 * 65536, true},                // gravity
	    {18, 1, 1, true},                                // dropped
	    {19, 1, 1, true},                                // no target
	    {22, 1234, 1234, true},                          // score
	    {23, 1, 1, true},                                // no trigger
	    {24, 65536 / 4, 65536 / 4, true},                // damage factor
	    {29, 65536 * 2, 65536 * 2, true},                // horizontal scale
	    {30, 65536 / 2, 65536 / 2, true},                // vertical scale
	    {32, 400, 400, true},                            // mass
	    {33, 7, 7, true},                                // accuracy
	    {34, 8, 8, true},                                // stamina
	    {37, 9, 9, true},                                // reaction time
	    {38, 64 * 65536, 64 * 65536, true},              // melee range
	    {42, 65536 / 2, 65536 / 2, false},               // friction never compares
	    {43, 65536 * 3, 65536 * 3, false},               // damage multiplier never compares
	    {44, 24 * 65536, 24 * 65536, true},              // step height
	    {45, 48 * 65536, 48 * 65536, true},              // drop-off height
	    {12, 8 * 65536, 0, false},                       // jump height: pawns only
	    {39, 41 * 65536, 0, false},                      // view height: pawns only
	    {47, 5, 0, false},                               // past the table
	    {-1, 5, 0, false},
	    {1000, 5, 0, false},
	};
	for (const Case &c : cases)
	{
		AActor *thing = Spawn(Thing, 40);
		Script->SetActorProperty(40, c.Property, c.Value);
		EXPECT_EQ(Script->GetActorProperty(40, c.Property), c.Read) << c.Property;
		EXPECT_EQ(Script->CheckActorProperty(40, c.Property, c.Value), c.Checks) << c.Property;
		thing->Destroy();
	}
}

TEST_F(ACSActorPropsTest, FlagsLandInTheirWords)
{
	AActor *thing = Spawn(Thing, 41);
	struct Case
	{
		int Property;
		// This points to the flags word that holds the row's bit, so each case names a word and a
		// bit.
		uint32_t AActor::*Word;
		uint32_t Bit;
	};
	const Case cases[] = {
	    {10, &AActor::flags, MF_AMBUSH},       {18, &AActor::flags, MF_DROPPED},
	    {16, &AActor::flags, MF_FRIENDLY},     {11, &AActor::flags2, MF2_INVULNERABLE},
	    {19, &AActor::flags3, MF3_NOTARGET},   {14, &AActor::flags4, MF4_FRIGHTENED},
	    {13, &AActor::flags5, MF5_CHASEGOAL},  {23, &AActor::flags6, MF6_NOTRIGGER},
	};
	for (const Case &c : cases)
	{
		Script->SetActorProperty(41, c.Property, 1);
		EXPECT_NE(thing->*c.Word & c.Bit, 0u) << c.Property;
		// A set flag checks equal to any non-zero value, 7 here, and a cleared flag checks equal
		// to 0.
		EXPECT_TRUE(Script->CheckActorProperty(41, c.Property, 7)) << c.Property;
		Script->SetActorProperty(41, c.Property, 0);
		EXPECT_EQ(thing->*c.Word & c.Bit, 0u) << c.Property;
		EXPECT_TRUE(Script->CheckActorProperty(41, c.Property, 0)) << c.Property;
	}
	// Dormant is read only.
	thing->flags2 |= MF2_DORMANT;
	// The write of 0 leaves the bit set, so the read stays 1.
	Script->SetActorProperty(41, 31, 0);
	EXPECT_EQ(Script->GetActorProperty(41, 31), 1);
}

TEST_F(ACSActorPropsTest, HealthKillsWithTheActivatorAndLeavesTheDeadAlone)
{
	// The killer is made the activator, so the kill below names it as the monster's target.
	AActor *killer = Spawn(Thing);
	AActor *monster = Spawn(Monster, 42);
	monster->health = 100;
	Script->activator = killer;
	// Health 0 kills the monster, which had 100 health, and leaves its health at or below 0.
	Script->SetActorProperty(42, 0, 0);
	EXPECT_LE(monster->health, 0);
	EXPECT_EQ(monster->target, killer);
	const int afterDeath = monster->health;
	// A dead monster ignores later health writes.
	Script->SetActorProperty(42, 0, 50);
	EXPECT_EQ(monster->health, afterDeath);

	AActor *pawn = MakePlayer(2, Pawn, "pawn");
	// The pawn's health and the player's health both start at 100, and a write changes both.
	pawn->health = players[2].health = 100;
	// DoSetActorProperty takes the actor itself rather than an ID, because this pawn has none.
	Script->DoSetActorProperty(pawn, 0, 70);
	EXPECT_EQ(pawn->health, 70);
	EXPECT_EQ(players[2].health, 70);
	// A player marked dead keeps its health, so the write of 10 is ignored.
	players[2].playerstate = EPlayerState::Dead;
	Script->DoSetActorProperty(pawn, 0, 10);
	EXPECT_EQ(pawn->health, 70);
	// TearDown resets only each player's state and actor, so the slot is taken out of the game
	// here.
	playeringame[2] = false;
}

TEST_F(ACSActorPropsTest, RenderStylesByLegacyNumber)
{
	AActor *thing = Spawn(Thing, 43);
	// Legacy number 64 selects entry 6 of the style table and 7 selects entry 13; each reads back
	// as the number that was written.
	Script->SetActorProperty(43, 4, 64);
	EXPECT_TRUE(thing->RenderStyle == LegacyRenderStyles[6]);
	EXPECT_EQ(Script->GetActorProperty(43, 4), 64);
	Script->SetActorProperty(43, 4, 7);
	EXPECT_TRUE(thing->RenderStyle == LegacyRenderStyles[13]);
	// 70 matches no legacy number, so the style stays at 7.
	Script->SetActorProperty(43, 4, 70); // no such number: unchanged
	EXPECT_EQ(Script->GetActorProperty(43, 4), 7);
	// A style that equals no table entry reads as 1.
	thing->RenderStyle = FRenderStyle(9, 9, 9, 9);
	EXPECT_EQ(Script->GetActorProperty(43, 4), 1);
}

TEST_F(ACSActorPropsTest, FriendlyMovesTheMonsterTotal)
{
	Spawn(Monster, 44);
	// Only a counted monster moves the total. It drops from 5 to 4 when the monster turns
	// friendly, stays at 4 when it is already friendly, and goes back to 5 when it turns hostile.
	level.total_monsters = 5;
	Script->SetActorProperty(44, 16, 1);
	EXPECT_EQ(level.total_monsters, 4);
	Script->SetActorProperty(44, 16, 1);
	EXPECT_EQ(level.total_monsters, 4);
	Script->SetActorProperty(44, 16, 0);
	EXPECT_EQ(level.total_monsters, 5);
	// A thing that never counts leaves the total alone.
	Spawn(Thing, 45);
	Script->SetActorProperty(45, 16, 1);
	EXPECT_EQ(level.total_monsters, 5);
}

TEST_F(ACSActorPropsTest, TextsAndNamesCompareWithoutCase)
{
	AActor *thing = Spawn(Thing, 46);
	EXPECT_EQ(Text(Script->GetActorProperty(46, 21)), Name(Thing)); // no tag: the class name
	Script->SetActorProperty(46, 21, Handle("Bob"));
	EXPECT_EQ(Text(Script->GetActorProperty(46, 21)), "Bob");
	EXPECT_TRUE(Script->CheckActorProperty(46, 21, Handle("bob")));
	// An empty text clears the tag, so the class name reads again.
	Script->SetActorProperty(46, 21, Handle(""));
	EXPECT_EQ(Text(Script->GetActorProperty(46, 21)), Name(Thing));
	// Row 20 stores the text as a name, and the check matches that name in upper case.
	Script->SetActorProperty(46, 20, Handle("Imps"));
	EXPECT_EQ(thing->Species, FName("Imps"));
	EXPECT_TRUE(Script->CheckActorProperty(46, 20, Handle("IMPS")));
	Script->SetActorProperty(46, 46, Handle("Fire"));
	EXPECT_EQ(Text(Script->GetActorProperty(46, 46)), "Fire");
	// A handle that names no text never matches, and is never read.
	EXPECT_FALSE(Script->CheckActorProperty(46, 46, 0x7FFFFFF0));
	// An unknown sound stores sound 0, which reads as the empty text.
	Script->SetActorProperty(46, 5, Handle("no/such/sound"));
	EXPECT_EQ(thing->SeeSound.GetIndex(), 0);
	EXPECT_EQ(Text(Script->GetActorProperty(46, 5)), "");
	EXPECT_TRUE(Script->CheckActorProperty(46, 5, Handle("")));
}

TEST_F(ACSActorPropsTest, TargetsOfDestroyedActorsReadZero)
{
	// A plain Thing takes the missile's place; its target and its tracer both point to the shooter
	// of ID 48.
	AActor *missile = Spawn(Thing, 47);
	AActor *shooter = Spawn(Monster, 48);
	shooter->health = 10;
	missile->target = shooter;
	missile->tracer = shooter;
	// Both pointer rows read the ID of the actor pointed to.
	EXPECT_EQ(Script->GetActorProperty(47, 26), 48);
	EXPECT_EQ(Script->GetActorProperty(47, 27), 48);
	shooter->Destroy();
	// After the shooter is destroyed, the pointer itself reads null and the row reads 0.
	EXPECT_EQ(Script->GetActorProperty(47, 26), 0);
	EXPECT_EQ(missile->target.ForceGet(), nullptr);
	// Writing a read-only row changes nothing.
	Script->SetActorProperty(47, 26, 99);
	EXPECT_EQ(Script->GetActorProperty(47, 26), 0);
}

TEST_F(ACSActorPropsTest, ActivatorAndMissingActors)
{
	AActor *self = Spawn(Thing);
	// ID 0 means the activator. With none set, the write reaches nobody, the read is 0, and even
	// the check against 0 fails.
	Script->SetActorProperty(0, 22, 5); // no activator: nothing
	EXPECT_EQ(Script->GetActorProperty(0, 22), 0);
	EXPECT_FALSE(Script->CheckActorProperty(0, 22, 0));
	Script->activator = self;
	Script->SetActorProperty(0, 22, 5);
	EXPECT_EQ(self->Score, 5);
	EXPECT_EQ(Script->GetActorProperty(0, 22), 5);
	// An ID that names no actor behaves the same way.
	EXPECT_EQ(Script->GetActorProperty(999, 22), 0);
	EXPECT_FALSE(Script->CheckActorProperty(999, 22, 0));
	// Two actors of one ID are both written; the first one is read.
	AActor *a = Spawn(Thing, 49);
	AActor *b = Spawn(Thing, 49);
	Script->SetActorProperty(49, 32, 77);
	EXPECT_EQ(a->Mass, 77);
	EXPECT_EQ(b->Mass, 77);
}

TEST_F(ACSActorPropsTest, PawnRowsAndSpawnHealth)
{
	// This is the pawn of player slot 3. It is reached through DoSetActorProperty, since it has no
	// ID until later.
	AActor *pawn = MakePlayer(3, Pawn, "pawn");
	static_cast<APlayerPawn *>(pawn)->MaxHealth = 100;
	// 40*65536 is 40.0 in 16.16 fixed point, and the player's own view height follows the pawn's.
	Script->DoSetActorProperty(pawn, 39, 40 * 65536);
	EXPECT_DOUBLE_EQ(static_cast<APlayerPawn *>(pawn)->ViewHeight, 40.);
	EXPECT_DOUBLE_EQ(players[3].viewheight, 40.);
	// Row 17 sets the pawn's maximum health; read back by ID, it answers GetMaxHealth.
	Script->DoSetActorProperty(pawn, 17, 150);
	EXPECT_EQ(static_cast<APlayerPawn *>(pawn)->MaxHealth, 150);
	pawn->tid = 50;
	pawn->AddToHash();
	EXPECT_EQ(Script->GetActorProperty(50, 17), static_cast<APlayerPawn *>(pawn)->GetMaxHealth());
	AActor *monster = Spawn(Monster, 51);
	// A monster ignores the write and reads its spawn health instead.
	Script->SetActorProperty(51, 17, 999); // not a pawn: unchanged
	EXPECT_EQ(Script->GetActorProperty(51, 17), monster->SpawnHealth());
	playeringame[3] = false;
}

//===========================================================================
// Inventory
//===========================================================================

TEST_F(ACSActorPropsTest, InventoryByClassName)
{
	AActor *holder = Spawn(Thing);
	FPrintCapture capture;
	// With nothing held the amount is 0, but the maximum is the class default of 9.
	EXPECT_EQ(DLevelScript::DoCheckInventory(holder, Name(Item), false), 0);
	EXPECT_EQ(DLevelScript::DoCheckInventory(holder, Name(Item), true), 9); // the class default's
	// Once an item is held, its own maximum of 12 answers instead, and the class name matches in
	// any case.
	Hold(holder, Item, 3)->MaxAmount = 12;
	EXPECT_EQ(DLevelScript::DoCheckInventory(holder, Name(Item), false), 3);
	EXPECT_EQ(DLevelScript::DoCheckInventory(holder, Upper(Name(Item)).c_str(), false), 3);
	EXPECT_EQ(DLevelScript::DoCheckInventory(holder, Name(Item), true), 12); // the held item's
	// Amounts of 0 or below take nothing, so the 3 stays.
	DLevelScript::DoTakeInventory(holder, Name(Item), 0); // nothing taken
	DLevelScript::DoTakeInventory(holder, Name(Item), -4);
	EXPECT_EQ(DLevelScript::DoCheckInventory(holder, Name(Item), false), 3);
	DLevelScript::DoTakeInventory(holder, Name(Item), 2);
	EXPECT_EQ(DLevelScript::DoCheckInventory(holder, Name(Item), false), 1);
	// Unknown classes, and a class that is no inventory item, leave the holder unchanged and print
	// the texts checked below.
	DLevelScript::DoTakeInventory(holder, "NoSuchThing", 2);
	DLevelScript::DoGiveInventory(holder, "NoSuchThing", 1);
	DLevelScript::DoGiveInventory(holder, Name(Thing), 1);
	EXPECT_EQ(DLevelScript::DoCheckInventory(holder, Name(Thing), false), 0);
	EXPECT_EQ(DLevelScript::DoUseInventory(holder, "NoSuchThing"), 0);
	EXPECT_EQ(DLevelScript::DoUseInventory(nullptr, Name(Thing)), 0); // nobody holds one
	const std::string printed = capture.Text();
	EXPECT_NE(printed.find("ACS: I don't know what NoSuchThing is.\n"), std::string::npos);
	// The message for a class that is no inventory item comes in two forms, one without quotes and
	// one with them, from different calls.
	EXPECT_NE(printed.find("ACS: " + std::string(Name(Thing)) + " is not an inventory item.\n"), std::string::npos);
	EXPECT_NE(printed.find("ACS: '" + std::string(Name(Thing)) + "' is not an inventory item.\n"), std::string::npos);
	// "Health" is the health, or with maximum the spawn health.
	AActor *monster = Spawn(Monster);
	monster->health = 30;
	// Case is ignored here too, so "HEALTH" reads 30.
	EXPECT_EQ(DLevelScript::DoCheckInventory(monster, "HEALTH", false), 30);
	EXPECT_EQ(DLevelScript::DoCheckInventory(monster, "Health", true), 100);
	// A null holder answers 0.
	EXPECT_EQ(DLevelScript::DoCheckInventory(nullptr, Name(Item), false), 0);
}

TEST_F(ACSActorPropsTest, TakingFromNobodyTakesFromEveryPlayer)
{
	AActor *first = MakePlayer(0, Pawn, "p0");
	AActor *second = MakePlayer(4, Pawn, "p4");
	AActor *bystander = Spawn(Thing);
	// Each of the three actors holds 3 of the item.
	for (AActor *actor : {first, second, bystander})
		Hold(actor, Item, 3);
	// A null actor takes from each player in the game, 3 down to 2, but not from the bystander,
	// which is no player.
	DLevelScript::DoTakeInventory(nullptr, Name(Item), 1);
	EXPECT_EQ(DLevelScript::DoCheckInventory(first, Name(Item), false), 2);
	EXPECT_EQ(DLevelScript::DoCheckInventory(second, Name(Item), false), 2);
	EXPECT_EQ(DLevelScript::DoCheckInventory(bystander, Name(Item), false), 3);
	// The slots are taken out of the game here, because TearDown does not do it.
	playeringame[0] = playeringame[4] = false;
}

//===========================================================================
// Console variables
//===========================================================================

TEST_F(ACSActorPropsTest, ConsoleVariablesOpenToScripts)
{
	// Each variable is owned by a unique_ptr, so it is deleted at the end of the test.
	auto make = [](const char *name, ECVarType type, uint32_t flags) {
		return std::unique_ptr<FBaseCVar>(C_CreateCVar(name, type, flags));
	};
	auto number = make("acstest_number", CVT_Int, CVF_MODDEFINED);
	auto fraction = make("acstest_fraction", CVT_Float, CVF_MODDEFINED);
	auto hidden = make("acstest_hidden", CVT_Int, CVF_MODDEFINED | CVF_HIDDEN);
	auto fixed = make("acstest_fixed", CVT_Int, CVF_MODDEFINED | CVF_NOSET);
	auto engine = make("acstest_engine", CVT_Int, 0);
	auto text = make("acstest_text", CVT_String, CVF_MODDEFINED);

	// Setting answers 1 when the variable is mod-defined and writable, and integers read back
	// unchanged.
	EXPECT_EQ(DLevelScript::DoSetCVar(nullptr, "acstest_number", 42, false), 1);
	EXPECT_EQ(DLevelScript::DoGetCVar(number.get(), false), 42);
	// 65536+32768 is 1.5 in 16.16 fixed point, and the float variable reads back as the same fixed
	// value.
	EXPECT_EQ(DLevelScript::DoSetCVar(nullptr, "acstest_fraction", 65536 + 32768, false), 1);
	EXPECT_EQ(DLevelScript::DoGetCVar(fraction.get(), false), 65536 + 32768);
	// With the string flag the value is a pool handle, and a read returns a handle to the stored
	// text.
	EXPECT_EQ(DLevelScript::DoSetCVar(nullptr, "acstest_text", Handle("words"), true), 1);
	EXPECT_EQ(Text(DLevelScript::DoGetCVar(text.get(), true)), "words");
	// Hidden variables, no-set variables, variables without the mod flag and missing variables all
	// refuse the write, and the set answers 0.
	for (const char *refused : {"acstest_hidden", "acstest_fixed", "acstest_engine", "acstest_missing"})
		EXPECT_EQ(DLevelScript::DoSetCVar(nullptr, refused, 9, false), 0) << refused;
	EXPECT_EQ(DLevelScript::DoGetCVar(hidden.get(), false), 0);
	EXPECT_EQ(DLevelScript::DoGetCVar(fixed.get(), false), 0);
	EXPECT_EQ(DLevelScript::DoGetCVar(engine.get(), false), 0);
	// A null variable reads 0.
	EXPECT_EQ(DLevelScript::DoGetCVar(nullptr, false), 0);
	// Player numbers 9 and -1 take no user variable, and both answer 0.
	EXPECT_EQ(DLevelScript::DoSetUserCVar(9, "acstest_number", 1, false), 0);
	EXPECT_EQ(DLevelScript::DoSetUserCVar(-1, "acstest_number", 1, false), 0);
}

//===========================================================================
// Operands of the array prints
//===========================================================================

TEST_F(ACSActorPropsTest, PrintRangeOperands)
{
	// From bottom to top the stack holds base offset 100, array 3, start 2 and count 5.
	int32_t stack[8] = {100, 3, 2, 5}; // base offset, array, start, count
	int sp = 4, arraynum = 0, offset = 0, count = 0;
	// With a range, all four entries pop: the offset is the base plus the start, 100+2 = 102, and
	// the count is 5.
	ASSERT_TRUE(PopPrintRange(stack, sp, true, arraynum, offset, count));
	EXPECT_EQ(sp, 0);
	EXPECT_EQ(arraynum, 3);
	EXPECT_EQ(offset, 102);
	EXPECT_EQ(count, 5);
	sp = 2;
	// Without a range, only the base and the array pop, here from sp 2. The offset is the base,
	// 100, and the count is the largest int.
	ASSERT_TRUE(PopPrintRange(stack, sp, false, arraynum, offset, count));
	EXPECT_EQ(offset, 100);
	EXPECT_EQ(count, 0x7FFFFFFF);
	// A count of 0 or a negative start is refused, yet all four entries are still popped.
	for (const auto &bad : {std::pair{2, 0}, std::pair{-1, 4}})
	{
		int32_t refused[4] = {100, 3, bad.first, bad.second};
		sp = 4;
		EXPECT_FALSE(PopPrintRange(refused, sp, true, arraynum, offset, count));
		EXPECT_EQ(sp, 0);
	}
	// Even without a range two entries are needed, so a stack of one throws a recoverable error.
	sp = 1;
	EXPECT_THROW(PopPrintRange(stack, sp, false, arraynum, offset, count), CRecoverableError);
	// A refused range drops four entries: with only its start and count
	// pushed, the stack would go below its bottom.
	int32_t shortstack[2] = {0, 0};
	sp = 2;
	EXPECT_THROW(PopPrintRange(shortstack, sp, true, arraynum, offset, count), CRecoverableError);
}

//===========================================================================
// Opcodes run from scripts
//===========================================================================

class ACSActorOpcodeTest : public ACSActorPropsTest
{
protected:
	// Script 1 runs the code and stores the top of the stack into world
	// variable 0.
	ACSRunOutcome Run(const std::function<void(AcsAssembler &)> &emit, AActor *activator = nullptr)
	{
		// The actors of the case stay; only the scripts of the last run go.
		if (DACSThinker *thinker = DACSThinker::Active())
			thinker->Destroy();
		// The module of the last run is unloaded, so each run loads its own script 1.
		FBehavior::StaticUnloadModules();
		// -12345 marks a run whose script never stored anything.
		ACS_WorldVars[0] = -12345;
		AcsAssembler acs(AcsAssembler::Header::Enhanced);
		acs.Label("one");
		emit(acs);
		// This is appended to every case: it stores the top of the stack into world variable 0 and
		// ends the script.
		acs.Op(27).Index(0).Op(1);
		acs.Script(1, 0, 0, "one");
		EXPECT_NE(LoadBehavior(acs.Build()), nullptr);
		// The script is started with no arguments. A script that does not start gives an empty
		// outcome and leaves the mark in place.
		int none = 0;
		if (P_StartScript(activator, nullptr, 1, nullptr, &none, 0, 0) == 0)
			return {};
		// The started script is looked up by its number and run once.
		DLevelScript **found = DACSThinker::Active()->RunningScripts.CheckKey(1);
		return found != nullptr ? RunOnce(*found) : ACSRunOutcome{};
	}
	static void Push(AcsAssembler &acs, int32_t value) { acs.Op(3).Int(value); }
};

TEST_F(ACSActorOpcodeTest, QueriesOfActorsByID)
{
	struct Case
	{
		const char *Name;
		int Opcode;
		int32_t Expected;
	};
	// Positions read as 16.16 fixed point: x 1.5 is 98304 and y -1 is -65536. Angles read in
	// 65536ths of a turn: a yaw of -90 degrees comes back as 270 degrees, 49152, while a pitch of
	// -45 degrees keeps its sign, -8192.
	const Case cases[] = {
	    {"x", 196, 98304},
	    {"y", 197, -65536},
	    {"yaw", 260, 49152},
	    {"pitch", 331, -8192},
	};
	for (const Case &c : cases)
	{
		// Each pass adds another actor of ID 60 with the same position and angles, so whichever
		// one the lookup finds gives the same answer.
		AActor *actor = Spawn(Thing, 60);
		actor->pos = DVector3(1.5, -1, 0);
		actor->angle = DAngle(-90.);
		actor->pitch = DAngle(-45.);
		Run([&](AcsAssembler &acs) {
			Push(acs, 60);
			acs.Op(c.Opcode);
		});
		EXPECT_EQ(ACS_WorldVars[0], c.Expected) << c.Name;
	}
	// ID 0 without an activator.
	Run([](AcsAssembler &acs) {
		Push(acs, 0);
		acs.Op(196);
	});
	EXPECT_EQ(ACS_WorldVars[0], 0);
	AActor *facing = Spawn(Thing, 61);
	// 90 degrees is a quarter turn, 16384.
	facing->angle = DAngle(90.);
	Run([](AcsAssembler &acs) {
		Push(acs, 61);
		acs.Op(260);
	});
	EXPECT_EQ(ACS_WorldVars[0], 16384);
}

TEST_F(ACSActorOpcodeTest, PropertiesThroughOpcodes)
{
	AActor *thing = Spawn(Thing, 62);
	// The operands are pushed as ID, row and value. The write sets the score to 31337, and the
	// read of the same row leaves it on the stack to be stored.
	Run([](AcsAssembler &acs) {
		Push(acs, 62);
		Push(acs, 22);
		Push(acs, 31337);
		acs.Op(245);
		Push(acs, 62);
		Push(acs, 22);
		acs.Op(246);
	});
	EXPECT_EQ(thing->Score, 31337);
	EXPECT_EQ(ACS_WorldVars[0], 31337);
}

TEST_F(ACSActorOpcodeTest, GameAndPlayerQueries)
{
	const int savedState = gamestate;
	struct Case
	{
		const char *Name;
		std::function<void(AcsAssembler &)> Code;
		int32_t Expected;
	};
	// These give level selectors 7 and 0 values to read back, 17 and 90.
	level.total_monsters = 17;
	level.partime = 90;
	// Only slot 0 is made, and slots 1 and 5 read as absent, -1.
	MakePlayer(0, Pawn, "p0");
	const Case cases[] = {
	    {"level total monsters", [](AcsAssembler &acs) { Push(acs, 7); acs.Op(265); }, 17},
	    {"level par time", [](AcsAssembler &acs) { Push(acs, 0); acs.Op(265); }, 90},
	    {"level selector 10", [](AcsAssembler &acs) { Push(acs, 10); acs.Op(265); }, 0},
	    {"absent player info", [](AcsAssembler &acs) { Push(acs, 1); Push(acs, 0); acs.Op(326); }, -1},
	    {"selector 10", [](AcsAssembler &acs) { Push(acs, 0); Push(acs, 10); acs.Op(326); }, 0},
	    {"player 0 in game", [](AcsAssembler &acs) { Push(acs, 0); acs.Op(267); }, 1},
	    {"player 8 in game", [](AcsAssembler &acs) { Push(acs, 8); acs.Op(267); }, 0},
	    {"no bot", [](AcsAssembler &acs) { Push(acs, 0); acs.Op(268); }, 0},
	    {"no activator player", [](AcsAssembler &acs) { acs.Op(247); }, -1},
	    {"no activator health", [](AcsAssembler &acs) { acs.Op(120); }, 0},
	    {"class of absent player", [](AcsAssembler &acs) { Push(acs, 5); acs.Op(290); }, -1},
	    {"camera of absent player", [](AcsAssembler &acs) { Push(acs, 5); acs.Op(344); }, -1},
	    {"check of ID 0", [this](AcsAssembler &acs) { Push(acs, 0); Push(acs, Handle(Item)); acs.Op(287); }, 0},
	};
	// gamestate is 0 for the cases and the title level for the last query, which answers 3; the
	// saved state is put back afterwards.
	gamestate = 0;
	for (const Case &c : cases)
	{
		Run(c.Code);
		EXPECT_EQ(ACS_WorldVars[0], c.Expected) << c.Name;
	}
	gamestate = TitleLevel;
	Run([](AcsAssembler &acs) { acs.Op(91); });
	EXPECT_EQ(ACS_WorldVars[0], 3);
	gamestate = savedState;
	// TearDown leaves the in-game flags alone, so slot 0 is cleared here.
	playeringame[0] = false;
}

TEST_F(ACSActorOpcodeTest, InventoryOpcodes)
{
	AActor *self = Spawn(Thing);
	AActor *other = Spawn(Thing, 63);
	// The activator holds 4 and the actor of ID 63 holds 6.
	Hold(self, Item, 4);
	Hold(other, Item, 6);
	Run([this](AcsAssembler &acs) {
		Push(acs, Handle(Item));
		Push(acs, 1);
		acs.Op(145); // take 1 from the activator
		Push(acs, 63);
		Push(acs, Handle(Item));
		Push(acs, 2);
		acs.Op(286); // take 2 from each actor of the ID
		Push(acs, Handle(Item));
		acs.Op(147);
	}, self);
	// The stored value is 3, which is 4-1 for the activator, and the other actor is left with 6-2
	// = 4.
	EXPECT_EQ(ACS_WorldVars[0], 3);
	EXPECT_EQ(DLevelScript::DoCheckInventory(other, Name(Item), false), 4);
	Run([this](AcsAssembler &acs) {
		Push(acs, 63);
		Push(acs, Handle(Item));
		// Checking by ID reads the other actor's 4.
		acs.Op(287);
	}, self);
	EXPECT_EQ(ACS_WorldVars[0], 4);
	// ID 0 answers 0, though the activator holds some.
	Run([this](AcsAssembler &acs) {
		Push(acs, 0);
		Push(acs, Handle(Item));
		acs.Op(287);
	}, self);
	EXPECT_EQ(ACS_WorldVars[0], 0);
}

TEST_F(ACSActorOpcodeTest, NumbersOfNoFamilyStayUnknown)
{
	// Each of these numbers runs as an unknown opcode, which prints its own number.
	for (int opcode : {105, 117, 123, 130, 163, 164, 218, 219, 277, 279, 385})
	{
		const ACSRunOutcome outcome = Run([&](AcsAssembler &acs) { acs.Op(opcode); });
		EXPECT_NE(outcome.Printed.find("Unknown P-Code " + std::to_string(opcode)), std::string::npos) << opcode;
	}
}

} // namespace
