// Savegames of the project's test game, in-process: a game started from
// the console, saved with "save" through the tic command and the net
// command, changed, and loaded back with "load".

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "acs/p_acsdefered.h"
#include "console/c_dispatch.h"
#include "core/i_error.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_savegame.h"
#include "gameflow/g_statistics.h"
#include "menu/savegamemanager.h"
#include "network/d_protocol.h"
#include "objects/rapidjson_config.h"
#include "objects/serializer.h"
#include "program/g_ticker.h"
#include "resourcefiles/w_zip.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "testgame_session_testing.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "core/standinlog.h"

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

	// The save-slot list's entry of the file, or null.
	static FSaveGameNode *SaveListEntry(const std::string &file)
	{
		for (unsigned i = 0; i < savegameManager.SavegameCount(); i++)
		{
			if (savegameManager.GetSavegame(i)->Filename.Compare(file.c_str()) == 0)
				return savegameManager.GetSavegame(i);
		}
		return nullptr;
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

namespace
{

// A stored zip entry holding the text.
FCompressedBuffer SaveTestEntry(const std::string &text)
{
	FCompressedBuffer buffer{};
	buffer.UnpackedSize = buffer.PackedSize = uint32_t(text.size());
	buffer.ZipMethod = METHOD_STORED;
	buffer.Payload = const_cast<char *>(text.data());
	buffer.Checksum = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(text.data()), uInt(text.size())));
	return buffer;
}

std::string SaveTestInfo(const char *engine, int version, const char *map, const char *extra = "")
{
	return FStringf("{\"Engine\": \"%s\", \"Save Version\": %d, \"Current Map\": \"%s\"%s}", engine, version, map,
	    extra)
	    .GetChars();
}

// Globals whose second player has the class of that name, beside a map
// that a load which got that far would mark visited.
std::string SaveTestClasses(const char *cls)
{
	return FStringf("{\"visited\": [\"MAP03\"], \"playerclasses\": {\"1\": \"%s\"}}", cls).GetChars();
}

struct LoadRefusalCase
{
	const char *name;
	std::vector<std::pair<std::string, std::string>> entries; // empty: not a zip at all
	const char *message;                                       // %s: the file
};

} // namespace

TEST_F(SaveGameTestGameTest, LoadsOfUnusableFilesAreRefusedAndTheGameGoesOn)
{
	ASSERT_EQ(Error, "") << Printed;
	const std::string globals = "{}";
	const LoadRefusalCase cases[] = {
	    {"not an archive", {}, "Could not read savegame '%s'\n"},
	    {"no info", {{"globals.json", globals}}, "'%s' is not a valid savegame: Missing 'info.json'.\n"},
	    {"info not an object", {{"info.json", "[1, 2]"}, {"globals.json", globals}}, "Failed to access savegame info\n"},
	    {"another engine", {{"info.json", SaveTestInfo("OTHER", 4550, "MAP02")}},
	        "Savegame is from another Quorvane-based engine: OTHER\n"},
	    {"no engine", {{"info.json", SaveTestInfo("", 4550, "MAP02")}}, "Savegame is from an incompatible version\n"},
	    {"older", {{"info.json", SaveTestInfo("THYRREL", 4549, "MAP02")}},
	        "Savegame is from an incompatible version: 4549 (4550 is the oldest supported)\n"},
	    {"newer", {{"info.json", SaveTestInfo("THYRREL", 4551, "MAP02")}},
	        "Savegame is from an incompatible version: 4551 (4550 is the highest supported)\n"},
	    {"game file missing", {{"info.json", SaveTestInfo("THYRREL", 4550, "MAP02", ", \"Game WAD\": \"gone.wad\"")}},
	        "This savegame needs these wads:\ngone.wad\n"},
	    {"both files missing",
	        {{"info.json",
	            SaveTestInfo("THYRREL", 4550, "MAP02", ", \"Game WAD\": \"gone.wad\", \"Map WAD\": \"maps.wad\"")}},
	        "This savegame needs these wads:\ngone.wad, maps.wad\n"},
	    {"map file missing",
	        {{"info.json", SaveTestInfo("THYRREL", 4550, "MAP02", ", \"Game WAD\": \"testgame.wad\", \"Map WAD\": \"maps.wad\"")}},
	        "This savegame needs these wads:\nmaps.wad\n"},
	    {"no map", {{"info.json", SaveTestInfo("THYRREL", 4550, "")}}, "Savegame is missing the current map\n"},
	    {"no globals", {{"info.json", SaveTestInfo("THYRREL", 4550, "MAP02")}},
	        "'%s' is not a valid savegame: Missing 'globals.json'.\n"},
	    {"globals not an object", {{"info.json", SaveTestInfo("THYRREL", 4550, "MAP02")}, {"globals.json", "7"}},
	        "Failed to access savegame info\n"},
	    // A player class must be a pawn class: the object class, an actor
	    // that is no pawn and a name no class has are refused before the
	    // visited maps or the level change.
	    {"the object class as a player's",
	        {{"info.json", SaveTestInfo("THYRREL", 4550, "MAP02")}, {"globals.json", SaveTestClasses("Object")}},
	        "Savegame names 'Object' as the class of player 2, which is no player class\n"},
	    {"an item as a player's",
	        {{"info.json", SaveTestInfo("THYRREL", 4550, "MAP02")}, {"globals.json", SaveTestClasses("Inventory")}},
	        "Savegame names 'Inventory' as the class of player 2, which is no player class\n"},
	    {"an unknown player class",
	        {{"info.json", SaveTestInfo("THYRREL", 4550, "MAP02")}, {"globals.json", SaveTestClasses("NoSuchPawn")}},
	        "Savegame names 'NoSuchPawn' as the class of player 2, which is no player class\n"},
	};
	StartMap("MAP02");
	sector_t *sectors = level.sectors.Data();
	level_info_t *unvisited = FindLevelInfo("MAP03", false);
	ASSERT_NE(unvisited, nullptr);
	ASSERT_FALSE(unvisited->flags & LEVEL_VISITED);
	PClassActor *const classes[2] = {players[0].cls, players[1].cls};
	ASSERT_NE(classes[0], nullptr);
	for (const LoadRefusalCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		const std::string file = Dir.File(std::string(c.name) + ".qvs");
		if (c.entries.empty())
		{
			Dir.Write(std::string(c.name) + ".qvs", "no archive here, only text");
		}
		else
		{
			TArray<FString> names;
			TArray<FCompressedBuffer> buffers;
			for (auto &[name, text] : c.entries)
			{
				names.Push(name.c_str());
				buffers.Push(SaveTestEntry(text));
			}
			ASSERT_TRUE(WriteZip(file.c_str(), names, buffers));
		}
		BackupSaveName = "before";
		FPrintCapture capture;
		LoadFromConsole(file);
		EXPECT_EQ(capture.Text(), FStringf(c.message, file.c_str()).GetChars());
		EXPECT_EQ(gameaction, EGameAction::Nothing);
		EXPECT_EQ(gamestate, InLevel);
		EXPECT_EQ(level.MapName, "MAP02");
		EXPECT_EQ(level.sectors.Data(), sectors);
		EXPECT_EQ(BackupSaveName, "before");
		EXPECT_FALSE(unvisited->flags & LEVEL_VISITED);
		EXPECT_EQ(players[0].cls, classes[0]);
		EXPECT_EQ(players[1].cls, classes[1]);
	}
	BackupSaveName = "";

	// The engine's name is compared without regard to case.
	TArray<FString> names;
	names.Push("info.json");
	names.Push("globals.json");
	const std::string info = SaveTestInfo("thyrrel", 4550, "MAP01");
	const std::string timed = FStringf("{\"ticrate\": 70, \"leveltime\": 700, \"playerclasses\": {\"0\": \"%s\"}}",
	    classes[0]->TypeIdent.GetChars())
	                              .GetChars();
	TArray<FCompressedBuffer> buffers;
	buffers.Push(SaveTestEntry(info));
	buffers.Push(SaveTestEntry(timed));
	const std::string file = Dir.File("lower.qvs");
	ASSERT_TRUE(WriteZip(file.c_str(), names, buffers));
	LoadFromConsole(file);
	EXPECT_EQ(level.MapName, "MAP01");
	// 700 tics at 70 a second are 350 at 35, and the tic of the load ran on.
	EXPECT_EQ(level.time, 351);
	EXPECT_EQ(BackupSaveName, file.c_str());
	EXPECT_EQ(players[0].cls, classes[0]);
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_EQ(players[0].mo->GetClass(), classes[0]);
}

TEST_F(SaveGameTestGameTest, DamagedSavegamesAreRefusedWithoutReadingPastTheirEnd)
{
	ASSERT_EQ(Error, "") << Printed;
	StartMap("MAP02");
	const std::string good = Dir.File("good.qvs");
	SaveFromConsole(good, "good");
	const std::string bytes = Dir.Read("good.qvs");
	ASSERT_GT(bytes.size(), 200u);

	std::vector<std::pair<std::string, std::string>> damaged; // name, bytes
	for (size_t length = 0; length < bytes.size(); length += 97)
		damaged.push_back({FStringf("cut at %zu", length).GetChars(), bytes.substr(0, length)});
	// The end record's directory offset past the end of the file.
	{
		std::string copy = bytes;
		const size_t end = copy.rfind(std::string("PK\x05\x06", 4));
		ASSERT_NE(end, std::string::npos);
		const uint32_t past = uint32_t(copy.size() + 1000);
		memcpy(&copy[end + 16], &past, 4);
		damaged.push_back({"directory past the end", copy});
	}
	// The deflated data of "info.json" scrambled.
	{
		std::string copy = bytes;
		const size_t at = copy.find("info.json");
		ASSERT_NE(at, std::string::npos);
		for (size_t i = at + 9; i < at + 9 + 40 && i < copy.size(); i++)
			copy[i] = char(copy[i] ^ 0x5a);
		damaged.push_back({"corrupt info", copy});
	}
	// "globals.json" claims far more text than its data holds, in the local
	// header and the directory.
	{
		std::string copy = bytes;
		for (size_t at = copy.find("globals.json"); at != std::string::npos; at = copy.find("globals.json", at + 1))
		{
			const bool central = copy.compare(at - 46, 4, std::string("PK\x01\x02", 4)) == 0;
			const size_t sizefield = central ? at - 46 + 24 : at - 30 + 22;
			const uint32_t huge = 0x7fffffff;
			memcpy(&copy[sizefield], &huge, 4);
		}
		damaged.push_back({"oversized globals", copy});
	}

	sector_t *sectors = level.sectors.Data();
	for (auto &[name, content] : damaged)
	{
		SCOPED_TRACE(name);
		Dir.Write("damaged.qvs", content);
		const std::string file = Dir.File("damaged.qvs");
		FPrintCapture capture;
		LoadFromConsole(file);
		// The archive reader may name the fault first ("Corrupt zlib
		// stream"); the load's own refusal comes last. An entry that claims
		// more than its data could ever hold is left out of the directory.
		const std::string printed = capture.Text();
		const std::vector<std::string> refusals = {
		    FStringf("Could not read savegame '%s'\n", file.c_str()).GetChars(),
		    "Failed to access savegame info\n",
		    FStringf("'%s' is not a valid savegame: Missing 'globals.json'.\n", file.c_str()).GetChars(),
		};
		bool refused = false;
		for (const std::string &refusal : refusals)
			refused |= printed.size() >= refusal.size() &&
			           printed.compare(printed.size() - refusal.size(), refusal.size(), refusal) == 0;
		EXPECT_TRUE(refused) << printed;
		EXPECT_EQ(gamestate, InLevel);
		EXPECT_EQ(level.sectors.Data(), sectors);
	}
}

namespace
{

std::vector<std::string> SaveTestFolder(const std::string &path)
{
	std::vector<std::string> names;
	if (DIR *dir = opendir(path.c_str()))
	{
		while (dirent *entry = readdir(dir))
		{
			if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
				names.push_back(entry->d_name);
		}
		closedir(dir);
	}
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

TEST_F(SaveGameTestGameTest, AFailedWriteKeepsTheOldSavegame)
{
	ASSERT_EQ(Error, "") << Printed;
	StartMap("MAP02");
	Dir.Write("saves/slot.qvs", "the player's old savegame");
	const std::string file = Dir.File("saves/slot.qvs");
	BackupSaveName = "earlier.qvs";
	HeardLog().Clear();

	// The disk is full: the file size limit stops the write.
	auto oldhandler = signal(SIGXFSZ, SIG_IGN);
	rlimit oldlimit;
	getrlimit(RLIMIT_FSIZE, &oldlimit);
	rlimit limit = oldlimit;
	limit.rlim_cur = 200;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
	savegameManager.ClearSaveGames();
	FPrintCapture capture;
	SaveFromConsole(file, "full disk");
	setrlimit(RLIMIT_FSIZE, &oldlimit);
	signal(SIGXFSZ, oldhandler);

	const std::string printed = capture.Text();
	EXPECT_NE(printed.find("Save failed\n"), std::string::npos) << printed;
	EXPECT_EQ(printed.find("GGSAVED"), std::string::npos) << printed;
	EXPECT_EQ(printed.find("Game saved"), std::string::npos) << printed;
	EXPECT_EQ(Dir.Read("saves/slot.qvs"), "the player's old savegame");
	EXPECT_EQ(SaveTestFolder(Dir.File("saves")), std::vector<std::string>{"slot.qvs"});
	EXPECT_EQ(BackupSaveName, "earlier.qvs");
	// The save-slot list never heard of it.
	EXPECT_EQ(savegameManager.SavegameCount(), 0u);
	EXPECT_FALSE(insave);
	EXPECT_EQ(FindLevelInfo("MAP02")->Snapshot.Payload, nullptr);
	BackupSaveName = "";
}

TEST_F(SaveGameTestGameTest, ASavegameReachedThroughALinkStaysALink)
{
	ASSERT_EQ(Error, "") << Printed;
	StartMap("MAP02");
	Dir.Write("kept/slot.qvs", "old");
	ASSERT_EQ(symlink(Dir.File("kept/slot.qvs").c_str(), Dir.File("link.qvs").c_str()), 0);
	savegameManager.ClearSaveGames();
	savegameManager.quickSaveSlot = nullptr;
	SaveFromConsole(Dir.File("link.qvs"), "linked");

	struct stat info;
	ASSERT_EQ(lstat(Dir.File("link.qvs").c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	std::unique_ptr<FResourceFile> archive(
	    FResourceFile::OpenResourceFile(Dir.File("kept/slot.qvs").c_str(), nullptr, true));
	EXPECT_NE(archive, nullptr);
	EXPECT_EQ(SaveTestFolder(Dir.File("kept")), std::vector<std::string>{"slot.qvs"});
	// The save-slot list hears of the file as the player named it.
	// and may take it as the quick-save slot.
	FSaveGameNode *entry = SaveListEntry(Dir.File("link.qvs"));
	ASSERT_NE(entry, nullptr);
	EXPECT_STREQ(entry->SaveTitle.GetChars(), "linked");
	EXPECT_EQ(SaveListEntry(Dir.File("kept/slot.qvs")), nullptr);
	EXPECT_EQ(savegameManager.quickSaveSlot, entry);
	savegameManager.ClearSaveGames();
	savegameManager.quickSaveSlot = nullptr;
	EXPECT_EQ(BackupSaveName, Dir.File("link.qvs").c_str());
	BackupSaveName = "";
}

TEST_F(SaveGameTestGameTest, AutosavesRotateThroughTheirSlots)
{
	ASSERT_EQ(Error, "") << Printed;
	StartMap("MAP02");
	const FString saveddir = *save_dir;
	save_dir = Dir.File("auto").c_str();
	struct Step
	{
		int count;         // autosavecount
		int num;           // autosavenum before, -1 to leave it
		bool hint;         // the map's "noautosavehint"
		const char *file;  // written
		int next;          // NextAutosaveSlot after
	};
	const Step steps[] = {
	    // The first autosave of the process follows the last one written.
	    {4, 3, false, "auto0.qvs", 1},
	    {4, -1, false, "auto1.qvs", 2},
	    // The hint keeps the slot for the save after, once.
	    {4, -1, true, "auto2.qvs", 2},
	    {4, -1, false, "auto2.qvs", 3},
	    {4, -1, false, "auto3.qvs", 0},
	};
	NextAutosaveSlot = -1;
	for (const Step &step : steps)
	{
		SCOPED_TRACE(step.file);
		autosavecount = step.count;
		if (step.num >= 0)
			autosavenum = step.num;
		if (step.hint)
			level.flags2 |= LEVEL2_NOAUTOSAVEHINT;
		const std::string file = Dir.File(std::string("auto/") + step.file);
		unlink(file.c_str());
		savegameManager.ClearSaveGames();
		savegameManager.quickSaveSlot = nullptr;
		gameaction = EGameAction::AutoSave;
		G_Ticker();
		EXPECT_EQ(access(file.c_str(), F_OK), 0);
		EXPECT_EQ(NextAutosaveSlot, step.next);
		EXPECT_EQ(level.flags2 & LEVEL2_NOAUTOSAVEHINT, 0u);
		// The save-slot list hears of it, dated "%F %T", and never takes
		// an autosave as the quick-save slot.
		FSaveGameNode *entry = SaveListEntry(file);
		ASSERT_NE(entry, nullptr);
		EXPECT_EQ(entry->SaveTitle.IndexOf("Autosave "), 0) << entry->SaveTitle.GetChars();
		EXPECT_EQ(entry->SaveTitle.Len(), strlen("Autosave 2026-01-01 00:00:00")) << entry->SaveTitle.GetChars();
		EXPECT_EQ(savegameManager.quickSaveSlot, nullptr);
	}
	EXPECT_EQ(*autosavenum, 3);

	// No count is one slot.
	autosavecount = 0;
	NextAutosaveSlot = -1;
	for (int i = 0; i < 2; i++)
	{
		unlink(Dir.File("auto/auto0.qvs").c_str());
		gameaction = EGameAction::AutoSave;
		G_Ticker();
		EXPECT_EQ(access(Dir.File("auto/auto0.qvs").c_str(), F_OK), 0);
	}
	autosavecount = 4;
	autosavenum = 0;
	NextAutosaveSlot = -1;
	save_dir = saveddir.GetChars();
}

namespace
{

// A renderer whose view cannot be drawn: script code in the view may raise
// an error while the save picture is made.
class SaveTestFailingPicture : public FSoftwareRenderer
{
public:
	void Precache(uint8_t *, TMap<PClassActor *, bool> &) override {}
	void WriteSavePic(player_t *, FileWriter *, int, int) override { I_Error("The view cannot be drawn"); }
};

std::vector<bool> SaveTestFreezes;

void SaveTestRecordFreeze(bool frozen)
{
	SaveTestFreezes.push_back(frozen);
}

} // namespace

// An error after the snapshot still thaws the clock the save froze and
// clears the save in progress, or the main loop would wait for ever; the
// old savegame stays, and nothing else is left in its folder.
TEST_F(SaveGameTestGameTest, AnErrorWhileSavingThawsTheClockAndKeepsTheOldSavegame)
{
	ASSERT_EQ(Error, "") << Printed;
	StartMap("MAP02");
	Dir.Write("saves/slot.qvs", "the player's old savegame");
	const std::string file = Dir.File("saves/slot.qvs");
	SaveTestFailingPicture failing;
	FRenderer *const savedRenderer = Renderer;
	auto *const savedFreeze = I_FreezeTime;
	const bool savedPicture = storesavepic;
	const bool savedWait = cl_waitforsave;
	for (bool wait : {true, false})
	{
		SCOPED_TRACE(wait ? "waiting for the save" : "not waiting");
		BackupSaveName = "earlier.qvs";
		savegameManager.ClearSaveGames();
		SaveTestFreezes.clear();
		Renderer = &failing;
		I_FreezeTime = SaveTestRecordFreeze;
		storesavepic = true;
		cl_waitforsave = wait;
		std::string error;
		try
		{
			G_DoSaveGame(true, file.c_str(), "failing");
		}
		catch (const CRecoverableError &err)
		{
			error = err.GetMessage();
		}
		Renderer = savedRenderer;
		I_FreezeTime = savedFreeze;
		storesavepic = savedPicture;
		cl_waitforsave = savedWait;

		EXPECT_EQ(error, "The view cannot be drawn");
		EXPECT_EQ(SaveTestFreezes, wait ? (std::vector<bool>{true, false}) : std::vector<bool>{});
		EXPECT_FALSE(insave);
		EXPECT_EQ(Dir.Read("saves/slot.qvs"), "the player's old savegame");
		EXPECT_EQ(SaveTestFolder(Dir.File("saves")), std::vector<std::string>{"slot.qvs"});
		EXPECT_EQ(BackupSaveName, "earlier.qvs");
		EXPECT_EQ(savegameManager.SavegameCount(), 0u);
		EXPECT_EQ(FindLevelInfo("MAP02")->Snapshot.Payload, nullptr);
	}
	BackupSaveName = "";

	// The game goes on: the next save writes the file.
	SaveFromConsole(file, "after the failure");
	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(file.c_str(), nullptr, true));
	EXPECT_NE(archive, nullptr);
	BackupSaveName = "";
}

// A multiplayer savegame carries the random class choices and the class
// of every player in the game, and reading its globals gives them back.
TEST_F(SaveGameTestGameTest, AMultiplayerSaveKeepsEveryPlayersClass)
{
	ASSERT_EQ(Error, "") << Printed;
	StartMap("MAP02");
	ASSERT_NE(players[0].cls, nullptr);
	PClassActor *const firstClass = players[0].cls;
	PClassActor *const secondClass = static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn));
	ASSERT_NE(firstClass, secondClass);
	multiplayer = true;
	playeringame[1] = true;
	players[1].cls = secondClass;
	const int randomclasses[MAXPLAYERS] = {2, -1, 0, 1, -1, -1, 3, -1};
	const int savedRandom[MAXPLAYERS] = {SinglePlayerClass[0], SinglePlayerClass[1], SinglePlayerClass[2],
	    SinglePlayerClass[3], SinglePlayerClass[4], SinglePlayerClass[5], SinglePlayerClass[6], SinglePlayerClass[7]};
	std::copy(std::begin(randomclasses), std::end(randomclasses), SinglePlayerClass);
	level.time = 70;
	const std::string file = Dir.File("two.qvs");
	G_DoSaveGame(true, file.c_str(), "two players");

	std::string globals;
	{
		std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(file.c_str(), nullptr, true));
		ASSERT_NE(archive, nullptr);
		globals = EntryText(archive.get(), "globals.json");
	}
	const std::vector<std::string> globalkeys = {"hubinfo", "importantcvars", "ticrate", "leveltime", "statistics",
	    "rngseed", "rngs", "deferred", "visited", "randomclasses", "playerclasses", "nextskill"};
	const std::vector<std::string> expectedglobals = {"importantcvars", "ticrate", "leveltime", "statistics",
	    "rngseed", "rngs", "visited", "randomclasses", "playerclasses"};
	EXPECT_EQ(KeysInOrder(globals, globalkeys), expectedglobals) << globals;
	rapidjson::Document doc;
	doc.Parse(globals.c_str(), globals.size());
	ASSERT_FALSE(doc.HasParseError());
	ASSERT_TRUE(doc["randomclasses"].IsArray());
	ASSERT_EQ(doc["randomclasses"].Size(), 8u);
	for (unsigned i = 0; i < 8; i++)
		EXPECT_EQ(doc["randomclasses"][i].GetInt(), randomclasses[i]) << i;
	const auto &classes = doc["playerclasses"];
	ASSERT_EQ(classes.MemberCount(), 2u);
	EXPECT_STREQ(classes["0"].GetString(), firstClass->TypeIdent.GetChars());
	EXPECT_STREQ(classes["1"].GetString(), secondClass->TypeIdent.GetChars());

	// Reading the globals back sets the classes of every slot the file
	// names, and takes at most eight random choices.
	std::string longer = globals;
	const size_t random = longer.find("\"randomclasses\":[");
	ASSERT_NE(random, std::string::npos);
	longer.insert(random + strlen("\"randomclasses\":["), "7,7,");
	std::fill(std::begin(SinglePlayerClass), std::end(SinglePlayerClass), 5);
	players[0].cls = players[1].cls = nullptr;
	players[2].cls = firstClass;
	{
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(longer.data(), longer.size()));
		G_ReadVisited(arc);
		arc.Close();
	}
	EXPECT_EQ(players[0].cls, firstClass);
	EXPECT_EQ(players[1].cls, secondClass);
	EXPECT_EQ(players[2].cls, firstClass);
	const int shifted[MAXPLAYERS] = {7, 7, 2, -1, 0, 1, -1, -1};
	for (int i = 0; i < MAXPLAYERS; i++)
		EXPECT_EQ(SinglePlayerClass[i], shifted[i]) << i;

	std::copy(std::begin(savedRandom), std::end(savedRandom), SinglePlayerClass);
	players[0].cls = firstClass;
	players[1].cls = players[2].cls = nullptr;
	playeringame[1] = false;
	multiplayer = false;
	BackupSaveName = "";
}

namespace
{

// The saved data of a map left earlier in the hub: a snapshot (any
// compressed text: it is copied, not read), a script waiting for the map,
// and the hub's results.
struct SaveTestHubState
{
	std::string Raw;
	unsigned Unpacked = 0;
	uint32_t Crc = 0;
	int Method = 0;
};

SaveTestHubState SaveTestLeaveMapEarlier(level_info_t *other)
{
	FSerializer arc;
	EXPECT_TRUE(arc.OpenWriter(false));
	arc.AddString("marker", "the map as it was left, long enough to be worth deflating, deflating, deflating");
	other->Snapshot = arc.GetCompressedOutput();
	other->flags |= LEVEL_VISITED;
	acsdefered_t waiting;
	waiting.type = acsdefered_t::defsuspend;
	waiting.script = -FName("GateWaits").GetIndex();
	waiting.args[0] = 1;
	waiting.args[1] = 2;
	waiting.args[2] = 3;
	waiting.playernum = 0;
	other->deferred.Clear();
	other->deferred.Push(waiting);
	HubInfos.Clear();
	FHubInfo hub;
	hub.levelnum = 1;
	hub.maxkills = 7;
	hub.plyr[0].skills = 5;
	hub.plyr[0].frags[1] = 2;
	HubInfos.Push(hub);
	SaveTestHubState state;
	state.Raw.assign(other->Snapshot.Payload, other->Snapshot.PackedSize);
	state.Unpacked = other->Snapshot.UnpackedSize;
	state.Crc = other->Snapshot.Checksum;
	state.Method = other->Snapshot.ZipMethod;
	return state;
}

void SaveTestForgetMap(level_info_t *other)
{
	other->Snapshot.Clean();
	other->deferred.Clear();
	other->flags &= ~LEVEL_VISITED;
	HubInfos.Clear();
}

// Records what the load has restored by the time the level's own snapshot
// is read, in the middle of the load.
class SaveTestLoadRecorder : public FSoftwareRenderer
{
public:
	void Precache(uint8_t *, TMap<PClassActor *, bool> &) override {}
	void StartSerialize(FSerializer &arc) override
	{
		if (arc.isReading())
		{
			level_info_t *other = FindLevelInfo("MAP01", false);
			Seen.push_back(FStringf("restore=%d hubs=%u visited=%d snapshot=%d records=%u nextskill=%d deferred=%u",
			    int(savegamerestore), HubInfos.Size(), int((other->flags & LEVEL_VISITED) != 0),
			    int(other->Snapshot.Payload != nullptr), LevelRecords.Size(), NextSkill, other->deferred.Size())
			                   .GetChars());
		}
		FSoftwareRenderer::StartSerialize(arc);
	}
	std::vector<std::string> Seen;
};

} // namespace

// Another hub map's snapshot, the scripts waiting for it and the hub's
// results go through a save and a load unchanged, and the map being played
// keeps no snapshot.
TEST_F(SaveGameTestGameTest, OtherHubMapsAndTheirWaitingScriptsComeBackFromALoad)
{
	ASSERT_EQ(Error, "") << Printed;
	StartMap("MAP02");
	level_info_t *other = FindLevelInfo("MAP01", false);
	ASSERT_NE(other, nullptr);
	const SaveTestHubState saved = SaveTestLeaveMapEarlier(other);
	const std::string file = Dir.File("hub.qvs");
	SaveFromConsole(file, "hub");

	{
		std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(file.c_str(), nullptr, true));
		ASSERT_NE(archive, nullptr);
		FResourceLump *entry = archive->FindLump("map01.map.json");
		ASSERT_NE(entry, nullptr);
		FCompressedBuffer raw = entry->GetRawData();
		EXPECT_EQ(std::string(raw.Payload, raw.PackedSize), saved.Raw);
		EXPECT_EQ(raw.UnpackedSize, saved.Unpacked);
		EXPECT_EQ(raw.Checksum, saved.Crc);
		EXPECT_EQ(raw.ZipMethod, saved.Method);
		delete[] raw.Payload;
		const std::string globals = EntryText(archive.get(), "globals.json");
		const std::vector<std::string> globalkeys = {"hubinfo", "importantcvars", "statistics", "rngseed", "rngs",
		    "deferred", "visited", "playerclasses"};
		EXPECT_EQ(KeysInOrder(globals, globalkeys), globalkeys) << globals;
		EXPECT_NE(globals.find("\"GateWaits\""), std::string::npos) << globals;
	}

	SaveTestForgetMap(other);
	LoadFromConsole(file);
	ASSERT_EQ(level.MapName, "MAP02");
	ASSERT_NE(other->Snapshot.Payload, nullptr);
	EXPECT_EQ(std::string(other->Snapshot.Payload, other->Snapshot.PackedSize), saved.Raw);
	EXPECT_EQ(other->Snapshot.UnpackedSize, saved.Unpacked);
	EXPECT_EQ(other->Snapshot.Checksum, saved.Crc);
	EXPECT_EQ(other->Snapshot.ZipMethod, saved.Method);
	EXPECT_TRUE(other->flags & LEVEL_VISITED);
	ASSERT_EQ(other->deferred.Size(), 1u);
	EXPECT_EQ(other->deferred[0].type, acsdefered_t::defsuspend);
	EXPECT_EQ(other->deferred[0].script, -FName("GateWaits").GetIndex());
	EXPECT_EQ(other->deferred[0].args[0], 1);
	EXPECT_EQ(other->deferred[0].args[2], 3);
	EXPECT_EQ(other->deferred[0].playernum, 0);
	ASSERT_EQ(HubInfos.Size(), 1u);
	EXPECT_EQ(HubInfos[0].levelnum, 1);
	EXPECT_EQ(HubInfos[0].maxkills, 7);
	EXPECT_EQ(HubInfos[0].plyr[0].skills, 5);
	EXPECT_EQ(HubInfos[0].plyr[0].frags[1], 2);
	EXPECT_EQ(FindLevelInfo("MAP02")->Snapshot.Payload, nullptr);

	SaveTestForgetMap(other);
	BackupSaveName = "";
}

// The load restores the hub results, the snapshots and the visited maps
// before the level is started from its snapshot, and the statistics, the
// waiting scripts and the next skill only after it.
TEST_F(SaveGameTestGameTest, TheLoadRestoresTheGameAroundTheLevelInItsOrder)
{
	ASSERT_EQ(Error, "") << Printed;
	StartMap("MAP02");
	level_info_t *other = FindLevelInfo("MAP01", false);
	ASSERT_NE(other, nullptr);
	SaveTestLeaveMapEarlier(other);
	LevelRecords.Resize(1);
	LevelRecords[0].levelname = "MAP01";
	NextSkill = 3;
	const std::string file = Dir.File("order.qvs");
	SaveFromConsole(file, "order");

	SaveTestForgetMap(other);
	LevelRecords.Resize(2);
	NextSkill = 5;
	SaveTestLoadRecorder recorder;
	FRenderer *const savedRenderer = Renderer;
	Renderer = &recorder;
	LoadFromConsole(file);
	Renderer = savedRenderer;

	// The level load takes up a pending skill change (the 5 set above) and
	// clears it: the saved one is read after the level, so it is kept.
	const std::vector<std::string> seen = {
	    "restore=1 hubs=1 visited=1 snapshot=1 records=2 nextskill=-1 deferred=0"};
	EXPECT_EQ(recorder.Seen, seen);
	ASSERT_EQ(LevelRecords.Size(), 1u);
	EXPECT_EQ(NextSkill, 3);
	EXPECT_EQ(other->deferred.Size(), 1u);
	EXPECT_FALSE(savegamerestore);
	EXPECT_EQ(BackupSaveName, file.c_str());

	SaveTestForgetMap(other);
	LevelRecords.Clear();
	NextSkill = -1;
	BackupSaveName = "";
}
