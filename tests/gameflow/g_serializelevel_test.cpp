// The level snapshot on a generated map: the order and types of its keys
// (checked independently with RapidJSON), the difference rule against the
// loaded map, reading it back, and snapshots that do not fit the level.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gameflow/g_levelexit.h"
#include "gameflow/g_mapbackup.h"
#include "gameflow/newgame_testing.h"
#include "maploader/p_bsp.h"
#include "network/b_bot.h"
#include "objects/rapidjson_config.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "support/music_requests.h"
#include "support/print_capture.h"

// Gives the last test access to the node cache setting, which it switches off for its own load and
// restores at the end.
EXTERN_CVAR(Bool, gl_cachenodes)

namespace
{

// Each test starts on MAP01, built from the first room and loaded with the game in the level and
// no game action pending; tests that change players, subsectors or level info put those globals
// back themselves.
class SerializeLevelTest : public NewGameTest
{
protected:
	void SetUp() override
	{
		NewGameTest::SetUp();
		LoadFirstRoom();
		level.MapName = "MAP01";
		gamestate = InLevel;
		G_DoLoadLevel(0, false);
		// Cleared after the load so no action queued by loading carries into the test.
		gameaction = EGameAction::Nothing;
	}

	// The writer's compressed output is unpacked into plain JSON text of exactly UnpackedSize
	// bytes, so tests can search it, edit it and parse it with RapidJSON.
	static std::string WriteSnapshot()
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenWriter(false));
		G_SerializeLevel(arc, false);
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		std::string text(buffer.UnpackedSize, '\0');
		EXPECT_TRUE(buffer.Decompress(text.data()));
		// The payload array is released here once its bytes are unpacked; the returned text does
		// not point into it.
		delete[] buffer.Payload;
		return text;
	}

	// The map loaded anew, then the snapshot read over it; the recoverable
	// error's text, or "".
	static std::string ReadSnapshot(const std::string &text, bool hubload = false)
	{
		// The snapshot only holds differences from the loaded map, so it has to be read over a
		// freshly loaded copy of that map, not over the state the test left behind.
		G_DoLoadLevel(0, false);
		return ErrorOf([&] {
			FSerializer arc;
			// A text the reader cannot open is raised as the same error a game load gives, so
			// ErrorOf reports it like any later failure.
			if (!arc.OpenReader(text.data(), text.size()))
				I_Error("Failed to load savegame");
			G_SerializeLevel(arc, hubload);
			arc.Close();
		});
	}

	// Parsed with RapidJSON, apart from FSerializer, so the checks do not rely on the reader under
	// test; a parse error fails the test but the document is still returned.
	static rapidjson::Document Parse(const std::string &text)
	{
		rapidjson::Document doc;
		doc.Parse(text.c_str(), text.size());
		EXPECT_FALSE(doc.HasParseError());
		return doc;
	}
};

TEST_F(SerializeLevelTest, TheTopLevelKeysKeepTheirOrderAndTypes)
{
	// Every key the snapshot may have, in order; those that always appear
	// are marked.
	struct Key
	{
		const char *name;
		bool always;
	};
	const Key order[] = {
	    {"checksum", true}, {"saveversion", true}, {"multiplayer", true}, {"level.flags", true},
	    {"level.flags2", true}, {"level.fadeto", true}, {"level.found_secrets", true}, {"level.found_items", true},
	    {"level.killed_monsters", true}, {"level.total_secrets", true}, {"level.total_items", true},
	    {"level.total_monsters", true}, {"level.gravity", true}, {"level.aircontrol", true},
	    {"level.teamdamage", true}, {"level.maptime", true}, {"level.totaltime", true},
	    {"level.skytexture1", true}, {"level.skytexture2", true}, {"acsmodules", false}, {"linedefs", true},
	    {"sidedefs", true}, {"sectors", true}, {"zones", false}, {"lineportals", false}, {"sectorportals", false},
	    {"eventhandlers", false}, {"thinkers", true}, {"polyobjs", true}, {"subsectors", false},
	    {"hudmessages", false}, {"automarkers", false}, {"translations", false}, {"canvastextures", false},
	    {"numplayers", true}, {"players", true}, {"sounds", false}, {"sndseqlisthead", false},
	    {"musicname", true}, {"musicorder", true}, {"objects", true},
	};
	// Music requests are set up so that musicname and musicorder have known values, "THEMUS" and
	// 3.
	FMusicRequests requests({"THEMUS"});
	S_ChangeMusic("THEMUS", 3);
	const rapidjson::Document doc = Parse(WriteSnapshot());
	ASSERT_TRUE(doc.IsObject());
	std::vector<std::string> keys;
	for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
		keys.push_back(it->name.GetString());
	// next is the index the next present key must sit at. For example, with "acsmodules" absent,
	// "level.skytexture2" at 18 leaves next at 19, and "linedefs" must then be at 19.
	size_t next = 0;
	for (const Key &key : order)
	{
		auto found = std::find(keys.begin(), keys.end(), key.name);
		if (found == keys.end())
		{
			// An absent key passes only if it is optional, and it does not move next.
			EXPECT_FALSE(key.always) << key.name;
			continue;
		}
		EXPECT_EQ(size_t(found - keys.begin()), next) << key.name;
		next = size_t(found - keys.begin()) + 1;
	}
	// A key that is not in the table either breaks a later position check or leaves next below the
	// number of keys.
	EXPECT_EQ(next, keys.size()) << "a key outside the format";

	const auto &checksum = doc["checksum"];
	ASSERT_TRUE(checksum.IsArray());
	// Sixteen entries, each a number from 0 to 255.
	ASSERT_EQ(checksum.Size(), 16u);
	for (const auto &byte : checksum.GetArray())
		EXPECT_TRUE(byte.IsUint() && byte.GetUint() <= 255);
	EXPECT_EQ(doc["saveversion"].GetInt(), 4550);
	EXPECT_TRUE(doc["level.flags"].IsUint());
	EXPECT_TRUE(doc["level.gravity"].IsDouble());
	EXPECT_STREQ(doc["musicname"].GetString(), "THEMUS");
	EXPECT_EQ(doc["musicorder"].GetUint(), 3u);
	EXPECT_EQ(doc["numplayers"].GetInt(), 1);
	// Every linedef has its own element, changed or not, so indices line up with level.lines.
	EXPECT_EQ(doc["linedefs"].Size(), level.lines.Size());
}

TEST_F(SerializeLevelTest, ReadingPlaysTheSavedMusicOrTheLevelsCDTrackOrItsMusic)
{
	std::string saved;
	{
		FMusicRequests requests({"THEMUS"});
		S_ChangeMusic("THEMUS", 3);
		saved = WriteSnapshot();
	}
	struct Case
	{
		const char *What;
		std::vector<const char *> Files;
		int Track;
		const char *Playing;
		int Order;
	};
	// No CD plays here: the track is asked for and refused, and the level's
	// music follows. Without that music the track's name is the last asked.
	const Case cases[] = {
	    {"the saved music", {"THEMUS", "D_LEVEL"}, 5, "THEMUS", 3},
	    {"the level's music after its CD track", {"D_LEVEL"}, 5, "D_LEVEL", 2},
	    {"the CD track", {}, 5, ",CD,5,beef", 0},
	    {"the level's music", {"D_LEVEL"}, 0, "D_LEVEL", 2},
	};
	level_info_t *info = level.info;
	ASSERT_NE(info, nullptr);
	// The level info is shared with the rest of the session, so its four music fields are restored
	// after the loop.
	const level_info_t savedInfo = *info;
	for (const Case &c : cases)
	{
		// A fresh request list for each case, holding only the files that case makes available.
		FMusicRequests requests;
		for (const char *file : c.Files)
			requests.Add(file);
		info->Music = "D_LEVEL";
		info->musicorder = 2;
		info->CDTrack = c.Track;
		info->CDId = 0xbeef;
		FPrintCapture print;
		ASSERT_EQ(ReadSnapshot(saved), "") << c.What;
		// The CD track is asked for, but nothing about it may be printed.
		EXPECT_EQ(print.Text().find("cd:"), std::string::npos) << c.What;
		EXPECT_EQ(requests.Name(), c.Playing) << c.What;
		EXPECT_EQ(requests.Order(), c.Order) << c.What;
		EXPECT_TRUE(requests.Looping()) << c.What;
	}
	info->Music = savedInfo.Music;
	info->musicorder = savedInfo.musicorder;
	info->CDTrack = savedInfo.CDTrack;
	info->CDId = savedInfo.CDId;
}

TEST_F(SerializeLevelTest, AnUntouchedLevelWritesEmptyElements)
{
	const rapidjson::Document doc = Parse(WriteSnapshot());
	for (const char *key : {"linedefs", "sidedefs", "sectors"})
	{
		SCOPED_TRACE(key);
		// Unchanged elements are still written, as empty objects, so each index keeps matching its
		// map element.
		for (const auto &element : doc[key].GetArray())
			EXPECT_TRUE(element.IsObject() && element.MemberCount() == 0);
	}
}

TEST_F(SerializeLevelTest, OnlyWhatChangedIsWritten)
{
	// Only the plane's d changes, so the floorplane object must hold just "d" and the sector
	// nothing else.
	level.sectors[0].floorplane.D -= 24;
	level.sectors[1].lightlevel = 96;
	level.sides[0].textures[side_t::mid].xOffset = 8;
	level.lines[0].special = 80;
	level.lines[0].args[0] = 5;
	level.AddScroller(1);
	// The scroll is set after AddScroller(1), and the sector then writes a "scrolls" member whose
	// first value is the X of 2.
	level.sectorScrolls[1] = DVector2(2, 0);
	const rapidjson::Document doc = Parse(WriteSnapshot());

	const auto &floor = doc["sectors"][0];
	ASSERT_TRUE(floor.HasMember("floorplane"));
	EXPECT_EQ(floor.MemberCount(), 1u);
	EXPECT_EQ(floor["floorplane"].MemberCount(), 1u);
	EXPECT_TRUE(floor["floorplane"].HasMember("d"));

	const auto &lit = doc["sectors"][1];
	EXPECT_TRUE(lit["lightlevel"].IsInt());
	ASSERT_TRUE(lit.HasMember("scrolls"));
	EXPECT_EQ(lit["scrolls"][0].GetDouble(), 2);

	const auto &side = doc["sidedefs"][0];
	ASSERT_TRUE(side.HasMember("textures"));
	const auto &parts = side["textures"];
	// The three texture parts are always written; only the middle one, at index 1 like
	// side_t::mid, carries the changed xoffset.
	ASSERT_EQ(parts.Size(), 3u);
	EXPECT_EQ(parts[0].MemberCount(), 0u);
	EXPECT_EQ(parts[1].MemberCount(), 1u);
	EXPECT_TRUE(parts[1].HasMember("xoffset"));
	EXPECT_EQ(parts[2].MemberCount(), 0u);

	const auto &line = doc["linedefs"][0];
	EXPECT_EQ(line["special"].GetInt(), 80);
	ASSERT_TRUE(line.HasMember("args"));
	EXPECT_EQ(line["args"][0].GetInt(), 5);
}

// The script specials keep a named script's name in the snapshot, so that a
// snapshot read in another session starts the same script; other specials'
// negative arguments stay numbers.
TEST_F(SerializeLevelTest, NamedScriptArgumentsAreWrittenAndReadByName)
{
	// A named script is held in the first argument as the negative index of its name.
	const int gate = -FName("LevelGateOpens").GetIndex();
	struct Case
	{
		int special;
		int arg0;
		const char *name; // the text written for the first argument, or null for a number
	};
	// Specials 80 and 226 write a negative first argument as the script name; 80 with a positive
	// argument, and 12 with the same negative value, stay numbers.
	const Case cases[] = {
	    {80, gate, "LevelGateOpens"},
	    {226, gate, "LevelGateOpens"},
	    {80, 7, nullptr},
	    {12, gate, nullptr},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.special);
		level.lines[0].special = c.special;
		level.lines[0].args[0] = c.arg0;
		// The second argument shows that the arguments around the first are left as they were.
		level.lines[0].args[1] = 3;
		std::string text = WriteSnapshot();
		const rapidjson::Document doc = Parse(text);
		const auto &args = doc["linedefs"][0]["args"];
		// All five arguments are written once any of them differs.
		ASSERT_EQ(args.Size(), 5u);
		if (c.name != nullptr)
		{
			ASSERT_TRUE(args[0].IsString());
			EXPECT_STREQ(args[0].GetString(), c.name);
		}
		else
		{
			ASSERT_TRUE(args[0].IsInt());
			EXPECT_EQ(args[0].GetInt(), c.arg0);
		}
		EXPECT_EQ(args[1].GetInt(), 3);

		if (c.name != nullptr)
		{
			// Reading goes through the name: another name in the text gives
			// that name's number.
			const size_t at = text.find("\"LevelGateOpens\"");
			ASSERT_NE(at, std::string::npos);
			text.replace(at, strlen("\"LevelGateOpens\""), "\"LevelGateCloses\"");
		}
		// Read as a hub visit over the map loaded anew.
		ASSERT_EQ(ReadSnapshot(text, true), "");
		EXPECT_EQ(level.lines[0].special, c.special);
		EXPECT_EQ(level.lines[0].args[0], c.name != nullptr ? -FName("LevelGateCloses").GetIndex() : c.arg0);
		EXPECT_EQ(level.lines[0].args[1], 3);
	}
}

TEST_F(SerializeLevelTest, NegativeZeroCountsAsAChange)
{
	// -0.0 == 0.0 in floating point, yet the planes member is still written, so the change test
	// tells the two zeros apart.
	level.sectors[0].planes[sector_t::floor].xOffset = -0.0;
	const rapidjson::Document doc = Parse(WriteSnapshot());
	EXPECT_TRUE(doc["sectors"][0].HasMember("planes"));
}

TEST_F(SerializeLevelTest, WithoutTheLoadedCopiesEverythingIsWritten)
{
	P_FreeMapDataBackup();
	const rapidjson::Document doc = Parse(WriteSnapshot());
	EXPECT_TRUE(doc["sectors"][0].HasMember("lightlevel"));
	EXPECT_TRUE(doc["sectors"][0].HasMember("floorplane"));
	EXPECT_TRUE(doc["linedefs"][0].HasMember("flags"));
	// The copies are built again so the rest of the fixture has a loaded map to compare against.
	P_BackupMapData();
}

TEST_F(SerializeLevelTest, ReadingBringsTheChangesBackOverTheLoadedMap)
{
	const double floor = level.sectors[0].floorplane.D;
	level.sectors[0].floorplane.D -= 24;
	level.sectors[1].lightlevel = 96;
	level.lines[0].special = 80;
	level.AddScroller(1);
	level.sectorScrolls[1] = DVector2(0, 3);
	level.totaltime = 1234;
	const std::string text = WriteSnapshot();

	// Changed after writing, so the hub read can be seen to keep the running time and the normal
	// read to replace it.
	level.totaltime = 77;
	ASSERT_EQ(ReadSnapshot(text, true), "");
	EXPECT_EQ(level.sectors[0].floorplane.D, floor - 24);
	// The plane's derived value is recomputed from its normal after reading, not left as it was in
	// the reloaded map.
	EXPECT_EQ(level.sectors[0].floorplane.negiC, -1 / level.sectors[0].floorplane.normal.Z);
	EXPECT_EQ(level.sectors[1].lightlevel, 96);
	EXPECT_EQ(level.lines[0].special, 80);
	// After reading, the scroll array has one entry for each sector.
	ASSERT_EQ(level.sectorScrolls.Size(), level.sectors.Size());
	EXPECT_EQ(level.sectorScrolls[1].Y, 3);
	// A hub visit keeps the game's running time.
	EXPECT_EQ(level.totaltime, 77);
	ASSERT_NE(players[0].mo, nullptr);

	ASSERT_EQ(ReadSnapshot(text, false), "");
	EXPECT_EQ(level.totaltime, 1234);
}

TEST_F(SerializeLevelTest, ASnapshotOfAnotherLevelIsRefused)
{
	const std::string text = WriteSnapshot();
	struct Case
	{
		const char *name;
		std::string text;
		std::string error;
	};
	std::string fewerLines = text;
	const size_t lines = fewerLines.find("\"linedefs\":[{}");
	ASSERT_NE(lines, std::string::npos);
	// "\"linedefs\":[" is 12 characters long, so erasing 3 from there removes "{}," and leaves one
	// fewer linedef element; this relies on the first linedef being unchanged and a second one
	// following it.
	fewerLines.erase(lines + 12, 3);
	std::string otherChecksum = text;
	// Likewise 12 characters in, the first character of the first checksum byte is replaced with
	// 7.
	otherChecksum.replace(otherChecksum.find("\"checksum\":[") + 12, 1, "7");
	const Case cases[] = {
	    {"another line count", fewerLines, "Savegame is from a different level"},
	    {"another checksum", otherChecksum, "Savegame is from a different level"},
	    {"truncated", text.substr(0, text.size() / 2), "Failed to load savegame"},
	    {"not an object", "[1,2]", "Failed to load savegame"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FPrintCapture capture;
		// Each case is read over a freshly loaded map and must fail with its own message.
		EXPECT_EQ(ReadSnapshot(c.text), c.error);
	}
}

TEST_F(SerializeLevelTest, SavedPlayerCountsThatDisagreeWithTheArray)
{
	const std::string text = WriteSnapshot();
	struct Case
	{
		const char *name;
		const char *numplayers;
		bool pawn;
	};
	// Zero saved players: the present player loses its pawn and is spawned
	// again at its start; more than the array holds reads what is there.
	const Case cases[] = {{"none saved", "\"numplayers\":0", true}, {"more than saved", "\"numplayers\":9", true},
	    {"negative", "\"numplayers\":-3", true}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string changed = text;
		// The untouched snapshot of this fixture holds exactly one player.
		const size_t at = changed.find("\"numplayers\":1");
		ASSERT_NE(at, std::string::npos);
		changed.replace(at, strlen("\"numplayers\":1"), c.numplayers);
		FPrintCapture capture;
		EXPECT_EQ(ReadSnapshot(changed), "");
		// In every case the present player ends up with a pawn.
		EXPECT_EQ(players[0].mo != nullptr, c.pawn);
	}
}

TEST_F(SerializeLevelTest, TheDrawnSubsectorsPackSixToACharacter)
{
	subsector_t *savedSubsectors = subsectors;
	const int savedCount = numsubsectors;
	const bool savedGL = hasglnodes;
	// Seven subsectors with the first and the last drawn, so the bits fill one character and spill
	// into a second.
	subsector_t seven[7];
	seven[0].flags = SSECF_DRAWN;
	seven[6].flags = SSECF_DRAWN;
	subsectors = seven;
	numsubsectors = 7;
	// Without GL nodes the snapshot leaves out "subsectors", as the end of this test checks.
	hasglnodes = true;

	const std::string text = WriteSnapshot();
	const rapidjson::Document doc = Parse(text);
	ASSERT_TRUE(doc.HasMember("subsectors"));
	EXPECT_EQ(doc["subsectors"][1].GetInt(), 7);
	// Subsector 0 is bit 0 of the first character, giving value 1, "1"; subsector 6 is bit 0 of
	// the second, also "1".
	EXPECT_STREQ(doc["subsectors"][2].GetString(), "11");

	// Read back over the same level: the text sets the bits; a character
	// outside the alphabet or another count falls back on the lines seen on
	// the automap, here the first line under every subsector.
	seg_t segs[7];
	for (int i = 0; i < 7; i++)
	{
		segs[i].linedef = &level.lines[0];
		seven[i].firstseg = &segs[i];
		seven[i].numsegs = 1;
	}
	level.lines[0].flags |= 0x100;
	std::string badChar = text;
	// "!" is not in the packing alphabet.
	badChar.replace(badChar.find("\"11\""), 4, "\"1!\"");
	std::string otherCount = text;
	// The count field is changed from 7 to 8, so it no longer matches the seven subsectors.
	otherCount.replace(otherCount.find(",7,\"11\""), 7, ",8,\"11\"");
	struct Case
	{
		const char *name;
		const std::string *text;
		int drawn;
	};
	const Case cases[] = {{"the saved bits", &text, 2}, {"a bad character", &badChar, 7}, {"another count", &otherCount, 7}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Flags are cleared first so that only the read can set them.
		for (subsector_t &sub : seven)
			sub.flags = 0;
		FPrintCapture capture;
		// Read directly instead of through ReadSnapshot, which would reload the map and replace
		// the fake subsector array.
		EXPECT_EQ(ErrorOf([&] {
			FSerializer arc;
			ASSERT_TRUE(arc.OpenReader(c.text->data(), c.text->size()));
			G_SerializeLevel(arc, false);
			arc.Close();
		}),
		    "");
		int drawn = 0;
		for (const subsector_t &sub : seven)
			drawn += (sub.flags & SSECF_DRAWN) ? 1 : 0;
		EXPECT_EQ(drawn, c.drawn);
	}
	level.lines[0].flags &= ~0x100u;

	hasglnodes = false;
	EXPECT_FALSE(Parse(WriteSnapshot()).HasMember("subsectors"));

	// The real subsector array and the GL state go back in place before the fixture tears down.
	subsectors = savedSubsectors;
	numsubsectors = savedCount;
	hasglnodes = savedGL;
}

} // namespace

namespace
{

// Sets a player's name through its name cvar; the assertion ends the function early when the key
// is missing.
void SerializeLevelName(int slot, const char *name)
{
	FBaseCVar **var = players[slot].userinfo.CheckKey(NAME_Name);
	ASSERT_NE(var, nullptr);
	*static_cast<FStringCVar *>(*var) = name;
}

TEST_F(SerializeLevelTest, TwoSavedPlayersAreMatchedByNameThenByOrder)
{
	// A second player joins, and the map gains a second start (type 2) so each player gets a pawn.
	Join(1);
	MapDesc map = TwoRoomMap();
	MapThing second;
	second.x = 64;
	second.y = 64;
	second.type = 2;
	map.things.push_back(second);
	EdNum(2, nullptr, 2);
	LoadFiles({map.Wad("MAP01")});
	G_DoLoadLevel(0, false);
	// Both players' user info is reset before their names are set.
	for (int i : {0, 1})
		players[i].userinfo.Reset();
	SerializeLevelName(0, "Ann");
	SerializeLevelName(1, "Bob");
	ASSERT_NE(players[0].mo, nullptr);
	ASSERT_NE(players[1].mo, nullptr);
	// Different kill counts show which saved player was put in which slot.
	players[0].killcount = 3;
	players[1].killcount = 5;
	const std::string text = WriteSnapshot();

	struct Case
	{
		const char *name;
		const char *present[2];
		const char *printed;
		int kills[2];
	};
	// With "one name known", Ann is found in slot 1 by name and Bob takes the slot left over, 0,
	// so the kills come out as 5 and 3.
	const Case cases[] = {
	    {"swapped names", {"Bob", "Ann"}, "Found player 0 (Ann) at 1\nFound player 1 (Bob) at 0\n", {5, 3}},
	    {"other names", {"Cy", "Di"}, "Assigned player 0 (Ann) to 0 (Cy)\nAssigned player 1 (Bob) to 1 (Di)\n", {3, 5}},
	    {"one name known", {"Di", "Ann"}, "Found player 0 (Ann) at 1\nAssigned player 1 (Bob) to 0 (Di)\n", {5, 3}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		SerializeLevelName(0, c.present[0]);
		SerializeLevelName(1, c.present[1]);
		FPrintCapture capture;
		ASSERT_EQ(ReadSnapshot(text), "");
		EXPECT_NE(capture.Text().find(c.printed), std::string::npos) << capture.Text();
		for (int i : {0, 1})
		{
			EXPECT_EQ(players[i].killcount, c.kills[i]);
			// Each keeps its own name, and its pawn knows it.
			EXPECT_STREQ(players[i].userinfo.GetName(), c.present[i]);
			ASSERT_NE(players[i].mo, nullptr);
			EXPECT_EQ(players[i].mo->player, &players[i]);
		}
	}
	// Matching moves players between slots but leaves exactly two pawns.
	EXPECT_EQ(CountActors(RUNTIME_CLASS(APlayerPawn)), 2);
	// Names and the second player are cleared so later tests start with one player again.
	for (int i : {0, 1})
		players[i].userinfo = userinfo_t();
	playeringame[1] = false;
}

} // namespace

namespace
{

TEST_F(SerializeLevelTest, ASavedPlayerWithoutAPawnIsTakenWithoutOne)
{
	std::string text = WriteSnapshot();
	const size_t saved = text.find("\"players\":[{");
	ASSERT_NE(saved, std::string::npos);
	const size_t mo = text.find("\"mo\":", saved);
	ASSERT_NE(mo, std::string::npos);
	// The pawn reference ends at the next comma or closing brace and is replaced with null.
	const size_t end = text.find_first_of(",}", mo);
	text.replace(mo, end - mo, "\"mo\":null");
	FPrintCapture capture;
	// Reading succeeds, and the player stays without a pawn.
	EXPECT_EQ(ReadSnapshot(text), "");
	EXPECT_EQ(players[0].mo, nullptr);
}

} // namespace

namespace
{

// A saved bot keeps its brain and the name it was saved with, and counts
// as a bot again; a human keeps the name it has now.
TEST_F(SerializeLevelTest, ASavedBotKeepsItsBrainAndItsSavedName)
{
	// The bot count is global, so it is saved here and restored after both passes.
	const int savedBots = bglobal.BotCount;
	players[0].userinfo.Reset();
	for (bool bot : {true, false})
	{
		SCOPED_TRACE(bot ? "bot" : "human");
		G_DoLoadLevel(0, false);
		SerializeLevelName(0, "Saved");
		if (bot)
		{
			// The bot is linked to its player both ways before writing.
			players[0].Bot = new DBot;
			players[0].Bot->player = &players[0];
		}
		players[0].killcount = 4;
		const std::string text = WriteSnapshot();
		if (bot)
		{
			const rapidjson::Document doc = Parse(text);
			ASSERT_TRUE(doc["players"][0].HasMember("bot"));
		}

		SerializeLevelName(0, "Present");
		players[0].killcount = 0;
		// Zeroed so that the read has to count the bot again.
		bglobal.BotCount = 0;
		ASSERT_EQ(ReadSnapshot(text), "");
		EXPECT_EQ(players[0].killcount, 4);
		EXPECT_EQ(players[0].Bot != nullptr, bot);
		EXPECT_EQ(bglobal.BotCount, bot ? 1 : 0);
		EXPECT_STREQ(players[0].userinfo.GetName(), bot ? "Saved" : "Present");
		ASSERT_NE(players[0].mo, nullptr);
		EXPECT_EQ(players[0].mo->player, &players[0]);
		// The bot is destroyed before the next pass, so the human pass starts without one.
		if (players[0].Bot != nullptr)
			players[0].Bot->Destroy();
		players[0].Bot = nullptr;
	}
	bglobal.BotCount = savedBots;
	players[0].userinfo = userinfo_t();
}

} // namespace

namespace
{

// The automap's bits as the snapshot packs them: six subsectors to a
// character of "0"-"9", "A"-"Z", "a"-"z", "-", "+", lowest bit first.
std::string SerializeLevelDrawnBits(const std::vector<bool> &drawn)
{
	// 64 characters, one for each value six bits can hold.
	static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+";
	std::string text;
	for (size_t i = 0; i < drawn.size(); i += 6)
	{
		int value = 0;
		for (size_t j = 0; j < 6 && i + j < drawn.size(); j++)
			value |= drawn[i + j] ? 1 << j : 0;
		text += alphabet[value];
	}
	return text;
}

// A generated map loaded with GL nodes built for it: the drawn subsectors
// go into the snapshot and come back over the map loaded anew.
TEST_F(SerializeLevelTest, TheDrawnSubsectorsOfAMapWithGLNodesComeBack)
{
	const bool savedCache = gl_cachenodes;
	// Turned off so this load builds its nodes rather than reusing cached ones.
	gl_cachenodes = false;
	Recorder.GLNodes = true;
	G_DoLoadLevel(0, false);
	ASSERT_TRUE(hasglnodes);
	ASSERT_GE(numsubsectors, 2);
	std::vector<bool> drawn(size_t(numsubsectors), false);
	for (int i = 0; i < numsubsectors; i++)
	{
		// Every third subsector and the last one are drawn, so the pattern crosses character
		// boundaries and ends in a partial character.
		drawn[size_t(i)] = i % 3 == 0 || i == numsubsectors - 1;
		subsectors[i].flags = (subsectors[i].flags & ~SSECF_DRAWN) | (drawn[size_t(i)] ? SSECF_DRAWN : 0);
	}
	const std::string text = WriteSnapshot();
	const rapidjson::Document doc = Parse(text);
	ASSERT_TRUE(doc.HasMember("subsectors"));
	const auto &bits = doc["subsectors"];
	ASSERT_EQ(bits.Size(), 3u);
	// The first entry is the vertex count, the second the subsector count.
	EXPECT_EQ(bits[0].GetInt(), int(level.vertexes.Size()));
	EXPECT_EQ(bits[1].GetInt(), numsubsectors);
	EXPECT_EQ(bits[2].GetString(), SerializeLevelDrawnBits(drawn));

	// ReadSnapshot loads the map anew, with no subsector drawn.
	ASSERT_EQ(ReadSnapshot(text), "");
	ASSERT_TRUE(hasglnodes);
	// Reloading gives the same node build, so the saved bits still fit the subsectors one for one.
	ASSERT_EQ(numsubsectors, int(drawn.size()));
	for (int i = 0; i < numsubsectors; i++)
		EXPECT_EQ((subsectors[i].flags & SSECF_DRAWN) != 0, drawn[size_t(i)]) << "subsector " << i;

	// Node building and the cache setting are restored for later tests.
	Recorder.GLNodes = false;
	gl_cachenodes = savedCache;
}

} // namespace
