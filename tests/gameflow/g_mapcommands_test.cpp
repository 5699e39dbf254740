// The console commands that start a new game on a map and list the maps
// and the hub snapshots.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/c_dispatch.h"
#include "core/i_error.h"
#include "gameflow/newgame_testing.h"
#include "program/g_ticker.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"

namespace
{

// Each test starts on the first room map, plus a level record for MAP09 that no loaded file holds.
// That record lets the listings show a level that is defined but does not open.
class MapCommandsTest : public NewGameTest
{
protected:
	void SetUp() override
	{
		NewGameTest::SetUp();
		LoadFirstRoom();
		// MAP09 becomes wadlevelinfos[1]. listmaps must leave it out, and listsnapshots hangs a
		// snapshot on it.
		level_info_t info;
		info.MapName = "MAP09";
		info.LevelName = "Not There";
		wadlevelinfos.Push(info);
	}
	void TearDown() override
	{
		// recordmap leaves the demo name and map set. Clearing them keeps the request from
		// reaching a later test.
		newdemoname = newdemomap = "";
		NewGameTest::TearDown();
	}

	// Runs one console command and returns all it printed while it ran. The capture ends when this
	// function returns.
	static std::string Run(const char *command)
	{
		FPrintCapture capture;
		C_DoCommand(command);
		return capture.Text();
	}
};

struct MapCommandCase
{
	const char *command;
	bool net;
	const char *printed;
	EGameAction action;
};

// Netgame refusals come first, then the usage texts for missing arguments, then unknown names. The
// last row is the one accepted command, which only asks for a new game on the next tic.
const MapCommandCase MapCommandCases[] = {
    {"map MAP01", true, "Use \034+changemap\034- instead. \034+Map\034- is for single-player only.\n",
        EGameAction::Nothing},
    {"recordmap d.lmp MAP01", true, "You cannot record a new game while in a netgame.\n", EGameAction::Nothing},
    {"open f.wad", true, "You cannot use open in multiplayer games.\n", EGameAction::Nothing},
    {"map", false, "Usage: map <map name> [coop|dm]\n", EGameAction::Nothing},
    {"recordmap d.lmp", false, "Usage: recordmap <filename> <map name> [coop|dm]\n", EGameAction::Nothing},
    {"open", false, "Usage: open <map file> [coop|dm]\n", EGameAction::Nothing},
    {"map NOSUCH", false, "No map NOSUCH\n", EGameAction::Nothing},
    {"open nosuch.wad", false, "No map file:nosuch.wad\n", EGameAction::Nothing},
    {"map MAP01", false, "", EGameAction::NewGameNextTic},
};

TEST_F(MapCommandsTest, EachCommandRefusesOrAsksForTheGame)
{
	for (const MapCommandCase &c : MapCommandCases)
	{
		netgame = c.net;
		// The action is reset for each row, so an earlier row cannot hide a refusal. netgame is
		// restored after the loop.
		gameaction = EGameAction::Nothing;
		std::string printed = Run(c.command);
		// The console ends an unfinished line with its own line feed.
		if (!printed.empty() && printed.back() != '\n')
			printed += '\n';
		EXPECT_EQ(printed, c.printed) << c.command;
		EXPECT_EQ(gameaction, c.action) << c.command;
		// No row may leave a multiplayer game pending, not even the accepted one, since it names
		// no mode.
		EXPECT_FALSE(multiplayernext) << c.command;
	}
	netgame = false;
}

TEST_F(MapCommandsTest, MapWithAModeAsksForMultiplayerRules)
{
	InStartup([] { deathmatch = 0; });
	// Outside the start-up the server setting changes when its command runs.
	Net_ResetLocalStream();
	// The map gets a deathmatch start, which the checks below find at x 64.
	LoadDeathmatchRoom();
	Run("map MAP01 dm");
	// The dm mode reaches deathmatch only through a net command, so that command must run before
	// the tics start the game.
	RunLocalNetCommands();
	G_Ticker();
	// The player enters at a deathmatch start and plays.
	G_Ticker();
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_EQ(players[0].mo->pos.X, 64.);
	EXPECT_EQ(players[0].playerstate, EPlayerState::Live);
	EXPECT_EQ(gamestate, InLevel);
	EXPECT_TRUE(multiplayer);
	// The mode makes the game multiplayer without making it a netgame.
	EXPECT_FALSE(netgame);
	EXPECT_EQ(deathmatch, 1);
}

TEST_F(MapCommandsTest, MapStarRestartsTheCurrentMap)
{
	// With '*', the map name comes from the current level, and the pending skill is reset to -1.
	level.MapName = "MAP01";
	pendingskill = 2;
	Run("map *");
	EXPECT_EQ(pendingmap, "MAP01");
	EXPECT_EQ(pendingskill, -1);
	EXPECT_EQ(gameaction, EGameAction::NewGameNextTic);
}

TEST_F(MapCommandsTest, AWarpNumberIsTranslated)
{
	// The first record gets warp number 7, the target of &wt@07.
	wadlevelinfos[0].WarpTrans = 7;
	// The map test sees the name as given: a warp number is no map.
	EXPECT_EQ(Run("map &wt@07"), "No map &wt@07\n");
	// Only the deferred start translates the warp number through WarpTrans, which gives MAP01.
	G_DeferedInitNew("&wt@07");
	EXPECT_EQ(pendingmap, "MAP01");
}

TEST_F(MapCommandsTest, AnErrorWhileTestingTheMapIsPrintedAndChangesNothing)
{
	// A text map without its end is refused while it is opened.
	LoadFiles({TwoRoomMap().Wad("MAP01"),
	    WadBuilder().Lump("MAP05", Bytes()).Lump("TEXTMAP", TextBytes("namespace = \"x\";")).Build()});
	// Set directly, so the test can check that the refused dm mode leaves it as it was.
	deathmatch = 0;
	EXPECT_EQ(Run("map MAP05 dm"), "Invalid map definition for MAP05\n");
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_EQ(pendingmap, "");
	EXPECT_EQ(deathmatch, 0);
}

TEST_F(MapCommandsTest, OpenTakesTheFileAsItIs)
{
	// The archive is written to a temporary file and opened by its full path. The pending map
	// becomes that path with a file: prefix.
	const Bytes wad = TwoRoomMap().Wad("MAP01");
	Dir.Write("f.wad", std::string(wad.begin(), wad.end()));
	const std::string path = Dir.File("f.wad");
	pendingskill = 3;
	Net_ResetLocalStream();
	Run(("open " + path + " dm").c_str());
	RunLocalNetCommands();
	EXPECT_EQ(pendingmap, ("file:" + path).c_str());
	EXPECT_EQ(pendingskill, -1);
	EXPECT_EQ(deathmatch, 1);
	EXPECT_TRUE(multiplayernext);
	EXPECT_EQ(gameaction, EGameAction::NewGameNextTic);
}

TEST_F(MapCommandsTest, RecordMapAsksForARecording)
{
	// The command stores the file name and map for the recording and asks for it through the game
	// action.
	Run("recordmap d.lmp MAP01");
	EXPECT_EQ(gameaction, EGameAction::RecordDemo);
	EXPECT_EQ(newdemoname, "d.lmp");
	EXPECT_EQ(newdemomap, "MAP01");
}

TEST_F(MapCommandsTest, ListMapsNamesTheMapsThatOpen)
{
	// The listing starts with MAP01, its title and the archive it came from. MAP09 has a record
	// but no map, so it must not appear.
	const std::string printed = Run("listmaps");
	EXPECT_EQ(printed.rfind("MAP01: 'First Room' (", 0), 0u) << printed;
	EXPECT_NE(printed.find("level1.wad)\n"), std::string::npos) << printed;
	EXPECT_EQ(printed.find("MAP09"), std::string::npos) << printed;
}

TEST_F(MapCommandsTest, ListSnapshotsNamesTheKeptLevels)
{
	// With no snapshot kept, the command prints nothing.
	EXPECT_EQ(Run("listsnapshots"), "");
	// A snapshot of 12 stored bytes that stand for 40, hung on MAP09's record. The listing shows
	// the stored size first.
	FCompressedBuffer buffer{40, 12, 0, 0, 0, new char[12]};
	wadlevelinfos[1].Snapshot = std::move(buffer);
	EXPECT_EQ(Run("listsnapshots"), "MAP09 (12 -> 40 bytes)\n");
}

} // namespace
