// The actor reports: C_PrintInfo, C_AimLine, C_PrintInv and the commands
// "linetarget", "info" and "myinfo" built on them.

#include <cstdio>
#include <string>

#include "console/c_functions.h"
#include "gamecmds_testing.h"

namespace
{

class FunctionsTest : public GameCommandTest
{
protected:
	void TearDown() override
	{
		AimStandIn = FAimStandIn();
		GameCommandTest::TearDown();
	}

	static std::string Captured(void (*print)(AActor *), AActor *actor)
	{
		testing::internal::CaptureStdout();
		print(actor);
		return testing::internal::GetCapturedStdout();
	}

	// The long description PrintMiscActorInfo gives of the actor.
	static std::string Details(AActor *actor)
	{
		return Captured(PrintMiscActorInfo, actor);
	}
	static std::string Inventory(AActor *actor)
	{
		return Captured(C_PrintInv, actor);
	}
};

TEST_F(FunctionsTest, PrintInfoNamesPlayersAndClasses)
{
	APlayerPawn *pawn = SpawnPlayer();
	pawn->health = 73;
	ATestMonster *monster = Spawn<ATestMonster>(0, 0, 0);
	monster->health = 12;
	monster->StartHealth = 60;

	testing::internal::CaptureStdout();
	C_PrintInfo(pawn, false);
	C_PrintInfo(monster, false);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Player=Hero, Class=PlayerPawn, Health=73, Spawnhealth=100\n"
	                                                  "Class=TestMonster, Health=12, Spawnhealth=60\n");

	std::string details = Details(monster);
	EXPECT_NE(details.find("flags: 0"), std::string::npos);
	testing::internal::CaptureStdout();
	C_PrintInfo(monster, true);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Class=TestMonster, Health=12, Spawnhealth=60\n" + details);
}

TEST_F(FunctionsTest, PrintInvListsTheChainInOrder)
{
	EXPECT_EQ(Inventory(nullptr), "No target found!\n");

	APlayerPawn *pawn = SpawnPlayer();
	EXPECT_EQ(Inventory(pawn), "Inventory for Player 'Hero':\n  List count: 0\n");

	Give<ATestPistol>(pawn, 1, 1);
	Give<ATestClip>(pawn, 50, 200);
	Give<ATestMedikit>(pawn, 3, 16);
	EXPECT_EQ(Inventory(pawn), "Inventory for Player 'Hero':\n"
	                           "    TestPistol #0 (1/1)\n"
	                           "    TestClip #1 (50/200)\n"
	                           "    TestMedikit #2 (3/16)\n"
	                           "  List count: 3\n");

	ATestMonster *monster = Spawn<ATestMonster>(0, 0, 0);
	Give<ATestShell>(monster, 4, 50);
	EXPECT_EQ(Inventory(monster), "Inventory for Target 'TestMonster':\n    TestShell #0 (4/50)\n  List count: 1\n");
}

TEST_F(FunctionsTest, PrintInvStopsAtAnItemBeingDestroyed)
{
	APlayerPawn *pawn = SpawnPlayer();
	Give<ATestPistol>(pawn, 1, 1);
	ATestClip *clip = Give<ATestClip>(pawn, 50, 200);
	Give<ATestMedikit>(pawn, 3, 16);
	// Flagged for destruction while still linked; a destroyed item itself
	// leaves its owner's chain on the way out.
	clip->ObjFlags |= ObjDestroyed;
	EXPECT_EQ(Inventory(pawn), "Inventory for Player 'Hero':\n    TestPistol #0 (1/1)\n  List count: 1\n");
	clip->ObjFlags &= ~ObjDestroyed;
	clip->Destroy();
	EXPECT_EQ(Inventory(pawn), "Inventory for Player 'Hero':\n    TestPistol #0 (1/1)\n  List count: 1\n");
}

TEST_F(FunctionsTest, AimLineAimsFromTheConsolePlayer)
{
	APlayerPawn *pawn = SpawnPlayer();
	pawn->angle = DAngle(30);
	ATestMonster *monster = Spawn<ATestMonster>(0, 0, 0);
	AimStandIn.Target = monster;

	struct Case
	{
		bool nonshootable;
		int flags;
	};
	for (const Case &c : { Case{ false, 0 }, Case{ true, AIM_NONSHOOTABLE | AIM_NO_SMART } })
	{
		FTranslatedLineTarget t;
		C_AimLine(&t, c.nonshootable);
		EXPECT_EQ(t.linetarget, monster);
		EXPECT_EQ(AimStandIn.Source, pawn);
		EXPECT_EQ(AimStandIn.Angle, DAngle(30));
		EXPECT_EQ(AimStandIn.Distance, 2048);
		EXPECT_EQ(AimStandIn.VRange, DAngle(0.));
		EXPECT_EQ(AimStandIn.Flags, c.flags);
	}
	EXPECT_EQ(AIM_NONSHOOTABLE | AIM_NO_SMART, 5);
}

TEST_F(FunctionsTest, LinetargetAndInfo)
{
	// Without a console player actor there is nothing to aim from.
	EXPECT_EQ(RunCmd("linetarget"), "");
	EXPECT_EQ(RunCmd("info"), "");
	EXPECT_EQ(RunCmd("myinfo"), "");

	APlayerPawn *pawn = SpawnPlayer();
	EXPECT_EQ(RunCmd("linetarget"), "No target found\n");
	EXPECT_EQ(RunCmd("info"),
	    "No target found. Info cannot find actors that have the NOBLOCKMAP flag or have height/radius of 0.\n");

	ATestMonster *monster = Spawn<ATestMonster>(0, 0, 0);
	monster->health = 40;
	monster->StartHealth = 40;
	AimStandIn.Target = monster;
	std::string line = "Class=TestMonster, Health=40, Spawnhealth=40\n";
	EXPECT_EQ(RunCmd("linetarget"), line);
	EXPECT_EQ(AimStandIn.Flags, 0);
	EXPECT_EQ(RunCmd("linetarget 1"), line + Details(monster));
	EXPECT_EQ(RunCmd("info"), line + Details(monster));
	EXPECT_EQ(AimStandIn.Flags, 5);
	EXPECT_EQ(RunCmd("info 0"), line);
	EXPECT_EQ(RunCmd("myinfo"), "Player=Hero, Class=PlayerPawn, Health=100, Spawnhealth=100\n" + Details(pawn));

	netgame = true;
	for (const char *command : { "linetarget", "info", "myinfo" })
		EXPECT_EQ(RunCmd(command), "sv_cheats must be true to enable this command.\n") << command;
}

} // namespace
