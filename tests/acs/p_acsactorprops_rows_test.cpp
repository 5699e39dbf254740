// Actor property rows that reach other parts of the world: a missile's
// damage, the master by thing ID, the stencil colour through the palette,
// and the messages of inventory asked for by names that are no items.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>

#include "acs/acs_opcode_level.h"
#include "core/colormatcher.h"
#include "core/stringtable.h"
#include "sound/s_sound.h"
#include "support/developer_level.h"
#include "support/print_capture.h"

namespace
{

// Each test calls the property and inventory methods of a bare script object directly, with the
// grid and actor classes of the opcode level around it.
class ACSPropertyRowsTest : public ACSOpcodeLevelTest
{
protected:
	void SetUp() override
	{
		ACSOpcodeLevelTest::SetUp();
		// The script object is never started by a module; the tests use it only for its methods,
		// which take an actor's ID as the first operand.
		Script = new DLevelScript();
	}
	void TearDown() override
	{
		Script = nullptr;
		ACSOpcodeLevelTest::TearDown();
	}
	DLevelScript *Script = nullptr;
};

TEST_F(ACSPropertyRowsTest, DamageIsTheMissilesOwnAndDropsItsExpression)
{
	AActor *missile = At(Thing, 0, 0, 110);
	missile->Damage = 3;
	// Writing row 2 replaces the damage 3 with 7 and drops any damage expression, so the reads
	// below see the plain 7.
	Script->SetActorProperty(110, 2, 7);
	EXPECT_EQ(missile->Damage, 7);
	EXPECT_EQ(missile->DamageFunction, nullptr);
	// Read as the damage of one hit without the random factor.
	EXPECT_EQ(Script->GetActorProperty(110, 2), missile->GetMissileDamage(0, 1));
	EXPECT_EQ(Script->GetActorProperty(110, 2), 7);
	// The check compares against the read value: 7 matches and 8 does not.
	EXPECT_TRUE(Script->CheckActorProperty(110, 2, 7));
	EXPECT_FALSE(Script->CheckActorProperty(110, 2, 8));
}

TEST_F(ACSPropertyRowsTest, MasterByThingID)
{
	AActor *self = At(Monster, 0, 0, 111);
	At(Monster, 1, 0, 112);
	AActor *boss = FirstActorByTID(112);
	level.total_monsters = 2;
	// Row 25 takes a thing ID and stores the actor found with it as the master; the read gives
	// that actor's ID back.
	Script->SetActorProperty(111, 25, 112);
	EXPECT_EQ(self->master, boss);
	EXPECT_EQ(Script->GetActorProperty(111, 25), 112);
	EXPECT_TRUE(Script->CheckActorProperty(111, 25, 112));
	// An ID that names nothing takes the master away.
	Script->SetActorProperty(111, 25, 999);
	EXPECT_EQ(self->master, nullptr);
	EXPECT_EQ(Script->GetActorProperty(111, 25), 0);
	// A master that died reads 0.
	Script->SetActorProperty(111, 25, 112);
	// Health 0 is enough for the read to treat the master as dead.
	boss->health = 0;
	EXPECT_EQ(Script->GetActorProperty(111, 25), 0);
}

TEST_F(ACSPropertyRowsTest, StencilColourKeepsItsPaletteIndexInTheTopByte)
{
	// A grey palette with pure red at index 7.
	std::array<uint32_t, 256> palette;
	// Entry i holds i in each of the three channels, so a grey such as 0x404040 matches index 0x40
	// exactly.
	for (unsigned i = 0; i < palette.size(); i++)
		palette[i] = i * 0x010101u;
	palette[7] = 0xFF0000;
	// The global matcher is copied so that its palette can be put back after both halves of the
	// test.
	const FColorMatcher saved = ColorMatcher;
	ColorMatcher.SetPalette(palette.data());
	AActor *thing = At(Thing, 0, 0, 113);
	// The top byte of the value is ignored.
	Script->SetActorProperty(113, 41, int(0x7AFF0000));
	// 0xFF0000 matches index 7, and the row stores that index in the top byte above the colour:
	// 0x07FF0000.
	EXPECT_EQ(thing->fillcolor, 0x07FF0000u);
	EXPECT_EQ(Script->GetActorProperty(113, 41), 0x07FF0000);
	Script->SetActorProperty(113, 41, 0x404040);
	// 0x404040 matches index 0x40, which gives 0x40404040.
	EXPECT_EQ(thing->fillcolor, 0x40404040u);
	ColorMatcher = saved;
	// Without a palette the matcher answers 1.
	ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	Script->SetActorProperty(113, 41, 0x00FF00);
	// The matcher's 1 lands in the top byte, so the stored value is 0x0100FF00.
	EXPECT_EQ(thing->fillcolor, 0x0100FF00u);
	ColorMatcher = saved;
}

TEST_F(ACSPropertyRowsTest, TagsNamingAStringAreReadLocalised)
{
	// The tag holds the reference "$ACSTEST_SENTRY". Reading looks it up in the string table, so
	// the read and the check see the localised text, case aside, and the raw reference no longer
	// matches.
	GStrings.SetString("ACSTEST_SENTRY", "Gate Sentry");
	At(Thing, 0, 0, 117);
	Script->SetActorProperty(117, 21, Handle("$ACSTEST_SENTRY"));
	EXPECT_EQ(PoolText(Script->GetActorProperty(117, 21)), "Gate Sentry");
	EXPECT_TRUE(Script->CheckActorProperty(117, 21, Handle("gate sentry")));
	EXPECT_FALSE(Script->CheckActorProperty(117, 21, Handle("$ACSTEST_SENTRY")));
	// A text that names nothing clears the tag: the class name again.
	Script->SetActorProperty(117, 21, 0x7FFFFFF0);
	EXPECT_EQ(PoolText(Script->GetActorProperty(117, 21)), Name(Thing));
}

TEST_F(ACSPropertyRowsTest, SoundsByTheirNames)
{
	// The sound table is saved whole and rebuilt with only these names. The end of the test
	// restores it and hashes again, because the hash was built over the test's table.
	const TArray<sfxinfo_t> saved = S_sfx;
	S_sfx.Clear();
	// This entry is added first, so it takes index 0, which is what an unknown name yields; the
	// five named sounds all get indices above it.
	S_AddSoundLump("{ no sound }", -1);
	for (const char *name : {"beast/sight", "beast/swing", "beast/hurt", "beast/fall", "beast/idle"})
		S_AddSoundLump(name, -1);
	S_HashSounds();
	AActor *thing = At(Thing, 0, 0, 114);
	struct Case
	{
		int Property;
		const char *Sound;
		// This points to the member that the row writes, so one loop covers all five rows.
		FSoundID AActor::*Field;
	};
	const Case cases[] = {
	    {5, "beast/sight", &AActor::SeeSound}, {6, "beast/swing", &AActor::AttackSound},
	    {7, "beast/hurt", &AActor::PainSound}, {8, "beast/fall", &AActor::DeathSound},
	    {9, "beast/idle", &AActor::ActiveSound},
	};
	for (const Case &c : cases)
	{
		Script->SetActorProperty(114, c.Property, Handle(c.Sound));
		// The stored sound is the one the table finds by that name, and a read gives the name back
		// as a pool handle.
		EXPECT_EQ(thing->*c.Field, S_FindSound(c.Sound)) << c.Property;
		EXPECT_EQ(PoolText(Script->GetActorProperty(114, c.Property)), c.Sound) << c.Property;
		std::string upper = c.Sound;
		for (char &ch : upper)
			ch = char(toupper(static_cast<unsigned char>(ch)));
		// Names compare without case, so the upper-case copy matches.
		EXPECT_TRUE(Script->CheckActorProperty(114, c.Property, Handle(upper.c_str()))) << c.Property;
		EXPECT_FALSE(Script->CheckActorProperty(114, c.Property, Handle("beast/none"))) << c.Property;
		// A sound the table lacks is no sound.
		Script->SetActorProperty(114, c.Property, Handle("beast/none"));
		EXPECT_EQ((thing->*c.Field).GetIndex(), 0) << c.Property;
		EXPECT_EQ(PoolText(Script->GetActorProperty(114, c.Property)), "") << c.Property;
	}
	S_sfx = saved;
	S_HashSounds();
}

TEST_F(ACSPropertyRowsTest, PawnRowsWriteAndReadOnlyPawns)
{
	// This is the pawn of player slot 1. It is given ID 115 by hand and hashed, so that the rows
	// can find it.
	AActor *pawn = MakePlayer(1, Pawn, "pawn");
	pawn->tid = 115;
	pawn->AddToHash();
	At(Thing, 0, 0, 116);
	struct Case
	{
		int Property;
		int Value;
		double APlayerPawn::*Field;
	};
	// Values are 16.16 fixed point: 9*65536 is 9.0, 44*65536+32768 is 44.5, and -8*65536 is -8.0.
	const Case cases[] = {
	    {12, 9 * 65536, &APlayerPawn::JumpZ},
	    {39, 44 * 65536 + 32768, &APlayerPawn::ViewHeight},
	    {40, -8 * 65536, &APlayerPawn::AttackZOffset},
	};
	for (const Case &c : cases)
	{
		Script->SetActorProperty(115, c.Property, c.Value);
		EXPECT_DOUBLE_EQ(static_cast<APlayerPawn *>(pawn)->*c.Field, c.Value / 65536.) << c.Property;
		EXPECT_EQ(Script->GetActorProperty(115, c.Property), c.Value) << c.Property;
		EXPECT_TRUE(Script->CheckActorProperty(115, c.Property, c.Value)) << c.Property;
		// Actor 116 is no pawn, so the write is dropped, the read gives 0 and the check fails.
		Script->SetActorProperty(116, c.Property, c.Value);
		EXPECT_EQ(Script->GetActorProperty(116, c.Property), 0) << c.Property;
		EXPECT_FALSE(Script->CheckActorProperty(116, c.Property, c.Value)) << c.Property;
	}
	// Writing the view height also sets the player's own view height, here 44.5 from the second
	// case.
	EXPECT_DOUBLE_EQ(players[1].viewheight, 44.5);
}

TEST_F(ACSPropertyRowsTest, InventoryNamesThatAreNoItems)
{
	AActor *self = At(Thing, 0, 0);
	struct Case
	{
		const char *Name;
		const char *Given;   // printed by a give
		const char *Checked; // printed by a check
	};
	const std::string thing = Name(Thing);
	const Case cases[] = {
	    {"NoSuchThing", "ACS: I don't know what NoSuchThing is.\n", "ACS: 'NoSuchThing': Unknown actor class.\n"},
	    // A class that is no actor class.
	    {"Object", "ACS: I don't know what Object is.\n", "ACS: 'Object': Unknown actor class.\n"},
	};
	for (const Case &c : cases)
	{
		// Developer level 1 lets the unknown-class message through, and the capture holds the
		// output of all four calls.
		DeveloperLevel developer(1);
		FPrintCapture capture;
		DLevelScript::DoGiveInventory(self, c.Name, 1);
		EXPECT_EQ(DLevelScript::DoCheckInventory(self, c.Name, false), 0);
		EXPECT_EQ(DLevelScript::DoCheckInventory(self, c.Name, true), 0);
		DLevelScript::DoTakeInventory(self, c.Name, 1);
		EXPECT_EQ(DLevelScript::DoUseInventory(self, c.Name), 0);
		const std::string printed = capture.Text();
		EXPECT_NE(printed.find(c.Given), std::string::npos) << printed;
		EXPECT_NE(printed.find(c.Checked), std::string::npos) << printed;
	}
	// The unknown class is a developer's message only.
	{
		DeveloperLevel developer(0);
		FPrintCapture capture;
		EXPECT_EQ(DLevelScript::DoCheckInventory(self, "NoSuchThing", false), 0);
		EXPECT_EQ(capture.Text().find("Unknown actor class"), std::string::npos);
	}
	// A null name does nothing at all.
	FPrintCapture capture;
	DLevelScript::DoGiveInventory(self, nullptr, 1);
	DLevelScript::DoTakeInventory(self, nullptr, 1);
	EXPECT_EQ(DLevelScript::DoUseInventory(self, nullptr), 0);
	EXPECT_EQ(DLevelScript::DoCheckInventory(self, nullptr, false), 0);
	EXPECT_EQ(capture.Text(), "");
}

TEST_F(ACSPropertyRowsTest, GivingToNobodyGivesEveryPlayerInOrder)
{
	UseJoiningPickups();
	// The players are made in the order 5, then 2, yet the pickups below go 2 first, so the order
	// is not the order in which the pawns were made.
	AActor *p5 = MakePlayer(5, Pawn, "five");
	AActor *p2 = MakePlayer(2, Pawn, "two");
	StandInLog.Calls.Clear();
	DLevelScript::DoGiveInventory(nullptr, Name(Item), 4);
	std::string touchers;
	for (const std::string &call : StandInCalls())
	{
		// Each logged pickup call adds the text after its last ", ", which is its final argument
		// and the closing parenthesis; together they give "two)five)".
		if (call.rfind("AInventory::CallTryPickup(", 0) == 0)
			touchers += call.substr(call.rfind(", ") + 2);
	}
	EXPECT_EQ(touchers, "two)five)");
	// Each player got the full 4.
	EXPECT_EQ(DLevelScript::DoCheckInventory(p2, Name(Item), false), 4);
	EXPECT_EQ(DLevelScript::DoCheckInventory(p5, Name(Item), false), 4);
	// A player out of the game gets none.
	playeringame[5] = false;
	// Only player 2 gets this 1, so it has 4+1 = 5 while player 5 keeps 4.
	DLevelScript::DoGiveInventory(nullptr, Name(Item), 1);
	EXPECT_EQ(DLevelScript::DoCheckInventory(p2, Name(Item), false), 5);
	EXPECT_EQ(DLevelScript::DoCheckInventory(p5, Name(Item), false), 4);
}

} // namespace
