// Leaving a map of the project's test game, in-process: the second map
// started from the console, the player given an item of a mod's class, then
// "changemap" through the game ticker. The player arrives on the next map
// in the same body, at its start, with the item.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "gameflow/g_levelexit.h"
#include "maploader/mapthing.h"
#include "player/a_pickups.h"
#include "program/d_display.h"
#include "program/g_ticker.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/archive_builder.h"
#include "support/net_command_runner.h"
#include "support/temp_dir.h"
#include "support/level_end_screen.h"
#include "testgame_session_testing.h"

namespace
{

class ExitTestGameTest : public TestGameSessionTest
{
protected:
	std::vector<std::string> ExtraFiles() override
	{
		WadBuilder mod;
		mod.Lump("YSCRIPT", TextBytes("version \"2.4\"\n"
		                              "class TravelCharm : Inventory\n"
		                              "{\n"
		                              "\tint arrivals;\n"
		                              "\t// Kept when its holder leaves for another cluster.\n"
		                              "\tdefault { Inventory.InterHubAmount 1; }\n"
		                              "\toverride void Travelled() { arrivals++; }\n"
		                              "\tstates { Spawn: TNT1 A -1; stop; }\n"
		                              "}\n"));
		return {WriteArchive(Dir, "mod.wad", mod.Build())};
	}

	TempDir Dir;
};

int TravelledCount(AInventory *item)
{
	auto *field = dyn_cast<PField>(item->GetClass()->TypeSymbols.FindSymbol(FName("arrivals"), true));
	return field != nullptr ? *reinterpret_cast<int *>(reinterpret_cast<char *>(item) + field->FieldOffset) : -1;
}

TEST_F(ExitTestGameTest, ChangemapTakesThePlayerAndItsInventoryToTheNextMap)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("map MAP02");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	ASSERT_EQ(level.MapName, "MAP02");
	APlayerPawn *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	auto *charmClass = static_cast<PClassActor *>(PClass::FindClass(FName("TravelCharm")));
	ASSERT_NE(charmClass, nullptr);
	// Held as a picked-up item is: out of the world, in the pawn's chain.
	auto *charm = static_cast<AInventory *>(AActor::StaticSpawn(charmClass, pawn->pos, NO_REPLACE));
	ASSERT_NE(charm, nullptr);
	charm->BecomeItem();
	pawn->AddInventory(charm);
	ASSERT_EQ(pawn->FindInventory(charmClass), charm);
	// Away from the start, so that the arrival is seen.
	pawn->SetOrigin(DVector3(700, 128, pawn->pos.Z), false);

	// The command travels as a net command, run as every machine runs it;
	// the next tic carries the level change out.
	Net_ResetLocalStream();
	C_DoCommand("changemap MAP03");
	ASSERT_EQ(RunLocalNetCommands(), 1);
	EXPECT_EQ(gameaction, EGameAction::Completed);
	G_Ticker();
	// The level-end screen runs to its end, then the next tic goes on.
	ASSERT_GT(RunLevelEndScreen(), 0);
	G_Ticker();

	EXPECT_EQ(gamestate, InLevel);
	ASSERT_EQ(level.MapName, "MAP03");
	EXPECT_EQ(players[0].mo, pawn);
	EXPECT_FALSE(pawn->ObjFlags & ObjDestroyed);
	EXPECT_EQ(pawn->pos.X, playerstarts[0].pos.X);
	EXPECT_EQ(pawn->pos.Y, playerstarts[0].pos.Y);
	EXPECT_EQ(pawn->FindInventory(charmClass), charm);
	EXPECT_FALSE(charm->ObjFlags & ObjDestroyed);
	EXPECT_EQ(TravelledCount(charm), 1);
	// A level left through the map command is not marked as visited.
	EXPECT_FALSE(FindLevelInfo("MAP02")->flags & LEVEL_VISITED);
}

} // namespace

namespace
{

// MAP02 and MAP03 in one hub through a mod's MAPINFO.
class HubTestGameTest : public TestGameSessionTest
{
protected:
	std::vector<std::string> ExtraFiles() override
	{
		WadBuilder mod;
		mod.Lump("MAPINFO", TextBytes("cluster 5\n{\n\thub\n\tname = \"Test Hub\"\n}\n"
		                              "map MAP02 \"Twelve Sectors\"\n{\n\tcluster = 5\n}\n"
		                              "map MAP03 \"Twelve Sectors, Text Map\"\n{\n\tcluster = 5\n}\n"));
		return {WriteArchive(Dir, "hub.wad", mod.Build())};
	}

	static void ChangeMap(const char *mapname)
	{
		Net_ResetLocalStream();
		C_DoCommand(FStringf("changemap %s", mapname).GetChars());
		ASSERT_EQ(RunLocalNetCommands(), 1);
		G_Ticker();
		ASSERT_EQ(level.MapName, mapname);
	}

	TempDir Dir;
};

TEST_F(HubTestGameTest, AHubMapLeftAndEnteredAgainKeepsItsState)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("map MAP02");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(level.MapName, "MAP02");
	ASSERT_EQ(level.cluster, 5);
	APlayerPawn *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	// The door's sector (the eighth) left open, and a kill counted.
	sector_t &door = level.sectors[7];
	const double open = door.ceilingplane.D + 56;
	door.ceilingplane.D = open;
	level.killed_monsters = 1;

	ChangeMap("MAP03");
	EXPECT_NE(FindLevelInfo("MAP02")->Snapshot.Payload, nullptr);
	EXPECT_STREQ(D_DrawIcon, "TELEICON");
	// Inside a hub without its screen the change is not wiped.
	EXPECT_EQ(NoWipe, 35);
	EXPECT_EQ(level.killed_monsters, 0);

	ChangeMap("MAP02");
	EXPECT_TRUE(level.restoredFromSnapshot);
	EXPECT_EQ(level.sectors[7].ceilingplane.D, open);
	EXPECT_EQ(level.killed_monsters, 1);
	EXPECT_EQ(players[0].mo, pawn);
	EXPECT_EQ(FindLevelInfo("MAP02")->Snapshot.Payload, nullptr);
	D_DrawIcon = nullptr;
	NoWipe = 0;
}

} // namespace

namespace
{

// A mod's MAPINFO redirects MAP02 to MAP03 for a player holding its pass.
class RedirectTestGameTest : public TestGameSessionTest
{
protected:
	std::vector<std::string> ExtraFiles() override
	{
		WadBuilder mod;
		mod.Lump("YSCRIPT", TextBytes("version \"2.4\"\n"
		                              "class RedirectPass : Inventory\n"
		                              "{\n"
		                              "\tdefault { Inventory.InterHubAmount 1; }\n"
		                              "\tstates { Spawn: TNT1 A -1; stop; }\n"
		                              "}\n"));
		mod.Lump("MAPINFO", TextBytes("map MAP02 \"Twelve Sectors\"\n{\n\tredirect = \"RedirectPass\", MAP03\n}\n"));
		return {WriteArchive(Dir, "redirect.wad", mod.Build())};
	}

	TempDir Dir;
};

TEST_F(RedirectTestGameTest, AnExitToARedirectedMapGoesWhereThePassLeads)
{
	ASSERT_EQ(Error, "") << Printed;
	auto *passClass = static_cast<PClassActor *>(PClass::FindClass(FName("RedirectPass")));
	ASSERT_NE(passClass, nullptr);
	for (bool held : {false, true})
	{
		SCOPED_TRACE(held ? "with the pass" : "without the pass");
		C_DoCommand("map MAP01");
		G_Ticker();
		G_Ticker();
		ASSERT_EQ(level.MapName, "MAP01");
		APlayerPawn *pawn = players[0].mo;
		ASSERT_NE(pawn, nullptr);
		if (held)
		{
			auto *pass = static_cast<AInventory *>(AActor::StaticSpawn(passClass, pawn->pos, NO_REPLACE));
			ASSERT_NE(pass, nullptr);
			pass->BecomeItem();
			pawn->AddInventory(pass);
		}
		Net_ResetLocalStream();
		C_DoCommand("changemap MAP02");
		ASSERT_EQ(RunLocalNetCommands(), 1);
		G_Ticker();
		ASSERT_GT(RunLevelEndScreen(), 0);
		G_Ticker();
		EXPECT_EQ(gamestate, InLevel);
		EXPECT_EQ(level.MapName, held ? "MAP03" : "MAP02");
		EXPECT_EQ(players[0].mo, pawn);
		EXPECT_EQ(pawn->FindInventory(passClass) != nullptr, held);
	}
}

} // namespace
