// Savegames of the project's test game, in-process: a game started from
// the console, saved with "save" through the tic command and the net
// command, changed, and loaded back with "load".

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "testgame_session_testing.h"
#include "console/c_dispatch.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_savegame.h"
#include "gameflow/g_statistics.h"
#include "network/d_protocol.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"

namespace
{

class SaveGameTestGameTest : public TestGameSessionTest
{
protected:
	void StartMap(const char *map)
	{
		C_DoCommand(FStringf("map %s", map).GetChars());
		G_Ticker();
		G_Ticker();
		ASSERT_EQ(gamestate, InLevel);
		ASSERT_EQ(level.MapName, map);
	}

	// "save" at the console, then the tic command that carries it and the
	// ticker that writes it.
	static void SaveFromConsole(const std::string &file, const char *description)
	{
		Net_ResetLocalStream();
		C_DoCommand(FStringf("save \"%s\" \"%s\"", file.c_str(), description).GetChars());
		ASSERT_TRUE(sendsave);
		ticcmd_t cmd;
		G_BuildTiccmd(&cmd);
		ASSERT_FALSE(sendsave);
		ASSERT_GE(RunLocalNetCommands(), 1);
		ASSERT_EQ(gameaction, EGameAction::SaveGame);
		G_Ticker();
	}

	static void LoadFromConsole(const std::string &file)
	{
		C_DoCommand(FStringf("load \"%s\"", file.c_str()).GetChars());
		ASSERT_EQ(gameaction, EGameAction::LoadGame);
		G_Ticker();
	}

	// The text of one entry, inflated.
	static std::string EntryText(FResourceFile *file, const char *name)
	{
		FResourceLump *lump = file->FindLump(name);
		if (lump == nullptr)
			return "";
		FCompressedBuffer raw = lump->GetRawData();
		std::string text(raw.UnpackedSize, '\0');
		const bool ok = raw.Decompress(text.data());
		delete[] raw.Payload;
		return ok ? text : "";
	}

	TempDir Dir;
};

// The order in which the keys first appear in the text.
std::vector<std::string> KeysInOrder(const std::string &text, const std::vector<std::string> &keys)
{
	std::vector<std::pair<size_t, std::string>> found;
	for (const std::string &key : keys)
	{
		const size_t at = text.find("\"" + key + "\":");
		if (at != std::string::npos)
			found.push_back({at, key});
	}
	std::sort(found.begin(), found.end());
	std::vector<std::string> order;
	for (auto &entry : found)
		order.push_back(entry.second);
	return order;
}

TEST_F(SaveGameTestGameTest, ASaveAndALoadBringBackThePlayerAndTheDoor)
{
	ASSERT_EQ(Error, "") << Printed;
	StartMap("MAP02");
	APlayerPawn *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	const DVector3 start = pawn->pos;
	const DVector3 saved = start + DVector3(16, 8, 0);
	pawn->SetOrigin(saved, false);
	sector_t &door = level.sectors[7];
	const double open = door.ceilingplane.D + 56;
	door.ceilingplane.D = open;
	level.time = 126000 + 35 * 61;
	NextSkill = 3;
	LevelRecords.Resize(1);
	LevelRecords[0].levelname = "MAP01";
	LevelRecords[0].killcount = 4;
	const std::string file = Dir.File("slot.qvs");

	FPrintCapture capture;
	SaveFromConsole(file, "by the door");
	const std::string printed = capture.Text();
	EXPECT_NE(printed.find(file), std::string::npos) << printed;
	EXPECT_EQ(printed.find("Save failed"), std::string::npos) << printed;
	EXPECT_EQ(BackupSaveName, file.c_str());
	EXPECT_EQ(FindLevelInfo("MAP02")->Snapshot.Payload, nullptr);
	EXPECT_FALSE(insave);

	{
		std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(file.c_str(), nullptr, true));
		ASSERT_NE(archive, nullptr);
		// The map being played is stored as a snapshot too. The reader
		// sorts its directory, so the order is that of the local headers.
		ASSERT_EQ(archive->LumpCount, 4u);
		const std::string bytes = Dir.Read("slot.qvs");
		std::vector<size_t> at;
		for (const char *name : {"savepic.png", "info.json", "globals.json", "map02.map.json"})
			at.push_back(bytes.find(name));
		EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
		EXPECT_EQ(at[0], size_t(30));
		const std::string info = EntryText(archive.get(), "info.json");
		const std::vector<std::string> infokeys = {"Software", "Engine", "Save Version", "Title", "Current Map",
		    "Game WAD", "Map WAD", "Creation Time", "Comment"};
		// The map lies in the test game itself: no "Map WAD".
		const std::vector<std::string> expectedinfo = {"Software", "Engine", "Save Version", "Title",
		    "Current Map", "Game WAD", "Creation Time", "Comment"};
		EXPECT_EQ(KeysInOrder(info, infokeys), expectedinfo) << info;
		EXPECT_NE(info.find("    \"Engine\": \"THYRREL\""), std::string::npos) << info;
		EXPECT_NE(info.find("\"Save Version\": 4550"), std::string::npos) << info;
		EXPECT_NE(info.find("time: 01:01:01"), std::string::npos) << info;
		const std::string globals = EntryText(archive.get(), "globals.json");
		const std::vector<std::string> globalkeys = {"hubinfo", "importantcvars", "ticrate", "leveltime",
		    "statistics", "rngseed", "rngs", "deferred", "visited", "randomclasses", "playerclasses", "nextskill"};
		const std::vector<std::string> expectedglobals = {"importantcvars", "ticrate", "leveltime", "statistics",
		    "rngseed", "rngs", "visited", "playerclasses", "nextskill"};
		EXPECT_EQ(KeysInOrder(globals, globalkeys), expectedglobals) << globals;
	}

	// The game goes on and changes.
	pawn->SetOrigin(start, false);
	level.sectors[7].ceilingplane.D = open - 56;
	level.time = 5;
	NextSkill = -1;
	LevelRecords.Clear();

	LoadFromConsole(file);
	ASSERT_EQ(gamestate, InLevel);
	ASSERT_EQ(level.MapName, "MAP02");
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_EQ(players[0].mo->pos, saved);
	EXPECT_EQ(level.sectors[7].ceilingplane.D, open);
	// The tic that loaded the game ran on after the load.
	EXPECT_EQ(level.time, 126000 + 35 * 61 + 1);
	EXPECT_EQ(NextSkill, 3);
	ASSERT_EQ(LevelRecords.Size(), 1u);
	EXPECT_EQ(LevelRecords[0].levelname, "MAP01");
	EXPECT_EQ(LevelRecords[0].killcount, 4);
	EXPECT_EQ(BackupSaveName, file.c_str());
	EXPECT_EQ(FindLevelInfo("MAP02")->Snapshot.Payload, nullptr);
	EXPECT_FALSE(savegamerestore);
	LevelRecords.Clear();
	NextSkill = -1;
}

// Named generators live for the process, as the game's own do.
FRandom SaveTestFirst("SaveTestFirst"), SaveTestSecond("SaveTestSecond"), SaveTestThird("SaveTestThird");

TEST_F(SaveGameTestGameTest, TheRandomGeneratorsGoOnAsTheSavedGameWould)
{
	ASSERT_EQ(Error, "") << Printed;
	StartMap("MAP02");
	const std::string file = Dir.File("rng.qvs");
	SaveFromConsole(file, "rng");
	FRandom *generators[] = {&SaveTestFirst, &SaveTestSecond, &SaveTestThird};
	std::vector<int> expected;
	for (FRandom *rng : generators)
		for (int i = 0; i < 10; i++)
			expected.push_back(int((*rng)()));
	LoadFromConsole(file);
	std::vector<int> drawn;
	for (FRandom *rng : generators)
		for (int i = 0; i < 10; i++)
			drawn.push_back(int((*rng)()));
	EXPECT_EQ(drawn, expected);
}

TEST_F(SaveGameTestGameTest, SavesAreRefusedOutsideAPlayableGame)
{
	ASSERT_EQ(Error, "") << Printed;
	struct Case
	{
		const char *name;
		void (*arrange)();
		const char *message;
	};
	const Case cases[] = {
	    {"pending", [] { sendsave = true; }, "A game save is still pending.\n"},
	    {"pending action", [] { gameaction = EGameAction::SaveGame; }, "A game save is still pending.\n"},
	    {"no user game", [] { usergame = false; }, "not in a saveable game\n"},
	    {"not in a level", [] { gamestate = Intermission; }, "not in a level\n"},
	    {"dead", [] { players[consoleplayer].health = 0; }, "player is dead in a single-player game\n"},
	};
	StartMap("MAP02");
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		const int health = players[consoleplayer].health;
		savegamefile = "";
		c.arrange();
		FPrintCapture capture;
		G_SaveGame("x.qvs", "x");
		EXPECT_EQ(capture.Text(), c.message);
		EXPECT_EQ(savegamefile, "");
		sendsave = false;
		usergame = true;
		gamestate = InLevel;
		gameaction = EGameAction::Nothing;
		players[consoleplayer].health = health;
	}
	// A dead player in a network game may save.
	players[consoleplayer].health = 0;
	multiplayer = true;
	G_SaveGame("x.qvs", "x");
	EXPECT_TRUE(sendsave);
	EXPECT_EQ(savegamefile, "x.qvs");
	multiplayer = false;
	sendsave = false;
	savegamefile = savedescription = "";
	players[consoleplayer].health = 100;
}

} // namespace
