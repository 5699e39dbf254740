// Leaving a map of the project's test game, in-process: the second map
// started from the console, the player given an item of a mod's class, then
// "changemap" through the game ticker. The player arrives on the next map
// in the same body, at its start, with the item.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testgame_session_testing.h"
#include "console/c_dispatch.h"
#include "gameflow/g_levelexit.h"
#include "maploader/mapthing.h"
#include "player/a_pickups.h"
#include "support/archive_builder.h"
#include "support/net_command_runner.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/temp_dir.h"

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
