// Locks and keys: LOCKDEFS lumps read through the WAD loader (their errors
// and hostile texts), the key check with what it tells the player, the
// numbering of key classes and the automap colours.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/i_error.h"
#include "core/stringtable.h"
#include "gameflow/g_players.h"
#include "player/a_keys.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "core/standinlog.h"
#include "sound/s_sound.h"
#include "support/fixed_class.h"
#include "support/lock_defs.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"
#include "video/gi.h"

namespace
{

// Each test gets a fresh set of lock classes and sounds, and TearDown undoes the global state that
// SetUp and the tests change: game type, lock records, lumps, actors and the console player's
// camera.
class LockTest : public ::testing::Test
{
protected:
	// Every sound the game starts is heard, and noted in StandInLog.
	FSoundHarness HeardSounds{FSoundHarness::HearGame};
	void SetUp() override
	{
		EnsureActorClasses();
		// Locks tagged for another game are skipped only while the game type is GAME_Yelk, so the
		// old value is saved here for TearDown to put back.
		SavedGame = gameinfo.gametype;
		gameinfo.gametype = GAME_Yelk;
		PClass *inventory = RUNTIME_CLASS(AInventory);
		Key = FixedClass("Key", inventory);
		Red = FixedClass("RedCard", Key);
		Blue = FixedClass("BlueCard", Key);
		Green = FixedClass("GreenCard", Key);
		Token = FixedClass("LockToken", inventory);
		Rock = FixedClass("LockRock", RUNTIME_CLASS(AActor));
		Opener = FixedClass("LockOpener", RUNTIME_CLASS(AActor));
		S_ClearSoundData();
		S_AddSound("lock/none", "DSNONE"); // sound 0 is no sound
		S_AddSound("misc/keytry", "DSKEYTRY");
		S_AddSound("lock/one", "DSLOCK1");
		S_AddSound("lock/two", "DSLOCK2");
		S_HashSounds();
		HeardSounds.AllPlayable();
		// The undefined-lock case in OnlyTheViewedActorIsTold expects this exact text from the
		// string table.
		GStrings.SetString("TXT_DOES_NOT_WORK", "It does not work");
		// Calls logged while building the fixture are dropped, so no test starts with entries it
		// did not cause.
		HeardLog().Clear();
	}
	void TearDown() override
	{
		// This frees the lock records and resets every key number to 0. The lumps are deleted
		// after it, so the next test cannot reread this test's definitions on its first key check.
		P_DeinitKeyMessages();
		Wads.DeleteAll();
		// The camera is cleared after the actors are destroyed, because it may still point at one
		// of them.
		for (AActor *actor : Made)
			actor->Destroy();
		players[consoleplayer].camera = nullptr;
		gameinfo.gametype = SavedGame;
		S_ClearSoundData();
		HeardLog().Clear();
	}

	// The error reading the texts gives, "" for none.
	std::string Load(const std::vector<std::string> &texts)
	{
		// Only CRecoverableError becomes a message; any other exception still fails the test.
		try
		{
			LoadLockDefs(Dir, texts);
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}

	AActor *Make(PClass *cls)
	{
		// Every actor is recorded so that TearDown destroys it, including actors made inside case
		// tables.
		auto *actor = static_cast<AActor *>(cls->CreateNew());
		Made.push_back(actor);
		return actor;
	}

	// An actor holding items of the classes, first in chain order.
	AActor *Holder(std::vector<PClass *> items)
	{
		// Items are pushed at the head of the chain in reverse, so the chain keeps the vector's
		// order. For {Token, Blue, Red}, Red goes in first and Token last, giving Inv = Token ->
		// Blue -> Red.
		AActor *actor = Make(Opener);
		for (auto it = items.rbegin(); it != items.rend(); ++it)
		{
			auto *item = static_cast<AInventory *>(Make(*it));
			item->Owner = actor;
			item->Inv = actor->Inv;
			actor->Inv = item;
		}
		return actor;
	}

	// The number is read from the class's default instance, and 0 stands for a class that no kept
	// lock has numbered.
	static int KeyNumber(PClass *cls) { return reinterpret_cast<AActor *>(cls->DefaultInstance)->special1; }

	// What a refused check of the camera's actor showed and played.
	struct Told
	{
		bool passed;
		std::string text;
		std::vector<std::string> sounds;
	};
	// Check clears the log first, so the recorded sounds are only those this one call to
	// P_CheckKeys started. Other logged calls are filtered out.
	Told Check(AActor *actor, int lock, bool remote)
	{
		HeardLog().Clear();
		Told told;
		told.passed = P_CheckKeys(actor, lock, remote);
		told.text = MidPrints.Take();
		for (const FString &call : HeardLog())
		{
			if (strncmp(call.GetChars(), "S_Sound(", 8) == 0)
				told.sounds.push_back(call.GetChars());
		}
		return told;
	}
	static std::string Played(const char *sound)
	{
		// This builds the log line in the same form the harness records, so comparing sounds is
		// plain string equality.
		return StandInCall("S_Sound", "LockOpener", 2, FSoundID(S_FindSound(sound)), 1.f, 1.f).GetChars();
	}

	int SavedGame = 0;
	PClassActor *Key, *Red, *Blue, *Green, *Token, *Rock, *Opener;
	std::vector<AActor *> Made;
	TempDir Dir;
	FMidPrintScope MidPrints;
};

// Each case gives one lock text and a fragment that must appear in the error message.
TEST_F(LockTest, ReadingErrorsNameTheirCause)
{
	struct Case
	{
		const char *text;
		const char *error; // a part of the message
	} cases[] = {
	    {"LOCK 256 { }", "Lock index 256 out of range"},
	    {"LOCK 0 { }", "Lock index 0 out of range"},
	    {"LOCK -7 { }", "Lock index -7 out of range"},
	    {"LOCK 2147483647 { }", "out of range"},
	    {"FROB 3", "Unknown command FROB in LockDef"},
	    {"LOCK 3 { ANY { NoSuchCard } }", "Unknown item 'NoSuchCard'"},
	    {"LOCK 3 { ANY { LockRock } }", "'LockRock' is not an inventory item"},
	    {"LOCK 3 { LockRock }", "'LockRock' is not an inventory item"},
	    // Groups do not nest: the inner word is no item.
	    {"LOCK 3 { ANY { ANY { ANY { RedCard } } } }", "Unknown item 'ANY'"},
	    {"LOCK 3 { ANY { { } }", "Unknown item '{'"},
	};
	for (const Case &c : cases)
	{
		const std::string error = Load({c.text});
		EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
		// The records are freed between cases, so a lock left half read by one case cannot affect
		// the next.
		P_DeinitKeyMessages();
	}
}

TEST_F(LockTest, TruncatedTextIsAnErrorNeverAHang)
{
	for (const char *text : {"LOCK", "LOCK 3", "LOCK 3 Yelk", "LOCK 3 {", "LOCK 3 { MESSAGE", "LOCK 3 { MAPCOLOR 1 2",
	         "LOCK 3 { ANY {", "LOCK 3 { LOCKEDSOUND", "LOCK 3 { LOCKEDSOUND \"a\",", "LOCK x { }",
	         "LOCK 3 Valtrin RedCard }", "LOCK 3 { MAPCOLOR red 0 0 }"})
	{
		// Every truncated text must give an error; the loop reaching its end shows that none of
		// them hang.
		EXPECT_NE(Load({text}), "") << text;
		P_DeinitKeyMessages();
	}
}

TEST_F(LockTest, OtherGamesLocksAndUnknownWordsAreSkippedSilently)
{
	// Lock 300 is out of range but gives no error, because its game name is skipped first. The
	// lowercase valtrin lock is skipped as well, and the unknown word SomeOtherGamesCard adds no
	// requirement to lock 5.
	ASSERT_EQ(Load({"LOCK 300 Valtrin { ANY { RedCard } MESSAGE \"no\" }\n"
	                "LOCK 4 valtrin { RedCard }\n"
	                "LOCK 5 YELK { SomeOtherGamesCard BlueCard MAPCOLOR 1 2 3 }\n"}),
	    "");
	EXPECT_EQ(P_GetMapColorForLock(4), -1);
	EXPECT_EQ(P_GetMapColorForLock(5), 0x010203);
	// The discarded lock numbers no key.
	EXPECT_EQ(KeyNumber(Red), 0);
	// Blue gets 1 because it is the first key class named in a lock that was kept.
	EXPECT_EQ(KeyNumber(Blue), 1);
	EXPECT_TRUE(P_CheckKeys(Holder({Blue}), 5, false));
	EXPECT_FALSE(P_CheckKeys(Holder({Red}), 5, false));
}

TEST_F(LockTest, KeysAreNumberedByFirstMentionInKeptLocks)
{
	// Green is first named in lock 9 and gets 1. In lock 2, Green is already numbered, so Blue
	// gets 2. Token gets 0 because it is not a Key subclass, and Red gets 0 because it appears
	// only in the skipped lock.
	ASSERT_EQ(Load({"LOCK 9 { GreenCard }\nLOCK 2 { ANY { BlueCard GreenCard } LockToken }\n"
	                "LOCK 7 Valtrin { RedCard }\n"}),
	    "");
	EXPECT_EQ(KeyNumber(Green), 1);
	EXPECT_EQ(KeyNumber(Blue), 2);
	EXPECT_EQ(KeyNumber(Red), 0);
	EXPECT_EQ(KeyNumber(Token), 0); // no key class

	// Clearing puts every number back; the next lock counts from 1 again.
	ASSERT_EQ(Load({"LOCK 9 { GreenCard }\nCLEARLOCKS\nLOCK 1 { RedCard }\n"}), "");
	EXPECT_EQ(KeyNumber(Green), 0);
	EXPECT_EQ(KeyNumber(Red), 1);
	EXPECT_EQ(P_GetMapColorForLock(9), -1);
	P_DeinitKeyMessages();
	// Freeing the records also sets the numbers back to 0.
	EXPECT_EQ(KeyNumber(Red), 0);
}

TEST_F(LockTest, LumpsAreReadInOrderAndALaterLockReplacesTheWholeRecord)
{
	// The second lump's lock 5 replaces the first record whole: its message, sound and colour are
	// gone, and only BlueCard opens it.
	ASSERT_EQ(Load({"LOCK 5 { RedCard MESSAGE \"first\" LOCKEDSOUND \"lock/one\" MAPCOLOR 255 0 0 }",
	                  "LOCK 5 { BlueCard }"}),
	    "");
	AActor *red = Holder({Red});
	players[consoleplayer].camera = red;
	const Told told = Check(red, 5, false);
	EXPECT_FALSE(told.passed);
	EXPECT_EQ(told.text, ""); // the first message went with the record
	// With no sound of its own, the lock plays the default key-try sound.
	EXPECT_EQ(told.sounds, std::vector<std::string>{Played("misc/keytry")});
	EXPECT_EQ(P_GetMapColorForLock(5), -1);
	EXPECT_TRUE(P_CheckKeys(Holder({Blue}), 5, false));
}

TEST_F(LockTest, LockedSoundsKeepTheirListAndTheFirstThatResolvesPlays)
{
	// "no/such" does not resolve and is passed over, so "lock/two" plays.
	ASSERT_EQ(Load({"LOCK 1 { RedCard LOCKEDSOUND \"no/such\", \"lock/two\", \"lock/one\" MESSAGE \"Locked\" }\n"
	                "LOCK 2 { RedCard LOCKEDSOUND \"lock/one\" }\n"}),
	    "");
	AActor *actor = Holder({});
	players[consoleplayer].camera = actor;
	Told told = Check(actor, 1, false);
	EXPECT_EQ(told.text, "Locked");
	EXPECT_EQ(told.sounds, std::vector<std::string>{Played("lock/two")});
	// A remote check of lock 2 still plays its sound.
	told = Check(actor, 2, true);
	EXPECT_EQ(told.sounds, std::vector<std::string>{Played("lock/one")});
}

TEST_F(LockTest, EachMessageStandsInForAMissingOther)
{
	ASSERT_EQ(Load({"LOCK 1 { RedCard REMOTEMESSAGE \"Far away\" }\n"
	                "LOCK 2 { RedCard MESSAGE \"Close by\" }\n"
	                "LOCK 3 { RedCard MESSAGE \"$LOCK_NEAR\" REMOTEMESSAGE \"Remote\" }\n"}),
	    "");
	// The string is set only after loading, and "$LOCK_NEAR" still shows it. So the table lookup
	// happens when the check runs, not when the text is read.
	GStrings.SetString("LOCK_NEAR", "From the table");
	AActor *actor = Holder({});
	players[consoleplayer].camera = actor;
	struct Case
	{
		int lock;
		bool remote;
		const char *text;
	} cases[] = {{1, false, "Far away"}, {1, true, "Far away"}, {2, false, "Close by"}, {2, true, "Close by"},
	    {3, false, "From the table"}, {3, true, "Remote"}};
	for (const Case &c : cases)
		EXPECT_EQ(Check(actor, c.lock, c.remote).text, c.text) << c.lock << " " << c.remote;
}

TEST_F(LockTest, TheCheckTable)
{
	ASSERT_EQ(Load({"LOCK 1 { RedCard }\n"
	                "LOCK 2 { RedCard BlueCard }\n"
	                "LOCK 3 { ANY { RedCard BlueCard } }\n"
	                "LOCK 4 { ANY { } }\n"
	                "LOCK 5 { }\n"}),
	    "");
	AActor *none = Holder({});
	AActor *red = Holder({Red});
	// Token sits first in the chain, so the check has to look past an item that is not a key.
	AActor *both = Holder({Token, Blue, Red});
	AActor *token = Holder({Token});
	// An actor whose own species is named like the key.
	AActor *named = Holder({});
	// Only the species name matches a key here, and the actor holds no items.
	named->Species = FName("RedCard");
	// An item whose species is the key's name.
	AActor *bearer = Holder({Token});
	bearer->Inv->Species = FName("BlueCard");
	struct Case
	{
		const char *what;
		AActor *actor;
		int lock;
		bool passes;
	} cases[] = {
	    {"no actor", nullptr, 1, false},
	    {"lock 0", none, 0, true},
	    {"lock -3", none, -3, true},
	    {"lock 256", none, 256, true},
	    {"undefined", red, 77, false},
	    {"one key", red, 1, true},
	    {"one key missing", none, 1, false},
	    {"both needed", red, 2, false},
	    {"both held", both, 2, true},
	    {"either", red, 3, true},
	    {"either by species", bearer, 3, true},
	    {"own species", named, 1, true},
	    {"empty group: any key", red, 4, true},
	    {"empty group: no key", token, 4, false},
	    {"no groups: any key", both, 5, true},
	    // The actor itself is no key it holds.
	    {"no groups: a key actor", Make(Red), 5, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(P_CheckKeys(c.actor, c.lock, false), c.passes) << c.what;
}

TEST_F(LockTest, OnlyTheViewedActorIsTold)
{
	ASSERT_EQ(Load({"LOCK 1 { RedCard MESSAGE \"Need red\" }\n"}), "");
	AActor *viewed = Holder({});
	// This actor is not the camera, so its refused check must show no text and play no sound.
	AActor *monster = Holder({});
	players[consoleplayer].camera = viewed;
	const Told mine = Check(viewed, 1, false);
	EXPECT_EQ(mine.text, "Need red");
	EXPECT_EQ(mine.sounds.size(), 1u);
	const Told theirs = Check(monster, 1, false);
	EXPECT_FALSE(theirs.passed);
	EXPECT_EQ(theirs.text, "");
	EXPECT_TRUE(theirs.sounds.empty());
	// An undefined lock says the table's text with the two default sounds.
	const Told undefined = Check(viewed, 40, true);
	EXPECT_EQ(undefined.text, "It does not work");
	EXPECT_EQ(undefined.sounds, std::vector<std::string>{Played("misc/keytry")});
}

TEST_F(LockTest, TheFirstKeyCheckReadsTheDefinitions)
{
	// LoadLockDefs is called directly, not through Load, so any reading error here fails the test
	// as an exception.
	LoadLockDefs(Dir, {"LOCK 6 { RedCard }\n"});
	P_DeinitKeyMessages(); // freed; the lump is still there
	EXPECT_EQ(KeyNumber(Red), 0);
	// The first key check after freeing rereads the lump and numbers Red again, which the final
	// assertion shows.
	EXPECT_TRUE(P_CheckKeys(Holder({Red}), 6, false));
	EXPECT_FALSE(P_CheckKeys(Holder({Blue}), 6, false));
	EXPECT_EQ(KeyNumber(Red), 1);
}

TEST_F(LockTest, MapColoursOfLocksAndKeys)
{
	// Lock 5 sets black, 0, which is kept apart from "no colour", -1.
	ASSERT_EQ(Load({"LOCK 3 { BlueCard }\n"
	                "LOCK 4 { RedCard MAPCOLOR 255 128 0 }\n"
	                "LOCK 5 { RedCard MAPCOLOR 0 0 0 }\n"
	                "LOCK 6 { GreenCard MAPCOLOR 300 -5 99999999 }\n"
	                "LOCK 7 { }\n"}),
	    "");
	struct LockCase
	{
		int lock, color;
	} locks[] = {{3, -1}, {4, 0xFF8000}, {5, 0}, {6, 0xFF00FF}, {7, -1}, {8, -1}, {0, -1}, {256, -1}, {-1, -1}};
	for (const LockCase &c : locks)
		EXPECT_EQ(P_GetMapColorForLock(c.lock), c.color) << c.lock;

	auto *red = static_cast<AInventory *>(Make(Red));
	auto *blue = static_cast<AInventory *>(Make(Blue));
	auto *token = static_cast<AInventory *>(Make(Token));
	EXPECT_EQ(P_GetMapColorForKey(red), 0xFF8000); // lock 4 before 5
	EXPECT_EQ(P_GetMapColorForKey(blue), -1);      // lock 3 has no colour
	EXPECT_EQ(P_GetMapColorForKey(token), -1);     // no lock names it
	EXPECT_EQ(P_GetMapColorForKey(nullptr), -1);
	// Lock 7 takes any key linked after the item.
	token->Inv = blue;
	// After this reload, lock 7 has a colour and no groups, so the token takes it through the blue
	// key linked behind it.
	ASSERT_EQ(Load({"LOCK 7 { MAPCOLOR 1 1 1 }\n"}), "");
	EXPECT_EQ(P_GetMapColorForKey(token), 0x010101);
	// The token's chain is set back to empty before TearDown destroys these actors.
	token->Inv = nullptr;
}

} // namespace
