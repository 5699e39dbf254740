// The actor listings: "actorlist", "monster", "items", "countitems" and their
// counting forms.

#include <string>

#include "gamecmds_testing.h"

namespace
{

// Fixture whose level, built fresh in SetUp before each case, holds the actors that every listing
// below is checked against; the pawn's two given items are owned, so no listing shows them.
class ActorListTest : public GameCommandTest
{
protected:
	void SetUp() override
	{
		GameCommandTest::SetUp();
		// A player holding a weapon, a medikit lying in the level, live,
		// dead and friendly monsters (two with thing ID 5), a counted item
		// and a plain actor.
		APlayerPawn *pawn = SpawnPlayer();
		// The listings print positions with six decimals, so (1, 2, 3) reads back as
		// "(1.000000,2.000000,3.000000)".
		pawn->pos = DVector3(1, 2, 3);
		Give<ATestPistol>(pawn, 1, 1);
		Give<ATestMedikit>(pawn, 2, 5);
		// Assigning flags3 replaces all its bits with MF3_ISMONSTER; the extra spawn arguments set
		// flags and thing ID, giving one live, one corpse, one friendly and one plain monster.
		Spawn<ATestMonster>(10, 20, 0)->flags3 = MF3_ISMONSTER;
		Spawn<ATestMonster>(11, 21, 0, MF_CORPSE)->flags3 = MF3_ISMONSTER;
		Spawn<ATestMonster>(12, 22, 0, MF_FRIENDLY, 5)->flags3 = MF3_ISMONSTER;
		Spawn<ATestMonster>(13, 23, 0.5, 0, 5)->flags3 = MF3_ISMONSTER;
		// The medikit and clip carry MF_SPECIAL and so count as items; only the clip also carries
		// MF_COUNTITEM, which "countitems" needs.
		Spawn<ATestMedikit>(-4, 0, 0, MF_SPECIAL);
		Spawn<ATestClip>(-5, 0, 0, MF_SPECIAL | MF_COUNTITEM);
		// Without MF_SPECIAL this pistol shows in "actorlist" but not in "items".
		Spawn<ATestPistol>(-6, 0, 0);
		Spawn<AActor>(7, 7, 7);
	}
};

TEST_F(ActorListTest, MonsterListsOnlyLiveHostileMonsters)
{
	// The expected lines follow the spawn order; the corpse at (11, 21) and the friendly one at
	// (12, 22) are left out.
	EXPECT_EQ(RunCmd("monster"), "TestMonster at (10.000000,20.000000,0.000000)\n"
	                             "TestMonster at (13.000000,23.000000,0.500000)\n"
	                             "2 match(s) found.\n");
	EXPECT_EQ(RunCmd("monsternum"), "2 match(s) found.\n");
	// By thing ID: the friendly one carries it too, but is no target.
	EXPECT_EQ(RunCmd("monster 5"), "TestMonster at (13.000000,23.000000,0.500000)\n1 match(s) found.\n");
	// A thing ID of 0 filters nothing, the same as giving no argument.
	EXPECT_EQ(RunCmd("monster 0"), RunCmd("monster"));
	EXPECT_EQ(RunCmd("monster TestMonster"), RunCmd("monster"));
	EXPECT_EQ(RunCmd("monster 6"), "0 match(s) found.\n");
}

TEST_F(ActorListTest, ActorlistSkipsOwnedItems)
{
	EXPECT_EQ(RunCmd("actorlist"), "PlayerPawn at (1.000000,2.000000,3.000000)\n"
	                               "TestMonster at (10.000000,20.000000,0.000000)\n"
	                               "TestMonster at (11.000000,21.000000,0.000000)\n"
	                               "TestMonster at (12.000000,22.000000,0.000000)\n"
	                               "TestMonster at (13.000000,23.000000,0.500000)\n"
	                               "TestMedikit at (-4.000000,0.000000,0.000000)\n"
	                               "TestClip at (-5.000000,0.000000,0.000000)\n"
	                               "TestPistol at (-6.000000,0.000000,0.000000)\n"
	                               "Actor at (7.000000,7.000000,7.000000)\n"
	                               "9 match(s) found.\n");
	EXPECT_EQ(RunCmd("actornum"), "9 match(s) found.\n");
	// Only the exact class counts.
	EXPECT_EQ(RunCmd("actorlist TestPistol"), "TestPistol at (-6.000000,0.000000,0.000000)\n1 match(s) found.\n");
	// Inventory matches nothing even though the items are inventory, and Actor matches only the
	// plain actor at (7, 7, 7).
	EXPECT_EQ(RunCmd("actornum Inventory"), "0 match(s) found.\n");
	EXPECT_EQ(RunCmd("actornum Actor"), "1 match(s) found.\n");
}

TEST_F(ActorListTest, ItemsAndCountItems)
{
	EXPECT_EQ(RunCmd("items"), "TestMedikit at (-4.000000,0.000000,0.000000)\n"
	                           "TestClip at (-5.000000,0.000000,0.000000)\n"
	                           "2 match(s) found.\n");
	EXPECT_EQ(RunCmd("itemsnum"), "2 match(s) found.\n");
	EXPECT_EQ(RunCmd("countitems"), "TestClip at (-5.000000,0.000000,0.000000)\n1 match(s) found.\n");
	EXPECT_EQ(RunCmd("countitemsnum"), "1 match(s) found.\n");
	// A SPECIAL actor that is no inventory item is no item.
	Spawn<AActor>(0, 0, 0, MF_SPECIAL | MF_COUNTITEM);
	EXPECT_EQ(RunCmd("countitemsnum"), "1 match(s) found.\n");
}

TEST_F(ActorListTest, ArgumentsThatAreNeitherActorClassNorNumber)
{
	for (const char *command : { "monster TestPlain", "actorlist Object", "items 5x", "countitemsnum NoSuchClass" })
	{
		std::string text(command);
		// The message repeats whatever follows the first space, so "items 5x" gives "5x is not an
		// actor class.": a number with trailing letters is not read as a number.
		EXPECT_EQ(RunCmd(command), text.substr(text.find(' ') + 1) + " is not an actor class.\n") << command;
	}
}

TEST_F(ActorListTest, ListingsAreCheats)
{
	// In a net game the listings refuse to run while sv_cheats is off.
	netgame = true;
	for (const char *command : { "actorlist", "actornum", "monster", "monsternum", "items", "itemsnum", "countitems",
	         "countitemsnum" })
		EXPECT_EQ(RunCmd(command), "sv_cheats must be true to enable this command.\n") << command;
	// Once sv_cheats is on they run again, and the count is unchanged from the single-player one.
	SetBool(sv_cheats, true);
	EXPECT_EQ(RunCmd("monsternum"), "2 match(s) found.\n");
}

} // namespace
