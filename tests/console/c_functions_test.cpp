// The actor reports: C_PrintInfo, C_AimLine, C_PrintInv and the commands
// "linetarget", "info" and "myinfo" built on them.

#include <cstdio>
#include <string>

#include "gamecmds_testing.h"
#include "mapspecials/p_lnspec.h"
#include "player/c_functions.h"
#include "scripting/vm/thingdef.h"

#include <cmath>
#include <memory>

#include "support/grid_level.h"

namespace
{

// Adds an optional one-room level to GameCommandTest; tests that aim call LoadRoom and link their
// actors into it, while the others leave Grid empty.
class FunctionsTest : public GameCommandTest
{
protected:
	void TearDown() override
	{
		// Linked actors are destroyed while the level still exists, then the grid is freed before
		// the base teardown runs.
		if (Grid != nullptr)
		{
			for (sector_t &sector : level.sectors)
			{
				// The loop ends only because Destroy takes the actor off its sector's thinglist.
				while (sector.thinglist != nullptr)
					sector.thinglist->Destroy();
			}
			Grid.reset();
		}
		GameCommandTest::TearDown();
	}

	// One open room wide enough for the console's aim range, with the
	// pawn's feet at the origin.
	void LoadRoom()
	{
		GridLevelDesc desc;
		// One cell of 6144 units centred on the origin puts the walls at plus and minus 3072, past
		// the aim range of 2048 in every direction.
		desc.columns = desc.rows = 1;
		desc.cellsize = 6144;
		desc.originx = desc.originy = -3072;
		desc.ceiling = 512;
		Grid = std::make_unique<GridLevel>(desc);
	}

	static void Link(AActor *actor, double x, double y, double z, double radius)
	{
		actor->radius = radius;
		actor->Height = 56;
		// With both flags cleared, SetOrigin links the actor into its sector and the blockmap,
		// where aiming finds targets.
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(x, y, z, false);
	}

	// The console player's pawn standing in the room, facing the angle.
	APlayerPawn *SpawnLinkedPlayer(double angle)
	{
		APlayerPawn *pawn = SpawnPlayer();
		pawn->angle = DAngle(angle);
		Link(pawn, 0, 0, 0, 16);
		return pawn;
	}

	// A monster dist away from the pawn along the angle, at height z.
	static ATestMonster *MonsterAt(double angle, double dist, double z = 0, bool shootable = true)
	{
		// Spawned at the origin and moved by Link; a non-shootable monster gets no flags here at
		// all.
		ATestMonster *monster = Spawn<ATestMonster>(0, 0, 0, shootable ? uint32_t(MF_SHOOTABLE) : 0u);
		// Degrees to radians; angle 30 and dist 300 put the monster near (259.8, 150).
		const double rad = angle * (M_PI / 180);
		Link(monster, dist * cos(rad), dist * sin(rad), z, 20);
		return monster;
	}

	std::unique_ptr<GridLevel> Grid;

	// Returns the standard output of one printing call.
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
	// A player's line starts with the player's name; a monster's line starts at Class.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Player=Hero, Class=PlayerPawn, Health=73, Spawnhealth=100\n"
	                                                  "Class=TestMonster, Health=12, Spawnhealth=60\n");

	std::string details = Details(monster);
	// Makes sure the details dump is there before it is compared below.
	EXPECT_NE(details.find("flags: 0"), std::string::npos);
	testing::internal::CaptureStdout();
	C_PrintInfo(monster, true);
	// With true, the details follow the one-line summary.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Class=TestMonster, Health=12, Spawnhealth=60\n" + details);
}

TEST_F(FunctionsTest, PrintInvListsTheChainInOrder)
{
	// A null actor gives only the not-found line.
	EXPECT_EQ(Inventory(nullptr), "No target found!\n");

	APlayerPawn *pawn = SpawnPlayer();
	EXPECT_EQ(Inventory(pawn), "Inventory for Player 'Hero':\n  List count: 0\n");

	Give<ATestPistol>(pawn, 1, 1);
	Give<ATestClip>(pawn, 50, 200);
	Give<ATestMedikit>(pawn, 3, 16);
	// Items are numbered from 0 in chain order, the order given, each shown as amount/maximum.
	EXPECT_EQ(Inventory(pawn), "Inventory for Player 'Hero':\n"
	                           "    TestPistol #0 (1/1)\n"
	                           "    TestClip #1 (50/200)\n"
	                           "    TestMedikit #2 (3/16)\n"
	                           "  List count: 3\n");

	ATestMonster *monster = Spawn<ATestMonster>(0, 0, 0);
	Give<ATestShell>(monster, 4, 50);
	// A non-player is headed "Target" with its class name.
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
	// The walk stops at the flagged clip, so the medikit after it is neither listed nor counted.
	EXPECT_EQ(Inventory(pawn), "Inventory for Player 'Hero':\n    TestPistol #0 (1/1)\n  List count: 1\n");
	clip->ObjFlags &= ~ObjDestroyed;
	clip->Destroy();
	EXPECT_EQ(Inventory(pawn), "Inventory for Player 'Hero':\n    TestPistol #0 (1/1)\n  List count: 1\n");
}

TEST_F(FunctionsTest, AimLineAimsFromTheConsolePlayer)
{
	LoadRoom();
	SpawnLinkedPlayer(30);

	// Each monster alone in the room: along the pawn's angle 30, off that
	// line, inside and beyond the range of 2048, and above the default
	// window of 35 degrees.
	struct Case
	{
		double angle, dist, z;
		bool found;
	};
	// Straight ahead is found, 30 degrees off is missed, 2000 is inside the range and 2100 past
	// it, and at distance 100 a monster at height 40 is within the vertical window while one at
	// 120 is above it.
	const Case cases[] = {
	    {30, 300, 0, true},
	    {60, 300, 0, false},
	    {30, 2000, 0, true},
	    {30, 2100, 0, false},
	    {30, 100, 40, true},
	    {30, 100, 120, false},
	};
	for (const Case &c : cases)
	{
		ATestMonster *monster = MonsterAt(c.angle, c.dist, c.z);
		// Each placement is tried with both settings; for a shootable monster they agree.
		for (bool nonshootable : {false, true})
		{
			FTranslatedLineTarget t;
			C_AimLine(&t, nonshootable);
			EXPECT_EQ(t.linetarget, c.found ? monster : nullptr) << c.angle << " " << c.dist << " " << c.z;
		}
		// Removed so the next case's monster stands alone.
		monster->Destroy();
	}

	// "info" aims with AIM_NONSHOOTABLE | AIM_NO_SMART, "linetarget" without.
	ATestMonster *statue = MonsterAt(30, 300, 0, false);
	FTranslatedLineTarget t;
	C_AimLine(&t, false);
	EXPECT_EQ(t.linetarget, nullptr);
	// The statue lacks MF_SHOOTABLE, so only the aim with nonshootable set reaches it.
	C_AimLine(&t, true);
	EXPECT_EQ(t.linetarget, statue);
	// Pins the value 5 that the comment further down names as info's flags.
	EXPECT_EQ(AIM_NONSHOOTABLE | AIM_NO_SMART, 5);
}

TEST_F(FunctionsTest, LinetargetAndInfo)
{
	// Without a console player actor there is nothing to aim from.
	EXPECT_EQ(RunCmd("linetarget"), "");
	EXPECT_EQ(RunCmd("info"), "");
	EXPECT_EQ(RunCmd("myinfo"), "");

	LoadRoom();
	APlayerPawn *pawn = SpawnLinkedPlayer(0);
	// The two commands word a miss differently.
	EXPECT_EQ(RunCmd("linetarget"), "No target found\n");
	EXPECT_EQ(RunCmd("info"),
	    "No target found. Info cannot find actors that have the NOBLOCKMAP flag or have height/radius of 0.\n");

	ATestMonster *monster = MonsterAt(0, 200);
	monster->health = 40;
	monster->StartHealth = 40;
	std::string line = "Class=TestMonster, Health=40, Spawnhealth=40\n";
	EXPECT_EQ(RunCmd("linetarget"), line);
	// An argument of 1 adds the details to linetarget; info adds them unless given 0.
	EXPECT_EQ(RunCmd("linetarget 1"), line + Details(monster));
	EXPECT_EQ(RunCmd("info"), line + Details(monster));
	EXPECT_EQ(RunCmd("info 0"), line);

	// Not shootable: only "info" (flags 5) finds it, "linetarget" (flags 0)
	// does not.
	monster->flags &= ~MF_SHOOTABLE;
	EXPECT_EQ(RunCmd("linetarget"), "No target found\n");
	EXPECT_EQ(RunCmd("info 0"), line);
	monster->flags |= MF_SHOOTABLE;
	EXPECT_EQ(RunCmd("myinfo"), "Player=Hero, Class=PlayerPawn, Health=100, Spawnhealth=100\n" + Details(pawn));

	// In a netgame all three commands print the sv_cheats message and run nothing.
	netgame = true;
	for (const char *command : { "linetarget", "info", "myinfo" })
		EXPECT_EQ(RunCmd(command), "sv_cheats must be true to enable this command.\n") << command;
}

TEST_F(FunctionsTest, PrintMiscActorInfoDumpsTheWholeActor)
{
	EXPECT_EQ(Details(nullptr), "");

	// Fills the flag name tables so the dump can name each set bit.
	SetupFlagTables();
	ATestMonster *monster = Spawn<ATestMonster>(10, 20, 30);
	// Flags print in hex followed by the names of their set bits, so SOLID with SHOOTABLE prints
	// as 6.
	monster->flags = MF_SOLID | MF_SHOOTABLE;
	monster->flags2 = 0;
	monster->flags4 = 0;
	monster->flags5 = 0;
	monster->flags6 = 0;
	monster->flags7 = 0;
	monster->flags8 = 0;
	monster->flags3 = MF3_ISMONSTER;
	monster->bounceflags = 0x1;
	monster->bouncefactor = 0.7;
	monster->wallbouncefactor = 0.75;
	monster->RenderStyle = LegacyRenderStyles[STYLE_Translucent];
	monster->Alpha = 0.5;
	monster->renderflags = 0x8000;
	// Special 70 prints as Teleport followed by the five args.
	monster->special = 70;
	for (int i = 0; i < 5; i++)
		monster->args[i] = i + 1;
	monster->special1 = 3;
	monster->special2 = -4;
	monster->tid = 12;
	monster->floorz = 0;
	monster->ceilingz = 128;
	monster->Height = 56;
	monster->Speed = 8;
	// Velocity (3, 4, 0) gives the combined speed of 5 shown in the dump.
	monster->Vel = DVector3(3, 4, 0);
	monster->Scale = DVector2(1, 0.5);

	// The address as the engine's own formatter writes pointers.
	FString address;
	// The address is written by FString's own %p formatting, so it matches the dump exactly.
	address.Format("%p", static_cast<void *>(monster));
	const std::string expected = std::string("TestMonster @ ") + address.GetChars() +
	    " has the following flags:\n"
	    "   flags: 6 SOLID SHOOTABLE\n"
	    "   flags2: 0\n"
	    "   flags3: 2000 ISMONSTER\n"
	    "   flags4: 0\n"
	    "   flags5: 0\n"
	    "   flags6: 0\n"
	    "   flags7: 0\n"
	    "   flags8: 0\n"
	    "Bounce flags: 1\n"
	    "Bounce factors: f:0.700000, w:0.750000\n"
	    "Render style = 6:Translucent, alpha 0.500000\n"
	    "Render flags: 8000\n"
	    "Special+args: Teleport(1, 2, 3, 4, 5)\n"
	    "special1: 3, special2: -4.\n"
	    "TID: 12\n"
	    "Coord= x: 10.000000, y: 20.000000, z:30.000000, floor:0.000000, ceiling:128.000000, height= 56.000000\n"
	    "Speed= 8.000000, velocity= x:3.000000, y:4.000000, z:0.000000, combined:5.000000.\n"
	    "Scale: x:1.000000, y:0.500000\n";
	EXPECT_EQ(Details(monster), expected);

	// A special the engine does not know, and a style of no legacy kind.
	monster->special = 9999;
	// An unknown special prints as None, and a packed style matching no legacy style prints as
	// 14:Unknown.
	monster->RenderStyle.PackedValue = 0xFFFFFFFF;
	const std::string odd = Details(monster);
	EXPECT_NE(odd.find("Special+args: None(1, 2, 3, 4, 5)"), std::string::npos);
	EXPECT_NE(odd.find("Render style = 14:Unknown, alpha"), std::string::npos);
}

} // namespace
